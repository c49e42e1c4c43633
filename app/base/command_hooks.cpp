// The shell's commands as hooks for the libraries below the shell.
#include "app/base/command_hooks.hpp"

namespace korvane {

CommandHooks& commandHooks() {
    static CommandHooks hooks;
    return hooks;
}

void CallUpdateAndRun() {
    if (commandHooks().updateAndRun) commandHooks().updateAndRun();
}

void CallSetPhaseMenuState() {
    if (commandHooks().setPhaseMenuState) commandHooks().setPhaseMenuState();
}

void CallSetProjectMenuState(int state) {
    if (commandHooks().setProjectMenuState) commandHooks().setProjectMenuState(state);
}

}  // namespace korvane
