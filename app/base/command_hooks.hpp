// The shell's commands that the libraries below the shell hand over to:
// Update and run after an editor's run button, the phase menus after the phase
// count changed, and the project menu state. The shell installs them at
// start-up (the shell sits above those libraries); until then each call does
// nothing.
#pragma once
#include <functional>

namespace korvane {

struct CommandHooks {
    std::function<void()> updateAndRun;
    std::function<void()> setPhaseMenuState;
    std::function<void(int)> setProjectMenuState;   // 0 greys the project menus
};
CommandHooks& commandHooks();   // the program's one instance

void CallUpdateAndRun();
void CallSetPhaseMenuState();
void CallSetProjectMenuState(int state);

}  // namespace korvane
