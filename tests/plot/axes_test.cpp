// Axes, scales and markers: number labels, rounded ranges, tick and label
// steps, the labels the axes write and the markers' strokes.
#include "plot/axes.hpp"

#include <cmath>

#include "plot/stroke_font.hpp"
#include "plot_fixture.hpp"

namespace korvane::test {
namespace {

using Axes = PlotTest;

// Each case gives a value, the decimals asked for, the field width, the expected text and the
// decimals the formatter reports back. A null text leaves the text unchecked; for 3.14159 at width
// 12, 15 decimals come back as 10.
TEST(AxisNumber, FormatsShortLeftAlignedLabels) {
    struct Case { float value; int decimals, len; const char* text; int used; } cases[] = {
        {1234.6f, 0, 10, "1235", 0},
        {2.5f, 1, 10, "2.5", 1},
        {0.25f, 2, 10, ".25", 2},
        {-0.5f, 1, 10, "-.5", 1},
        {0.0f, 0, 10, "0", 0},
        {3.14159f, 15, 12, nullptr, 10},   // cut to w - 2 = 10 decimals
        {-7.0f, 0, 4, "-7", 0},
    };
    for (const Case& c : cases) {
        // A copy is passed because FormatAxisNumber writes the decimals it used back into this
        // argument.
        int decimals = c.decimals;
        const std::string text = FormatAxisNumber(c.value, decimals, c.len);
        // The text is always padded to the full width. The next check strips trailing spaces, so
        // "1235" is compared without the six blanks that follow it.
        EXPECT_EQ(text.size(), size_t(c.len));
        if (c.text) {
            EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.text) << c.value;
        }
        EXPECT_EQ(decimals, c.used) << c.value;
    }
}

// ScaleData writes the rounded minimum, the factor and the rounded maximum after the n data
// values. For {12, 987} it gives 10..990 and a factor of 100 / 980. Constant data 5 is widened to
// 4.9..5.1, giving 100 / 0.2 = 500. All-zero data gives 0..0 with a factor of 0.
TEST(ScaleData, RoundsTheRangeAwayFromTheData) {
    struct Case { std::vector<float> data; float minimum, maximum, factor; } cases[] = {
        {{0, 1234}, 0, 1300, 100.0f / 1300},
        {{12, 987}, 10, 990, 100.0f / 980},
        {{-1234, 56}, -1300, 100, 100.0f / 1400},
        {{0.0123f, 0.0456f}, 0.012f, 0.046f, 100.0f / 0.034f},
        {{5, 5, 5}, 4.9f, 5.1f, 500},
        {{-5, -5}, -5.1f, -4.9f, 500},
        {{0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<float> a = c.data;
        // The SCALE_SLOTS extra floats receive the results at a[n], a[n + 1] and a[n + 2].
        a.resize(a.size() + SCALE_SLOTS);
        const int n = int(c.data.size());
        ScaleData(a, n, 100);
        // The tolerance is relative to the magnitude, with 1e-4 as its absolute floor, so small
        // ranges such as 0.012 are still checked tightly.
        EXPECT_NEAR(a[n], c.minimum, 1e-4f * std::max(1.0f, std::fabs(c.minimum))) << c.data[0];
        EXPECT_NEAR(a[n + 2], c.maximum, 1e-4f * std::max(1.0f, std::fabs(c.maximum))) << c.data[0];
        EXPECT_NEAR(a[n + 1], c.factor, 1e-3f * std::max(1.0f, c.factor)) << c.data[0];
    }
}

// SelectAxisSteps takes the axis length and value range and returns the tick count, the first
// tick's offset, the tick step and the label step. For example, 0..3000 on 650 units gives 30
// ticks of 100, with a label every 500.
TEST(AxisSteps, ChoosesTicksAndLabelsForTheAxis) {
    struct Case { float length, vmin, vmax; int intervals; float first, step, label; } cases[] = {
        {650, 0, 3000, 30, 0, 100, 500},
        {650, 120, 3456, 32, 80, 100, 500},   // moved up to 200 .. 3400
        {650, -3.3f, 7.7f, 10, 0.3f, 1, 2},   // ticks from -3, labels every 2
        {10, 0, 100, 10, 0, 10, 20},
        {650, 0, 2.0e7f, 20, 0, 1.0e6f, 2.0e6f},
    };
    for (const Case& c : cases) {
        const AxisSteps a = SelectAxisSteps(c.length, c.vmin, c.vmax);
        EXPECT_EQ(a.intervals, c.intervals) << c.vmax;
        // The offset tolerance scales with the step, so 1e6 steps are not held to an absolute
        // 1e-4.
        EXPECT_NEAR(a.firstOffset, c.first, 1e-4 * c.step) << c.vmax;
        EXPECT_FLOAT_EQ(a.step, c.step) << c.vmax;
        EXPECT_FLOAT_EQ(a.labelStep, c.label) << c.vmax;
    }
    // A label budget of 0 or below puts no tick on the label grid.
    EXPECT_FLOAT_EQ(SelectAxisSteps(-1, 0, 100).labelStep, 1.0e30f);
}

// The strokes of a text drawn alone, without the move to its reference point:
// an axis wrote that label there when its drawing contains them.
std::vector<Point> textAt(kit::HeadlessBackend& kit, std::string_view text, float x, float y, float h, float angle,
                          int justification) {
    // The area is cleared so the drawing holds the strokes of this one text only.
    kit.ClearArea();
    DrawSymbolText(x, y, text, h, angle, justification);
    std::vector<Point> p = Strokes(kit.Drawing());
    p.erase(p.begin());   // the move to the reference point
    return p;
}

// Returns true when part occurs in all as a consecutive run, with each coordinate within 1e-3.
// Draw flags are not compared, and an empty part always matches.
bool contains(const std::vector<Point>& all, const std::vector<Point>& part) {
    for (size_t i = 0; i + part.size() <= all.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < part.size() && same; ++k)
            same = std::fabs(all[i + k].x - part[k].x) < 1e-3 && std::fabs(all[i + k].y - part[k].y) < 1e-3;
        if (same) return true;
    }
    return false;
}

// Each listed label is drawn alone with textAt at its tick's x, y = -20 and justification 6, and
// must appear inside the axis drawing. A tick length of 10 puts the labels at -2 t.
TEST_F(Axes, GeneralAxisWritesTrimmedLabels) {
    // Along x (angle 0): labels centred below their ticks at y = -2 t.
    struct Case { float vmin, vmax; std::vector<std::pair<float, std::string>> labels; } cases[] = {
        {0, 3000, {{500, "500."}, {1500, "1500."}, {3000, "3000."}}},
        {0, 10, {{5, "5."}, {10, "10."}}},
        {0, 1, {{0.5f, ".5"}, {1, "1."}}},
        {-1000, 1000, {{0, "0"}, {-800, "-800."}}},
        {0, 2.0e7f, {{2.0e6f, "2.e6"}, {2.0e7f, "2.e7"}}},
    };
    for (const Case& c : cases) {
        kit->ClearArea();
        // The factor maps the whole value range onto the 650-unit length, so a value v sits at (v
        // - vmin) * factor.
        const float factor = 650 / (c.vmax - c.vmin);
        DrawAxis(650, c.vmin, c.vmax, factor, 10, 15, 0, "Counts");
        const std::vector<Point> axis = Drawn();
        for (const auto& [v, text] : c.labels) {
            const std::vector<Point> label = textAt(*kit, text, (v - c.vmin) * factor, -20, 15, 0, 6);
            EXPECT_TRUE(contains(axis, label)) << c.vmax << " " << text;
        }
    }
    // The first label of 0..2e7 is 0.e0, a quarter text height before its tick.
    kit->ClearArea();
    DrawAxis(650, 0, 2.0e7f, 650 / 2.0e7f, 10, 15, 0, "x");
    const std::vector<Point> axis = Drawn();
    // The first label uses justification 7 and sits a quarter of the 15-unit text height left of x
    // = 0.
    EXPECT_TRUE(contains(axis, textAt(*kit, "0.e0", -15.0f / 4, -20, 15, 0, 7)));
}

// Ticks are found as a move at y = 0 followed by a draw straight down at the same x. A draw of
// length t / 2 counts as a minor tick and one of length t as a major tick.
TEST_F(Axes, TwoThetaAxisTicksAndLabels) {
    struct Case { float t1, t2; int minor, major; std::vector<int> labels; } cases[] = {
        {5, 120, 58, 12, {20, 40, 60, 80, 100, 120}},
        {20.3f, 35.7f, 29, 15, {25, 30, 35}},
        {10, 90, 81, 17, {20, 40, 60, 80}},
    };
    const float t = 10, h = 15;
    for (const Case& c : cases) {
        kit->ClearArea();
        InitPlot();
        const float factor = 850 / (c.t2 - c.t1);
        DrawTwoThetaAxis(850, c.t1, c.t2, factor, t, h, "2|q");
        const std::vector<Point> p = Drawn();
        int half = 0, full = 0;
        for (size_t i = 1; i < p.size(); ++i)
            if (p[i].draw && !p[i - 1].draw && std::fabs(p[i].x - p[i - 1].x) < 1e-3 && p[i - 1].y == 0) {
                const float len = p[i - 1].y - p[i].y;
                if (std::fabs(len - t / 2) < 1e-3) ++half;
                if (std::fabs(len - t) < 1e-3) ++full;
            }
        EXPECT_EQ(half, c.minor) << c.t1;
        EXPECT_EQ(full, c.major + 2) << c.t1;   // and one at each end of the axis
        for (int g : c.labels) {
            // The label at the axis' last value moves h / 4 to the right and uses justification 5
            // instead of 6.
            const bool last = g == int(c.t2);
            const float x = (g - c.t1) * factor + (last ? h / 4 : 0);
            EXPECT_TRUE(contains(p, textAt(*kit, std::to_string(g), x, -2 * t, h, 0, last ? 5 : 6))) << c.t1 << " " << g;
        }
    }
}

// The end labels stand at the frame's corners. Those on x are offset a quarter text height outward
// with justifications 7 and 5. Those on y are rotated 90 degrees at x = -20, and the y title is
// drawn at x = -30 with height 18.
TEST_F(Axes, FramedGraphEndValuesAndTitles) {
    float x[] = {20, 30, 40, 20, 10, 40}, y[] = {0.056f, 0.2f, 0.5f, 0.05f, 1000, 0.6f};
    DrawFramedGraph(300, 200, x, y, 3, "2|q", "FWHM");
    const std::vector<Point> p = Drawn();
    // Labels 20 and 40 (0 decimals), .05 and .60 (2 decimals for 0.6).
    EXPECT_TRUE(contains(p, textAt(*kit, "20", -15.0f / 4, -20, 15, 0, 7)));
    EXPECT_TRUE(contains(p, textAt(*kit, "40", 300 + 15.0f / 4, -20, 15, 0, 5)));
    EXPECT_TRUE(contains(p, textAt(*kit, ".60", -20, 200 + 15.0f / 4, 15, 90, 3)));
    EXPECT_TRUE(contains(p, textAt(*kit, ".05", -20, -15.0f / 4, 15, 90, 1)));
    EXPECT_TRUE(contains(p, textAt(*kit, "FWHM", -30, 100, 18, 90, 2)));
    // After the graph the pen colour is left at 0.
    EXPECT_EQ(CurrentPen().colour, 0);
}

TEST_F(Axes, MarkersStartAtTheCentreAndEndBackOnIt) {
    struct Case { int type; size_t points; } cases[] = {
        {0, 1}, {10, 1}, {1, 8}, {2, 7}, {3, 42}, {4, 12}, {5, 7}, {6, 6}, {7, 6}, {8, 4}, {9, 4},
    };
    // Every marker type ends its strokes on the centre (50, 60). Types 0 and 10 draw a single
    // point.
    for (const Case& c : cases) {
        kit->ClearArea();
        DrawMarker(c.type, 50, 60, 10);
        const std::vector<Point> p = Drawn();
        EXPECT_EQ(p.size(), c.points) << c.type;
        EXPECT_FLOAT_EQ(p.back().x, 50);
        EXPECT_FLOAT_EQ(p.back().y, 60);
    }
    // The circle: a stroke from the centre to its bottom, then 10-degree steps.
    kit->ClearArea();
    DrawMarker(3, 0, 0, 10);
    const std::vector<Point> p = Drawn();
    // The first stroke runs straight down from the centre by the size divided by 1.772453.
    EXPECT_NEAR(p[1].y, -10 / 1.772453f, 1e-4);
    EXPECT_TRUE(p[1].draw);
}

}  // namespace
}  // namespace korvane::test
