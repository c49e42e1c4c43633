// The phase editor end to end on a scratch working copy: the command's
// guards, Cancel, OK with atoms removed, run buttons, and the dialog's cell
// rules, atom grid operations and origin change.
#include <gtest/gtest.h>

#include <sstream>

#include "app/base/record_store.hpp"
#include "editor_fixture.hpp"
#include "editors/phase_dialog.hpp"
#include "editors/project_editors.hpp"
#include "run_listing.hpp"

namespace korvane::test {
namespace {

constexpr int PHASE = 113;
constexpr int GRID = 1292;

std::string xyz(const std::string& label, float x, float y, float z) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%-4s   %3d%9.5f%9.5f%9.5f%9.5f%9.5f  1  0  0  0", label.c_str(), 1, x, y,
                  z, 1.0, 1.0);
    return Rec("XYZ", buffer);
}

// Three phases: A B C D E F in phase 1, G H in phase 2, I in phase 3.
std::vector<std::string> threePhases(const std::string& jobt = "    0    1    3   -1    0    1    0    1") {
    std::vector<std::string> lines = {Rec("TITL", "three"), Rec("JOBT", jobt)};
    const char* titles[] = {"one", "two", "three"};
    const char* phna[] = {"    6", "    2", "    1"};
    const char* groups[] = {"P 1", "p -1", "F M 3 M"};
    for (int p = 0; p < 3; ++p) {
        lines.push_back(Rec("PHTI", titles[p]));
        lines.push_back(Rec("PHNA", std::string(phna[p]) + "  0.0  0.0  1.0  0.0  0.0  1.0  0.0  1.0  0.0"));
        lines.push_back(Rec("SPGR", groups[p]));
    }
    for (int p = 0; p < 3; ++p) {
        lines.push_back(Rec("SCAL", "  0.1000E-02     0.000"));
        lines.push_back(Rec("CELL", "   5.00000   6.00000   7.00000  90.00000  90.00000  90.00000"));
        lines.push_back(Rec("HWTH", "   0.00000   0.00000   0.02000   0.00000   0.00000   0.00000"));
        lines.push_back(Rec("STSZ", "  0.100000  0.000000"));
    }
    const char* labels = "ABCDEFGHI";
    for (int i = 0; i < 9; ++i) lines.push_back(xyz(std::string(1, labels[i]), 0.1f * float(i % 5), 0.2f, 0.3f));
    lines.push_back("END");
    return lines;
}

std::string labelsOf(int first, int count) {
    std::string s;
    for (int i = first; i < first + count; ++i) s += projectModel().atoms[i].atomLabel;
    return s;
}

TEST(PhaseEditor, DoesNothingForBatchFilesAndReportsAMissingWorkingCopy) {
    EditorFixture f;
    f.Write(threePhases());
    projectFiles().projectKind = 1;
    EditPhase();
    EXPECT_TRUE(f.kit->dialogs.empty());

    projectFiles().projectKind = 0;
    projectFiles().workingCopyFile = (f.dir / "missing.par").string();
    EditPhase();
    EXPECT_TRUE(f.kit->dialogs.empty());
    ASSERT_FALSE(f.Log().empty());
    EXPECT_EQ(f.Log().back(), " Error opening parfile");
}

TEST(PhaseEditor, CancelLeavesTheWorkingCopyAsItWas) {
    EditorFixture f;
    f.Write(threePhases());
    const std::vector<std::string> before = f.Lines();
    uiRequest().editPhaseNumber = 2;
    f.kit->ScriptDialog(PHASE).Set(1227, "changed").Press(2);
    EditPhase();
    EXPECT_EQ(f.Lines(), before);
    // Opening upper-cased the symbol in memory and showed it so.
    EXPECT_EQ(f.kit->LastDialog(PHASE)->shown.at(1228), "P -1");
    EXPECT_EQ(f.runs, 0);
}

// Deleting two atoms of phase 1 moves the atoms of phases 2 and 3; all three
// phases are written, and the dialog's symbol is written as typed.
TEST(PhaseEditor, OkWritesAllPhasesAfterAtomsWereDeleted) {
    EditorFixture f;
    f.Write(threePhases());
    uiRequest().editPhaseNumber = 1;
    f.kit->ScriptDialog(PHASE).SelectRow(GRID, 2).Press(1309).Set(1228, "p 21/c").Press(1);
    f.kit->ScriptDialog(115).Set(1069, "3").Press(1);
    EditPhase();
    EXPECT_EQ(projectModel().totalAtomCount, 7);
    EXPECT_EQ(labelsOf(0, 4), "ADEF");
    EXPECT_EQ(labelsOf(4, 3), "GHI");
    EXPECT_EQ(f.Records("PHNA")[0].substr(10, 5), "    4");
    EXPECT_EQ(f.Records("PHNA")[1].substr(10, 5), "    2");
    EXPECT_EQ(f.Records("XYZ").size(), 7u);
    EXPECT_EQ(f.Records("XYZ")[4].substr(10, 4), "G   ");
    EXPECT_EQ(f.Records("SPGR"), (std::vector<std::string>{Rec("SPGR", "p 21/c"), Rec("SPGR", "p -1"),
                                                           Rec("SPGR", "F M 3 M")}));
    // A new symbol that rules strain out sets it to 0; the other phases keep theirs.
    EXPECT_EQ(f.Records("STSZ")[0], Rec("STSZ", "  0.000000  0.000000"));
    EXPECT_EQ(f.Records("STSZ")[1], Rec("STSZ", "  0.100000  0.000000"));
    EXPECT_EQ(f.Records("STSZ")[2], Rec("STSZ", "  0.100000  0.000000"));
    EXPECT_EQ(f.runs, 0);

    // The next opening shows the symbol upper-cased.
    f.kit->ScriptDialog(PHASE).Press(2);
    EditPhase();
    EXPECT_EQ(f.kit->LastDialog(PHASE)->shown.at(1228), "P 21/C");
}

// An untouched OK keeps the strain whatever the group (the field is greyed
// out where the symbol rules strain out, holding its value, which a run
// reads for every group) and writes the symbol back upper-cased, a note
// after it as typed. A symbol with a mark the program does not read is
// refused: no dialog, nothing written.
TEST(PhaseEditor, UntouchedOkKeepsStrainForEveryGroupAndRefusesAMarkItDoesNotRead) {
    struct Case {
        const char* symbol;
        const char* written;   // the SPGR data written back
        bool strainField;      // the strain field enabled
    } cases[] = {
        {"F M 3 M", "F M 3 M", true},   {"F m 3 m", "F M 3 M", true},
        {"Fm-3m", "FM-3M", true},       {"fm3m", "FM3M", true},
        {"F m -3 m", "F M -3 M", true}, {"F M 3 M  rock salt", "F M 3 M  rock salt", true},
        {"F -4 3 M", "F -4 3 M", false}, {"Fd-3m:2", "FD-3M:2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        EditorFixture f;
        std::vector<std::string> lines = threePhases();
        for (std::string& line : lines)
            if (line == Rec("SPGR", "F M 3 M")) line = Rec("SPGR", c.symbol);
        f.Write(lines);
        uiRequest().editPhaseNumber = 3;
        f.kit->ScriptDialog(PHASE).Press(1);
        EditPhase();
        EXPECT_EQ(f.Records("SPGR")[2], Rec("SPGR", c.written));
        EXPECT_EQ(f.Records("STSZ")[2], Rec("STSZ", "  0.100000  0.000000"));
        EXPECT_EQ(f.kit->LastDialog(PHASE)->IsEnabled(1266), c.strainField);
        EXPECT_EQ(f.kit->LastDialog(PHASE)->shown.at(1266), "0.10000");
    }
    EditorFixture f;
    std::vector<std::string> lines = threePhases();
    for (std::string& line : lines)
        if (line == Rec("SPGR", "F M 3 M")) line = Rec("SPGR", "Fm-3m:1");
    f.Write(lines);
    const std::vector<std::string> before = f.Lines();
    uiRequest().editPhaseNumber = 3;
    f.kit->ScriptDialog(PHASE).Press(1);
    EditPhase();
    EXPECT_TRUE(f.kit->dialogs.empty());
    ASSERT_EQ(f.kit->boxes.size(), 1u);
    EXPECT_EQ(f.kit->boxes[0].text, "Error reading SPGR record: the group F M 3 M has one origin: the program reads "
                                    "no origin choice 1 of it");
    EXPECT_EQ(f.Lines(), before);
}

TEST(PhaseEditor, RunButtonsSetTheJobKindAndHandOver) {
    struct Case {
        const char* jobt;
        bool rawData;
        int button;
        const char* written;
    } cases[] = {
        {"    0    1    3   -1    0    1    0    1", false, 1037, "    2"},
        {"    4    1    3   -1    0    1    0    1", false, 1037, "    2"},
        {"    1    1    3   -1    0    1    0    1", false, 1037, "    3"},
        {"    3    1    3   -1    0    1    0    1", true, 1036, "    1"},
        {"    2    1    3   -1    0    1    0    1", true, 1035, "    4"},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        std::vector<std::string> lines = threePhases(c.jobt);
        if (c.rawData) lines.insert(lines.begin() + 1, Rec("PWDT", "data.gdf"));
        f.Write(lines);
        f.kit->ScriptDialog(PHASE).Press(c.button);
        EditPhase();
        EXPECT_EQ(f.Records("JOBT")[0].substr(10, 5), c.written) << c.jobt;
        EXPECT_EQ(f.runs, 1);
        const auto* d = f.kit->LastDialog(PHASE);
        EXPECT_EQ(d->IsEnabled(1036), c.rawData);
        EXPECT_EQ(d->IsEnabled(1035), c.rawData);
        EXPECT_TRUE(f.kit->dialogErrors.empty()) << f.kit->dialogErrors[0];
    }
}

// A Move or Copy that would leave the rows as they are says why in a box.
TEST(PhaseEditor, MoveAndCopyRows) {
    const std::string stay = "Warning: Nothing moved: rows ";
    const std::string give = "; a \"to position\" of ";
    const std::string beyond = " (a position beyond the last row counts as the last)";
    struct Case {
        const char* button;   // "move" or "copy"
        int first, last, target;
        const char* labels;
        std::string box;      // "" none
    } cases[] = {
        {"move", 2, 3, 5, "ADBCEF", ""}, {"move", 4, 5, 2, "ADEBCF", ""}, {"copy", 2, 3, 5, "ABCDBCEF", ""},
        {"copy", 1, 1, 9, "ABCDEAF", ""},
        {"move", 2, 3, 9, "ADEBCF", ""},   // beyond the last row: before the last
        {"move", 2, 3, 0, "ABCDEF",
         "Warning: Nothing moved: \"to position\" is 0; give the row the atoms are to stand before"},
        {"copy", 2, 3, 0, "ABCDEF",
         "Warning: Nothing copied: \"to position\" is 0; give the row the atoms are to stand before"},
        {"move", 3, 2, 5, "ABCDEF", "Warning: Nothing moved: \"through\" row 2 lies before the first row 3"},
        {"move", 2, 3, 3, "ABCDEF", stay + "2 to 3 would stay where they are" + give + "1 or 5 to 6 moves them"},
        {"move", 2, 3, 4, "ABCDEF", stay + "2 to 3 would stay where they are" + give + "1 or 5 to 6 moves them"},
        {"move", 5, 6, 9, "ABCDEF", stay + "5 to 6 would stay where they are" + beyond + give + "1 to 4 moves them"},
        {"move", 4, 5, 9, "ABCDEF", stay + "4 to 5 would stay where they are" + beyond + give + "1 to 3 moves them"},
        {"move", 1, 6, 3, "ABCDEF", stay + "1 to 6 would stay where they are; no other position moves them"},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        f.Write(threePhases());
        f.kit->ScriptDialog(PHASE).SelectRow(GRID, c.first).Press(1308).Press(1);
        f.kit->ScriptDialog(116)
            .Set(1071, std::to_string(c.last))
            .Set(1072, std::to_string(c.target))
            .Press(std::string(c.button) == "move" ? 1073 : 1074);
        EditPhase();
        const std::string where = std::string(c.button) + " " + std::to_string(c.first) + " " +
                                  std::to_string(c.last) + " " + std::to_string(c.target);
        const int n = projectModel().phases[0].phaseAtomCount;
        EXPECT_EQ(labelsOf(0, n), c.labels) << where;
        EXPECT_EQ(labelsOf(n, 3), "GHI");
        std::vector<std::string> boxes;
        for (const auto& b : f.kit->boxes) boxes.push_back(b.title + ": " + b.text);
        EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box}) << where;
    }
}

TEST(PhaseEditor, AddEditAndResetRows) {
    EditorFixture f;
    f.Write(threePhases());
    f.kit->ScriptDialog(PHASE).SelectRow(GRID, 2).Press(1307).SelectRow(GRID, 1).Press(1306).Press(1304).Press(1);
    f.kit->ScriptDialog(117).Set(1062, "NEW").Set(1066, "0.5").Press(1);
    f.kit->ScriptDialog(114).Set(1053, "A1").Set(1059, "0.25").Press(1);
    EditPhase();
    EXPECT_EQ(labelsOf(0, 7), "A1NEWBCDEF");
    const ModelAtom& added = projectModel().atoms[1];
    EXPECT_EQ(added.atomType, 1);
    EXPECT_FLOAT_EQ(added.atomValues[4], 1.0f);
    EXPECT_FLOAT_EQ(added.atomValues[3], 1.0f);   // Reset sof:s came after
    EXPECT_FLOAT_EQ(projectModel().atoms[0].atomValues[3], 1.0f);
    EXPECT_EQ(f.kit->LastDialog(117)->shown.at(1062), "H");
}

// Atom records typed by hand are shown as typed: a BETA record with its
// values from column 15, a BISO-less atom; a value run into its label stops
// the editor with the box naming the record, nothing shown or written.
TEST(PhaseEditor, HandTypedAtomRecordsShownAsTypedOrRefused) {
    EditorFixture f;
    std::vector<std::string> lines = threePhases();
    lines.insert(lines.begin() + 2 + 3 * 3 + 4 * 3 + 1, Rec("BETA", "A  0.0012345 0.002 -0.003 0 0 0"));
    f.Write(lines);
    uiRequest().editPhaseNumber = 1;
    f.kit->ScriptDialog(PHASE).Press(2);
    EditPhase();
    const auto& grid = f.kit->LastDialog(PHASE)->grids.at(GRID);
    EXPECT_EQ(grid.Cell(1, 1), "A");
    EXPECT_EQ(grid.Cell(1, 13), "0.00123");
    EXPECT_EQ(grid.Cell(1, 14), "0.00200");
    EXPECT_EQ(grid.Cell(1, 15), "-0.00300");
    EXPECT_FLOAT_EQ(projectModel().atoms[0].atomValues[ATOM_ANISO_FIRST], 0.0012345f);
    EXPECT_TRUE(f.kit->boxes.empty());

    lines[2 + 3 * 3 + 4 * 3 + 1] = Rec("BETA", "A0.000123456 0.002");
    f.Write(lines);
    const std::vector<std::string> before = f.Lines();
    const size_t dialogs = f.kit->dialogs.size();
    EditPhase();
    EXPECT_EQ(f.kit->dialogs.size(), dialogs);
    ASSERT_EQ(f.kit->boxes.size(), 1u);
    EXPECT_EQ(f.kit->boxes[0].text, "Error reading BETA record");
    EXPECT_EQ(f.Lines(), before);
}

// A label the atom records cannot hold as typed is refused where it is
// typed: in the grid at OK or a run button (a box naming the row), in the
// edit and add dialogs at their OK (a box naming the field); each dialog
// stays open, and the label typed over is taken.
TEST(PhaseEditor, LabelsTheRecordsCannotHoldAreRefusedWhereTyped) {
    EditorFixture f;
    f.Write(threePhases());
    uiRequest().editPhaseNumber = 1;
    f.kit->ScriptDialog(PHASE)
        .Cell(GRID, 2, 1, "B,1").Press(1)
        .Cell(GRID, 2, 1, "B 1").Cell(GRID, 3, 1, "C -1").Press(1037)
        .Cell(GRID, 3, 1, "C1").SelectRow(GRID, 1).Press(1306).Press(1307).Press(1);
    f.kit->ScriptDialog(114).Set(1053, "A .5").Press(1).Set(1053, "A\t5").Press(1).Set(1053, "A5").Press(1);
    f.kit->ScriptDialog(117).Set(1062, "N,").Press(1).Set(1062, "N").Press(1);
    EditPhase();
    std::vector<std::string> boxes;
    for (const auto& box : f.kit->boxes) boxes.push_back(box.title + ": " + box.text);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Error: Atom in row 2: \"B,1\" cannot stand as a label: a comma ends the label of a record",
                         "Error: Atom in row 3: \"C -1\" cannot stand as a label: a record would read the label "
                         "\"C\" and take the rest for a value",
                         "Error: Label: \"A .5\" cannot stand as a label: a record would read the label \"A\" and "
                         "take the rest for a value",
                         "Error: Label: \"A\t5\" cannot stand as a label: a control character ends the label of a "
                         "record",
                         "Error: Label: \"N,\" cannot stand as a label: a comma ends the label of a record"}));
    EXPECT_EQ(f.runs, 0);
    EXPECT_EQ(labelsOf(0, 7), "NA5B 1C1DEF");
    std::vector<std::string> labels;
    for (const std::string& line : f.Records("XYZ")) labels.push_back(line.substr(10, 4));
    EXPECT_EQ(labels, (std::vector<std::string>{"N   ", "A5  ", "B 1 ", "C1  ", "D   ", "E   ", "F   ", "G   ",
                                                "H   ", "I   "}));
}

TEST(PhaseEditor, CellFieldsFollowTheSymbol) {
    EditorFixture f;
    f.Write(threePhases());
    f.kit->ScriptDialog(PHASE).Change(1228, "P 4/m m m").Set(1242, "4.5").Press(1);
    EditPhase();
    const auto* d = f.kit->LastDialog(PHASE);
    EXPECT_FALSE(d->IsEnabled(1246));   // b
    EXPECT_FALSE(d->IsEnabled(1243));   // alpha
    EXPECT_FALSE(d->IsEnabled(1253));   // gamma codeword
    EXPECT_TRUE(d->IsEnabled(1250));    // c
    EXPECT_EQ(projectModel().phases[0].cell, (std::array<float, 6>{4.5f, 4.5f, 7, 90, 90, 90}));
    EXPECT_FALSE(d->IsEnabled(1303));   // not an origin-choice symbol
    EXPECT_FALSE(d->IsEnabled(1266));   // strain

    f.kit->ScriptDialog(PHASE).Change(1228, "F d -3 m").Press(2);
    EditPhase();
    d = f.kit->LastDialog(PHASE);
    EXPECT_TRUE(d->IsEnabled(1303));
    EXPECT_FALSE(d->IsEnabled(1250));   // c follows a

    f.kit->ScriptDialog(PHASE).Change(1228, "F M 3 M").Press(2);
    EditPhase();
    EXPECT_TRUE(f.kit->LastDialog(PHASE)->IsEnabled(1266));
}

TEST(PhaseEditor, ProfileRulesZeroTheFieldsTheyRuleOut) {
    EditorFixture f;
    std::vector<std::string> lines = threePhases("    0    3    3   -1    0    1    0    1");
    lines.insert(lines.end() - 1, Rec("PKSH", "   0.50000   0.10000   0.20000   0.30000   0.00000   0.00000"));
    f.Write(lines);
    f.kit->ScriptDialog(PHASE).Press(2);
    EditPhase();
    const auto* d = f.kit->LastDialog(PHASE);
    EXPECT_FALSE(d->IsEnabled(1278));   // g3 with profile 3
    EXPECT_FALSE(d->IsEnabled(1271));   // right g1 without split peaks
    EXPECT_TRUE(d->IsEnabled(1233));
    EXPECT_EQ(d->shown.at(1278), "0.00000");
    EXPECT_EQ(d->shown.at(1274), "0.10000");
}

TEST(PhaseEditor, ChangeOriginShiftsEveryRowWithoutWrapping) {
    EditorFixture f;
    std::vector<std::string> lines = threePhases();
    lines[4] = Rec("SPGR", "P 4/n m m");
    lines[lines.size() - 10] = xyz("A", 0.9f, 0.2f, 0.3f);
    f.Write(lines);
    f.kit->ScriptDialog(PHASE).Press(1303).Press(1303).Press(1);
    f.kit->ScriptDialog(125).Press(1);
    f.kit->ScriptDialog(125).Press(2);
    EditPhase();
    EXPECT_EQ(f.kit->LastDialog(125)->shown.at(1369), "0.25000");
    const ModelAtom& a = projectModel().atoms[0];
    EXPECT_FLOAT_EQ(a.atomValues[0], 1.15f);
    EXPECT_FLOAT_EQ(a.atomValues[1], -0.05f);
}

// The grid shows at most 200 rows; the atoms beyond them stay with the
// phase when the dialog closes with OK.
TEST(PhaseEditor, LargePhaseShowsTwoHundredRows) {
    EditorFixture f;
    std::vector<std::string> lines = {Rec("TITL", "big"), Rec("JOBT", "    0    1    1   -1    0    1    0    1"),
                                      Rec("PHNA", "  250  0.0  0.0  1.0  0.0  0.0  1.0  0.0  1.0  0.0")};
    for (int i = 0; i < 250; ++i) lines.push_back(xyz("A" + std::to_string(i + 1), 0.001f * float(i), 0.2f, 0.3f));
    lines.push_back("END");
    f.Write(lines);
    f.kit->ScriptDialog(PHASE).SelectRow(GRID, 1).Press(1309).Press(1);
    f.kit->ScriptDialog(115).Press(1);
    EditPhase();
    EXPECT_EQ(f.kit->LastDialog(PHASE)->grids.at(GRID).rows, 199);
    EXPECT_EQ(f.kit->LastDialog(PHASE)->grids.at(GRID).Cell(200, 1), "");
    EXPECT_EQ(projectModel().phases[0].phaseAtomCount, 249);
    EXPECT_EQ(projectModel().totalAtomCount, 249);
    EXPECT_EQ(projectModel().atoms[0].atomLabel, "A2");
    EXPECT_EQ(projectModel().atoms[248].atomLabel, "A250");
    EXPECT_EQ(f.Records("XYZ").size(), 249u);
}

// The flags of a row follow its position: an added atom on a special position
// and an edited one get their site count and codes from the symbol and cell,
// a row left as it was keeps its own; a new symbol renews every row.
TEST(PhaseEditor, SiteFlagsOfAddedEditedAndUnchangedRows) {
    EditorFixture f;
    f.Write({Rec("JOBT", "    0    1    1"), Rec("PHTI", "cubic"), Rec("PHNA", "    2"), Rec("SPGR", "P M -3 M"),
             Rec("CELL", "10 10 10 90 90 90"), Rec("XYZ", "A      1  0.1 0.2 0.3 1.0 1.0  1  0  0  0"),
             Rec("XYZ", "B      1  0.5 0.5 0.5 1.0 1.0 48  0  0  0"), "END"});
    uiRequest().editPhaseNumber = 1;
    f.kit->ScriptDialog(PHASE).SelectRow(GRID, 1).Press(1307).SelectRow(GRID, 2).Press(1306).Press(1);
    f.kit->ScriptDialog(117).Press(1);   // H at the origin
    f.kit->ScriptDialog(114).Set(1056, "0.3").Set(1057, "0.3").Set(1058, "0.3").Press(1);
    EditPhase();
    EXPECT_EQ(f.Records("XYZ"), (std::vector<std::string>{
                                    Rec("XYZ", "H        1  0.00000  0.00000  0.00000  1.00000  1.00000 48  1  1  1"),
                                    Rec("XYZ", "A        1  0.30000  0.30000  0.30000  1.00000  1.00000  6  2  2  2"),
                                    Rec("XYZ", "B        1  0.50000  0.50000  0.50000  1.00000  1.00000 48  0  0  0")}));

    f.kit->ScriptDialog(PHASE).Set(1228, "P 1").Press(1);
    EditPhase();
    for (const std::string& line : f.Records("XYZ")) EXPECT_EQ(line.substr(65), "  1  0  0  0") << line;
}

// The e.s.d. and result records of the last run pair with atoms and phases by
// position: they go when the atoms are rearranged, and stay when values are
// edited in place.
TEST(PhaseEditor, RunResultsGoWhenAtomsAreRearranged) {
    EditorFixture f;
    std::vector<std::string> lines = threePhases();
    lines.pop_back();   // END
    const std::vector<std::string> results = {
        Rec("SDSC", "  0.5E-04 0.0"), Rec("SDXY", "A         0.001 0.001 0.001 0.0 0.01"),
        Rec("SDBE", "A         0.0 0.0 0.0 0.0 0.0 0.0"), Rec("SDBI", "A         0.01"),
        Rec("RVAL", "   19  3998    6   15.0249   18.9143"), Rec("CNOM", "C             0.0190    0.0095")};
    lines.insert(lines.end(), results.begin(), results.end());
    f.Write(lines);
    uiRequest().editPhaseNumber = 2;
    f.kit->ScriptDialog(PHASE).Set(1227, "renamed").Press(1);
    EditPhase();
    for (const std::string& r : results) EXPECT_EQ(f.Records(r.substr(0, 4)).size(), 1u) << r;

    f.kit->ScriptDialog(PHASE).SelectRow(GRID, 1).Press(1309).Press(1);
    f.kit->ScriptDialog(115).Press(1);
    EditPhase();
    for (const char* key : {"SDSC", "SDXY", "SDBE", "SDBI", "RVAL"}) EXPECT_TRUE(f.Records(key).empty()) << key;
    EXPECT_EQ(f.Records("CNOM").size(), 1u);
    EXPECT_EQ(std::count(f.Log().begin(), f.Log().end(),
                         "Atoms or phases changed: the e.s.d. and result records of the last run are removed"),
              1);
}

// Lines made in the restraints dialog stay in memory when the phase dialog
// is cancelled, and reach the file only with OK.
TEST(PhaseEditor, RestraintsReachTheFileOnlyWithOk) {
    EditorFixture f;
    f.Write(threePhases());
    const auto before = f.Lines();
    // A single bond from A (x = 0) to D, 1.5 A along a: the first image in the window.
    f.kit->ScriptDialog(PHASE).Press(1310).Press(2);
    f.kit->ScriptDialog(120).Change(1339, "1").Set(1343, "3").Press(1348).Cell(1349, 1, 4, "1").Press(1346).Press(1);
    EditPhase();
    EXPECT_EQ(f.Lines(), before);
    ASSERT_EQ(projectModel().restraintCount, 1);
    EXPECT_EQ(projectModel().restraints[0].restraintLabels[0], "A");

    f.kit->ScriptDialog(PHASE).Press(1310).Press(1);
    f.kit->ScriptDialog(120).Set(1343, "3").Change(1339, "1").Press(1348).Cell(1349, 1, 4, "1").Press(1346).Press(1);
    EditPhase();
    ASSERT_EQ(f.Records("CRES").size(), 1u);
    // The first restraints come with an overall weight that applies them.
    EXPECT_EQ(f.Records("WRES"), std::vector<std::string>{Rec("WRES", "      1.00")});
    EXPECT_EQ(f.Records("LRES"),
              std::vector<std::string>{Rec("LRES", "D   555001          0          0          0          0          0")});
}

// The editor holds 500 restraints, as the refinement does: OK keeps 500, and
// a working copy with a 501st is refused before the dialog, unchanged, rather
// than written back without it.
TEST(PhaseEditor, RestraintsBeyondTheLimitAreRefusedNotDropped) {
    for (int count : {500, 501}) {
        EditorFixture f;
        std::vector<std::string> lines = threePhases();
        lines.insert(lines.end() - 1, Rec("WRES", "      1.00"));
        for (int r = 0; r < count; ++r) {
            lines.insert(lines.end() - 1, Rec("CRES", "A               100.     1.620"));
            lines.insert(lines.end() - 1, Rec("LRES", "D   555001          0          0          0          0          0"));
        }
        f.Write(lines);
        const auto before = f.Lines();
        uiRequest().editPhaseNumber = 1;
        f.kit->ScriptDialog(PHASE).Press(1);
        EditPhase();
        if (count == 500) {
            EXPECT_TRUE(f.kit->boxes.empty());
            EXPECT_EQ(f.Records("CRES").size(), 500u);
            EXPECT_EQ(f.Records("LRES").size(), 500u);
            continue;
        }
        EXPECT_EQ(f.kit->LastDialog(PHASE), nullptr);
        ASSERT_EQ(f.kit->boxes.size(), 1u);
        EXPECT_EQ(f.kit->boxes[0].title, "Error");
        EXPECT_EQ(f.kit->boxes[0].text, "More than 500 restraints in the project file");
        EXPECT_EQ(f.Lines(), before);
    }
}


// ---- what an untouched OK keeps, checked by the next run ----

// A calculation of one phase on the example's pattern (Cu K-alpha1), the
// phase records given after the control records.
std::vector<std::string> calculation(const std::vector<std::string>& phase, const std::string& profile = "1",
                                     int phases = 1) {
    std::vector<std::string> lines = {
        Rec("TITL", "calculation"),
        Rec("JOBT", "    2    " + profile + "    " + std::to_string(phases) + "   -1    0    0    1    1"),
        Rec("PWDT", "data/SiC_Zn.gdf"),
        Rec("ELAM", "1.54051"),
        Rec("RLIM", "8.0       0.0      0.0      0.0      0.0      0.0      0.0      0.0"),
        Rec("RELX", "    1  0.05 1.0  1.0  1.0  1.0     20.0      0.02     100.0"),
        Rec("ZETT", "0.0       0.0       0.0"),
        Rec("BKGR", "30.0      0.0       0.0       0.0       0.0")};
    lines.insert(lines.end(), phase.begin(), phase.end());
    lines.push_back("END");
    return lines;
}

// The six numbers of a record line's data (from column 11).
std::vector<float> valuesOf(const std::string& line) {
    std::vector<float> v;
    std::istringstream in(line.substr(10));
    for (float x; in >> x;) v.push_back(x);
    return v;
}

// On rhombohedral axes (a = b = c, alpha = beta = gamma) every cell field is
// left free and an untouched OK writes the cell as read, whatever the mark's
// form; the symbols without the mark, or with H, stay on hexagonal axes
// (b follows a, the angles 90, 90, 120). The next run lists the same cell.
TEST(PhaseEditor, UntouchedOkKeepsTheCellOfEveryRhombohedralSymbol) {
    if (!HaveExamplePattern()) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::string rhombohedral = "5.1       5.1       5.1       80.0      80.0      80.0";
    const std::string bi2te3 = "10.4727   10.4727   10.4727   24.1605   24.1605   24.1605";
    const std::string hexagonal = "4.3835    4.3835    30.487    90.0      90.0      120.0";
    struct Case {
        const char* symbol;
        std::string cell;
        bool free;   // every cell field enabled
    } cases[] = {
        {"R -3 M R", rhombohedral, true}, {"R 3 2 R", rhombohedral, true},  {"R 3 M R", rhombohedral, true},
        {"R 3 C R", rhombohedral, true},  {"R -3 C R", rhombohedral, true}, {"R-3m:R", rhombohedral, true},
        {"R 3 m :R", rhombohedral, true}, {"R -3 M R", bi2te3, true},
        // as before: the mark-free -3 and 3 classes, and the hexagonal axes
        {"R 3 R", rhombohedral, true},    {"R -3 R", bi2te3, true},         {"R -3 M", hexagonal, false},
        {"R -3 M H", hexagonal, false},   {"R-3m:H", hexagonal, false},     {"R 3 2", hexagonal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " " + c.cell);
        EditorFixture f;
        CopyExamplePattern(f.dir);
        f.Write(calculation({Rec("PHTI", "Bi2Te3"), Rec("PHNA", "    1"), Rec("SPGR", c.symbol), Rec("CELL", c.cell),
                             Rec("XYZ", "Bi       83 0.0      0.0      0.0      1.0      0.5        6  1  1  1"),
                             Rec("SCAL", "0.001"), Rec("HWTH", "0.0       0.0       0.02")}));
        const auto listedBefore = ListedAfterRun(f.parFile, {" DIRECT CELL PARAMETERS"});
        ASSERT_EQ(listedBefore.size(), 2u);
        f.kit->ScriptDialog(PHASE).Press(1);
        EditPhase();
        EXPECT_TRUE(f.kit->boxes.empty()) << f.kit->boxes[0].text;
        ASSERT_EQ(f.Records("CELL").size(), 1u);
        EXPECT_EQ(valuesOf(f.Records("CELL")[0]), valuesOf(Rec("CELL", c.cell)));
        EXPECT_EQ(ListedAfterRun(f.parFile, {" DIRECT CELL PARAMETERS"}), listedBefore);
        const auto* d = f.kit->LastDialog(PHASE);
        for (int id : {1242, 1246, 1250, 1243, 1247, 1251, 1244, 1248, 1252, 1245, 1249, 1253})
            EXPECT_EQ(d->IsEnabled(id), c.free || id == 1242 || id == 1250 || id == 1244 || id == 1252) << id;
    }
}

// Typing a symbol on rhombohedral axes frees the cell fields the hexagonal
// symbol tied, and OK stores the rhombohedral cell typed.
TEST(PhaseEditor, ASymbolTypedOnRhombohedralAxesFreesTheCell) {
    EditorFixture f;
    f.Write({Rec("JOBT", "    0    1    1"), Rec("PHNA", "    1"), Rec("SPGR", "R -3 M"),
             Rec("CELL", "4.3835 4.3835 30.487 90 90 120"),
             Rec("XYZ", "Bi       83 0.0      0.0      0.0      1.0      0.5        6  1  1  1"), "END"});
    f.kit->ScriptDialog(PHASE)
        .Change(1228, "R -3 M R")
        .Set(1242, "10.4727").Set(1246, "10.4727").Set(1250, "10.4727")
        .Set(1243, "24.1605").Set(1247, "24.1605").Set(1251, "24.1605")
        .Press(1);
    EditPhase();
    EXPECT_TRUE(f.kit->boxes.empty());
    EXPECT_EQ(valuesOf(f.Records("CELL")[0]), (std::vector<float>{10.4727f, 10.4727f, 10.4727f, 24.1605f, 24.1605f,
                                                                  24.1605f}));
    EXPECT_EQ(f.Records("SPGR")[0], Rec("SPGR", "R -3 M R"));
    // Bi at the origin of R -3 m on either axes: site symmetry -3m, 12 of 12
    // operators (36 on the hexagonal axes' triple cell).
    EXPECT_EQ(f.Records("XYZ")[0].substr(65), " 12  1  1  1");
}

// A symbol that no reader takes is refused at OK and at the run buttons,
// with a box naming SPGR and why: the dialog stays open with every field as
// left, nothing is written and no site integer is worked out from it;
// another symbol typed then is written. A symbol whose record note would be
// read with it is refused the same way (the note is the record's own).
TEST(PhaseEditor, SymbolsNoReaderTakesAreRefusedAtOk) {
    const std::string kept = " (the note after the symbol is the record's own: Edit all changes it)";
    struct Case {
        const char* record;   // phase 1's SPGR record
        std::string typed;
        std::string box;
        int count = 24;       // the site count of the atom at the origin when the phase opens
    } cases[] = {
        {"F -4 3 M", "Fd-3m:1", "SPGR Fd-3m:1: the program builds F D 3 M at origin choice 2 only, not 1"},
        {"F -4 3 M", "R -3 M  rhombohedral",
         "SPGR R -3 M  rhombohedral: the word after a rhombohedral symbol may be meant as its axes mark: type R "
         "(rhombohedral axes) or H (hexagonal axes) after the symbol, and a note after \"!\""},
        {"F -4 3 M", "Q 9 9", "SPGR Q 9 9: the symbol reads as no space group"},
        {"F -4 3 M", "P 42 3 3", "SPGR P 42 3 3: the symbol reads as no space group"},
        {"F -4 3 M", "P4/nmmm",
         "SPGR P4/nmmm: its parts cannot be told apart: type the symbol with a blank between its parts"},
        {"F -4 3 M", "  ", "SPGR is blank: type a space-group symbol"},
        {"F -4 3 M", "P 1  " + std::string(242, 'x'),
         "SPGR: the symbol and the note after it take 247 columns, more than the 246 a record holds"},
        {"R -3 M H  rhombohedral Bi2Te3", "R -3 M",
         "SPGR R -3 M  rhombohedral Bi2Te3: the word after a rhombohedral symbol may be meant as its axes mark: "
         "type R (rhombohedral axes) or H (hexagonal axes) after the symbol, and a note after \"!\"" + kept,
         12},
    };
    for (const Case& c : cases) {
        for (int button : {1, 1037}) {
            SCOPED_TRACE(c.typed.substr(0, 20) + " " + std::to_string(button));
            EditorFixture f;
            std::vector<std::string> lines = threePhases();
            lines[4] = Rec("SPGR", c.record);
            lines[lines.size() - 10] = Rec("XYZ", "A        1  0.00000  0.00000  0.00000  1.00000  1.00000 24  1  1  1");
            f.Write(lines);
            const std::vector<std::string> before = f.Lines();
            uiRequest().editPhaseNumber = 1;
            f.kit->ScriptDialog(PHASE).Set(1227, "renamed").Set(1228, c.typed).Press(button).Press(2);
            EditPhase();
            std::vector<std::string> boxes;
            for (const auto& b : f.kit->boxes) boxes.push_back(b.title + ": " + b.text);
            EXPECT_EQ(boxes, std::vector<std::string>{"Error: " + c.box});
            EXPECT_EQ(f.Lines(), before);
            EXPECT_EQ(f.runs, 0);
            const auto* d = f.kit->LastDialog(PHASE);
            EXPECT_EQ(d->fields.at(1228), c.typed);
            EXPECT_EQ(d->fields.at(1227), "renamed");
            EXPECT_EQ(projectModel().atoms[0].atomFlags, (std::array<int, 4>{c.count, 1, 1, 1}));
        }
    }
    // Typed over, the symbol is taken and the flags worked out from it.
    EditorFixture f;
    std::vector<std::string> lines = threePhases();
    lines[4] = Rec("SPGR", "F -4 3 M");
    lines[lines.size() - 10] = Rec("XYZ", "A        1  0.00000  0.00000  0.00000  1.00000  1.00000 24  1  1  1");
    f.Write(lines);
    uiRequest().editPhaseNumber = 1;
    f.kit->ScriptDialog(PHASE).Set(1228, "Q 9 9").Press(1).Set(1228, "F d -3 m").Press(1);
    EditPhase();
    EXPECT_EQ(f.kit->boxes.size(), 1u);
    EXPECT_EQ(f.Records("SPGR")[0], Rec("SPGR", "F d -3 m"));
    // The origin of F d -3 m (origin choice 2) is a site of -3m: 12 of 192 operators.
    EXPECT_EQ(f.Records("XYZ")[0].substr(65), " 12  1  1  1");
}

// Opening a phase whose symbol reads as no group resets it to P 1 after the
// library's box, as before; an untouched OK then writes P 1.
TEST(PhaseEditor, ASymbolReadAsNoGroupIsResetWhenThePhaseOpens) {
    EditorFixture f;
    std::vector<std::string> lines = threePhases();
    lines[4] = Rec("SPGR", "Q 9 9");
    f.Write(lines);
    uiRequest().editPhaseNumber = 1;
    f.kit->ScriptDialog(PHASE).Press(1);
    EditPhase();
    ASSERT_EQ(f.kit->boxes.size(), 1u);
    EXPECT_EQ(f.kit->boxes[0].text, "Reset to P 1");
    EXPECT_EQ(f.kit->LastDialog(PHASE)->shown.at(1228), "P 1");
    EXPECT_EQ(f.Records("SPGR")[0], Rec("SPGR", "P 1"));
}

// A note after the symbol (after "!", or the words after it, within the
// symbol's 20 columns and beyond) is written back as typed by every OK, the
// symbol upper-cased before it; the field shows the symbol alone; a symbol
// typed anew keeps the note after it. The next run reads the same symbol.
TEST(PhaseEditor, NotesStayAfterTheSymbol) {
    if (!HaveExamplePattern()) GTEST_SKIP() << "run scripts/fetch-example-data";
    struct Case {
        const char* record;
        int phase;
        const char* typed;    // nullptr: untouched
        const char* shown;    // in the symbol field
        const char* written;
    } cases[] = {
        {"F -4 3 M ! typed by hand", 1, nullptr, "F -4 3 M", "F -4 3 M ! typed by hand"},
        {"F -4 3 M  cubic SiC 3C polytype", 1, nullptr, "F -4 3 M", "F -4 3 M  cubic SiC 3C polytype"},
        {"f -4 3 m  Cubic SiC (3C) ! by hand", 1, nullptr, "F -4 3 M", "F -4 3 M  Cubic SiC (3C) ! by hand"},
        {"F-43m SiC 3C", 1, nullptr, "F-43M", "F-43M SiC 3C"},
        {"F -4 3 M  cubic SiC 3C polytype", 2, nullptr, "P 63/M M C", "F -4 3 M  cubic SiC 3C polytype"},
        {"F -4 3 M ! typed by hand", 1, "F 2 3", "F -4 3 M", "F 2 3 ! typed by hand"},
        {"F -4 3 M  cubic SiC 3C polytype", 1, "f 2 3", "F -4 3 M", "f 2 3  cubic SiC 3C polytype"},
        {"F -4 3 M  cubic", 1, "F 2 3 twin", "F -4 3 M", "F 2 3 twin  cubic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EditorFixture f;
        CopyExamplePattern(f.dir);
        std::vector<std::string> lines = ReadLines(std::filesystem::path(KORVANE_SOURCE_DIR) / "examples/example.rec");
        for (std::string& line : lines) {
            if (line == Rec("SPGR", "F -4 3 M")) line = Rec("SPGR", c.record);
            if (line.rfind("JOBT", 0) == 0) line = Rec("JOBT", "    2    1    2   -1    0    0    1    1");
        }
        f.Write(lines);
        const auto listedBefore = ListedAfterRun(f.parFile, {" THE SPACE GROUP IS"});
        ASSERT_EQ(listedBefore.size(), 8u);   // as read and as interpreted, for both phases
        uiRequest().editPhaseNumber = c.phase;
        if (c.typed) f.kit->ScriptDialog(PHASE).Change(1228, c.typed).Press(1);
        else f.kit->ScriptDialog(PHASE).Press(1);
        EditPhase();
        EXPECT_TRUE(f.kit->boxes.empty()) << f.kit->boxes[0].text;
        EXPECT_EQ(f.kit->LastDialog(PHASE)->shown.at(1228), c.shown);
        EXPECT_EQ(f.Records("SPGR")[0], Rec("SPGR", c.written));
        EXPECT_EQ(f.Records("SPGR")[1], Rec("SPGR", "P 63/M M C"));
        if (!c.typed) {
            EXPECT_EQ(ListedAfterRun(f.parFile, {" THE SPACE GROUP IS"}), listedBefore);
        }
    }
}

// The strain (STSZ 1) and size (STSZ 2), which a run reads for every group
// and lists at the profile functions 1, 4 and 7, are kept by an untouched OK
// of either phase, greyed out where the symbol rules strain out; the next
// run lists the same strain and size. A symbol typed anew that rules strain
// out sets the strain to 0 (typed back to the symbol read, it is kept).
TEST(PhaseEditor, UntouchedOkKeepsStrainAndSize) {
    if (!HaveExamplePattern()) GTEST_SKIP() << "run scripts/fetch-example-data";
    struct Case {
        const char* profile;
        const char* secondSymbol;   // phase 2's symbol (phase 1 is F -4 3 M)
        int phase;
        std::vector<std::pair<int, std::string>> typed;   // symbol changes
        const char* written;                              // phase's STSZ data after OK
    } cases[] = {
        {"1", "P 63/M M C", 1, {}, "  0.050000 150.00000"},
        {"1", "P 63/M M C", 2, {}, "  0.070000 250.00000"},
        {"4", "P 63/M M C", 2, {}, "  0.070000 250.00000"},
        {"1", "P 1", 2, {}, "  0.070000 250.00000"},
        {"4", "P 1", 2, {}, "  0.070000 250.00000"},
        {"1", "F M 3 M", 2, {}, "  0.070000 250.00000"},
        {"1", "P 63/M M C", 1, {{1228, "P 1"}}, "  0.000000 150.00000"},
        {"1", "P 63/M M C", 1, {{1228, "P 1"}, {1228, "F -4 3 M"}}, "  0.050000 150.00000"},
        {"1", "F M 3 M", 2, {{1228, "F -4 3 M"}}, "  0.000000 250.00000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("profile ") + c.profile + ", " + c.secondSymbol + ", phase " + std::to_string(c.phase) +
                     ", " + std::to_string(c.typed.size()) + " typed");
        EditorFixture f;
        CopyExamplePattern(f.dir);
        std::vector<std::string> lines;
        int stsz = 0;
        for (const std::string& line :
             ReadLines(std::filesystem::path(KORVANE_SOURCE_DIR) / "examples/example.rec")) {
            if (line.rfind("JOBT", 0) == 0) {
                lines.push_back(Rec("JOBT", std::string("    2    ") + c.profile + "    2   -1    0    0    1    1"));
                continue;
            }
            lines.push_back(line == Rec("SPGR", "P 63/M M C") ? Rec("SPGR", c.secondSymbol) : line);
            if (line.rfind("HWTH", 0) == 0)
                lines.push_back(Rec("STSZ", stsz++ == 0 ? "0.05      150.0" : "0.07      250.0"));
        }
        f.Write(lines);
        const auto listedBefore = ListedAfterRun(f.parFile, {" STRAIN AND SIZE PARAMETERS"});
        ASSERT_EQ(listedBefore.size(), 4u);
        uiRequest().editPhaseNumber = c.phase;
        kit::DialogScript& script = f.kit->ScriptDialog(PHASE);
        for (const auto& [field, value] : c.typed) script.Change(field, value);
        script.Press(1);
        EditPhase();
        EXPECT_TRUE(f.kit->boxes.empty()) << f.kit->boxes[0].text;
        EXPECT_EQ(f.Records("STSZ")[size_t(c.phase - 1)], Rec("STSZ", c.written));
        EXPECT_EQ(f.Records("STSZ")[size_t(2 - c.phase)],
                  Rec("STSZ", c.phase == 1 ? "  0.070000 250.00000" : "  0.050000 150.00000"));
        if (c.typed.empty()) {
            EXPECT_EQ(ListedAfterRun(f.parFile, {" STRAIN AND SIZE PARAMETERS"}), listedBefore);
        }
    }
}

// A phase without HWTH: the phase editor's OK writes the widths a run took
// without it (w 0.03, and under split peaks the right side's w too), so the
// next run lists the same half-widths.
TEST(PhaseEditor, AnAddedHwthHoldsTheWidthsTheRunTookWithoutIt) {
    if (!HaveExamplePattern()) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const WidthsWithoutHwth& c : WIDTHS_WITHOUT_HWTH) {
        for (int edited : {1, 2}) {
            SCOPED_TRACE(std::string("profile ") + c.profile + ", phase " + std::to_string(edited));
            EditorFixture f;
            CopyExamplePattern(f.dir);
            std::vector<std::string> lines;
            for (const std::string& line :
                 ReadLines(std::filesystem::path(KORVANE_SOURCE_DIR) / "examples/example.rec")) {
                if (line == Rec("HWTH", "0.0       0.0       0.02")) continue;   // phase 2's
                lines.push_back(line.rfind("JOBT", 0) == 0
                                    ? Rec("JOBT", std::string("    2    ") + c.profile + "    2   -1    0    0    1    1")
                                    : line);
            }
            f.Write(lines);
            const auto listedBefore = ListedAfterRun(f.parFile, c.listed);
            ASSERT_EQ(listedBefore.size(), 4 * c.listed.size());   // each line and its values, for both phases
            uiRequest().editPhaseNumber = edited;
            f.kit->ScriptDialog(PHASE).Press(1);
            EditPhase();
            EXPECT_TRUE(f.kit->boxes.empty()) << f.kit->boxes[0].text;
            ASSERT_EQ(f.Records("HWTH").size(), 2u);
            EXPECT_EQ(f.Records("HWTH")[1], Rec("HWTH", c.written));   // phase 2's
            EXPECT_EQ(ListedAfterRun(f.parFile, c.listed), listedBefore);
        }
    }
}

}  // namespace
}  // namespace korvane::test
