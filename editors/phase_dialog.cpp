// The phase dialog. While it is open the atoms live in the grid (with their
// flags and the position they were shown at carried alongside the rows) and
// the other values in the fields; the project model changes at opening
// (values the profile rules out), and at closing with OK or a run
// button, when the flags of every row whose position, symbol or cell changed
// are worked out again.
#include "editors/phase_dialog.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/cell_geometry.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "crystal/laue_class.hpp"
#include "crystal/space_group_parser.hpp"
#include "crystal/symbol_record.hpp"
#include "editors/atom_dialogs.hpp"
#include "editors/dialog_fields.hpp"
#include "editors/origin_change.hpp"
#include "editors/project_model.hpp"
#include "editors/record_values.hpp"
#include "editors/restraints_dialog.hpp"
#include "editors/site_symmetry.hpp"

namespace korvane {
namespace {

constexpr int DIALOG_PHASE = 113;
constexpr int FIELD_TITLE = 1227, FIELD_SPACE_GROUP = 1228;
constexpr int FIELD_SCALE = 1229, FIELD_SCALE_CW = 1230, FIELD_OVERALL_B = 1231, FIELD_OVERALL_B_CW = 1232;
constexpr int FIELD_ASYMMETRY = 1233, FIELD_ASYMMETRY_CW = 1234;
constexpr std::array<int, 3> FIELD_VOIGT = {1235, 1236, 1237};
constexpr int FIELD_FORMULA_WEIGHT = 1238, FIELD_MULT = 1239, FIELD_VOLUME = 1240, FIELD_DENSITY = 1241;
constexpr std::array<int, 6> FIELD_CELL = {1242, 1246, 1250, 1243, 1247, 1251};
constexpr std::array<int, 6> FIELD_CELL_CW = {1244, 1248, 1252, 1245, 1249, 1253};
// u, v, w, right u, right v, right w, strain, size
constexpr std::array<int, 8> FIELD_WIDTHS = {1254, 1258, 1262, 1255, 1259, 1263, 1266, 1268};
constexpr std::array<int, 8> FIELD_WIDTHS_CW = {1256, 1260, 1264, 1257, 1261, 1265, 1267, 1269};
// g1, g2, g3, right g1, right g2, right g3
constexpr std::array<int, 6> FIELD_SHAPES = {1270, 1274, 1278, 1271, 1275, 1279};
constexpr std::array<int, 6> FIELD_SHAPES_CW = {1272, 1276, 1280, 1273, 1277, 1281};
constexpr std::array<int, 6> FIELD_VECTORS = {1282, 1283, 1284, 1287, 1288, 1289};
constexpr int FIELD_PAR1 = 1285, FIELD_PAR1_CW = 1286, FIELD_PAR2 = 1290, FIELD_PAR2_CW = 1291;
constexpr int GRID_ATOMS = 1292;
constexpr int BUTTON_EDIT = 1306, BUTTON_ADD = 1307, BUTTON_MOVE_COPY = 1308, BUTTON_DELETE = 1309;
constexpr int BUTTON_CHANGE_ORIGIN = 1303, BUTTON_RESET_SOF = 1304, BUTTON_RESET_SOF_FLAGS = 1305;
constexpr int BUTTON_RESTRAINTS = 1310, BUTTON_DEF_MIN = 1435;
constexpr int BUTTON_REFINE = 1036, BUTTON_COMPARE = 1035, BUTTON_CALCULATE = 1037;

constexpr int PROFILE_SPLIT = 6, PROFILE_AXIAL = 7;
constexpr float AVOGADRO_FACTOR = 0.6023f;

// Grid columns from 1: label, type, values 1-5, codewords 1-5, values 6-11, codewords 6-11.
constexpr int COLUMN_LABEL = 1, COLUMN_TYPE = 2;
int valueColumn(int k) { return k < 5 ? 3 + k : 13 + (k - 5); }
int codewordColumn(int k) { return k < 5 ? 8 + k : 19 + (k - 5); }
constexpr int VALUE_DECIMALS = 5;      // f8.5 columns
constexpr int CODEWORD_DECIMALS = 2;   // f6.2 and f5.2 columns

std::string padded20(std::string text) {
    text.resize(SPACE_GROUP_LENGTH, ' ');
    return text;
}

// The Laue class and origin choice of a symbol as every reader reads it (a
// compact symbol spaced, its note left out); one that does not read as typed.
int laueOf(const std::string& symbol) {
    std::string copy = padded20(crystal::SymbolOfRecord(symbol));
    return static_cast<int>(crystal::GetLaueClass(copy));
}

int originChoiceOf(const std::string& symbol) { return GetOriginChoiceIndex(crystal::SymbolOfRecord(symbol)); }

// The code that sets the cell fields of a symbol. A symbol on rhombohedral
// axes ("R -3 M R", "R 3 2 :R") has a = b = c and alpha = beta = gamma, which
// the hexagonal axes' rule of its Laue class would overwrite with gamma 120:
// its fields are left free, as the triclinic code leaves them.
int cellFieldsCode(const std::string& symbol) {
    const crystal::SymbolRecord r = ReadSpaceGroupData(symbol);
    const size_t first = symbol.find_first_not_of(' ');
    const bool latticeR = first != std::string::npos && std::toupper(static_cast<unsigned char>(symbol[first])) == 'R';
    if (latticeR && r.mark == "R") return static_cast<int>(crystal::LaueCode::Triclinic);
    return laueOf(symbol);
}

// What a grid row carries besides its 24 cells: the atom's flags, and the
// position the row showed when the dialog opened (none for a new row). Rows
// that still show that position in an unchanged symbol and cell keep their
// flags; the others get new ones at closing.
struct RowInfo {
    std::array<int, 4> flags{1, 0, 0, 0};
    std::optional<std::array<float, 3>> shownPosition;
};

struct GridRow {
    ModelAtom atom;
    RowInfo info;
};

// Strain is the fcc stacking faults' parameter: F m -3 m however it is typed.
bool allowsStrain(const std::string& symbol) {
    std::string s = padded20(crystal::SymbolOfRecord(symbol));
    crystal::NormaliseCubicSymbol(s);
    return Trimmed(s) == "F M 3 M";
}

class PhaseDialog {
public:
    PhaseDialog()
        : p_(std::clamp(uiRequest().editPhaseNumber, 1, MAX_PHASES)),
          d_(DIALOG_PHASE, kit::DialogMode::SemiModal) {}

    void Run() {
        open();
        loop();
    }

private:
    ModelPhase& phase() { return projectModel().phases[p_ - 1]; }

    void open() {
        ProjectModel& model = projectModel();
        ModelPhase& ph = phase();
        const JobControls& j = jobControls();
        first_ = FirstAtomOfPhase(p_);
        n_ = std::clamp(ph.phaseAtomCount, 0, MAX_EDITOR_ATOM_ROWS);
        n_ = std::min(n_, std::max(MAX_ATOMS - first_, 0));

        d_.SetGridRows(GRID_ATOMS, n_);
        d_.PutText(FIELD_TITLE, Trimmed(ph.phaseTitle));
        d_.PutReal(FIELD_SCALE, ph.scaleFactor, 7);
        d_.PutReal(FIELD_SCALE_CW, ph.scaleCodeword, 2);
        d_.PutReal(FIELD_OVERALL_B, ph.overallB, 5);
        d_.PutReal(FIELD_OVERALL_B_CW, ph.overallBCodeword, 2);
        for (int k = 0; k < 3; ++k) d_.PutReal(FIELD_VOIGT[k], ph.voigtVector[k], 1);
        d_.PutReal(FIELD_FORMULA_WEIGHT, ph.formulaWeight);
        d_.PutInteger(FIELD_MULT, ph.phaseMult);
        const float volume = ComputeCellVolume(ph.cell);
        d_.PutReal(FIELD_VOLUME, volume);
        d_.PutReal(FIELD_DENSITY, ph.formulaWeight / volume / AVOGADRO_FACTOR);
        for (int f : {FIELD_FORMULA_WEIGHT, FIELD_MULT, FIELD_VOLUME, FIELD_DENSITY}) d_.Enable(f, false);

        d_.PutText(FIELD_SPACE_GROUP, Trimmed(ph.spaceGroup));
        for (int k = 0; k < 6; ++k) {
            d_.PutReal(FIELD_CELL[k], ph.cell[k], 5);
            d_.PutReal(FIELD_CELL_CW[k], ph.cellCodewords[k], 2);
        }
        SetCellFieldStates(d_, cellFieldsCode(ph.spaceGroup));
        model.originChoiceIndex = originChoiceOf(ph.spaceGroup);
        d_.Enable(BUTTON_CHANGE_ORIGIN, model.originChoiceIndex >= 1);

        for (int k = 0; k < 6; ++k) d_.PutReal(FIELD_VECTORS[k], ph.orientationVectors[k], 1);
        d_.PutReal(FIELD_PAR1, ph.orientationParameter1);
        d_.PutReal(FIELD_PAR1_CW, ph.orientationParameter1Codeword, 2);
        d_.PutReal(FIELD_PAR2, ph.orientationParameter2);
        d_.PutReal(FIELD_PAR2_CW, ph.orientationParameter2Codeword, 2);

        applyProfileRules(j.profileCode);
        d_.PutReal(FIELD_ASYMMETRY, ph.asymmetryCorrection, 5);
        d_.PutReal(FIELD_ASYMMETRY_CW, ph.asymmetryCodeword, 2);
        for (int k = 0; k < 8; ++k) {
            d_.PutReal(FIELD_WIDTHS[k], ph.halfWidths[k], 5);
            d_.PutReal(FIELD_WIDTHS_CW[k], ph.halfWidthCodewords[k], 2);
        }
        for (int k = 0; k < 6; ++k) {
            d_.PutReal(FIELD_SHAPES[k], ph.peakShapes[k], 5);
            d_.PutReal(FIELD_SHAPES_CW[k], ph.peakShapeCodewords[k], 2);
        }

        for (int r = 1; r <= n_; ++r) {
            ModelAtom& atom = model.atoms[first_ + r - 1];
            if (atom.atomType < 1) atom.atomType = 1;
            if (!writeRow(r, atom)) LogKitError(1);
            rows_.push_back({atom.atomFlags, shownPosition(r)});
        }
        openedSymbol_ = Trimmed(d_.GetText(FIELD_SPACE_GROUP));
        openedStrain_ = {ph.halfWidths[6], ph.halfWidthCodewords[6]};
        for (int k = 0; k < 6; ++k) openedCell_[k] = d_.GetReal(FIELD_CELL[k]);
        if (projectFiles().rawDataPresent == 0) {
            d_.Enable(BUTTON_REFINE, false);
            d_.Enable(BUTTON_COMPARE, false);
        }
        highlighted_ = 1;
        d_.ColourRow(GRID_ATOMS, highlighted_, true);
    }

    // Values that the profile code rules out become 0 in the model before
    // the fields are filled, and their fields are disabled. The strain of a
    // symbol that rules it out is disabled but kept, as the size, which is
    // not edited here: a run reads both for every group.
    void applyProfileRules(int profile) {
        ModelPhase& ph = phase();
        d_.Enable(FIELD_WIDTHS[7], false);
        d_.Enable(FIELD_WIDTHS_CW[7], false);
        if (profile != PROFILE_SPLIT) {
            for (int k = 3; k < 6; ++k) {
                ph.halfWidths[k] = ph.halfWidthCodewords[k] = 0.0f;
                ph.peakShapes[k] = ph.peakShapeCodewords[k] = 0.0f;
                for (int f : {FIELD_WIDTHS[k], FIELD_WIDTHS_CW[k], FIELD_SHAPES[k], FIELD_SHAPES_CW[k]})
                    d_.Enable(f, false);
            }
        }
        if (profile == PROFILE_SPLIT || profile == PROFILE_AXIAL) {
            ph.asymmetryCorrection = ph.asymmetryCodeword = 0.0f;
            d_.Enable(FIELD_ASYMMETRY, false);
            d_.Enable(FIELD_ASYMMETRY_CW, false);
        }
        if (profile == 3 || profile == 5) {
            ph.peakShapes[2] = ph.peakShapeCodewords[2] = 0.0f;
            d_.Enable(FIELD_SHAPES[2], false);
            d_.Enable(FIELD_SHAPES_CW[2], false);
        }
        if (!allowsStrain(ph.spaceGroup)) {
            d_.Enable(FIELD_WIDTHS[6], false);
            d_.Enable(FIELD_WIDTHS_CW[6], false);
        }
    }

    bool writeRow(int r, const ModelAtom& atom) {
        bool ok = d_.PutCell(GRID_ATOMS, r, COLUMN_LABEL, Trimmed(atom.atomLabel));
        ok = d_.PutCellInteger(GRID_ATOMS, r, COLUMN_TYPE, atom.atomType) && ok;
        for (int k = 0; k < ATOM_VALUES; ++k) {
            ok = d_.PutCellReal(GRID_ATOMS, r, valueColumn(k), atom.atomValues[k], VALUE_DECIMALS) && ok;
            ok = d_.PutCellReal(GRID_ATOMS, r, codewordColumn(k), atom.atomCodewords[k], CODEWORD_DECIMALS) && ok;
        }
        return ok;
    }

    std::array<float, 3> shownPosition(int r) {
        return {d_.GetCellReal(GRID_ATOMS, r, valueColumn(0)), d_.GetCellReal(GRID_ATOMS, r, valueColumn(1)),
                d_.GetCellReal(GRID_ATOMS, r, valueColumn(2))};
    }

    ModelAtom readRow(int r) {
        ModelAtom atom;
        atom.atomLabel = Trimmed(d_.GetCell(GRID_ATOMS, r, COLUMN_LABEL));   // refused at OK when too long
        atom.atomType = d_.GetCellInteger(GRID_ATOMS, r, COLUMN_TYPE);
        for (int k = 0; k < ATOM_VALUES; ++k) {
            atom.atomValues[k] = d_.GetCellReal(GRID_ATOMS, r, valueColumn(k));
            atom.atomCodewords[k] = d_.GetCellReal(GRID_ATOMS, r, codewordColumn(k));
        }
        atom.atomFlags = rows_[r - 1].flags;
        return atom;
    }

    std::vector<GridRow> readRows() {
        std::vector<GridRow> rows;
        for (int r = 1; r <= n_; ++r) rows.push_back({readRow(r), rows_[r - 1]});
        return rows;
    }

    // Puts rows into the grid in place of its n rows; the atom sequence of
    // the phase has changed.
    void writeRows(const std::vector<GridRow>& rows) {
        for (int r = int(rows.size()) + 1; r <= n_; ++r)
            for (int c = 1; c <= 24; ++c) d_.PutCell(GRID_ATOMS, r, c, "");
        n_ = int(rows.size());
        d_.SetGridRows(GRID_ATOMS, n_);
        rows_.clear();
        for (int r = 1; r <= n_; ++r) {
            writeRow(r, rows[r - 1].atom);
            rows_.push_back(rows[r - 1].info);
        }
        rearranged_ = true;
    }

    // Room for k more rows in the grid and in the atom sequence.
    bool canGrow(int k) {
        const int total = projectModel().totalAtomCount - phase().phaseAtomCount + n_;
        if (n_ + k <= MAX_EDITOR_ATOM_ROWS && total + k <= MAX_ATOMS) return true;
        ShowMessage("Error", "No room for more atoms");
        return false;
    }

    void loop() {
        for (;;) {
            kit::Message m = d_.Next();
            if (m.type == kit::MSG_CLOSE_REQUEST) return;
            if (m.type == kit::MSG_FIELD_CHANGED) {
                if (m.value == GRID_ATOMS) moveHighlight();
                else if (m.value == FIELD_SPACE_GROUP) symbolChanged();
            } else if (m.type == kit::MSG_PUSH_BUTTON) {
                if (onButton(m.value)) return;
            }
        }
    }

    void moveHighlight() {
        d_.ColourRow(GRID_ATOMS, highlighted_, false);
        highlighted_ = d_.CurrentRow(GRID_ATOMS);
        d_.ColourRow(GRID_ATOMS, highlighted_, true);
    }

    // A new symbol that rules strain out sets it to 0; the symbol the
    // dialog opened with (typed again) brings back the strain it was read with.
    void symbolChanged() {
        const std::string symbol = d_.GetText(FIELD_SPACE_GROUP);
        SetCellFieldStates(d_, cellFieldsCode(symbol));
        ProjectModel& model = projectModel();
        model.originChoiceIndex = originChoiceOf(symbol);
        d_.Enable(BUTTON_CHANGE_ORIGIN, model.originChoiceIndex >= 1);
        const bool strain = allowsStrain(symbol);
        d_.Enable(FIELD_WIDTHS[6], strain);
        d_.Enable(FIELD_WIDTHS_CW[6], strain);
        if (!strain) {
            const std::array<float, 2> kept =
                Trimmed(symbol) == openedSymbol_ ? openedStrain_ : std::array<float, 2>{0.0f, 0.0f};
            d_.PutReal(FIELD_WIDTHS[6], kept[0], 5);
            d_.PutReal(FIELD_WIDTHS_CW[6], kept[1], 2);
            phase().halfWidths[6] = kept[0];
            phase().halfWidthCodewords[6] = kept[1];
        }
    }

    // True when the button closes the dialog.
    bool onButton(int id) {
        JobControls& j = jobControls();
        switch (id) {
        case kit::DIALOG_CANCEL: uiRequest().dialogExitCode = 0; return true;
        case kit::DIALOG_OK:
        case BUTTON_CALCULATE:
        case BUTTON_COMPARE:
        case BUTTON_REFINE:
            if (!labelsFit() || !symbolReads()) return false;
            if (id == BUTTON_CALCULATE) j.jobCode = JobCodeForCalculate(j.jobCode);
            if (id == BUTTON_COMPARE) j.jobCode = JobCodeForCompare(j.jobCode);
            if (id == BUTTON_REFINE) j.jobCode = JobCodeForRefine(j.jobCode);
            close(id == kit::DIALOG_OK ? 1 : 2);
            return true;
        case BUTTON_RESTRAINTS: ShowRestraintsDialog(); break;
        case BUTTON_EDIT: editAtom(); break;
        case BUTTON_ADD: addAtom(); break;
        case BUTTON_MOVE_COPY: moveCopyAtoms(); break;
        case BUTTON_DELETE: deleteAtoms(); break;
        case BUTTON_RESET_SOF:
            for (int r = 1; r <= std::min(n_, MAX_EDITOR_ATOM_ROWS); ++r) d_.PutCellReal(GRID_ATOMS, r, 6, 1.0f, 5);
            break;
        case BUTTON_RESET_SOF_FLAGS:
            for (int r = 1; r <= std::min(n_, MAX_EDITOR_ATOM_ROWS); ++r) d_.PutCellReal(GRID_ATOMS, r, 11, 0.0f, 2);
            break;
        case BUTTON_CHANGE_ORIGIN: changeOrigin(); break;
        case BUTTON_DEF_MIN: putMinimumWidths(); break;
        default: break;
        }
        return false;
    }

    // False, after a box naming the row, when the label of a row cannot
    // stand in the atom records as it is typed; the dialog stays open.
    bool labelsFit() {
        for (int r = 1; r <= n_; ++r) {
            const std::string refusal = TypedLabelRefusal(readRow(r).atomLabel, LABEL_LENGTH);
            if (refusal.empty()) continue;
            ShowMessage("Error", "Atom in row " + std::to_string(r) + ": " + refusal);
            return false;
        }
        return true;
    }

    // False, after a box naming SPGR and why, when the symbol typed, with
    // the note the record holds after it, is not read as the run reads it:
    // the dialog stays open, nothing is written and no site integer is
    // worked out from it. The symbol the dialog opened with was read then.
    bool symbolReads() {
        const std::string typed = Trimmed(d_.GetText(FIELD_SPACE_GROUP));
        if (typed == openedSymbol_) return true;
        if (typed.find_first_not_of(' ') == std::string::npos) {
            ShowMessage("Error", "SPGR is blank: type a space-group symbol");
            return false;
        }
        const crystal::SymbolRecord alone = ReadSpaceGroupData(typed);
        if (alone.status != crystal::SymbolRecordStatus::Read) {
            ShowMessage("Error", "SPGR " + typed + ": " + alone.refusal);
            return false;
        }
        const std::string note = phase().spaceGroupNote;
        const std::string record = Trimmed(typed + note);
        if (record.size() > RECORD_LINE_LENGTH - 10) {   // the data of a record line: columns 11-256
            ShowMessage("Error", "SPGR: the symbol and the note after it take " + std::to_string(record.size()) +
                                     " columns, more than the " + std::to_string(RECORD_LINE_LENGTH - 10) +
                                     " a record holds");
            return false;
        }
        if (note.empty()) return true;
        const crystal::SymbolRecord withNote = ReadSpaceGroupData(record);
        const std::string kept = " (the note after the symbol is the record's own: Edit all changes it)";
        if (withNote.status != crystal::SymbolRecordStatus::Read) {
            ShowMessage("Error", "SPGR " + record + ": " + withNote.refusal + kept);
            return false;
        }
        if (withNote.symbol != alone.symbol || withNote.mark != alone.mark) {
            ShowMessage("Error", "SPGR " + record + ": the note after the symbol would be read as part of it (" +
                                     Trimmed(withNote.shown) + ")" + kept);
            return false;
        }
        return true;
    }

    void editAtom() {
        const int r = d_.CurrentRow(GRID_ATOMS);
        if (r < 1 || r > n_) return;
        ModelAtom atom = readRow(r);
        ShowEditAtomDialog(atom);
        if (uiRequest().dialogExitCode == 1) writeRow(r, atom);
    }

    void addAtom() {
        ModelAtom atom;   // "H", type 1, sof 1.0, B 1.0, codewords 0
        ShowAddAtomDialog(atom);
        if (uiRequest().dialogExitCode == 0 || !canGrow(1)) return;
        const int r = std::clamp(d_.CurrentRow(GRID_ATOMS), 1, n_ + 1);
        std::vector<GridRow> rows = readRows();
        rows.insert(rows.begin() + (r - 1), GridRow{atom, RowInfo{}});
        writeRows(rows);
    }

    // The "to position" values that move rows first..last: those before the
    // block, and those more than one row after it up to the last row.
    std::string movingPositions(int first, int last) const {
        auto range = [](int a, int b) { return a == b ? std::to_string(a) : std::to_string(a) + " to " + std::to_string(b); };
        std::string ranges;
        if (first > 1) ranges = range(1, first - 1);
        if (last + 2 <= n_) ranges += (ranges.empty() ? "" : " or ") + range(last + 2, n_);
        return ranges.empty() ? "; no other position moves them"
                              : "; a \"to position\" of " + ranges + " moves them";
    }

    // Move or Copy of a block of rows; one that would leave the rows as they
    // are says why in a box.
    void moveCopyAtoms() {
        int first = d_.CurrentRow(GRID_ATOMS), last = 0, target = 0;
        ShowMoveCopyAtomsDialog(first, last, target);
        const int code = uiRequest().dialogExitCode;
        if (code == 0) return;
        const std::string nothing = code == 1 ? "Nothing moved: " : "Nothing copied: ";
        if (target <= 0) {
            ShowMessage("Warning", nothing + "\"to position\" is " + std::to_string(target) +
                                       "; give the row the atoms are to stand before");
            return;
        }
        if (last == 0 || first > last) {
            ShowMessage("Warning", nothing + "\"through\" row " + std::to_string(last) +
                                       " lies before the first row " + std::to_string(first));
            return;
        }
        const bool beyond = target > n_;
        target = std::min(target, n_);   // a target beyond the last row acts as the last
        first = std::max(first, 1);
        last = std::min(last, n_);
        if (target < 1 || first > last) {
            ShowMessage("Warning", nothing + "the phase has " + std::to_string(n_) + " atom rows");
            return;
        }
        std::vector<GridRow> rows = readRows();
        std::vector<GridRow> block(rows.begin() + (first - 1), rows.begin() + last);
        if (code == 1) {
            if (target >= first && target <= last + 1) {   // the block would stay where it is
                ShowMessage("Warning", nothing + "rows " + std::to_string(first) + " to " + std::to_string(last) +
                                           " would stay where they are" +
                                           (beyond ? " (a position beyond the last row counts as the last)" : "") +
                                           movingPositions(first, last));
                return;
            }
            rows.erase(rows.begin() + (first - 1), rows.begin() + last);
            const int before = target > last ? target - 1 - int(block.size()) : target - 1;
            rows.insert(rows.begin() + before, block.begin(), block.end());
        } else {
            if (!canGrow(int(block.size()))) return;
            rows.insert(rows.begin() + (target - 1), block.begin(), block.end());
        }
        writeRows(rows);
    }

    void deleteAtoms() {
        int first = d_.CurrentRow(GRID_ATOMS), last = 0;
        ShowDeleteAtomsDialog(first, last);
        if (uiRequest().dialogExitCode == 0 || first > last) return;
        first = std::max(first, 1);
        last = std::min(last, n_);
        if (first > last) return;
        std::vector<GridRow> rows = readRows();
        rows.erase(rows.begin() + (first - 1), rows.begin() + last);
        writeRows(rows);
    }

    void changeOrigin() {
        ProjectModel& model = projectModel();
        model.originShift = GetOriginShift(model.originChoiceIndex);
        ShowChangeOriginDialog();
        if (uiRequest().dialogExitCode != 1) return;
        for (int r = 1; r <= n_; ++r)
            for (int k = 0; k < 3; ++k) {
                float v = d_.GetCellReal(GRID_ATOMS, r, valueColumn(k)) + model.originShift[k];
                d_.PutCellReal(GRID_ATOMS, r, valueColumn(k), v, 5);
            }
    }

    void putMinimumWidths() {
        const Preferences& pref = preferences();
        const std::array<float, 3> minimum = {pref.minU, pref.minV, pref.minW};
        for (int k = 0; k < 3; ++k) {
            d_.PutReal(FIELD_WIDTHS[k], minimum[k], 5);
            if (jobControls().profileCode == PROFILE_SPLIT) d_.PutReal(FIELD_WIDTHS[k + 3], minimum[k], 5);
        }
    }

    void close(int exitCode) {
        uiRequest().dialogExitCode = exitCode;
        ModelPhase& ph = phase();
        ph.phaseTitle = Trimmed(d_.GetText(FIELD_TITLE).substr(0, std::min<size_t>(PHASE_TITLE_LENGTH, 256)));
        ph.scaleFactor = d_.GetReal(FIELD_SCALE);
        ph.scaleCodeword = d_.GetReal(FIELD_SCALE_CW);
        ph.overallB = d_.GetReal(FIELD_OVERALL_B);
        ph.overallBCodeword = d_.GetReal(FIELD_OVERALL_B_CW);
        for (int k = 0; k < 3; ++k) ph.voigtVector[k] = d_.GetReal(FIELD_VOIGT[k]);
        // A symbol typed anew keeps the record's note after it.
        const std::string symbol = Trimmed(d_.GetText(FIELD_SPACE_GROUP));
        if (symbol != openedSymbol_) SetSpaceGroupRecord(ph, symbol + ph.spaceGroupNote);
        SetCellFieldStates(d_, cellFieldsCode(ph.spaceGroup));
        for (int k = 0; k < 6; ++k) {
            ph.cell[k] = d_.GetReal(FIELD_CELL[k]);
            ph.cellCodewords[k] = d_.GetReal(FIELD_CELL_CW[k]);
        }
        for (int k = 0; k < 6; ++k) ph.orientationVectors[k] = d_.GetReal(FIELD_VECTORS[k]);
        ph.orientationParameter1 = d_.GetReal(FIELD_PAR1);
        ph.orientationParameter1Codeword = d_.GetReal(FIELD_PAR1_CW);
        ph.orientationParameter2 = d_.GetReal(FIELD_PAR2);
        ph.orientationParameter2Codeword = d_.GetReal(FIELD_PAR2_CW);
        ph.asymmetryCorrection = d_.GetReal(FIELD_ASYMMETRY);
        ph.asymmetryCodeword = d_.GetReal(FIELD_ASYMMETRY_CW);
        for (int k = 0; k < 8; ++k) {
            ph.halfWidths[k] = d_.GetReal(FIELD_WIDTHS[k]);
            ph.halfWidthCodewords[k] = d_.GetReal(FIELD_WIDTHS_CW[k]);
        }
        if (symbol != openedSymbol_ && !allowsStrain(ph.spaceGroup))   // a new symbol that rules strain out
            ph.halfWidths[6] = ph.halfWidthCodewords[6] = 0.0f;
        for (int k = 0; k < 6; ++k) {
            ph.peakShapes[k] = d_.GetReal(FIELD_SHAPES[k]);
            ph.peakShapeCodewords[k] = d_.GetReal(FIELD_SHAPES_CW[k]);
        }
        storeAtoms();
    }

    // The grid rows become the phase's atoms; the atoms of the later phases
    // move with the change of the count. Atoms of a phase beyond the grid's
    // 200 rows stay after the rows. Flags that no longer belong to their
    // position are worked out again from the symbol and cell as read back.
    void storeAtoms() {
        ProjectModel& model = projectModel();
        ModelPhase& ph = phase();
        const int oldCount = std::clamp(ph.phaseAtomCount, 0, MAX_ATOMS - first_);
        const int total = std::clamp(model.totalAtomCount, first_ + oldCount, MAX_ATOMS);
        const std::vector<GridRow> rows = readRows();
        const bool symmetryChanged = symmetryChangedSinceOpening();
        std::vector<ModelAtom> atoms;
        std::vector<size_t> stale;
        for (const GridRow& row : rows) {
            if (symmetryChanged || !row.info.shownPosition ||
                *row.info.shownPosition != std::array<float, 3>{row.atom.atomValues[0], row.atom.atomValues[1],
                                                                row.atom.atomValues[2]})
                stale.push_back(atoms.size());
            atoms.push_back(row.atom);
        }
        for (int i = first_ + std::min(oldCount, MAX_EDITOR_ATOM_ROWS); i < first_ + oldCount; ++i) {
            if (symmetryChanged) stale.push_back(atoms.size());
            atoms.push_back(model.atoms[i]);
        }
        std::vector<ModelAtom> renewed;
        for (size_t i : stale) renewed.push_back(atoms[i]);
        ph.phaseAtomCount = int(atoms.size());
        SetSiteFlags(p_, renewed);
        for (size_t k = 0; k < stale.size(); ++k) atoms[stale[k]].atomFlags = renewed[k].atomFlags;

        std::vector<ModelAtom> later(model.atoms.begin() + first_ + oldCount, model.atoms.begin() + total);
        const int newTotal = std::min<int>(first_ + int(atoms.size()) + int(later.size()), MAX_ATOMS);
        int slot = first_;
        for (const ModelAtom& a : atoms) {
            if (slot >= MAX_ATOMS) break;
            ModelAtom& target = model.atoms[slot++];
            target.atomLabel = a.atomLabel;
            target.atomType = a.atomType;
            target.atomValues = a.atomValues;
            target.atomCodewords = a.atomCodewords;
            target.atomFlags = a.atomFlags;
        }
        for (const ModelAtom& a : later) {
            if (slot >= MAX_ATOMS) break;
            model.atoms[slot++] = a;
        }
        model.totalAtomCount = newTotal;
        if (rearranged_) model.atomSequenceChanged = true;
    }

    // The symbol or a cell value differs from what the dialog showed when it
    // opened (the cell read back after the symbol's field states are set).
    bool symmetryChangedSinceOpening() {
        if (Trimmed(phase().spaceGroup) != openedSymbol_) return true;
        for (int k = 0; k < 6; ++k)
            if (phase().cell[k] != openedCell_[k]) return true;
        return false;
    }

    int p_;
    DialogFields d_;
    int first_ = 0;
    int n_ = 0;
    int highlighted_ = 1;
    std::vector<RowInfo> rows_;
    bool rearranged_ = false;   // rows inserted, deleted, moved or copied
    std::string openedSymbol_;
    std::array<float, 6> openedCell_{};
    std::array<float, 2> openedStrain_{};   // strain and its codeword as read
};

}  // namespace

int JobCodeForRefine(int jobCode) { return jobCode % 2; }
int JobCodeForCalculate(int jobCode) { return jobCode % 2 + 2; }
int JobCodeForCompare(int jobCode) { return jobCode % 2 + 4; }

void SetCellFieldStates(DialogFields& d, int laue) {
    auto set = [&](int k, bool enabled) {
        d.Enable(FIELD_CELL[k], enabled);
        d.Enable(FIELD_CELL_CW[k], enabled);
    };
    auto fixAngle = [&](int k, float value) {
        d.PutReal(FIELD_CELL[k], value, 5);
        d.PutReal(FIELD_CELL_CW[k], 0.0f, 2);
        set(k, false);
    };
    auto followA = [&](int k) {   // a's value to every digit, not its shown decimals
        d.PutReal(FIELD_CELL[k], d.GetReal(FIELD_CELL[0]), 5);
        set(k, false);
    };
    if (laue < 1 || laue > 16) return;
    for (int k = 0; k < 6; ++k) set(k, true);
    switch (laue) {
    case 1: break;
    case 2: fixAngle(4, 90.0f); fixAngle(5, 90.0f); break;
    case 3: fixAngle(3, 90.0f); fixAngle(5, 90.0f); break;
    case 4: fixAngle(3, 90.0f); fixAngle(4, 90.0f); break;
    case 5: for (int k = 3; k < 6; ++k) fixAngle(k, 90.0f); break;
    case 11: case 12:
        for (int k = 3; k < 6; ++k) fixAngle(k, 90.0f);
        followA(1);
        break;
    case 15: case 16:
        for (int k = 3; k < 6; ++k) fixAngle(k, 90.0f);
        followA(1);
        followA(2);
        break;
    default:   // trigonal and hexagonal on hexagonal axes: 6-10, 13, 14
        fixAngle(3, 90.0f);
        fixAngle(4, 90.0f);
        fixAngle(5, 120.0f);
        followA(1);
        break;
    }
}

void ShowPhaseDialog() {
    uiRequest().dialogExitCode = 0;
    auto dialog = std::make_unique<PhaseDialog>();
    dialog->Run();
}

}  // namespace korvane
