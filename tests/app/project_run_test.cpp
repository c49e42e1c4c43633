#include <gtest/gtest.h>

#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/open_project.hpp"
#include "app/project_run.hpp"
#include "tests/app/workspace.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

// A driver that records its calls, and fails for a path ending in "bad.rec".
struct FakeDriver {
    std::vector<std::pair<int, std::string>> calls;
    void Install() {
        SetRunDriver([this](int debugFlag, std::string_view path) {
            calls.emplace_back(debugFlag, std::string(path));
            WriteLogLine("driver ran");
            return path.ends_with("bad.rec") ? 1 : 0;
        });
    }
};

void openProject(Workspace& w, const std::string& name) {
    fs::path project = w.data / name;
    WriteLines(project, {Rec("TITL", name), "END"});
    w.kit->fileAnswers.push_back(project.string());
    OpenProject(0);
}

}  // namespace

TEST(RunProject, HandsTheProjectToTheDriverAndReloadsThePlot) {
    Workspace w;
    FakeDriver driver;
    driver.Install();
    openProject(w, "quartz.rec");
    struct Case { int debugMode, plotTypeBefore, plotTypeAfter; } cases[] = {
        {0, 3, 1},   // a Fourier map gives way to the pattern
        {1, 2, 2},   // the pattern loader itself switches from the peak widths
        {7, 0, 0},
    };
    for (const Case& c : cases) {
        preferences().debugMode = c.debugMode;
        plotState().plotType = c.plotTypeBefore;
        plotState().reloadPlotData = 0;
        RunProject();
        EXPECT_EQ(plotState().plotType, c.plotTypeAfter);
        EXPECT_EQ(plotState().reloadPlotData, 1);
    }
    const std::string path = (w.data / "quartz.rec").string();
    EXPECT_EQ(driver.calls, (std::vector<std::pair<int, std::string>>{{0, path}, {1, path}, {1, path}}));
    EXPECT_EQ(w.Log().back(), "driver ran");
}

TEST(RunProject, FailedRunLeavesThePlotAndSaysSoOnce) {
    Workspace w;
    FakeDriver driver;
    driver.Install();
    openProject(w, "bad.rec");
    plotState().plotType = 3;
    plotState().reloadPlotData = 0;
    RunProject();
    EXPECT_EQ(plotState().plotType, 3);
    EXPECT_EQ(plotState().reloadPlotData, 0);
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 2, w.Log().end()),
              (std::vector<std::string>{"driver ran", "Refinement interupted"}));

    SetRunDriver(nullptr);   // no driver linked: the run fails the same way
    RunProject();
    EXPECT_EQ(w.Log().back(), "Refinement interupted");
}

TEST(UpdateAndRun, UpdatesFirstAndRunsOnlyAfterASuccessfulCopy) {
    Workspace w;
    FakeDriver driver;
    driver.Install();
    openProject(w, "quartz.rec");
    WriteText(w.data / "%quartz.par", "edited\n");
    UpdateAndRun();
    EXPECT_EQ(ReadText(w.data / "quartz.rec"), "edited\n");
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 2, w.Log().end()),
              (std::vector<std::string>{"Project updated", "driver ran"}));

    fs::remove(w.data / "%quartz.par");
    UpdateAndRun();
    EXPECT_EQ(w.Log().back(), "Error updating project");
    EXPECT_EQ(driver.calls.size(), 1u);
    EXPECT_TRUE(w.kit->boxes.empty());
}
