// The temporary parameter file: engine order of the records, the first SCAL
// record at the head of the parameter block, upper-cased key comparison, and
// the missing scale factor.
#include "engine/input/temporary_parameters.hpp"

#include <gtest/gtest.h>

#include "run_support.hpp"

namespace korvane::engine::testing {
namespace {

struct TempResult {
    int errorFlag = 0;
    std::vector<std::string> keys;  // the first four characters of each line
    std::vector<std::string> lines;
};

TempResult BuildTemporaryFile(RunScene& scene, const std::vector<std::string>& project) {
    std::string text;
    for (const auto& line : project) text += line + "\n";
    scene.Write("p.rec", text);
    int projectSlot = 0, tempSlot = 0;
    OpenFileOnFreeUnit(projectSlot, scene.path("p.rec"), "old");
    OpenFileOnFreeUnit(tempSlot, scene.path("%par.tmp"), "unknown");
    TempResult r;
    WriteTemporaryParameterFile(projectSlot, tempSlot, r.errorFlag);
    CloseSlot(projectSlot);
    CloseSlot(tempSlot);
    r.lines = SplitLines(scene.Read("%par.tmp"));
    for (const auto& line : r.lines) r.keys.push_back(line.substr(0, 4));
    return r;
}

using Keys = std::vector<std::string>;

TEST(TemporaryParameterFile, RecordsInEngineOrder) {
    struct Case {
        Keys project;
        Keys expected;
    } cases[] = {
        {{"TITL", "JOBT", "ZETT", "SCAL", "CELL", "CSCA", "XYZ ", "END "},
         {"TITL", "JOBT", "CSCA", "SCAL", "ZETT", "CELL", "XYZ "}},
        // Two phases keep their blocks; RVAL of an earlier run is dropped.
        {{"JOBT", "SCAL", "CELL", "RVAL", "SCAL", "CELL", "RVAL", "END "},
         {"JOBT", "SCAL", "CELL", "SCAL", "CELL"}},
        // Lines after the end line are copied in no pass...
        {{"JOBT", "SCAL", "END ", "CELL", "TITL"}, {"JOBT", "SCAL"}},
        // ...except a SCAL record that stands only there.
        {{"JOBT", "CELL", "END ", "TITL", "SCAL"}, {"JOBT", "SCAL", "CELL"}},
        // Keys in any case: parameter records go to the block with an
        // upper-case key; a lower-case end line ends the passes too.
        {{"jobt", "cell", "Scal", "bkgr", "end ", "ZETT"}, {"jobt", "SCAL", "CELL", "BKGR"}},
    };
    for (const auto& c : cases) {
        RunScene scene;
        Keys project;
        for (const auto& k : c.project) project.push_back(k + "      1.0");
        TempResult r = BuildTemporaryFile(scene, project);
        EXPECT_EQ(r.errorFlag, 0);
        EXPECT_EQ(r.keys, c.expected) << ::testing::PrintToString(c.project);
    }
}

TEST(TemporaryParameterFile, LinesAreCopiedWholeUpToTheRecordLength) {
    RunScene scene;
    const std::string longLine = "TITL      " + std::string(300, 'x');
    TempResult r = BuildTemporaryFile(scene, {longLine, "", "scal      0.5  0.01", "END"});
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], longLine.substr(0, 256));
    EXPECT_EQ(r.lines[1], "");  // blank lines are non-parameter lines
    EXPECT_EQ(r.lines[2], "SCAL      0.5  0.01");
}

TEST(TemporaryParameterFile, MissingScaleFactorIsReportedInTheLog) {
    RunScene scene;
    TempResult r = BuildTemporaryFile(scene, {"TITL      t", "CELL      1 1 1", "END"});
    EXPECT_EQ(r.errorFlag, 1);
    EXPECT_EQ(r.keys, (Keys{"TITL"}));
    EXPECT_EQ(scene.LogLines().back(), "Missing scale factor for KELMIR");
}

}  // namespace
}  // namespace korvane::engine::testing
