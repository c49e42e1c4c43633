// Opening a project and making its working copy.
#include "app/open_project.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_names.hpp"
#include "app/base/output_write.hpp"
#include "app/base/pending_question.hpp"
#include "app/base/project_copy.hpp"
#include "app/base/project_names.hpp"
#include "app/base/project_title.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_twins.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "app/file_selection.hpp"
#include "app/menu_state.hpp"
#include "app/project_life.hpp"
#include "kit/kit.hpp"
#include "plot/full_pattern.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

constexpr int RECORD_DATA_LENGTH = 246;   // data part of a record line
constexpr int ALL_CURVES = 31;            // observed, sum, difference, background, Bragg
constexpr int CURVES_WITHOUT_SUM = 29;

std::string trimmed(std::string_view text) { return std::string(TrimRight(text)); }

// The data part of a record handed out by FindRecord.
std::string recordData(const std::string& line) {
    return trimmed(std::string_view(line).substr(0, RECORD_DATA_LENGTH));
}

// The data of the next record of key, or "" when the record is missing;
// a file name (a key of OUTPUT_KEYS or INPUT_KEYS) as every reader takes it.
std::string takeRecordData(std::string_view key, bool& found) {
    std::string line;
    const bool name = std::find(std::begin(OUTPUT_KEYS), std::end(OUTPUT_KEYS), key) != std::end(OUTPUT_KEYS) ||
                      std::find(std::begin(INPUT_KEYS), std::end(INPUT_KEYS), key) != std::end(INPUT_KEYS);
    found = (name ? FindNameRecord(key, line) : FindRecord(key, line)) == 1;
    return found ? recordData(line) : std::string();
}

void readJobControls(bool found, const std::string& data) {
    std::array<int, JOBT_ITEMS> items = JobItems(JobControls{});
    if (found) {
        std::array<int, JOBT_ITEMS> read{};
        // Letters in the record keep the defaults.
        if (fixed::read(data, "(8I5)", read) != fixed::READ_ERROR) items = read;
    }
    SetJobItems(jobControls(), items);
}

constexpr const char* WORKING_COPY_FAILED = "Error initializing project 1";
constexpr const char* NO_FILE_NAMED = "No project file is named: the recent-file entry is empty";
constexpr const char* NOT_OPENED = "the project is not opened";

// Loads the project file into the record store. A single project's file must
// hold project text: any other is refused as an empty file is, one too long
// for a project with the reason (nothing more of it is read). A file of more
// than WHOLE_FILE_LIMIT bytes, of any kind, is refused with the reason too.
int loadProjectFile(const std::string& path) {
    if (path.empty()) {   // a recent-file entry without a file
        ShowMessage("Error opening", NO_FILE_NAMED);
        return RECORDS_NOT_OPENED;
    }
    std::string bytes;
    if (projectFiles().projectKind == 0) {
        const FileRead read = ReadProjectText(path, bytes);
        if (read == FileRead::TooLarge) {
            ShowMessage("Error", std::string(ERROR_READING_RECFILE) + ": " + path + " holds " + TooLongForAProject() +
                                     ", more than any project");
            return RECORDS_EMPTY;
        }
        if (read == FileRead::Whole && !IsProjectFileText(bytes)) {
            ShowMessage("Error", ERROR_READING_RECFILE);
            return RECORDS_EMPTY;
        }
    }
    // Its working copy is a whole copy of it, which a huge file (a sparse one
    // takes next to nothing on disk) must not become.
    if (const std::string fault = ProjectCopyFault(path, CopiedText::Any, CopiedFrom::FollowingLinks);
        !fault.empty()) {
        ShowMessage("Error", std::string(ERROR_READING_RECFILE) + ": " + path + " " + fault +
                                 ", more than any project or batch file");
        return RECORDS_EMPTY;
    }
    return LoadProjectRecords(path);
}

// The project is not open after all, nor held, and the screen shows none.
void closeFailedProject() {
    projectFiles().projectPath = " ";
    ReleaseOpenProject();
    SetProjectMenuState(0);
    ClearProjectScreen();
}

// An open refused because the project or its working copy cannot be held,
// or because it would share its files with another (the box has been
// shown): the log says which and why, as the box did.
void refuseHeldProject(const std::string& refusal) {
    WriteLogLine(std::string(WORKING_COPY_FAILED) + ": " + refusal);
    closeFailedProject();
}

// An open refused before anything is asked (the box has been shown): the
// log says why, and the project that was open stays open as it was.
void keepOpenProject(const std::string& refusal) {
    const std::string open = trimmed(projectFiles().projectPath);
    WriteLogLine("Project not opened: " + refusal + (open.empty() ? "" : "; " + open + " stays open"));
}

// True when the open is refused because path has a twin in its folder (the
// box says so, and the log).
bool twinRefused(const std::string& path) {
    const std::string twin = TwinProjectFile(path);
    if (!TwinProjectRefused(path, NOT_OPENED)) return false;
    refuseHeldProject(path + " and " + twin + " have the same name less a final .rec");
    return true;
}

// Why a working copy cannot be made, when the folder it is made in (the
// project's, for a name without a folder of its own) does not let this user
// write it: " (the folder <folder> cannot be written: <reason>)"; "" otherwise.
std::string unwritableFolder(const std::string& workingCopy) {
    std::string folder = GetDirectoryPart(workingCopy);
    if (folder.empty()) folder = trimmed(projectFiles().projectDirectory);
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0) return {};
    const int error = errno;
    if (error != EACCES && error != EROFS) return {};
    std::error_code ec;
    return " (the folder " + (folder.empty() ? fs::current_path(ec).string() : folder) + " cannot be written: " +
           std::strerror(error) + ")";
}

// Steps 1 to 3: the path of the project to open, from the dialog or a
// recent-file slot; false, after the box, when there is none.
bool chooseProjectPath(int slot, std::string& path) {
    if (slot <= 0) {                                                            // 1
        std::string name = ChooseFile(kit::FileDialogKind::Open, "*.rec", "Project file|*.rec|",
                                      "Open pattern file");
        if (IsInvalidSelection(name)) {
            ShowMessage("Error", "Invalid file selection");
            return false;
        }
        path = trimmed(name);
    } else if (slot <= MAX_RECENT_FILES) {                                      // 2
        path = recentFiles().recentPath[slot - 1];
    } else {                                                                    // 3
        ShowMessage("Error", "Invalid file selection");
        return false;
    }
    return true;
}

void openChosenProject(int slot, const std::string& chosen) {
    ProjectFiles& files = projectFiles();
    files.projectPath = chosen;
    // A relative path with a directory part is taken against the current
    // directory before step 6 changes it, so the project is then found there.
    if (TrimmedLength(GetDirectoryPart(trimmed(files.projectPath))) > 0 &&
        fs::path(trimmed(files.projectPath)).is_relative()) {
        std::error_code ec;
        files.projectPath = fs::absolute(fs::path(trimmed(files.projectPath)), ec).lexically_normal().string();
    }
    files.baseName = GetProjectStem(files.projectPath);                         // 4
    files.projectKind = GetProjectKind(files.projectPath);                      // 5
    files.projectDirectory = GetDirectoryPart(trimmed(files.projectPath));      // 6
    if (TrimmedLength(files.projectDirectory) > 0) {
        std::error_code ec;
        fs::current_path(fs::path(trimmed(files.projectDirectory)), ec);
    }
    files.projectTitle = files.baseName.substr(0, STATUS_TITLE_LENGTH);         // 7
    if (preferences().debugMode != 0) ShowMessage("Progress", trimmed(files.projectPath));   // 8
    const std::string path = trimmed(files.projectPath);
    plotState().reloadPlotData = 1;                                             // 10
    int status = 0;                                                             // 11
    InitialiseProject(status);
    if (status != 0) {
        // A recent entry whose file is gone leaves the list.
        std::error_code ec;
        if (slot >= 1 && slot <= MAX_RECENT_FILES && !path.empty() && !fs::exists(path, ec))
            RemoveRecentFile(slot);
        return;
    }
    recentFiles().iniRewriteFlag = 1;                                           // 9: only a project
    UpdateRecentFiles();                                                        // that opened
    SetProjectMenuState(1);                                                     // 12
}

}  // namespace

void OpenProject(int slot) {
    std::string path;
    if (chooseProjectPath(slot, path)) openChosenProject(slot, path);
}

void OpenProjectAsking(int slot, const std::function<bool()>& askFirst) {
    std::string path;
    if (!chooseProjectPath(slot, path)) return;
    // Found before the question, these refusals give the open project up to
    // nothing: it stays open with its pending changes and its screen, and
    // nothing is asked (the box has said why).
    std::string refusal;
    const std::string chosen = trimmed(path);
    if (ProjectHoldRefused(chosen, &refusal)) {
        keepOpenProject(refusal);
        return;
    }
    if (const std::string twin = TwinProjectFile(chosen); TwinProjectRefused(chosen, NOT_OPENED)) {
        keepOpenProject(chosen + " and " + twin + " have the same name less a final .rec");
        return;
    }
    if (askFirst()) openChosenProject(slot, path);
}

void ClearProjectScreen() {
    PlotState& plot = plotState();
    plot.plotType = 0;
    ClearPlotData();
    plot.viewTwoThetaLow = plot.viewTwoThetaHigh = plot.viewCountsLow = plot.viewCountsHigh = 0.0f;
    plot.zoomTwoThetaFrom = plot.zoomTwoThetaTo = plot.zoomCountsFrom = plot.zoomCountsTo = 0.0f;
    if (kit::IsInstalled()) {
        kit::backend().SelectWindow(shellState().mainWindow);
        kit::backend().ClearArea();
    }
    SetStatusBarText(1, "");   // the mouse readout
    SetStatusBarText(STATUS_PART_TITLE, "");
}

void InitialiseProject(int& status) {
    ProjectFiles& files = projectFiles();
    status = -1;                                                                // 1
    if (loadProjectFile(trimmed(files.projectPath)) < 1) {
        WriteLogLine(" Error opening project file.");
        WriteLogLine(TrimmedLength(files.projectPath) > 0 ? trimmed(files.projectPath) : NO_FILE_NAMED);
        closeFailedProject();
        return;
    }
    files.baseName = GetProjectStem(files.projectPath);                         // 2
    // A batch file holds no records of its own: the lines of its blocks are
    // records of the projects it lists. It gets the default names, the title
    // "UNTITLED" and the default JOBT items.
    const bool batch = files.projectKind != 0;
    auto record = [batch](std::string_view key, bool& found) {
        found = false;
        return batch ? std::string() : takeRecordData(key, found);
    };
    bool found = false;
    ProjectNames written;                                                       // 3
    for (std::string_view key : OUTPUT_KEYS) NameOfKey(written, key) = record(key, found);
    std::string data = record("PWDT", found);                                   // 4
    files.rawDataPresent = found ? 1 : 0;
    if (found) files.rawDataFile = data;
    std::vector<InputName> inputs = {{"PWDT", data}};   // the files a run reads
    for (std::string_view key : {"PWBG", "PWWG"}) inputs.push_back({key, record(key, found)});
    data = record("TITL", found);                                               // 5
    files.projectTitle = ProjectTitle(found, data);
    data = record("JOBT", found);                                               // 6
    readJobControls(found, data);
    const bool unreadableName = AnyRecordUnreadable();   // a name no reader takes: box and log line shown
    FreeProjectRecords();                                                       // 7
    if (unreadableName) {
        closeFailedProject();
        return;
    }

    // A project whose name less a final .rec is another project's of its
    // folder would share all its files with that one.
    const std::string project = trimmed(files.projectPath);
    if (twinRefused(project)) return;
    // The program holds the project it has open: no other program opens,
    // runs or updates it meanwhile. Another program's hold refuses the open.
    std::string refusal;
    if (!HoldOpenProject(project, &refusal)) {
        refuseHeldProject(refusal);
        return;
    }

    // The names of its files, settled once for the shell and every run of
    // it: no output may be written over the project file, a file the project
    // reads, another output or a file the project does not own. An output
    // named as the project file takes its default with a box, so that the
    // project opens and its names can be mended.
    ProjectNames settled;
    if (!SettleProjectNames(project, written, inputs, NamesFor::Shell, ProjectFileOutput::TakesDefault, settled)) {
        closeFailedProject();
        return;
    }
    files.workingCopyFile = settled.workingCopy;
    files.listingFile = settled.listing;
    files.summaryFile = settled.summary;
    files.fourierFile = settled.fourier;
    const std::string workingCopy = trimmed(files.workingCopyFile);
    // A batch file's working copy must not replace a project the batch file
    // lists under that name: nothing is written.
    if (batch) {
        if (const std::string entry = BatchEntryAt(project, InOpenProjectFolder(workingCopy)); !entry.empty()) {
            const std::string why = "the working copy " + workingCopy + " would replace " + entry +
                                    ", a project the batch file lists";
            ShowMessage("Error", "Error initializing project: " + why);
            refuseHeldProject(why);
            return;
        }
    }
    // Its working copy is held with it: no other program's open or run of a
    // project with the same working copy rebuilds it meanwhile.
    if (!HoldOpenWorkingCopy(InOpenProjectFolder(workingCopy), &refusal)) {
        refuseHeldProject(refusal);
        return;
    }
    // No sweep of leftover temporary files takes a file the project names.
    std::vector<std::string> named = {project};
    for (const InputName& in : inputs) named.push_back(in.name);
    for (std::string_view key : OUTPUT_KEYS) named.push_back(NameOfKey(settled, key));
    SpareNamedFiles(SparedFiles::OpenProject, named);

    // The working copy, and the project file, are judged from now on against
    // the text copied (app/base/pending_question.hpp).
    std::string copied;
    if (MakeWorkingCopy(project, workingCopy, &copied) == 0 &&
        MakeWorkingCopy(project, workingCopy, &copied) == 0) {                 // 8
        const std::string why = "cannot write the working copy " + workingCopy + unwritableFolder(workingCopy);
        WriteLogLine(std::string(WORKING_COPY_FAILED) + ": " + why);
        // With a stale working copy an Update would write old records over the project.
        ShowMessage("Error", "Error initializing project: " + why);
        closeFailedProject();
        return;
    }
    NoteWorkingCopyMade(copied);
    WriteLogLine("Started project: " + trimmed(files.projectTitle));           // 9
    ShowStatusBarTitle(files.projectTitle);
    SetStatusBarText(1, "");   // no readout of the project shown before
    uiRequest().addPhaseSourceFile = " ";                                       // 10
    uiRequest().addPhaseSource = 2;
    PlotState& plot = plotState();                                              // 11
    plot.curveOptions = ALL_CURVES;
    if (jobControls().phaseCount > 1) {
        plot.curveOptions = CURVES_WITHOUT_SUM;
        plot.phaseCurveFlags.fill(1);
    }
    SetPhaseMenuState();                                                        // 12
    PlotFullPattern();                                                          // 13
    status = 0;                                                                 // 14
}

}  // namespace korvane
