// The files editor: the names of the project's files and a few pattern-wide
// values. Output names equal to their defaults are written as blank records.
#include "editors/files_editor.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/number_text.hpp"
#include "app/base/output_names.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_names.hpp"
#include "app/base/project_title.hpp"
#include "app/base/record_lines.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "editors/codeword_box.hpp"
#include "editors/dialog_fields.hpp"
#include "app/base/command_hooks.hpp"
#include "editors/phase_dialog.hpp"
#include "editors/project_editors.hpp"
#include "editors/record_values.hpp"

namespace korvane {
namespace {

constexpr const char* ERROR_OPENING_PARFILE = " Error opening parfile ";
constexpr const char* ERROR_COPYING = "Error copying file. No file update.";
constexpr std::array<int, JOBT_ITEMS> JOBT_DEFAULTS = {2, 4, 1, -1, 0, 0, 0, 1};
constexpr size_t TITLE_READ_LENGTH = 60;

constexpr int DIALOG_FILES = 101;
constexpr int FIELD_TITLE = 1012, FIELD_RAW_DATA = 1013, FIELD_WEIGHTING = 1014, FIELD_BACKGROUND = 1015;
constexpr int FIELD_BACKGROUND_SCALE = 1020, FIELD_BACKGROUND_CW = 1022, FIELD_ENVIRONMENT = 1021;
constexpr std::array<int, 8> RADIO_FORMAT = {1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030};
constexpr std::array<const char*, 8> FORMAT_EXTENSIONS = {"gdf", "txt", "udf", "xrdml", "xy", "dat", "uxd", "cif"};
constexpr int EPF_FORMAT = 9;   // read by the run; typed in the record, no button
constexpr int BUTTON_BROWSE_RAW = 1038, BUTTON_BROWSE_WEIGHTING = 1039, BUTTON_BROWSE_BACKGROUND = 1040;
constexpr int BUTTON_REFINE = 1036, BUTTON_COMPARE = 1035, BUTTON_CALCULATE = 1037;

// The four output files: field, "Def." box, Browse button, extension and
// the file selection's initial name, filter and title.
struct OutputFile {
    int field, defaultBox, browse;
    const char* extension;
    const char* initialName;
    const char* filter;
    const char* title;
    std::string ProjectFiles::*name;
    const char* key;
};
const std::array<OutputFile, 4> OUTPUT_FILES = {{
    {1016, 1031, 1041, ".out", "*.out", "List file|*.out|", "Select output file", &ProjectFiles::listingFile, "PWUT"},
    {1017, 1032, 1042, ".par", "*.par", "Parameter file|*.par|", "Select parameter file",
     &ProjectFiles::workingCopyFile, "PWPR"},
    {1018, 1033, 1043, ".sum", "*sum", "Sum file|*sum|", "Select summary file", &ProjectFiles::summaryFile, "PWSM"},
    {1019, 1034, 1044, ".fou", "*fou", "Fourier file|*fou|", "Select Fourier file", &ProjectFiles::fourierFile,
     "PWFO"},
}};

std::string stem() { return DerivedFileName(projectFiles().baseName, ""); }

// The button of a FRMT code, 0 for a code the dialog has no button for:
// no button is checked then, and the code is kept unless one is picked.
int formatButton(int code) { return code >= 1 && code <= int(RADIO_FORMAT.size()) ? code : 0; }

// The extension of the pattern files of a FRMT code: a button's, epf's, or
// any for another code.
std::string formatExtension(int code) {
    if (formatButton(code) != 0) return FORMAT_EXTENSIONS[size_t(code - 1)];
    return code == EPF_FORMAT ? "epf" : "*";
}

bool isBlank(std::string_view text) { return Trimmed(text).empty(); }
bool nothingChosen(std::string_view name) { return isBlank(name) || name.front() == '*'; }

// A name in the project's directory (a name with its own directory stays).
std::string inProjectDirectory(const std::string& name) {
    if (std::filesystem::path(name).is_absolute()) return name;
    return Trimmed(projectFiles().projectDirectory) + name;
}

// What the files editor read; false (after the box) when JOBT, FRMT, BGSC,
// CBGS or ENVI cannot be read. wholeTitle receives the whole title of the TITL record, of which the
// dialog shows the first 60 characters.
bool readFiles(std::string& wholeTitle) {
    ProjectFiles& f = projectFiles();
    JobControls& j = jobControls();
    std::string data;
    if (!ReadJobRecord(JOBT_DEFAULTS)) return false;
    wholeTitle = NextRecord("TITL", data) ? Trimmed(data) : "";
    f.projectTitle = Trimmed(wholeTitle.substr(0, TITLE_READ_LENGTH));
    // The names as every reader takes them; outputNamesSettled settles the outputs.
    auto name = [&data](std::string_view key) { return FindNameRecord(key, data) ? data : std::string(); };
    f.rawDataPresent = FindNameRecord("PWDT", data);
    f.rawDataFile = f.rawDataPresent ? data : "";
    f.backgroundFile = name("PWBG");
    f.weightingFile = name("PWWG");
    for (const OutputFile& o : OUTPUT_FILES) f.*(o.name) = name(o.key);
    if (AnyRecordUnreadable()) return false;   // a name no reader takes (a tab in it)
    std::array<int, 1> format{1};
    std::array<float, 2> scale{};   // the value and the e.s.d. a run wrote beside it
    std::array<float, 1> codeword{0.0f}, environment{0.0f};
    if (NextIntegerRecord("FRMT", format) == RecordRead::Unreadable ||
        NextRealRecord("BGSC", scale) == RecordRead::Unreadable ||
        NextRealRecord("CBGS", codeword) == RecordRead::Unreadable ||
        NextRealRecord("ENVI", environment) == RecordRead::Unreadable)
        return false;
    j.rawDataFormat = format[0];
    j.backgroundScale = scale[0];
    j.backgroundScaleEsd = scale[1];
    j.backgroundScaleCodeword = codeword[0];
    j.environmentalInfo = environment[0];
    return true;
}

// The names settled as opening settles them, before anything is written:
// a blank name takes its default; an output that is an input (PWDT, PWBG,
// PWWG), the project file, an earlier output or a file the project does not
// own takes its default, with a box (opening refuses an output naming the
// project file; here the dialog's other edits are kept). False when refused.
bool outputNamesSettled() {
    ProjectFiles& f = projectFiles();
    const std::vector<InputName> inputs = {
        {"PWDT", f.rawDataFile}, {"PWBG", f.backgroundFile}, {"PWWG", f.weightingFile}};
    ProjectNames written, settled;
    for (const OutputFile& o : OUTPUT_FILES) NameOfKey(written, o.key) = f.*(o.name);
    if (!SettleProjectNames(f.projectPath, written, inputs, NamesFor::Shell, ProjectFileOutput::TakesDefault,
                            settled))
        return false;
    for (const OutputFile& o : OUTPUT_FILES) f.*(o.name) = NameOfKey(settled, o.key);
    return true;
}

std::string nameLine(std::string_view key, const std::string& name) { return RecordLine(key, NameAsRecorded(name)); }

// The first name of the seven that its record cannot hold whole, with the
// box that says so; false when every one fits. A name is never cut: the
// record would name another file than the one the shell uses.
bool namesOverRecordLength() {
    const ProjectFiles& f = projectFiles();
    std::vector<std::pair<std::string_view, const std::string*>> names = {
        {"PWDT", &f.rawDataFile}, {"PWBG", &f.backgroundFile}, {"PWWG", &f.weightingFile}};
    for (const OutputFile& o : OUTPUT_FILES) names.push_back({o.key, &(f.*(o.name))});
    for (const auto& [key, name] : names)
        if (NameAsRecorded(*name).size() > RECORD_NAME_LENGTH) {
            ShowMessage("Error", std::string(key) + " names " + NameAsRecorded(*name) + ", over " +
                                     std::to_string(RECORD_NAME_LENGTH) +
                                     " characters, more than its record holds; nothing is written");
            return true;
        }
    return false;
}

// The thirteen records, the title written as title, replacing those of held.
RecordLines fileLines(const std::string& title, HeldRecords& held) {
    const ProjectFiles& f = projectFiles();
    const JobControls& j = jobControls();
    RecordLines lines(&held);
    std::string titleLine = RecordLine("TITL", title);
    lines.AddLine(titleLine.substr(0, std::min<size_t>(titleLine.size(), 256)));
    lines.AddLine(JobRecordLine(j));
    lines.AddLine(RecordLine("FRMT", FormatInteger(j.rawDataFormat, 5, 1)));
    lines.Add(files_layouts::BGSC, j.backgroundScale, j.backgroundScaleEsd);
    lines.Add(files_layouts::CBGS, j.backgroundScaleCodeword);
    lines.AddLine(nameLine("PWDT", f.rawDataFile));
    lines.AddLine(nameLine("PWBG", f.backgroundFile));
    lines.AddLine(nameLine("PWWG", f.weightingFile));
    for (const OutputFile& o : OUTPUT_FILES) {
        const std::string name = Trimmed(f.*(o.name));
        lines.AddLine(name.empty() || name == stem() + o.extension ? RecordLine(o.key, "") : nameLine(o.key, name));
    }
    lines.Add(files_layouts::ENVI, j.environmentalInfo);
    return lines;
}

class FilesDialog {
public:
    FilesDialog() : d_(DIALOG_FILES, kit::DialogMode::SemiModal) {}

    void Run() {
        fill();
        for (;;) {
            kit::Message m = d_.Next();
            if (m.type == kit::MSG_CLOSE_REQUEST) return;
            if (m.type == kit::MSG_FIELD_CHANGED) onFieldChanged(m.value);
            else if (m.type == kit::MSG_PUSH_BUTTON && onButton(m.value)) return;
        }
    }

private:
    void fill() {
        const ProjectFiles& f = projectFiles();
        const JobControls& j = jobControls();
        d_.PutRadio(RADIO_FORMAT, formatButton(j.rawDataFormat));
        d_.PutText(FIELD_TITLE, Trimmed(f.projectTitle));
        if (!isBlank(f.rawDataFile)) d_.PutText(FIELD_RAW_DATA, Trimmed(f.rawDataFile));
        if (!isBlank(f.weightingFile)) d_.PutText(FIELD_WEIGHTING, Trimmed(f.weightingFile));
        if (!isBlank(f.backgroundFile)) d_.PutText(FIELD_BACKGROUND, Trimmed(f.backgroundFile));
        d_.PutReal(FIELD_BACKGROUND_SCALE, j.backgroundScale);
        d_.PutCheck(FIELD_BACKGROUND_CW, CodewordRefines(j.backgroundScaleCodeword));
        d_.PutReal(FIELD_ENVIRONMENT, j.environmentalInfo);
        for (const OutputFile& o : OUTPUT_FILES) {
            const std::string name = Trimmed(f.*(o.name));
            const bool isDefault = name.empty() || name == stem() + o.extension;
            d_.PutCheck(o.defaultBox, isDefault);
            d_.PutText(o.field, isDefault ? "" : name);
            d_.Enable(o.field, !isDefault);
            d_.Enable(o.browse, !isDefault);
        }
        if (f.rawDataPresent == 0) enableRuns(false);
    }

    void enableRuns(bool on) {
        d_.Enable(BUTTON_REFINE, on);
        d_.Enable(BUTTON_COMPARE, on);
    }

    void onFieldChanged(int field) {
        if (field == FIELD_RAW_DATA) {
            if (nothingChosen(d_.GetText(FIELD_RAW_DATA))) {
                enableRuns(false);
                projectFiles().rawDataPresent = 0;
            }
            return;
        }
        for (const OutputFile& o : OUTPUT_FILES)
            if (field == o.defaultBox) {
                const bool set = d_.GetCheck(o.defaultBox);
                d_.Enable(o.field, !set);
                d_.Enable(o.browse, !set);
            }
    }

    // A file chosen through the kit, or "" when nothing was chosen.
    static std::string choose(const std::string& title, const std::string& filter, const std::string& initial) {
        std::string name = initial;
        if (!kit::backend().SelectFile(kit::FileDialogKind::Open, title, filter, name)) return "";
        return nothingChosen(name) ? "" : Trimmed(name);
    }

    void browseInput(int button) {
        const std::string ext = formatExtension(d_.GetRadio(RADIO_FORMAT, jobControls().rawDataFormat));
        std::string filter = "*." + ext + "|";
        filter.resize(30, ' ');
        const char* title = button == BUTTON_BROWSE_RAW         ? "Select raw data file"
                            : button == BUTTON_BROWSE_WEIGHTING ? "Select weighting file"
                                                                : "Select background file";
        const std::string name = choose(title, Trimmed(filter), "*." + ext);
        if (button == BUTTON_BROWSE_RAW) {
            enableRuns(!name.empty());
            projectFiles().rawDataPresent = name.empty() ? 0 : 1;
            if (!name.empty()) d_.PutText(FIELD_RAW_DATA, name);
        } else if (!name.empty()) {
            d_.PutText(button == BUTTON_BROWSE_WEIGHTING ? FIELD_WEIGHTING : FIELD_BACKGROUND, name);
        }
    }

    // True when the button closes the dialog.
    bool onButton(int id) {
        JobControls& j = jobControls();
        switch (id) {
        case kit::DIALOG_CANCEL: return true;
        case kit::DIALOG_OK: close(1); return true;
        case BUTTON_CALCULATE: j.jobCode = JobCodeForCalculate(j.jobCode); close(2); return true;
        case BUTTON_COMPARE: j.jobCode = JobCodeForCompare(j.jobCode); close(2); return true;
        case BUTTON_REFINE: j.jobCode = JobCodeForRefine(j.jobCode); close(2); return true;
        case BUTTON_BROWSE_RAW: case BUTTON_BROWSE_WEIGHTING: case BUTTON_BROWSE_BACKGROUND:
            browseInput(id);
            return false;
        default: break;
        }
        for (const OutputFile& o : OUTPUT_FILES)
            if (id == o.browse) {
                const std::string name = choose(o.title, o.filter, o.initialName);
                if (!name.empty()) d_.PutText(o.field, name);
            }
        return false;
    }

    void close(int exitCode) {
        uiRequest().dialogExitCode = exitCode;
        ProjectFiles& f = projectFiles();
        JobControls& j = jobControls();
        j.rawDataFormat = d_.GetRadio(RADIO_FORMAT, j.rawDataFormat);   // as read unless a button was picked
        f.projectTitle = d_.GetText(FIELD_TITLE);
        // Every name as its record will give it back: a name never begins
        // with a blank (the records drop them).
        f.rawDataFile = NameAsRecorded(d_.GetText(FIELD_RAW_DATA));
        f.rawDataPresent = isBlank(f.rawDataFile) ? 0 : 1;
        if (f.rawDataPresent == 0) j.jobCode = JobCodeForCalculate(j.jobCode);
        f.weightingFile = NameAsRecorded(d_.GetText(FIELD_WEIGHTING));
        f.backgroundFile = NameAsRecorded(d_.GetText(FIELD_BACKGROUND));
        j.backgroundScale = d_.GetReal(FIELD_BACKGROUND_SCALE);
        j.backgroundScaleCodeword = CodewordFromBox(j.backgroundScaleCodeword, d_.GetCheck(FIELD_BACKGROUND_CW));
        j.environmentalInfo = d_.GetReal(FIELD_ENVIRONMENT);
        // A cleared "Def." box with an empty field takes the default at once
        // (outputNamesSettled gives a blank name its default).
        for (const OutputFile& o : OUTPUT_FILES)
            f.*(o.name) = d_.GetCheck(o.defaultBox) ? stem() + o.extension : NameAsRecorded(d_.GetText(o.field));
    }

    DialogFields d_;
};

}  // namespace

void ShowFilesDialog() {
    uiRequest().dialogExitCode = 0;
    FilesDialog dialog;
    dialog.Run();
}

void EditFiles() {
    ProjectFiles& files = projectFiles();
    if (files.projectKind != 0) return;
    // The working copy in use; the names its records give are settled as
    // opening settles them, so that the shell and a run name the same files.
    const std::string oldName = Trimmed(files.workingCopyFile);
    if (LoadProjectRecords(oldName) < 1) {
        WriteLogLine(ERROR_OPENING_PARFILE + oldName);
        return;
    }
    const ProjectFiles filesInUse = files;
    std::string wholeTitle;
    const bool read = readFiles(wholeTitle);
    FreeProjectRecords();
    if (!read) return;
    if (!outputNamesSettled()) {
        files = filesInUse;
        return;
    }
    const ProjectFiles filesAsRead = files;
    const JobControls jobsAsRead = jobControls();
    // Until the records are written the files in use stay the shell's: the
    // working copy it holds and made, and the outputs its runs write, even
    // where the records settle otherwise now.
    auto keepFilesInUse = [&] {
        for (const OutputFile& o : OUTPUT_FILES) files.*(o.name) = filesInUse.*(o.name);
    };
    ShowFilesDialog();
    const int exitCode = uiRequest().dialogExitCode;
    if (exitCode == 0) return keepFilesInUse();
    auto keepAsRead = [&] {   // nothing is written: the values stay those of the records
        files = filesAsRead;
        jobControls() = jobsAsRead;
        keepFilesInUse();
    };
    if (namesOverRecordLength() || !outputNamesSettled()) return keepAsRead();
    // A title the user left as it was shown keeps all of it; the field
    // holds only its first 60 characters.
    const bool titleKept = Trimmed(files.projectTitle) == Trimmed(filesAsRead.projectTitle);
    HeldRecords held(oldName);
    const RecordLines lines = fileLines(titleKept ? wholeTitle : Trimmed(files.projectTitle), held);
    if (!lines.ReadsBack()) {
        ShowMessage("Error", lines.Refusal() + "; nothing is written");
        return keepAsRead();
    }
    const std::string newName = Trimmed(files.workingCopyFile);
    std::optional<FileSnapshot> replaced;   // the file the new name named before the copy
    // The new working copy is held as the old one was, never one that
    // another program's open project or run uses; the old one stays held
    // too until the new one is in use, so neither is ever free meanwhile.
    std::optional<WorkingCopyMove> move;
    if (newName != oldName) {
        move.emplace(inProjectDirectory(newName));
        if (move->Refused()) return keepAsRead();
        replaced.emplace(inProjectDirectory(newName));
        if (replaced->Refused()) {   // never replaced without a whole copy to put back
            replaced->ShowRefusal();
            return keepAsRead();   // the old working copy stays in use, and held
        }
        if (CopyFileAtNameChecked(inProjectDirectory(oldName), inProjectDirectory(newName)) == 0) {
            WriteLogLine(ERROR_COPYING);
            return keepAsRead();   // the old working copy stays in use, and held
        }
    }
    if (!WriteRecordBatch(newName, lines.Lines())) {
        if (replaced) replaced->Restore();
        return keepAsRead();
    }
    if (move) move->Commit();
    lines.LogNotes();
    ShowWorkingCopyTitle();
    if (exitCode == 2) CallUpdateAndRun();
}

}  // namespace korvane
