// The CIF raw-data report: its header, the rows with their weights from the
// observed intensity or the weighting column, and its failures.
#include <gtest/gtest.h>

#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/shell_state.hpp"
#include "cif_fixture.hpp"
#include "output/cif_export.hpp"

namespace korvane {
namespace {

using Lines = std::vector<std::string>;
using cif_test::CifWorkspace;
using cif_test::ReadLines;
using cif_test::Rec;
using cif_test::WriteLines;

// The data block header first: no item may stand before it.
const Lines HEADER = {"data_quartz", "", "_pd_block_diffractogram_id     quartz", "",
                      "_pd_block_id     quartz", "", "loop_", "_pd_proc_point_id",
                      "_pd_proc_2theta_corrected", "_pd_proc_intensity_net",
                      "_pd_calc_intensity_net", "_pd_proc_ls_weight"};

// A summary line as the run writes it: two-theta (F7.3), the values (F12.1),
// then a tick mark (I2) for each of the phases.
std::string SummaryLine(float twoTheta, std::vector<float> values, int phases = 1) {
    std::string line = fixed::formatLine("(F7.3)", twoTheta);
    for (float v : values) line += fixed::formatLine("(F12.1)", v);
    for (int k = 0; k < phases; ++k) line += " 0";
    return line;
}

struct RawDataWorkspace : CifWorkspace {
    RawDataWorkspace() {
        projectFiles().baseName = "quartz";
        projectFiles().workingCopyFile = "%quartz.par";
        projectFiles().summaryFile = "%quartz.sum";
        preferences().editorPath = "myeditor";
    }
    Lines Rows() {
        Lines lines = ReadLines("%quartz.rcf");
        EXPECT_GE(lines.size(), HEADER.size());
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + long(HEADER.size())), HEADER);
        return Lines(lines.begin() + long(HEADER.size()), lines.end());
    }
};

TEST(CifRawData, RowsWeightedByTheObservedIntensity) {
    RawDataWorkspace ws;
    WriteLines("%quartz.par", {Rec("JOBT", "    0    1    1   -1    0    0    0    1"), "END"});
    WriteLines("%quartz.sum", {SummaryLine(10.0f, {1234.0f, 1200.0f, 50.0f}),
                               SummaryLine(10.02f, {0.0f, 5.0f, 50.0f})});
    WriteCifRawData();
    // 1 / 1234 = 8.1037e-4.
    EXPECT_EQ(ws.Rows(), (Lines{"     1  10.000      1234.0      1200.0  0.8104E-03",
                                "     2  10.020         0.0         5.0  0.0000E+00"}));
    EXPECT_EQ(ws.kit.startedPrograms, (std::vector<Lines>{{"myeditor", "%quartz.rcf"}}));
    EXPECT_EQ(ws.Log(), Lines{"CIF raw-data report written: %quartz.rcf"});
}

TEST(CifRawData, WeightsFromTheWeightingColumn) {
    struct Case { const char* jobt; std::vector<float> values; int phases; const char* weight; } cases[] = {
        {"0 1 1 -1 0 0 2 1", {100.0f, 90.0f, 10.0f, 4.0f}, 1, "0.2500E+00"},
        {"0 1 3 -1 0 0 2 1", {100.0f, 90.0f, 10.0f, 1.0f, 2.0f, 3.0f, 8.0f}, 3, "0.1250E+00"},
        {"0 1 1 -1 0 0 2 1", {100.0f, 90.0f, 10.0f, 0.0f}, 1, "0.0000E+00"},
        {"0 1 3 -1 0 0 0 1", {200.0f, 90.0f, 10.0f, 1.0f, 2.0f, 3.0f}, 3, "0.5000E-02"},
        {"0 1 3 -1 0 0 1 1", {200.0f, 90.0f, 10.0f, 1.0f, 2.0f, 3.0f}, 3, "0.5000E-02"},
    };
    for (const Case& c : cases) {
        RawDataWorkspace ws;
        WriteLines("%quartz.par", {Rec("JOBT", c.jobt), "END"});
        WriteLines("%quartz.sum", {SummaryLine(20.5f, c.values, c.phases)});
        WriteCifRawData();
        Lines rows = ws.Rows();
        ASSERT_EQ(rows.size(), 1u) << c.jobt;
        EXPECT_EQ(rows[0].substr(38), std::string("  ") + c.weight) << c.jobt;
        EXPECT_EQ(rows[0].substr(0, 38), fixed::formatLine("(i6,f8.3,2f12.1)", 1, 20.5f,
                                                           c.values[0], c.values[1]));
    }
}

TEST(CifRawData, FailuresAndMissingFiles) {
    RawDataWorkspace ws;
    WriteCifRawData();   // no working copy
    EXPECT_EQ(ws.Log(), Lines{" Error opening parfile %quartz.par"});

    WriteLines("%quartz.par", {Rec("JOBT", "abc"), "END"});
    WriteCifRawData();
    EXPECT_EQ(ws.Log().back(), " ios JOBT");
    EXPECT_FALSE(cif_test::fs::exists("%quartz.rcf"));
    EXPECT_TRUE(ws.kit.startedPrograms.empty());

    // Without JOBT the defaults. Without a pattern summary (never refined)
    // that is said, and neither a summary nor a report is made.
    jobControls().phaseCount = 4;
    WriteLines("%quartz.par", {Rec("TITL", "no controls"), "END"});
    ws.kit.boxes.clear();
    WriteCifRawData();
    EXPECT_EQ(jobControls().phaseCount, 1);
    EXPECT_EQ(jobControls().backgroundType, -1);
    const std::string missing = "Pattern summary missing (no refinement yet): %quartz.sum";
    EXPECT_EQ(ws.Log().back(), missing);
    ASSERT_EQ(ws.kit.boxes.size(), 1u);
    EXPECT_EQ(ws.kit.boxes[0].title, "Error");
    EXPECT_EQ(ws.kit.boxes[0].text, missing);
    EXPECT_FALSE(cif_test::fs::exists("%quartz.sum"));
    EXPECT_FALSE(cif_test::fs::exists("%quartz.rcf"));
    EXPECT_TRUE(ws.kit.startedPrograms.empty());

}

// A file at the summary's name that holds no pattern summary is not
// reported: a box and the log say why, no report is written and the one at
// its name stays as it was.
TEST(CifRawData, AFileThatIsNoSummaryIsRefused) {
    const std::string point = SummaryLine(10.0f, {1234.0f, 1200.0f, 50.0f});
    const std::string refused = "%quartz.sum holds no pattern summary: the CIF raw-data report is not written";
    struct Case { const char* what; std::string text; } cases[] = {
        {"empty", ""},
        {"a line that is no point", point + "\n 10.040   abc\n"},
        {"points of two layouts", point + "\n" + SummaryLine(10.02f, {1.0f, 2.0f, 3.0f, 4.0f}) + "\n"},
        {"a working copy", "TITL      quartz\nJOBT          0    1    1   -1\nEND\n"},
        {"a listing", " quartz\n\n JOBT record missing\n"},
        {"the reflection file", "   1   0   0   6       100.0        90.0     0.50000        10.0     0.10000"
                                "     0.20000     20.5000\n"},
        {"a raw-data report", "data_quartz\n\nloop_\n_pd_proc_point_id\n"},
    };
    for (const Case& c : cases) {
        RawDataWorkspace ws;
        WriteLines("%quartz.par", {Rec("JOBT", "    0    1    1   -1    0    0    0    1"), "END"});
        test::WriteText("%quartz.sum", c.text);
        test::WriteText("%quartz.rcf", "the report of before\n");
        WriteCifRawData();
        EXPECT_EQ(ws.Log(), Lines{refused}) << c.what;
        ASSERT_EQ(ws.kit.boxes.size(), 1u) << c.what;
        EXPECT_EQ(ws.kit.boxes[0].text, refused) << c.what;
        EXPECT_EQ(ReadLines("%quartz.rcf"), Lines{"the report of before"}) << c.what;
        EXPECT_TRUE(ws.kit.startedPrograms.empty()) << c.what;
    }
}

}  // namespace
}  // namespace korvane
