#include <gtest/gtest.h>

#include "app/base/shell_state.hpp"
#include "app/mouse_zoom.hpp"
#include "plot/pattern_arrays.hpp"
#include "tests/app/workspace.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

// A pattern drawn from 10 to 50 degrees and 0 to 9000 counts, the frame's
// corner at (100, 100) drawing units, 0.05 degrees and 10 counts per unit;
// the tolerance 0.2% of the 40 degrees shown.
void scriptPlot() {
    PlotState& p = plotState();
    p.plotType = 1;   // the pattern plot is shown
    p.twoThetaFirst = 10.0f;
    p.twoThetaLast = 90.0f;
    p.twoThetaStep = 0.02f;
    p.viewTwoThetaLow = 10.0f;
    p.viewTwoThetaHigh = 50.0f;
    p.viewCountsLow = 0.0f;
    p.viewCountsHigh = 9000.0f;
    p.plotOriginX = 100.0f;
    p.plotOriginY = 100.0f;
    p.twoThetaPerUnit = 0.05f;
    p.countsPerUnit = 10.0f;
    p.tickTolerance = 0.08f;
    // Two phases: the second row is stored 200 degrees up (225 is 25 degrees).
    PlotPatternArrays& t = plotPatternArrays();
    const std::pair<float, const char*> ticks[] = {
        {20.00f, "(  1  0  0)"}, {20.05f, "(  1  0  1)"}, {30.00f, "(  2  1  0)"},
        {225.00f, "(  1  1  1)"}};
    p.tickCount = 4;
    for (int k = 0; k < 4; ++k) {
        t.braggPosition[k] = ticks[k].first;
        t.braggLabel[k] = ticks[k].second;
    }
}

float xOf(float twoTheta) { return (twoTheta - 10.0f) / 0.05f + 100.0f; }
float yOf(float counts) { return counts / 10.0f + 100.0f; }

void move(float twoTheta, float counts) {
    HandleMouseMessage(kit::MSG_MOUSE_MOVE, 0, xOf(twoTheta), yOf(counts));
}

}  // namespace

TEST(MouseReadout, TextInStatusPartOne) {
    Workspace w;
    scriptPlot();
    struct Case {
        float twoTheta, counts;
        const char* text;
    } cases[] = {
        // The first position of the list within the tolerance, not the nearest.
        {20.04f, 1234.4f, "2Th  20.04  Int      1234.   (  1  0  0)"},
        {20.09f, 1234.6f, "2Th  20.09  Int      1235.   (  1  0  1)"},
        {29.93f, 0.0f, "2Th  29.93  Int         0.   (  2  1  0)"},
        {29.90f, 0.0f, "2Th  29.90  Int         0."},                    // 0.10 away
        {25.00f, 8999.0f, "2Th  25.00  Int      8999."},                 // second-row tick
        {49.99f, -2990.0f, "2Th  49.99  Int     -2990."},                // in the band below
    };
    for (const Case& c : cases) {
        move(c.twoTheta, c.counts);
        EXPECT_EQ(w.kit->statusBar[0], c.text) << c.twoTheta << " " << c.counts;
    }
    // Outside the shown range the status bar keeps its last text.
    const std::string last = w.kit->statusBar[0];
    const std::pair<float, float> outside[] = {{9.9f, 100.0f}, {50.2f, 100.0f},
                                               {30.0f, -3010.0f}, {30.0f, 9010.0f}};
    for (auto [t, i] : outside) {
        move(t, i);
        EXPECT_EQ(w.kit->statusBar[0], last) << t << " " << i;
    }
    // Other mouse messages and other buttons do nothing.
    HandleMouseMessage(kit::MSG_MOUSE_OTHER, 0, xOf(40.0f), yOf(10.0f));
    HandleMouseMessage(kit::MSG_MOUSE_DOWN, 2, xOf(40.0f), yOf(10.0f));
    HandleMouseMessage(kit::MSG_MOUSE_UP, 1, xOf(40.0f), yOf(10.0f));
    EXPECT_EQ(w.kit->statusBar[0], last);
    EXPECT_TRUE(w.kit->rubberBands.empty());
}

// Dragging either way gives the same ordered rectangle, held within the
// shown window; a band ended by another message keeps the earlier end.
TEST(RubberBand, DragZoomsToTheOrderedRectangle) {
    Workspace w;
    struct Case {
        float fromT, fromI, toT, toI;
    } drags[] = {{20, 1000, 30, 5000}, {30, 5000, 20, 1000}, {20, 5000, 30, 1000}};
    for (const Case& d : drags) {
        scriptPlot();
        w.kit->messages = {{kit::MSG_MOUSE_MOVE, 0, 0, xOf(25), yOf(3000)},
                           {kit::MSG_MOUSE_UP, 0, 1, xOf(d.toT), yOf(d.toI)}};
        HandleMouseMessage(kit::MSG_MOUSE_DOWN, 1, xOf(d.fromT), yOf(d.fromI));
        const PlotState& p = plotState();
        EXPECT_NEAR(p.zoomTwoThetaFrom, 20.0f, 1e-3);
        EXPECT_NEAR(p.zoomTwoThetaTo, 30.0f, 1e-3);
        EXPECT_NEAR(p.zoomCountsFrom, 1000.0f, 1e-2);
        EXPECT_NEAR(p.zoomCountsTo, 5000.0f, 1e-2);
    }
    // Cyan while dragging, black after, the arrow cursor back.
    const auto& ops = w.kit->Drawing().ops;
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[ops.size() - 2].value, 0xFFFF00);
    EXPECT_EQ(ops.back().value, 0);
    EXPECT_EQ(w.kit->cursorShape, 0);

    // Beyond the window the corners are held at its edges.
    w.kit->messages = {{kit::MSG_MOUSE_UP, 0, 1, xOf(70), yOf(20000)}};
    HandleMouseMessage(kit::MSG_MOUSE_DOWN, 1, xOf(5), yOf(-2000));
    const PlotState& p = plotState();
    EXPECT_NEAR(p.zoomTwoThetaFrom, 10.0f, 1e-3);
    EXPECT_NEAR(p.zoomTwoThetaTo, 50.0f, 1e-3);
    EXPECT_NEAR(p.zoomCountsFrom, 0.0f, 1e-2);
    EXPECT_NEAR(p.zoomCountsTo, 9000.0f, 1e-2);

    // A key ends the band: the new press counts, the old end stays.
    w.kit->messages = {{kit::MSG_KEY, 0, 260}};
    HandleMouseMessage(kit::MSG_MOUSE_DOWN, 1, xOf(15), yOf(100));
    EXPECT_NEAR(p.zoomTwoThetaFrom, 15.0f, 1e-3);
    EXPECT_NEAR(p.zoomTwoThetaTo, 50.0f, 1e-3);
    EXPECT_NEAR(p.zoomCountsTo, 9000.0f, 1e-2);
    EXPECT_EQ(w.kit->messages.size(), 1u);
}

TEST(ArrowKeys, PanAndZoomWithinTheData) {
    Workspace w;
    struct Case {
        float low, high;
        int key;
        float newLow, newHigh;
    } cases[] = {
        {30, 50, kit::KEY_CURSOR_LEFT, 10, 30},
        {10, 30, kit::KEY_CURSOR_LEFT, 10, 90},    // past the left end: the whole range
        {30, 50, kit::KEY_CURSOR_RIGHT, 50, 70},
        {70, 90, kit::KEY_CURSOR_RIGHT, 10, 90},   // past the right end: the whole range
        {60, 80, kit::KEY_CURSOR_RIGHT, 80, 90},   // clamped at the end
        {10, 90, kit::KEY_CURSOR_UP, 10, 90},      // whole range stays
        {40, 60, kit::KEY_CURSOR_UP, 30, 70},
        {10, 90, kit::KEY_CURSOR_DOWN, 30, 70},
        {30, 70, kit::KEY_CURSOR_DOWN, 40, 60},    // twice: a quarter, centred
    };
    for (const Case& c : cases) {
        scriptPlot();
        PlotState& p = plotState();
        p.viewTwoThetaLow = c.low;
        p.viewTwoThetaHigh = c.high;
        p.zoomTwoThetaFrom = 12;
        p.zoomTwoThetaTo = 14;
        HandleArrowKey(c.key);
        EXPECT_FLOAT_EQ(p.viewTwoThetaLow, c.newLow) << c.low << " " << c.high << " " << c.key;
        EXPECT_FLOAT_EQ(p.viewTwoThetaHigh, c.newHigh) << c.low << " " << c.high << " " << c.key;
        EXPECT_EQ(p.zoomTwoThetaFrom, 0.0f);
        EXPECT_EQ(p.zoomTwoThetaTo, 0.0f);
        EXPECT_EQ(p.viewCountsLow, 0.0f);   // the intensity is scaled to the data again
        EXPECT_EQ(p.viewCountsHigh, 0.0f);
    }
    scriptPlot();
    HandleArrowKey('a');
    HandleArrowKey(262);
    EXPECT_FLOAT_EQ(plotState().viewTwoThetaLow, 10.0f);
    EXPECT_FLOAT_EQ(plotState().viewTwoThetaHigh, 50.0f);
    EXPECT_FLOAT_EQ(plotState().viewCountsHigh, 9000.0f);
}
