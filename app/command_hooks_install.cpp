// Installs the shell's project commands as the hooks the subsystems call,
// and the Fourier map section as the redraw's plot type 3.
#include "app/command_hooks_install.hpp"

#include "app/base/command_hooks.hpp"
#include "app/menu_state.hpp"
#include "app/project_life.hpp"
#include "app/project_run.hpp"
#include "fourier/map_section.hpp"
#include "plot/redraw.hpp"

namespace korvane {

void InstallCommandHooks() {
    CommandHooks& hooks = commandHooks();
    hooks.updateAndRun = UpdateAndRun;
    hooks.setPhaseMenuState = SetPhaseMenuState;
    hooks.setProjectMenuState = [](int state) { SetProjectMenuState(state); };
    InstallFourierMapDrawer(DrawFourierMap);   // plot type 3 of the redraw
}

}  // namespace korvane
