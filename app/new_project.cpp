// New project. The steps follow the numbering of the routine's description;
// a CIF import that fails stops the project before any phase record is written.
#include "app/command_hooks_install.hpp"
#include "app/new_project.hpp"

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_twins.hpp"
#include "app/base/record_lines.hpp"
#include "app/base/record_store.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "app/file_selection.hpp"
#include "app/menu_state.hpp"
#include "app/open_project.hpp"
#include "app/project_life.hpp"
#include "editors/project_editors.hpp"
#include "editors/project_model.hpp"
#include "editors/site_symmetry.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"
#include "phases/cif_import.hpp"
#include "phases/cif_items.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

constexpr const char* NEW_FILE_LINE = "TITL      UNTITLED";
constexpr const char* FIRST_PHASE_TITLE = "Phase no. 1";
constexpr int TITLE_PREFIX = 20;
// PHNA values in record order are 0 0 1 | 0 0 1 | 0 1 0; the model holds
// values 1-3 and 7-9 as the orientation vectors and 4-6 as the Voigt vector.
constexpr std::array<float, 6> PHNA_VECTORS = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
constexpr std::array<float, 3> PHNA_VOIGT = {0.0f, 0.0f, 1.0f};

constexpr const char* SPGR_LAYOUT = "('SPGR      ',A20)";

// The keys of phase 1's records after the walk: step 15's and those the
// phase editor writes with JOBT. Phase 1 has sixteen records of the phase
// editor and SDCE; each atom XYZ, BETA, CXYZ, CBET and SDXY, and SDBE when
// an atom of the phase is anisotropic.
constexpr std::array<std::string_view, 24> PHASE_KEYS = {
    "JOBT", "PHTI", "PHNA", "PHMW", "SPGR", "SCAL", "CSCA", "CELL", "CCEL", "ASYM", "CASY", "HWTH",
    "CHWT", "STSZ", "CSTS", "PKSH", "CPKS", "SDCE", "XYZ ", "BETA", "CXYZ", "CBET", "SDXY", "SDBE"};
constexpr int PHASE_RECORDS = 1 + 16 + 1;   // JOBT, the phase editor's, SDCE
constexpr int ATOM_RECORDS = 5;             // XYZ, BETA, CXYZ, CBET, SDXY; SDBE besides

// The records the Files, Controls and Globals editors of the walk write
// when each is left with OK, by key; those of a key the project file holds
// take the place of its lines.
struct WalkRecord {
    std::string_view key;
    int lines;
};
constexpr std::array<WalkRecord, 19> WALK_RECORDS = {{
    {"TITL", 1}, {"FRMT", 1}, {"BGSC", 1}, {"CBGS", 1}, {"ENVI", 1},                          // Files
    {"UTPT", 1}, {"ELAM", 1}, {"RLIM", 1}, {"RELX", 1}, {"DAMP", 1}, {"ICLT", 1},              // Controls
    {"ZETT", 1}, {"AXID", 1}, {"WAVE", 1}, {"BKGR", 5}, {"CZET", 1}, {"CAXI", 1}, {"CWAV", 1},  // Globals
    {"CBKG", 5},
}};

std::string trimmed(std::string_view text) { return std::string(TrimRight(text)); }

// A text field of the record, blank-padded to its length as an A field
// writes it left-aligned.
std::string padded(std::string_view text, size_t length) {
    std::string field(TrimRight(text).substr(0, length));
    field.resize(length, ' ');
    return field;
}

bool isBlank(std::string_view text) { return TrimmedLength(text) == 0; }

// The name made absolute against the current directory when it is relative;
// with onlyWithDirectory a bare file name stays as it is.
std::string absoluteWhenRelative(const std::string& name, bool onlyWithDirectory) {
    const std::string path = trimmed(name);
    if (!fs::path(path).is_relative()) return path;
    if (onlyWithDirectory && TrimmedLength(GetDirectoryPart(path)) == 0) return path;
    std::error_code ec;
    return fs::absolute(fs::path(path), ec).lexically_normal().string();
}

void progress(std::string_view text) {
    if (preferences().debugMode != 0) ShowMessage("Progress", text);
}

void setDefaultPhase(ModelPhase& phase) {
    phase.phaseAtomCount = 1;
    phase.spaceGroup = "P 1";
    phase.cell = {10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};
    ModelAtom& h = projectModel().atoms[0];
    h.atomLabel = "H";
    h.atomType = 1;
    h.atomValues = {};
    h.atomValues[3] = 1.0f;   // occupancy
    h.atomValues[4] = 1.0f;   // B
}

// Step 13: the first phase's title and its orientation and Voigt vectors.
void setFirstPhaseValues(ModelPhase& phase) {
    phase.phaseTitle = FIRST_PHASE_TITLE;
    phase.orientationVectors = PHNA_VECTORS;
    phase.voigtVector = PHNA_VOIGT;
}

// The site integers of phase 1's imported atoms (which start the atom
// sequence) as the phase editor's site check gives them from the symbol
// and cell: the project holds its multiplicities however the walk ends.
void setSiteIntegers(const ModelPhase& phase) {
    const int atoms = std::clamp(phase.phaseAtomCount, 0, MAX_ATOMS);
    SetSiteFlags(1, std::span(projectModel().atoms.data(), size_t(atoms)));
}

// Phase 1's atoms start the atom sequence.
bool hasAnisotropicTerm(const ModelPhase& phase) {
    for (int a = 0; a < std::clamp(phase.phaseAtomCount, 0, MAX_ATOMS); ++a)
        for (int k = ATOM_ANISO_FIRST; k < ATOM_VALUES; ++k)
            if (projectModel().atoms[a].atomValues[k] != 0.0f) return true;
    return false;
}

// The records of the phase in their order, each value with a blank before
// it; false when they would not fit the list.
bool buildPhaseRecords(const ModelPhase& phase, bool fromCif, bool aniso, RecordLines& records) {
    namespace layout = new_project_layouts;
    const int atoms = std::clamp(phase.phaseAtomCount, 0, MAX_ATOMS);
    const int perAtom = 1 + (fromCif ? 1 : 0) + (fromCif || aniso ? 1 : 0) + (fromCif && aniso ? 1 : 0);
    if (4 + (fromCif ? 1 : 0) + atoms * perAtom > NEW_PROJECT_RECORDS) return false;
    records.AddLine("PHTI      " + trimmed(phase.phaseTitle));
    records.Add(layout::PHNA, phase.phaseAtomCount, std::span(phase.orientationVectors).first(3), phase.voigtVector,
                std::span(phase.orientationVectors).last(3));
    records.AddLine(fixed::formatLine(SPGR_LAYOUT, padded(phase.spaceGroup, SPACE_GROUP_LENGTH)));
    records.Add(layout::CELL, phase.cell);
    if (fromCif) records.Add(layout::SDCE, phase.cellEsds);
    for (int a = 0; a < atoms; ++a) {
        const ModelAtom& atom = projectModel().atoms[a];
        const std::string label = padded(atom.atomLabel, LABEL_LENGTH);
        auto first5 = [](const std::array<float, ATOM_VALUES>& v) { return std::span(v).first(5); };
        auto aniso6 = [](const std::array<float, ATOM_VALUES>& v) { return std::span(v).last(6); };
        if (fromCif) records.Add(layout::XYZ_SITE, label, atom.atomType, first5(atom.atomValues), atom.atomFlags);
        else records.Add(layout::XYZ, label, atom.atomType, first5(atom.atomValues));
        if (fromCif) records.Add(layout::SDXY, label, first5(atom.atomEsds));
        if (fromCif || aniso) records.AddKeepingDigits(layout::BETA, label, aniso6(atom.atomValues));
        if (fromCif && aniso) records.Add(layout::SDBE, label, aniso6(atom.atomEsds));
    }
    return true;
}

// The refusal for the first value of the imported phase that a record of
// New project or of the phase editor cannot hold, naming its CIF item, or
// for the first record of step 15 that the project reader would not read
// back as written; empty when every one fits and reads back.
std::string importedValuesRefusal(const ModelPhase& phase) {
    namespace layout = new_project_layouts;
    const std::string cif = trimmed(projectFiles().cifSourceFile);
    const int atoms = std::clamp(phase.phaseAtomCount, 0, MAX_ATOMS);
    const std::span<const ModelAtom> imported(projectModel().atoms.data(), size_t(atoms));
    std::string refusal = ImportedPhaseRefusal(cif, phase, imported);
    if (!refusal.empty()) return refusal;
    const fixed::RecordText sdce = FormatRecord(fixed::Decimals::LeadingBlank, layout::SDCE, phase.cellEsds);
    if (!sdce.ReadsBack()) return CifValueRefusal(cif, "SDCE", "", sdce);
    for (const ModelAtom& atom : imported) {
        const std::string label = padded(atom.atomLabel, LABEL_LENGTH);
        for (const auto& [key, layout, first, count] :
             {std::tuple{"SDXY", layout::SDXY, 0, 5}, std::tuple{"SDBE", layout::SDBE, ATOM_ANISO_FIRST, 6}}) {
            const fixed::RecordText record = FormatRecord(
                fixed::Decimals::LeadingBlank, layout, label, std::span(atom.atomEsds).subspan(size_t(first), size_t(count)));
            if (!record.ReadsBack()) return CifValueRefusal(cif, key, label, record);
        }
    }
    // The records of step 15 as the project reader reads them back.
    ModelPhase titled = phase;
    setFirstPhaseValues(titled);
    RecordLines records;
    if (!buildPhaseRecords(titled, true, hasAnisotropicTerm(titled), records))
        return std::string();   // too many atoms: refused apart
    return RecordsReadBackRefusal(cif, records.Lines());
}

// The lines the project holds after the walk when every editor is left with
// OK, as `fixed` plus `perAtom` for each atom of phase 1: the lines of the
// project file (an existing one that is kept, else the title line of a
// created one) that no record of the walk replaces, the editors' records
// of the keys it lacks, and phase 1's records.
struct ProjectLines {
    int fixed = 0;
    int perAtom = 0;
};
ProjectLines linesAfterWalk(const std::string& projectFile, bool aniso) {
    std::string bytes;
    if (!ReadRegularFile(projectFile, bytes)) bytes = NEW_FILE_LINE;
    ProjectLines lines;
    lines.fixed = RecordLinesOfOtherKeys(bytes, PHASE_KEYS) + PHASE_RECORDS;
    std::string data;
    for (const WalkRecord& r : WALK_RECORDS)
        if (!FindRecordInText(bytes, r.key, data)) lines.fixed += r.lines;
    lines.perAtom = ATOM_RECORDS + (aniso ? 1 : 0);
    return lines;
}

// False, after the box naming the atoms of the CIF file and about how many
// fit, when the project would pass the lines a project holds by the end of
// the walk.
bool fitsTheProject(const ModelPhase& phase) {
    const ProjectFiles& files = projectFiles();
    const ProjectLines lines = linesAfterWalk(trimmed(files.projectPath), hasAnisotropicTerm(phase));
    const int atoms = std::clamp(phase.phaseAtomCount, 0, MAX_ATOMS);
    const int total = lines.fixed + atoms * lines.perAtom;
    if (total <= MAX_RECORD_LINES) return true;
    const int fit = std::max(0, (MAX_RECORD_LINES - lines.fixed) / lines.perAtom);
    const std::string cif = trimmed(files.cifSourceFile);
    ShowCifRefusal("Error", cif,
                   "Too many atoms for a new project: the " + std::to_string(atoms) + " atoms of " + cif +
                       " would give it " + std::to_string(total) + " lines, more than the " +
                       std::to_string(MAX_RECORD_LINES) + " a project holds; about " + std::to_string(fit) +
                       " atoms fit");
    return false;
}

// Steps 2 and 3: the names; false (after the box) when the selection is not usable.
bool chooseNames(bool fromCif) {
    ProjectFiles& files = projectFiles();
    if (!fromCif) {
        std::string name = ChooseFile(kit::FileDialogKind::Save, "*.rec", "Project file|*.rec|",
                                      "Create new project file");
        if (IsInvalidSelection(name)) {
            ShowMessage("Error", "Invalid project file selection");
            return false;
        }
        files.projectPath = trimmed(name);
    } else {
        ShowNewProjectFromCifDialog();
        if (IsInvalidSelection(files.cifSourceFile)) {
            ShowMessage("Error", "Invalid CIF selection");
            return false;
        }
        if (IsInvalidSelection(files.projectPath)) {
            ShowMessage("Error", "Invalid project file");
            return false;
        }
        std::string cifExtension = "cif";
        GetOrAddExtension(files.cifSourceFile, cifExtension);
    }
    std::string recExtension = "rec";
    GetOrAddExtension(files.projectPath, recExtension);
    return true;
}

// Steps 6 and 7: an existing file is used when the user says so, a new one
// holds the title line. created tells whether this call made the file.
bool provideProjectFile(bool& created) {
    ProjectFiles& files = projectFiles();
    const std::string path = trimmed(files.projectPath);
    created = false;
    int slot = 0;
    if (OpenFileOnFreeUnit(slot, path, "OLD")) {
        CloseSlot(slot);
        if (AskYesNo("File already exists", path + " already exists. Do you want to use it?") == 0) {
            files.projectPath = " ";
            WriteLogLine("No active project");
            return false;
        }
        return true;
    }
    if (!OpenFileOnFreeUnit(slot, path, "NEW")) {
        WriteLogLine("Error opening new project file");
        files.projectPath = " ";
        return false;
    }
    {
        SlotGuard guard(slot);
        WriteSlotLine(slot, NEW_FILE_LINE);
    }
    created = true;
    return true;
}

// A new project that cannot be made: the box (none when the reason is blank,
// a routine having shown its own), no project open, and the files this call
// made are gone again.
void abandonNewProject(std::string_view reason, bool createdFile, bool createdWorkingCopy) {
    ProjectFiles& files = projectFiles();
    if (!reason.empty()) ShowMessage("Error", reason);
    if (createdWorkingCopy) DeleteFileChecked(trimmed(files.workingCopyFile));
    if (createdFile) DeleteFileChecked(trimmed(files.projectPath));
    files.projectPath = " ";
    SetProjectMenuState(0);
    ClearProjectScreen();
}

// Step 10: phase 1 of the model from the CIF file. A file that cannot be
// imported, or whose structure the project could not hold or would not read
// back, leaves the model, the job controls and the open project as they
// were, after one box (the import's own for a file it refused, "Error
// importing CIF" for one it could not open); false then.
bool importFirstPhase(const ProjectFiles& openProject) {
    ProjectFiles& files = projectFiles();
    const ProjectModel model = projectModel();
    const JobControls jobs = jobControls();
    int phaseNumber = 1;
    const int result = ImportCIF(phaseNumber, trimmed(files.cifSourceFile));
    progress("Returned from importCIF");
    const std::string refused = result == CIF_IMPORT_OK ? importedValuesRefusal(projectModel().phases[0]) : "";
    if (result == CIF_IMPORT_OK && refused.empty() && fitsTheProject(projectModel().phases[0])) return true;
    const std::string cif = trimmed(files.cifSourceFile);
    projectModel() = model;
    jobControls() = jobs;
    files = openProject;
    if (result == CIF_IMPORT_NOT_OPENED) ShowMessage("Error", "Error importing CIF " + cif);
    else if (!refused.empty()) ShowCifRefusal("Error", cif, refused + "; no project is made");
    return false;
}

void walkThroughEditors() {
    InstallCommandHooks();
    EditFiles();
    EditControls();
    EditGlobals();
    const int phases = std::clamp(jobControls().phaseCount, 0, MAX_PHASES);
    for (int n = 1; n <= phases; ++n) {
        uiRequest().editPhaseNumber = n;
        EditPhase();
    }
}

}  // namespace

void ShowNewProjectFromCifDialog() {
    kit::Backend& kit = kit::backend();
    UiRequest& request = uiRequest();
    request.dialogExitCode = 0;
    int dialog = kit.OpenDialog(DIALOG_NEW_FROM_CIF, kit::DialogMode::SemiModal);
    if (dialog < 0) return;
    kit.SetDialogField(dialog, FIELD_CIF_FILE, "");
    kit.SetDialogField(dialog, FIELD_NEW_PROJECT_FILE, "");
    auto browse = [&](int field, kit::FileDialogKind kind, std::string_view initial,
                      std::string_view filter, std::string_view title) {
        std::string name = ChooseFile(kind, initial, filter, title);
        if (!IsInvalidSelection(name)) kit.SetDialogField(dialog, field, trimmed(name));
    };
    for (;;) {
        kit::Message m = kit.NextDialogMessage(dialog);
        if (m.type == kit::MSG_CLOSE_REQUEST) break;
        if (m.type != kit::MSG_PUSH_BUTTON) continue;
        if (m.value == BUTTON_BROWSE_CIF) {
            browse(FIELD_CIF_FILE, kit::FileDialogKind::Open, "*.cif", "CIF|*.cif|", "Select CIF");
        } else if (m.value == BUTTON_BROWSE_NEW_PROJECT) {
            browse(FIELD_NEW_PROJECT_FILE, kit::FileDialogKind::Save, "*.rec",
                   "Project file|*.rec|", "Select project file");
        } else if (m.value == kit::DIALOG_CANCEL) {
            break;
        } else if (m.value == kit::DIALOG_OK) {
            std::string cif, project;
            kit.DialogField(dialog, FIELD_CIF_FILE, cif);
            kit.DialogField(dialog, FIELD_NEW_PROJECT_FILE, project);
            request.dialogExitCode = 1;
            projectFiles().cifSourceFile = trimmed(cif);
            projectFiles().projectPath = trimmed(project);
            break;
        }
    }
    kit.CloseDialog(dialog);
}

void NewProject() {
    ProjectFiles& files = projectFiles();
    // The open project stays open until the new one's file is made.
    const ProjectFiles openProject = files;
    files.cifSourceFile = " ";                                                  // 1
    files.projectPath = " ";
    files.projectKind = 0;
    const bool fromCif = files.newProjectMode == 2;
    if (!chooseNames(fromCif)) {                                                // 2, 3
        files = openProject;
        return;
    }

    // Relative names are taken from the directory they were chosen in,
    // before step 4 changes it.
    files.projectPath = absoluteWhenRelative(files.projectPath, true);
    if (fromCif) files.cifSourceFile = absoluteWhenRelative(files.cifSourceFile, false);
    // Nor is a project made beside one whose name is the same less a final .rec.
    if (TwinProjectRefused(trimmed(files.projectPath), "no project is made")) {
        files = openProject;
        return;
    }

    // Step 10 first: a CIF that cannot be imported, or whose structure the
    // project could not hold after the walk, leaves the open project as it
    // was, creates nothing and reports no new project.
    ModelPhase& phase = projectModel().phases[0];
    if (fromCif && !importFirstPhase(openProject)) return;

    files.baseName = GetProjectStem(files.projectPath);                         // 4
    files.projectDirectory = GetDirectoryPart(files.projectPath);
    std::error_code ec;
    if (!isBlank(files.projectDirectory)) fs::current_path(trimmed(files.projectDirectory), ec);
    files.projectTitle = trimmed(files.baseName).substr(0, TITLE_PREFIX);
    progress(trimmed(files.projectPath));

    SetProjectMenuState(0);                                                     // 5
    // From here on the open project is given up: its plot must not stay, and
    // this program no longer holds it.
    ClearProjectScreen();
    ReleaseOpenProject();
    bool createdFile = false;
    if (!provideProjectFile(createdFile)) return;                               // 6, 7
    plotState().reloadPlotData = 0;                                             // 8

    // The working copy of a created file takes its default name; remember
    // whether it was there before, so a failed step removes only ours.
    const bool workingCopyExisted =
        fs::exists(DerivedFileName(files.baseName, ".par"), ec);
    int status = 0;
    InitialiseProject(status);                                                  // 9
    if (status != 0) return;
    const bool createdWorkingCopy = createdFile && !workingCopyExisted;
    // The path enters the recent list now that its project is open.
    recentFiles().iniRewriteFlag = 1;
    UpdateRecentFiles();

    if (!fromCif) setDefaultPhase(phase);                                       // 11
    else setSiteIntegers(phase);
    const bool aniso = hasAnisotropicTerm(phase);                               // 12
    setFirstPhaseValues(phase);                                                 // 13
    progress("Ready for storing data");                                         // 14

    RecordLines records;                                                        // 15
    if (!buildPhaseRecords(phase, fromCif, aniso, records)) {
        abandonNewProject("Too many atoms for a new project", createdFile, createdWorkingCopy);
        return;
    }
    if (!records.ReadsBack()) {
        abandonNewProject(records.Refusal() + "; no project is made", createdFile, createdWorkingCopy);
        return;
    }
    progress("Ready for jAddRec");                                              // 16
    if (RecordWriteRefused(jAddRec(trimmed(files.workingCopyFile), records.Lines()))) {
        abandonNewProject("", createdFile, createdWorkingCopy);   // the store showed why
        return;
    }

    walkThroughEditors();                                                       // 17
    UpdateProject();                                                            // 18
    UpdateRecentFiles();
    SetProjectMenuState(1);
}

}  // namespace korvane
