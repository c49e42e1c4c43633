// The redraw dispatcher and the structure plot command.
#include <filesystem>

#include "plot/plot_commands.hpp"
#include "plot/redraw.hpp"
#include "plot_fixture.hpp"

namespace korvane::test {
namespace {

// Counts the calls that RedrawPlot routes to the installed drawer. The MoveTo leaves a stroke in
// the drawing.
int fourierDraws = 0;
void drawFourier() {
    ++fourierDraws;
    MoveTo(1, 2);
}

using Redraw = PlotTest;

// A redraw clears and draws only when a project path is set and the plot type is 3. A path of " "
// counts as no project.
TEST_F(Redraw, DispatchesByPlotTypeOnlyWithAProject) {
    InstallFourierMapDrawer(drawFourier);
    PlotState& p = plotState();
    struct Case { const char* path; int type; int clears, draws; } cases[] = {
        {" ", 3, 0, 0},        // no project open
        {"demo.rec", 0, 0, 0}, // nothing loaded yet
        {"demo.rec", -1, 0, 0},
        {"demo.rec", 4, 0, 0}, // an unknown kind neither clears nor draws
        {"demo.rec", 3, 1, 1},
    };
    for (const Case& c : cases) {
        projectFiles().projectPath = c.path;
        p.plotType = c.type;
        fourierDraws = 0;
        // The change in clear count is taken, not its total, since the fixture's set-up may
        // already have cleared.
        const int clears = kit->Drawing().clearCount;
        RedrawPlot(0);
        EXPECT_EQ(kit->Drawing().clearCount - clears, c.clears) << c.path << " " << c.type;
        EXPECT_EQ(fourierDraws, c.draws) << c.path << " " << c.type;
    }
    // The drawer is uninstalled so that later tests never call drawFourier.
    InstallFourierMapDrawer(nullptr);
}

// Arguments 0 and 2 leave the zoom and view untouched, while argument 1 sets all eight values to
// 0. Plot type 4 is one that neither clears nor draws.
TEST_F(Redraw, ResetClearsZoomAndView) {
    projectFiles().projectPath = "demo.rec";
    PlotState& p = plotState();
    p.plotType = 4;
    auto zoom = [&p] {
        p.zoomTwoThetaFrom = 1; p.zoomTwoThetaTo = 2; p.zoomCountsFrom = 3; p.zoomCountsTo = 4;
        p.viewTwoThetaLow = 5; p.viewTwoThetaHigh = 6; p.viewCountsLow = 7; p.viewCountsHigh = 8;
    };
    zoom();
    RedrawPlot(0);
    EXPECT_FLOAT_EQ(p.zoomTwoThetaTo, 2);
    RedrawPlot(2);
    EXPECT_FLOAT_EQ(p.viewCountsHigh, 8);
    RedrawPlot(1);
    for (float v : {p.zoomTwoThetaFrom, p.zoomTwoThetaTo, p.zoomCountsFrom, p.zoomCountsTo, p.viewTwoThetaLow,
                    p.viewTwoThetaHigh, p.viewCountsLow, p.viewCountsHigh})
        EXPECT_EQ(v, 0.0f);
}

std::vector<std::pair<std::string, std::string>> cifCalls;
int cifResult = 0;
// Records each (record file, CIF file) pair. On a result of 0 it writes a one-line CIF so the
// viewer's file exists.
int fakeCif(std::string_view recordFile, std::string_view cifFile) {
    cifCalls.emplace_back(recordFile, cifFile);
    if (cifResult == 0) std::ofstream(std::string(cifFile)) << "data_demo\n";
    return cifResult;
}

class StructurePlot : public PlotTest {
protected:
    // The working copy "%quartz.par" gives the CIF name "%quartz.cif" that the viewer is expected
    // to receive.
    void SetUp() override {
        PlotTest::SetUp();
        projectFiles().projectPath = "quartz.rec";
        projectFiles().baseName = "quartz";
        projectFiles().workingCopyFile = "%quartz.par";
        preferences().viewerPath = "c:\\viewer\\view.exe";
        cifCalls.clear();
        InstallCifWriter(fakeCif);
    }
    void TearDown() override {
        // The writer is uninstalled so that fakeCif does not outlive this fixture.
        InstallCifWriter(nullptr);
        PlotTest::TearDown();
    }
};

TEST_F(StructurePlot, ExportsTheWorkingCopyAndStartsTheViewer) {
    cifResult = 0;
    plotState().plotType = 2;
    PlotStructure();
    EXPECT_EQ(cifCalls, (std::vector<std::pair<std::string, std::string>>{{"%quartz.par", "%quartz.cif"}}));
    ASSERT_FALSE(kit->startedPrograms.empty());
    // The program and the file as separate arguments, never one command line.
    EXPECT_EQ(kit->startedPrograms[0], (std::vector<std::string>{"c:\\viewer\\view.exe", "%quartz.cif"}));
    EXPECT_TRUE(Log().empty());
    // The structure plot leaves the plot type and the drawing as they were.
    EXPECT_EQ(plotState().plotType, 2);
    EXPECT_EQ(kit->Drawing().clearCount, 0);
}

TEST_F(StructurePlot, AFailedExportStartsNothing) {
    cifResult = 1;
    PlotStructure();
    EXPECT_EQ(Log(), std::vector<std::string>{"Error in kv_cif"});
    EXPECT_TRUE(kit->startedPrograms.empty());

    InstallCifWriter(nullptr);   // no CIF writer installed counts as a failure
    PlotStructure();
    // The second failure adds one more line to the log.
    EXPECT_EQ(Log().size(), 2u);
    EXPECT_TRUE(kit->startedPrograms.empty());
}

}  // namespace
}  // namespace korvane::test
