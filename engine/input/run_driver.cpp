#include "engine/input/run_driver.hpp"

#include <fstream>
#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "engine/assignment.hpp"
#include "engine/input/batch_runs.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/engine_state.hpp"
#include "engine/final_output.hpp"
#include "engine/least_squares.hpp"
#include "engine/input/run_files.hpp"
#include "kit/kit.hpp"

namespace korvane::engine {
namespace {

void Progress(std::string_view text) {
    if (engineJob().engineDebug == 1) ShowMessage("Progress", text);
}

int SecondsOfDay(const kit::DateTime& t, int addHours) {
    return t.minute * 60 + (t.hour + addHours) * 3600 + t.second;
}

// Runs one engine step; a step that is not installed fails with a line.
void RunStep(const std::function<void(int&)>& step, std::string_view name, int& errorFlag) {
    if (step) {
        step(errorFlag);
        return;
    }
    WriteListingLine(fixed::formatLine("(A,A)", " Not available in this build: ", name));
    errorFlag = 1;
}

void CloseRunFiles() {
    const EngineFiles& files = engineFiles();
    CloseSlot(files.parameterFileSlot);
    CloseSlot(files.listFileSlot);
}

// True when the run's result holds more record lines (before an end line)
// than the record store can load, so that copied over the parameter file it
// would leave a working copy nothing can open.
bool ResultTooLong(const std::string& path) {
    std::ifstream in(path);
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 3, "END") == 0 || line.compare(0, 3, "end") == 0) break;
        if (++lines > MAX_RECORD_LINES) return true;
    }
    return false;
}

// The result stays in the temporary file; the listing, closed by now, and
// the log say why.
void KeepTooLongResult(const EngineFiles& files) {
    const std::string text = " Parameter file not updated: " + std::string(TrimRight(files.temporaryFileName)) +
                             " holds more than " + std::to_string(MAX_RECORD_LINES) + " lines";
    std::ofstream(std::string(TrimRight(files.listFileName)), std::ios::app) << text << '\n';
    WriteLogLine(text);
}

}  // namespace

bool RunProject(std::string projectName, int& refineFlag) {
    int errorFlag = 0;
    refineFlag = 0;
    ZeroEngineData();
    Progress("Zero done");
    const kit::DateTime start = kit::Now();

    OpenRunFiles(projectName, errorFlag);
    if (errorFlag) return false;
    Progress("Files done");

    // The input, assignment and cycle steps: a failure closes the run files
    // and keeps "%par.tmp" and the listing as they are.
    const EngineSteps& steps = engineSteps();
    const std::function<void(int&)> readInput = [&](int& e) { ReadEngineInput(refineFlag, e); };
    const struct {
        const std::function<void(int&)>& step;
        const char* name;
        const char* done;
    } middle[] = {{readInput, "input", "Input done"},
                  {steps.assignReflections, "assignment of reflections", "Assignment done"},
                  {steps.runLeastSquaresCycles, "least-squares cycles", "Iterations done"}};
    for (const auto& m : middle) {
        RunStep(m.step, m.name, errorFlag);
        if (errorFlag) {
            CloseRunFiles();
            return false;
        }
        Progress(m.done);
    }

    RunStep(steps.writeFinalOutput, "final output", errorFlag);
    CloseRunFiles();
    if (errorFlag) return false;
    Progress("Output done");

    const kit::DateTime end = kit::Now();
    const int elapsed = SecondsOfDay(end, end.hour < start.hour ? 24 : 0) - SecondsOfDay(start, 0);
    WriteLogLine(fixed::formatLine("(i7,' seconds elapsed')", elapsed));

    const EngineFiles& files = engineFiles();
    if (refineFlag == 1 && ResultTooLong(std::string(TrimRight(files.temporaryFileName)))) {
        KeepTooLongResult(files);
        refineFlag = 0;   // nothing refined reaches the parameter file
        return true;
    }
    if (refineFlag == 1 &&
        !CopyFileChecked(TrimRight(files.temporaryFileName), TrimRight(files.parameterFileName)))
        WriteLogLine("Error updating output parameter file");
    DeleteFileChecked(files.temporaryFileName);
    return true;
}

int GetInputKind(std::string_view path) { return GetProjectKind(path); }

EngineSteps& engineSteps() {
    static EngineSteps steps{AssignReflections, RunLeastSquaresCycles, WriteFinalOutput};
    return steps;
}

int RunEngine(int debug, std::string_view projectPath) {
    engineJob().engineDebug = debug == 1 ? 1 : 0;
    AllocatePointArrays();
    AllocateWorkMatrices();
    Progress("Allocation done");

    if (const int kind = GetInputKind(projectPath); kind != SINGLE_PROJECT)
        return RunBatch(kind, projectPath);
    int refineFlag = 0;
    if (!RunProject(std::string(TrimRight(projectPath)), refineFlag)) return 1;
    ReleaseWorkMatrices();
    return 0;
}

}  // namespace korvane::engine
