// Loading the pattern plot: the records, the summary, the Bragg positions,
// the failures that stop the load and the limits of the arrays.
#include "plot/full_pattern.hpp"

#include <cmath>
#include <filesystem>

#include "app/base/job_controls.hpp"
#include "plot/pattern_arrays.hpp"
#include "pattern_fixture.hpp"

namespace korvane::test {
namespace {

class PlotLoading : public PlotTest {
protected:
    // Loads again with an empty log, from plotType; the clear count before.
    int ReloadFrom(int plotType) {
        kit->windows.at(shellState().logWindow).lines.clear();
        plotState().plotType = plotType;
        plotState().reloadPlotData = 1;
        const int clears = kit->Drawing().clearCount;
        PlotFullPattern();
        return clears;
    }
};

TEST_F(PlotLoading, LoadsThePatternTicksAndAgreementValues) {
    WriteDemoProject();
    preferences().debugMode = 1;
    PlotFullPattern();
    const PlotState& p = plotState();
    EXPECT_EQ(p.reloadPlotData, 0);
    EXPECT_EQ(p.plotType, 1);
    EXPECT_EQ(p.loadedPointCount, 5);   // the summary's count replaces RVAL's 4500
    EXPECT_FLOAT_EQ(p.twoThetaFirst, 10);
    EXPECT_FLOAT_EQ(p.twoThetaLast, 12);
    EXPECT_FLOAT_EQ(p.twoThetaStep, 0.5f);
    EXPECT_EQ(p.refinedParameterCount, 12);
    EXPECT_EQ(std::tuple(p.rpValue, p.rwpValue, p.gofValue, p.braggRValue, p.restraintRValue),
              std::tuple(8.5f, 11.25f, 1.3f, 4.4f, 0.5f));
    EXPECT_EQ(jobControls().phaseCount, 2);

    const PlotPatternArrays& a = plotPatternArrays();
    EXPECT_FLOAT_EQ(a.patternObserved[2], 1200);
    EXPECT_FLOAT_EQ(a.patternCalculated[3], 320);
    EXPECT_FLOAT_EQ(a.patternBackground[4], 50);
    EXPECT_FLOAT_EQ(a.patternPhase[size_t(1) * MAX_POINTS + 2], 200);   // phase 2 at point 3

    EXPECT_EQ(p.tickCount, 5);
    EXPECT_EQ(p.tickRowCount, 2);
    const float positions[] = {10.2f, 11.1f, 11.9f, 210.4f, 211.6f};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(a.braggPosition[size_t(k)], positions[k], 1e-4) << k;
    EXPECT_EQ(a.braggLabel[0], "(  1  0  0)");
    EXPECT_EQ(a.braggLabel[2], "(*** -1  2)");   // an index below -99

    ASSERT_EQ(kit->boxes.size(), 1u);   // Debug mode shows the summary's reading
    EXPECT_EQ(kit->boxes[0].title, "Progress");
    EXPECT_EQ(kit->boxes[0].text, "sumread   10.000  12.000   0.500    5");
    EXPECT_EQ(kit->Drawing().clearCount, 1);
    EXPECT_GT(Drawn().size(), 100u);
    EXPECT_TRUE(Log().empty());
}

TEST_F(PlotLoading, ReflectionsMoreThanADegreeLowerOpenTheNextRow) {
    struct Case { std::vector<std::string> reflections; int rows; } cases[] = {
        {{ReflectionLine(1, 0, 0, 20), ReflectionLine(1, 1, 0, 130), ReflectionLine(1, 0, 0, 12)}, 2},
        {{ReflectionLine(1, 0, 0, 20), ReflectionLine(1, 1, 0, 30), ReflectionLine(1, 0, 0, 29)}, 1},
        {{ReflectionLine(1, 0, 0, 20), ReflectionLine(1, 0, 0, 10), ReflectionLine(1, 0, 0, 5)}, 3},
        {{}, 1},
    };
    for (const Case& c : cases) {
        WriteDemoProject(DemoRecords(), DEMO_POINTS, c.reflections);
        plotState().reloadPlotData = 1;
        PlotFullPattern();
        EXPECT_EQ(plotState().tickRowCount, c.rows) << c.reflections.size();
        EXPECT_EQ(plotState().tickCount, int(c.reflections.size()));
    }
    // No reflection file at all: no ticks, the plot is drawn.
    std::filesystem::remove("%demo.fou");
    plotState().reloadPlotData = 1;
    PlotFullPattern();
    EXPECT_EQ(plotState().tickCount, 0);
    EXPECT_EQ(plotState().plotType, 1);
}

// A record that cannot be read is named in a box and the log, with the
// plot's own line after it.
TEST_F(PlotLoading, FailuresOfTheWorkingCopyStopBeforeTheRedraw) {
    struct Case {
        const char* what;
        std::vector<std::string> records;
        std::vector<std::string> log;
        std::vector<std::string> boxes;
    } cases[] = {
        {"no working copy", {}, {" Error opening parfile %demo.par"}, {"%demo.par"}},   // "Error opening"
        {"JOBT unreadable", DemoRecords("a b c"), {"Error reading JOBT record in %demo.par: a b c", " ios JOBT     1"},
         {"Error reading JOBT record"}},
        {"RVAL unreadable", DemoRecords("    0    1    1", "x y"),
         {"Error reading RVAL record in %demo.par: x y", " ios RVAL     1"}, {"Error reading RVAL record"}},
    };
    for (const Case& c : cases) {
        WriteDemoProject(c.records.empty() ? DemoRecords() : c.records);
        if (c.records.empty()) std::filesystem::remove("%demo.par");
        kit->boxes.clear();
        const int clears = ReloadFrom(2);
        EXPECT_EQ(Log(), c.log) << c.what;
        std::vector<std::string> boxes;
        for (const auto& box : kit->boxes) boxes.push_back(box.text);
        EXPECT_EQ(boxes, c.boxes) << c.what;
        EXPECT_EQ(plotState().plotType, 2) << c.what;
        EXPECT_EQ(kit->Drawing().clearCount, clears) << c.what;
        EXPECT_EQ(plotState().reloadPlotData, 0) << c.what;   // not retried by the next Full pattern
    }
}

// A project whose summary is missing or too short shows an empty plot: the
// pattern, ticks and agreement values loaded before are cleared, not drawn
// under its name.
TEST_F(PlotLoading, WithoutAReadableSummaryThePlotIsEmptied) {
    // A project that was never run has no summary: nothing to report. One
    // that is there but cannot be read (a folder in its place) is reported.
    struct Case { const char* what; std::vector<SummaryPoint> points; int kind; bool folder; std::vector<std::string> log; } cases[] = {
        {"no summary", {}, 0, false, {}},
        {"no summary, batch", {}, 1, false, {}},
        {"summary unreadable", {}, 0, true, {"Error opening %demo.sum"}},
        {"summary unreadable, batch", {}, 1, true, {}},
        {"one point", {DEMO_POINTS[0]}, 0, false, {" Error reading sumfile"}},
    };
    for (const Case& c : cases) {
        WriteDemoProject();
        plotState().reloadPlotData = 1;
        PlotFullPattern();
        ASSERT_GT(CountOps(kit->Drawing(), kit::DrawOpKind::Line), 0) << c.what;
        WriteDemoProject(DemoRecords(), c.points);
        if (c.points.empty()) std::filesystem::remove("%demo.sum");
        if (c.folder) std::filesystem::create_directory("%demo.sum");
        projectFiles().projectKind = c.kind;
        const int clears = ReloadFrom(3);
        EXPECT_EQ(Log(), c.log) << c.what;
        const PlotState& p = plotState();
        EXPECT_EQ(p.plotType, 1) << c.what;
        EXPECT_EQ(kit->Drawing().clearCount, clears + 1) << c.what;
        EXPECT_TRUE(kit->Drawing().ops.empty()) << c.what;
        EXPECT_EQ(p.loadedPointCount + p.viewPointCount + p.tickCount + p.refinedParameterCount, 0) << c.what;
        EXPECT_EQ(p.rpValue + p.rwpValue + p.gofValue + p.braggRValue + p.restraintRValue, 0.0f) << c.what;
        EXPECT_EQ(p.twoThetaLast, 0.0f) << c.what;
        if (c.folder) std::filesystem::remove("%demo.sum");
    }
}

TEST_F(PlotLoading, SummaryLengthLimits) {
    // Two readable lines give a step of last - first.
    WriteDemoProject(DemoRecords(), {DEMO_POINTS[0], DEMO_POINTS[3]});
    PlotFullPattern();
    EXPECT_FLOAT_EQ(plotState().twoThetaStep, 1.5f);
    EXPECT_EQ(plotState().plotType, 1);

    // 25000 lines: the first 19995 points.
    std::vector<SummaryPoint> many;
    for (int i = 0; i < 25000; ++i) many.push_back({5.0f + 0.005f * float(i), 10, 10, 5, {1, 1}});
    WriteDemoProject(DemoRecords(), many);
    plotState().reloadPlotData = 1;
    PlotFullPattern();
    EXPECT_EQ(plotState().loadedPointCount, 19995);
    EXPECT_NEAR(plotPatternArrays().patternTwoTheta[19994], 5.0f + 0.005f * 19994, 1e-3);

}

// A file at the summary's or the reflection file's name that holds no such
// output (a line of another kind among them, another program's file) is not
// read as one: the log says so, and the plot shows no pattern or no ticks.
TEST_F(PlotLoading, AFileOfAnotherKindIsNotReadAsTheRunsOutput) {
    const std::string points = SummaryLine(DEMO_POINTS[0]) + "\n" + SummaryLine(DEMO_POINTS[1]) + "\n";
    struct Case {
        const char* what;
        std::string summary, reflections;   // "" keeps the demo's
        std::vector<std::string> log;
        int loaded, ticks;
    } cases[] = {
        {"a line of notes among the points", points + "  end of data\n" + SummaryLine(DEMO_POINTS[2]) + "\n", "",
         {"%demo.sum holds no pattern summary"}, 0, 0},
        {"a listing at the summary's name", " Demo\n\n JOBT record missing\n", "",
         {"%demo.sum holds no pattern summary"}, 0, 0},
        {"the summary at the reflection file's name", "", points,
         {"%demo.fou holds no Fourier reflection file: no Bragg positions are shown"}, 5, 0},
    };
    for (const Case& c : cases) {
        WriteDemoProject();
        if (!c.summary.empty()) WriteText("%demo.sum", c.summary);
        if (!c.reflections.empty()) WriteText("%demo.fou", c.reflections);
        ReloadFrom(1);
        EXPECT_EQ(Log(), c.log) << c.what;
        EXPECT_EQ(plotState().loadedPointCount, c.loaded) << c.what;
        EXPECT_EQ(plotState().tickCount, c.ticks) << c.what;
    }
}

TEST_F(PlotLoading, WithoutReloadOnlyTheWholePatternIsShownAgain) {
    WriteDemoProject();
    PlotFullPattern();
    std::filesystem::remove("%demo.sum");   // no file is read again
    PlotState& p = plotState();
    p.zoomTwoThetaFrom = 10.5f;
    p.zoomTwoThetaTo = 11.5f;
    p.plotType = 2;
    PlotFullPattern();
    EXPECT_EQ(p.plotType, 1);
    EXPECT_FLOAT_EQ(p.zoomTwoThetaTo, 0);
    EXPECT_FLOAT_EQ(p.viewTwoThetaHigh, 12);
    EXPECT_TRUE(Log().empty());
}

TEST_F(PlotLoading, WithoutRvalTheValuesAreZero) {
    WriteDemoProject(DemoRecords("    0    1    1", ""));
    plotState().refinedParameterCount = 9;
    plotState().rpValue = 3;
    PlotFullPattern();
    EXPECT_EQ(plotState().refinedParameterCount, 0);
    EXPECT_FLOAT_EQ(plotState().rpValue, 0);
    EXPECT_EQ(plotState().loadedPointCount, 5);
}

}  // namespace
}  // namespace korvane::test
