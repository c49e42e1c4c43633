// Starting a refinement run of the open project.
#include "app/project_run.hpp"

#include <filesystem>
#include <string>

#include "app/base/messages.hpp"
#include "app/base/project_title.hpp"
#include "app/base/project_update.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/open_project.hpp"
#include "engine/input/batch_runs.hpp"
#include "engine/input/run_driver.hpp"
#include "plot/full_pattern.hpp"

namespace korvane {
namespace {
namespace fs = std::filesystem;

constexpr int PLOT_PATTERN = 1;
constexpr int PLOT_PEAK_WIDTHS = 2;

RunDriver& runDriver() {
    static RunDriver driver = engine::RunEngine;
    return driver;
}

// True unless the project file can be read and holds no SCAL record: the
// run begins its parameter block with the first line whose key, in upper
// case, is SCAL, wherever it stands.
bool hasScaleRecord(const std::string& path) {
    std::string bytes;
    if (!ReadRegularFile(path, bytes)) return true;
    bool found = false;
    ForEachTextLine(bytes, [&](std::string_view line) { return !(found = RecordKey(line) == "SCAL"); });
    return found;
}

// The failed run's own line says a scale factor is missing; this one says
// of which project and how to add it: the phase editor writes SCAL into the
// working copy, and a run reads the project file, so Update and run follows.
void explainMissingScale(const ProjectFiles& files) {
    const std::string path(TrimRight(files.projectPath));
    if (files.projectKind != 0 || hasScaleRecord(path)) return;
    WriteLogLine("Project " + fs::path(path).filename().string() +
                 " has no scale factor (SCAL record): open its phase editor"
                 " (Edit project > Phase 1), press OK, then Run > Update and run");
}

}  // namespace

void SetRunDriver(RunDriver driver) {
    runDriver() = driver ? std::move(driver) : RunDriver(engine::RunEngine);
}

void RunProject() {
    if (RefusedWithoutProject("Refinement interupted")) return;
    std::string path = projectFiles().projectPath;                              // 1
    int debugFlag = preferences().debugMode != 0 ? 1 : 0;
    engine::reopenProjectHook() = OpenProject;   // a batch reopens the project it updated last
    const ProjectRunWatch watch;   // a result in the working copy comes from the project file run
    int result = runDriver()(debugFlag, path);
    watch.Ended();
    // The run's result replaced the working copy, or it did not: the title
    // shown is the one it holds now.
    ShowWorkingCopyTitle();
    if (result != 0) {                                                          // 2
        explainMissingScale(projectFiles());
        WriteLogLine("Refinement interupted");
        return;
    }
    PlotState& plot = plotState();                                              // 3
    if (plot.plotType > PLOT_PEAK_WIDTHS) plot.plotType = PLOT_PATTERN;
    plot.reloadPlotData = 1;
    PlotFullPattern();
}

void UpdateAndRun() {
    if (UpdateProject(UpdateThen::Run) == 0) return;   // the log says why
    RunProject();
}

}  // namespace korvane
