// Update, backup, restore, save as and the recent-file list.
#include "app/project_life.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/file_selection.hpp"
#include "app/menu_state.hpp"
#include "app/open_project.hpp"
#include "app/pending_changes.hpp"
#include "app/settings.hpp"
#include "kit/kit.hpp"
#include "plot/full_pattern.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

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

}  // namespace

void BackupProject() {
    const ProjectFiles& files = projectFiles();
    std::string directory = trimmed(files.projectDirectory);
    // An absolute working-copy name (as Browse stores it) stands as it is.
    const std::string workingCopy = trimmed(files.workingCopyFile);
    std::string source = fs::path(workingCopy).is_absolute() ? workingCopy : directory + workingCopy;
    std::string target = directory + "%" + trimmed(files.baseName) + ".bck";
    if (CopyFileChecked(source, target) == 1)
        WriteLogLine("Project backed up");
    else
        WriteLogLine("Error backing up project");
}

void RestoreProject() {
    const ProjectFiles& files = projectFiles();
    // The dialog starts on this project's own backup in its folder.
    const std::string ownBackup = "%" + trimmed(files.baseName) + ".bck";
    std::string name = ChooseFile(kit::FileDialogKind::Open, trimmed(files.projectDirectory) + ownBackup,
                                  "Backup file|*.bck|", "Open backup file");
    if (IsInvalidSelection(name)) {
        ShowMessage("Error", "Invalid file selection");
        return;
    }
    const std::string chosen = fs::path(trimmed(name)).filename().string();
    if (trimmed(GetBaseName(trimmed(name))) != "%" + trimmed(files.baseName) &&
        AskYesNo("Restore project", chosen + " is the backup of another project. Restore it into " +
                                        fs::path(trimmed(files.projectPath)).filename().string() + "?") == 0)
        return;
    if (CopyFileChecked(trimmed(name), trimmed(files.workingCopyFile)) == 1)
        WriteLogLine("Project restored");
    else
        WriteLogLine("Error restoring project");
}

void SaveProjectAs() {
    ProjectFiles& files = projectFiles();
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
    // The new project is the project file, or with its pending changes the
    // working copy; the old project file stays as it is either way.
    const std::string source = trimmed(carry == CarryChoice::Carry ? files.workingCopyFile : files.projectPath);
    if (CopyFileChecked(source, newName) == 0) {                                // 4, 5
        // The project that was open stays open.
        ShowMessage("Error", "Error copying the project file to " + newName);
        return;
    }
    changeToProjectDirectory(newName);                                          // 6
    files.projectPath = newName;
    files.baseName = GetBaseName(newName);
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
