// The atom dialogs (position codewords by site symmetry, anisotropic terms)
// and the restraints dialog (the symmetry search, the lines it builds and
// its three message boxes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "app/base/fixed_format.hpp"
#include "crystal/space_group_operators.hpp"
#include "editor_fixture.hpp"
#include "editors/atom_dialogs.hpp"
#include "editors/restraints_dialog.hpp"

namespace korvane::test {
namespace {

// Builds an atom labelled NA1 at fractional (x, y, z) with codewords 11, 21 and 31 on the three
// coordinates and 41 in slot 4; the tests compare against these values to see whether the dialog
// kept or restored them.
ModelAtom atomAt(float x, float y, float z) {
    ModelAtom a;
    a.atomLabel = "NA1";
    a.atomValues[0] = x;
    a.atomValues[1] = y;
    a.atomValues[2] = z;
    a.atomCodewords = {11, 21, 31, 0, 41, 0, 0, 0, 0, 0, 0};
    return a;
}

// Makes phase 1 the phase being edited and gives it the symbol and a 10 A cubic cell, so a
// fractional step of 0.1 is 1 A along each axis.
void phaseOne(const std::string& symbol) {
    uiRequest().editPhaseNumber = 1;
    projectModel().phases[0].spaceGroup = symbol;
    projectModel().phases[0].cell = {10, 10, 10, 90, 90, 90};
}

TEST(AtomDialogs, PositionCodewordsFollowTheSiteSymmetry) {
    EditorFixture f;
    phaseOne("P -1");
    ModelAtom atom = atomAt(0, 0, 0);
    // The script is queued before the dialog is shown and is played against it once it opens: one
    // field is set, another changed to move the atom off the origin, and then button 1 is pressed.
    f.kit->ScriptDialog(114).Set(1311, "99").Change(1056, "0.1").Press(1);
    ShowEditAtomDialog(atom);
    // LastDialog keeps what the dialog showed when it opened, which is read below, and also its
    // state when it closed.
    const auto* d = f.kit->LastDialog(114);
    // At the inversion centre all three were disabled and 0 ...
    EXPECT_EQ(d->shown.at(1311), "0");
    EXPECT_EQ(d->shown.at(1313), "0");
    // ... and a general position brings back the codewords the atom came with.
    EXPECT_EQ(uiRequest().dialogExitCode, 1);
    // The changed coordinate is written back, which puts the atom at a general position of P -1.
    EXPECT_FLOAT_EQ(atom.atomValues[0], 0.1f);
    EXPECT_EQ((std::array<float, 3>{atom.atomCodewords[0], atom.atomCodewords[1], atom.atomCodewords[2]}),
              (std::array<float, 3>{11, 21, 31}));
    // A field that was disabled when the dialog opened ends enabled once the atom moved off the
    // centre.
    EXPECT_TRUE(d->IsEnabled(1311));
}

TEST(AtomDialogs, AnisotropicTermsFollowTheCheckBox) {
    EditorFixture f;
    phaseOne("P 1");
    ModelAtom atom = atomAt(0.1f, 0.2f, 0.3f);
    // The atom starts with codeword slot 10 at 0, so the check box opens cleared; ticking it
    // enables the field that is then set.
    f.kit->ScriptDialog(114).Change(1328, "1").Set(1316, "0.01").Press(1);
    ShowEditAtomDialog(atom);
    const auto* d = f.kit->LastDialog(114);
    EXPECT_EQ(d->shown.at(1328), "0");
    EXPECT_TRUE(d->IsEnabled(1316));   // enabled again by the check box
    EXPECT_FLOAT_EQ(atom.atomValues[5], 0.01f);

    // A non-zero slot 10 makes the same check box open ticked; clearing it must zero both the
    // value in slot 5 and the codeword.
    atom.atomCodewords[10] = 51.0f;
    f.kit->ScriptDialog(114).Change(1328, "0").Press(1);
    ShowEditAtomDialog(atom);
    EXPECT_EQ(f.kit->LastDialog(114)->shown.at(1328), "1");
    EXPECT_FLOAT_EQ(atom.atomValues[5], 0.0f);
    EXPECT_FLOAT_EQ(atom.atomCodewords[10], 0.0f);
}

TEST(AtomDialogs, CancelChangesNothing) {
    EditorFixture f;
    phaseOne("P 1");
    ModelAtom atom = atomAt(0.1f, 0.2f, 0.3f);
    const ModelAtom before = atom;
    // Each of the four dialogs gets a field typed in and is then closed with button 2, and neither
    // the atom nor the three indices may change.
    f.kit->ScriptDialog(114).Set(1053, "XX").Press(2);
    ShowEditAtomDialog(atom);
    f.kit->ScriptDialog(117).Set(1062, "XX").Press(2);
    ShowAddAtomDialog(atom);
    EXPECT_EQ(atom.atomLabel, before.atomLabel);
    EXPECT_EQ(atom.atomValues, before.atomValues);
    // Passed to the delete and move/copy dialogs by reference; first = 3 with last = 0 checks how
    // an unset last index is shown.
    int first = 3, last = 0, target = 0;
    f.kit->ScriptDialog(115).Set(1069, "5").Press(2);
    ShowDeleteAtomsDialog(first, last);
    f.kit->ScriptDialog(116).Set(1072, "5").Press(2);
    ShowMoveCopyAtomsDialog(first, last, target);
    EXPECT_EQ(uiRequest().dialogExitCode, 0);
    EXPECT_EQ((std::array<int, 3>{first, last, target}), (std::array<int, 3>{3, 0, 0}));
    const auto* d = f.kit->LastDialog(116);
    // With last at 0, the move/copy dialog shows first in both index fields, here 3 and 3, and
    // shows the target as 0.
    EXPECT_EQ(d->shown.at(1070), "3");
    EXPECT_EQ(d->shown.at(1071), "3");
    EXPECT_EQ(d->shown.at(1072), "0");
}

// Silicon at the cell centre of a 10 A cubic P 1 cell with four oxygens of a
// regular tetrahedron at 1.62 A: each oxygen is 1.62 / sqrt(3) A away along
// every axis.
void silicate() {
    ProjectModel& m = projectModel();
    phaseOne("P 1");
    // The offset is 0.162 / sqrt(3) = 0.0935 in fractional units, which is 0.935 A in the 10 A
    // cell; along all three axes this gives sqrt(3 × 0.935²) = 1.62 A from Si.
    const float d = 0.162f / std::sqrt(3.0f);
    // These four sign patterns are alternate corners of a cube, and they place the oxygens as a
    // regular tetrahedron around Si.
    const std::array<std::array<float, 3>, 4> signs = {{{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}}};
    m.phases[0].phaseAtomCount = 5;
    m.totalAtomCount = 5;
    m.atoms[0] = atomAt(0.5f, 0.5f, 0.5f);
    m.atoms[0].atomLabel = "SI1";
    for (int k = 0; k < 4; ++k) {
        // Atom k + 1 is O(k + 1), so in the atom list row 1 is SI1 and rows 2 to 5 are O1 to O4.
        m.atoms[k + 1] = atomAt(0.5f + signs[k][0] * d, 0.5f + signs[k][1] * d, 0.5f + signs[k][2] * d);
        m.atoms[k + 1].atomLabel = "O" + std::to_string(k + 1);
    }
}

TEST(RestraintsDialog, TetrahedronFromTheSearch) {
    EditorFixture f;
    silicate();
    // Row 1 picks SI1 as the central atom and 1348 runs the search; the rest of the script is run
    // in order against the one dialog.
    auto& script = f.kit->ScriptDialog(120).SelectRow(1347, 1).Press(1348);
    for (int r = 1; r <= 3; ++r) script.Cell(1349, r, 4, "1");
    script.Press(1346);                               // three ticked: wrong count
    // A second search, followed by a weight and four ticked rows, is the path that is accepted;
    // the three-row attempt before it leaves just the one box.
    script.Press(1348).Set(1345, "2500.4");
    for (int r = 1; r <= 4; ++r) script.Cell(1349, r, 4, "1");
    script.Press(1346).Press(1);
    ShowRestraintsDialog();

    // Only the three-row attempt raises a box, so the accepted attempt raises none.
    ASSERT_EQ(f.kit->boxes.size(), 1u);
    EXPECT_EQ(f.kit->boxes[0].title, "Wrong number of ligands");
    EXPECT_EQ(f.kit->boxes[0].text, "You must select exactly 4 ligand(s)");
    const auto* d = f.kit->LastDialog(120);
    const kit::RecordedGrid& found = d->grids.at(1349);
    ASSERT_EQ(found.rows, 4);
    EXPECT_EQ(found.Cell(1, 1), "O1");
    EXPECT_EQ(found.Cell(1, 2), "1.62");
    // Code 555001 is operator 1 with no lattice shift, because each oxygen lies inside the same
    // cell as Si.
    EXPECT_EQ(found.Cell(4, 3), "555001");
    // After a restraint is added, the add button is disabled until a new search is run.
    EXPECT_FALSE(d->IsEnabled(1346));

    const ProjectModel& m = projectModel();
    ASSERT_EQ(m.restraintCount, 1);
    const ModelRestraint& line = m.restraints[0];
    // A restraint line has seven label slots: the central atom first, then its ligands, and the
    // unused slots stay empty.
    EXPECT_EQ(line.restraintLabels, (std::array<std::string, 7>{"SI1", "O1", "O2", "O3", "O4", "", ""}));
    // The central atom's slot holds code 0, while each ligand holds its own symmetry code.
    EXPECT_EQ(line.restraintCodes, (std::array<int, 7>{0, 555001, 555001, 555001, 555001, 0, 0}));
    EXPECT_FLOAT_EQ(line.restraintWeights, 2500.4f);
    EXPECT_FLOAT_EQ(line.restraintDistances, 1.62f);
    // The weight 2500.4 is shown in the line as 2500, and each unused slot is written as a blank
    // label followed by code 0.
    EXPECT_EQ(d->grids.at(1351).Cell(1, 1),
              "SI1     2500   1.62  O1    555001  O2    555001  O3    555001  O4    555001"
              "             0             0");
    // Writes a fixed-width line of 103 characters for this restraint.
    EXPECT_EQ(FormatRestraintLine(line).size(), 103u);
}

TEST(RestraintsDialog, SearchWindowEdges) {
    EditorFixture f;
    silicate();
    // Only the atom itself lies within 0.5 A of O1: identity, no translation.
    f.kit->ScriptDialog(120).SelectRow(1347, 2).Set(1342, "0").Set(1343, "0.5").Press(1348).Press(2);
    ShowRestraintsDialog();
    const kit::RecordedGrid& own = f.kit->LastDialog(120)->grids.at(1349);
    ASSERT_EQ(own.rows, 1);
    EXPECT_EQ(own.Cell(1, 1), "O1");
    EXPECT_EQ(own.Cell(1, 3), "555001");

    // A wide window holds more than 25 images: the first 25 and a box.
    f.kit->ScriptDialog(120).Set(1343, "12").Press(1348).SelectRow(1347, -1).Press(1348).Press(2);
    // The 12 A upper bound reaches images in neighbouring cells. The second search, run with no
    // central atom selected (row -1), gives the second box.
    ShowRestraintsDialog();
    // The grid is cut at 25 rows, and the first box tells how many are allowed.
    EXPECT_EQ(f.kit->LastDialog(120)->grids.at(1349).rows, 25);
    ASSERT_EQ(f.kit->boxes.size(), 2u);
    EXPECT_EQ(f.kit->boxes[0].title, "Only  25 distances allowed");
    EXPECT_EQ(f.kit->boxes[0].text, "Too many distances");
    EXPECT_EQ(f.kit->boxes[1].title, "You have to select a central atom");
    EXPECT_EQ(f.kit->boxes[1].text, "Make a selection");
    // Closing with Cancel sets exit code 0 even after the two boxes.
    EXPECT_EQ(uiRequest().dialogExitCode, 0);
}

TEST(RestraintsDialog, DeleteAndCancel) {
    EditorFixture f;
    silicate();
    ProjectModel& m = projectModel();
    // Three restraints, C1 to C3, are put straight into the model so that the dialog lists them in
    // grid 1351.
    m.restraintCount = 3;
    for (int r = 0; r < 3; ++r) m.restraints[r].restraintLabels[0] = "C" + std::to_string(r + 1);
    // Deleting row 2 and then pressing Cancel must leave the model's restraints as they were.
    f.kit->ScriptDialog(120).SelectRow(1351, 2).Press(1350).Press(2);
    ShowRestraintsDialog();
    EXPECT_EQ(m.restraintCount, 3);

    f.kit->ScriptDialog(120).SelectRow(1351, 2).Press(1350).Press(1);
    ShowRestraintsDialog();
    // Deleting row 2 and pressing OK removes C2, moves C3 down into its slot, and clears the slot
    // left free.
    ASSERT_EQ(m.restraintCount, 2);
    EXPECT_EQ(m.restraints[1].restraintLabels[0], "C3");
    EXPECT_EQ(m.restraints[2].restraintLabels[0], "");
}

struct Site {
    const char* label;
    std::array<float, 3> x;
};

// Phase 1 of a cubic cell of edge a holding two atoms.
void twoAtoms(const std::string& symbol, float a, const Site& first, const Site& second) {
    ProjectModel& m = projectModel();
    phaseOne(symbol);
    m.phases[0].cell = {a, a, a, 90, 90, 90};
    m.phases[0].phaseAtomCount = 2;
    m.totalAtomCount = 2;
    for (int i = 0; i < 2; ++i) {
        const Site& site = i == 0 ? first : second;
        m.atoms[i] = atomAt(site.x[0], site.x[1], site.x[2]);
        m.atoms[i].atomLabel = site.label;
    }
}

// An atom on a centre of symmetry is reached by both operators of P -1 with
// the same translation: its one place is listed once, with the identity's code.
TEST(RestraintsDialog, EachPlaceOnceWithItsFirstCode) {
    EditorFixture f;
    // A is 0.1 from the origin along each axis, so B at the origin is sqrt(3 × 1²) = 1.73 A from
    // A. A's image under inversion, at -0.1, is 0.2 away along each axis, which is 3.46 A.
    twoAtoms("P -1", 10.0f, {"A", {0.1f, 0.1f, 0.1f}}, {"B", {0.0f, 0.0f, 0.0f}});
    f.kit->ScriptDialog(120).SelectRow(1347, 1).Press(1348).Press(2);
    ShowRestraintsDialog();
    const kit::RecordedGrid& found = f.kit->LastDialog(120)->grids.at(1349);
    // Both operators of P -1 map B at the origin onto itself, yet B is listed only once.
    ASSERT_EQ(found.rows, 1);   // sqrt(3) A to B; A's own inverse image is 3.46 A away
    EXPECT_EQ(found.Cell(1, 1), "B");
    EXPECT_EQ(found.Cell(1, 2), "1.73");
    EXPECT_EQ(found.Cell(1, 3), "555001");
}

// A 3C-SiC-like phase: every neighbour of Si and C in the window is listed
// once, as gemmi's expansion of the unit cell counts them
// (tests/reference/make_restraint_neighbours.py); each listed code names a
// place of its own. A window holding 28 places keeps 25 and says so.
TEST(RestraintsDialog, SymmetricNeighboursAgainstGemmi) {
    // Each line of the reference file not starting with # holds a window id, the central atom, the
    // low and high bounds in A, the count of neighbours, and then pairs of label and distance.
    std::ifstream ref(std::string(KORVANE_SOURCE_DIR) + "/tests/reference/restraint_neighbours.txt");
    ASSERT_TRUE(ref);
    std::string line;
    int windows = 0;
    while (std::getline(ref, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string w, central;
        float low = 0, high = 0;
        int count = 0;
        in >> w >> central >> low >> high >> count;
        std::multiset<std::pair<std::string, std::string>> expected;
        for (std::string label, distance; in >> label >> distance;)
            expected.insert({label, fixed::formatLine("(F5.2)", std::stof(distance)).substr(1)});
        SCOPED_TRACE(line.substr(0, 20));
        ++windows;

        EditorFixture f;
        // Uses a 4.3596 A cell with Si at the origin and C at a quarter of the body diagonal.
        twoAtoms("F -4 3 M", 4.3596f, {"Si", {0.0f, 0.0f, 0.0f}}, {"C", {0.25f, 0.25f, 0.25f}});
        const int row = central == "Si" ? 1 : 2;
        f.kit->ScriptDialog(120)
            .SelectRow(1347, row)
            .Set(1342, fixed::formatLine("(F4.1)", low))
            .Set(1343, fixed::formatLine("(F4.1)", high))
            .Press(1348)
            .Press(2);
        ShowRestraintsDialog();
        const kit::RecordedGrid& found = f.kit->LastDialog(120)->grids.at(1349);
        // When a window holds more than 25 neighbours, only 25 rows are listed and one box is
        // raised.
        ASSERT_EQ(found.rows, std::min(count, 25));
        EXPECT_EQ(f.kit->boxes.size(), count > 25 ? 1u : 0u);

        std::multiset<std::pair<std::string, std::string>> listed;
        std::set<std::array<long, 3>> places;
        std::string symbol = "F -4 3 M";
        // Pads the symbol with blanks to 20 characters before passing it to the operator
        // generator.
        symbol.resize(20, ' ');
        int operators = 0;
        crystal::OperatorList ops{};
        crystal::GenerateSpaceGroupOperators(symbol, operators, ops);
        for (int r = 1; r <= found.rows; ++r) {
            listed.insert({found.Cell(r, 1), found.Cell(r, 2)});
            const int code = std::stoi(found.Cell(r, 3));
            // The last three digits of a code number the operator from 1, so 555001 is operator 1
            // and takes ops[0].
            const crystal::Operator& o = ops[size_t(code % 1000 - 1)];
            // The leading three digits are the lattice shifts plus 5 along x, y and z: 655003 is a
            // shift of (1, 0, 0) under operator 3.
            const std::array<int, 3> t = {code / 100000 - 5, code / 10000 % 10 - 5, code / 1000 % 10 - 5};
            // Si and C sit on the body diagonal, so all three of their coordinates are equal and a
            // single value stands for the position.
            const float x = found.Cell(r, 1) == "Si" ? 0.0f : 0.25f;
            std::array<long, 3> place{};
            for (int k = 0; k < 3; ++k)
                place[size_t(k)] = std::lround(1000 * ((o[4 * k] + o[4 * k + 1] + o[4 * k + 2]) * x + o[4 * k + 3] + t[size_t(k)]));
            // No two codes may land on the same place, even when they are different operator and
            // shift pairs.
            EXPECT_TRUE(places.insert(place).second) << "code " << code << " repeats a place";
        }
        if (count <= 25) {
            EXPECT_EQ(listed, expected);
        } else {
            // Both multisets are sorted, so std::includes can check that the 25 rows kept are
            // among the neighbours expected.
            EXPECT_TRUE(std::includes(expected.begin(), expected.end(), listed.begin(), listed.end()));
        }
    }
    // The reference file must supply exactly six windows.
    EXPECT_EQ(windows, 6);
}

TEST(RestraintsDialog, SymmetryCodes) {
    // Operator 3 with shift (1, 0, 0) gives 6, 5 and 5 for the shifts, then 003. Operator 1 with
    // shift (-2, 2, -1) gives 374001.
    EXPECT_EQ(RestraintSymmetryCode(3, 1, 0, 0), 655003);
    EXPECT_EQ(RestraintSymmetryCode(1, -2, 2, -1), 374001);
}

}  // namespace
}  // namespace korvane::test
