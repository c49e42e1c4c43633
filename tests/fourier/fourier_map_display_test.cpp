// The map display: loading the plot file, the navigator, the section levels,
// the interpolation and the contour lines as the pen layer draws them.
#include <gtest/gtest.h>

#include <cmath>

#include "app/base/fixed_format.hpp"
#include "fourier/contours.hpp"
#include "fourier/fourier_map.hpp"
#include "fourier/map_section.hpp"
#include "fourier_fixture.hpp"
#include "kit/kit.hpp"
#include "kit/postscript.hpp"
#include "plot/pen_layer.hpp"

namespace korvane::test {
namespace {

// A 4 x 3 x 2 map: value 100 i + 10 j + k, section k = 2 negated.
std::vector<std::string> SmallPlotFile(float firstSectionValue = 0.0f) {
    std::vector<std::string> lines = {"    0   5.00000   6.00000   7.00000   0.00000  -0.50000   0.00000",
                                      "Small map title"};
    for (int k = 1; k <= 2; ++k) {
        lines.push_back(fixed::formatLine("(2F10.5)", k == 1 ? firstSectionValue : 3.0f, k == 1 ? 20.0f : 50.0f));
        if (k == 1)
            lines.push_back("    0.0000    0.3000    0.0000    0.2000    0.0000    0.5000    0.1000"
                            "    0.1000    0.5000    4    3    2");
        for (int j = 1; j <= 3; ++j) {
            std::vector<int> row;
            for (int i = 1; i <= 4; ++i) row.push_back((k == 1 ? 1 : -1) * (100 * i + 10 * j + k));
            lines.push_back(fixed::formatLine("(4I4)", row));
        }
    }
    lines.push_back("-100.00000  20.00000");
    return lines;
}

TEST(FourierMapView, LoadsThePlotFile) {
    FourierWorkspace ws;
    WriteLines(ws.PlotFile(), SmallPlotFile());
    FourierMapView& v = fourierMapView();
    v.mapValues.assign(28 * 28 * 28, 0);
    v.projection = 3;
    v.section = 2;
    ReadFourierPlotFile();
    EXPECT_EQ(v.gridCount, (std::array<int, 3>{4, 3, 2}));
    EXPECT_EQ(v.gridMinimum, (std::array<float, 3>{0, 0, 0}));
    EXPECT_FLOAT_EQ(v.gridStep[2], 0.5f);
    EXPECT_FLOAT_EQ(v.mapCell[4], -0.5f);
    EXPECT_EQ(v.mapTitle, "Small map ");
    EXPECT_FLOAT_EQ(v.valueScale, 0.02f);   // the first section line's RMAX over 1000
    EXPECT_EQ(v.valueMax, 431);
    EXPECT_EQ(v.valueMin, -432);
    EXPECT_EQ(v.value(2, 3, 1), 231);
    EXPECT_EQ(v.value(4, 1, 2), -412);
    EXPECT_EQ(v.projection, 1);
    EXPECT_EQ(v.section, 1);

    // Failures leave the view as it was: a file that holds no map (read
    // as none), a map cut after its first section line, no file.
    v.projection = 2;
    WriteLines(ws.PlotFile(), {"  abc"});
    ReadFourierPlotFile();
    EXPECT_EQ(ws.Log().back(), "%map.plo holds no Fourier map file");
    const std::vector<std::string> map = SmallPlotFile();
    WriteLines(ws.PlotFile(), std::vector<std::string>(map.begin(), map.begin() + 5));
    ReadFourierPlotFile();
    EXPECT_EQ(ws.Log().back(), "Error reading Fourier plot file");
    fs::remove(ws.PlotFile());
    ReadFourierPlotFile();
    EXPECT_EQ(ws.Log().back(), "Error opening plotfile");
    EXPECT_EQ(v.projection, 2);
    EXPECT_EQ(v.gridCount, (std::array<int, 3>{4, 3, 2}));
}

TEST(FourierMapView, NavigatorStepsAndWraps) {
    struct Case {
        std::vector<std::pair<int, std::string>> fields;
        std::vector<int> buttons;
        int projection, section;
    } cases[] = {
        {{}, {1423, 1423, 1423, 1423}, 1, 1},          // four sections along x: back to 1
        {{}, {1424}, 1, 4},                            // previous on 1: the last
        {{{1420, "0"}, {1422, "1"}}, {1424}, 3, 2},    // z: two sections
        {{{1420, "0"}, {1421, "1"}}, {1423, 1423}, 2, 3},
    };
    {   // choosing the projection shown again restarts at its section 1
        FourierWorkspace ws;
        WriteLines(ws.PlotFile(), SmallPlotFile());
        ws.kit->ScriptDialog(DIALOG_FOURIER_PLOT).Press(1423).Press(1423).Change(1420, "1").Press(2);
        ShowFourierPlotDialog();
        EXPECT_EQ(fourierMapView().section, 1);
    }
    for (const Case& c : cases) {
        FourierWorkspace ws;
        WriteLines(ws.PlotFile(), SmallPlotFile());
        kit::EnableMessageType(kit::MSG_MOUSE_MOVE, false);
        kit::DialogScript& script = ws.kit->ScriptDialog(DIALOG_FOURIER_PLOT);
        for (const auto& [field, value] : c.fields) script.Set(field, value);
        for (int b : c.buttons) script.Press(b);
        script.Press(2);
        const size_t clears = ws.kit->Drawing().clearCount;
        ShowFourierPlotDialog();
        EXPECT_EQ(fourierMapView().projection, c.projection);
        EXPECT_EQ(fourierMapView().section, c.section);
        // A drawing before every message (the closing Cancel included), each with its
        // pixel line, and the pattern plot after closing.
        const size_t draws = c.buttons.size() + 1;
        EXPECT_EQ(ws.kit->Drawing().clearCount - clears, draws + 1);
        EXPECT_EQ(std::count_if(ws.Log().begin(), ws.Log().end(),
                                [](const std::string& l) { return l.rfind("pixels: ", 0) == 0; }),
                  long(draws));
        EXPECT_EQ(plotState().plotType, 1);
        EXPECT_TRUE(kit::IsMessageTypeEnabled(kit::MSG_MOUSE_MOVE));
        EXPECT_TRUE(fourierMapView().mapValues.empty());
    }
}

TEST(FourierMapView, PrintingAndCancelling) {
    for (int answer : {1, 0}) {
        FourierWorkspace ws;
        WriteLines(ws.PlotFile(), SmallPlotFile());
        ws.kit->printAnswers.push_back(answer);
        ws.kit->ScriptDialog(DIALOG_FOURIER_PLOT).Press(1425).Press(2);
        ShowFourierPlotDialog();
        EXPECT_EQ(ws.kit->printedPages.size(), size_t(answer));
        EXPECT_EQ(plotState().printMode, 0);
        EXPECT_FLOAT_EQ(ws.kit->Drawing().units.x1, 1000.0f);
        if (answer == 1) {
            EXPECT_FALSE(ws.kit->printedPages[0].page.ops.empty());
        }
    }
}

// A map view with one section along z holding the given extremes.
void ViewWithExtremes(int low, int high, float scale) {
    FourierMapView& v = fourierMapView();
    v.mapValues.assign(28 * 28 * 28, 0);
    v.gridCount = {3, 3, 1};
    v.gridStep = {0.1f, 0.1f, 1.0f};
    v.mapCell = {5, 5, 5, 0, 0, 0};
    v.valueScale = scale;
    v.value(1, 1, 1) = low;
    v.value(3, 3, 1) = high;
    v.valueMin = low;
    v.valueMax = high;
    v.projection = 3;
    v.section = 1;
}

TEST(MapSection, LevelsFromTheExtremes) {
    struct Case {
        int low, high;
        float scale, interval;
        int count, positive, negative;
    } cases[] = {
        {-400, 1000, 0.01f, 0.7f, 20, 14, 5},
        {-655, 730, 0.02f, 2.0f, 14, 7, 6},
        {0, 730, 0.02f, 1.4f, 11, 10, 0},      // no negative values
        {-100, -20, 0.1f, 0.8f, 13, 0, 12},    // no positive values
    };
    for (const Case& c : cases) {
        FourierWorkspace ws;
        ViewWithExtremes(c.low, c.high, c.scale);
        mapSection().sectionAxis = 2;
        mapSection().horizontalAxis = 0;
        mapSection().verticalAxis = 1;
        mapSection().sectionIndex = 0;   // brought to the last section
        PrepareMapSection();
        const ContourLevels& l = contourLevels();
        EXPECT_NEAR(l.levelInterval, c.interval, 1e-6) << c.low << " " << c.high;
        EXPECT_EQ(l.levelCount, c.count) << c.low << " " << c.high;
        EXPECT_EQ(mapSection().sectionIndex, 1);
        EXPECT_EQ(l.levelValue[0], 0.0f);
        EXPECT_EQ(l.levelColour[0], 0x00FF00);
        EXPECT_EQ(l.levelPen[0], 2);
        if (c.positive > 0) {
            EXPECT_NEAR(l.levelValue[c.positive], c.positive * c.interval, 1e-5);
            EXPECT_EQ(l.levelColour[1], 0xFF0000);
            EXPECT_EQ(l.levelPen[1], 1);
        }
        if (c.negative > 0) {
            EXPECT_NEAR(l.levelValue[c.count - 1], -c.negative * c.interval, 1e-5);
            EXPECT_EQ(l.levelColour[c.count - 1], 0x0000FF);
            EXPECT_EQ(l.levelPen[c.count - 1], 3);
        }
        EXPECT_EQ(fourierMapView().valueMax, std::max(c.high, 0));   // the section's own extremes
    }
}

TEST(MapSection, InterpolationReproducesAQuadraticLogarithm) {
    MapSection& s = mapSection();
    auto logValue = [](float h, float v) { return 1.0f + 0.2f * h + 0.1f * h * h + 0.3f * v - 0.05f * v * v; };
    s.horizontalCount = 6;
    s.verticalCount = 5;
    for (int v = 1; v <= 5; ++v)
        for (int h = 1; h <= 6; ++h) s.value(h, v) = std::exp(logValue(float(h), float(v))) - 1.0f - 1e-6f;
    s.NINTE = 1;
    InterpolateSection();
    ASSERT_EQ(s.horizontalCount, 11);
    ASSERT_EQ(s.verticalCount, 9);
    for (int v = 1; v <= 9; ++v)
        for (int h = 1; h <= 11; ++h) {
            const float expected = std::exp(logValue((h + 1) / 2.0f, (v + 1) / 2.0f)) - 1.0f;
            EXPECT_NEAR(s.value(h, v), expected, 1e-3f * expected) << h << " " << v;
        }
    // A pass that would exceed 151 points is refused.
    s.horizontalCount = 80;
    s.verticalCount = 3;
    InterpolateSection();
    EXPECT_EQ(s.NINTE, 0);
    EXPECT_EQ(s.horizontalCount, 80);
}

// The lines drawn in a colour: each a move followed by draws, in user units.
std::vector<std::vector<std::pair<float, float>>> LinesInColour(const kit::DisplayList& d, int colour) {
    std::vector<std::vector<std::pair<float, float>>> lines;
    bool inColour = false;
    for (const kit::DrawOp& op : d.ops) {
        if (op.kind == kit::DrawOpKind::Colour) inColour = op.value == colour;
        if (!inColour) continue;
        if (op.kind == kit::DrawOpKind::Move) lines.push_back({{op.x, op.y}});
        if (op.kind == kit::DrawOpKind::Line && !lines.empty()) lines.back().push_back({op.x, op.y});
    }
    return lines;
}

// One positive level over a section of plain geometry: one tenth of a step is one user unit.
void ContourSection(const std::vector<std::vector<float>>& rows, float level) {
    MapSection& s = mapSection();
    s.verticalCount = int(rows.size());
    s.horizontalCount = int(rows[0].size());
    for (int v = 1; v <= s.verticalCount; ++v)
        for (int h = 1; h <= s.horizontalCount; ++h) s.value(h, v) = rows[v - 1][h - 1];
    s.tenthsHorizontal = 10 * (s.horizontalCount - 1);
    s.tenthsVertical = 10 * (s.verticalCount - 1);
    s.lengthPerTenthHorizontal = s.lengthPerTenthVertical = 1.0f;
    s.cosAngle = 0.0f;
    s.sinAngle = 1.0f;
    ContourLevels& l = contourLevels();
    l.levelCount = 1;
    l.levelValue[0] = level;
    l.levelColour[0] = 0xFF0000;
    l.levelPen[0] = 1;
    InitPlot();
    kit::backend().ClearArea();
    DrawContours();
}

TEST(Contours, CrossingsSaddleOpenAndClosedLines) {
    FourierWorkspace ws;
    // A saddle cell: left pairs with bottom, right with top.
    ContourSection({{1, -1}, {-1, 1}}, 0.0f);
    ContourWork& w = contourWork();
    EXPECT_EQ(w.crossingCount, 4);
    w.currentLevel = 0;
    w.crossingCount = 0;
    mapSection().value(1, 1) = 1;
    w.columnBuffer[0] = 1;
    w.columnBuffer[1] = -1;
    FindLevelCrossings();
    ASSERT_EQ(w.crossingCount, 4);
    EXPECT_EQ((std::vector<int>(w.crossings.begin(), w.crossings.begin() + 4)),
              (std::vector<int>{5, 500000, 1000005, 500010}));

    // A level between two rows: one open line from the left frame to the right.
    ContourSection({{0, 0, 0}, {10, 10, 10}}, 5.0f);
    auto lines = LinesInColour(ws.kit->Drawing(), 0xFF0000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (std::vector<std::pair<float, float>>{{0, 5}, {10, 5}, {20, 5}}));

    // A peak inside: one closed line, the level equal to a grid value counting as above.
    ContourSection({{0, 0, 0}, {0, 10, 0}, {0, 0, 0}}, 5.0f);
    lines = LinesInColour(ws.kit->Drawing(), 0xFF0000);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 5u);
    EXPECT_EQ(lines[0].front(), lines[0].back());
    // A level equal to grid values: they count as above it, the line runs through them.
    ContourSection({{0, 5, 10}, {0, 5, 10}}, 5.0f);
    lines = LinesInColour(ws.kit->Drawing(), 0xFF0000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (std::vector<std::pair<float, float>>{{10, 0}, {10, 10}}));

    // A level above every value draws nothing.
    ContourSection({{0, 1}, {2, 3}}, 7.0f);
    EXPECT_TRUE(LinesInColour(ws.kit->Drawing(), 0xFF0000).empty());
}

TEST(FourierMapView, DrawsAMapSection) {
    FourierWorkspace ws;
    WriteLines(ws.PlotFile(), SmallPlotFile());
    // Section 2 along z of the loaded map, drawn as the redraw draws it.
    plotState().plotType = 3;
    fourierMapView().mapValues.assign(28 * 28 * 28, 0);
    ReadFourierPlotFile();
    fourierMapView().projection = 3;
    fourierMapView().section = 2;
    DrawFourierMap();
    const MapSection& s = mapSection();
    EXPECT_EQ(s.horizontalCount, 7);   // 4 points, interpolated
    EXPECT_EQ(s.verticalCount, 5);
    EXPECT_NEAR(s.cosAngle, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(s.sectionCoordinate, 0.5f);
    EXPECT_EQ(s.tenthsHorizontal, 60);
    // Angstrom per tenth: the 0.3 of the 5 Angstrom edge that the section spans, over 60 tenths.
    EXPECT_NEAR(s.lengthPerTenthHorizontal, 0.3f * 5.0f / 60.0f, 1e-6);
    EXPECT_EQ(std::find(ws.Log().begin(), ws.Log().end(), "Coordinate error"), ws.Log().end());
    EXPECT_FALSE(ws.kit->Drawing().ops.empty());
    EXPECT_FLOAT_EQ(plotState().plotOriginY, 950.0f);
}

// A map over one whole cell face along x and y, n points a side, of a cell
// with edges a, b, c and the angle gamma between a and b; values rise along x.
std::vector<std::string> FacePlotFile(float a, float b, float c, float cosGamma, int n) {
    std::vector<std::string> lines = {fixed::formatLine("(I5,6F10.5)", 0, a, b, c, 0.0f, 0.0f, cosGamma), "Face"};
    const float step = 1.0f / float(n - 1);
    for (int k = 1; k <= 2; ++k) {
        lines.push_back(fixed::formatLine("(2F10.5)", float(k - 1) * 0.5f, 20.0f));
        if (k == 1)
            lines.push_back(fixed::formatLine("(9F10.4,3I5)", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f, step, step, 0.5f,
                                              n, n, 2));
        for (int j = 1; j <= n; ++j) {
            std::vector<int> row;
            for (int i = 1; i <= n; ++i) row.push_back(100 * i + 10 * j + k);
            lines.push_back(fixed::formatLine("(28I4)", row));
        }
    }
    lines.push_back("-100.00000  20.00000");
    return lines;
}

// The frame of a drawn section: the first move and the four lines after it,
// in device units (pixels on the screen, millimetres on the page); empty
// when the list holds none.
std::vector<std::array<double, 2>> FrameCorners(const kit::DisplayList& list, double width, double height) {
    const kit::UserUnits& u = list.units;
    auto device = [&](const kit::DrawOp& op) {
        return std::array<double, 2>{(op.x - u.x0) / (u.x1 - u.x0) * width, (op.y - u.y0) / (u.y1 - u.y0) * height};
    };
    for (size_t i = 0; i + 4 < list.ops.size(); ++i) {
        if (list.ops[i].kind != kit::DrawOpKind::Move) continue;
        std::vector<std::array<double, 2>> corners = {device(list.ops[i])};
        for (size_t k = 1; k <= 4 && list.ops[i + k].kind == kit::DrawOpKind::Line; ++k)
            corners.push_back(device(list.ops[i + k]));
        if (corners.size() == 5) return corners;
    }
    return {};
}

// Edge lengths along a and b and the cosine of the angle between them.
std::array<double, 3> FrameShape(const std::vector<std::array<double, 2>>& p) {
    const double ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], bx = p[2][0] - p[1][0], by = p[2][1] - p[1][1];
    const double a = std::hypot(ax, ay), b = std::hypot(bx, by);
    return {a, b, (ax * bx + ay * by) / (a * b)};
}

// A section is drawn with one length scale along both axes, on the wide
// screen window and on the turned printed page alike: a cubic cell's face is
// a square, a hexagonal one a rhombus with its 120 degree angle, and on the
// screen the frame stands in the middle of the window's width.
TEST(FourierMapView, SectionsKeepTheirTrueShape) {
    struct Case {
        float a, b, cosGamma;
    } cases[] = {{5.0f, 5.0f, 0.0f}, {4.0f, 4.0f, -0.5f}, {6.0f, 3.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + c.cosGamma);
        FourierWorkspace ws;
        WriteLines(ws.PlotFile(), FacePlotFile(c.a, c.b, 7.0f, c.cosGamma, 5));
        ws.kit->printAnswers.push_back(1);
        ws.kit->ScriptDialog(DIALOG_FOURIER_PLOT).Change(1422, "1").Press(1425).Press(2);
        ShowFourierPlotDialog();
        EXPECT_TRUE(ws.kit->LastDialog(DIALOG_FOURIER_PLOT)->besideDrawing);
        ASSERT_EQ(ws.kit->printedPages.size(), 1u);
        const std::vector<std::array<double, 2>> page =
            FrameCorners(ws.kit->printedPages[0].page, kit::PAGE_WIDTH_MM, kit::PAGE_HEIGHT_MM);

        // The screen: the section drawn as the redraw draws it.
        plotState().plotType = 3;
        fourierMapView().mapValues.assign(28 * 28 * 28, 0);
        ReadFourierPlotFile();
        fourierMapView().projection = 3;
        kit::backend().ClearArea();
        DrawFourierMap();
        int width = 0, height = 0;
        ws.kit->DrawingAreaPixels(width, height);
        ASSERT_GE(width, 2 * height);   // a wide window
        const std::vector<std::array<double, 2>> screen = FrameCorners(ws.kit->Drawing(), width, height);

        for (const auto* corners : {&screen, &page}) {
            ASSERT_EQ(corners->size(), 5u);
            const std::array<double, 3> shape = FrameShape(*corners);
            EXPECT_NEAR(shape[1] / shape[0], c.b / c.a, 0.005);
            EXPECT_NEAR(shape[2], c.cosGamma, 0.005);
        }
        double left = width, right = 0;
        for (const auto& p : screen) {
            left = std::min(left, p[0]);
            right = std::max(right, p[0]);
        }
        EXPECT_NEAR(0.5 * (left + right), 0.5 * width, 1.0);
    }
}

}  // namespace
}  // namespace korvane::test
