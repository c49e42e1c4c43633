// The globals editor on a scratch working copy: the asymmetry fields by
// profile code, codewords as check boxes, the wavelength defaults and the
// Update button, Clear, the run buttons and the record groups.
#include <gtest/gtest.h>

#include "editor_fixture.hpp"
#include "editors/project_editors.hpp"

namespace korvane::test {
namespace {

// The dialog id the headless kit uses both to script the globals dialog before EditGlobals runs
// and to fetch what that dialog showed afterwards.
constexpr int GLOBALS = 112;

// Builds a working copy around the given JOBT line, with ELAM but no WAVE, three BKGR lines, and a
// CBKG whose second value is 0.5. Several tests feed this same copy to the globals editor.
std::vector<std::string> globals(const std::string& jobt) {
    return {
        Rec("TITL", "globals"),
        Rec("PWDT", "data.xy"),
        Rec("JOBT", jobt),
        Rec("ELAM", "  1.540510  1.544330  0.500000"),
        Rec("ZETT", "   0.01000   0.02000   0.03000   0.00100   0.00200   0.00300"),
        Rec("AXID", "   0.10000   0.20000   0.30000"),
        Rec("CAXI", "     1.000     1.000     1.000"),
        Rec("BKGR", "     100.0     -20.0       3.0       0.0       0.0"),
        Rec("BKGR", "       1.0       2.0       3.0       4.0       5.0"),
        Rec("BKGR", "       6.0       7.0       8.0       9.0      10.0"),
        Rec("CZET", "     1.000     0.000     0.000"),
        Rec("CBKG", "     1.000     0.500     1.000     0.000     0.000"),
        Rec("PHTI", "one"),
        "END",
    };
}

// Each case pairs a profile code with the asymmetry fields it should enable. All three CAXI inputs
// are 1.000, so the expected CAXI line shows which codewords the editor zeroes for disabled
// fields.
TEST(GlobalsEditor, AsymmetryFieldsFollowTheProfileCode) {
    struct Case {
        const char* profile;
        bool sourceDetector, transparency;
        const char* caxi;
    } cases[] = {
        {"    7", true, false, "     1.000     1.000     0.000"},
        {"    8", false, true, "     0.000     0.000     1.000"},
        {"    9", false, true, "     0.000     0.000     1.000"},
        {"    1", false, false, "     0.000     0.000     0.000"},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        // The profile code goes in as JOBT's second field, after a first field of 0.
        f.Write(globals(std::string("    0") + c.profile + "    1   -1    0    1    0    1"));
        f.kit->ScriptDialog(GLOBALS).Press(1);
        EditGlobals();
        const auto* d = f.kit->LastDialog(GLOBALS);
        EXPECT_EQ(d->IsEnabled(1162), c.sourceDetector) << c.profile;
        EXPECT_EQ(d->IsEnabled(1166), c.sourceDetector);
        EXPECT_EQ(d->IsEnabled(1164), c.transparency);
        EXPECT_EQ(d->IsEnabled(1167), c.transparency);
        // Profile 7 keeps the first two CAXI flags and 8 or 9 keeps only the third. Profile 1
        // zeroes all three, though the input had 1.000 everywhere.
        EXPECT_EQ(f.Records("CAXI")[0], Rec("CAXI", c.caxi));
    }
}

// OK writes the value records first (ZETT, AXID, WAVE, five BKGR lines) and then ELAM and the
// codewords (CZET, CAXI, CWAV, five CBKG lines). This order replaces the input order, in which
// ELAM came second.
TEST(GlobalsEditor, RecordsWrittenInTwoGroups) {
    EditorFixture f;
    f.Write(globals("    3    1    1   -1    0    1    0    1"));
    // Pressing 1036 runs the job once and turns JOBT's first field from 3 to 1, as the expected
    // JOBT line shows.
    f.kit->ScriptDialog(GLOBALS).Change(1201, "1").Press(1224).Press(1036);
    EditGlobals();
    const auto* d = f.kit->LastDialog(GLOBALS);
    // The fields take these values: 1156 shows ZETT's first value to four decimals, and 1168 shows
    // ELAM's first value because the copy has no WAVE. For CBKG, 1.0 shows the box set and 0.5
    // shows it clear.
    EXPECT_EQ(d->shown.at(1156), "0.0100");      // the first three ZETT values
    EXPECT_EQ(d->shown.at(1168), "1.54051");     // no WAVE: ELAM's first value
    EXPECT_EQ(d->shown.at(1170), "0.00000");
    EXPECT_EQ(d->shown.at(1173), "1");           // CBKG 1.0
    EXPECT_EQ(d->shown.at(1175), "0");           // CBKG 0.5
    EXPECT_EQ(f.runs, 1);
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{
                             Rec("TITL", "globals"),
                             Rec("PWDT", "data.xy"),
                             Rec("JOBT", "    1    1    1   -1    0    1    0    1"),
                             // The run's layouts, the e.s.d.s it wrote kept.
                             Rec("ZETT", "  0.010000  0.020000  0.030000  0.001000  0.002000  0.003000"),
                             Rec("AXID", "  0.100000  0.200000  0.300000  0.000000  0.000000  0.000000"),
                             Rec("WAVE", "  1.540510  0.000000"),
                             Rec("BKGR", "     100.0     -20.0       3.0       0.0       0.0"),
                             Rec("BKGR", "       1.0       2.0       3.0       4.0       5.0"),
                             Rec("BKGR", "       0.0       0.0       0.0       0.0       0.0"),
                             Rec("BKGR", "       0.0       0.0       0.0       0.0       0.0"),
                             Rec("BKGR", "       0.0       0.0       0.0       0.0       0.0"),
                             Rec("ELAM", "  1.540510  1.544330  0.500000"),
                             Rec("CZET", "     1.000     0.000     0.000"),
                             Rec("CAXI", "     0.000     0.000     0.000"),
                             Rec("CWAV", "     0.000"),
                             Rec("CBKG", "     1.000     0.000     1.000     0.000     0.000"),
                             Rec("CBKG", "     0.000     0.000     0.000     0.000     0.000"),
                             Rec("CBKG", "     0.000     0.000     0.000     0.000     0.000"),
                             Rec("CBKG", "     0.000     0.000     0.000     0.000     0.000"),
                             Rec("CBKG", "     0.000     0.000     0.000     0.000     0.000"),
                             Rec("PHTI", "one"),
                         }));
}

// A box shows set for every codeword that refines its parameter and keeps
// that codeword while it stays set; a box the user sets writes 1.0, a box
// cleared (also by Clear) 0.0, and so does a box shown clear (0.5).
TEST(GlobalsEditor, CodewordsKeepTheirParameterNumbers) {
    // CZET's 11.0 and -21.0 both refine, so their boxes show set; 0.5 shows clear. CWAV's 5011.0
    // shows set as well.
    EditorFixture f;
    f.Write({Rec("PWDT", "data.xy"), Rec("JOBT", "    0    1    1   -1    0    1    0    1"),
             Rec("CZET", "11.0 0.5 -21.0"), Rec("CWAV", "5011.0"), Rec("CBKG", "21.0 31.0 0.5 1.0 41.0"),
             Rec("CBKG", "51.0 0.0 0.0 0.0 0.0"), "END"});
    // Box 1160 starts clear over 0.5 and is set, so it writes 1.0. Box 1161 starts set over -21.0
    // and is cleared, so it writes 0.0. Box 1159 stays set and keeps 11.0.
    f.kit->ScriptDialog(GLOBALS).Change(1160, "1").Change(1161, "0").Press(1223).Press(1);
    EditGlobals();
    const auto& shown = f.kit->LastDialog(GLOBALS)->shown;
    EXPECT_EQ((std::array{shown.at(1159), shown.at(1160), shown.at(1161), shown.at(1169)}),
              (std::array<std::string, 4>{"1", "0", "1", "1"}));
    EXPECT_EQ(f.Records("CZET")[0], Rec("CZET", "    11.000     1.000     0.000"));
    EXPECT_EQ(f.Records("CWAV")[0], Rec("CWAV", "  5011.000"));
    // CBKG's 0.5 comes out 0.0 because its box showed clear. After 1223 is pressed, the second
    // CBKG line is written all zero, its 51.0 included.
    EXPECT_EQ(f.Records("CBKG")[0], Rec("CBKG", "    21.000    31.000     0.000     1.000    41.000"));
    EXPECT_EQ(f.Records("CBKG")[1], Rec("CBKG", "     0.000     0.000     0.000     0.000     0.000"));
}

// Update (1171) writes ELAM at once, so Cancel afterwards cannot undo it.
TEST(GlobalsEditor, UpdateWritesElamEvenWhenCancelled) {
    EditorFixture f;
    f.Write(globals("    0    1    1   -1    0    1    0    1"));
    f.kit->ScriptDialog(GLOBALS).Set(1168, "1.2345678").Press(1171).Press(2);
    EditGlobals();
    // 1.2345678 is rounded to six decimals and written as both of ELAM's first two values, with
    // the third set to zero. No WAVE record is added.
    EXPECT_EQ(f.Records("ELAM"), std::vector<std::string>{Rec("ELAM", "  1.234568  1.234568  0.000000")});
    EXPECT_TRUE(f.Records("WAVE").empty());
    // ZETT keeps the length the fixture wrote.
    EXPECT_EQ(f.Records("ZETT")[0].size(), 70u);   // unchanged
}

// Without a PWDT record, both 1035 and 1036 are disabled.
TEST(GlobalsEditor, RunButtonsWithoutRawData) {
    struct Case {
        int button;
        const char* jobt;
        const char* written;
    } cases[] = {{1037, "    1", "    3"}, {1, "    4", "    4"}};
    for (const Case& c : cases) {
        EditorFixture f;
        std::vector<std::string> lines = globals(std::string(c.jobt) + "    1    1   -1    0    1    0    1");
        // PWDT sits second in globals()'s lines, so erasing at offset one drops it.
        lines.erase(lines.begin() + 1);   // PWDT
        f.Write(lines);
        f.kit->ScriptDialog(GLOBALS).Press(c.button);
        EditGlobals();
        EXPECT_FALSE(f.kit->LastDialog(GLOBALS)->IsEnabled(1036));
        EXPECT_FALSE(f.kit->LastDialog(GLOBALS)->IsEnabled(1035));
        // With no raw data, 1037 turns job 1 into 3, the code the files editor's test calls a
        // calculation. OK leaves job 4 as it was.
        EXPECT_EQ(f.Records("JOBT")[0].substr(10, 5), c.written);
    }
    // A working copy without JOBT takes the globals editor's own defaults,
    // with no scattering set: the atom types stay element numbers.
    EditorFixture f;
    f.Write({Rec("TITL", "t"), "END"});
    f.kit->ScriptDialog(GLOBALS).Press(1);
    EditGlobals();
    // The sixth JOBT field is 0 here, where globals() and the other tests use 1.
    EXPECT_EQ(f.Records("JOBT")[0], Rec("JOBT", "    0    1    1   -1    0    0    0    1"));
    EXPECT_EQ(f.Records("WAVE")[0], Rec("WAVE", "  1.540510  0.000000"));
}

}  // namespace
}  // namespace korvane::test
