// The one instance of each shell state block.
#include "app/base/shell_state.hpp"

namespace korvane {

ShellState& shellState() {
    static ShellState state;
    return state;
}

PlotState& plotState() {
    static PlotState state;
    return state;
}

Preferences& preferences() {
    static Preferences state;
    return state;
}

RecentFiles& recentFiles() {
    static RecentFiles state;
    return state;
}

ProjectFiles& projectFiles() {
    static ProjectFiles state;
    return state;
}

}  // namespace korvane
