// Add peaks and distances: the peaks listed as atoms after the working
// copy's own in the distance listing, the count line, and the editor started
// on the listing; the working copy and the project stay as they are.
#include <gtest/gtest.h>

#include "app/base/fixed_format.hpp"
#include "app/base/text_routines.hpp"
#include "fourier/fourier_commands.hpp"
#include "fourier_fixture.hpp"

namespace korvane::test {
namespace {

std::string Peak(int height, float x) {
    return fixed::formatLine("('XYZ',7X,'P',I3,5X,'1',5F10.4)", height, x, 0.25f, 0.5f, 0.1f, 1.0f);
}

// The atom list of the distance listing: the labels in their order.
std::vector<std::string> ListedLabels(const std::vector<std::string>& listing) {
    std::vector<std::string> labels;
    bool inList = false;
    for (const std::string& line : listing) {
        if (line.find("List of atomic input positions") != std::string::npos) {
            inList = true;
            continue;
        }
        if (!inList) continue;
        if (line.find('*') != std::string::npos) break;
        const std::string label = line.substr(0, std::min<size_t>(line.size(), 12));
        if (label.find_first_not_of(' ') == std::string::npos || line.find('(') == std::string::npos) continue;
        labels.push_back(std::string(TrimBlanks(label)));
    }
    return labels;
}

TEST(AddFourierPeaks, PeaksListedAfterTheAtomsAndNotAdded) {
    FourierWorkspace ws;
    preferences().editorPath = "editor";
    const std::vector<std::string> copy = {Rec("TITL", "Peaks"), Rec("JOBT", "    0    4    1"),
                                           Rec("PHNA", "    1"), Rec("CELL", "5.0 5.0 5.0 90 90 90"),
                                           Rec("SPGR", "P 1"), Rec("XYZ", "Si1   14  0.0  0.0  0.0  1.0  0.5")};
    ws.WriteWorkingCopy(copy);
    const std::string before = ReadText(ws.WorkingCopy());
    std::vector<std::string> peaks;
    for (int i = 0; i < 7; ++i) peaks.push_back(Peak(900 - 100 * i, 0.1f * float(i + 1)));
    WriteLines(ws.PeakFile(), peaks);
    AddFourierPeaks();
    EXPECT_EQ(ReadText(ws.WorkingCopy()), before);
    const std::vector<std::string> log = ws.Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.end()[-2], "Distance listing written: %map.dis");
    EXPECT_EQ(log.back(), "    7 Fourier peaks listed as atoms in %map.dis, not added to the project");
    EXPECT_EQ(ListedLabels(ReadLines(ws.data / "%map.dis")),
              (std::vector<std::string>{"Si1", "P900", "P800", "P700", "P600", "P500", "P400", "P300"}));
    ASSERT_EQ(ws.kit->startedPrograms.size(), 1u);
    EXPECT_EQ(ws.kit->startedPrograms[0], (std::vector<std::string>{"editor", "%map.dis"}));

    // Twice: the same listing, nothing added.
    AddFourierPeaks();
    EXPECT_EQ(ReadText(ws.WorkingCopy()), before);
    EXPECT_EQ(ListedLabels(ReadLines(ws.data / "%map.dis")).size(), 8u);
}

TEST(AddFourierPeaks, EmptyOrMissingPeakFileAndAFailingListing) {
    FourierWorkspace ws;
    ws.WriteWorkingCopy({Rec("TITL", "Peaks"), Rec("CELL", "5.0 5.0 5.0 90 90 90"), Rec("SPGR", "P 1"),
                         Rec("XYZ", "Si1   14  0.0  0.0  0.0  1.0  0.5")});
    WriteLines(ws.PeakFile(), {});
    AddFourierPeaks();
    EXPECT_EQ(ws.Log().back(), "    0 Fourier peaks listed as atoms in %map.dis, not added to the project");
    EXPECT_EQ(ws.kit->startedPrograms.size(), 1u);

    // No peak file: the listing of the atoms alone. No cell: no listing, the
    // previous one stays.
    fs::remove(ws.PeakFile());
    AddFourierPeaks();
    EXPECT_NE(std::find(ws.Log().begin(), ws.Log().end(), "Error opening %map.prm"), ws.Log().end());
    EXPECT_EQ(ws.Log().back(), "    0 Fourier peaks listed as atoms in %map.dis, not added to the project");
    const std::string listing = ReadText(ws.data / "%map.dis");
    ws.WriteWorkingCopy({Rec("TITL", "No cell")});
    AddFourierPeaks();
    const auto& log = ws.Log();
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{" CELL record missing", "Distance listing not written: %map.dis is left as it was",
                                        "Error in DISTAN"}));
    EXPECT_EQ(ws.kit->startedPrograms.size(), 2u);
    EXPECT_EQ(ReadText(ws.data / "%map.dis"), listing);
}

// A peak line that reads as no atom makes the file no peak file: the
// command stops with a box naming it; nothing is written.
TEST(AddFourierPeaks, APeakLineThatCannotBeRead) {
    FourierWorkspace ws;
    ws.WriteWorkingCopy({Rec("TITL", "Peaks"), Rec("CELL", "5.0 5.0 5.0 90 90 90"), Rec("SPGR", "P 1"),
                         Rec("XYZ", "Si1   14  0.0  0.0  0.0  1.0  0.5")});
    WriteLines(ws.PeakFile(), {Peak(87, 0.1f), "XYZ       P 52     1   0.4 abc"});
    AddFourierPeaks();
    ASSERT_EQ(ws.kit->boxes.size(), 1u);
    EXPECT_EQ(ws.kit->boxes[0].text, "%map.prm holds no Fourier peak file");
    EXPECT_EQ(ws.Log().back(), "%map.prm holds no Fourier peak file");
    EXPECT_FALSE(fs::exists(ws.data / "%map.dis"));
    EXPECT_TRUE(ws.kit->startedPrograms.empty());
}

}  // namespace
}  // namespace korvane::test
