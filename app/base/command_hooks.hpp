// The shell's project commands that the phase and Fourier libraries below
// the shell call (Update project, the project menu state): the shell installs
// them at start-up, so the libraries need not link the shell.
#pragma once
#include <functional>

namespace korvane {

struct CommandHooks {
    std::function<void()> updateProject;          // copy the working copy over the project file
    std::function<void(int)> setProjectMenuState; // 0 greys the project menus
};
CommandHooks& commandHooks();   // empty until the shell installs them

// Each calls its hook when one is installed and does nothing otherwise.
void CallUpdateProject();
void CallSetProjectMenuState(int state);

}  // namespace korvane
