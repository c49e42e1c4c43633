#include "engine/input/run_files.hpp"

#include <array>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_names.hpp"
#include "app/base/output_write.hpp"
#include "app/base/phase_counts.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_names.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/temporary_parameters.hpp"
#include "kit/atomic_file.hpp"

namespace korvane::engine {
namespace {

// The file name the next record of key gives, as every reader takes it;
// blank when the record is missing.
std::string RecordName(std::string_view key) {
    std::string name;
    return FindNameRecord(key, name) ? name : std::string();
}

bool Fits(const std::string& name) { return name.size() <= size_t(FILE_NAME_LENGTH); }

// The listing's warning of the input step, now the refusal of the run.
constexpr std::string_view TOO_MANY_PHASES = "Warning: Too many phases";

// The JOBT items of the project; false when JOBT is missing or cannot be
// read (left to the input step).
bool PeekJobItems(std::array<int, 8>& items) {
    std::string text;
    return PeekRecord("JOBT", text) && fixed::read(text, "(8I5)", items) == fixed::READ_OK;
}

// The phases a run reads: as many as JOBT declares, 0 counting as 1.
int PhasesRead(const std::array<int, 8>& items) { return items[2] == 0 ? 1 : items[2]; }

// A run reads as many phases as JOBT declares (0 counts as 1), and the
// rewrite of the parameter records after each cycle writes only theirs: a
// project that declares more phases than a run holds, or holds the records
// of more phases than it declares, would lose the records of the phases not
// read. True when neither is the case; otherwise a box says why. A JOBT
// that cannot be read is left to the input step.
bool PhaseCountFits() {
    std::array<int, 8> items{};
    if (!PeekJobItems(items)) return true;
    const int declared = PhasesRead(items);
    if (declared > MAX_PHASES) {
        ShowMessage("Error", std::string(TOO_MANY_PHASES));
        WriteFailureLine(" " + std::string(TOO_MANY_PHASES) + ": JOBT declares " + std::to_string(declared) +
                         ", a run reads at most " + std::to_string(MAX_PHASES));
        return false;
    }
    const std::string beyond = PhaseRecordsBeyondCount();   // as every reader counts them
    if (beyond.empty()) return true;
    const std::string why = beyond + ": a run would drop those of the phases it does not read";
    ShowMessage("Error", why);
    WriteFailureLine(" " + why);
    return false;
}

// A run reads, and its rewrite writes back, as many atoms as the PHNA counts
// add up to, taking the XYZ, BETA, CXYZ and CBET records in their order: the
// XYZ and BETA records beyond them would be dropped, and codewords beyond
// them would pass to the next atom added. True when no key holds more
// records than the counts; otherwise a box names the counts. Counts that
// cannot be read, and XYZ records fewer than the counts, are left to the
// input step.
bool AtomCountFits() {
    const std::string beyond = AtomRecordsApartFromCounts({"XYZ", "BETA", "CXYZ", "CBET"}, false);
    if (beyond.empty()) return true;
    const std::string why = beyond + ": a run would drop the atom records beyond the counts or give their codewords "
                                     "to the next atom added; mend the counts or the records with Edit all";
    ShowMessage("Error", why);
    WriteFailureLine(" " + why);
    return false;
}

// The guard that the run of the open project writes the files the shell
// settled for it: true when it does (or the project is not the open one);
// false after a box naming both names of the first file that differs.
bool WritesTheShellsFiles(const std::string& projectName, const ProjectNames& names) {
    if (!IsOpenProject(projectName)) return true;
    const ProjectNames shell = OpenProjectNames();
    const std::string directory(TrimRight(projectFiles().projectDirectory));
    for (std::string_view key : OUTPUT_KEYS) {
        std::string open = NameOfKey(shell, key);
        PrefixDirectory(open, directory);
        const std::string& run = NameOfKey(names, key);
        if (NamedLocation(run) == NamedLocation(open)) continue;
        ShowMessage("Error", "The run of " + projectName + " would write its " + std::string(KindOfOutput(key)) +
                                 " to " + run + ", while the open project's is " + open + "; nothing is run");
        return false;
    }
    return true;
}

// Before anything of the run is written: each output may replace what
// stands at its name now (OutputWriteCheck); otherwise the run is refused,
// with a box and a log line naming the first file that may not be replaced.
bool OutputsMayBeWritten(const std::string& projectName, const ProjectNames& names) {
    for (std::string_view key : OUTPUT_KEYS) {
        const std::string& target = NameOfKey(names, key);
        const OutputWriteCheck check(key, target, projectName, OutputWriteCheck::Moment::Look);
        if (!check.Refused()) continue;
        const std::string text = RefusedOutputText(key, target, projectName, check, "nothing is run");
        ShowMessage("Error", text);
        WriteLogLine(text);
        return false;
    }
    return true;
}

}  // namespace

bool PutRunOutputInPlace(int slot, std::string_view key) {
    if (!IsSlotOpen(slot)) return true;
    const std::string target = SlotFileName(slot);
    const std::string& project = engineFiles().projectFileName;
    const OutputWriteCheck check(key, target, project);
    if (!check.Refused()) return CloseSlot(slot);
    AbandonSlot(slot);
    const std::string text = RefusedOutputText(key, target, project, check,
                                               "the " + std::string(KindOfOutput(key)) + " is not written");
    ShowMessage("Error", text);
    WriteLogLine(text);
    return false;
}

void OpenRunFiles(std::string& projectName, int& errorFlag, ProjectHold* hold, const ProjectNames* names) {
    EngineFiles& files = engineFiles();
    files.backgroundFileSlot = 0;
    files.parameterFileSlot = 0;  // nothing of this run is open yet
    files.listFileSlot = 0;
    errorFlag = 0;

    projectName = std::string(TrimRight(projectName));
    const std::string directory = GetDirectoryPart(projectName);
    files.projectFileName = projectName;

    if (LoadProjectRecords(projectName) < 1) {
        WriteLogLine("Error opening or reading " + projectName);
        errorFlag = 1;
        return;
    }
    if (!PhaseCountFits() || !AtomCountFits()) {
        errorFlag = 1;
        return;
    }
    struct {
        const char* key;
        std::string* field;
    } dataFiles[] = {{"PWDT", &files.rawDataFileName},
                     {"PWBG", &files.backgroundFileName},
                     {"PWWG", &files.weightFileName}};
    std::vector<InputName> inputs;
    for (const auto& d : dataFiles) {
        const std::string written = RecordName(d.key);
        if (written.empty()) continue;
        std::string name = written;
        if (!PrefixDirectory(name, directory)) {   // a cut name would read another file
            ShowMessage("Error", std::string(d.key) + " names " + written + std::string(OVER_LENGTH));
            errorFlag = 1;
            return;
        }
        *d.field = name;
        inputs.push_back({d.key, name});
        if (d.field == &files.backgroundFileName) files.backgroundFileSlot = BACKGROUND_FILE_MARKER;
    }
    // The names of the outputs: those settled before the run (the shell's
    // for the open project, a batch entry's by the batch check), or settled
    // now, from the records, by the routine that settles them everywhere.
    ProjectNames written, settled;
    for (std::string_view key : OUTPUT_KEYS) NameOfKey(written, key) = RecordName(key);   // consumed
    if (AnyRecordUnreadable()) {   // a name no reader takes (a tab in it): box and log line shown
        errorFlag = 1;
        return;
    }
    if (names) {
        settled = *names;
        for (std::string_view key : OUTPUT_KEYS) PrefixDirectory(NameOfKey(settled, key), directory);
    } else if (!SettleProjectNames(projectName, written, inputs, NamesFor::Run, ProjectFileOutput::Refused,
                                   settled)) {
        errorFlag = 1;
        return;
    }
    files.temporaryFileName.clear();
    // Only a default can be over the limit here: one too long is refused.
    for (std::string_view key : OUTPUT_KEYS)
        if (!Fits(NameOfKey(settled, key))) {
            ShowMessage("Error", std::string(key) + " takes its default " + NameOfKey(settled, key) +
                                     std::string(OVER_LENGTH));
            errorFlag = 1;
            return;
        }
    if (!WritesTheShellsFiles(projectName, settled)) {
        errorFlag = 1;
        return;
    }
    files.parameterFileName = settled.workingCopy;
    const std::string& listName = settled.listing;
    const std::string& summaryName = settled.summary;
    const std::string& fourierName = settled.fourier;
    if (hold && !hold->HoldWorkingCopy(files.parameterFileName)) {
        hold->ShowRefusal();
        errorFlag = 1;
        return;
    }
    if (!OutputsMayBeWritten(projectName, settled)) {
        errorFlag = 1;
        return;
    }

    int projectSlot = 0;
    if (!OpenFileOnFreeUnit(projectSlot, projectName, "old")) {
        ShowMessage("Error", "Error opening preject file");
        errorFlag = 1;
        return;
    }
    SlotGuard project(projectSlot);
    // Leftovers of a killed run go; no file a record names, whatever its name.
    SpareNamedFiles(SparedFiles::Run, {projectName, files.rawDataFileName, files.backgroundFileName,
                                       files.weightFileName, files.parameterFileName, listName, summaryName,
                                       fourierName});
    RemoveStaleTemporaries(projectName, RUN_TEMPORARY_INFIX);
    if (!OpenUniqueFileOnFreeUnit(files.parameterFileSlot, projectName + std::string(RUN_TEMPORARY_INFIX))) {
        files.parameterFileSlot = 0;
        ShowMessage("Error", "Error opening temporary file");
        errorFlag = 1;
        return;
    }
    files.temporaryFileName = SlotFileName(files.parameterFileSlot);
    SlotGuard temporary(files.parameterFileSlot);
    WriteTemporaryParameterFile(projectSlot, files.parameterFileSlot, errorFlag);
    if (errorFlag == 1) {
        files.parameterFileSlot = 0;
        return;
    }

    if (!OpenFileOnFreeUnit(files.listFileSlot, listName, "unknown")) {
        files.listFileSlot = 0;
        files.parameterFileSlot = 0;
        ShowMessage("Error", "Error opening list file");
        errorFlag = 1;
        return;
    }
    files.listFileName = listName;
    temporary.release();  // open until the driver closes it
    files.summaryFileName = summaryName;
    files.fourierFileName = fourierName;
}

}  // namespace korvane::engine
