// The controls editor and its grid dialogs on a scratch working copy: the
// defaults of a working copy without records, the job type and profile
// rules, the regions, atom types and calibration records, and Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/base/fixed_format.hpp"
#include "editor_fixture.hpp"
#include "editors/controls_subdialogs.hpp"
#include "editors/project_editors.hpp"

namespace korvane::test {
namespace {

// The id under which the controls dialog is scripted and recorded.
constexpr int CONTROLS = 104;

// Builds a working copy with a title, the raw data record (left out when rawData is false), the
// given JOBT items, one wavelength, two excluded regions, one atom type and one phase, ending in
// END.
std::vector<std::string> controls(const std::string& jobt, bool rawData = true) {
    std::vector<std::string> lines = {Rec("TITL", "controls")};
    if (rawData) lines.push_back(Rec("PWDT", "data.gdf"));
    lines.push_back(Rec("JOBT", jobt));
    lines.push_back(Rec("ELAM", "  1.540510  0.000000  0.000000"));
    lines.push_back(Rec("EXRG", "     5.000    10.000"));
    lines.push_back(Rec("EXRG", "    50.000    60.000"));
    lines.push_back(Rec("ANOM", "Si          0.10000   0.20000"));
    lines.push_back(Rec("PHTI", "one"));
    lines.push_back("END");
    return lines;
}

// With no JOBT, ELAM or other control records present, the dialog opens on the defaults and OK
// writes each of them.
TEST(ControlsEditor, WorkingCopyWithoutRecordsShowsAndWritesTheDefaults) {
    EditorFixture f;
    f.Write({Rec("TITL", "bare"), Rec("PHTI", "one"), "END"});
    // Pressing only OK means every default below is written exactly as it was shown.
    f.kit->ScriptDialog(CONTROLS).Press(1);
    EditControls();
    const auto* d = f.kit->LastDialog(CONTROLS);
    const std::map<int, std::string>& shown = d->shown;
    EXPECT_EQ(shown.at(1046), "1");   // X-rays
    EXPECT_EQ(shown.at(1050), "1");   // Calculation
    EXPECT_EQ(shown.at(1054), "1");   // Pseudo-Voigt
    EXPECT_EQ(shown.at(1059), "1");   // 5-peak
    EXPECT_EQ(shown.at(1065), "1");   // Chebyshev
    EXPECT_EQ(shown.at(1068), "1");   // 1/Yobs
    EXPECT_EQ(shown.at(1087), "1");
    EXPECT_EQ(shown.at(1072), "1");
    // These three fields are checked as disabled on the defaults.
    EXPECT_FALSE(d->IsEnabled(1063));   // limit only with Rietveld
    EXPECT_FALSE(d->IsEnabled(1036));
    EXPECT_FALSE(d->IsEnabled(1078));   // no restraint pairs

    // Appended after the kept lines, in the block's order.
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{
                             Rec("TITL", "bare"),
                             Rec("PHTI", "one"),
                             Rec("JOBT", "    2    4    1   -1    0    0    0    1"),
                             Rec("UTPT", "   25    1"),
                             Rec("ELAM", "  1.540510  1.544330  0.500000"),
                             Rec("RLIM", "  10.00000   0.90000   0.00000  40.00000   0.00000   0.00000   0.00000   0.00000"),
                             Rec("RELX", "    6 0.30 1.00 1.00 1.00 1.00   5.00000   0.02000 140.00000"),
                             Rec("DAMP", "   1.00000"),
                             Rec("ICLT", "    0"),
                         }));
    // OK updates the menus once and starts no run.
    EXPECT_EQ(f.menuUpdates, 1);
    EXPECT_EQ(f.runs, 0);
}

// Each case presses a single button on the dialog and checks the job type then written as JOBT
// item 1, along with whether a run was started.
TEST(ControlsEditor, JobTypeFromTheButtons) {
    struct Case {
        const char* jobt;
        bool rawData;
        int button;
        const char* written;
        int runs;
    } cases[] = {
        {"    3    1    1   -1    0    1    0    1", true, 1036, "    1", 1},    // neutron refinement
        {"    3    1    1   -1    0    1    0    1", true, 1037, "    3", 1},
        {"    0    1    1   -1    0    1    0    1", true, 1037, "    2", 1},
        {"    1    1    1   -1    0    1    0    1", true, 1035, "    5", 1},
        {"    4    1    1   -1    0    1    0    1", true, 1, "    4", 0},        // Comparison shown
    };
    // Each case has a fresh fixture, so the working copy, the counts and the boxes from one case
    // never reach the next.
    for (const Case& c : cases) {
        EditorFixture f;
        f.Write(controls(c.jobt, c.rawData));
        f.kit->ScriptDialog(CONTROLS).Press(c.button);
        EditControls();
        // JOBT item n starts at column 10 + 5(n - 1) of the written record, so columns 10 to 14
        // are item 1 and 15 to 19 are item 2.
        EXPECT_EQ(f.Records("JOBT")[0].substr(10, 5), c.written) << c.jobt << " " << c.button;
        EXPECT_EQ(f.runs, c.runs);
    }
}

// Each case reads a profile code as JOBT item 2, applies the radio changes, and checks the code
// written back.
TEST(ControlsEditor, ProfileFunctionAndAsymmetry) {
    struct Case {
        const char* profile;     // JOBT item 2 read
        std::vector<std::pair<int, std::string>> changes;
        const char* written;
    } cases[] = {
        {"    4", {{1055, "1"}}, "    2"},                 // Pearson VII whatever the asymmetry
        {"    1", {{1060, "1"}, {1056, "1"}}, "    1"},    // split stays, Voigt keeps the code
        {"    1", {{1061, "1"}}, "    7"},
        {"    9", {{1059, "1"}}, "    5"},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        // Only item 2 of the JOBT line is varied; the other items are the same in every case.
        f.Write(controls(std::string("    0") + c.profile + "    1   -1    0    1    0    1"));
        auto& script = f.kit->ScriptDialog(CONTROLS);
        for (const auto& [field, value] : c.changes) script.Change(field, value);
        script.Press(1);
        EditControls();
        // No case may leave an error recorded by the dialog.
        EXPECT_EQ(f.Records("JOBT")[0].substr(15, 5), c.written) << c.profile;
        EXPECT_TRUE(f.kit->dialogErrors.empty());
    }
    // Pearson VII offers only Rietveld.
    EditorFixture f;
    // Profile code 2 is read, and the dialog is cancelled so that only its enabled state is
    // checked.
    f.Write(controls("    0    2    1   -1    0    1    0    1"));
    f.kit->ScriptDialog(CONTROLS).Press(2);
    EditControls();
    const auto* d = f.kit->LastDialog(CONTROLS);
    EXPECT_TRUE(d->IsEnabled(1058));
    EXPECT_FALSE(d->IsEnabled(1059));
    EXPECT_FALSE(d->IsEnabled(1062));
}

// ELAM 1.54051 0 0 reads as 1.54051 1.54051 1.0; a background type of 5 (a
// fixed background) shows no button and is written as read; removing rows of
// the grid dialogs removes their records.
TEST(ControlsEditor, RegionsAtomTypesAndCalibration) {
    EditorFixture f;
    f.Write(controls("    0    1    1    5    2    1    0    1"));
    // Opens the regions dialog (1096) and the atom types dialog (1092), ticks 1113, opens the
    // calibration dialog (1114), and then presses OK. Each sub-dialog plays its own script below
    // when it opens.
    f.kit->ScriptDialog(CONTROLS).Press(1096).Press(1092).Change(1113, "1").Press(1114).Press(1);
    // Clearing both cells of row 1 removes the region 5 to 10 and keeps the region 50 to 60.
    f.kit->ScriptDialog(105).Cell(1136, 1, 1, "").Cell(1136, 1, 2, "").Press(1);
    // The symbol typed in lower case is written capitalised, and the f'' value left empty is
    // written as 0.
    f.kit->ScriptDialog(108).Cell(1139, 2, 1, "fe").Cell(1139, 2, 2, "-1.5").Press(1);
    // Row 7 of the calibration grid is the seventh coefficient, which is written as the second
    // value of the second POLY record of five values.
    f.kit->ScriptDialog(110).Cell(1140, 7, 1, "0.25").Press(1);
    EditControls();
    const auto* d = f.kit->LastDialog(CONTROLS);
    EXPECT_EQ(d->shown.at(1128), "1.54051");
    EXPECT_EQ(d->shown.at(1130), "1.00000");
    EXPECT_EQ(d->shown.at(1065), "0");
    EXPECT_EQ(d->shown.at(1066), "0");
    // The counts shown next to the region and atom type buttons follow their edits: one region and
    // two atom types.
    EXPECT_EQ(d->fields.at(1095), "1");
    EXPECT_EQ(d->fields.at(1091), "2");
    // Item 5, the region count, goes from 2 to 1, and item 6, the atom type count, goes from 1 to
    // 2; the background code 5 is kept.
    EXPECT_EQ(f.Records("JOBT")[0], Rec("JOBT", "    0    1    1    5    1    2    0    1"));
    EXPECT_EQ(f.Records("ELAM")[0], Rec("ELAM", "  1.540510  1.540510  1.000000"));
    EXPECT_EQ(f.Records("EXRG"), std::vector<std::string>{Rec("EXRG", "    50.000    60.000")});
    EXPECT_EQ(f.Records("ANOM"), (std::vector<std::string>{Rec("ANOM", "Si           0.10000   0.20000"),
                                                           Rec("ANOM", "Fe          -1.50000   0.00000")}));
    // ICLT is written as 1 because 1113 was ticked.
    EXPECT_EQ(f.Records("ICLT")[0], Rec("ICLT", "    1"));
    EXPECT_EQ(f.Records("POLY"), (std::vector<std::string>{
                                     Rec("POLY", "  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00"),
                                     Rec("POLY", "  0.000000E+00  0.250000E+00  0.000000E+00  0.000000E+00  0.000000E+00")}));

    // From file removes both POLY records; no regions removes every EXRG.
    f.kit->ScriptDialog(CONTROLS).Press(1096).Change(1112, "1").Press(1);
    // The remaining region is cleared, which leaves no EXRG records.
    f.kit->ScriptDialog(105).Cell(1136, 1, 1, "").Cell(1136, 1, 2, "").Press(1);
    EditControls();
    EXPECT_TRUE(f.Records("POLY").empty());
    EXPECT_TRUE(f.Records("EXRG").empty());
    // Item 5 is now 0 and items 1 to 4 are unchanged.
    EXPECT_EQ(f.Records("JOBT")[0].substr(10, 25), "    0    1    1    5    0");
}

// The background kind (JOBT item 4) and the weighting (item 7) as the run
// takes them: below 0 a Chebyshev basis, 0 a power series, 1 or more a fixed
// background, which has no button; a weighting outside 0-2 has none either.
// Controls closed with OK, alone or after each sub-dialog closed with OK,
// writes both as read; a button picked writes its own value.
TEST(ControlsEditor, BackgroundAndWeightingAreKeptUnlessAButtonIsPicked) {
    // Each kind gives the JOBT background and weighting that are read, and the radio buttons the
    // dialog must show checked for them.
    struct Kind {
        int background, weighting;
        int backgroundShown, weightingShown;   // the button checked, 0 none
    } kinds[] = {
        {-1, 0, 1065, 1068}, {0, 1, 1066, 1069}, {-2, 2, 1065, 1070}, {-7, 0, 1065, 1068},
        {1, 3, 0, 0},        {2, -1, 0, 0},      {5, 1, 0, 1069},
    };
    // Each script closes the controls dialog with OK, either directly or after one sub-dialog
    // closed with OK, except the last, which closes it with a run button.
    struct Script {
        const char* name;
        std::function<void(kit::HeadlessBackend&)> play;
    } scripts[] = {
        {"OK", [](kit::HeadlessBackend& k) { k.ScriptDialog(CONTROLS).Press(1); }},
        {"regions OK",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS).Press(1096).Press(1);
             k.ScriptDialog(105).Press(1);
         }},
        {"atom types OK",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS).Press(1092).Press(1);
             k.ScriptDialog(108).Press(1);
         }},
        {"calibration OK",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS).Press(1114).Press(1);
             k.ScriptDialog(110).Press(1);
         }},
        {"Refine", [](kit::HeadlessBackend& k) { k.ScriptDialog(CONTROLS).Press(1036); }},
    };
    // Builds a JOBT line with background as item 4 and weighting as item 7, fixing the other
    // items.
    auto jobt = [](int background, int weighting) {
        return "    0    1    1" + fixed::formatLine("(I5)", background) + "    2    1" +
               fixed::formatLine("(I5)", weighting) + "    1";
    };
    for (const Kind& kind : kinds)
        for (const Script& script : scripts) {
            SCOPED_TRACE("background " + std::to_string(kind.background) + ", weighting " +
                         std::to_string(kind.weighting) + ", " + script.name);
            EditorFixture f;
            std::vector<std::string> lines = controls(jobt(kind.background, kind.weighting));
            // Each record is inserted before the last line, which is END, so that the block still
            // ends with END.
            lines.insert(lines.end() - 1, Rec("ICLT", "    1"));   // the calibration dialog opens
            lines.insert(lines.end() - 1, Rec("POLY", "  0.199800E+02  0.200000E-01"));
            lines.insert(lines.end() - 1, Rec("POLY", "  0.000000E+00"));
            f.Write(lines);
            script.play(*f.kit);
            EditControls();
            EXPECT_TRUE(f.kit->dialogErrors.empty()) << f.kit->dialogErrors.front();
            const auto* d = f.kit->LastDialog(CONTROLS);
            // A background of 1 or more, and a weighting of -1 or 3, leave every button of that
            // group cleared.
            for (int radio : {1065, 1066}) EXPECT_EQ(d->shown.at(radio), radio == kind.backgroundShown ? "1" : "0");
            for (int radio : {1068, 1069, 1070}) EXPECT_EQ(d->shown.at(radio), radio == kind.weightingShown ? "1" : "0");
            const std::string written = f.Records("JOBT").at(0);
            // Background is item 4 at column 25 and weighting is item 7 at column 40, and both
            // must be written as they were read.
            EXPECT_EQ(written.substr(25, 5), fixed::formatLine("(I5)", kind.background));
            EXPECT_EQ(written.substr(40, 5), fixed::formatLine("(I5)", kind.weighting));
        }

    // A button picked writes its value, whatever was read.
    struct Pick {
        int background, weighting;
        int button;
        int item;   // 4 or 7
        int written;
    } picks[] = {
        {5, 0, 1065, 4, -1}, {5, 0, 1066, 4, 0}, {-2, 0, 1066, 4, 0}, {0, 0, 1065, 4, -1},
        {1, 3, 1068, 7, 0},  {1, 3, 1070, 7, 2}, {1, 0, 1069, 7, 1},
    };
    // Each pick checks that the item picked takes the value of its button and that the other item
    // keeps the value it was read with.
    for (const Pick& pick : picks) {
        SCOPED_TRACE("background " + std::to_string(pick.background) + ", weighting " +
                     std::to_string(pick.weighting) + ", button " + std::to_string(pick.button));
        EditorFixture f;
        f.Write(controls(jobt(pick.background, pick.weighting)));
        // Change rather than Set is used, so that the pick counts as made in the dialog.
        f.kit->ScriptDialog(CONTROLS).Change(pick.button, "1").Press(1);
        EditControls();
        const std::string written = f.Records("JOBT").at(0);
        EXPECT_EQ(written.substr(pick.item == 4 ? 25 : 40, 5), fixed::formatLine("(I5)", pick.written));
        EXPECT_EQ(written.substr(pick.item == 4 ? 40 : 25, 5),
                  fixed::formatLine("(I5)", pick.item == 4 ? pick.weighting : pick.background));
    }
}

TEST(ControlsEditor, CancelAfterASubDialogWritesNothing) {
    EditorFixture f;
    f.Write(controls("    0    1    1   -1    2    1    0    1"));
    const auto before = f.Lines();
    // The region edit is made in the sub-dialog and accepted there, but Cancel on the controls
    // dialog then discards it.
    f.kit->ScriptDialog(CONTROLS).Press(1096).Press(2);
    f.kit->ScriptDialog(105).Cell(1136, 1, 1, "").Cell(1136, 1, 2, "").Press(1);
    EditControls();
    EXPECT_EQ(f.Lines(), before);
    // No menu update happens when nothing is written.
    EXPECT_EQ(f.menuUpdates, 0);
}

// The phase count takes 1 to 10: a run holds ten phases. Another number is
// refused with the range box by OK and the run buttons alike, and the dialog
// stays open; Cancel then writes nothing.
TEST(ControlsEditor, PhaseCountBeyondTenIsRefusedWithTheRangeBox) {
    for (int button : {1, 1036, 1037}) {
        for (const char* count : {"11", "0"}) {
            EditorFixture f;
            f.Write(controls("    0    1    1   -1    2    1    0    1"));
            const auto before = f.Lines();
            // The bad count is refused by the first press, and the dialog stays open, so the
            // Press(2) that follows is played against the same dialog.
            f.kit->ScriptDialog(CONTROLS).Set(1087, count).Press(button).Press(2);
            EditControls();
            EXPECT_EQ(f.Lines(), before) << button << " " << count;
            ASSERT_EQ(f.kit->boxes.size(), 1u) << button << " " << count;
            EXPECT_EQ(f.kit->boxes[0].title, "Error");
            EXPECT_EQ(f.kit->boxes[0].text, "Number of phases must be a whole number from 1 to 10");
        }
    }
    EditorFixture f;
    f.Write(controls("    0    1    1   -1    2    1    0    1"));
    // 10 is the top of the range and is written without any box.
    f.kit->ScriptDialog(CONTROLS).Set(1087, "10").Press(1);
    EditControls();
    EXPECT_TRUE(f.kit->boxes.empty());
    // The phase count is JOBT item 3, in columns 20 to 24.
    EXPECT_EQ(f.Records("JOBT")[0].substr(10, 15), "    0    1   10");
}

// A working copy with regions excluded regions (k.0 to k.5) and atom types
// atom types (f' 0.0k), counted by JOBT.
std::vector<std::string> manyRows(int regions, int atomTypes) {
    // JOBT items 5 and 6 give the region and atom type counts as I5 fields, so they match the
    // records that follow.
    std::vector<std::string> lines = {Rec("PWDT", "data.gdf"),
                                      Rec("JOBT", "    0    1    1   -1" + fixed::formatLine("(2I5)", regions, atomTypes) +
                                                      "    0    1")};
    // Region k runs from k.0 to k.5, written with two blanks rather than in the editor's column
    // layout, so any record rewritten by the editor shows up.
    for (int k = 1; k <= regions; ++k) lines.push_back(Rec("EXRG", std::to_string(k) + ".0  " + std::to_string(k) + ".5"));
    for (int k = 1; k <= atomTypes; ++k) lines.push_back(Rec("ANOM", "O           0.0" + std::to_string(k) + "   0.0"));
    lines.push_back("END");
    return lines;
}

// Gives the lines that begin with key, keeping their order.
std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::string& key) {
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l.compare(0, key.size(), key) == 0) found.push_back(l);
    return found;
}

// More excluded regions and atom types than the sub-dialogs show: the rows
// after the 20 they show stay as they are, with JOBT's counts counting them,
// whether the sub-dialog is opened or not; OK writes back what the dialog
// shows before them.
TEST(ControlsEditor, RegionsAndAtomTypesBeyondTwentyStay) {
    // Twenty-five regions and twenty-five atom types each go past the 20 rows the sub-dialogs
    // show.
    const std::vector<std::string> lines = manyRows(25, 25);
    struct Case {
        const char* name;
        std::function<void(kit::HeadlessBackend&)> script;
        size_t regions, atomTypes;
        const char* jobt;
        bool regionsRewritten;   // the shown rows written back in the editor's layout
        // The text of the first box, or an empty string when no box is expected.
        std::string box = "";
    } cases[] = {
        {"not opened", [](kit::HeadlessBackend& k) { k.ScriptDialog(CONTROLS).Press(1); }, 25, 25,
         "    0    1    1   -1   25   25    0    1", false},
        {"cancelled",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS).Press(1096).Press(1092).Press(1);
             k.ScriptDialog(105).Press(2);
             k.ScriptDialog(108).Press(2);
         },
         25, 25, "    0    1    1   -1   25   25    0    1", false},
        // 25 regions and 25 atom types together pass the 50 lines.
        {"regions OK, then atom types refused",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS).Press(1096).Press(1092).Press(1);
             k.ScriptDialog(105).Press(1);
         },
         25, 25, "    0    1    1   -1   25   25    0    1", true,
         "The project has 25 atom types; the controls editor can keep at most 16 (this dialog shows 20): nothing is "
         "changed, edit the ANOM records with Edit all"},
        {"atom types OK",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS).Press(1092).Press(1);
             k.ScriptDialog(108).Press(1);
         },
         25, 25, "    0    1    1   -1   25   25    0    1", false},
        {"a shown row cleared",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS).Press(1096).Press(1);
             k.ScriptDialog(105).Cell(1136, 3, 1, "").Cell(1136, 3, 2, "").Press(1);
         },
         24, 25, "    0    1    1   -1   24   25    0    1", true},
    };
    // Each case writes the same 25 and 25 rows to a fresh fixture and checks the counts, JOBT, the
    // last five rows, the first region and the box.
    for (const Case& c : cases) {
        EditorFixture f;
        f.Write(lines);
        c.script(*f.kit);
        EditControls();
        const std::vector<std::string> regions = f.Records("EXRG"), atomTypes = f.Records("ANOM");
        ASSERT_EQ(regions.size(), c.regions) << c.name;
        ASSERT_EQ(atomTypes.size(), c.atomTypes) << c.name;
        EXPECT_EQ(f.Records("JOBT")[0], Rec("JOBT", c.jobt)) << c.name;
        // Rows 21-25 as they were, after the rows the dialogs wrote back.
        const std::vector<std::string> oldRegions = linesOf(lines, "EXRG"), oldAtomTypes = linesOf(lines, "ANOM");
        // The last five records in the file must be rows 21 to 25 as they were read, and they stay
        // at the end.
        EXPECT_TRUE(std::equal(oldRegions.end() - 5, oldRegions.end(), regions.end() - 5)) << c.name;
        EXPECT_TRUE(std::equal(oldAtomTypes.end() - 5, oldAtomTypes.end(), atomTypes.end() - 5)) << c.name;
        // When the regions dialog's OK is accepted, row 1 is written in the editor's layout;
        // otherwise it stays exactly as it was typed.
        EXPECT_EQ(regions[0], c.regionsRewritten ? Rec("EXRG", "     1.000     1.500") : oldRegions[0]) << c.name;
        EXPECT_EQ(f.kit->boxes.empty() ? "" : f.kit->boxes[0].text, c.box) << c.name;
        EXPECT_TRUE(f.kit->dialogErrors.empty()) << c.name;
    }
}

// The sub-dialogs on 30 excluded regions and 100 atom types, both counts the
// engine takes: what the record block of 50 lines can hold is kept whole;
// where it cannot hold the rows, the dialog does not open, says how many it
// can keep, and nothing of them is written.
TEST(ControlsEditor, SubDialogsKeepWhatTheyDoNotShowOrRefuse) {
    // With 2 regions there is room to keep 41 atom types, which is fewer than 100, so the atom
    // types dialog refuses before it opens.
    const std::string refused100 =
        "The project has 100 atom types; the controls editor can keep at most 41 (this dialog shows 20): "
        "nothing is changed, edit the ANOM records with Edit all";
    struct Case {
        const char* name;
        int regions, atomTypes;
        std::function<void(kit::HeadlessBackend&)> script;
        int regionsWritten, atomTypesWritten;   // JOBT items 5 and 6 and the records written
        std::string box;                        // the refusal, if any
        int atomGridRows;                       // rows of dialog 108, 0 when it did not open
    } cases[] = {
        {"30 regions, OK", 30, 1,
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS).Press(1096).Press(1);
             k.ScriptDialog(105).Press(1);
         },
         30, 1, "", 0},
        {"100 atom types, refused, OK", 2, 100,
         [](kit::HeadlessBackend& k) { k.ScriptDialog(CONTROLS).Press(1092).Press(1); }, 2, 100, refused100, 0},
        {"30 regions edited, then room for 11 atom-type rows", 30, 5,
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS).Press(1096).Press(1092).Press(1);
             k.ScriptDialog(105).Press(1);
             k.ScriptDialog(108).Cell(1139, 6, 1, "Si").Press(1);
         },
         30, 6, "", 11},
        {"30 regions edited, then 15 atom types refused", 30, 15,
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS).Press(1096).Press(1092).Press(1);
             k.ScriptDialog(105).Press(1);
         },
         30, 15,
         "The project has 15 atom types; the controls editor can keep at most 11 (this dialog shows 20): "
         "nothing is changed, edit the ANOM records with Edit all",
         0},
    };
    // JOBT items 5 and 6 are in columns 30 to 39 and must match the number of EXRG and ANOM
    // records written.
    for (const Case& c : cases) {
        EditorFixture f;
        const std::vector<std::string> lines = manyRows(c.regions, c.atomTypes);
        f.Write(lines);
        c.script(*f.kit);
        EditControls();
        EXPECT_EQ(f.Records("JOBT")[0].substr(30, 10), fixed::formatLine("(2I5)", c.regionsWritten, c.atomTypesWritten))
            << c.name;
        EXPECT_EQ(int(f.Records("EXRG").size()), c.regionsWritten) << c.name;
        EXPECT_EQ(int(f.Records("ANOM").size()), c.atomTypesWritten) << c.name;
        if (c.box.empty()) {
            EXPECT_TRUE(f.kit->boxes.empty()) << c.name;
        } else {
            ASSERT_EQ(f.kit->boxes.size(), 1u) << c.name;
            EXPECT_EQ(f.kit->boxes[0].title, "Error");
            EXPECT_EQ(f.kit->boxes[0].text, c.box);
            // A refusal leaves every ANOM record exactly as it was read.
            EXPECT_EQ(f.Records("ANOM"), linesOf(lines, "ANOM")) << c.name;   // nothing of them written
        }
        // LastDialog gives null when dialog 108 never opened, and that counts as 0 rows.
        const auto* atomDialog = f.kit->LastDialog(108);
        EXPECT_EQ(atomDialog ? atomDialog->grids.at(1139).rows : 0, c.atomGridRows) << c.name;
        // When the atom types grid is cut to 11 rows, the log must explain the reason.
        if (c.atomGridRows == 11) {
            EXPECT_NE(std::find(f.Log().begin(), f.Log().end(),
                                "The atom types dialog has room for 11 rows beside the other records the controls editor writes"),
                      f.Log().end());
        }
    }

    // 30 regions shown 20 at a time: the log says which rows the dialog keeps
    // without showing them.
    EditorFixture f;
    f.Write(manyRows(30, 1));
    // Only the regions sub-dialog is accepted; cancelling the controls dialog still leaves its log
    // line in place.
    f.kit->ScriptDialog(CONTROLS).Press(1096).Press(2);
    f.kit->ScriptDialog(105).Press(1);
    EditControls();
    EXPECT_EQ(f.Log().back(), "Excluded regions 21 to 30 are not shown here and are kept as they are");
    EXPECT_EQ(f.kit->LastDialog(105)->grids.at(1136).rows, 20);
}

TEST(ControlsEditor, RestraintPairsEnableTheWeight) {
    EditorFixture f;
    std::vector<std::string> lines = controls("    0    1    1   -1    0    1    0    1");
    // The WRES weight comes with one CRES and one LRES record, so a restraint is present.
    lines.insert(lines.end() - 1, Rec("WRES", "      5.00"));
    lines.insert(lines.end() - 1, Rec("CRES", "SI1            1.620      100."));
    lines.insert(lines.end() - 1, Rec("LRES", "O1  555001"));
    f.Write(lines);
    // Field 1078 is disabled when there are no restraints, as in the defaults test; here it is
    // enabled and can be edited.
    f.kit->ScriptDialog(CONTROLS).Set(1078, "7.5").Press(1);
    EditControls();
    EXPECT_TRUE(f.kit->LastDialog(CONTROLS)->IsEnabled(1078));
    // The new weight is written as F10.2, and the CRES record is kept.
    EXPECT_EQ(f.Records("WRES"), std::vector<std::string>{Rec("WRES", "      7.50")});
    EXPECT_EQ(f.Records("CRES").size(), 1u);
}

TEST(ControlsSubDialogs, ExcludedRegionsAreSortedAndEmptyRowsDropped) {
    EditorFixture f;
    JobControls& j = jobControls();
    // The two regions are given out of order so that sorting on OK can be checked.
    j.excludedRegionCount = 2;
    j.excludedRegions[0] = {40, 45};
    j.excludedRegions[1] = {10, 12};
    f.kit->ScriptDialog(105)
        .Cell(1136, 4, 1, "25").Cell(1136, 4, 2, "30")
        .Cell(1136, 5, 1, "0").Cell(1136, 5, 2, "5")
        .Cell(1136, 6, 1, "-3").Cell(1136, 6, 2, "0")
        .SelectRow(1136, 3).SelectRow(1136, 7)
        .Press(1);
    // Of the five filled rows, -3 to 0 is not kept, and the other four are sorted by their start.
    ShowExcludedRegionsDialog();
    // Four regions are kept, including 25 to 30, which lands in slot 2.
    ASSERT_EQ(j.excludedRegionCount, 4);
    EXPECT_EQ(j.excludedRegions[0], (std::array<float, 2>{0, 5}));
    EXPECT_EQ(j.excludedRegions[1], (std::array<float, 2>{10, 12}));
    EXPECT_EQ(j.excludedRegions[3], (std::array<float, 2>{40, 45}));
    // The slot after the kept regions is cleared to 0 to 0.
    EXPECT_EQ(j.excludedRegions[4], (std::array<float, 2>{0, 0}));
    const auto& grid = f.kit->LastDialog(105)->grids.at(1136);
    // Selecting rows 3 and 7 leaves each with its own foreground and background colour pair.
    EXPECT_EQ(grid.rowColours.at(3), (std::pair<int, int>{0x000000, 0xFFFFFF}));
    EXPECT_EQ(grid.rowColours.at(7), (std::pair<int, int>{0xFFFFFF, 0xFF0000}));
}

// A symbol the ANOM records cannot hold as typed (a comma ends the label
// field) is refused at OK with a box naming the row; the dialog stays open.
TEST(ControlsSubDialogs, AtomTypeSymbolWithACommaIsRefused) {
    EditorFixture f;
    JobControls& j = jobControls();
    j.scatteringSetCount = 0;
    // The first OK is refused because of the comma; the row is corrected in the same open dialog,
    // and the second OK is accepted.
    f.kit->ScriptDialog(108).Cell(1139, 1, 1, "Fe").Cell(1139, 2, 1, "O,").Press(1).Cell(1139, 2, 1, "O").Press(1);
    ShowAtomTypesDialog();
    ASSERT_EQ(f.kit->boxes.size(), 1u);
    EXPECT_EQ(f.kit->boxes[0].title, "Error");
    EXPECT_EQ(f.kit->boxes[0].text,
              "Atom type in row 2: \"O,\" cannot stand as a label: a comma ends the label of a record");
    // The exit code is 1 from the accepted OK, even after the refusal.
    EXPECT_EQ(uiRequest().dialogExitCode, 1);
    ASSERT_EQ(j.scatteringSetCount, 2);
    EXPECT_EQ(j.scatteringSymbols[1], "O");
}

// An ANOM record typed with one blank after its symbol is shown as typed.
TEST(ControlsEditor, HandTypedAtomTypeShownAsTyped) {
    EditorFixture f;
    std::vector<std::string> lines = controls("    0    1    1    5    2    1    0    1");
    // Replaces the aligned ANOM record with one that has single blanks between its fields.
    std::replace(lines.begin(), lines.end(), Rec("ANOM", "Si          0.10000   0.20000"), Rec("ANOM", "Zn -10.5 2.5"));
    f.Write(lines);
    f.kit->ScriptDialog(CONTROLS).Press(1092).Press(2);
    f.kit->ScriptDialog(108).Press(2);
    EditControls();
    const auto& grid = f.kit->LastDialog(108)->grids.at(1139);
    // The symbol and both values are parsed from the fields separated by blanks.
    EXPECT_EQ(grid.Cell(1, 1), "Zn");
    EXPECT_FLOAT_EQ(std::stof(grid.Cell(1, 2)), -10.5f);
    EXPECT_FLOAT_EQ(std::stof(grid.Cell(1, 3)), 2.5f);
    EXPECT_TRUE(f.kit->boxes.empty());
}

TEST(ControlsSubDialogs, AtomTypesAndCancel) {
    EditorFixture f;
    JobControls& j = jobControls();
    j.scatteringSetCount = 0;
    f.kit->ScriptDialog(108)
        .Cell(1139, 1, 1, "fe").Cell(1139, 2, 1, "O ").Cell(1139, 4, 1, "cu").Cell(1139, 5, 1, "FE")
        .Cell(1139, 4, 3, "2.5")
        .Press(1);
    ShowAtomTypesDialog();
    // Row 3 is empty and is skipped, so rows 1, 2, 4 and 5 give four symbols, and the 2.5 from row
    // 4 goes to index 2.
    ASSERT_EQ(j.scatteringSetCount, 4);
    // A lower-case symbol gets a capital first letter and the trailing blank of "O " is dropped,
    // while "FE" is kept as typed.
    EXPECT_EQ((std::vector<std::string>(j.scatteringSymbols.begin(), j.scatteringSymbols.begin() + 4)),
              (std::vector<std::string>{"Fe", "O", "Cu", "FE"}));
    EXPECT_FLOAT_EQ(j.fDoublePrime[2], 2.5f);

    // A copy is taken here so that both cancelled dialogs can be checked for leaving nothing
    // changed.
    const JobControls before = j;
    f.kit->ScriptDialog(108).Cell(1139, 1, 1, "").Press(2);
    ShowAtomTypesDialog();
    f.kit->ScriptDialog(110).Cell(1140, 1, 1, "9").Press(2);
    ShowCalibrationDialog();
    EXPECT_EQ(j.scatteringSetCount, before.scatteringSetCount);
    EXPECT_EQ(j.scatteringSymbols, before.scatteringSymbols);
    EXPECT_EQ(j.calibrationCoefficients, before.calibrationCoefficients);
    // After the last dialog is cancelled, the exit code is 0.
    EXPECT_EQ(uiRequest().dialogExitCode, 0);
}

}  // namespace
}  // namespace korvane::test
