// The crystallinity command: the integration against a numpy reference,
// dialog 123 with Calculate, OK and Cancel, and the CRYS record.
#include <gtest/gtest.h>

#include <fstream>

#include "../app/workspace.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "editors/crystallinity.hpp"
#include "output/option_records.hpp"

namespace korvane::test {
namespace {

// Points the project, working copy and summary paths into the test's data directory. It then
// copies the summary fixture to c.sum, so each test starts from that pattern summary.
struct CrystallinityWorkspace : Workspace {
    CrystallinityWorkspace() {
        ProjectFiles& files = projectFiles();
        files.projectPath = (data / "c.rec").string();
        files.workingCopyFile = (data / "%c.par").string();
        files.summaryFile = (data / "c.sum").string();
        fs::copy_file(fs::path(KORVANE_TEST_DATA) / "data" / "crystallinity_summary.sum", data / "c.sum");
    }
    // Returns only the working copy lines that start with CRYS (rfind at 0 is a prefix test),
    // right-trimmed, so the expected records carry no trailing blanks.
    std::vector<std::string> Crys() const {
        std::vector<std::string> out;
        for (const std::string& l : ReadLines(projectFiles().workingCopyFile))
            if (l.rfind("CRYS", 0) == 0) out.emplace_back(TrimRight(l));
        return out;
    }
};

// lambda1 is set once, before any row is read. Each reference row holds low limit, high limit,
// weighted and unweighted crystallinity.
TEST(Crystallinity, IntegrationAgreesWithTheReference) {
    CrystallinityWorkspace ws;
    jobControls().lambda1 = 1.54051f;
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/crystallinity_reference.txt");
    int cases = 0;
    // The loop ends at the first row that fails to parse, and cases grows only after a full row.
    // The final count of 5 therefore catches a missing or short reference file, which would
    // otherwise pass with no checks.
    for (float low, high, weighted, unweighted; in >> low >> high >> weighted >> unweighted; ++cases) {
        OptionRecords& o = optionRecords();
        o.crystallinityLowLimit = low;
        o.crystallinityHighLimit = high;
        int status = -1;
        ComputeCrystallinity(status);
        EXPECT_EQ(status, 0);
        // The limits are streamed into the failure message so a mismatch names its row; the
        // tolerance is absolute, 2e-3 percent.
        EXPECT_NEAR(o.crystallinityWeighted, weighted, 2e-3) << low << " " << high;
        EXPECT_NEAR(o.crystallinityUnweighted, unweighted, 2e-3) << low << " " << high;
    }
    EXPECT_EQ(cases, 5);
}

// Limits 0 to 90 cover every line of each summary. Both results are preset to 7 per case, so a
// refused case that leaves 7 proves nothing was integrated. A single line or lines on the
// background give 0 and 0; the two-line case whose second line ends its values with 0.0 gives 100
// and 100.
TEST(Crystallinity, SummaryFileCases) {
    CrystallinityWorkspace ws;
    OptionRecords& o = optionRecords();
    o.crystallinityLowLimit = 0;
    o.crystallinityHighLimit = 90;
    struct Case {
        std::vector<std::string> lines;
        int status;
        float weighted, unweighted;
    } cases[] = {
        {{" 10.000       120.0       117.0       120.0 0"}, 0, 0, 0},                      // one line
        {{" 10.000       120.0       117.0       120.0 0", " 11.000       120.0       117.0       120.0 0",
          " 12.000        50.0       117.0        50.0 0"}, 0, 0, 0},                      // all background
        {{" 10.000       120.0       117.0       120.0 0", " 11.000       120.0       117.0         0.0 0"}, 0, 100, 100},
        {{}, 3, 7, 7},           // no pattern summary: the box says so, nothing is integrated
        {{"  abcde"}, 3, 7, 7},
    };
    for (const Case& c : cases) {
        WriteLines(projectFiles().summaryFile, c.lines);
        o.crystallinityWeighted = o.crystallinityUnweighted = 7;
        int status = -1;
        // Boxes are cleared per case so Boxes() sees only this call's box.
        ws.kit->boxes.clear();
        ComputeCrystallinity(status);
        EXPECT_EQ(status, c.status);
        const std::string refused = "Error: " + projectFiles().summaryFile + " holds no pattern summary";
        // The refusal box appears exactly for status 3 and no box for any other status.
        EXPECT_EQ(ws.Boxes(), c.status == 3 ? std::vector<std::string>{refused} : std::vector<std::string>{});
        EXPECT_NEAR(o.crystallinityWeighted, c.weighted, 1e-4);
        EXPECT_NEAR(o.crystallinityUnweighted, c.unweighted, 1e-4);
    }
    // With the summary file gone the status is 1, apart from the 3 of a file that holds no
    // summary.
    fs::remove(projectFiles().summaryFile);
    int status = -1;
    ComputeCrystallinity(status);
    EXPECT_EQ(status, 1);
}

// The working copy has an ELAM whose second wavelength is 0 and 25 EXRG records.
TEST(Crystallinity, DialogAndRecord) {
    CrystallinityWorkspace ws;
    std::vector<std::string> copy = {Rec("TITL", "t"), Rec("ELAM", "1.54051 0.0 0.5")};
    for (int i = 0; i < 25; ++i) copy.push_back(Rec("EXRG", std::to_string(i) + ".0 " + std::to_string(i) + ".5"));
    WriteLines(projectFiles().workingCopyFile, copy);
    // No CRYS: four zeros shown; Calculate over 20-30, then OK writes the results.
    ws.kit->ScriptDialog(DIALOG_CRYSTALLINITY).Set(1364, "20").Set(1365, "30").Press(1367).Press(1);
    EditCrystallinity();
    const kit::RecordedDialog* d = ws.kit->LastDialog(DIALOG_CRYSTALLINITY);
    ASSERT_NE(d, nullptr);
    // shown holds the values as the dialog opened and fields holds them as it closed; 1366 carries
    // the weighted result after Calculate.
    for (int field : {1364, 1365, 1366, 1368}) EXPECT_EQ(d->shown.at(field), "0.0000");
    EXPECT_EQ(d->fields.at(1366), "42.8448");
    EXPECT_EQ(jobControls().excludedRegionCount, 20);
    EXPECT_FLOAT_EQ(jobControls().lambda2, 1.54051f);   // a lambda2 of 0 becomes lambda1
    // Each CRYS value fills ten columns with two decimals, so 42.8448 becomes 42.84.
    EXPECT_EQ(ws.Crys(), std::vector<std::string>{"CRYS           20.00     30.00     42.84     43.31"});

    // A value typed into a result field is written as typed; Cancel after Calculate writes nothing.
    ws.kit->ScriptDialog(DIALOG_CRYSTALLINITY).Set(1366, "12.345").Press(1);
    // The dialog reopens with the limits read back from the CRYS record, and only the typed
    // weighted value changes; the unweighted 43.31 stays.
    EditCrystallinity();
    EXPECT_EQ(ws.kit->LastDialog(DIALOG_CRYSTALLINITY)->shown.at(1365), "30.0000");
    EXPECT_EQ(ws.Crys(), std::vector<std::string>{"CRYS           20.00     30.00     12.35     43.31"});
    // Calculate over 0 to 180 followed by Cancel (2) must leave the record, the exit code and the
    // boxes untouched.
    ws.kit->ScriptDialog(DIALOG_CRYSTALLINITY).Set(1364, "0").Set(1365, "180").Press(1367).Press(2);
    EditCrystallinity();
    EXPECT_EQ(ws.Crys(), std::vector<std::string>{"CRYS           20.00     30.00     12.35     43.31"});
    EXPECT_EQ(uiRequest().dialogExitCode, 0);
    EXPECT_TRUE(ws.kit->boxes.empty());
}

// A crystallinity of -100000 % (a background a thousand times the counts)
// is written with one decimal fewer and read back as calculated; one of
// -1E+08 % cannot be written and is refused with the range box, nothing
// written.
TEST(Crystallinity, ResultsTooWideForTheirFieldsAreRefusedWhereShown) {
    CrystallinityWorkspace ws;
    WriteLines(projectFiles().workingCopyFile, {Rec("TITL", "t"), Rec("ELAM", "1.54051 0.0 0.5")});
    WriteLines(projectFiles().summaryFile, {" 20.000         1.0       117.0      1001.0 0", " 21.000         1.0       117.0      1001.0 0"});
    // Calculate then OK with no box means the huge negative result was accepted and written.
    ws.kit->ScriptDialog(DIALOG_CRYSTALLINITY).Set(1364, "20").Set(1365, "30").Press(1367).Press(1);
    EditCrystallinity();
    EXPECT_TRUE(ws.kit->boxes.empty());
    // The s-weighted integral of single precision gives -99999.99.
    const std::vector<std::string> written = ws.Crys();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].substr(0, 30), "CRYS           20.00     30.00");
    EXPECT_NEAR(std::stod(written[0].substr(30, 10)), -100000.0, 0.015) << written[0];
    // substr(40) is the whole rest of the line, so the unweighted field must be exactly these ten
    // characters.
    EXPECT_EQ(written[0].substr(40), " -100000.0");

    // Counts a thousand times higher again push the result out of range. OK (1) is refused with
    // the box and the dialog stays open, so Cancel (2) closes it.
    WriteLines(projectFiles().summaryFile, {" 20.000         1.0       117.0   1000001.0 0", " 21.000         1.0       117.0   1000001.0 0"});
    ws.kit->ScriptDialog(DIALOG_CRYSTALLINITY).Press(1367).Press(1).Press(2);
    EditCrystallinity();
    EXPECT_EQ(ws.Boxes(), std::vector<std::string>{"Error: s-weighted crystallinity must be a number from -9999999 to 99999999"});
    EXPECT_EQ(ws.Crys(), written);
}

// Limits that hold no point give 0 and 0, and a box says why.
TEST(Crystallinity, LimitsThatHoldNoPointSayWhy) {
    // Each case uses a fresh workspace holding a CRYS record. Calculate then Cancel checks the
    // result fields at close, not the record.
    struct Case { const char* low; const char* high; const char* box; } cases[] = {
        {"0", "0", "Warning: The calculation limits are 0 - 0: give the 2-theta range to integrate"},
        {"40", "30", "Warning: The lower calculation limit lies above the upper one: no point lies between them"},
    };
    for (const Case& c : cases) {
        CrystallinityWorkspace ws;
        WriteLines(projectFiles().workingCopyFile, {Rec("TITL", "t"), Rec("CRYS", "20.0 30.0 42.84 43.31")});
        ws.kit->ScriptDialog(DIALOG_CRYSTALLINITY).Set(1364, c.low).Set(1365, c.high).Press(1367).Press(2);
        EditCrystallinity();
        EXPECT_EQ(ws.Boxes(), std::vector<std::string>{c.box}) << c.low << "-" << c.high;
        const kit::RecordedDialog* d = ws.kit->LastDialog(DIALOG_CRYSTALLINITY);
        EXPECT_EQ(d->fields.at(1366), "0.0000");
        EXPECT_EQ(d->fields.at(1368), "0.0000");
    }
}

}  // namespace
}  // namespace korvane::test
