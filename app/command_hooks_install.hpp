// Installs the shell's project commands as the hooks of app/base/command_hooks.hpp.
#pragma once

namespace korvane {

void InstallCommandHooks();

}  // namespace korvane
