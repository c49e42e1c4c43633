// Add peaks and distances: the peak lines appended as atoms, the count line,
// the distance listing and the editor started on it.
#include <gtest/gtest.h>

#include "app/base/fixed_format.hpp"
#include "fourier/fourier_commands.hpp"
#include "fourier_fixture.hpp"

namespace korvane::test {
namespace {

std::string Peak(int height, float x) {
    return fixed::formatLine("('XYZ',7X,'P',I3,5X,'1',5F10.4)", height, x, 0.25f, 0.5f, 0.1f, 1.0f);
}

TEST(AddFourierPeaks, PeaksAppendedAndListed) {
    FourierWorkspace ws;
    preferences().editorPath = "editor";
    const std::vector<std::string> copy = {Rec("TITL", "Peaks"), Rec("JOBT", "    0    4    1"),
                                           Rec("CELL", "5.0 5.0 5.0 90 90 90"), Rec("SPGR", "P 1"),
                                           Rec("XYZ", "Si1   14  0.0  0.0  0.0  1.0  0.5")};
    ws.WriteWorkingCopy(copy);
    std::vector<std::string> peaks;
    for (int i = 0; i < 7; ++i) peaks.push_back(Peak(900 - 100 * i, 0.1f * float(i + 1)));
    WriteLines(ws.PeakFile(), peaks);
    AddFourierPeaks();
    std::vector<std::string> expected = copy;
    expected.insert(expected.end(), peaks.begin(), peaks.end());
    std::vector<std::string> lines = ReadLines(ws.WorkingCopy());
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);   // the store writes full lines
    EXPECT_EQ(lines, expected);
    EXPECT_NE(std::find(ws.Log().begin(), ws.Log().end(), "    7 atoms added to project file"), ws.Log().end());
    EXPECT_TRUE(fs::exists(ws.data / "%map.dis"));
    ASSERT_EQ(ws.kit->startedPrograms.size(), 1u);
    EXPECT_EQ(ws.kit->startedPrograms[0], (std::vector<std::string>{"editor", "%map.dis"}));
}

TEST(AddFourierPeaks, EmptyOrMissingPeakFileAndAFailingListing) {
    FourierWorkspace ws;
    ws.WriteWorkingCopy({Rec("TITL", "Peaks"), Rec("CELL", "5.0 5.0 5.0 90 90 90"), Rec("SPGR", "P 1"),
                         Rec("XYZ", "Si1   14  0.0  0.0  0.0  1.0  0.5")});
    WriteLines(ws.PeakFile(), {});
    AddFourierPeaks();
    EXPECT_NE(std::find(ws.Log().begin(), ws.Log().end(), "    0 atoms added to project file"), ws.Log().end());
    EXPECT_EQ(ws.kit->startedPrograms.size(), 1u);

    fs::remove(ws.PeakFile());
    ws.WriteWorkingCopy({Rec("TITL", "No cell")});
    AddFourierPeaks();
    const auto& log = ws.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Error opening %map.prm"), log.end());
    EXPECT_EQ(log.back(), "Error in DISTAN");
    EXPECT_EQ(ws.kit->startedPrograms.size(), 1u);
}

}  // namespace
}  // namespace korvane::test
