// Starting a refinement run of the open project.
#include "app/project_run.hpp"

#include <string>

#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "engine/run_driver.hpp"
#include "plot/full_pattern.hpp"

namespace korvane {
namespace {

constexpr int PLOT_PATTERN = 1;
constexpr int PLOT_PEAK_WIDTHS = 2;

RunDriver& runDriver() {
    static RunDriver driver = engine::RunEngine;
    return driver;
}

}  // namespace

void SetRunDriver(RunDriver driver) {
    runDriver() = driver ? std::move(driver) : RunDriver(engine::RunEngine);
}

void RunProject() {
    std::string path = projectFiles().projectPath;                              // 1
    int debugFlag = preferences().debugMode != 0 ? 1 : 0;
    int result = runDriver()(debugFlag, path);
    if (result != 0) {                                                          // 2
        WriteLogLine("Refinement interupted");
        return;
    }
    PlotState& plot = plotState();                                              // 3
    if (plot.plotType > PLOT_PEAK_WIDTHS) plot.plotType = PLOT_PATTERN;
    plot.reloadPlotData = 1;
    PlotFullPattern();
}

void UpdateAndRun() {
    const ProjectFiles& files = projectFiles();
    if (CopyFileChecked(TrimRight(files.workingCopyFile), TrimRight(files.projectPath)) == 0) {
        WriteLogLine("Error updating project");
        return;
    }
    WriteLogLine("Project updated");
    RunProject();
}

}  // namespace korvane
