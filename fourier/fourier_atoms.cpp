// Add atoms from the Fourier peak file.
#include "fourier/fourier_atoms.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <span>
#include <vector>

#include "app/base/shown_reals.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_read.hpp"
#include "app/base/output_write.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_lines.hpp"
#include "app/base/record_store.hpp"
#include "app/base/record_writes.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "editors/project_model.hpp"
#include "editors/record_values.hpp"
#include "phases/phase_records.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"
#include "plot/redraw.hpp"

namespace korvane {
namespace {

// Identifies the peak grid inside the dialog; a field-changed message whose value equals it means
// the grid's current row may have moved.
constexpr int GRID_PEAKS = 1419;
// The pair (white, blue) marks the chosen row; (black, white) is set back on a row when the choice
// leaves it.
constexpr int COLOUR_WHITE = 0xFFFFFF, COLOUR_BLUE = 0xFF0000, COLOUR_BLACK = 0;
// Atom type given to every peak inserted as an atom.
constexpr int CARBON = 6;

constexpr const char* PEAK_FILE_ERROR = "Error opening Fourier peak file";
// Matches the read layout of readPeaks: 'XYZ' plus 7X fill ten columns, then A4, then 5X plus '1'
// fill six, then three F10 coordinates, so a rewritten file reads back the same way.
constexpr const char* PEAK_LAYOUT = "('XYZ',7X,A4,5X,'1',5F10.5)";

std::string peakFileName() { return OpenProjectOutputName(CommandOutput::FourierPeaks); }

// Cuts the label to LABEL_LENGTH characters or pads it with blanks to that length, so the A4
// fields of the record layouts stay aligned.
std::string label4(const std::string& label) {
    std::string field = label.substr(0, std::min<size_t>(label.size(), LABEL_LENGTH));
    field.resize(LABEL_LENGTH, ' ');
    return field;
}

// F10.4 right-justifies, so the leading blanks are dropped before display; 0.25 formats as "
// 0.2500" and is shown from "0.2500".
std::string cellText(float value) {
    const std::string t = fixed::formatLine("(F10.4)", value);
    return ShownRealText(value, t.substr(t.find_first_not_of(' ')));
}

// Reads the peak lines into the list; false when the file cannot be opened
// (why blank) or holds no peak file (why says so).
bool readPeaks(std::string& why) {
    FourierPeakList& list = fourierPeakList();
    // Cleared before the open, so a failed open leaves an empty list rather than the previous
    // peaks.
    list.peakCount = 0;
    int slot = 0;
    if (OpenOutputToRead(ReadOutput::FourierPeaks, peakFileName(), slot, why) != OutputOpened::Opened) return false;
    SlotGuard guard(slot);
    // Reading stops at MAX_FOURIER_PEAKS lines or at the first line that does not read; later
    // lines are ignored.
    while (list.peakCount < MAX_FOURIER_PEAKS) {
        std::string label;
        float x = 0, y = 0, z = 0;
        if (fixed::readSlot(slot, "(10X,A4,6X,3F10.0)", label, x, y, z) != fixed::READ_OK) break;
        const int n = list.peakCount++;
        label.resize(LABEL_LENGTH, ' ');
        list.peakLabel[n] = label;
        list.peakX[n] = x;
        list.peakY[n] = y;
        list.peakZ[n] = z;
    }
    return true;
}

// peak is 1-based. Atoms from the end of phase 1 onward move up one slot, so phase 1 with 3 atoms
// out of 5 gives at = 3, atoms 3..4 move to 4..5, and the new atom takes slot 3. The caller checks
// that totalAtomCount is below MAX_ATOMS first.
void insertPeakAsAtom(int peak) {
    ProjectModel& model = projectModel();
    const FourierPeakList& list = fourierPeakList();
    const int old = model.totalAtomCount;
    // The min keeps the insert point inside the atoms that exist when phase 1's count exceeds the
    // total.
    const int at = std::min(model.phases[0].phaseAtomCount, old);   // after phase 1's atoms
    ++model.totalAtomCount;
    ++model.phases[0].phaseAtomCount;
    for (int i = old; i > at; --i) model.atoms[i] = model.atoms[i - 1];
    ModelAtom& atom = model.atoms[at];
    atom = ModelAtom{};
    atom.atomLabel = list.peakLabel[peak - 1];
    atom.atomType = CARBON;
    // The first five values go to the XYZ record and the last six to BETA, so this writes the
    // coordinates, two 1.0 values and six zero betas.
    atom.atomValues = {list.peakX[peak - 1], list.peakY[peak - 1], list.peakZ[peak - 1], 1.0f, 1.0f, 0, 0, 0, 0, 0, 0};
    atom.atomFlags = {};
}

void appendAtomLines(RecordLines& atoms, RecordLines& codewords, ModelAtom& a) {
    namespace layout = fourier_atom_layouts;
    // The "X" is stored back into the atom as well as written.
    if (TrimmedLength(a.atomLabel) == 0) a.atomLabel = "X";
    const std::string label = label4(a.atomLabel);
    atoms.Add(layout::XYZ, label, a.atomType, std::span(a.atomValues).first(5), a.atomFlags);
    atoms.AddKeepingDigits(layout::BETA, label, std::span(a.atomValues).last(6));
    codewords.Add(layout::CXYZ, label, std::span(a.atomCodewords).first(5));
    codewords.Add(layout::CBET, label, std::span(a.atomCodewords).last(6));
}

// PHNA of every phase, the atoms with their codewords (atoms after phase 1
// moved up by one, so their codeword records move with them), all or none;
// the e.s.d. records of the last run no longer pair with the atoms and go.
// A value the records cannot hold writes nothing, after its box.
bool writeProject() {
    ProjectModel& model = projectModel();
    const int phases = std::clamp(jobControls().phaseCount, 0, MAX_PHASES);
    const std::string path(TrimRight(projectFiles().workingCopyFile));
    HeldRecords held(path);   // the atoms already there keep every digit they have
    RecordLines phna(&held), atoms(&held), codewords(&held);
    // first is where each phase's atoms start: counts 4 and 2 give atoms 0..3 for phase 1 and 4..5
    // for phase 2; a negative count counts as 0 and the end never passes MAX_ATOMS.
    int first = 0;
    for (int p = 0; p < phases; ++p) {
        const ModelPhase& ph = model.phases[p];
        phna.Add(fourier_atom_layouts::PHNA, ph.phaseAtomCount, PhnaVectorValues(ph));
        const int last = std::min(first + std::max(ph.phaseAtomCount, 0), MAX_ATOMS);
        for (int i = first; i < last; ++i) appendAtomLines(atoms, codewords, model.atoms[i]);
        first = last;
    }
    // Records not counted by any phase follow the counted ones, unchanged.
    for (const std::string& line : UncountedPhaseLines({"PHNA"})) phna.AddLine(line);
    for (ModelAtom& a : model.uncountedAtoms) appendAtomLines(atoms, codewords, a);
    for (const std::string& line : model.unmatchedValueLines) atoms.AddLine(line);
    for (const std::string& line : model.unmatchedCodewordLines) codewords.AddLine(line);
    // All three sets are checked before anything is written; the first that does not read back
    // shows its refusal and stops the write.
    for (const RecordLines* lines : {&phna, &atoms, &codewords}) {
        if (lines->ReadsBack()) continue;
        ShowMessage("Error", lines->Refusal() + "; no atom is added");
        return false;
    }
    RecordWrites writes(path);
    // The && chain stops at the first batch that fails, and RemoveRunResultRecords runs only after
    // all three succeed.
    return writes.Batch(phna.Lines()) && writes.Batch(atoms.Lines()) && writes.Batch(codewords.Lines()) &&
           RemoveRunResultRecords(writes);
}

// The peak file without the chosen peak, as a new version of the file; false
// when it cannot be opened or written (a failed write keeps the old file),
// with the log line.
bool rewritePeakFile(CommandOutputFile& peakFile, int chosen) {
    const FourierPeakList& list = fourierPeakList();
    if (!peakFile.Open()) {
        WriteLogLine(PEAK_FILE_ERROR);
        return false;
    }
    // Peaks are 1-based here; every peak but the chosen one is written back with 0.1 and 1.0 as
    // its last two values.
    for (int n = 1; n <= list.peakCount; ++n) {
        if (n == chosen) continue;
        WriteSlotLine(peakFile.Slot(), fixed::formatLine(PEAK_LAYOUT, list.peakLabel[n - 1], list.peakX[n - 1],
                                                         list.peakY[n - 1], list.peakZ[n - 1], 0.1f, 1.0f));
    }
    return peakFile.PutInPlace();
}

}  // namespace

FourierPeakList& fourierPeakList() {
    static FourierPeakList list;
    return list;
}

void ShowFourierPeaksDialog() {
    FourierPeakList& list = fourierPeakList();
    UiRequest& ui = uiRequest();
    kit::Backend& kit = kit::backend();
    // Both are cleared before the dialog opens, so a dialog that fails to open reads as cancelled.
    ui.dialogExitCode = 0;                                                          // 1
    list.selectedPeak = 0;
    const int n = std::min(list.peakCount, MAX_FOURIER_PEAKS);
    const int dialog = kit.OpenDialog(DIALOG_FOURIER_PEAKS, kit::DialogMode::SemiModal);   // 2
    if (dialog < 0) return;
    // The grid always has MAX_FOURIER_PEAKS rows; rows past n stay empty.
    kit.SetGridRows(dialog, GRID_PEAKS, MAX_FOURIER_PEAKS);
    for (int row = 1; row <= n; ++row) {                                            // 3
        kit.SetGridCell(dialog, GRID_PEAKS, row, 1, TrimRight(list.peakLabel[row - 1]));
        kit.SetGridCell(dialog, GRID_PEAKS, row, 2, cellText(list.peakX[row - 1]));
        kit.SetGridCell(dialog, GRID_PEAKS, row, 3, cellText(list.peakY[row - 1]));
        kit.SetGridCell(dialog, GRID_PEAKS, row, 4, cellText(list.peakZ[row - 1]));
    }
    // Row 1 starts highlighted, so Add pressed without moving chooses peak 1.
    int current = 1;                                                                // 4
    kit.SetGridRowColours(dialog, GRID_PEAKS, current, COLOUR_WHITE, COLOUR_BLUE);
    // Only closing, Cancel or Add leaves the loop; other messages just move the highlight.
    for (;;) {                                                                      // 5
        const kit::Message m = NextDialogMessageRedrawing(dialog);
        if (m.type == kit::MSG_CLOSE_REQUEST) break;
        if (m.type == kit::MSG_PUSH_BUTTON && m.value == kit::DIALOG_CANCEL) break;
        if (m.type == kit::MSG_PUSH_BUTTON && m.value == kit::DIALOG_OK) {
            ui.dialogExitCode = 1;
            break;
        }
        if (m.type == kit::MSG_FIELD_CHANGED && m.value == GRID_PEAKS) {
            const int row = kit.GridCurrentRow(dialog, GRID_PEAKS);
            if (row < 1) continue;
            // The old row is painted back before the new one is highlighted, so one row at a time
            // is marked.
            kit.SetGridRowColours(dialog, GRID_PEAKS, current, COLOUR_BLACK, COLOUR_WHITE);
            kit.SetGridRowColours(dialog, GRID_PEAKS, row, COLOUR_WHITE, COLOUR_BLUE);
            current = row;
        }
    }
    // An empty row beyond the peaks stands for no peak.
    if (ui.dialogExitCode == 1 && current <= n) list.selectedPeak = current;       // 6
    kit.CloseDialog(dialog);
}

void AddFourierAtoms() {
    FourierPeakList& list = fourierPeakList();
    std::string why;
    // A blank reason means the open failed, logged with the generic text; any other reason is also
    // shown in a message box.
    if (!readPeaks(why)) {                                                          // 1, 2
        if (!why.empty()) ShowMessage("Error", why);
        WriteLogLine(why.empty() ? PEAK_FILE_ERROR : why);
        return;
    }
    if (list.peakCount == 0) {                                                      // 3
        WriteLogLine("No atoms read");
        return;
    }
    ShowFourierPeaksDialog();                                                       // 4
    // Cancel, or Add on an empty row, ends here with no file touched.
    if (list.selectedPeak < 1) return;
    // The peak file is rewritten after the atom is added: what stands at its
    // name is looked at before either is written, and held until it is done.
    CommandOutputFile peakFile(CommandOutput::FourierPeaks, peakFileName());
    if (peakFile.Refused()) return;
    // A count below one means the project records did not load.
    if (LoadProjectRecords(TrimRight(projectFiles().workingCopyFile)) < 1) {        // 5
        std::cerr << " Error opening parfile " << std::endl;
        return;
    }
    // The records are freed whether or not they read, before the result is acted on.
    const bool read = ReadPhaseRecords();                                           // 6-8
    FreeProjectRecords();                                                           // 9
    if (!read) return;
    // Checked before insertPeakAsAtom, which writes into the slot at index totalAtomCount.
    if (projectModel().totalAtomCount >= MAX_ATOMS) {
        ShowMessage("Add atoms", "The project already holds 500 atoms, the most it can hold");
        return;
    }
    insertPeakAsAtom(list.selectedPeak);                                            // 10
    if (!writeProject()) return;                                                    // 11, 12
    // Runs only after the project is written; when it fails the project already holds the new atom
    // while the peak stays in the file.
    if (!rewritePeakFile(peakFile, list.selectedPeak)) return;                      // 13
    WriteLogLine("One atom added to phase 1");                                      // 14
}

}  // namespace korvane
