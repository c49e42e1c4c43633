// The phase editor end to end on a scratch working copy: the command's
// guards, Cancel, OK with atoms removed, run buttons, and the dialog's cell
// rules, atom grid operations and origin change.
#include <gtest/gtest.h>

#include "app/base/record_store.hpp"
#include "editor_fixture.hpp"
#include "editors/phase_dialog.hpp"
#include "editors/project_editors.hpp"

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
    // Strain is read back as 0 where the symbol rules it out, kept for F M 3 M.
    EXPECT_EQ(f.Records("STSZ")[0], Rec("STSZ", "  0.000000  0.000000"));
    EXPECT_EQ(f.Records("STSZ")[2], Rec("STSZ", "  0.100000  0.000000"));
    EXPECT_EQ(f.runs, 0);

    // The next opening shows the symbol upper-cased.
    f.kit->ScriptDialog(PHASE).Press(2);
    EditPhase();
    EXPECT_EQ(f.kit->LastDialog(PHASE)->shown.at(1228), "P 21/C");
}

// Strain belongs to F m -3 m however the symbol is typed: an untouched OK
// keeps it for each spelling of that group and writes the symbol back as
// typed, upper-cased; it clears it for another group. A symbol with a mark
// the program does not read is refused: no dialog, nothing written.
TEST(PhaseEditor, UntouchedOkKeepsStrainForFm3mHoweverTypedAndRefusesAMarkItDoesNotRead) {
    struct Case {
        const char* symbol;
        const char* stsz;   // as written back
    } cases[] = {
        {"F M 3 M", "  0.100000  0.000000"}, {"F m 3 m", "  0.100000  0.000000"},
        {"Fm-3m", "  0.100000  0.000000"},   {"fm3m", "  0.100000  0.000000"},
        {"F m -3 m", "  0.100000  0.000000"}, {"F M 3 M  rock salt", "  0.100000  0.000000"},
        {"F -4 3 M", "  0.000000  0.000000"}, {"Fd-3m:2", "  0.000000  0.000000"},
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
        std::string upper = c.symbol;
        for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(f.Records("SPGR")[2], Rec("SPGR", upper));
        EXPECT_EQ(f.Records("STSZ")[2], Rec("STSZ", c.stsz));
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

}  // namespace
}  // namespace korvane::test
