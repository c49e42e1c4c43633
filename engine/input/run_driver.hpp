// The refinement run driver: RunEngine takes a project or a batch file
// (batch_runs.hpp), and for each project clears the engine, opens the run
// files, reads the input, assigns the reflections, runs the cycles and writes
// the final output, then puts a refinement's result into the parameter file.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korvane {
class ProjectHold;
struct ProjectNames;
}

namespace korvane::engine {

// Kinds of input by the extension of the path.
constexpr int SINGLE_PROJECT = 0;
constexpr int PROJECT_LIST = 1;       // "mlt"
constexpr int RECORD_PATCH_FILE = 2;  // "exp"
constexpr int LIST_WITH_PATCHES = 3;  // "edt"

// The three letters after the last '.' of the file name, all capitals or all
// small letters, choose a batch kind; anything else is a single project
// (GetProjectKind).
int GetInputKind(std::string_view path);

// The engine steps after the input step (the assignment, the cycles and the
// final output unless replaced). Each sets errorFlag to 1 on failure; a step
// that is not installed ends the run with a listing line.
struct EngineSteps {
    std::function<void(int& errorFlag)> assignReflections;
    std::function<void(int& errorFlag)> runLeastSquaresCycles;
    std::function<void(int& errorFlag)> writeFinalOutput;
};
EngineSteps& engineSteps();  // starts with the engine's own steps

// Steps of one project's run, from the engine reset to the copy of a
// refinement's result over the parameter file; false after a failing step,
// after an output that could not be written whole (nothing is copied then)
// or was not written because what stands at its name may not be replaced
// (OutputWriteCheck: a box and the log name the file), after a result that
// did not reach the parameter file, and when another program holds the
// project or its lock file cannot be used (a box says so). The run holds
// its project for its whole length (app/base/project_lock.hpp), and its
// temporary parameter file goes at the end whatever the outcome, unless it
// keeps a result too long for the record store (the listing and the log
// name the file). After a failure the log repeats the last few complaints
// the failing steps wrote to the listing (not those it holds already) and
// names the file a pattern reader could not open (RunFailure,
// engine_state.hpp). refineFlag is 1 when the job was a refinement, whose
// result went into the parameter file. The run writes the files names gives
// (settled before the run); without them it settles them from the project's
// records (OpenRunFiles). With keptHold, a run that went through hands its
// hold on the project and its working copy over, so that they stay held
// until the result is used.
bool RunProject(std::string projectName, int& refineFlag, const ProjectNames* names = nullptr,
                std::unique_ptr<ProjectHold>* keptHold = nullptr);

// Runs the project, or every project of the batch file, at projectPath;
// debug 1 shows a "Progress" box after each step. The single project open in
// the shell runs under the names the shell settled for it. Returns 0 when every step went through, 1 after a failure (reported
// by the step that failed).
int RunEngine(int debug, std::string_view projectPath);

}  // namespace korvane::engine
