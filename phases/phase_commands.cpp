// Add phase with its dialog and the phase from another project; Delete phase.
#include "phases/phase_commands.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/base/command_hooks.hpp"
#include "app/base/project_update.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/pending_question.hpp"
#include "app/base/phase_weights.hpp"
#include "app/base/project_copy.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/record_writes.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "crystal/symbol_record.hpp"
#include "editors/project_editors.hpp"
#include "editors/project_model.hpp"
#include "editors/record_values.hpp"
#include "editors/site_symmetry.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"
#include "plot/redraw.hpp"
#include "phases/cif_import.hpp"
#include "phases/cif_items.hpp"
#include "phases/phase_records.hpp"

namespace korvane {
namespace {

// The three radio buttons have consecutive ids, so source s (1 defaults, 2 another project, 3 a
// CIF file) is the field RADIO_DEFAULTS + s - 1. Both selectedSource and the dialog's set-up rely
// on this.
constexpr int RADIO_DEFAULTS = 1334;   // 1334..1336: sources 1..3
constexpr int FIELD_FILE = 1337;
constexpr int BUTTON_BROWSE = 1338;
// Indexed by source minus one: Browse lists "*.rec" files for source 2 and "*.cif" files for
// source 3. Source 1 has only blanks because it needs no file.
constexpr std::array<std::string_view, 3> BROWSE_EXTENSIONS = {"   ", "rec", "cif"};
constexpr int LABEL_FIELD = 10;
// Used only to turn spare project lines into a count of atoms that would still fit.
constexpr int ATOM_RECORDS = 4;   // CXYZ, CBET, XYZ and BETA of each atom

// Only trailing blanks go, and the result is an owned copy that stays valid after the view's text
// changes.
std::string trimmed(std::string_view text) { return std::string(TrimRight(text)); }

// Atoms are stored phase after phase, so this sum is the first free atom slot after `phases`
// phases. For example, phases of 3 and 5 atoms give 8, so a third phase starts at slot 8. A count
// of zero or less gives 0, and no more than MAX_PHASES phases are summed.
int sumOfAtomCounts(int phases) {
    int sum = 0;
    for (int p = 0; p < std::min(phases, MAX_PHASES); ++p) sum += projectModel().phases[p].phaseAtomCount;
    return sum;
}

// The working copy could not be loaded: the project counts as closed.
void closeProjectAfterLoadFailure() {
    WriteLogLine(" Error opening project file.");
    projectFiles().projectPath = " ";
    CallSetProjectMenuState(0);
}

// Reads the radio fields in order and returns the first whose value trims to "1". Falls back to
// source 1 when none is set or a field cannot be read.
int selectedSource(kit::Backend& kit, int dialog) {
    std::string text;
    for (int s = 0; s < 3; ++s)
        if (kit.DialogField(dialog, RADIO_DEFAULTS + s, text) && TrimRight(text) == "1") return s + 1;
    return 1;
}

// The file field and Browse are only usable for sources 2 and 3, because the default phase reads
// no file.
void setFileFieldsEnabled(kit::Backend& kit, int dialog, int source) {
    kit.SetDialogFieldEnabled(dialog, FIELD_FILE, source != 1);
    kit.SetDialogFieldEnabled(dialog, BUTTON_BROWSE, source != 1);
}

// An empty phase and empty atom slots from `offset` on.
void clearNewPhase(int n, int offset) {
    // n is the 1-based phase slot and offset a 0-based atom slot.
    ModelPhase& phase = projectModel().phases[n - 1];
    phase = ModelPhase{};
    phase.phaseTitle.clear();
    phase.phaseAtomCount = 0;
    phase.orientationVectors = {};
    phase.voigtVector = {};
    phase.spaceGroup.clear();
    phase.scaleFactor = 0.0f;
    phase.orientationParameter1 = phase.orientationParameter2 = 0.0f;
    phase.cell = {};
    phase.halfWidths = {};
    phase.peakShapes = {};
    // Every atom slot from offset to the last is reset, not only the new phase's. Whatever an
    // import or the defaults then fill starts from empty values.
    for (int i = offset; i < MAX_ATOMS; ++i) {
        ModelAtom& atom = projectModel().atoms[i];
        atom = ModelAtom{};
        atom.atomLabel.clear();
        atom.atomType = 0;
        atom.atomValues = {};
        atom.atomFlags = {};
    }
}

// The start values every added phase gets (vectors, asymmetry, w, g1, scale).
void setAddedPhaseValues(ModelPhase& phase, std::string_view title) {
    // Only these fields are set. The cell, symbol and atoms stay as the caller left them, so it
    // can run after a CIF import without undoing what the import read.
    phase.phaseTitle = title;
    phase.orientationVectors = {0, 0, 1, 0, 1, 0};
    phase.voigtVector = {0, 0, 1};
    phase.orientationParameter1 = phase.orientationParameter2 = 1.0f;
    phase.halfWidths[2] = 0.02f;
    phase.peakShapes[0] = 0.5f;
    phase.scaleFactor = 0.01f;
}

void setDefaultPhase(int n, int offset) {
    ModelPhase& phase = projectModel().phases[n - 1];
    setAddedPhaseValues(phase, "Default phase");
    // One atom "H" of type 1 at the origin, with occupancy 1 and B 1 (values in the order x, y, z,
    // occupancy, B, then the anisotropic terms). It sits in P 1 with a 10, 10, 10 cell at right
    // angles.
    phase.phaseAtomCount = 1;
    phase.spaceGroup = "P 1";
    phase.cell = {10, 10, 10, 90, 90, 90};
    ModelAtom& atom = projectModel().atoms[offset];
    atom.atomLabel = "H";
    atom.atomType = 1;
    atom.atomValues = {0, 0, 0, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0};
    atom.atomFlags = {1, 0, 0, 0};
}

// Zeroes every codeword of phase n and of its atoms, from FirstAtomOfPhase(n) for phaseAtomCount
// atoms, bounded by MAX_ATOMS. The new phase starts with no codeword left over from an import or
// earlier slot contents.
void clearCodewords(int n) {
    ProjectModel& model = projectModel();
    ModelPhase& phase = model.phases[n - 1];
    phase.scaleCodeword = phase.overallBCodeword = 0.0f;
    phase.orientationParameter1Codeword = phase.asymmetryCodeword = phase.orientationParameter2Codeword = 0.0f;
    phase.cellCodewords = {};
    phase.halfWidthCodewords = {};
    phase.peakShapeCodewords = {};
    const int first = FirstAtomOfPhase(n);
    for (int i = first; i < std::min(first + phase.phaseAtomCount, MAX_ATOMS); ++i) model.atoms[i].atomCodewords = {};
}

// The first record of key of the other project into values, or the
// defaults when it has none. False (after the box) when it cannot be read.
template <size_t N>
bool firstValues(std::string_view key, std::array<float, N>& values, const std::array<float, N>& defaults) {
    const RecordRead r = NextRealRecord(key, values);
    // Only a missing record takes the defaults. A record that was read keeps what NextRealRecord
    // put into values.
    if (r == RecordRead::Missing) values = defaults;
    return r != RecordRead::Unreadable;
}

// The phase records of the other project's first phase into phase; false
// (after the box) when one cannot be read.
bool readImportedPhase(ModelPhase& phase) {
    std::string data;
    // The title is cut to PHASE_TITLE_LENGTH characters before trimming; with no PHTI record the
    // title is "untitled".
    phase.phaseTitle = NextRecord("PHTI", data) ? trimmed(data.substr(0, PHASE_TITLE_LENGTH)) : "untitled";
    std::array<float, 4> phna{};
    std::array<float, 2> scal{}, stsz{};
    std::array<float, 3> asym{};
    std::array<float, 6> hwth{};
    PhaseWeights phmw;
    // PHNA holds the atom count and three orientation values; its default means one atom and the
    // vector 0, 0, 1. An unreadable PHNA or weights record ends the import before any field of
    // phase is set from them.
    if (!firstValues("PHNA", phna, {1, 0, 0, 1}) || ReadPhaseWeights(phmw) == RecordRead::Unreadable) return false;
    // The count is rounded to the nearest whole number, 12.0 giving 12. It only bounds the atom
    // loop of ImportProjectPhase, which sets the final count from the atoms actually read.
    phase.phaseAtomCount = static_cast<int>(std::lround(phna[0]));
    std::copy(phna.begin() + 1, phna.end(), phase.orientationVectors.begin());
    phase.phaseMult = phmw.operatorCount;   // of PHMW, the count and the mass only
    phase.formulaWeight = phmw.cellMass;
    // With no SPGR record the phase is taken as P 1, and that symbol then passes the check below.
    if (!NextSpaceGroupRecord(phase)) phase.spaceGroup = "P 1";
    // A symbol no reader takes (a mark the program does not read, a word
    // that may be meant as the axes mark, a symbol that reads as no group)
    // is refused as by the run: no site integers are worked out from it.
    const std::string symbol = SpaceGroupRecordData(phase);
    if (const crystal::SymbolRecord r = ReadSpaceGroupData(symbol); r.status != crystal::SymbolRecordStatus::Read) {
        NoteUnreadableRecord("SPGR", HandedOutSpaceGroupData(symbol), r.refusal);
        return false;
    }
    // The cell is preset before ReadCellRecord, so the phase starts from a 10, 10, 10 cell at
    // right angles.
    phase.cell = {10, 10, 10, 90, 90, 90};
    // The chain stops at the first unreadable record, so only that record is reported. The HWTH
    // defaults depend on the job's profile code.
    if (!firstValues("SCAL", scal, {0.001f, 0.0f}) || !firstValues("ASYM", asym, {1.0f, 0.0f, 1.0f}) ||
        ReadCellRecord(phase.cell) == RecordRead::Unreadable ||
        !firstValues("PKSH", phase.peakShapes, {0.5f, 0, 0, 0, 0, 0}) ||
        !firstValues("HWTH", hwth, MissingHalfWidths(jobControls().profileCode)) ||
        !firstValues("STSZ", stsz, {0, 0}))
        return false;
    phase.scaleFactor = scal[0];
    phase.overallB = scal[1];
    phase.orientationParameter1 = asym[0];
    phase.asymmetryCorrection = asym[1];
    phase.orientationParameter2 = asym[2];
    // HWTH's six values fill halfWidths[0..5] and STSZ's two fill [6] and [7].
    std::copy(hwth.begin(), hwth.end(), phase.halfWidths.begin());
    phase.halfWidths[6] = stsz[0];
    phase.halfWidths[7] = stsz[1];
    return true;
}

// The two phase batches of Add phase: the keywords and codewords, then the values.
struct PhaseBatches {
    RecordLines keywords, values;
};

// False, after the box naming the first value the batches cannot hold
// ("RLIM: 1E+09 does not fit its 10 columns; the phase is not added").
bool batchesReadBack(const PhaseBatches& batches, std::string_view outcome) {
    for (const RecordLines* batch : {&batches.keywords, &batches.values}) {
        if (batch->ReadsBack()) continue;
        ShowMessage("Error", batch->Refusal() + "; " + std::string(outcome));
        return false;
    }
    return true;
}

// Writes JOBT and the phase batches of Add phase, all or none, and removes
// the e.s.d. records that no longer pair with their atoms and phases.
bool writeAddedPhase(const std::string& workingCopy, const PhaseBatches& batches) {
    RecordWrites writes(workingCopy);
    // JOBT goes first, so the phase count it carries is written along with the batches; the chain
    // stops at the first write that fails.
    return writes.Batch({JobRecordLine(jobControls())}) &&                               // 9
           writes.Batch(batches.keywords.Lines()) &&                                      // 10
           writes.Batch(batches.values.Lines()) &&                                        // 11
           RemoveRunResultRecords(writes);
}

// False, after the box naming the new phase's atoms and about how many
// fit, when the working copy would pass the lines a project holds: the
// lines of the project as the command read it (source) that the write
// keeps, JOBT and the batches, whose atoms take four lines each (CXYZ,
// CBET, XYZ, BETA). Nothing is written then.
bool addedPhaseFits(const std::string& source, const PhaseBatches& batches, int atoms) {
    std::string bytes;
    if (!ReadRegularFile(source, bytes)) return true;   // the writes report the file
    // The keys of JOBT, of every batch line and of the run results are collected, so lines of
    // those keys already in the source are not counted twice. The write replaces or removes them.
    std::vector<std::string> keys = {"JOBT"};
    for (const auto* batch : {&batches.keywords, &batches.values})
        for (const std::string& line : batch->Lines()) keys.push_back(line.substr(0, 4));
    std::vector<std::string_view> written(keys.begin(), keys.end());
    for (std::string_view key : RunResultKeys()) written.push_back(key);
    // Total = lines kept from the source + 1 for JOBT + every batch line.
    const int lines =
        RecordLinesOfOtherKeys(bytes, written) + 1 + int(batches.keywords.Lines().size() + batches.values.Lines().size());
    if (lines <= MAX_RECORD_LINES) return true;
    // Subtracting the new atoms' lines gives the project without them; the spare lines over four
    // give the atoms that fit. For example, with lines = limit + 40 and 30 atoms, the project
    // without them has limit - 80 lines, so 80 / 4 = 20 atoms fit. A negative result is shown as
    // 0.
    const int fit = std::max(0, (MAX_RECORD_LINES - (lines - ATOM_RECORDS * atoms)) / ATOM_RECORDS);
    ShowMessage("Add phase", "Too many atoms for the project: with the " + std::to_string(atoms) +
                                 (atoms == 1 ? " atom" : " atoms") + " of the new phase it would hold " +
                                 std::to_string(lines) + " lines, more than the " + std::to_string(MAX_RECORD_LINES) +
                                 " a project holds; about " + std::to_string(fit) + " atoms fit in the new phase");
    return false;
}

// False, after the box, when a record of the batches written with a phase
// from a CIF file would not read back as written through the project reader.
bool cifPhaseReadsBack(const PhaseBatches& batches) {
    const std::string cif = trimmed(projectFiles().cifSourceFile);
    for (const RecordLines* batch : {&batches.keywords, &batches.values}) {
        // An empty refusal means every line of the batch reads back as written.
        const std::string refused = RecordsReadBackRefusal(cif, batch->Lines());
        if (refused.empty()) continue;
        ShowCifRefusal("Error", cif, refused + "; the phase is not added");
        return false;
    }
    return true;
}

}  // namespace

int ImportProjectPhase(int n, std::string_view file) {
    ProjectModel& model = projectModel();
    // Slot 1 puts its atoms from slot 0. Any later slot puts them after the atoms of phases
    // 1..phaseCount.
    const int offset = n > 1 ? sumOfAtomCounts(jobControls().phaseCount) : 0;       // 1
    // Only a project is read, as the open reads one: project text, looked at
    // no further than a project holds, a batch file never.
    const std::string name = trimmed(file);
    // A batch file is refused by name before the project check. Any non-empty fault stops the
    // import with the box and the same log line.
    const std::string fault = NamesBatchFile(name) ? "is a batch file"
                                                   : ProjectCopyFault(name, CopiedText::Project, CopiedFrom::FollowingLinks);
    if (!fault.empty()) {
        const std::string text = name + " " + fault + "; the phase is not added";
        ShowMessage("Add phase", text);
        WriteLogLine(text);
        return 1;
    }
    if (LoadProjectRecords(name) < 1) {                                             // 2
        WriteLogLine(" Error opening rec-file ");
        return 1;
    }
    // The phase is filled in place. Every failure from here on frees the loaded records before
    // returning 1.
    ModelPhase& phase = model.phases[n - 1];                                        // 3
    if (!readImportedPhase(phase)) {
        FreeProjectRecords();
        return 1;
    }

    int stored = 0;                                                                 // 4
    std::string next;
    // At most the PHNA count of atoms is read, stopping early at the first missing XYZ record or
    // one with a negative type. If PHNA says 5 but only 3 XYZ records follow, the phase ends with
    // 3 atoms.
    for (int i = offset; i < offset + phase.phaseAtomCount; ++i) {
        if (PeekRecord("XYZ", next) != 1) break;
        // The limit is checked only once another XYZ record is found. With offset 498 and two
        // atoms the import passes, but a third atom at slot 500 refuses the whole phase.
        if (i >= MAX_ATOMS) {   // a phase cut short would be written as if it were whole
            FreeProjectRecords();
            ShowMessage("Add phase", "Too many atoms: a project holds at most 500");
            return 1;
        }
        AtomRecord record;
        if (ReadRecordWith("XYZ", [&](const std::string& data) { return ParseAtomRecord(data, record); }) ==
            RecordRead::Unreadable) {
            FreeProjectRecords();
            return 1;
        }
        if (record.type < 0) break;
        ModelAtom& atom = model.atoms[i];
        atom.atomLabel = trimmed(record.label);
        atom.atomType = record.type;
        // The six anisotropic slots from ATOM_ANISO_FIRST stay zero here and are filled from the
        // BETA record that follows this atom's XYZ.
        atom.atomValues = {record.x, record.y, record.z, record.occupancy, record.b, 0, 0, 0, 0, 0, 0};
        std::array<float, 6> betas{};
        if (NextRealRecord("BETA", betas) == RecordRead::Unreadable) {
            FreeProjectRecords();
            return 1;
        }
        std::copy(betas.begin(), betas.end(), atom.atomValues.begin() + ATOM_ANISO_FIRST);
        ++stored;
    }
    // The total, the phase's count and phaseCount are set only once every atom has been read.
    model.totalAtomCount = offset + stored;                                         // 5
    phase.phaseAtomCount = stored;
    jobControls().phaseCount = n;
    FreeProjectRecords();                                                           // 6
    return 0;
}

void ShowAddPhaseDialog() {
    UiRequest& ui = uiRequest();
    kit::Backend& kit = kit::backend();
    // Reset first, so closing the dialog in any way other than OK counts as Cancel.
    ui.dialogExitCode = 0;                                                          // 1
    int dialog = kit.OpenDialog(DIALOG_ADD_PHASE, kit::DialogMode::SemiModal);
    if (dialog < 0) return;
    // The last source chosen is shown again; any other remembered value shows as source 1.
    int source = (ui.addPhaseSource == 2 || ui.addPhaseSource == 3) ? ui.addPhaseSource : 1;   // 2
    for (int s = 1; s <= 3; ++s) kit.SetDialogField(dialog, RADIO_DEFAULTS + s - 1, s == source ? "1" : "0");
    if (TrimmedLength(ui.addPhaseSourceFile) > 0) kit.SetDialogField(dialog, FIELD_FILE, trimmed(ui.addPhaseSourceFile));   // 3
    if (ui.addPhaseSource == 1) setFileFieldsEnabled(kit, dialog, 1);
    for (;;) {                                                                      // 4
        kit::Message m = NextDialogMessageRedrawing(dialog);
        if (m.type == kit::MSG_CLOSE_REQUEST) break;
        const int shown = selectedSource(kit, dialog);   // a radio button chosen since the last message
        if (shown != source) {
            source = shown;
            setFileFieldsEnabled(kit, dialog, source);
        }
        if (m.type != kit::MSG_PUSH_BUTTON) continue;
        if (m.value == kit::DIALOG_CANCEL) break;
        if (m.value == kit::DIALOG_OK) {
            ui.dialogExitCode = 1;
            break;
        }
        if (m.value == BUTTON_BROWSE) {
            // The filter becomes "*.rec|" or "*.cif|". A name that still starts with '*' is the
            // pattern coming back, so no file was chosen and nothing changes.
            std::string name = "*." + std::string(BROWSE_EXTENSIONS[source - 1]);
            const std::string filter = trimmed(name) + "|";
            if (kit.SelectFile(kit::FileDialogKind::Open, "Select raw data file", filter, name) &&
                TrimmedLength(name) > 0 && name.front() != '*') {
                ui.addPhaseSourceFile = trimmed(name);
                kit.SetDialogField(dialog, FIELD_FILE, ui.addPhaseSourceFile);
            }
        }
    }
    if (ui.dialogExitCode == 1) {                                                   // 5
        // On OK the source is read again from the radios. The file field is only taken for sources
        // 2 and 3, so source 1 keeps the file remembered from before.
        ui.addPhaseSource = selectedSource(kit, dialog);
        std::string text;
        if (ui.addPhaseSource >= 2 && kit.DialogField(dialog, FIELD_FILE, text)) ui.addPhaseSourceFile = trimmed(text);
    }
    kit.CloseDialog(dialog);                                                        // 6
}

void AddPhase() {
    UiRequest& ui = uiRequest();
    const PendingChangesAnswer pending(PendingCommand::AddPhase);
    if (pending.Cancelled()) return;
    ShowAddPhaseDialog();                                                           // 1
    if (ui.dialogExitCode < 1) return;
    const std::string workingCopy = trimmed(projectFiles().workingCopyFile);
    // The project is read from the pending answer's source, while the phase is written to the
    // working copy.
    if (LoadProjectRecords(pending.Source()) < 1) {                                 // 2
        closeProjectAfterLoadFailure();
        return;
    }
    const bool read = ReadPhaseRecords();                                           // 3-5
    // The records are freed whether or not the phase records could be read.
    FreeProjectRecords();                                                           // 6
    if (!read) return;
    JobControls& jobs = jobControls();
    if (jobs.phaseCount >= MAX_PHASES) {
        ShowMessage("Add phase", "The project already holds 10 phases, the most it can hold");
        return;
    }
    // The new phase takes the next 1-based slot, and a phaseCount below zero counts as none.
    const int n = std::max(jobs.phaseCount, 0) + 1;                                 // 7
    const int offset = sumOfAtomCounts(jobs.phaseCount);
    // At least one free atom slot is required before any source is tried.
    if (offset >= MAX_ATOMS) {
        ShowMessage("Add phase", "The project already holds 500 atoms, the most it can hold");
        return;
    }
    // The chosen file is stored here, so the import calls and refusal boxes below all name the
    // same trimmed file.
    projectFiles().cifSourceFile = trimmed(ui.addPhaseSourceFile);
    clearNewPhase(n, offset);
    if (ui.addPhaseSource == 2) {
        if (ImportProjectPhase(n, projectFiles().cifSourceFile) != 0) return;
    } else if (ui.addPhaseSource == 3) {
        int slot = n;
        const int result = ImportCIF(slot, projectFiles().cifSourceFile);
        if (preferences().debugMode) ShowMessage("Progress", "ImportCIF return");
        if (result != CIF_IMPORT_OK) return;
        const ModelPhase& imported = projectModel().phases[n - 1];
        // The count is clamped to the slots left, so the span stays inside the atom array. With
        // offset 490 and an import claiming 20 atoms, 10 are checked.
        const int atoms = std::clamp(imported.phaseAtomCount, 0, MAX_ATOMS - offset);
        const std::string refused = ImportedPhaseRefusal(
            projectFiles().cifSourceFile, imported, std::span(projectModel().atoms).subspan(size_t(offset), size_t(atoms)));
        if (!refused.empty()) {
            ShowCifRefusal("Error", projectFiles().cifSourceFile, refused + "; the phase is not added");
            // phaseCount goes back to the count before the add.
            jobs.phaseCount = n - 1;   // nothing was written
            return;
        }
        // Overwrites the title and the profile start values of the imported phase, keeping its
        // cell, symbol and atoms.
        setAddedPhaseValues(projectModel().phases[n - 1], "CIF phase");
    } else {
        setDefaultPhase(n, offset);
    }
    // phaseCount is set before the batches are built, so they include the new phase. Batch
    // argument 0 here, where Delete phase passes the phase it removes.
    jobs.phaseCount = n;                                                            // 8
    projectModel().totalAtomCount = std::min(sumOfAtomCounts(n), MAX_ATOMS);
    clearCodewords(n);
    const int first = FirstAtomOfPhase(n);
    // Site flags are set over the new phase's atoms only, with the span clamped to the atom array.
    SetSiteFlags(n, std::span(projectModel().atoms).subspan(
                        size_t(first), size_t(std::clamp(projectModel().phases[n - 1].phaseAtomCount, 0,
                                                         MAX_ATOMS - first))));
    HeldRecords held(pending.Source());   // the phases there keep every digit they have
    const PhaseBatches batches = {PhaseKeywordBatch(0, WeightsPlace::WithKeywords, &held),
                                  PhaseValueBatch(0, WeightsPlace::WithKeywords, &held)};
    // The checks run first, the pending question is asked only once the phase reads back and fits,
    // and the write comes last. On any failure phaseCount goes back to its count before the add.
    if (!batchesReadBack(batches, "the phase is not added") ||
        (ui.addPhaseSource == 3 && !cifPhaseReadsBack(batches)) ||
        !addedPhaseFits(pending.Source(), batches, projectModel().phases[n - 1].phaseAtomCount) ||
        !pending.DropIfAsked() || !writeAddedPhase(workingCopy, batches)) {          // 9-11
        jobs.phaseCount = n - 1;   // nothing was written
        return;
    }
    // After the write the menus and project are updated, and the new phase opens in the phase
    // editor.
    CallSetPhaseMenuState();                                                        // 12
    UpdateProject(pending);
    ui.editPhaseNumber = n;
    EditPhase();
}

void DeletePhase() {
    const int d = uiRequest().deletePhaseNumber;
    const PendingChangesAnswer pending(PendingCommand::DeletePhase);
    if (pending.Cancelled()) return;
    const std::string workingCopy = trimmed(projectFiles().workingCopyFile);
    if (LoadProjectRecords(pending.Source()) < 1) {                                 // 1
        closeProjectAfterLoadFailure();
        return;
    }
    const bool read = ReadPhaseRecords();                                           // 2, 4, 5
    FreeProjectRecords();                                                           // 6
    JobControls& jobs = jobControls();
    // A project with fewer than two phases is left as it is, without a message.
    if (!read || jobs.phaseCount < 2) return;                                       // 3
    if (d < 1 || d > jobs.phaseCount) {
        ShowMessage("Delete phase", "The project has no phase " + std::to_string(d));
        return;
    }
    const std::string title = trimmed(projectModel().phases[size_t(d - 1)].phaseTitle);
    // An answer of 0 (No) leaves the project untouched.
    if (AskYesNo("Delete phase", "Delete phase " + std::to_string(d) + " (" + title + ") from the project?") == 0)
        return;
    HeldRecords held(pending.Source());
    const PhaseBatches batches = {PhaseKeywordBatch(d, WeightsPlace::WithKeywords, &held),
                                  PhaseValueBatch(d, WeightsPlace::WithKeywords, &held)};
    if (!batchesReadBack(batches, "the phase is not deleted") || !pending.DropIfAsked()) return;
    RecordWrites writes(workingCopy);
    const bool written = writes.Batch(batches.keywords.Lines()) &&                  // 7
                         writes.Batch(batches.values.Lines());                      // 8
    // The count is lowered before JOBT is built, so the line written carries the new count; it is
    // raised again if any write fails.
    --jobs.phaseCount;                                                              // 9
    if (!written || !writes.Replace({JobRecordLine(jobs)}) || !RemoveRunResultRecords(writes)) {
        ++jobs.phaseCount;   // nothing was written
        return;
    }
    // I2 right-justifies d in two columns: phase 3 logs "Phase no.  3 has been deleted".
    WriteLogLine(fixed::formatLine("('Phase no. ',I2,' has been deleted')", d));    // 11
    CallSetPhaseMenuState();                                                        // 12
    UpdateProject(pending);
}

}  // namespace korvane
