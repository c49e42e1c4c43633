// The pattern plot: the view and scales it leaves for the mouse, zooms, the
// curves and phases drawn by the options, tick rows, texts and print mode.
#include "plot/pattern_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "plot/full_pattern.hpp"
#include "plot/pen_layer.hpp"
#include "plot/redraw.hpp"
#include "pattern_fixture.hpp"
#include "tests/kit/image_check.hpp"

namespace korvane::test {
namespace {

class PatternPlot : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        // A colour of its own for every entry, to see which curves are drawn.
        for (int i = 0; i < 16; ++i) plotState().plotColours[size_t(i)] = 0x010000 * (i + 1);
        WriteDemoProject();
        PlotFullPattern();
    }
    std::set<int> ColoursUsed() const {
        std::set<int> entries;
        for (const kit::DrawOp& op : kit->Drawing().ops)
            if (op.kind == kit::DrawOpKind::Colour && op.value % 0x010000 == 0 && op.value > 0)
                entries.insert(op.value / 0x010000);
        return entries;
    }
    void Redraw() { RedrawPlot(0); }
};

TEST_F(PatternPlot, LeavesTheWholePatternInWholeDegrees) {
    const PlotState& p = plotState();
    EXPECT_EQ(p.viewPointCount, 5);
    EXPECT_FLOAT_EQ(p.viewTwoThetaLow, 10);
    EXPECT_FLOAT_EQ(p.viewTwoThetaHigh, 12);
    // Observed 100..1200 rounds to 100..1200; the background (50) lies below,
    // so the minimum goes down by decades of 100 to 0.
    EXPECT_FLOAT_EQ(p.viewCountsLow, 0);
    EXPECT_FLOAT_EQ(p.viewCountsHigh, 1200);
    EXPECT_FLOAT_EQ(p.twoThetaPerUnit, 2.0f / 850);
    EXPECT_FLOAT_EQ(p.countsPerUnit, 1200.0f / 650);
    EXPECT_FLOAT_EQ(p.tickTolerance, 0.004f);
    EXPECT_EQ(std::tuple(p.plotOriginX, p.plotOriginY, p.frameWidth, p.frameHeight, p.plotScaleX),
              std::tuple(100.0f, 300.0f, 850.0f, 650.0f, 1.0f));
    // The frame with the difference band: from (100, 300 - 650/3) round.
    const std::vector<Point> d = Drawn();
    auto frame = std::find_if(d.begin(), d.end(), [](const Point& q) {
        return !q.draw && std::fabs(q.x - 100) < 1e-3 && std::fabs(q.y - (300 - 650.0f / 3)) < 1e-3;
    });
    ASSERT_NE(frame, d.end());
    EXPECT_NEAR(frame[1].x, 950, 1e-3);
    EXPECT_NEAR(frame[2].y, 950, 1e-3);
}

TEST_F(PatternPlot, ZoomBoxesAndTheCurrentView) {
    PlotState& p = plotState();
    struct Case { float from, to, countsFrom, countsTo; float low, high; int points; } cases[] = {
        {10.4f, 10.9f, 0, 1000, 10, 12, 5},     // not more than 10 steps wide: the view stays
        {10.4f, 11.6f, 0, 5, 10, 12, 5},        // not more than 5 counts high
        {10.4f, 11.6f, 100, 200, 10, 12, 3},    // taken: 10.5 .. 11.5 in view, axis 10 .. 12
    };
    for (const Case& c : cases) {
        p.zoomTwoThetaFrom = c.from;
        p.zoomTwoThetaTo = c.to;
        p.zoomCountsFrom = c.countsFrom;
        p.zoomCountsTo = c.countsTo;
        p.twoThetaStep = 0.05f;
        Redraw();
        EXPECT_FLOAT_EQ(p.viewTwoThetaLow, c.low) << c.from << " " << c.to;
        EXPECT_FLOAT_EQ(p.viewTwoThetaHigh, c.high);
        EXPECT_EQ(p.viewPointCount, c.points);
    }
    // The zoom stays until a reset; a reset shows the whole pattern again.
    Redraw();
    EXPECT_EQ(p.viewPointCount, 3);
    RedrawPlot(1);
    EXPECT_EQ(p.viewPointCount, 5);
    EXPECT_FLOAT_EQ(p.zoomTwoThetaTo, 0);
}

TEST_F(PatternPlot, ZoomOnAWiderPatternWidensToWholeDegrees) {
    std::vector<SummaryPoint> points;
    for (int i = 0; i <= 400; ++i) points.push_back({10.0f + 0.05f * float(i), 100.0f + float(i % 7), 100, 20, {}});
    WriteDemoProject(DemoRecords("    0    1    1"), points);
    plotState().reloadPlotData = 1;
    PlotFullPattern();
    PlotState& p = plotState();
    EXPECT_FLOAT_EQ(p.viewTwoThetaLow, 10);
    EXPECT_FLOAT_EQ(p.viewTwoThetaHigh, 30);
    p.zoomTwoThetaFrom = 20.32f;
    p.zoomTwoThetaTo = 25.68f;
    p.zoomCountsFrom = 0;
    p.zoomCountsTo = 100;
    Redraw();
    EXPECT_FLOAT_EQ(p.viewTwoThetaLow, 20);
    EXPECT_FLOAT_EQ(p.viewTwoThetaHigh, 26);
    EXPECT_EQ(p.viewPointCount, 107);   // 20.35 .. 25.65 in steps of 0.05
    EXPECT_FLOAT_EQ(p.twoThetaPerUnit, 6.0f / 850);
}

TEST_F(PatternPlot, CurveOptionsAndPhaseFlagsChooseTheCurves) {
    PlotState& p = plotState();
    struct Case { int options; std::array<int, 10> flags; std::set<int> colours; } cases[] = {
        {31, {1, 1}, {1, 2, 3, 4, 5, 6, 7, 16}},
        {0, {0, 0}, {5}},                      // frame, axes, "0", name, date and agreement line only
        {29, {1, 0}, {1, 2, 4, 5, 6, 16}},     // no sum; phase 2 off
        {40, {0, 0}, {1, 2, 5}},               // background, and ticks for 16 or more
    };
    for (const Case& c : cases) {
        p.curveOptions = c.options;
        p.phaseCurveFlags = c.flags;
        Redraw();
        EXPECT_EQ(ColoursUsed(), c.colours) << c.options;
    }
}

TEST_F(PatternPlot, PhaseCurvesOnlyForSeveralPhases) {
    std::vector<SummaryPoint> points = DEMO_POINTS;
    for (SummaryPoint& q : points) q.phases = {10, 20, 30};
    WriteDemoProject(DemoRecords("    0    1    3"), points);
    PlotState& p = plotState();
    p.curveOptions = 0;
    p.phaseCurveFlags = {1, 0, 1};
    p.reloadPlotData = 1;
    PlotFullPattern();
    EXPECT_EQ(ColoursUsed(), (std::set<int>{5, 6, 8}));
    // Phase 3 is drawn with style 2 (dashed), at its counts plus the background.
    const auto& ops = kit->Drawing().ops;
    auto colour8 = std::find_if(ops.begin(), ops.end(), [](const kit::DrawOp& op) {
        return op.kind == kit::DrawOpKind::Colour && op.value == 8 * 0x010000;
    });
    ASSERT_NE(colour8, ops.end());
    EXPECT_EQ(colour8[-2].kind, kit::DrawOpKind::LineType);
    EXPECT_EQ(colour8[-2].value, 2);
    EXPECT_NEAR(colour8[1].y, 300 + (30 + 50) * 650.0f / 1200, 1e-3);

    WriteDemoProject(DemoRecords("    0    1    1"), DEMO_POINTS);
    p.curveOptions = 0;
    p.reloadPlotData = 1;
    PlotFullPattern();
    EXPECT_EQ(ColoursUsed(), (std::set<int>{5}));
}

TEST_F(PatternPlot, TicksStandInOneRowPerPhase) {
    // Two rows of g = 10 units below y = -0.1 at the frame's origin (100, 300);
    // a second-row position carries 200 degrees, so its two-theta is coarser.
    const std::vector<Point> d = Drawn();
    auto tick = [&](float twoTheta, float top) {
        const float x = 100 + (twoTheta - 10) * 425;
        for (size_t i = 0; i + 1 < d.size(); ++i)
            if (!d[i].draw && std::fabs(d[i].x - x) < 0.02f && std::fabs(d[i].y - (300 + top)) < 1e-3 &&
                d[i + 1].draw && std::fabs(d[i + 1].y - (300 + top - 10)) < 1e-3)
                return true;
        return false;
    };
    EXPECT_TRUE(tick(10.2f, -0.1f));
    EXPECT_TRUE(tick(11.9f, -0.1f));
    EXPECT_TRUE(tick(10.4f, -10.1f));
    EXPECT_TRUE(tick(11.6f, -10.1f));
    EXPECT_FALSE(tick(10.4f, -0.1f));
}

TEST_F(PatternPlot, DateAndAgreementLineBelowTheFrame) {
    kit::SetFixedClock({2026, 3, 7, 9, 5, 0});
    plotState().loadedPointCount = 5;
    Redraw();
    const auto& ops = kit->Drawing().ops;
    std::vector<const kit::DrawOp*> texts;
    for (const kit::DrawOp& op : ops)
        if (op.kind == kit::DrawOpKind::Text) texts.push_back(&op);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text, "2026-03-07   09:05");
    EXPECT_EQ(texts[1]->text, "Rp =  8.50 Rwp = 11.25 GOF =  1.30  RB =  4.40  12 prm.      5 obs.");
    // Justification 6: top centre, 10 and 13 text heights below the band.
    const float w = 1.5f * 15 / 2000 * 1000;
    EXPECT_NEAR(texts[0]->y, 300 - 650.0f / 3 - 150, 1e-3);
    EXPECT_NEAR(texts[1]->y, 300 - 650.0f / 3 - 195, 1e-3);
    EXPECT_NEAR(texts[0]->x, 525 - 0.5f * w * 18, 1e-3);
    kit::UseSystemClock();
}

TEST_F(PatternPlot, WithoutRvalTheAgreementLineShowsZeros) {
    WriteDemoProject(DemoRecords("    0    1    2", ""));
    plotState().reloadPlotData = 1;
    PlotFullPattern();
    const std::vector<std::string> texts = Texts(kit->Drawing());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "Rp =   .00 Rwp =   .00 GOF =   .00  RB =   .00   0 prm.      5 obs.");
}

TEST_F(PatternPlot, PrintModeTurnsTheUnitsAndShrinksTheFrame) {
    PlotState& p = plotState();
    p.printMode = 1;
    kit->SetUserUnits(0, 0, 180, 254);
    Redraw();
    EXPECT_EQ(UserUnitsRotation(), 270);
    EXPECT_NEAR(p.frameWidth, 148.104f, 1e-3);
    EXPECT_NEAR(p.frameHeight, 92.664f, 1e-3);
    EXPECT_NEAR(p.plotOriginX, 15.84f, 1e-4);
    EXPECT_FLOAT_EQ(p.plotOriginY, 125);
    // The frame's corner (15.84, 125 - 92.664/3) lands turned on the page:
    // x from the units' y fraction, y from the units' x fraction counted down.
    const float ux = 15.84f, uy = 125 - 92.664f / 3;
    const float kx = uy / 254 * 180, ky = 254 - ux / 180 * 254;
    const std::vector<Point> d = Drawn();
    EXPECT_TRUE(std::any_of(d.begin(), d.end(), [&](const Point& q) {
        return std::fabs(q.x - kx) < 1e-2 && std::fabs(q.y - ky) < 1e-2;
    }));
    p.printMode = 0;
    kit->SetUserUnits(0, 0, 1000, 1000);
    Redraw();
    EXPECT_EQ(UserUnitsRotation(), 0);
}

// The EPS page, laid out as Save graphics eps does: every text's box, from
// Courier's metrics, lies inside the bounding box, so does the ink that
// Ghostscript finds, and the date stays clear of the agreement line.
TEST_F(PatternPlot, EpsPageBoundsEveryTextAndKeepsTheDateOffTheAgreementLine) {
    kit::SetFixedClock({2026, 3, 7, 9, 5, 0});
    PlotState& p = plotState();
    p.printMode = 1;
    kit->SetUserUnits(0, 0, 180, 254);
    ASSERT_TRUE(kit->BeginHardcopy(kit::HardcopyDevice::EncapsulatedPostScript, "demo.eps"));
    Redraw();
    ASSERT_TRUE(kit->EndHardcopy());
    p.printMode = 0;
    kit::UseSystemClock();

    struct Box { double x0, y0, x1, y1; };
    std::ifstream in("demo.eps");
    std::string line;
    Box bounds{};
    std::vector<std::pair<std::string, Box>> texts;
    while (std::getline(in, line)) {
        std::sscanf(line.c_str(), "%%%%BoundingBox: %lf %lf %lf %lf", &bounds.x0, &bounds.y0, &bounds.x1, &bounds.y1);
        double x = 0, y = 0, angle = 0, size = 0;
        char text[128] = "";
        if (std::sscanf(line.c_str(), "gsave %lf %lf translate %lf rotate /Courier findfont %lf scalefont "
                                      "setfont 0 0 moveto (%127[^)]) show", &x, &y, &angle, &size, text) != 5)
            continue;
        // Courier: 0.6 em a character, glyphs within -0.023..0.715 em across and -0.25..0.805 em up.
        const double c = std::cos(angle * M_PI / 180), s = std::sin(angle * M_PI / 180);
        const double length = 0.6 * (std::strlen(text) - 1) + 0.715;
        Box b{1e9, 1e9, -1e9, -1e9};
        for (double u : {-0.023, length})
            for (double v : {-0.25, 0.805}) {
                const double px = x + size * (u * c - v * s), py = y + size * (u * s + v * c);
                b = {std::min(b.x0, px), std::min(b.y0, py), std::max(b.x1, px), std::max(b.y1, py)};
            }
        texts.push_back({text, b});
    }
    ASSERT_GE(texts.size(), 2u);
    for (const auto& [text, b] : texts) {
        EXPECT_TRUE(b.x0 >= bounds.x0 && b.y0 >= bounds.y0 && b.x1 <= bounds.x1 && b.y1 <= bounds.y1)
            << text << " runs out of the bounding box";
    }
    const Box& date = texts[texts.size() - 2].second;
    const Box& agreement = texts.back().second;
    EXPECT_EQ(texts[texts.size() - 2].first, "2026-03-07   09:05");
    EXPECT_EQ(texts.back().first.substr(0, 4), "Rp =");
    EXPECT_FALSE(date.x0 < agreement.x1 && agreement.x0 < date.x1 && date.y0 < agreement.y1 &&
                 agreement.y0 < date.y1);

    if (!korvane::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is missing";
    const auto ink = korvane::testing::InkBoxWithGhostscript("demo.eps");
    ASSERT_TRUE(ink);
    EXPECT_GE((*ink)[0], bounds.x0);
    EXPECT_GE((*ink)[1], bounds.y0);
    EXPECT_LE((*ink)[2], bounds.x1);
    EXPECT_LE((*ink)[3], bounds.y1);
}

TEST_F(PatternPlot, NothingToDrawWithFewerThanTwoPoints) {
    PlotState& p = plotState();
    p.viewPointCount = 1;
    Redraw();
    EXPECT_TRUE(Drawn().empty());
    // A view without any point draws nothing; the next load restores the plot.
    p.viewPointCount = 5;
    p.viewTwoThetaLow = 50;
    p.viewTwoThetaHigh = 60;
    Redraw();
    EXPECT_EQ(p.viewPointCount, 0);
    p.reloadPlotData = 1;
    PlotFullPattern();
    EXPECT_EQ(p.viewPointCount, 5);
    EXPECT_FALSE(Drawn().empty());
}

}  // namespace
}  // namespace korvane::test
