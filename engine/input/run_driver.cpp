#include "engine/input/run_driver.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <memory>
#include <optional>
#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_write.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_names.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "engine/assignment.hpp"
#include "engine/input/batch_runs.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/engine_state.hpp"
#include "engine/final_output.hpp"
#include "engine/least_squares.hpp"
#include "engine/input/run_files.hpp"
#include "kit/atomic_file.hpp"
#include "kit/kit.hpp"

namespace korvane::engine {
namespace {

constexpr std::string_view KEPT_RESULT_INFIX = ".long-";   // a too-long result kept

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
    WriteFailureLine(fixed::formatLine("(A,A)", " Not available in this build: ", name));
    errorFlag = 1;
}

// Closes the temporary parameter file and the listing, which is put in place
// when it may replace what stands at its name now; false when either could
// not be written whole (the log says which).
bool CloseRunFiles() {
    const EngineFiles& files = engineFiles();
    const bool parameters = CloseSlot(files.parameterFileSlot);
    const bool listing = PutRunOutputInPlace(files.listFileSlot, "PWUT");
    return parameters && listing;
}

// True when the run's result holds more record lines (before an end line)
// than the record store can load, so that copied over the parameter file it
// would leave a working copy nothing can open.
bool ResultTooLong(int slot) {
    RewindSlot(slot);
    int lines = 0;
    for (std::string line; ReadSlotLine(slot, line);) {
        if (line.compare(0, 3, "END") == 0 || line.compare(0, 3, "end") == 0) break;
        if (++lines > MAX_RECORD_LINES) return true;
    }
    return false;
}

// A too-long result is kept: its temporary file is renamed out of the
// temporary files' names, so that no later run takes it for a leftover
// ("p.rec.korvane-run-aB3dE9" becomes "p.rec.long-aB3dE9"), and the listing
// says where it is. Returns the line that the log gets too.
std::string KeepTooLongResult(EngineFiles& files) {
    std::string& name = files.temporaryFileName;
    const size_t infix = name.rfind(RUN_TEMPORARY_INFIX);
    if (infix != std::string::npos) {
        const std::string kept = name.substr(0, infix) + std::string(KEPT_RESULT_INFIX) +
                                 name.substr(infix + RUN_TEMPORARY_INFIX.size());
        if (::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) name = kept;
    }
    const std::string text = " Parameter file not updated: " + name + " holds more than " +
                             std::to_string(MAX_RECORD_LINES) + " lines";
    WriteListingLine(text);
    return text;
}

// The run's temporary parameter file goes when the run ends, whatever its
// outcome, unless a too-long result was kept in it; the files the run's
// records name are no longer its to spare.
struct TemporaryFileRemoval {
    bool keep = false;
    ~TemporaryFileRemoval() {
        const std::string& name = engineFiles().temporaryFileName;
        if (!keep && !name.empty()) DeleteFileChecked(name);
        SpareFromSweeps(SparedFiles::Run, {});
    }
};

// Why the run failed, in the log: the failing steps' complaints that the log
// does not hold yet (written after the log held logStart lines), then the
// file a pattern reader could not open.
void LogRunFailure(int logStart) {
    const RunFailure& failure = runFailure();
    for (const std::string& line : failure.lines)
        if (!LoggedSince(logStart, line)) WriteLogLine(line);
    if (!failure.triedPath.empty())
        WriteLogLine("Error opening " + failure.triedPath + ": " + failure.triedReason);
}

bool RunProjectSteps(std::string projectName, int& refineFlag, const ProjectNames* names,
                     std::unique_ptr<ProjectHold>& hold) {
    int errorFlag = 0;
    refineFlag = 0;
    ZeroEngineData();
    Progress("Zero done");
    const kit::DateTime start = kit::Now();

    // The project, the file opened by its whole name, is held from here to
    // the end of the run, and its working copy from when its name is settled.
    hold = std::make_unique<ProjectHold>(projectName, ProjectHold::Kind::Run);
    if (hold->Refused()) {
        hold->ShowRefusal();
        return false;
    }
    TemporaryFileRemoval temporary;
    OpenRunFiles(projectName, errorFlag, hold.get(), names);
    if (errorFlag) return false;
    Progress("Files done");

    // The input, assignment and cycle steps: a failure closes the run files,
    // the listing ending with the failure's line.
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

    // A refinement of no cycle calculates nothing: no final output (its
    // tables, R factors, summary and result records would all be those of
    // an empty pattern) and nothing for the parameter file.
    if (refineFlag == 1 && engineJob().maxCycles <= 0) {
        const std::string line = " No cycle run (cycle count " + std::to_string(engineJob().maxCycles) +
                                 "): nothing was calculated, and the parameter file is left as it was";
        WriteListingLine(line);
        WriteLogLine(line);
        refineFlag = 0;
    } else {
        RunStep(steps.writeFinalOutput, "final output", errorFlag);
    }
    EngineFiles& files = engineFiles();
    std::string keptLine;
    if (errorFlag == 0 && refineFlag == 1 && ResultTooLong(files.parameterFileSlot)) {
        keptLine = KeepTooLongResult(files);
        temporary.keep = true;
    }
    // Results that could not be written whole reach neither the parameter
    // file nor the plot.
    if (!CloseRunFiles()) errorFlag = 1;
    if (errorFlag) return false;
    Progress("Output done");

    const kit::DateTime end = kit::Now();
    const int elapsed = SecondsOfDay(end, end.hour < start.hour ? 24 : 0) - SecondsOfDay(start, 0);
    WriteLogLine(fixed::formatLine("(i7,' seconds elapsed')", elapsed));

    if (!keptLine.empty()) {
        WriteLogLine(keptLine);
        refineFlag = 0;   // nothing refined reaches the parameter file
        return true;
    }
    if (refineFlag != 1) return true;
    // The result replaces what stands at the working copy's name only when it
    // may now; otherwise the run has not saved all it made.
    const OutputWriteCheck check("PWPR", files.parameterFileName, files.projectFileName);
    if (check.Refused()) {
        const std::string text = RefusedOutputText("PWPR", files.parameterFileName, files.projectFileName, check,
                                                   "the result is not written");
        ShowMessage("Error", text);
        WriteLogLine(text);
        return false;
    }
    if (CopyFileChecked(TrimRight(files.temporaryFileName), TrimRight(files.parameterFileName))) return true;
    WriteLogLine("Error updating output parameter file");
    return false;
}

}  // namespace

bool RunProject(std::string projectName, int& refineFlag, const ProjectNames* names,
                std::unique_ptr<ProjectHold>* keptHold) {
    const int logStart = shellState().logLineCount;
    std::unique_ptr<ProjectHold> hold;
    const bool ran = RunProjectSteps(std::move(projectName), refineFlag, names, hold);
    if (ran && keptHold) *keptHold = std::move(hold);
    if (!ran) LogRunFailure(logStart);
    return ran;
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
    // The open project runs under the names the shell settled for it.
    const std::string project(TrimRight(projectPath));
    const std::optional<ProjectNames> shellNames =
        IsOpenProject(project) ? std::optional<ProjectNames>(OpenProjectNames()) : std::nullopt;
    int refineFlag = 0;
    if (!RunProject(project, refineFlag, shellNames ? &*shellNames : nullptr)) return 1;
    ReleaseWorkMatrices();
    return 0;
}

}  // namespace korvane::engine
