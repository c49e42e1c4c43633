// The shell's commands that the editors hand over to: Update and run after a
// run button, and the phase menus after the phase count changed. The shell
// fills them in (the shell sits above the editors).
#pragma once
#include <functional>

namespace korvane {

struct EditorServices {
    std::function<void()> updateAndRun;
    std::function<void()> setPhaseMenuState;
};
EditorServices& editorServices();   // the program's one instance

// Call the service when the shell has provided it.
void CallUpdateAndRun();
void CallSetPhaseMenuState();

}  // namespace korvane
