// The pen-plotter layer: mapping of plot units onto the kit, defaults written
// back, and the points of vectors, curves, rectangles, arcs and kit text.
#include "plot/pen_layer.hpp"

#include <cmath>

#include "plot_fixture.hpp"

namespace korvane::test {
namespace {

using PenLayer = PlotTest;

TEST_F(PenLayer, MapsPlotUnitsThroughOriginAndFactor) {
    MoveTo(3, 4);
    EXPECT_FLOAT_EQ(penPlotState().penX, 3);
    EXPECT_FLOAT_EQ(penPlotState().penY, 4);

    ShiftOrigin(100, 50);
    float factor = 2;
    SetPlotFactor(factor);
    EXPECT_FLOAT_EQ(penPlotState().originX, 50);
    EXPECT_FLOAT_EQ(penPlotState().originY, 25);
    EXPECT_FLOAT_EQ(penPlotState().plotFactor, 2);
    MoveTo(0, 0);
    DrawTo(10, 0);
    const std::vector<Point> p = Drawn();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FLOAT_EQ(p[1].x, 100);
    EXPECT_FLOAT_EQ(p[1].y, 50);
    EXPECT_FLOAT_EQ(p[2].x, 120);
    EXPECT_TRUE(p[2].draw);

    for (float query : {0.0f, -1.0f}) {
        float f = query;
        SetPlotFactor(f);
        EXPECT_FLOAT_EQ(f, 2);
        EXPECT_FLOAT_EQ(penPlotState().plotFactor, 2);
    }
    // The pen position comes back in plot units whatever origin and factor.
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {-12.5f, 37.25f}, {400.0f, 3.0f}}) {
        MoveTo(x, y);
        float gx = 0, gy = 0;
        GetPenPosition(gx, gy);
        EXPECT_NEAR(gx, x, 1e-4);
        EXPECT_NEAR(gy, y, 1e-4);
    }
}

// A vertical factor scales y alone about the origin; the shape of a user unit
// is that of the device drawn to: the 1000 x 750 pixel window, or a page of
// 180 x 254 mm whose units are turned for landscape.
TEST_F(PenLayer, VerticalFactorAndTheShapeOfAUnit) {
    ShiftOrigin(100, 50);
    SetVerticalFactor(2);
    SetVerticalFactor(0);   // no factor: nothing changes
    MoveTo(10, 5);
    EXPECT_FLOAT_EQ(penPlotState().penX, 110);
    EXPECT_FLOAT_EQ(penPlotState().penY, 60);
    float gx = 0, gy = 0;
    GetPenPosition(gx, gy);
    EXPECT_FLOAT_EQ(gy, 5);

    EXPECT_FLOAT_EQ(UserUnitShape(), 1000.0f / 750.0f);
    kit->SetUserUnits(0, 0, 180, 254);
    ASSERT_TRUE(kit->BeginHardcopy(kit::HardcopyDevice::EncapsulatedPostScript, (dir / "p.eps").string()));
    EXPECT_FLOAT_EQ(UserUnitShape(), 1.0f);   // a unit is a millimetre both ways
    RotateUserUnits(270);
    EXPECT_NEAR(UserUnitShape(), (254.0 / 180) / (180.0 / 254), 1e-5);
    RotateUserUnits(0);
    kit->EndHardcopy();
}

TEST_F(PenLayer, KeepCoordinateKeepsThePensAxis) {
    MoveTo(30, 40);
    MoveTo(KEEP_COORDINATE, 7);
    EXPECT_FLOAT_EQ(penPlotState().penX, 30);
    EXPECT_FLOAT_EQ(penPlotState().penY, 7);
    DrawTo(9999.5f, KEEP_COORDINATE);   // not the marker: an ordinary coordinate
    EXPECT_FLOAT_EQ(penPlotState().penX, 9999.5f);
    EXPECT_FLOAT_EQ(penPlotState().penY, 7);
}

TEST_F(PenLayer, PenStylesMapOntoKitLineTypes) {
    struct Case { int style, lineType; } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 1}, {4, 3}, {5, 4}, {6, 0}};
    for (const Case& c : cases) {
        kit->ClearArea();
        SetPen(c.style, 0, 0x123456);
        const auto& ops = kit->Drawing().ops;
        ASSERT_EQ(ops.size(), 2u) << c.style;   // a width of 0 leaves the kit's width
        EXPECT_EQ(ops[0].kind, kit::DrawOpKind::LineType);
        EXPECT_EQ(ops[0].value, c.lineType) << c.style;
        EXPECT_EQ(ops[1].value, 0x123456);
    }
    kit->ClearArea();
    SetPen(1, 3, 0);
    EXPECT_EQ(CountOps(kit->Drawing(), kit::DrawOpKind::LineWidth), 1);
}

TEST_F(PenLayer, TextDefaultsAreSetOrHandedBack) {
    float height = 0, length = 0;
    int colour = -1, mode = -1;
    SetTextDefaults(height, colour, length, mode);
    EXPECT_EQ(std::tuple(height, colour, length, mode), std::tuple(15.0f, 1, 10.0f, 0));

    height = -3;
    colour = 4;
    length = -2;
    mode = 1;
    SetTextDefaults(height, colour, length, mode);
    EXPECT_FLOAT_EQ(height, 15);                       // a negative height only reads
    const PenPlotState& p = penPlotState();
    EXPECT_EQ(std::tuple(p.textHeight, p.textColour, p.defaultLength, p.textMode), std::tuple(15.0f, 4, -2.0f, 1));
}

TEST_F(PenLayer, VectorsCurvesAndRectanglesEndOnTheirLastPoint) {
    float length = 0;
    DrawVector(5, 5, length, 90);
    EXPECT_FLOAT_EQ(length, 10);   // the default length, written back
    float x = 0, y = 0;
    GetPenPosition(x, y);
    EXPECT_NEAR(x, 5, 1e-5);
    EXPECT_NEAR(y, 15, 1e-5);

    // Data 10..30 with offset 10 and 2 units per data unit.
    const float xs[] = {10, 20, 30, 10, 2}, ys[] = {1, 2, 3, 1, 10};
    kit->ClearArea();
    DrawCurve(xs, ys, 3);
    std::vector<Point> p = Drawn();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_FALSE(p[0].draw);
    EXPECT_TRUE(p[1].draw);
    EXPECT_FLOAT_EQ(p[1].x, 0);   // the first stroke has length zero
    EXPECT_FLOAT_EQ(p[3].x, 40);
    EXPECT_FLOAT_EQ(p[3].y, 20);

    const float one[] = {10, 10, 2}, oneY[] = {1, 1, 10};
    for (int n : {0, 1}) {
        kit->ClearArea();
        DrawCurve(one, oneY, n);
        EXPECT_EQ(Drawn().size(), size_t(n + 1)) << n;
    }

    kit->ClearArea();
    DrawRectangle(10, 20, 30, 40, 90);
    p = Drawn();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_NEAR(p[1].x, 10, 1e-4);     // first side along 90 degrees
    EXPECT_NEAR(p[1].y, 50, 1e-4);
    EXPECT_NEAR(p[2].x, -30, 1e-4);    // second side turned counter-clockwise
    EXPECT_NEAR(p[2].y, 50, 1e-4);
    EXPECT_NEAR(p[4].x, 10, 1e-4);
    EXPECT_NEAR(p[4].y, 20, 1e-4);
}

TEST_F(PenLayer, ArcsRunCounterClockwiseInEvenSteps) {
    struct Case { float from, to, step; int moves, draws; float firstT, lastT; } cases[] = {
        {0, 0, 10, 2, 37, 0, 360},     // equal ends: the full ellipse, 37 points
        {90, 0, 10, 2, 10, 0, 90},     // exchanged: the quarter from 0 to 90
        {0, 360, -10, 20, 18, 0, 360}, // dashed: 18 dashes
        {0, 30, 45, 2, 2, 0, 30},      // a step beyond the span: one stroke
        {0, 360, 0, 2, 73, 0, 360},    // step 0: solid in 5 degrees
    };
    for (const Case& c : cases) {
        kit->ClearArea();
        DrawArc(100, 200, 20, 10, c.from, c.to, 0, c.step);
        const std::vector<Point> p = Drawn();
        int moves = 0, draws = 0;
        for (const Point& q : p) (q.draw ? draws : moves)++;
        EXPECT_EQ(moves, c.moves) << c.from << " " << c.to << " " << c.step;   // the centre move included
        EXPECT_EQ(draws, c.draws) << c.from << " " << c.to << " " << c.step;
        const float t0 = c.firstT / DEGREES_PER_RADIAN, t1 = c.lastT / DEGREES_PER_RADIAN;
        EXPECT_NEAR(p[1].x, 100 + 20 * std::cos(t0), 1e-3);
        EXPECT_NEAR(p[1].y, 200 + 10 * std::sin(t0), 1e-3);
        EXPECT_NEAR(p.back().x, 100 + 20 * std::cos(t1), 1e-3);
        EXPECT_NEAR(p.back().y, 200 + 10 * std::sin(t1), 1e-3);
    }
    // Turned by 90 degrees, the semi-axis a runs upward.
    kit->ClearArea();
    DrawArc(0, 0, 20, 10, 0, 90, 90, 90);
    const std::vector<Point> p = Drawn();
    EXPECT_NEAR(p[1].x, 0, 1e-4);
    EXPECT_NEAR(p[1].y, 20, 1e-4);
    EXPECT_NEAR(p.back().x, -10, 1e-4);
    EXPECT_NEAR(p.back().y, 0, 1e-4);
}

TEST_F(PenLayer, KitTextIsPlacedByJustification) {
    const float w = 1.5f * 15 / 2000 * 1000;   // the kit's character width in the 1000-unit area
    struct Case { int justification, used; float dx, dy; } cases[] = {
        {12, 1, 0, 30}, {9, 9, -2 * w, 15}, {5, 5, -4 * w, 0}, {2, 2, -2 * w, 30}, {7, 7, 0, 0},
    };
    for (const Case& c : cases) {
        kit->ClearArea();
        int j = c.justification;
        DrawKitText(100, 200, "ABCD  ", j);
        EXPECT_EQ(j, c.used);
        const auto& ops = kit->Drawing().ops;
        ASSERT_EQ(ops.back().kind, kit::DrawOpKind::Text);
        EXPECT_EQ(ops.back().text, "ABCD  ");   // drawn as passed, trailing blanks too
        EXPECT_NEAR(ops.back().x, 100 + c.dx, 1e-3) << c.justification;
        EXPECT_NEAR(ops.back().y, 200 + c.dy, 1e-3) << c.justification;
        EXPECT_FLOAT_EQ(penPlotState().penX, 100);   // the pen stays at the point
    }
}

}  // namespace
}  // namespace korvane::test
