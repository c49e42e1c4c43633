// Installs the shell's project commands as the hooks the subsystems call.
#include "app/command_hooks_install.hpp"

#include "app/base/command_hooks.hpp"
#include "app/menu_state.hpp"
#include "app/project_life.hpp"

namespace korvane {

void InstallCommandHooks() {
    CommandHooks& hooks = commandHooks();
    hooks.updateProject = [] { UpdateProject(); };
    hooks.setProjectMenuState = [](int state) { SetProjectMenuState(state); };
}

}  // namespace korvane
