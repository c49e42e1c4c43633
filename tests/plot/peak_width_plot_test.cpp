// The peak-width plot: its curves against reference values, the rows and
// curves per phase and profile, missing records, and its frame on screen and
// on a page.
#include "plot/peak_width_plot.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "app/base/fixed_format.hpp"
#include "plot/pen_layer.hpp"
#include "plot/plot_commands.hpp"
#include "plot/redraw.hpp"
#include "plot_fixture.hpp"

namespace korvane::test {
namespace {

constexpr int RED = 255, GREEN = 65280;

constexpr float CU_KA1 = 1.540562f;

// The parameter sets of tests/reference/make_peak_width_reference.py.
struct ReferenceCase {
    int profile;
    float lambda, start, end;
    PeakWidthPhase phase;
};
const std::map<std::string, ReferenceCase> REFERENCE_CASES = {
    {"quartz", {6, CU_KA1, 10, 110, {{0.02f, -0.01f, 0.005f, 0.01f, 0, 0.003f}, {0.5f, 0.002f, 1.0e-5f, 0.3f, 0.001f, 0}, {0.03f, 0.001f}}}},
    {"negative_w", {6, 0.7093f, 5, 145, {{0, 0, -0.1f, 0, 0, -0.1f}, {}, {0.02f, 0.0005f}}}},
    {"negative_size", {1, CU_KA1, 20, 60, {{0, 0, 0.0001f, 0, 0, 0}, {0.5f, 0, 0, 0, 0, 0}, {0, -0.01f}}}},
    {"bare_root", {1, CU_KA1, 20, 60, {{0.04f, -0.02f, 0.01f, 0, 0, 0}, {1, -0.01f, 0, 0, 0, 0}, {}}}},
    {"voigt", {3, CU_KA1, 10, 150, {{0.02f, -0.01f, 0.005f, 0, 0, 0}, {0.05f, 0.02f, 0, 0, 0, 0}, {0.03f, 0.001f}}}},
};

// The widths the refinement gives the peaks: the split profile's two sides
// each with the size term, the Voigt profile's isotropic Voigt width without
// it, the held radicand and the held width.
TEST(PeakWidthCurves, MatchTheReferenceValues) {
    std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/tests/reference/peak_width_reference.txt");
    ASSERT_TRUE(in) << "reference file missing";
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        int i = 0;
        double x, h1, g1, h2, g2;
        fields >> name >> i >> x >> h1 >> g1 >> h2 >> g2;
        const ReferenceCase& c = REFERENCE_CASES.at(name);
        PeakWidthCurves curves;
        ComputePeakWidthCurves(c.phase, c.profile, c.lambda, c.start, c.end, curves);
        const size_t k = size_t(i);
        EXPECT_NEAR(curves.x[k], x, 1e-4) << name << " " << i;
        for (auto [got, want] : {std::pair{curves.h1[k], h1}, {curves.g1[k], g1}, {curves.h2[k], h2}, {curves.g2[k], g2}})
            EXPECT_NEAR(got, want, 2e-6 + 1e-5 * std::fabs(want)) << name << " " << i;
        ++lines;
    }
    EXPECT_EQ(lines, 30);
}

// U, V, W, a size and a stacking-fault probability under Cu radiation, by
// hand at three angles: sqrt(U t^2 + V t + W) + 57.29578 lambda size / cos(theta),
// the fault probability shifting peaks and widening none.
TEST(PeakWidthCurves, HandWorkedWidthsUnderCopperRadiation) {
    const PeakWidthPhase phase{{0.02f, -0.01f, 0.005f, 0, 0, 0}, {0.5f, 0, 0, 0, 0, 0}, {0.03f, 0.001f}};
    PeakWidthCurves curves;
    ComputePeakWidthCurves(phase, 1, CU_KA1, 20, 120, curves);
    struct Case { size_t i; float twoTheta, fwhm; } cases[] = {
        // theta 10: t 0.1763270, radicand 0.0038586, root 0.0621173; cos 0.9848078: 0.0896294
        {0, 20, 0.0621173f + 0.0896294f},
        // theta 30: t 0.5773503, radicand 0.0058932, root 0.0767669; cos 0.8660254: 0.1019228
        {80, 60, 0.0767669f + 0.1019228f},
        // theta 60: t 1.7320508, radicand 0.0476795, root 0.2183563; cos 0.5: 0.1765354
        {200, 120, 0.2183563f + 0.1765354f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(curves.x[c.i], c.twoTheta);
        EXPECT_NEAR(curves.h1[c.i], c.fwhm, 2e-6f) << c.twoTheta;
    }
}

class PeakWidthPlot : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        ProjectFiles& f = projectFiles();
        f.projectPath = "demo.rec";
        f.baseName = "demo";
        f.workingCopyFile = "%demo.par";
    }
    // A working copy with JOBT (profile, phases), RELX 10..110 and per phase
    // HWTH and PKSH, and STSZ where given.
    static void writeRecords(const std::string& jobt, int hwth, int pksh, bool relx = true,
                             const std::vector<std::string>& wavelength = {}) {
        std::vector<std::string> lines = {Rec("TITL", "widths")};
        if (!jobt.empty()) lines.push_back(Rec("JOBT", jobt));
        lines.insert(lines.end(), wavelength.begin(), wavelength.end());
        if (relx) lines.push_back(Rec("RELX", "    1  0.1  1.0  1.0  1.0  1.0  10.0  0.02  110.0"));
        for (int k = 0; k < hwth; ++k) lines.push_back(Rec("HWTH", "0.02 -0.01 0.005 0.01 0 0.003"));
        for (int k = 0; k < pksh; ++k) lines.push_back(Rec("PKSH", "0.5 0.002 0.00001 0.3 0.001"));
        lines.push_back(Rec("STSZ", "0.03 0.01"));
        lines.push_back("END");
        WriteLines("%demo.par", lines);
    }
    std::pair<int, int> curveColours() const {
        int red = 0, green = 0;
        for (const kit::DrawOp& op : kit->Drawing().ops)
            if (op.kind == kit::DrawOpKind::Colour) {
                red += op.value == RED;
                green += op.value == GREEN;
            }
        return {red, green};
    }
};

TEST_F(PeakWidthPlot, RowsAndCurvesFollowJobt) {
    struct Case { std::string jobt; int records; int red, green; } cases[] = {
        {"    0    6    1", 1, 2, 2},    // two parameter sets: red under green in both graphs
        {"    0    1    2", 2, 0, 4},
        {"    0    1   12", 10, 0, 20},  // at most ten rows
        {"    0    1    0", 1, 0, 2},    // at least one
        {"", 1, 0, 2},                   // no JOBT: one phase, one set
    };
    for (const Case& c : cases) {
        writeRecords(c.jobt, c.records, c.records);
        PlotHalfwidths();
        EXPECT_EQ(plotState().plotType, 2);
        EXPECT_EQ(curveColours(), std::pair(c.red, c.green)) << c.jobt;
        EXPECT_TRUE(Log().empty()) << c.jobt;
    }
}

// The size broadening takes ELAM's first wavelength, or WAVE when the
// wavelength is refined (CWAV not 0): the second project draws as the third.
TEST_F(PeakWidthPlot, SizeBroadeningAtTheRunsWavelength) {
    const std::vector<std::string> cases[] = {
        {Rec("ELAM", "1.5406 1.5444 0.5")},
        {Rec("ELAM", "1.5406 1.5444 0.5"), Rec("CWAV", "11.0"), Rec("WAVE", "0.7093")},
        {Rec("ELAM", "0.7093 0.7136 0.5")},
        {Rec("ELAM", "1.5406 1.5444 0.5"), Rec("CWAV", "0.0"), Rec("WAVE", "0.7093")},
    };
    std::vector<std::vector<Point>> drawn;
    for (const auto& wavelength : cases) {
        writeRecords("    0    1    1", 1, 1, true, wavelength);
        PlotHalfwidths();
        drawn.push_back(Drawn());
    }
    auto same = [](const std::vector<Point>& a, const std::vector<Point>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Point& p, const Point& q) {
                   return p.x == q.x && p.y == q.y && p.draw == q.draw;
               });
    };
    EXPECT_TRUE(same(drawn[1], drawn[2]));
    EXPECT_FALSE(same(drawn[0], drawn[2]));
    EXPECT_TRUE(same(drawn[0], drawn[3]));
}

TEST_F(PeakWidthPlot, MissingRecordsDrawNothing) {
    struct Case { const char* what; int hwth, pksh; bool relx; std::vector<std::string> log; } cases[] = {
        {"no RELX", 2, 2, false, {}},   // said on the standard output only
        {"no HWTH for phase 2", 1, 2, true, {" HWTH record missing"}},
        {"no PKSH for phase 2", 2, 1, true, {" PKSH record missing"}},
    };
    for (const Case& c : cases) {
        writeRecords("    0    1    2", c.hwth, c.pksh, c.relx);
        kit->windows.at(shellState().logWindow).lines.clear();
        const int clears = kit->Drawing().clearCount;
        PlotHalfwidths();
        EXPECT_EQ(kit->Drawing().clearCount, clears + 1) << c.what;
        EXPECT_TRUE(kit->Drawing().ops.empty()) << c.what;
        EXPECT_EQ(Log(), c.log) << c.what;
    }
}

TEST_F(PeakWidthPlot, FrameOnScreenAndOnAPage) {
    kit::SetFixedClock({2026, 3, 7, 9, 5, 0});
    writeRecords("    0    1    2", 2, 2);
    PlotState& p = plotState();
    p.zoomTwoThetaFrom = 3;   // the pattern's zoom is kept, not used
    PlotHalfwidths();
    // Half of 850 less two text heights; two thirds as high in whole pixels
    // of the 1000 x 750 drawing area, back to units from the pixel's centre.
    EXPECT_FLOAT_EQ(p.frameWidth, 395);
    EXPECT_NEAR(p.frameHeight, 263.5f / 750 * 1000, 1e-3);
    EXPECT_NEAR(p.plotOriginY + p.frameHeight + 60, 1000, 1e-3);
    EXPECT_FLOAT_EQ(p.zoomTwoThetaFrom, 3);
    const std::vector<std::string> texts = Texts(kit->Drawing());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "demo     2026-03-07   09:05");
    // The second row's frame stands 6 text heights and a frame lower.
    const float secondTop = p.plotOriginY - 90;
    const std::vector<Point> d = Drawn();
    EXPECT_TRUE(std::any_of(d.begin(), d.end(), [&](const Point& q) {
        return q.draw && std::fabs(q.x - 100) < 1e-3 && std::fabs(q.y - secondTop) < 1e-3;
    }));

    p.printMode = 1;
    kit->SetUserUnits(0, 0, 180, 254);
    RedrawPlot(0);
    EXPECT_NEAR(p.frameWidth, 69.3f, 1e-3);
    EXPECT_NEAR(p.frameHeight, 92.664f, 1e-3);
    EXPECT_NEAR(p.plotOriginX, 15.84f, 1e-4);
    EXPECT_FLOAT_EQ(p.plotOriginY, 125);
    EXPECT_EQ(UserUnitsRotation(), 270);
    kit::UseSystemClock();
}

// On a wide and low drawing area (a main window on a 1366 x 768 screen) the
// rows take lower frames, so that every phase's row, down to the axis texts
// of the last, lies inside the area, and the title's text cell stays below
// its top edge.
TEST_F(PeakWidthPlot, RowsAndTitleFitALowWindow) {
    kit->windows.at(kit::MAIN_WINDOW).spec.width = 1092;
    kit->windows.at(kit::MAIN_WINDOW).spec.height = 343;
    for (int phases : {1, 2, 3, 10}) {
        SCOPED_TRACE(phases);
        writeRecords("    0    1" + fixed::formatLine("(I5)", phases), phases, phases);
        PlotHalfwidths();
        const PlotState& p = plotState();
        const float th = 15;
        // The first frame's top 4 text heights below the area's top, the last
        // frame's bottom 4 above its bottom edge or higher.
        EXPECT_NEAR(p.plotOriginY + p.frameHeight, 1000 - 4 * th, 1e-3);
        const float lastBottom = p.plotOriginY - float(phases - 1) * (p.frameHeight + 6 * th);
        EXPECT_GE(lastBottom, 4 * th - 1e-3);
        const std::vector<Point> d = Drawn();
        EXPECT_GE(std::min_element(d.begin(), d.end(), [](const Point& a, const Point& b) { return a.y < b.y; })->y, 0);
        // The title on its baseline 2.5 text heights below the top.
        for (const kit::DrawOp& op : kit->Drawing().ops)
            if (op.kind == kit::DrawOpKind::Text) { EXPECT_NEAR(op.y, 1000 - 2.5f * th, 1e-3); }
    }
}

}  // namespace
}  // namespace korvane::test
