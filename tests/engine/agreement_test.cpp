// Agreement factors, Durbin-Watson values and the e.s.d. multiplier on small
// patterns worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/agreement.hpp"
#include "engine/engine_state.hpp"
#include "engine_fixture.hpp"

namespace korvane::engine {
namespace {

// One phase; yc = background + phase intensity.
void SetPattern(const std::vector<float>& yObs, const std::vector<float>& yCalc,
                const std::vector<int>& window, int backgroundType) {
    AllocatePointArrays();
    ZeroEngineData();
    engineJob().phaseCount = 1;
    engineJob().backgroundType = backgroundType;
    PatternArrays& p = patternArrays();
    p.pointCount = static_cast<int>(yObs.size());
    for (size_t i = 0; i < yObs.size(); ++i) {
        p.yObs[i] = yObs[i];
        p.backgroundCalc[i] = 1.0f;
        p.phaseIntensity[i][0] = yCalc[i] - 1.0f;
        p.weight[i] = 1.0f;
        p.reflectionWindow[i] = window.empty() ? 8001 : window[i];
    }
}

TEST(Agreement, FactorsOfHandWorkedPatterns) {
    struct Case {
        const char* what;
        std::vector<float> yObs, yCalc;
        std::vector<int> window;
        int backgroundType;
        float rp, rpNoBackground, rwp, durbinWatson, multiplier;
        const char* line;
    } cases[] = {
        // d = 1, -1, 2, -2: every residual changes sign, so A is the sum of
        // d^2/yObs over all but the last point: 0.28333 / 10.
        {"alternating residuals", {10, 20, 30, 40}, {9, 21, 28, 42}, {}, 0,
         6.0f, 6.25f, 100 * std::sqrt(10.0f / 3000), 2.9f, std::sqrt(0.283333f / 10),
         " ESD:S HAVE TO BE MULTIPLIED BY:  0.168"},
        // d = 1, 1: one run of one sign gives A = d^2/yObs of the first point.
        {"one run", {10, 20}, {9, 19}, {}, 0, 100 * 2 / 30.f, 100 * 2 / 28.f,
         100 * std::sqrt(2 / 500.f), 0.0f, std::sqrt(0.1f / 2), nullptr},
        // d = 1, 2, (5), 3, -1 with the middle point excluded: it adds to no
        // sum, but the point after it forms its difference with it, and it
        // breaks the run of the e.s.d. multiplier.
        {"excluded region", {10, 20, 30, 40, 50}, {9, 18, 25, 37, 51}, {8001, 8001, 8000, 8001, 8001}, 0,
         100 * 7 / 120.f, 100 * 7 / 116.f, 100 * std::sqrt(15 / 4600.f), 21 / 15.f,
         std::sqrt(0.525f / 15), " ESD:S HAVE TO BE MULTIPLIED BY:  0.187"},
        // A fixed background leaves out the point no reflection reaches; the
        // last point still takes its difference with it (d = 1, -100, 1), and
        // the gap breaks the run.
        {"fixed background", {10, 20, 30}, {9, 120, 29}, {8001, 0, 8001}, 1, 100 * 2 / 40.f,
         100 * 2 / 38.f, 100 * std::sqrt(2 / 1000.f), 101.f * 101 / 2, std::sqrt(0.1f / 2), nullptr},
        // d = -1, -2, -1, -3, -1 with no counts at the middle point: it takes
        // part in every sum, but breaks the run of the e.s.d. multiplier as an
        // excluded point does (A = 0.687431 by hand), which stays finite.
        {"zero count", {10, 20, 0, 40, 50}, {11, 22, 1, 43, 51}, {}, 0, 100 * 8 / 120.f,
         100 * 8 / 115.f, 100 * std::sqrt(16 / 4600.f), 10 / 16.f, std::sqrt(0.687431f / 16),
         " ESD:S HAVE TO BE MULTIPLIED BY:  0.207"},
        // R values beyond their field are capped.
        {"capped", {2, 2}, {2000, 2001}, {}, 0, 999.99f, 999.99f, 999.99f, 1 / (1998.f * 1998 + 1999.f * 1999),
         -1.0f, nullptr},
    };
    for (const auto& c : cases) {
        testing::ListingCapture listing;
        SetPattern(c.yObs, c.yCalc, c.window, c.backgroundType);
        ComputeAgreementFactors();
        const RefinementStatistics& st = refinementStatistics();
        EXPECT_NEAR(st.rp, c.rp, 1e-4f * c.rp) << c.what;
        EXPECT_NEAR(st.rpNoBackground, c.rpNoBackground, 1e-4f * c.rpNoBackground) << c.what;
        EXPECT_NEAR(st.rwp, c.rwp, 1e-4f * c.rwp) << c.what;
        EXPECT_NEAR(st.durbinWatson, c.durbinWatson, 1e-5f * (1 + c.durbinWatson)) << c.what;
        EXPECT_NEAR(st.weightedDurbinWatson, c.durbinWatson, 1e-5f * (1 + c.durbinWatson)) << c.what;   // unit weights
        if (c.multiplier >= 0) {
            const auto lines = listing.Lines();
            ASSERT_EQ(lines.size(), 3u) << c.what;
            float printed = 0;
            ASSERT_EQ(std::sscanf(lines[1].c_str(), " ESD:S HAVE TO BE MULTIPLIED BY: %f", &printed), 1);
            EXPECT_NEAR(printed, c.multiplier, 0.0006f) << c.what;
            if (c.line) {
                EXPECT_EQ(lines[1], c.line) << c.what;
            }
        }
    }
}

}  // namespace
}  // namespace korvane::engine
