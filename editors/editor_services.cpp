// The shell's commands as the editors reach them.
#include "editors/editor_services.hpp"

namespace korvane {

EditorServices& editorServices() {
    static EditorServices services;
    return services;
}

void CallUpdateAndRun() {
    if (editorServices().updateAndRun) editorServices().updateAndRun();
}

void CallSetPhaseMenuState() {
    if (editorServices().setPhaseMenuState) editorServices().setPhaseMenuState();
}

}  // namespace korvane
