// The shell's project commands as hooks for the libraries below the shell.
#include "app/base/command_hooks.hpp"

namespace korvane {

CommandHooks& commandHooks() {
    static CommandHooks hooks;
    return hooks;
}

void CallUpdateProject() {
    if (commandHooks().updateProject) commandHooks().updateProject();
}

void CallSetProjectMenuState(int state) {
    if (commandHooks().setProjectMenuState) commandHooks().setProjectMenuState(state);
}

}  // namespace korvane
