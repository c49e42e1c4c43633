// Metric with the Laue constraints, the two-theta calibrations and the
// background basis, against gemmi, scipy and numpy tables.
#include "engine/metric.hpp"

#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "reference_data.hpp"

using namespace korvane::engine;
using namespace korvane::engine::testing;

// Each case sets the Laue class and unique axis before ComputeMetricTensors, then checks two
// things against one reference row: the cell after the constraint (left) and six elements of
// currentMetric (right).
TEST(Metric, LaueClassConstrainsTheCellBeforeTheReciprocalMetric) {
    const auto reference = ReadReference("metric_reference.txt", "metric");
    ASSERT_EQ(reference.size(), 7u);
    // Cell entries that a class fixes get values that break its symmetry, such as b = 7 and angles
    // of 80 for cubic, so matching the reference shows that the constraint overwrote them.
    struct Case { int laue, axis; std::array<float, 6> cell; int row; };
    const Case cases[] = {
        {14, 0, {4.f, 7.f, 9.f, 80.f, 95.f, 100.f}, 0},        // cubic: edge a, right angles
        {5, 0, {5.43f, 1.f, 7.11f, 70.f, 90.f, 90.f}, 1},      // tetragonal: b = a
        {12, 0, {3.21f, 3.3f, 5.21f, 90.f, 90.f, 90.f}, 2},    // hexagonal: gamma 120
        {7, 0, {5.13f, 2.f, 3.f, 55.3f, 60.f, 70.f}, 3},       // rhombohedral axes
        {2, 2, {5.1f, 6.2f, 7.3f, 80.f, 104.5f, 70.f}, 4},     // unique axis b
        {2, 3, {5.1f, 6.2f, 7.3f, 80.f, 70.f, 97.f}, 5},       // unique axis c
        {1, 0, {5.1f, 6.2f, 7.3f, 81.f, 96.5f, 102.3f}, 6},
    };
    for (const Case& c : cases) {
        symmetryData().currentLaueClass = c.laue;
        symmetryData().uniqueAxis = c.axis;
        phaseStructure().currentCell = c.cell;
        // Starting at -1 rather than 0 shows that the call itself writes the success code.
        int error = -1;
        ComputeMetricTensors(error);
        EXPECT_EQ(error, 0);
        const auto& ref = reference[c.row];
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(phaseStructure().currentCell[i], ref.left[i], 1e-4) << c.row;
        const auto& g = phaseStructure().currentMetric;
        // Reference order: the diagonal g11, g22, g33, then g12, g13, g23.
        const float got[6] = {g[0][0], g[1][1], g[2][2], g[0][1], g[0][2], g[1][2]};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], ref.right[i], 2e-6) << "cell " << c.row << " element " << i;
    }
}

// A unique axis of 4 lies outside 0..3; the error starts at 0 so a result of 1 can only come from
// the call.
TEST(Metric, UninterpretedSymbolEndsTheStep) {
    ListingCapture listing;
    symmetryData().uniqueAxis = 4;
    int error = 0;
    ComputeMetricTensors(error);
    EXPECT_EQ(error, 1);
    EXPECT_TRUE(listing.Contains("Error K.GT.3"));
}

namespace {

// StartRun resets the run first; each channel's values then encode its 0-based index (yObs 100 +
// i, background 10 + i, own angle 50 + i), so the channel a kept point came from can be read back.
void FillChannels(int count) {
    StartRun(RunSetup{});
    PatternArrays& p = patternArrays();
    p.pointCount = count;
    for (int i = 0; i < count; ++i) {
        p.yObs[i] = 100.f + i;
        p.weight[i] = 1.f / (100.f + i);
        p.backgroundObs[i] = 10.f + i;
        p.twoTheta[i] = 50.f + i;      // a file's own column
    }
}

}  // namespace

TEST(Metric, PolynomialCalibrationKeepsTheChannelsInRange) {
    // Coefficients 10 and 0.5 over the limits 11 and 12.2: a POLY calibration
    // and a calculation grid count channels from 1 (10.5, 11, ... 13), a
    // measured scan without calibration from its start (10, 10.5, ... 12.5).
    struct Case {
        const char* what;
        int format, kind, calculation;
        // Expected angles for the three points that lie inside the limits.
        int firstChannel;        // 1-based channel that becomes point 1
        float angles[3];
    } cases[] = {
        {"POLY", 1, 1, 0, 2, {11.f, 11.5f, 12.f}},
        {"POLY on an xy file", 2, 1, 0, 2, {11.f, 11.5f, 12.f}},
        {"calculation grid", 1, 0, 1, 2, {11.f, 11.5f, 12.f}},
        {"gdf scan", 1, 0, 0, 3, {11.f, 11.5f, 12.f}},
        {"xy keeps its column", 2, 0, 0, 3, {52.f, 53.f, 54.f}},
        {"txt keeps its column", 5, 0, 0, 3, {52.f, 53.f, 54.f}},
        {"epf keeps its column", 9, 0, 0, 3, {52.f, 53.f, 54.f}},
        {"xy calculated keeps nothing", 2, 0, 1, 2, {11.f, 11.5f, 12.f}},
    };
    // 2θ = 10 + 0.5 n; counting n from 1 gives 10.5, 11, 11.5, 12, 12.5, 13, and the limits keep
    // 1-based channels 2 to 4; counting from 0 keeps channels 3 to 5.
    const double linear[] = {10.0, 0.5, 0.0};
    for (const Case& c : cases) {
        FillChannels(6);
        ComputePolynomialTwoTheta(linear, 11.f, 12.2f, c.format, c.kind, c.calculation);
        const PatternArrays& p = patternArrays();
        ASSERT_EQ(p.pointCount, 3) << c.what;
        for (int j = 0; j < 3; ++j) {
            // For example, the gdf case has firstChannel 3, so point 0 comes from source index 2
            // and expects yObs 102 and background 12.
            const int channel = c.firstChannel - 1 + j;   // 0-based source
            EXPECT_FLOAT_EQ(p.twoTheta[j], c.angles[j]) << c.what;
            EXPECT_FLOAT_EQ(p.yObs[j], 100.f + channel) << c.what;
            EXPECT_FLOAT_EQ(p.backgroundObs[j], 10.f + channel) << c.what;
            // The spacing is 0.5 on a calculated grid and 1 on a kept 50 + i column.
            EXPECT_FLOAT_EQ(p.pointWidth[j], c.angles[1] - c.angles[0]) << c.what;   // the first copies the second
        }
    }

    // The POLY form counts from 1, so the first angle is 20 - 1 = 19, already above 18.5, and no
    // point is kept.
    FillChannels(6);   // decreasing values stop at the first above the limit
    const double falling[] = {20.0, -1.0};
    ComputePolynomialTwoTheta(falling, 0.f, 18.5f, 1, 1, 0);
    EXPECT_EQ(patternArrays().pointCount, 0);
}

TEST(Metric, ScanPointsOnTheRangeLimitsStay) {
    // 20.02 and 20.06 as single-precision limits lie just above the scan's
    // 20 + 0.02 (i - 1) in double precision; the points on them still count.
    FillChannels(5);
    // The float literals widen to double, so the step is 0.02f's value, not 0.02.
    const double scan[] = {20.0f, 0.02f};
    // The scan counts from 0, giving 20, 20.02, 20.04, 20.06, 20.08; three points fall inside, and
    // the first is channel 1, with yObs 101.
    ComputePolynomialTwoTheta(scan, 20.02f, 20.06f, 1, 0, 0);
    ASSERT_EQ(patternArrays().pointCount, 3);
    EXPECT_FLOAT_EQ(patternArrays().yObs[0], 101.f);
    EXPECT_FLOAT_EQ(patternArrays().twoTheta[2], 20.06f);

    FillChannels(5);   // a POLY calibration compares exactly
    // Counting from 1 with exact comparison against the float limits leaves only one point.
    ComputePolynomialTwoTheta(scan, 20.02f, 20.06f, 1, 1, 0);
    EXPECT_EQ(patternArrays().pointCount, 1);
}

// The left column holds the knots as (x, y, curvature) triples. The right column holds pairs of
// nominal position and expected spline value; any value below the lower limit must be dropped.
TEST(Metric, SplineCalibrationFollowsTheCubicSplineAndScalesToMeanWidth) {
    const auto reference = ReadReference("metric_reference.txt", "spline");
    ASSERT_EQ(reference.size(), 1u);
    std::vector<double> x, y, curvature;
    for (size_t i = 0; i < reference[0].left.size(); i += 3) {
        x.push_back(reference[0].left[i]);
        y.push_back(reference[0].left[i + 1]);
        curvature.push_back(reference[0].left[i + 2]);
    }
    const auto& values = reference[0].right;   // nominal q, spline value
    const int count = static_cast<int>(values.size() / 2);
    FillChannels(count);
    for (int i = 0; i < count; ++i)
        patternArrays().yObs[i] = 100.f;
    // The lower limit is the first nominal position. Every yObs starts at 100, so a later value of
    // 100 · mean / width isolates the width rescaling.
    const float lower = static_cast<float>(values[0]), step = 2.5f;
    ComputeSplineTwoTheta(x, y, curvature, lower, 100.f, step);
    PatternArrays& p = patternArrays();
    int kept = 0;
    for (int i = 0; i < count; ++i)
        kept += values[2 * i + 1] >= lower ? 1 : 0;
    ASSERT_EQ(p.pointCount, kept);
    int j = 0;
    double widthSum = 0;
    for (int i = 0; i < count; ++i) {
        if (values[2 * i + 1] < lower)
            continue;
        EXPECT_NEAR(p.twoTheta[j], values[2 * i + 1], 2e-4) << "at nominal " << values[2 * i];
        if (j > 0) widthSum += p.twoTheta[j] - p.twoTheta[j - 1];
        ++j;
    }
    EXPECT_FLOAT_EQ(p.pointWidth[0], p.pointWidth[1]);
    // The first width copies the second, so it stands in for the missing first difference in the
    // mean.
    const double mean = (widthSum + p.pointWidth[0]) / p.pointCount;
    for (int k = 0; k < p.pointCount; ++k)
        EXPECT_NEAR(p.yObs[k], 100.0 * mean / p.pointWidth[k], 1e-2);
}

TEST(Metric, ChebyshevBasisAgreesWithNumpy) {
    const auto reference = ReadReference("metric_reference.txt", "chebyshev");
    ASSERT_EQ(reference.size(), 8u);
    engineJob().backgroundType = -1;
    instrumentSettings().chebyshevStart = 10.f;
    instrumentSettings().chebyshevEnd = 30.f;
    // A start of 10 and an end of 30 map 2θ onto u in [-1, 1]; 20 + 10u inverts that mapping, so u
    // = 0.5 gives 25.
    for (const auto& ref : reference) {
        const float twoTheta = static_cast<float>(20.0 + 10.0 * ref.left[0]);
        std::array<float, MAX_BACKGROUND_TERMS> basis{};
        ComputeBackgroundBasis(basis, twoTheta);
        for (int k = 0; k < MAX_BACKGROUND_TERMS; ++k)
            EXPECT_NEAR(basis[k], ref.right[k], 2e-5) << "u " << ref.left[0] << " T" << k;
    }
}

TEST(Metric, PowerSeriesBasisEndsAtTheSeventhPower) {
    engineJob().backgroundType = 0;
    std::array<float, MAX_BACKGROUND_TERMS> basis;
    // Filling with 9 shows whether terms beyond the ninth are cleared to 0 rather than left as
    // they were.
    basis.fill(9.f);
    ComputeBackgroundBasis(basis, 2.f);
    // At 2θ = 2, term k is 2^(k-1): the powers -1 through 7.
    const float expected[9] = {0.5f, 1.f, 2.f, 4.f, 8.f, 16.f, 32.f, 64.f, 128.f};
    for (int k = 0; k < MAX_BACKGROUND_TERMS; ++k)
        EXPECT_FLOAT_EQ(basis[k], k < 9 ? expected[k] : 0.f) << k;
}
