// Batch runs: the projects of mlt, exp and edt files and their updates.
#include "engine/input/batch_runs.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/bounded_lines.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_names.hpp"
#include "app/base/pending_question.hpp"
#include "app/base/project_copy.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_names.hpp"
#include "app/base/project_twins.hpp"
#include "app/base/record_store.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/run_driver.hpp"

namespace korvane::engine {

namespace {

constexpr std::string_view kOpenErrors[] = {"", "Error opening mlt file", "Error opening exp file",
                                            "Error opening edt file"};
constexpr std::string_view kFirstNameError = "Error reading new project file name";
constexpr std::string_view kCopyError = "Error copying rec file";
constexpr std::string_view kPatchNotApplied = "Patch not applied: no ";
constexpr std::string_view kUpdateTitle = "Update";
constexpr std::string_view kDefaultExtension = ".rec";
constexpr std::string_view kOutsideTitle = "Batch file";
constexpr std::string_view kChangedSinceRun = "changed outside the program since its run";

// One project the batch ran, with what its run left behind.
struct ProjectRun {
    std::string name;            // the project file
    std::string parameterFile;   // where its run put the result
    bool refined = false;        // only a refinement puts a result there
    std::string noResult;        // why there is none, when there is none
    // The project file's text as its run began (after the batch's own patch):
    // a file that differs from it at the update was changed outside the
    // program since. None when it could not be read whole.
    std::optional<std::string> asRun;
    // Its text as the batch came to it, before that patch: a file that
    // differs here from what an earlier run of it began with was changed
    // outside the program between the two runs.
    std::optional<std::string> asFound;
};

// Where a batch stands, for its log: its entries in file order, the one
// started last (from 1) and the project files updated so far.
struct BatchProgress {
    std::vector<std::string> entries;
    size_t started = 0;
    std::vector<std::string> updated;
};
BatchProgress& batchProgress() {
    static BatchProgress progress;
    return progress;
}

// "Running <entry> (n of N)" as an entry starts.
void LogEntryStart(const std::string& name) {
    BatchProgress& p = batchProgress();
    ++p.started;
    WriteLogLine("Running " + name + " (" + std::to_string(p.started) + " of " +
                 std::to_string(std::max(p.entries.size(), p.started)) + ")");
}

// When an entry ends the batch: which entry, and the projects of the batch
// whose files received no result.
void LogBatchEnded() {
    const BatchProgress& p = batchProgress();
    if (p.started == 0) return;
    std::vector<std::string> left;
    for (const std::string& name : p.entries)
        if (std::find(p.updated.begin(), p.updated.end(), name) == p.updated.end() &&
            std::find(left.begin(), left.end(), name) == left.end())
            left.push_back(name);
    std::string line = "The batch ended at " + (p.started <= p.entries.size() ? p.entries[p.started - 1] : "") +
                       " (" + std::to_string(p.started) + " of " + std::to_string(p.entries.size()) + ")";
    if (!left.empty()) {
        line += "; not updated:";
        for (size_t i = 0; i < left.size(); ++i) line += (i == 0 ? " " : ", ") + left[i];
    }
    WriteLogLine(line);
}

// Why a run that went through left no result for its project file.
std::string NoResultReason() {
    if (engineJob().jobType > 2) return "its run was a calculation, which gives no result";
    if (engineJob().maxCycles <= 0)
        return "no cycle was run (cycle count " + std::to_string(engineJob().maxCycles) + ")";
    return "its result holds more than " + std::to_string(MAX_RECORD_LINES) + " lines";
}

// The line for a project file that an update leaves as it was, and why.
void LogLeftAsItWas(const std::string& name, const std::string& why) {
    WriteLogLine(name + " is left as it was: " + why);
}

// The batch file, open from the start of the batch to its end.
class BatchFile {
public:
    explicit BatchFile(std::string_view path) {
        if (OpenFileOnFreeUnit(slot_, path, "old") != 1) slot_ = 0;
    }
    ~BatchFile() { Close(); }
    BatchFile(const BatchFile&) = delete;
    BatchFile& operator=(const BatchFile&) = delete;

    bool IsOpen() const { return slot_ > 0; }
    void Rewind() {
        if (slot_ > 0) RewindSlot(slot_);
        pastBound_ = false;
    }
    void Close() {
        if (slot_ > 0) CloseSlot(slot_);
        slot_ = 0;
    }
    // The next line, cut to BATCH_LINE_LENGTH; false at the end of the file
    // or where the file goes on past WHOLE_FILE_LIMIT bytes (PastBound: no
    // more of it is read).
    bool ReadLine(std::string& line) {
        if (slot_ <= 0 || pastBound_) return false;
        const BoundedRead read = ReadSlotLineWithin(slot_, line, BATCH_LINE_LENGTH, WHOLE_FILE_LIMIT);
        pastBound_ = read == BoundedRead::PastBound;
        return read == BoundedRead::Line;
    }
    bool PastBound() const { return pastBound_; }
    // The next line when it names a project: false at the end or a blank line.
    bool ReadProjectName(std::string& name) {
        std::string line;
        if (!ReadLine(line) || TrimmedLength(line) == 0) return false;
        name = std::string(TrimRight(line));
        if (name.find('.') == std::string::npos) name += kDefaultExtension;
        return true;
    }
    // Record lines up to a blank line (read, not kept), the end of the file
    // or MAX_PATCH_LINES lines.
    std::vector<std::string> ReadPatchBlock() {
        std::vector<std::string> block;
        std::string line;
        while (block.size() < MAX_PATCH_LINES && ReadLine(line) && TrimmedLength(line) > 0)
            block.push_back(line);
        return block;
    }

private:
    int slot_ = 0;
    bool pastBound_ = false;
};

// Whether the project file holds a record of key: 1 yes, 0 no, -1 when it
// cannot be read (the record store has shown why).
int HoldsRecordOf(const std::string& project, const std::string& key) {
    if (LoadProjectRecords(project) < 1) return -1;
    std::string line;
    const int found = FindRecord(key, line);
    FreeProjectRecords();
    return found;
}

// Writes a patch block into the project file: its records take the place of
// the lines of their keys. A block whose first key the project does not hold
// has no place there: the project keeps every line, and the log says so.
// False when the record store refused the patch (the project would pass its
// 1100 lines, or another program holds it): the project is not run without it.
bool WritePatchBlock(const std::string& project, const std::vector<std::string>& block) {
    if (block.empty()) return true;
    const std::string key = RecordKey(block.front());
    const int holds = HoldsRecordOf(project, key);
    if (holds == 0)
        WriteLogLine(std::string(kPatchNotApplied) + std::string(TrimRight(key)) + " record in " + project);
    else if (holds == 1 && RecordWriteRefused(ReplaceRecords(project, block)))
        return false;
    return true;
}

// Whether the project file of run was changed outside the program since its
// run began: the program's own writes before the run (the batch's patch)
// are part of what the run read.
bool ChangedSinceRun(const ProjectRun& run) {
    return !run.asRun || ChangedOutsideSince(run.name, *run.asRun);
}

// The line for a project file whose result is not copied over it, as it was
// changed outside the program since its run.
void LogChangedSinceRun(const std::string& name) { LogLeftAsItWas(name, std::string(kChangedSinceRun)); }

// Copies a run's result over its project file; true when the copy was made.
// A result that holds no project text (or more than a whole-file read) is
// not copied: the project is left as it was, and the log says why.
bool UpdateProjectFile(const std::string& from, const std::string& project) {
    if (const std::string fault = ProjectCopyFault(from, CopiedText::Project, CopiedFrom::AtName); !fault.empty()) {
        WriteLogLine(project + " is left as it was: " + from + " " + fault);
        return false;
    }
    if (!CopyFileAtNameChecked(from, project)) {
        WriteLogLine("Error updating " + project);
        return false;
    }
    WriteLogLine(project + " updated");
    batchProgress().updated.push_back(project);
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(project, ignored).lexically_normal();
    recentFiles().recentPath[UPDATED_PROJECT_SLOT - 1] = full.empty() ? project : full.string();
    return true;
}

// One entry of a batch file: a project name and, for the patch kinds, the
// record lines written into that project before its run; and the names of
// the files its run writes, settled before anything of the batch runs.
struct BatchEntry {
    std::string name;
    std::vector<std::string> block;
    ProjectNames names;
};

// Holds on projects run by the batch, each kept (with its working copy) from
// the project's run until its result is used or declined.
using Holds = std::vector<std::unique_ptr<ProjectHold>>;

// Patches an entry (a block of no lines leaves it as it is) and runs it
// under the names settled for it; its hold joins holds.
bool PatchAndRunOne(const BatchEntry& entry, std::vector<ProjectRun>& runs, Holds& holds) {
    std::optional<std::string> asFound = ProjectTextNow(entry.name);
    if (!WritePatchBlock(entry.name, entry.block)) return false;
    int refineFlag = 0;
    std::unique_ptr<ProjectHold> hold;
    std::optional<std::string> asRun = entry.block.empty() ? asFound : ProjectTextNow(entry.name);
    if (!RunProject(entry.name, refineFlag, &entry.names, &hold)) return false;
    runs.push_back({entry.name, std::string(TrimRight(engineFiles().parameterFileName)), refineFlag == 1,
                    refineFlag == 1 ? "" : NoResultReason(), std::move(asRun), std::move(asFound)});
    holds.push_back(std::move(hold));
    return true;
}

// The projects of a list, with their patch blocks for a list with patches.
// Each stays held, in holds, until the update question has been answered.
bool RunList(const std::vector<BatchEntry>& entries, std::vector<ProjectRun>& runs, Holds& holds) {
    for (const BatchEntry& entry : entries) {
        LogEntryStart(entry.name);
        if (!PatchAndRunOne(entry, runs, holds)) return false;
    }
    return true;
}

// The chain of a record-patch file: each project is patched, run and, after
// a refinement, updated, held from its run until then; the next project of
// the chain starts as a copy of the refined result, or after a calculation
// (which writes no result) as a copy of the project file just run.
bool RunChain(const std::vector<BatchEntry>& entries, std::vector<ProjectRun>& runs, bool& updated) {
    for (const BatchEntry& entry : entries) {
        LogEntryStart(entry.name);
        if (!runs.empty()) {
            const ProjectRun& before = runs.back();
            const std::string& from = before.refined ? before.parameterFile : before.name;
            // Only project text starts the next project of the chain.
            if (const std::string fault = ProjectCopyFault(from, CopiedText::Project, CopiedFrom::FollowingLinks);
                !fault.empty()) {
                WriteLogLine(std::string(kCopyError) + ": " + from + " " + fault);
                return false;
            }
            if (!CopyFileChecked(from, entry.name)) WriteLogLine(kCopyError);
        }
        Holds held;
        if (!PatchAndRunOne(entry, runs, held)) return false;
        const ProjectRun& run = runs.back();
        if (!run.refined) LogLeftAsItWas(run.name, run.noResult);
        if (run.refined && ChangedSinceRun(run)) {   // the chain stops: its next project would start from it
            LogChangedSinceRun(run.name);
            return false;
        }
        if (run.refined && UpdateProjectFile(run.parameterFile, run.name)) updated = true;
    }
    return true;
}

// One project file of a list, whatever names the list gives it (a link to
// it, another spelling of its path): its runs, in file order. It is judged
// and updated once, by its last refined run.
struct ListedFile {
    std::string location;                 // where it really is (RealLocation)
    std::vector<const ProjectRun*> runs;
};

// The project files of runs, in the order of the last run of each: an
// update puts each in place where the list names it last, so the project
// updated last is that of the last entry updated, as in the list.
std::vector<ListedFile> ListedFiles(const std::vector<ProjectRun>& runs) {
    std::vector<ListedFile> files;
    for (const ProjectRun& run : runs) {
        std::string location = RealLocation(run.name);
        if (location.empty()) location = "\n" + run.name;   // gone meanwhile: known by its name alone
        const auto at = std::find_if(files.begin(), files.end(),
                                     [&](const ListedFile& file) { return file.location == location; });
        ListedFile file = at == files.end() ? ListedFile{location, {}} : std::move(*at);
        if (at != files.end()) files.erase(at);
        file.runs.push_back(&run);
        files.push_back(std::move(file));
    }
    return files;
}

// The last run of file that left a result, or none.
const ProjectRun* LastRefinedRun(const ListedFile& file) {
    for (auto run = file.runs.rbegin(); run != file.runs.rend(); ++run)
        if ((*run)->refined) return *run;
    return nullptr;
}

// Where the result of file goes: the first entry that names the file itself
// (no link at its name); where only links name it, the link of its last
// refined run, which the copy replaces at its name as every writer does, so
// that nothing is written through it. A link entry naming a file that an
// entry names itself is left as it is.
std::string ResultTarget(const ListedFile& file, const ProjectRun& last) {
    for (const ProjectRun* run : file.runs) {
        struct stat st {};
        if (::lstat(run->name.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) return run->name;
    }
    return last.name;
}

// Whether file was changed outside the program since since (one of its
// runs) began: each later run of it must have found it as the run before
// left it, its own patch apart, and it must be now as the last one read it.
bool ChangedSince(const ListedFile& file, const ProjectRun& since) {
    const ProjectRun* before = nullptr;
    for (const ProjectRun* run : file.runs) {
        if (before && (!run->asFound || !before->asRun || *run->asFound != *before->asRun)) return true;
        if (before || run == &since) before = run;
    }
    return before == nullptr || ChangedSinceRun(*before);
}

// The second question, naming the projects changed outside the program since
// their runs; true when their runs' results are to replace them too (No is
// the default).
bool ReplaceChangedProjects(const std::vector<std::string>& changed) {
    std::string names;
    for (const std::string& name : changed) names += "\n" + name;
    const bool one = changed.size() == 1;
    const std::string text = std::string(one ? "This project file has" : "These project files have") +
                             " been changed outside the program since " + (one ? "its run" : "their runs") + ":" +
                             names + "\nYes: replace " + (one ? "it" : "them") +
                             " with the run's result too, and lose those changes.\nNo: leave " + (one ? "it" : "them") +
                             " as " + (one ? "it is" : "they are") + " and update the others.";
    return AskYesNoDefaultNo(kUpdateTitle, text) == 1;
}

// After Yes to the update question: the project files changed outside the
// program since their last refined runs are named by the second question,
// and again whenever one changes (or another one does) while it is shown.
// Returns the locations of those whose last answer keeps them.
std::vector<std::string> ProjectsKept(const std::vector<ListedFile>& files) {
    struct Answer {
        std::string location;
        std::optional<std::string> text;   // the project file's text the question named
        bool replace;
    };
    std::vector<Answer> answers;
    for (;;) {
        std::vector<const ListedFile*> changed;
        std::vector<std::string> names;
        std::vector<std::optional<std::string>> texts;
        for (const ListedFile& file : files) {
            const ProjectRun* last = LastRefinedRun(file);
            if (!last || !ChangedSince(file, *last)) continue;
            const std::string target = ResultTarget(file, *last);
            std::optional<std::string> now = ProjectTextNow(target);
            const auto answered = std::find_if(answers.begin(), answers.end(),
                                               [&](const Answer& a) { return a.location == file.location; });
            if (answered != answers.end() && answered->text == now) continue;
            changed.push_back(&file);
            names.push_back(target);
            texts.push_back(std::move(now));
        }
        if (changed.empty()) break;
        const bool replace = ReplaceChangedProjects(names);
        for (size_t i = 0; i < changed.size(); ++i) {
            const std::string& location = changed[i]->location;
            std::erase_if(answers, [&](const Answer& a) { return a.location == location; });
            answers.push_back({location, std::move(texts[i]), replace});
        }
    }
    std::vector<std::string> kept;
    for (const Answer& a : answers)
        if (!a.replace) kept.push_back(a.location);
    return kept;
}

// After Yes to the update question: each project file of the list receives
// the result of its last refined run, but for those changed outside the
// program since that run that the second question keeps; one line says
// what became of each.
bool UpdateListedProjects(const std::vector<ProjectRun>& runs) {
    const std::vector<ListedFile> files = ListedFiles(runs);
    const std::vector<std::string> kept = ProjectsKept(files);
    bool updated = false;
    for (const ListedFile& file : files) {
        const ProjectRun* last = LastRefinedRun(file);
        const std::string target = ResultTarget(file, last ? *last : *file.runs.back());
        if (!last)
            LogLeftAsItWas(target, file.runs.back()->noResult);
        else if (std::find(kept.begin(), kept.end(), file.location) != kept.end())
            LogChangedSinceRun(target);
        else if (UpdateProjectFile(last->parameterFile, target))
            updated = true;
    }
    return updated;
}

// Every entry of the batch file, in file order, read as a run reads them
// (the batch runs these); the file is left at its end.
std::vector<BatchEntry> Entries(BatchFile& file, int kind) {
    std::vector<BatchEntry> entries;
    std::string name;
    if (kind == RECORD_PATCH_FILE) {
        if (!file.ReadProjectName(name)) return entries;
        do {
            entries.push_back({name, file.ReadPatchBlock(), {}});
        } while (file.ReadProjectName(name));
        return entries;
    }
    while (file.ReadProjectName(name)) {
        entries.push_back({name, {}, {}});
        if (kind == LIST_WITH_PATCHES) entries.back().block = file.ReadPatchBlock();
    }
    return entries;
}

// An input name of project as its run takes it (a name without a folder of
// its own in the project's folder), and, when that differs, the name taken
// against the project's folder.
void AddInputName(std::vector<InputName>& inputs, std::string_view key, const std::string& name,
                  const std::string& project) {
    if (name.empty()) return;
    const std::string folder = GetDirectoryPart(project);
    std::string asRun = name;
    PrefixDirectory(asRun, folder);
    inputs.push_back({key, asRun});
    const bool absolute = name.front() == '/' || name.front() == '\\';
    if (!absolute && folder + name != asRun) inputs.push_back({key, folder + name});
}

// The files the projects of a batch read: those the first project of a
// chain names (each later one is a copy of it), or every project of a list
// with patches, and every PWDT, PWBG and PWWG record of the patch blocks.
std::vector<InputName> BatchInputs(const std::vector<BatchEntry>& entries, int kind) {
    std::vector<InputName> inputs;
    for (const BatchEntry& entry : entries) {
        if (kind == LIST_WITH_PATCHES || &entry == &entries.front())
            for (const InputName& in : ProjectInputNames(entry.name)) AddInputName(inputs, in.key, in.name, entry.name);
        for (const std::string& line : entry.block)
            for (std::string_view key : INPUT_KEYS)
                if (RecordKey(line) == key) AddInputName(inputs, key, RecordData(line), entry.name);
    }
    return inputs;
}

// Why a batch must not patch, create or replace target ("" when it may):
// never the batch file, a file a project of the batch reads, a file that
// another program holds or one that is no project. A file the batch patches
// must exist; the later projects of a chain may be new files.
std::string BatchTargetFault(const std::string& target, bool mayBeNew, std::string_view batchPath,
                             const std::vector<InputName>& inputs) {
    if (WriteReplaces(target, batchPath)) return "which is the batch file itself";
    for (const InputName& in : inputs)
        if (WriteReplaces(target, in.name)) return "which " + std::string(in.key) + " names";
    if (NamesBatchFile(target)) return "which is not a project file";
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 && errno == ENOENT) return mayBeNew ? "" : "which does not exist";
    std::string bytes;
    const FileRead read = ReadProjectText(target, bytes);
    if (read == FileRead::TooLarge) return "which is not a project file (" + TooLongForAProject() + ")";
    if (read != FileRead::Whole || !IsProjectFileText(bytes)) return "which is not a project file";
    if (HeldByAnotherProgram(target)) return "which another program holds";
    return {};
}

// Before anything of a record-patch file or a list with patches is run:
// every project it patches, creates or replaces is checked; the first that
// must not be written refuses the batch with a box naming it. True when the
// batch may run.
bool BatchTargetsAreSafe(const std::vector<BatchEntry>& entries, int kind, std::string_view path) {
    if (entries.empty()) return true;
    const std::vector<InputName> inputs = BatchInputs(entries, kind);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The later projects of a chain are copies of the one before it.
        const bool replaced = kind == RECORD_PATCH_FILE && i > 0;
        const std::string fault = BatchTargetFault(entries[i].name, replaced, TrimRight(path), inputs);
        if (fault.empty()) continue;
        ShowMessage("Error", "The batch file " + std::string(TrimRight(path)) +
                                 (replaced ? " would replace " : " would patch ") + entries[i].name + ", " + fault +
                                 "; nothing is run");
        return false;
    }
    return true;
}

// Before anything of a record-patch file or a list with patches is run: a
// patch line that would be written into a project (its columns 11-20 not
// blank) and holds a control character other than a tab (a NUL, say; an
// end-of-file byte ends the batch file before it) would leave a file no
// command reads as a project. The batch is refused with a box naming the
// entry and the line's key. True when every such line is text.
bool PatchLinesAreText(const std::vector<BatchEntry>& entries, std::string_view path) {
    const auto control = [](char c) { return static_cast<unsigned char>(c) < ' ' && c != '\t'; };
    for (const BatchEntry& entry : entries)
        for (const std::string& line : entry.block) {
            std::string fitted = line.substr(0, RECORD_LINE_LENGTH);
            fitted.resize(RECORD_LINE_LENGTH, ' ');
            if (TrimmedLength(fitted.substr(10, 10)) == 0 || std::none_of(line.begin(), line.end(), control)) continue;
            std::string key = RecordKey(line);
            std::replace_if(key.begin(), key.end(), control, '?');
            ShowMessage("Error", "The batch file " + std::string(TrimRight(path)) + " would patch " + entry.name +
                                     " with a " + std::string(TrimRight(key)) +
                                     " line that holds a control character, which no project holds; nothing is run");
            return false;
        }
    return true;
}

// A line in the form of a record line with data: a key in columns 1-4 (a
// letter, then letters, digits or blanks), then data from column 11 after
// blanks, or right after a comma in columns 5-10. No project name has that
// form.
bool HasRecordLineForm(std::string_view line) {
    if (line.size() < 5 || !std::isalpha(static_cast<unsigned char>(line[0]))) return false;
    for (size_t i = 1; i < 4; ++i)
        if (!std::isalnum(static_cast<unsigned char>(line[i])) && line[i] != ' ') return false;
    size_t data = 4;
    while (data < 10 && data < line.size() && line[data] == ' ') ++data;
    if (data < 10 && data < line.size()) {
        if (line[data] != ',') return false;
        ++data;
    }
    return data < line.size() && TrimmedLength(line.substr(data)) > 0;
}

// Before anything of a record-patch file or a list with patches is run: a
// patch block of MAX_PATCH_LINES lines followed by a line in record form
// (not a project name) is a block longer than a block may be, whose further
// lines a run would take for project names. The batch is refused with a box
// naming the block and the limit. True when every block fits; the file is
// rewound.
bool PatchBlocksFit(BatchFile& file, std::string_view path) {
    std::string name, line;
    bool named = file.ReadProjectName(name);
    while (named) {
        if (file.ReadPatchBlock().size() < size_t(MAX_PATCH_LINES)) {
            named = file.ReadProjectName(name);
            continue;
        }
        if (!file.ReadLine(line) || TrimmedLength(line) == 0) break;
        if (HasRecordLineForm(line)) {
            file.Rewind();
            const std::string limit = std::to_string(MAX_PATCH_LINES);
            ShowMessage("Error", "The patch block of " + name + " in the batch file " + std::string(TrimRight(path)) +
                                     " holds more than " + limit + " record lines (\"" + std::string(TrimRight(line)) +
                                     "\" follows the " + limit + "th); a block holds at most " + limit +
                                     ": nothing is run");
            return false;
        }
        name = std::string(TrimRight(line));
        if (name.find('.') == std::string::npos) name += kDefaultExtension;
    }
    file.Rewind();
    return true;
}

// Each entry's names, settled by the routine that settles them everywhere,
// from the records its run will read: the project file with the entry's
// patch block written in as the batch writes it (a chain's later projects
// start as copies of the one before, and the projects of a chain may share
// their outputs). False when one may not be run (the box has been shown).
bool SettleEntryNames(std::vector<BatchEntry>& entries, int kind) {
    std::string text;
    std::vector<std::string> chain;
    if (kind == RECORD_PATCH_FILE)
        for (const BatchEntry& entry : entries) chain.push_back(entry.name);
    for (size_t i = 0; i < entries.size(); ++i) {
        BatchEntry& entry = entries[i];
        if (kind != RECORD_PATCH_FILE || i == 0) {
            text.clear();
            ReadProjectText(entry.name, text);
        }
        if (!entry.block.empty()) text = ReplaceRecordsInText(text, entry.block);
        if (!SettleProjectNames(entry.name, WrittenOutputNames(text), WrittenInputNames(text), NamesFor::Run,
                                ProjectFileOutput::Refused, entry.names, chain))
            return false;
    }
    return true;
}

// Why the output of key of one entry must not be written at the place of
// another entry's file, as the end of the refusal's box ("" when it may): a
// project file or working copy of the other, or an output of another kind.
// A listing, summary or Fourier file replaces one of its own kind.
std::string OtherEntrysFile(const BatchEntry& entry, std::string_view key, const BatchEntry& other) {
    const std::string& output = NameOfKey(entry.names, key);
    const std::string kind(KindOfOutput(key));
    if (WriteReplaces(output, other.name))
        return "and the run of " + entry.name + " would write its " + kind + " over the project file " + other.name;
    for (std::string_view otherKey : OUTPUT_KEYS) {
        if (otherKey == key && key != "PWPR") continue;
        const std::string& file = NameOfKey(other.names, otherKey);
        if (file.empty() || NamedLocation(output) != NamedLocation(file)) continue;
        return "whose runs would both write " + NamedLocation(file) + " (" + entry.name + " its " + kind + ", " +
               other.name + " its " + std::string(KindOfOutput(otherKey)) + ")";
    }
    return {};
}

// Before anything of a list is run: two different projects of the list whose
// runs would put their results into one working copy (the names settled for
// them) refuse the batch with a box naming both, since each run would
// replace the other's result and the updates would give both projects the
// last one. So does a project one of whose outputs would be written over the
// other's project file or working copy, or over an output of another kind
// of the other's (a listing written over another entry's result would be
// copied into that project by its update). Two projects may share a listing,
// summary or Fourier file name; a project listed twice is one project.
bool EntriesHaveTheirOwnWorkingCopies(const std::vector<BatchEntry>& entries, std::string_view path) {
    std::vector<std::string> projects, results;
    for (const BatchEntry& entry : entries) {
        projects.push_back(RealLocation(entry.name));
        results.push_back(NamedLocation(entry.names.workingCopy));
    }
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            if (results[i].empty() || results[i] != results[j] || projects[i] == projects[j]) continue;
            ShowMessage("Error", "The batch file " + std::string(TrimRight(path)) + " lists " + entries[j].name +
                                     " and " + entries[i].name + ", whose runs would both put their results into " +
                                     results[i] + "; nothing is run");
            return false;
        }
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = 0; j < entries.size(); ++j) {
            if (projects[i] == projects[j]) continue;
            for (std::string_view key : OUTPUT_KEYS) {
                const std::string clash = OtherEntrysFile(entries[i], key, entries[j]);
                if (clash.empty()) continue;
                ShowMessage("Error", "The batch file " + std::string(TrimRight(path)) + " lists " +
                                         entries[std::min(i, j)].name + " and " + entries[std::max(i, j)].name +
                                         ", " + clash + "; nothing is run");
                return false;
            }
        }
    return true;
}

// Before anything of a chain is run: its projects may share their outputs
// (each is updated right after its run), but no output of one is written
// over a project file of the chain or a file one of its projects reads. The
// batch is refused with a box naming the entry and the file.
bool ChainOutputsSpareItsFiles(const std::vector<BatchEntry>& entries, std::string_view path) {
    const std::vector<InputName> inputs = BatchInputs(entries, RECORD_PATCH_FILE);
    for (const BatchEntry& entry : entries)
        for (std::string_view key : OUTPUT_KEYS) {
            const std::string& output = NameOfKey(entry.names, key);
            std::string what;
            for (const BatchEntry& other : entries)
                if (what.empty() && WriteReplaces(output, other.name)) what = "the project file " + other.name;
            for (const InputName& in : inputs)
                if (what.empty() && WriteReplaces(output, in.name)) what = in.name + ", which " + std::string(in.key) + " names";
            if (what.empty()) continue;
            ShowMessage("Error", "The batch file " + std::string(TrimRight(path)) + " lists " + entry.name +
                                     ", whose run would write its " + std::string(KindOfOutput(key)) + " over " +
                                     what + "; nothing is run");
            return false;
        }
    return true;
}

// Before anything of a list is run: two projects of the list whose names
// are the same less a final ".rec", in one folder, refuse the batch with a
// box naming both, as the runs of such twins would share their files.
bool EntriesAreNoTwins(const std::vector<BatchEntry>& entries, std::string_view path) {
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            if (!AreTwinProjects(entries[j].name, entries[i].name)) continue;
            ShowMessage("Error", "The batch file " + std::string(TrimRight(path)) + " lists " + entries[j].name +
                                     " and " + entries[i].name +
                                     ", whose names are the same less a final .rec, so their runs would share their "
                                     "files; nothing is run");
            return false;
        }
    return true;
}

// A batch file received from elsewhere may name files outside its folder,
// which a run would patch, create or overwrite. Before anything is run the
// user is asked once, with No as the default; true when the run may go on.
bool AcceptFilesOutside(const std::vector<BatchEntry>& entries, std::string_view path) {
    const std::string directory = GetDirectoryPart(TrimRight(path));
    std::vector<std::string> outside;
    for (const BatchEntry& entry : entries)
        if (!LiesInsideDirectory(entry.name, directory) &&
            std::find(outside.begin(), outside.end(), entry.name) == outside.end())
            outside.push_back(entry.name);
    if (outside.empty()) return true;
    std::string question = "The batch file " + std::string(TrimRight(path)) + " names files outside its folder:";
    for (const std::string& name : outside) question += "\n" + name;
    question += "\nRun it?";
    return AskYesNoDefaultNo(kOutsideTitle, question) == 1;
}

}  // namespace

std::function<void(int slot)>& reopenProjectHook() {
    static std::function<void(int slot)> hook;
    return hook;
}

int RunBatch(int kind, std::string_view path) {
    std::vector<ProjectRun> runs;
    Holds holds;   // the listed projects, held until the update question is answered
    bool updated = false;
    {
        BatchFile file(TrimRight(path));
        if (!file.IsOpen()) {
            WriteLogLine(kOpenErrors[kind]);
            return 1;
        }
        if (kind != PROJECT_LIST && !PatchBlocksFit(file, path)) return 1;
        std::vector<BatchEntry> entries = Entries(file, kind);
        if (file.PastBound()) {   // a received file without line ends, say: nothing more of it is read
            ShowMessage("Error", "The batch file " + std::string(TrimRight(path)) + " holds " + TooLargeToRead() +
                                     " before its entries end, more than any batch file; nothing is run");
            return 1;
        }
        if (kind == RECORD_PATCH_FILE && entries.empty()) {
            WriteLogLine(kFirstNameError);
            return 1;
        }
        if (kind != PROJECT_LIST && !BatchTargetsAreSafe(entries, kind, path)) return 1;
        if (kind != PROJECT_LIST && !PatchLinesAreText(entries, path)) return 1;
        if (kind != RECORD_PATCH_FILE && !EntriesAreNoTwins(entries, path)) return 1;
        if (!SettleEntryNames(entries, kind)) return 1;
        if (kind != RECORD_PATCH_FILE ? !EntriesHaveTheirOwnWorkingCopies(entries, path)
                                      : !ChainOutputsSpareItsFiles(entries, path))
            return 1;
        if (!AcceptFilesOutside(entries, path)) return 1;
        batchProgress() = BatchProgress{};
        for (const BatchEntry& entry : entries) batchProgress().entries.push_back(entry.name);
        const bool ran = kind == RECORD_PATCH_FILE ? RunChain(entries, runs, updated)
                                                   : RunList(entries, runs, holds);
        if (!ran) {
            LogBatchEnded();
            return 1;
        }
    }
    ReleaseWorkMatrices();
    if (kind != RECORD_PATCH_FILE && AskYesNo(kUpdateTitle, kUpdateQuestion) == 1)
        updated = UpdateListedProjects(runs);
    if (updated && reopenProjectHook()) reopenProjectHook()(UPDATED_PROJECT_SLOT);
    return 0;
}

}  // namespace korvane::engine
