// Crystallinity integrals with their listing and CRYS record, and the CIF1 and
// CIF2 records of a pattern calculation.
#include "engine/result_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_fixture.hpp"
#include "reference_data.hpp"

namespace korvane::engine::testing {
namespace {

class CrystallinityRun : public OutputRun {
protected:
    // Points from start in steps of step with the given counts and background;
    // no excluded region, so they are all reported.
    OutputFrame Pattern(float start, float step, const std::vector<double>& counts,
                        const std::vector<double>& background, float lower, float upper) {
        engineJob().excludedRegionCount = 0;
        engineJob().phaseCount = 1;
        InstrumentSettings& s = instrumentSettings();
        s.rangeStart = start;
        s.rangeStep = step;
        s.rangeEnd = start + step * static_cast<float>(counts.size() - 1);
        s.crystallinityLimits = {lower, upper, 0.f, 0.f};
        PatternArrays& points = patternArrays();
        for (size_t i = 0; i < counts.size(); ++i) {
            points.yObs[i] = static_cast<float>(counts[i]);
            points.backgroundCalc[i] = static_cast<float>(background[i]);
        }
        const OutputFrame frame = StartFinalOutput();
        EXPECT_EQ(points.pointCount, static_cast<int>(counts.size()));
        return frame;
    }
};

TEST_F(CrystallinityRun, IntegralsAgainstReference) {
    // Reference: make_final_output_reference.py (At, Ab over Q^2 dQ with
    // Q = 2 sin(theta) / lambda, and the plain sums).
    const auto cases = ReadReference("final_output_reference.txt", "crystallinity");
    const auto counts = ReadReference("final_output_reference.txt", "counts");
    ASSERT_EQ(cases.size(), 2u);
    ASSERT_EQ(counts.size(), 2u);
    for (size_t c = 0; c < cases.size(); ++c) {
        TearDown();
        SetUp();
        const auto& v = cases[c].left;
        const OutputFrame frame = Pattern(float(v[0]), float(v[1]), counts[c].left, counts[c].right,
                                          float(v[2]), float(v[3]));
        const auto result = ComputeCrystallinity(frame);
        const auto& expected = cases[c].right;
        EXPECT_NEAR(result.integralObserved, expected[0], 1e-5 * expected[0]) << c;
        EXPECT_NEAR(result.integralBackground, expected[1], 1e-5 * expected[1]) << c;
        EXPECT_NEAR(result.fromIntegral, expected[2], 2e-3) << c;
        EXPECT_NEAR(result.fromSums, expected[3], 1e-4) << c;
        EXPECT_EQ(instrumentSettings().crystallinityLimits[2], result.fromIntegral);
        EXPECT_EQ(instrumentSettings().crystallinityLimits[3], result.fromSums);
    }
}

TEST_F(CrystallinityRun, TableAndRecord) {
    // The first reference case: 39.99 % from the integral, 40 % from the sums.
    const OutputFrame frame = Pattern(20.f, 0.5f, {10, 30, 10}, {10, 10, 10}, 20.f, 21.f);
    WriteCrystallinity(frame);
    const std::vector<std::string> out = listing->Lines();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], " Crystallinity           Interval");
    EXPECT_EQ(out[1], "");
    EXPECT_EQ(out[2], "         39.99   20.00   21.00    0.01    0.01");
    EXPECT_EQ(out[3], "         40.00   20.00   21.00");
    CloseSlot(parameterSlot);
    EXPECT_EQ(ParameterLines().back(), "CRYS           20.00     21.00     39.99     40.00");
}

TEST_F(CrystallinityRun, LimitingCases) {
    struct Case { std::vector<double> counts, background; float lower, upper; bool written; float c1, c2; };
    const std::vector<Case> cases = {
        {{10, 20, 30}, {10, 20, 30}, 20.f, 21.f, true, 0.f, 0.f},     // counts equal the background
        {{10, 20, 30}, {0, 0, 0}, 20.f, 21.f, true, 100.f, 100.f},    // no background
        {{0, 0, 0}, {0, 0, 0}, 20.f, 21.f, true, 0.f, 0.f},           // nothing observed: 0, not 0 / 0
        {{10, 20, 30}, {0, 0, 0}, 0.f, 21.f, false, 0.f, 0.f},        // a zero limit: no table, no record
        {{10, 20, 30}, {0, 0, 0}, 20.f, 0.f, false, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        WriteCrystallinity(Pattern(20.f, 0.5f, c.counts, c.background, c.lower, c.upper));
        CloseSlot(parameterSlot);
        const std::string last = ParameterLines().back();
        EXPECT_EQ(last.rfind("CRYS", 0) == 0, c.written) << c.lower << " " << c.upper;
        EXPECT_EQ(listing->Lines().empty(), !c.written);
        if (c.written) {
            EXPECT_FLOAT_EQ(instrumentSettings().crystallinityLimits[2], c.c1);
            EXPECT_FLOAT_EQ(instrumentSettings().crystallinityLimits[3], c.c2);
        }
    }
}

TEST_F(OutputRun, CifRecordsOfAPatternCalculation) {
    // No cycle of a calculation computes shifts: whatever an earlier project
    // left is not written. CIF2 takes the angle correction off the range.
    engineJob().jobType = 3;
    refinementStatistics().maxShiftOverEsd = 3.5f;
    refinementStatistics().averageShiftOverEsd = 1.25f;
    instrumentSettings().absorptionFactorMin = 0.5f;
    instrumentSettings().absorptionFactorMax = 0.75f;
    globalParameters().globalValue[GLOBAL_ZERO_POINT] = 0.1f;
    WriteCifRecords(StartFinalOutput());
    CloseSlot(parameterSlot);
    const std::vector<std::string> records = ParameterLines();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2], "CIF1           0.000     0.000     0.500     0.750");
    EXPECT_EQ(records[3], "CIF2         9.50000  20.50000   0.25000   9.90000  17.65000   0.25000");
}

}  // namespace
}  // namespace korvane::engine::testing
