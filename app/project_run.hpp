// Run and Update and run: the open project handed to the run driver, and the
// pattern plot reloaded after a run that ended normally.
#pragma once
#include <functional>
#include <string_view>

namespace korvane {

// The run driver: (debug flag 0 or 1, project path) -> 0 when the run ended
// normally, 1 when it failed.
using RunDriver = std::function<int(int debugFlag, std::string_view projectPath)>;

// The driver Run hands the project to: the engine's run driver unless a test
// puts another in; an empty driver puts the engine's back.
void SetRunDriver(RunDriver driver);

void RunProject();     // menu Run
// Menu Update and run (Ctrl+U) and the editors' run exits: the Update of
// UpdateProject (app/base/project_update.hpp), then Run when it went through.
void UpdateAndRun();

}  // namespace korvane
