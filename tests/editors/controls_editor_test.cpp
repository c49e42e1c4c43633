// The controls editor and its grid dialogs on a scratch working copy: the
// defaults of a working copy without records, the job type and profile
// rules, the regions, atom types and calibration records, and Cancel.
#include <gtest/gtest.h>

#include <functional>

#include "editor_fixture.hpp"
#include "editors/controls_subdialogs.hpp"
#include "editors/project_editors.hpp"

namespace korvane::test {
namespace {

constexpr int CONTROLS = 104;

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

TEST(ControlsEditor, WorkingCopyWithoutRecordsShowsAndWritesTheDefaults) {
    EditorFixture f;
    f.Write({Rec("TITL", "bare"), Rec("PHTI", "one"), "END"});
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
    EXPECT_EQ(f.menuUpdates, 1);
    EXPECT_EQ(f.runs, 0);
}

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
    for (const Case& c : cases) {
        EditorFixture f;
        f.Write(controls(c.jobt, c.rawData));
        f.kit->ScriptDialog(CONTROLS).Press(c.button);
        EditControls();
        EXPECT_EQ(f.Records("JOBT")[0].substr(10, 5), c.written) << c.jobt << " " << c.button;
        EXPECT_EQ(f.runs, c.runs);
    }
}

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
        f.Write(controls(std::string("    0") + c.profile + "    1   -1    0    1    0    1"));
        auto& script = f.kit->ScriptDialog(CONTROLS);
        for (const auto& [field, value] : c.changes) script.Change(field, value);
        script.Press(1);
        EditControls();
        EXPECT_EQ(f.Records("JOBT")[0].substr(15, 5), c.written) << c.profile;
        EXPECT_TRUE(f.kit->dialogErrors.empty());
    }
    // Pearson VII offers only Rietveld.
    EditorFixture f;
    f.Write(controls("    0    2    1   -1    0    1    0    1"));
    f.kit->ScriptDialog(CONTROLS).Press(2);
    EditControls();
    const auto* d = f.kit->LastDialog(CONTROLS);
    EXPECT_TRUE(d->IsEnabled(1058));
    EXPECT_FALSE(d->IsEnabled(1059));
    EXPECT_FALSE(d->IsEnabled(1062));
}

// ELAM 1.54051 0 0 reads as 1.54051 1.54051 1.0; a background type of 5 is
// written as 0; removing rows of the grid dialogs removes their records.
TEST(ControlsEditor, RegionsAtomTypesAndCalibration) {
    EditorFixture f;
    f.Write(controls("    0    1    1    5    2    1    0    1"));
    f.kit->ScriptDialog(CONTROLS).Press(1096).Press(1092).Change(1113, "1").Press(1114).Press(1);
    f.kit->ScriptDialog(105).Cell(1136, 1, 1, "").Cell(1136, 1, 2, "").Press(1);
    f.kit->ScriptDialog(108).Cell(1139, 2, 1, "fe").Cell(1139, 2, 2, "-1.5").Press(1);
    f.kit->ScriptDialog(110).Cell(1140, 7, 1, "0.25").Press(1);
    EditControls();
    const auto* d = f.kit->LastDialog(CONTROLS);
    EXPECT_EQ(d->shown.at(1128), "1.54051");
    EXPECT_EQ(d->shown.at(1130), "1.00000");
    EXPECT_EQ(d->shown.at(1066), "1");
    EXPECT_EQ(d->fields.at(1095), "1");
    EXPECT_EQ(d->fields.at(1091), "2");
    EXPECT_EQ(f.Records("JOBT")[0], Rec("JOBT", "    0    1    1    0    1    2    0    1"));
    EXPECT_EQ(f.Records("ELAM")[0], Rec("ELAM", "  1.540510  1.540510  1.000000"));
    EXPECT_EQ(f.Records("EXRG"), std::vector<std::string>{Rec("EXRG", "    50.000    60.000")});
    EXPECT_EQ(f.Records("ANOM"), (std::vector<std::string>{Rec("ANOM", "Si           0.10000   0.20000"),
                                                           Rec("ANOM", "Fe          -1.50000   0.00000")}));
    EXPECT_EQ(f.Records("ICLT")[0], Rec("ICLT", "    1"));
    EXPECT_EQ(f.Records("POLY"), (std::vector<std::string>{
                                     Rec("POLY", "  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00"),
                                     Rec("POLY", "  0.000000E+00  0.250000E+00  0.000000E+00  0.000000E+00  0.000000E+00")}));

    // From file removes both POLY records; no regions removes every EXRG.
    f.kit->ScriptDialog(CONTROLS).Press(1096).Change(1112, "1").Press(1);
    f.kit->ScriptDialog(105).Cell(1136, 1, 1, "").Cell(1136, 1, 2, "").Press(1);
    EditControls();
    EXPECT_TRUE(f.Records("POLY").empty());
    EXPECT_TRUE(f.Records("EXRG").empty());
    EXPECT_EQ(f.Records("JOBT")[0].substr(10, 25), "    0    1    1    0    0");
}

TEST(ControlsEditor, CancelAfterASubDialogWritesNothing) {
    EditorFixture f;
    f.Write(controls("    0    1    1   -1    2    1    0    1"));
    const auto before = f.Lines();
    f.kit->ScriptDialog(CONTROLS).Press(1096).Press(2);
    f.kit->ScriptDialog(105).Cell(1136, 1, 1, "").Cell(1136, 1, 2, "").Press(1);
    EditControls();
    EXPECT_EQ(f.Lines(), before);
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
    f.kit->ScriptDialog(CONTROLS).Set(1087, "10").Press(1);
    EditControls();
    EXPECT_TRUE(f.kit->boxes.empty());
    EXPECT_EQ(f.Records("JOBT")[0].substr(10, 15), "    0    1   10");
}

// More excluded regions and atom types than the sub-dialogs hold: records the
// user did not edit stay, with their counts, when the sub-dialog is not
// opened or is cancelled; OK in the sub-dialog writes its 20 rows and the
// count of what it wrote.
TEST(ControlsEditor, RegionsAndAtomTypesBeyondTwentyStayUnlessEdited) {
    std::vector<std::string> lines = {Rec("PWDT", "data.gdf"), Rec("JOBT", "    0    1    1   -1   25   25    0    1")};
    for (int k = 1; k <= 25; ++k) lines.push_back(Rec("EXRG", std::to_string(k) + ".0  " + std::to_string(k) + ".5"));
    for (int k = 1; k <= 25; ++k) lines.push_back(Rec("ANOM", "O           0.0" + std::to_string(k) + "   0.0"));
    lines.push_back("END");
    struct Case {
        const char* name;
        std::function<void(kit::HeadlessBackend&)> script;
        size_t regions, atomTypes;
        const char* jobt;
    } cases[] = {
        {"not opened", [](kit::HeadlessBackend& k) { k.ScriptDialog(CONTROLS).Press(1); }, 25, 25,
         "    0    1    1   -1   25   25    0    1"},
        {"cancelled",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS).Press(1096).Press(1092).Press(1);
             k.ScriptDialog(105).Press(2);
             k.ScriptDialog(108).Press(2);
         },
         25, 25, "    0    1    1   -1   25   25    0    1"},
        {"regions OK",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS).Press(1096).Press(1);
             k.ScriptDialog(105).Press(1);
         },
         20, 25, "    0    1    1   -1   20   25    0    1"},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        f.Write(lines);
        c.script(*f.kit);
        EditControls();
        EXPECT_EQ(f.Records("EXRG").size(), c.regions) << c.name;
        EXPECT_EQ(f.Records("ANOM").size(), c.atomTypes) << c.name;
        EXPECT_EQ(f.Records("JOBT")[0], Rec("JOBT", c.jobt)) << c.name;
        EXPECT_EQ(f.Records("EXRG").back(), c.regions == 25 ? lines[26] : Rec("EXRG", "    20.000    20.500"));
    }
}

TEST(ControlsEditor, RestraintPairsEnableTheWeight) {
    EditorFixture f;
    std::vector<std::string> lines = controls("    0    1    1   -1    0    1    0    1");
    lines.insert(lines.end() - 1, Rec("WRES", "      5.00"));
    lines.insert(lines.end() - 1, Rec("CRES", "SI1            1.620      100."));
    lines.insert(lines.end() - 1, Rec("LRES", "O1  555001"));
    f.Write(lines);
    f.kit->ScriptDialog(CONTROLS).Set(1078, "7.5").Press(1);
    EditControls();
    EXPECT_TRUE(f.kit->LastDialog(CONTROLS)->IsEnabled(1078));
    EXPECT_EQ(f.Records("WRES"), std::vector<std::string>{Rec("WRES", "      7.50")});
    EXPECT_EQ(f.Records("CRES").size(), 1u);
}

TEST(ControlsSubDialogs, ExcludedRegionsAreSortedAndEmptyRowsDropped) {
    EditorFixture f;
    JobControls& j = jobControls();
    j.excludedRegionCount = 2;
    j.excludedRegions[0] = {40, 45};
    j.excludedRegions[1] = {10, 12};
    f.kit->ScriptDialog(105)
        .Cell(1136, 4, 1, "25").Cell(1136, 4, 2, "30")
        .Cell(1136, 5, 1, "0").Cell(1136, 5, 2, "5")
        .Cell(1136, 6, 1, "-3").Cell(1136, 6, 2, "0")
        .SelectRow(1136, 3).SelectRow(1136, 7)
        .Press(1);
    ShowExcludedRegionsDialog();
    ASSERT_EQ(j.excludedRegionCount, 4);
    EXPECT_EQ(j.excludedRegions[0], (std::array<float, 2>{0, 5}));
    EXPECT_EQ(j.excludedRegions[1], (std::array<float, 2>{10, 12}));
    EXPECT_EQ(j.excludedRegions[3], (std::array<float, 2>{40, 45}));
    EXPECT_EQ(j.excludedRegions[4], (std::array<float, 2>{0, 0}));
    const auto& grid = f.kit->LastDialog(105)->grids.at(1136);
    EXPECT_EQ(grid.rowColours.at(3), (std::pair<int, int>{0x000000, 0xFFFFFF}));
    EXPECT_EQ(grid.rowColours.at(7), (std::pair<int, int>{0xFFFFFF, 0xFF0000}));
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
    ASSERT_EQ(j.scatteringSetCount, 4);
    EXPECT_EQ((std::vector<std::string>(j.scatteringSymbols.begin(), j.scatteringSymbols.begin() + 4)),
              (std::vector<std::string>{"Fe", "O", "Cu", "FE"}));
    EXPECT_FLOAT_EQ(j.fDoublePrime[2], 2.5f);

    const JobControls before = j;
    f.kit->ScriptDialog(108).Cell(1139, 1, 1, "").Press(2);
    ShowAtomTypesDialog();
    f.kit->ScriptDialog(110).Cell(1140, 1, 1, "9").Press(2);
    ShowCalibrationDialog();
    EXPECT_EQ(j.scatteringSetCount, before.scatteringSetCount);
    EXPECT_EQ(j.scatteringSymbols, before.scatteringSymbols);
    EXPECT_EQ(j.calibrationCoefficients, before.calibrationCoefficients);
    EXPECT_EQ(uiRequest().dialogExitCode, 0);
}

}  // namespace
}  // namespace korvane::test
