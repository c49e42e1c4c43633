// Metric with the Laue constraints, the two-theta calibrations and the
// background basis, against gemmi, scipy and numpy tables.
#include "engine/metric.hpp"

#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "reference_data.hpp"

using namespace korvane::engine;
using namespace korvane::engine::testing;

TEST(Metric, LaueClassConstrainsTheCellBeforeTheReciprocalMetric) {
    const auto reference = ReadReference("metric_reference.txt", "metric");
    ASSERT_EQ(reference.size(), 7u);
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
        int error = -1;
        ComputeMetricTensors(error);
        EXPECT_EQ(error, 0);
        const auto& ref = reference[c.row];
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(phaseStructure().currentCell[i], ref.left[i], 1e-4) << c.row;
        const auto& g = phaseStructure().currentMetric;
        const float got[6] = {g[0][0], g[1][1], g[2][2], g[0][1], g[0][2], g[1][2]};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], ref.right[i], 2e-6) << "cell " << c.row << " element " << i;
    }
}

TEST(Metric, UninterpretedSymbolEndsTheStep) {
    ListingCapture listing;
    symmetryData().uniqueAxis = 4;
    int error = 0;
    ComputeMetricTensors(error);
    EXPECT_EQ(error, 1);
    EXPECT_TRUE(listing.Contains("Error K.GT.3"));
}

namespace {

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
    FillChannels(6);
    const double linear[] = {10.0, 0.5, 0.0};   // 10.5, 11, 11.5, 12, 12.5, 13
    ComputePolynomialTwoTheta(linear, 11.f, 12.2f, 1, 1, 0);
    PatternArrays& p = patternArrays();
    ASSERT_EQ(p.pointCount, 3);
    const float expected[] = {11.f, 11.5f, 12.f};
    for (int j = 0; j < 3; ++j) {
        EXPECT_FLOAT_EQ(p.twoTheta[j], expected[j]);
        EXPECT_FLOAT_EQ(p.yObs[j], 101.f + j);      // channels 2..4 moved up
        EXPECT_FLOAT_EQ(p.backgroundObs[j], 11.f + j);
        EXPECT_FLOAT_EQ(p.pointWidth[j], 0.5f);     // the first copies the second
    }

    FillChannels(6);   // formats 2 and 5 keep their column without calibration
    ComputePolynomialTwoTheta(linear, 11.f, 12.2f, 2, 0, 0);
    EXPECT_EQ(patternArrays().pointCount, 3);
    EXPECT_FLOAT_EQ(patternArrays().twoTheta[0], 51.f);

    FillChannels(6);   // decreasing values stop at the first above the limit
    const double falling[] = {20.0, -1.0};
    ComputePolynomialTwoTheta(falling, 0.f, 18.5f, 1, 1, 0);
    EXPECT_EQ(patternArrays().pointCount, 0);
}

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
    basis.fill(9.f);
    ComputeBackgroundBasis(basis, 2.f);
    const float expected[9] = {0.5f, 1.f, 2.f, 4.f, 8.f, 16.f, 32.f, 64.f, 128.f};
    for (int k = 0; k < MAX_BACKGROUND_TERMS; ++k)
        EXPECT_FLOAT_EQ(basis[k], k < 9 ? expected[k] : 0.f) << k;
}
