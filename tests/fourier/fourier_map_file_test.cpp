// The summation's grid, table and stores, and the peak search on small maps
// written by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "fourier/fourier_calculation.hpp"
#include "fourier/fourier_peaks.hpp"
#include "fourier/fourier_summation.hpp"
#include "fourier_fixture.hpp"

namespace korvane::test {
namespace {

// MapGridAxis turns a range into a step and a point count. For -0.04 to 1.04 at step 0.04 that is
// 1.08 / 0.04 + 1 = 28 points. A range that is empty, reversed or tiny gives one point with step
// 1.
TEST(FourierSummation, GridAxes) {
    struct Case { float min, max, step; int count; } cases[] = {
        {-0.04f, 1.04f, 0.04f, 28}, {0.0f, 0.5f, 0.02f, 26}, {0.0f, 1.0f, 0.04f, 26},
        {0.3f, 0.3f, 1.0f, 1},      {0.5f, 0.2f, 1.0f, 1},   {0.0f, 0.000001f, 1.0f, 1},
    };
    for (const Case& c : cases) {
        float step = 0;
        int count = 0;
        MapGridAxis(c.min, c.max, step, count);
        EXPECT_FLOAT_EQ(step, c.step) << c.min << " " << c.max;
        EXPECT_EQ(count, c.count) << c.min << " " << c.max;
    }
    // TableCosSin takes its angle in turns of a full circle. 0.25 gives (0, 1), and 1.25 wraps to
    // the same values. 0.125 is the 45 degree case, checked against the library cosine and sine.
    struct Turn { float t, c, s; } turns[] = {{0.0f, 1, 0}, {0.25f, 0, 1}, {0.5f, -1, 0}, {0.75f, 0, -1},
                                             {1.25f, 0, 1}, {0.125f, std::cos(0.785398f), std::sin(0.785398f)}};
    for (const Turn& t : turns) {
        float c = 0, s = 0;
        TableCosSin(t.t, c, s);
        EXPECT_NEAR(c, t.c, 2e-6) << t.t;
        EXPECT_NEAR(s, t.s, 2e-6) << t.t;
    }
}

// Sums a list of coefficients (h, k, l, A) over the limits into the plot file.
std::vector<std::string> SumCoefficients(FourierWorkspace& ws, std::vector<std::array<int, 4>> list,
                                         std::array<float, 6> limits, int& status) {
    // Every expanded array is reset to its full size, so entries past the list stay zero between
    // calls. B is never filled, so each coefficient is real.
    FourierCalcData& f = fourierCalcData();
    f.coefficientA.assign(MAX_EXPANDED_REFLECTIONS, 0.0f);
    f.coefficientB.assign(MAX_EXPANDED_REFLECTIONS, 0.0f);
    f.expandedH.assign(MAX_EXPANDED_REFLECTIONS, 0);
    f.expandedK.assign(MAX_EXPANDED_REFLECTIONS, 0);
    f.expandedL.assign(MAX_EXPANDED_REFLECTIONS, 0);
    // The index limits start at zero, so their ranges always include zero. Only hMax, kMin and
    // kMax are widened from the list.
    f.hMin = f.hMax = f.kMin = f.kMax = f.lMin = f.lMax = 0;
    f.expandedCount = static_cast<int>(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        f.expandedH[i] = list[i][0];
        f.expandedK[i] = list[i][1];
        f.expandedL[i] = list[i][2];
        f.coefficientA[i] = static_cast<float>(list[i][3]);
        f.hMax = std::max(f.hMax, list[i][0]);
        f.kMin = std::min(f.kMin, list[i][1]);
        f.kMax = std::max(f.kMax, list[i][1]);
    }
    f.mapLimits = limits;
    // The plot file is opened before summing. The inner scope ends the slot guard before ReadLines
    // reads the file back.
    EXPECT_EQ(OpenFileOnFreeUnit(f.plotUnit, ws.PlotFile().string(), "unknown"), 1);
    {
        SlotGuard plot(f.plotUnit);
        SumFourierMap(status);
    }
    return ReadLines(ws.PlotFile());
}

TEST(FourierSummation, ConstantAndCosineMaps) {
    FourierWorkspace ws;
    int status = -1;
    // Only the F(000) term: a constant map at the full scale.
    std::vector<std::string> lines = SumCoefficients(ws, {{0, 0, 0, -7}}, {0, 0.5f, 0, 0.5f, 0.2f, 0.2f}, status);
    EXPECT_EQ(status, 0);
    // The file holds one section header, the grid line, 26 rows and the closing -100 line: 29
    // lines in all.
    ASSERT_EQ(lines.size(), 1 + 1 + 26 + 1u);
    EXPECT_EQ(lines[0], "   0.00000   7.00000");
    EXPECT_EQ(lines[1], "    0.0000    0.5000    0.0000    0.5000    0.2000    0.2000    0.0200"
                        "    0.0200    1.0000   26   26    1");
    // Each row may hold only spaces, minus signs and nines. This means every point is at the full
    // scale of 999 in magnitude.
    for (int j = 0; j < 26; ++j) EXPECT_EQ(lines[2 + j].find_first_not_of(" -999"), std::string::npos);
    EXPECT_EQ(lines.back(), "-100.00000   7.00000");

    // A single (1, 0, 0): 999 at x = 0, -999 at x = 0.5, the cosine between.
    lines = SumCoefficients(ws, {{1, 0, 0, 3}}, {0, 0.5f, 0, 0.5f, 0, 0}, status);
    for (int j = 0; j < 26; ++j) {
        std::vector<int> row(26);
        fixed::readColumns(lines[2 + j], "(26I4)", row);
        EXPECT_EQ(row[0], 999);
        EXPECT_EQ(row[25], -999);
        EXPECT_NEAR(row[5], 999 * std::cos(2 * M_PI * 0.1), 1);
    }
    // A map that is 0 everywhere: RMAX 10.
    lines = SumCoefficients(ws, {{0, 0, 0, 0}}, {0, 0.1f, 0, 0.1f, 0, 0.1f}, status);
    EXPECT_EQ(lines[0], "   0.00000  10.00000");
}

// Each case must fail with status 1 and the logged message. A large h over a 28-point x axis gives
// one message. A k range of -30 to 30 gives the other.
TEST(FourierSummation, StoreLimits) {
    FourierWorkspace ws;
    int status = 0;
    std::vector<std::array<int, 4>> list = {{0, 0, 0, 1}, {200, 0, 0, 1}};
    SumCoefficients(ws, list, {-0.04f, 1.04f, -0.04f, 1.04f, 0, 0}, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ws.Log().back(), "NSSTOR TO LARGE");
    list = {{0, -30, 0, 1}, {100, 30, 0, 1}};
    SumCoefficients(ws, list, {-0.04f, 1.04f, 0, 0.1f, 0, 0}, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ws.Log().back(), "NRSTOR TO LARGE");
}

// The logarithm of each value is exactly quadratic in the offset from s, so the fitted shift must
// recover s to within 1e-4.
TEST(FourierPeaks, RefinedShiftOfAQuadraticInTheLogarithm) {
    // ln v = 6 - (d - s)^T H (d - s) / 2 with cross terms: the fit is exact.
    const std::array<float, 3> s = {0.3f, -0.2f, 0.1f};
    const float h[3][3] = {{1.0f, 0.2f, 0.1f}, {0.2f, 1.5f, -0.3f}, {0.1f, -0.3f, 0.8f}};
    Neighbourhood values{};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c) {
                // Grid indices 0..2 stand for offsets -1..1 around the centre point.
                const float d[3] = {a - 1 - s[0], b - 1 - s[1], c - 1 - s[2]};
                float q = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) q += d[i] * h[i][j] * d[j];
                values[a][b][c] = std::exp(6.0f - q / 2);
            }
    std::array<float, 3> shift = RefinePeakShift(values);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(shift[i], s[i], 1e-4);
    // A flat neighbourhood has no stationary point: the grid point is kept.
    Neighbourhood flat{};
    for (auto& plane : flat)
        for (auto& row : plane) row.fill(50.0f);
    // All 27 values are equal, so there is no curvature to solve for and the shift is zero.
    EXPECT_EQ(RefinePeakShift(flat), (std::array<float, 3>{0, 0, 0}));
}

// Writes a 5 x 5 x 5 map (values by section, row, column) as a plot file and searches it.
std::vector<std::string> SearchMap(FourierWorkspace& ws, const std::vector<int>& map, int positive,
                                   int negative) {
    // This is the layout that SumFourierMap writes. A cell line and a title come first. Each
    // section has its own value line, the grid line appears only before the first section, and the
    // -100 line closes the file.
    std::vector<std::string> lines = {"    0   5.00000   5.00000   5.00000   0.00000   0.00000   0.00000",
                                      "title     "};
    for (int k = 0; k < 5; ++k) {
        lines.push_back("   0.00000  10.00000");
        if (k == 0)
            lines.push_back("    0.0000    0.4000    0.0000    0.4000    0.0000    0.4000    0.1000"
                            "    0.1000    0.1000    5    5    5");
        for (int j = 0; j < 5; ++j)
            lines.push_back(fixed::formatLine("(5I4)", std::vector<int>(map.begin() + (k * 5 + j) * 5,
                                                                        map.begin() + (k * 5 + j) * 5 + 5)));
    }
    lines.push_back("-100.00000  10.00000");
    WriteLines(ws.PlotFile(), lines);
    FourierCalcData& f = fourierCalcData();
    // The search takes its grid, row format, limits and step from fourierCalcData. These must
    // match the file written above.
    f.gridCount = {5, 5, 5};
    f.rowFormat = "(  5I4)";
    f.mapLimits = {0, 0.4f, 0, 0.4f, 0, 0.4f};
    f.savedGridStep = {0.1f, 0.1f, 0.1f};
    f.positiveScanLevel = positive;
    f.negativeScanLevel = negative;
    OpenFileOnFreeUnit(f.plotUnit, ws.PlotFile().string(), "old");
    OpenFileOnFreeUnit(f.peakUnit, ws.PeakFile().string(), "unknown");
    {
        SlotGuard plot(f.plotUnit), peaks(f.peakUnit);
        SearchFourierPeaks();
    }
    return ReadLines(ws.PeakFile());
}

TEST(FourierPeaks, SearchRules) {
    FourierWorkspace ws;
    // Column i runs fastest and section k slowest, the same order as SearchMap writes its rows.
    auto index = [](int i, int j, int k) { return (k * 5 + j) * 5 + i; };
    // A Gaussian around grid (2.3, 1.8, 2.1), scaled to integers.
    std::vector<int> map(125);
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i) {
                const float r2 = (i - 2.3f) * (i - 2.3f) + (j - 1.8f) * (j - 1.8f) + (k - 2.1f) * (k - 2.1f);
                // The highest grid point is (2, 2, 2). There r2 = 0.09 + 0.04 + 0.01 = 0.14, so
                // its value is 900 exp(-0.093), about 820.
                map[index(i, j, k)] = static_cast<int>(std::lround(900 * std::exp(-r2 / 1.5f)));
            }
    std::vector<std::string> peaks = SearchMap(ws, map, 500, 0);
    ASSERT_EQ(peaks.size(), 1u);
    float x = 0, y = 0, z = 0;
    fixed::readColumns(peaks[0].substr(20), "(3F10.4)", x, y, z);
    // The refined position is the true centre (2.3, 1.8, 2.1) times the 0.1 step.
    EXPECT_NEAR(x, 0.23f, 0.002f);
    EXPECT_NEAR(y, 0.18f, 0.002f);
    EXPECT_NEAR(z, 0.21f, 0.002f);
    // The line holds its label, then P with the grid height as I3, then the peak's running number.
    EXPECT_EQ(peaks[0].substr(0, 20), "XYZ       P" + fixed::formatLine("(I3)", map[index(2, 2, 2)]) + "     1");
    const auto& log = ws.Log();
    // The scan level line is logged two lines before the count.
    EXPECT_EQ(log[log.size() - 3], "       Positive peaks, scan level =  500");
    EXPECT_EQ(log.back(), "     1 peaks found");

    // Two equal neighbouring maxima in a row: only the first; the level itself is no peak.
    std::vector<int> plateau(125, 0);
    // The two equal 700s are neighbours along x. The 300 equals the scan level exactly, and equal
    // to the level does not count as a peak.
    plateau[index(1, 2, 2)] = plateau[index(2, 2, 2)] = 700;
    plateau[index(2, 1, 1)] = 300;
    peaks = SearchMap(ws, plateau, 300, 0);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0].substr(0, 20), "XYZ       P700     1");
    fixed::readColumns(peaks[0].substr(20), "(3F10.4)", x, y, z);
    EXPECT_LT(x, 0.15f);   // at the first of the two (0.1), shifted towards the second

    // Minima below the negative level are "N" lines with positive heights, after the positive ones.
    std::vector<int> mixed(125, 0);
    // Only -87 lies below the negative level of 50, and it is written with its height made
    // positive. The line stands on grid point (2, 2, 2) with a zero shift, because its neighbours
    // are all equal.
    mixed[index(2, 2, 2)] = -87;
    mixed[index(1, 1, 1)] = 400;
    peaks = SearchMap(ws, mixed, 300, 50);
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[0].substr(10, 4), "P400");
    EXPECT_EQ(peaks[1].substr(10, 4), "N 87");
    EXPECT_EQ(peaks[1].substr(20), "    0.2000    0.2000    0.2000    0.1000    1.0000");
}

}  // namespace
}  // namespace korvane::test
