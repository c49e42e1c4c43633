// Update, backup, restore, save as and the recent-file list.
#include "app/project_life.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/base/messages.hpp"
#include "app/base/output_names.hpp"
#include "app/base/output_write.hpp"
#include "app/base/project_copy.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_names.hpp"
#include "app/base/project_title.hpp"
#include "app/base/project_update.hpp"
#include "app/base/project_twins.hpp"
#include "app/base/record_store.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/file_selection.hpp"
#include "app/menu_state.hpp"
#include "app/open_project.hpp"
#include "app/pending_changes.hpp"
#include "app/settings.hpp"
#include "kit/atomic_file.hpp"
#include "kit/kit.hpp"
#include "plot/full_pattern.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

// The start of a file looked at for project text: a whole project's lines.
constexpr size_t PROJECT_TEXT_BYTES = size_t(MAX_RECORD_LINES) * (RECORD_LINE_LENGTH + 2);

std::string trimmed(std::string_view text) { return std::string(TrimRight(text)); }

// The section of the settings file after its marker line: the old paths
// (blank lines included) up to and including the closing line. A comment or
// "[" line, or a setting, ends it early and is kept.
size_t endOfOldSection(const std::vector<std::string>& lines, size_t marker) {
    size_t i = marker + 1;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (IsRecentSectionEnd(line)) return i + 1;
        if (!line.empty() && (line[0] == '!' || line[0] == '[')) return i;
        if (IniKeyOf(line) != IniKey::None) return i;
    }
    return i;
}

// The new project's directory becomes current, as opening makes it.
void changeToProjectDirectory(std::string& path) {
    ProjectFiles& files = projectFiles();
    std::string directory = GetDirectoryPart(path);
    if (TrimmedLength(directory) == 0) return;
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(path), ec);
    if (!ec) {
        path = absolute.string();
        directory = GetDirectoryPart(path);
    }
    files.projectDirectory = directory;
    fs::current_path(fs::path(trimmed(directory)), ec);
}

// The recent list into the menu items and, once iniRewriteFlag is set, into
// the settings file's section.
void showRecentFiles() {
    const RecentFiles& recent = recentFiles();
    for (int i = 0; i < MAX_RECENT_FILES; ++i)
        kit::backend().SetMenuItemText(MENU_RECENT_FIRST + i, trimmed(recent.recentPath[i]));
    if (recent.iniRewriteFlag == 0) return;

    std::vector<std::string> lines;
    if (!ReadSettingsLines(lines)) return;
    size_t marker = lines.size();
    for (size_t i = 0; i < lines.size() && marker == lines.size(); ++i)
        if (IsRecentSectionStart(lines[i])) marker = i;

    std::vector<std::string> out;
    size_t rest = lines.size();
    if (marker < lines.size()) {
        out.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(marker + 1));
        rest = endOfOldSection(lines, marker);
    } else {
        out = lines;
        out.push_back("OLD KORVAN FILES");
    }
    out.insert(out.end(), recent.recentPath.begin(), recent.recentPath.end());
    out.push_back("END KORVAN FILES");
    // Lines that stood after the section are kept.
    out.insert(out.end(), lines.begin() + static_cast<std::ptrdiff_t>(rest), lines.end());
    WriteSettingsLines(out);
}

// The project's backup, "%" + its stem + ".bck" in its folder.
std::string backupName() {
    return trimmed(projectFiles().projectDirectory) + OpenProjectOutputName(CommandOutput::Backup);
}

// The working copy, in the project's folder when its name has none of its own.
std::string workingCopyPath() { return InOpenProjectFolder(projectFiles().workingCopyFile); }

// The files of the open project that Save as must not write over, each
// with what it is to the project: the inputs that the project file and the
// working copy name, the working copy, the outputs, the backup and the lock.
struct SparedFile {
    std::string name;
    std::string what;
};

std::vector<SparedFile> filesSaveAsSpares() {
    const ProjectFiles& files = projectFiles();
    const std::string workingCopy = trimmed(files.workingCopyFile);
    std::vector<SparedFile> spared;
    for (const std::string& project : {trimmed(files.projectPath), workingCopy})
        for (const InputName& in : ProjectInputNames(project))
            spared.push_back({in.name, in.key == "PWDT"   ? "the project's pattern"
                                       : in.key == "PWBG" ? "the project's background file"
                                                          : "the project's weights file"});
    spared.push_back({workingCopy, "the project's working copy"});
    spared.push_back({trimmed(files.listingFile), "the project's listing"});
    spared.push_back({trimmed(files.summaryFile), "the project's pattern summary"});
    spared.push_back({trimmed(files.fourierFile), "the project's Fourier file"});
    spared.push_back({backupName(), "the project's backup"});
    spared.push_back({ProjectLockName(trimmed(files.projectPath)), "the project's lock file"});
    spared.push_back({ProjectLockName(workingCopy), "the project's lock file"});
    return spared;
}

// True when a file written at target destroys none of spared; false after
// the box "<command> would destroy <target>, <what it is>".
bool targetSpares(std::string_view command, const std::string& target, const std::vector<SparedFile>& spared) {
    for (const SparedFile& file : spared)
        if (WriteReplaces(target, file.name)) {
            ShowMessage("Error", std::string(command) + " would destroy " + target + ", " + file.what);
            return false;
        }
    return true;
}

constexpr const char* HOLDS_A_PROJECT = "which holds a project";

// What a file written at target would destroy or take of another project
// than the open one: a name the program keeps for its lock and temporary
// files (another project's lock file above all), a file that holds project
// text (the file, working copy or backup of another project), or a name
// another project of target's folder derives for its own files (its
// listing, CIF file, ...). "" when none.
std::string otherProjectsFile(const std::string& target) {
    if (std::string reserved = ReservedNameFault(target); !reserved.empty()) return reserved;
    std::string bytes;
    if (ReadRegularFileStart(target, PROJECT_TEXT_BYTES, bytes) && IsProjectFileText(bytes)) return HOLDS_A_PROJECT;
    return OtherProjectsFileAt(target, trimmed(projectFiles().projectPath));
}

// Save as and Log save write no file of another project: true when target
// is none; false after the box "<command> would destroy <target>, <what it
// is>" (or "would take" for a name where nothing stands yet). A project
// another program holds is refused with the box of a held project.
bool targetSparesOtherProjects(std::string_view command, const std::string& target) {
    const std::string what = otherProjectsFile(target);
    if (what.empty()) return true;
    if (what == HOLDS_A_PROJECT)
        if (const ProjectWriteGuard guard(target); guard.Refused()) return false;
    std::error_code ec;
    const bool stands = fs::symlink_status(fs::path(target), ec).type() != fs::file_type::not_found;
    ShowMessage("Error", std::string(command) + (stands ? " would destroy " : " would take ") + target + ", " + what);
    return false;
}

// Save as onto a file the open project reads, writes or keeps, or onto
// another project's file, would destroy it: refused with a box naming it.
// Saving onto the project file itself is allowed.
bool targetSparesTheProject(const std::string& newName) {
    if (WriteReplaces(newName, trimmed(projectFiles().projectPath))) return true;
    return targetSpares("Save as", newName, filesSaveAsSpares()) && targetSparesOtherProjects("Save as", newName);
}

// A name that names a folder of its own from the root.
bool isAbsoluteName(std::string_view name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }

// name, relative to folder, as a name of its own from the root. Without a
// ".." step it is made plain; with one it stays as joined, since a link on
// the way decides where ".." leads.
std::string absoluteName(const fs::path& folder, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path joined = folder / name;
    for (const fs::path& part : fs::path(name))
        if (part == "..") return joined.string();
    return joined.lexically_normal().string();
}

// A relative input name of the project, rewritten to name the same file
// from newFolder: relative when the file lies inside it, from the root
// otherwise; "" when it stays, also when the new name would not fit its
// record. Each change, and each name kept for its length, adds a log line
// to notes.
std::string inputNameForFolder(const std::string& key, const std::string& name, const fs::path& oldFolder,
                               const std::string& newFolder, std::vector<std::string>& notes) {
    if (name.empty() || isAbsoluteName(name)) return {};
    const std::string full = absoluteName(oldFolder, name);
    std::string moved = NameInsideDirectory(full, newFolder);
    if (moved.empty()) moved = full;
    if (moved == name) return {};
    if (moved.size() > RECORD_NAME_LENGTH) {
        notes.push_back(key + " keeps " + name + ": from the new folder it would be " + moved + ", over " +
                     std::to_string(RECORD_NAME_LENGTH) + " characters");
        return {};
    }
    notes.push_back(key + " names " + moved + " instead of " + name);
    return moved;
}

// The text of the project saved into newFolder: bytes with the first record
// of each input key (the one a run reads) renamed by inputNameForFolder.
// Every other byte stays, but for an end-of-file byte and what follows it,
// which no command reads: the text ends before it.
std::string inputNamesForFolder(std::string_view bytes, const fs::path& oldFolder, const std::string& newFolder,
                                std::vector<std::string>& notes) {
    bytes = TextBeforeEndOfFile(bytes);
    // A byte-order mark before the first line stays, and is no part of its key.
    std::string text(bytes.substr(0, bytes.size() - WithoutByteOrderMark(bytes).size()));
    std::vector<std::string> done;   // the input keys met so far
    bool ended = false;              // past the end line
    for (size_t begin = text.size(); begin < bytes.size();) {
        size_t next = bytes.size();
        const size_t end = std::min(FindLineEnd(bytes, begin, next), bytes.size());
        std::string line(bytes.substr(begin, next - begin));   // its line end kept
        const size_t content = end - begin;
        begin = next;
        const std::string key = RecordKey(line.substr(0, content));
        ended = ended || key.compare(0, 3, "END") == 0;
        const bool input = std::find(std::begin(INPUT_KEYS), std::end(INPUT_KEYS), key) != std::end(INPUT_KEYS);
        if (!ended && input && std::find(done.begin(), done.end(), key) == done.end()) {
            done.push_back(key);
            const std::string moved =
                inputNameForFolder(key, RecordData(line.substr(0, content)), oldFolder, newFolder, notes);
            if (!moved.empty()) line = key + std::string(6, ' ') + moved + line.substr(content);
        }
        text += line;
    }
    return text;
}

// Writes the new project from source: its text as it stands, or, saved into
// another folder, with the input names rewritten for it (logged once the
// file is written). The working copy as source is read only at its own name
// (no link there followed). False (after the log line of a failed read or
// write) when source cannot be read (one of more than WHOLE_FILE_LIMIT bytes
// is not read into memory) or newName written.
bool writeNewProject(const std::string& source, bool workingCopy, const std::string& newName) {
    std::string bytes, reason;
    if (!workingCopy) {
        if (const FileRead read = ReadRegularFileWithin(source, WHOLE_FILE_LIMIT, bytes); read != FileRead::Whole) {
            if (read == FileRead::TooLarge) WriteLogLine("Error reading " + source + ": " + TooLargeToRead());
            return false;
        }
    } else if (!ReadRegularFileAtName(source, bytes, reason)) {
        WriteLogLine("Error reading " + source + ": " + reason);
        return false;
    }
    // Names without a folder of their own are read from the project's folder,
    // which is current.
    std::error_code ec;
    const fs::path oldFolder = fs::current_path(ec);
    const std::string newFolder = GetDirectoryPart(newName);
    std::vector<std::string> notes;
    if (!SameDirectory(oldFolder.string(), newFolder))
        bytes = inputNamesForFolder(bytes, oldFolder, newFolder, notes);
    const ProjectWriteGuard guard(newName);
    if (guard.Refused()) return false;
    if (const int error = WriteWholeFile(newName, bytes); error != 0) {
        LogWriteError(newName, error);
        return false;
    }
    for (const std::string& note : notes) WriteLogLine(note);
    return true;
}

// A file Restore may put in place of the working copy: project text of at
// most MAX_RECORD_LINES lines before its end line, and at most
// WHOLE_FILE_LIMIT bytes in all. A batch file opened as the project takes
// back what its Backup copies, its list: batch-file text within that size
// (no control character but tab, CR and LF, none of the program's
// outputs). Any other is refused with a box saying that the working copy
// stays (one too long for a project read no further than that); a file that
// cannot be read at its own name (a link there is not followed) is left to
// the copy, which says why.
bool isRestorable(const std::string& path) {
    const std::string fault = ProjectCopyFault(path, CopiedText::List, CopiedFrom::AtName);
    std::string why = !fault.empty() ? " " + fault : "";
    if (projectFiles().projectKind == 0) {
        std::string bytes;
        const FileRead read = ReadProjectTextAtName(path, bytes);
        if (read == FileRead::Unreadable) return true;
        why = read == FileRead::TooLarge         ? " holds no project: " + TooLongForAProject()
              : !IsProjectTarget(path, bytes) ? " holds no project"
              : RecordLinesBeforeEnd(bytes) > MAX_RECORD_LINES
                  ? " holds more than " + std::to_string(MAX_RECORD_LINES) + " lines"
                  : why;
    }
    if (why.empty()) return true;
    ShowMessage("Error", path + why + "; the working copy " + trimmed(projectFiles().workingCopyFile) +
                             " stays as it is");
    return false;
}

// With a batch file open as the project, the project the list (as updated,
// or its working copy) names at path; "" when there is none or no list is
// open.
std::string listedProjectAt(const std::string& path) {
    if (projectFiles().projectKind == 0) return {};
    std::string entry = BatchEntryAt(trimmed(projectFiles().projectPath), path);
    if (entry.empty()) entry = BatchEntryAt(workingCopyPath(), path);
    return entry;
}

// The open project's own backup: the file at its backup name, unless that
// is a project the open batch file lists (which Backup never replaces).
bool isOwnBackup(const std::string& path) { return WriteReplaces(path, backupName()) && listedProjectAt(path).empty(); }

// What a restorable file that is not the open project's own backup is, as
// the question before Restore names it: the project file itself, a project
// the open batch file lists, another project's backup (by its ending) or
// file, another batch file's backup
// ("%" + its name + ".bck"), or a text that is no backup (a note); "" when
// it cannot be read at its own name, which the copy then says.
std::string whatIsRestored(const std::string& path) {
    std::string bytes, reason;
    if (!ReadRegularFileAtName(path, bytes, reason)) return {};
    const std::string name = fs::path(path).filename().string();
    const bool backup = EndsWithAnyCase(name, ".bck");
    if (WriteReplaces(path, trimmed(projectFiles().projectPath)))
        return projectFiles().projectKind == 0 ? "is the project file, as last updated"
                                               : "is the batch file, as last updated";
    const std::string list = fs::path(trimmed(projectFiles().projectPath)).filename().string();
    if (const std::string entry = listedProjectAt(path); !entry.empty()) {
        // Which project, by the list's own line where that is another name,
        // and that it is no backup even at the list's backup name.
        const bool named = fs::path(entry).filename().string() == name;
        return "is " + (named ? std::string() : entry + ", ") + "a project the batch file " + list + " lists" +
               (WriteReplaces(path, backupName()) ? ", at the name of the list's backup" : "");
    }
    if (IsProjectFileText(bytes)) {
        if (!backup) return "holds another project";
        if (projectFiles().projectKind == 0) return "is the backup of another project";
        std::string title;
        const bool found = FindRecordValuesInText(bytes, "TITL", title);
        return "is the backup of another project, titled \"" + ProjectTitle(found, title) + "\", not of " + list;
    }
    std::string stem = backup ? name.substr(0, name.size() - 4) : "";   // "%list.mlt.bck": list.mlt
    if (!stem.empty() && stem[0] == '%') stem.erase(0, 1);
    if (backup && NamesBatchFile(stem)) return "is the backup of another batch file, " + stem;
    return "is a text that is no backup, such as a note";
}

// The question before Restore takes the chosen file, which is what. Into a
// batch file opened as the project it says what each answer does, and No,
// which keeps the list, is the default.
int askRestore(const std::string& chosen, const std::string& what) {
    const ProjectFiles& files = projectFiles();
    const std::string open = fs::path(trimmed(files.projectPath)).filename().string();
    if (files.projectKind == 0) return AskYesNo("Restore project", chosen + " " + what + ". Restore it into " + open + "?");
    return AskYesNoDefaultNo("Restore project",
                             chosen + " " + what + ".\nYes: put its text into the working copy " +
                                 trimmed(files.workingCopyFile) + " in place of the list; " + open +
                                 " itself changes only at the next Update.\nNo: keep the list.");
}

}  // namespace

bool LogSaveSparesTheProject(const std::string& name) {
    if (TrimmedLength(projectFiles().projectPath) > 0) {   // a project is open
        std::vector<SparedFile> spared = filesSaveAsSpares();
        spared.push_back({trimmed(projectFiles().projectPath), "the project file"});
        if (!targetSpares("Log save", name, spared)) return false;
    }
    // Nor is any other project's file replaced by the log.
    return targetSparesOtherProjects("Log save", name);
}

void BackupProject() {
    const ProjectFiles& files = projectFiles();
    if (RefusedWithoutProject("Error backing up project")) return;
    // An absolute working-copy name (as Browse stores it) stands as it is.
    const std::string source = workingCopyPath();
    // A backup is what Restore takes back: project text (a batch file opened
    // as the project backs up its list), no more than a whole-file read.
    const CopiedText text = files.projectKind == 0 ? CopiedText::Project : CopiedText::List;
    if (const std::string fault = ProjectCopyFault(source, text, CopiedFrom::AtName); !fault.empty()) {
        const std::string line = "Error backing up project: " + source + " " + fault;
        ShowMessage("Error", line);
        WriteLogLine(line);
        return;
    }
    // The backup replaces what stands at its name as every output of the
    // project does, held until it is in place.
    std::optional<OutputWriteCheck> check = CheckCommandOutput(CommandOutput::Backup, backupName());
    if (check && CopyFileAtNameChecked(source, backupName()) == 1) {
        check->Wrote();
        WriteLogLine("Project backed up");
    } else {
        WriteLogLine("Error backing up project");
    }
}

void RestoreProject() {
    const ProjectFiles& files = projectFiles();
    if (RefusedWithoutProject("Error restoring project")) return;
    // The dialog starts on this project's own backup in its folder.
    const std::string ownBackup = DerivedFileName(files.baseName, ".bck");
    std::string name = ChooseFile(kit::FileDialogKind::Open, trimmed(files.projectDirectory) + ownBackup,
                                  "Backup file|*.bck|", "Open backup file");
    if (IsInvalidSelection(name)) {
        ShowMessage("Error", "Invalid file selection");
        return;
    }
    if (!isRestorable(trimmed(name))) return;
    const std::string chosen = fs::path(trimmed(name)).filename().string();
    // Anything but the project's own backup is restored only when the user
    // says so, told what it is.
    if (const std::string what = isOwnBackup(trimmed(name)) ? "" : whatIsRestored(trimmed(name));
        !what.empty()) {
        if (askRestore(chosen, what) == 0) return;
        // The file may have changed while the question was open.
        if (!isRestorable(trimmed(name))) return;
    }
    // The working copy is replaced as a run's result replaces it: held, and
    // only when what stands there now may be.
    const OutputWriteCheck check("PWPR", workingCopyPath(), files.projectPath);
    if (check.Refused()) {
        const std::string line = "Error restoring project: " + trimmed(files.workingCopyFile) + " " + check.Fault();
        ShowMessage("Error", line);
        WriteLogLine(line);
        return;
    }
    if (CopyFileAtNameChecked(trimmed(name), trimmed(files.workingCopyFile)) == 1) {
        WriteLogLine("Project restored");
        ShowWorkingCopyTitle();
    } else {
        WriteLogLine("Error restoring project");
    }
}

void SaveProjectAs() {
    ProjectFiles& files = projectFiles();
    if (RefusedWithoutProject("Error saving project as")) return;
    const CarryChoice carry = AskCarryPendingChanges();
    if (carry == CarryChoice::Cancel) return;
    std::string name = ChooseFile(kit::FileDialogKind::Save, trimmed(files.projectPath),   // 1
                                  "Project file|*.rec|", "Save project as");
    if (IsInvalidSelection(name)) {                                             // 2
        ShowMessage("Error", "Invalid file selection");
        return;
    }
    std::string newName = trimmed(name);                                        // 3
    std::string extension = "rec";
    GetOrAddExtension(newName, extension);
    if (!targetSparesTheProject(newName) || TwinProjectRefused(newName, "nothing is saved")) return;
    // The new project is the project file, or with its pending changes the
    // working copy; the old project file stays as it is either way.
    const bool carried = carry == CarryChoice::Carry;
    const std::string source = trimmed(carried ? files.workingCopyFile : files.projectPath);
    // Pending changes carried into a project are project text (a batch file
    // opened as the project carries its list); no copy is a huge file.
    const CopiedText text = !carried ? CopiedText::Any : files.projectKind == 0 ? CopiedText::Project : CopiedText::List;
    if (const std::string fault =
            ProjectCopyFault(source, text, carried ? CopiedFrom::AtName : CopiedFrom::FollowingLinks);
        !fault.empty()) {
        ShowMessage("Error", "Error copying the project file to " + newName + ": " + source + " " + fault);
        return;
    }
    // Carried onto the project file itself, the working copy replaces it as
    // Update replaces it, changes made to it outside the program not unasked.
    if (carried && WriteReplaces(newName, trimmed(files.projectPath))) {
        if (UpdateProject() == 0) return;   // the log says why
    } else if (!writeNewProject(source, carried, newName)) {                   // 4, 5
        // The project that was open stays open.
        ShowMessage("Error", "Error copying the project file to " + newName);
        return;
    }
    changeToProjectDirectory(newName);                                          // 6
    files.projectPath = newName;
    files.baseName = GetProjectStem(newName);
    // The plot shows what the new project's own files hold, not the curves
    // of the project saved from.
    plotState().reloadPlotData = 1;
    int status = 0;
    InitialiseProject(status);
    if (status != 0) {
        WriteLogLine("Error initializing project 2");
        return;
    }
    UpdateRecentFiles();
    PlotFullPattern();
    SetProjectMenuState(1);
}

void UpdateRecentFiles() {
    RecentFiles& recent = recentFiles();
    const std::string path = trimmed(projectFiles().projectPath);
    if (!path.empty() && path != trimmed(recent.recentPath[0])) {               // 1
        for (int i = MAX_RECENT_FILES - 1; i > 0; --i) recent.recentPath[i] = recent.recentPath[i - 1];
        recent.recentPath[0] = path;
    }
    showRecentFiles();                                                          // 2-6
}

void RemoveRecentFile(int slot) {
    if (slot < 1 || slot > MAX_RECENT_FILES) return;
    RecentFiles& recent = recentFiles();
    for (int i = slot - 1; i + 1 < MAX_RECENT_FILES; ++i) recent.recentPath[i] = recent.recentPath[i + 1];
    recent.recentPath[MAX_RECENT_FILES - 1] = "";
    recent.iniRewriteFlag = 1;
    showRecentFiles();
}

}  // namespace korvane
