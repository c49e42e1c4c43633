// The restraints dialog: a private copy of the restraint lines, the search of
// symmetry images within a distance window around the central atom, and the
// lines built from the ticked ligands.
#include "editors/restraints_dialog.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/ui_request.hpp"
#include "crystal/space_group_operators.hpp"
#include "crystal/symbol_record.hpp"
#include "editors/dialog_fields.hpp"
#include "editors/record_values.hpp"
#include "output/distan_data.hpp"

namespace korvane {
namespace {

constexpr int DIALOG_RESTRAINTS = 120;
// The radio buttons pair with LIGAND_COUNTS by position: button 1 asks for 1 ligand, 2 for 4 and 3
// for 6.
constexpr std::array<int, 3> RADIO_TYPE = {1339, 1340, 1341};
constexpr std::array<int, 3> LIGAND_COUNTS = {1, 4, 6};
constexpr int FIELD_MIN = 1342, FIELD_MAX = 1343, FIELD_IDEAL = 1344, FIELD_WEIGHT = 1345;
constexpr int GRID_CENTRAL = 1347, GRID_LIGANDS = 1349, GRID_LINES = 1351;
constexpr int BUTTON_SEARCH = 1348, BUTTON_ADD_LINE = 1346, BUTTON_DELETE_LINE = 1350;
constexpr int COLUMN_CHECK = 4;
constexpr float DEGREES_PER_RADIAN = 57.29578f;
constexpr float FIRST_RESTRAINTS_WEIGHT = 1.0f;   // WRES: each restraint's weight as given
// Central label, weight as a whole number, ideal distance, then six ligand label and symmetry code
// pairs.
constexpr const char* LINE_LAYOUT = "(A4,2X,I6,2X,F5.2,6(2X,A4,2X,I6))";

// One place found by the search: which atom, its distance from the central atom, the code of the
// operator and translation that reached it, and where it stands.
struct Image {
    int atom = 0;        // index in the phase's atom list
    float distance = 0.0f;
    int code = 0;
    std::array<float, 3> position{};   // fractional, translations included
};

// True when the image of atom stands where an image of the same atom already
// listed stands (a special position reached by several operators).
bool listedBefore(const std::vector<Image>& found, int atom, const std::array<float, 3>& x) {
    // Positions are compared with translations included. An image one cell away from a listed one
    // is therefore a separate place.
    return std::any_of(found.begin(), found.end(), [&](const Image& f) {
        return f.atom == atom && std::fabs(f.position[0] - x[0]) <= SAME_POSITION_TOLERANCE &&
               std::fabs(f.position[1] - x[1]) <= SAME_POSITION_TOLERANCE &&
               std::fabs(f.position[2] - x[2]) <= SAME_POSITION_TOLERANCE;
    });
}

// labels and positions share one index, the atom's place within the phase. count is the number of
// operators GenerateRecordOperators filled.
struct SearchInput {
    std::vector<std::string> labels;
    std::vector<std::array<float, 3>> positions;
    std::array<float, 6> metric{};   // a², b², c², 2ab cos gamma, 2ac cos beta, 2bc cos alpha
    int count = 0;
    crystal::OperatorList operators{};
};

SearchInput searchInput() {
    SearchInput in;
    // The phase number is clamped to 1..10 so that an out-of-range request still indexes the
    // phases array.
    const int p = std::clamp(uiRequest().editPhaseNumber, 1, MAX_PHASES);
    const ModelPhase& phase = projectModel().phases[p - 1];
    const auto& c = phase.cell;
    const float ca = std::cos(c[3] / DEGREES_PER_RADIAN), cb = std::cos(c[4] / DEGREES_PER_RADIAN),
                cg = std::cos(c[5] / DEGREES_PER_RADIAN);
    // With d a fractional difference, the squared distance is the sum over these terms. For
    // example, a cubic cell with a = 10 gives {100, 100, 100, 0, 0, 0}, and d = (0.1, 0, 0) gives
    // 1, that is 1 Angstrom.
    in.metric = {c[0] * c[0], c[1] * c[1], c[2] * c[2], 2 * c[0] * c[1] * cg, 2 * c[0] * c[2] * cb,
                 2 * c[1] * c[2] * ca};
    std::string symbol = phase.spaceGroup;
    // The symbol is blank-filled to the 20 columns of the SPGR field before the operators are
    // generated.
    symbol.resize(SPACE_GROUP_LENGTH, ' ');
    crystal::GenerateRecordOperators(symbol, in.count, in.operators);   // as every reader reads it
    const int first = FirstAtomOfPhase(p);
    // A negative atom count reads as none, and the end is held within the atoms array.
    const int last = std::min(first + std::max(phase.phaseAtomCount, 0), MAX_ATOMS);
    for (int i = first; i < last; ++i) {
        const ModelAtom& a = projectModel().atoms[i];
        in.labels.push_back(Trimmed(a.atomLabel));
        in.positions.push_back({a.atomValues[0], a.atomValues[1], a.atomValues[2]});
    }
    return in;
}

// Images of all atoms within [min, max] of atom c, each place once with the
// first code that reaches it; false when more than MAX_LISTED_DISTANCES fell
// into the window (the list keeps the first ones).
bool searchImages(const SearchInput& in, int c, float minimum, float maximum, std::vector<Image>& found) {
    // Squares are compared so that the square root is taken only for places that are kept.
    const float min2 = minimum * minimum, max2 = maximum * maximum;
    const auto& xc = in.positions[c];
    const auto& g = in.metric;
    for (size_t i = 0; i < in.positions.size(); ++i) {
        const auto& x = in.positions[i];
        // Translations run from -2 to 2 along each axis: 125 cells for every operator and every
        // atom of the phase, the central atom included. A minimum of 0 would list the central atom
        // itself.
        for (int tx = -2; tx <= 2; ++tx)
            for (int ty = -2; ty <= 2; ++ty)
                for (int tz = -2; tz <= 2; ++tz)
                    for (int k = 0; k < in.count; ++k) {
                        const crystal::Operator& o = in.operators[k];
                        const std::array<int, 3> t = {tx, ty, tz};
                        std::array<float, 3> image{}, d{};
                        for (int r = 0; r < 3; ++r) {
                            // Each operator is read as three rows of four: three rotation terms,
                            // then the translation.
                            image[r] = o[4 * r] * x[0] + o[4 * r + 1] * x[1] + o[4 * r + 2] * x[2] +
                                       o[4 * r + 3] + float(t[r]);
                            d[r] = xc[r] - image[r];
                        }
                        float d2 = d[0] * d[0] * g[0] + d[1] * d[1] * g[1] + d[2] * d[2] * g[2] +
                                   d[0] * d[1] * g[3] + d[0] * d[2] * g[4] + d[1] * d[2] * g[5];
                        // Loop order decides which code a place gets: the first translation and
                        // operator that reach it are kept.
                        if (d2 < min2 || d2 > max2 || listedBefore(found, int(i), image)) continue;
                        // The full check comes only when a new place would be added. Exactly
                        // MAX_LISTED_DISTANCES places fit, and false means at least one more fell
                        // in the window.
                        if (int(found.size()) == MAX_LISTED_DISTANCES) return false;
                        // Operators are numbered from 1 in the code.
                        found.push_back({int(i), std::sqrt(d2), RestraintSymmetryCode(k + 1, tx, ty, tz), image});
                    }
    }
    return true;
}

// Cut or blank-filled to four characters: "O1" becomes "O1" with two blanks.
std::string padded(std::string_view text) {
    std::string s(text.substr(0, std::min<size_t>(text.size(), LABEL_LENGTH)));
    s.resize(LABEL_LENGTH, ' ');
    return s;
}

// Works on a copy of the restraints. The model changes only in store, on OK, so Cancel or closing
// leaves it as it was.
class RestraintsDialog {
public:
    // The labels, positions and operators are taken once, when the dialog opens.
    RestraintsDialog() : d_(DIALOG_RESTRAINTS, kit::DialogMode::SemiModal), in_(searchInput()) {
        const ProjectModel& model = projectModel();
        count_ = std::clamp(model.restraintCount, 0, MAX_RESTRAINTS);
        for (int r = 0; r < count_; ++r) lines_[r] = model.restraints[r];
    }

    void Run() {
        // Grid rows count from 1, lines_ from 0.
        for (int r = 1; r <= count_; ++r) d_.PutCell(GRID_LINES, r, 1, FormatRestraintLine(lines_[r - 1]));
        d_.SetGridRows(GRID_LINES, count_);
        d_.PutRadio(RADIO_TYPE, 2);
        // Matches radio button 2, set just above.
        ligands_ = 4;
        d_.SetGridRows(GRID_CENTRAL, int(in_.labels.size()));
        for (size_t i = 0; i < in_.labels.size(); ++i) d_.PutCell(GRID_CENTRAL, int(i) + 1, 1, in_.labels[i]);
        highlighted_ = 1;
        d_.ColourRow(GRID_CENTRAL, highlighted_, true);
        d_.PutReal(FIELD_MIN, 1.2f);
        d_.PutReal(FIELD_MAX, 1.8f);
        d_.PutReal(FIELD_IDEAL, 1.62f);
        d_.PutReal(FIELD_WEIGHT, 10000.0f);
        // Stays disabled until a search has filled the ligand list.
        d_.Enable(BUTTON_ADD_LINE, false);

        for (;;) {
            kit::Message m = d_.Next();
            // Returns without store, so dialogExitCode stays 0, as with Cancel.
            if (m.type == kit::MSG_CLOSE_REQUEST) return;
            if (m.type == kit::MSG_FIELD_CHANGED) {
                onFieldChanged(m.value);
                continue;
            }
            if (m.type != kit::MSG_PUSH_BUTTON) continue;
            switch (m.value) {
            case kit::DIALOG_CANCEL: return;
            case kit::DIALOG_OK: store(); return;
            case BUTTON_SEARCH: search(); break;
            case BUTTON_ADD_LINE: addLine(); break;
            case BUTTON_DELETE_LINE: deleteLine(); break;
            default: break;
            }
        }
    }

private:
    void onFieldChanged(int field) {
        if (field == GRID_CENTRAL) {
            // The old row is uncoloured before the new current row is coloured, so only one row
            // stays marked.
            d_.ColourRow(GRID_CENTRAL, highlighted_, false);
            highlighted_ = d_.CurrentRow(GRID_CENTRAL);
            d_.ColourRow(GRID_CENTRAL, highlighted_, true);
        } else if (std::find(RADIO_TYPE.begin(), RADIO_TYPE.end(), field) != RADIO_TYPE.end()) {
            // GetRadio counts its buttons from 1.
            ligands_ = LIGAND_COUNTS[d_.GetRadio(RADIO_TYPE) - 1];
        }
    }

    void search() {
        const int c = d_.CurrentRow(GRID_CENTRAL);
        if (c < 1 || c > int(in_.labels.size())) {
            ShowMessage("You have to select a central atom", "Make a selection");
            return;
        }
        // The central atom of this search is kept. addLine uses it even if the highlighted row has
        // moved since.
        central_ = c - 1;
        found_.clear();
        // Every row of all four columns is blanked before the grid shrinks, so no tick of an
        // earlier search carries over.
        for (int r = 1; r <= MAX_LISTED_DISTANCES; ++r)
            for (int col = 1; col <= COLUMN_CHECK; ++col) d_.PutCell(GRID_LIGANDS, r, col, "");
        bool complete = searchImages(in_, central_, d_.GetReal(FIELD_MIN), d_.GetReal(FIELD_MAX), found_);
        d_.SetGridRows(GRID_LIGANDS, int(found_.size()));
        for (size_t r = 0; r < found_.size(); ++r) {
            const int row = int(r) + 1;
            d_.PutCell(GRID_LIGANDS, row, 1, in_.labels[found_[r].atom]);
            d_.PutCellReal(GRID_LIGANDS, row, 2, found_[r].distance, 2);
            d_.PutCellInteger(GRID_LIGANDS, row, 3, found_[r].code);
            // "0" is unticked. addLine takes only rows whose check cell reads "1".
            d_.PutCell(GRID_LIGANDS, row, COLUMN_CHECK, "0");
        }
        // The truncated list is still shown and can be used.
        if (!complete)
            ShowMessage("Only " + fixed::formatLine("(I3)", MAX_LISTED_DISTANCES) + " distances allowed",
                        "Too many distances");
        d_.Enable(BUTTON_ADD_LINE, true);
    }

    void addLine() {
        std::vector<int> ticked;
        for (size_t r = 0; r < found_.size(); ++r)
            if (d_.GetCell(GRID_LIGANDS, int(r) + 1, COLUMN_CHECK) == "1") ticked.push_back(int(r));
        // The count must match the chosen type exactly, for example 4 ticks when the middle radio
        // button is set.
        if (int(ticked.size()) != ligands_) {
            ShowMessage("Wrong number of ligands",
                        "You must select exactly " + fixed::formatLine("(I1)", ligands_) + " ligand(s)");
        } else if (count_ == MAX_RESTRAINTS) {
            ShowMessage("Error", "No room for more restraints");
        } else {
            ModelRestraint& line = lines_[count_];
            // Reset first, so unused ligand slots keep blank labels and code 0. The central atom
            // keeps code 0.
            line = ModelRestraint{};
            line.restraintWeights = d_.GetReal(FIELD_WEIGHT);
            line.restraintDistances = d_.GetReal(FIELD_IDEAL);
            line.restraintLabels[0] = in_.labels[central_];
            for (size_t k = 0; k < ticked.size(); ++k) {
                line.restraintLabels[k + 1] = in_.labels[found_[ticked[k]].atom];
                line.restraintCodes[k + 1] = found_[ticked[k]].code;
            }
            ++count_;
            d_.SetGridRows(GRID_LINES, count_);
            d_.PutCell(GRID_LINES, count_, 1, FormatRestraintLine(line));
        }
        // Runs after every attempt, added or refused, so each new line needs a fresh search.
        d_.Enable(BUTTON_ADD_LINE, false);
    }

    void deleteLine() {
        const int r = d_.CurrentRow(GRID_LINES);
        if (r < 1 || r > count_) return;
        // For example, with 3 lines, deleting row 2 moves lines_[2] to lines_[1]. The count drops
        // to 2, lines_[2] is reset, rows 2 onward are redrawn and row 3 is blanked.
        std::move(lines_.begin() + r, lines_.begin() + count_, lines_.begin() + r - 1);
        --count_;
        lines_[count_] = ModelRestraint{};
        for (int k = r; k <= count_; ++k) d_.PutCell(GRID_LINES, k, 1, FormatRestraintLine(lines_[k - 1]));
        d_.PutCell(GRID_LINES, count_ + 1, 1, "");
        d_.SetGridRows(GRID_LINES, count_);
    }

    void store() {
        ProjectModel& model = projectModel();
        // The first restraints of a project come with an overall weight that
        // applies them: a run leaves restraints out while WRES is 0.
        if (model.restraintCount == 0 && count_ > 0 && model.restraintWeightOverall <= 0) {
            model.restraintWeightOverall = FIRST_RESTRAINTS_WEIGHT;
            WriteLogLine("The restraints weight (WRES) is set to 1 with the first restraints; Controls changes it");
        }
        // The whole array is copied, the reset entries beyond count_ included.
        model.restraints = lines_;
        model.restraintCount = count_;
        // 1 tells the caller the dialog ended with OK.
        uiRequest().dialogExitCode = 1;
    }

    DialogFields d_;
    SearchInput in_;
    std::array<ModelRestraint, MAX_RESTRAINTS> lines_{};
    int count_ = 0;
    int ligands_ = 4;
    int highlighted_ = 1;
    int central_ = 0;
    std::vector<Image> found_;
};

}  // namespace

// For example, operator 3 with translation (0, 1, -1) gives 3 + 4000 + 60000 + 500000 = 564003:
// x+5 in the hundred-thousands, y+5 in the ten-thousands, z+5 in the thousands, and the operator
// in the last three digits. The search's translations of -2..2 give the digits 3..7.
int RestraintSymmetryCode(int k, int tx, int ty, int tz) {
    return k + 1000 * (5 + tz) + 10000 * (5 + ty) + 100000 * (5 + tx);
}

std::string FormatRestraintLine(const ModelRestraint& line) {
    std::vector<fixed::Value> values;
    std::array<std::string, RESTRAINT_SLOTS> labels;
    for (int k = 0; k < RESTRAINT_SLOTS; ++k) labels[k] = padded(line.restraintLabels[k]);
    values.emplace_back(std::string_view(labels[0]));
    // The weight is rounded to the nearest whole number for its I6 field, and the distance goes
    // into F5.2, so 1.62 stays 1.62.
    values.emplace_back(static_cast<long long>(std::lround(line.restraintWeights)));
    values.emplace_back(static_cast<double>(line.restraintDistances));
    for (int k = 1; k < RESTRAINT_SLOTS; ++k) {
        values.emplace_back(std::string_view(labels[k]));
        values.emplace_back(static_cast<long long>(line.restraintCodes[k]));
    }
    return fixed::detail::Join(fixed::FormatValues(LINE_LAYOUT, values), false);
}

void ShowRestraintsDialog() {
    // Reset before the dialog runs, so every way out except OK reports 0. The dialog is made on
    // the heap because it holds 500 restraints.
    uiRequest().dialogExitCode = 0;
    auto dialog = std::make_unique<RestraintsDialog>();
    dialog->Run();
}

}  // namespace korvane
