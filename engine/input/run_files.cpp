#include "engine/input/run_files.hpp"

#include <algorithm>
#include <array>

#include "app/base/fixed_format.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_names.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/temporary_parameters.hpp"
#include "kit/atomic_file.hpp"

namespace korvane::engine {
namespace {

// The data text of the next record of key, without blanks around it; blank
// when the record is missing.
std::string RecordName(std::string_view key) {
    std::string text;
    if (!FindRecord(key, text)) return {};
    AdjustLeft(text);
    return std::string(TrimRight(text));
}

// "%" + stem + extension with the project directory in front; it may be
// over FILE_NAME_LENGTH characters, which the run then refuses.
std::string DefaultName(const std::string& stem, std::string_view extension, const std::string& directory) {
    std::string name = DerivedFileName(stem, extension);
    PrefixDirectory(name, directory);
    return name;
}

bool Fits(const std::string& name) { return name.size() <= size_t(FILE_NAME_LENGTH); }

// The listing's warning of the input step, now the refusal of the run.
constexpr std::string_view TOO_MANY_PHASES = "Warning: Too many phases";

// The keys of which a project holds one record per phase.
constexpr std::string_view PHASE_KEYS[] = {"PHTI", "PHNA", "PHMW", "SPGR", "SCAL", "CSCA", "CELL", "CCEL",
                                           "ASYM", "CASY", "HWTH", "CHWT", "STSZ", "CSTS", "PKSH", "CPKS"};

// A run reads as many phases as JOBT declares (0 counts as 1), and the
// rewrite of the parameter records after each cycle writes only theirs: a
// project that declares more phases than a run holds, or holds the records
// of more phases than it declares, would lose the records of the phases not
// read. True when neither is the case; otherwise a box says why. A JOBT
// that cannot be read is left to the input step.
bool PhaseCountFits() {
    std::string text;
    std::array<int, 8> items{};
    if (!PeekRecord("JOBT", text) || fixed::read(text, "(8I5)", items) != fixed::READ_OK) return true;
    const int declared = items[2] == 0 ? 1 : items[2];
    if (declared > MAX_PHASES) {
        ShowMessage("Error", std::string(TOO_MANY_PHASES));
        WriteFailureLine(" " + std::string(TOO_MANY_PHASES) + ": JOBT declares " + std::to_string(declared) +
                         ", a run reads at most " + std::to_string(MAX_PHASES));
        return false;
    }
    int blocks = 0;
    for (std::string_view key : PHASE_KEYS) blocks = std::max(blocks, CountRecords(key));
    if (blocks <= declared) return true;
    const std::string why = "JOBT declares " + std::to_string(items[2]) + (items[2] == 1 ? " phase" : " phases") +
                            " but the project holds the records of " + std::to_string(blocks) +
                            ": a run would drop those of the phases it does not read";
    ShowMessage("Error", why);
    WriteFailureLine(" " + why);
    return false;
}

// The record's name with the project directory in front, or the default
// when the record is missing or blank, when the name does not fit in
// FILE_NAME_LENGTH characters with the directory (with a box, unless the
// default does not fit either) or when it names a file outside the project
// directory.
std::string NameOrDefault(std::string_view key, const std::string& stem, std::string_view extension,
                          const std::string& directory) {
    const std::string fallback = DefaultName(stem, extension, directory);
    std::string name = RecordName(key);
    if (name.empty()) return fallback;
    const std::string written = name;
    if (PrefixDirectory(name, directory)) return ConfinedOutputName(key, name, fallback, directory);
    if (Fits(fallback))
        ShowMessage("Error", std::string(key) + " names " + written + std::string(OVER_LENGTH) + "; " + fallback +
                                 " is used instead");
    return fallback;
}

}  // namespace

void OpenRunFiles(std::string& projectName, int& errorFlag, ProjectHold* hold) {
    EngineFiles& files = engineFiles();
    files.backgroundFileSlot = 0;
    files.parameterFileSlot = 0;  // nothing of this run is open yet
    files.listFileSlot = 0;
    errorFlag = 0;

    projectName = std::string(TrimRight(projectName));
    const std::string directory = GetDirectoryPart(projectName);
    files.projectFileName = projectName;
    const std::string stem = GetProjectStem(projectName);

    if (LoadProjectRecords(projectName) < 1) {
        WriteLogLine("Error opening or reading " + projectName);
        errorFlag = 1;
        return;
    }
    if (!PhaseCountFits()) {
        errorFlag = 1;
        return;
    }
    struct {
        const char* key;
        std::string* field;
    } dataFiles[] = {{"PWDT", &files.rawDataFileName},
                     {"PWBG", &files.backgroundFileName},
                     {"PWWG", &files.weightFileName}};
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
        if (d.field == &files.backgroundFileName) files.backgroundFileSlot = BACKGROUND_FILE_MARKER;
    }
    files.parameterFileName = NameOrDefault("PWPR", stem, ".par", directory);
    files.temporaryFileName.clear();
    std::string listName = NameOrDefault("PWUT", stem, ".out", directory);
    std::string summaryName = NameOrDefault("PWSM", stem, ".sum", directory);
    std::string fourierName = NameOrDefault("PWFO", stem, ".fou", directory);
    // No output may be written over the project file, a file the run reads
    // or another output.
    const auto fallback = [&](std::string_view extension) { return DefaultName(stem, extension, directory); };
    if (!SettleOutputNames(projectName,
                           {{"PWDT", files.rawDataFileName},
                            {"PWBG", files.backgroundFileName},
                            {"PWWG", files.weightFileName}},
                           {{"PWPR", &files.parameterFileName, fallback(".par")},
                            {"PWUT", &listName, fallback(".out")},
                            {"PWSM", &summaryName, fallback(".sum")},
                            {"PWFO", &fourierName, fallback(".fou")}})) {
        errorFlag = 1;
        return;
    }
    // Only a default can be over the limit here: one too long is refused.
    for (const auto& [key, name] : {std::pair<const char*, const std::string*>{"PWPR", &files.parameterFileName},
                                    {"PWUT", &listName},
                                    {"PWSM", &summaryName},
                                    {"PWFO", &fourierName}})
        if (!Fits(*name)) {
            ShowMessage("Error", std::string(key) + " takes its default " + *name + std::string(OVER_LENGTH));
            errorFlag = 1;
            return;
        }
    if (hold && !hold->HoldWorkingCopy(files.parameterFileName)) {
        hold->ShowRefusal();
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
