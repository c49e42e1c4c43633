// Agreement factors; see agreement.hpp.
#include "engine/agreement.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "engine/assignment.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

// Upper bound for the three percentage factors below, so a tiny or zero denominator still gives a
// printable value.
constexpr float R_CAP = 999.99f;
constexpr float TWO_PI = 6.28318f;

// q = a / b, 0 when b is 0.
float Quotient(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// With backgroundType 0, every point that is not excluded takes part. With backgroundType 1 or
// more, points with window code 0 (reached by no reflection) are left out too.
bool TakesPart(int window, int backgroundType) {
    if (window == EXCLUDED_WINDOW) return false;
    return !(backgroundType >= 1 && window == 0);
}

// The multiplier of the e.s.d.s for runs of residuals of one sign. The walk
// divides by the observed counts, so a point without counts (0, or negative
// after a subtraction) breaks a run as an excluded point does.
float EsdMultiplier(const std::vector<float>& d, float weightedSum) {
    const PatternArrays& pattern = patternArrays();
    const int backgroundType = engineJob().backgroundType;
    // A sums the squares of closed runs and B builds the current run. dp and yp hold the previous
    // taking-part point's difference and yObs, and ip holds its index. Starting values dp = 0, yp
    // = 1 and B = 0 make the first break add nothing.
    float A = 0, B = 0, dp = 0, yp = 1.0f;
    int ip = -1;
    for (int i = 0; i < pattern.pointCount; ++i) {
        if (!TakesPart(pattern.reflectionWindow[i], backgroundType) || !(pattern.yObs[i] > 0.0f)) continue;
        const float di = d[i];
        // A run goes on only when this point directly follows the previous taking-part point and
        // both differences have the same sign. For example, if point 5 is skipped, point 6 after
        // point 4 gives i - ip = 2, and the run breaks. A zero difference also breaks a run.
        if (i - ip == 1 && di * dp > 0) {
            const float f = dp * dp / yp;
            const float E = f + di * di / pattern.yObs[i];
            const float root = std::sqrt(TWO_PI * E);
            const float g = root / (root + 2.0f);
            B += std::sqrt(f) * g;
            A += (1.0f - g * g) * f;
        } else {
            A += B * B;
            B = std::abs(dp) / std::sqrt(yp);
        }
        ip = i;
        dp = di;
        yp = pattern.yObs[i];
    }
    // Closes the run still open after the last point.
    A += B * B;
    return std::sqrt(Quotient(A, weightedSum));
}

// yObs minus the calculated pattern (background and every phase), by point.
std::vector<float> Differences() {
    const PatternArrays& pattern = patternArrays();
    const EngineJob& job = engineJob();
    // Clamping at 0 keeps a negative pointCount from becoming a huge vector size.
    std::vector<float> d(static_cast<size_t>(std::max(pattern.pointCount, 0)));
    for (int i = 0; i < pattern.pointCount; ++i) {
        float yc = pattern.backgroundCalc[i];
        for (int p = 0; p < job.phaseCount; ++p) yc += pattern.phaseIntensity[i][p];
        d[i] = pattern.yObs[i] - yc;
    }
    return d;
}

}  // namespace

float WeightedSquaredDifferences() {
    const PatternArrays& pattern = patternArrays();
    const std::vector<float> d = Differences();
    float sum = 0;
    for (int i = 0; i < pattern.pointCount; ++i)
        if (TakesPart(pattern.reflectionWindow[i], engineJob().backgroundType)) sum += pattern.weight[i] * d[i] * d[i];
    return sum;
}

void ComputeAgreementFactors() {
    const PatternArrays& pattern = patternArrays();
    const EngineJob& job = engineJob();
    RefinementStatistics& st = refinementStatistics();
    const int n = pattern.pointCount;
    const std::vector<float> d = Differences();

    // Resets the sums so that repeated calls do not accumulate across cycles.
    st.sumAbsDifference = st.sumWeightedDifferenceSquared = st.sumObserved = 0;
    st.sumWeightedObservedSquared = st.sumObservedMinusBackground = 0;
    float Q = 0, D = 0, Dw = 0;
    for (int i = 0; i < n; ++i) {
        if (!TakesPart(pattern.reflectionWindow[i], job.backgroundType)) continue;
        const float w = pattern.weight[i];
        st.sumAbsDifference += std::abs(d[i]);
        st.sumWeightedDifferenceSquared += w * d[i] * d[i];
        st.sumObserved += pattern.yObs[i];
        st.sumWeightedObservedSquared += w * pattern.yObs[i] * pattern.yObs[i];
        st.sumObservedMinusBackground += pattern.yObs[i] - pattern.backgroundCalc[i];
        Q += d[i] * d[i];
        // Squared steps between neighbouring differences. For d = 1 then -1, the step is -2, so D
        // = 4 and Q = 2, giving a Durbin-Watson value of 2.
        if (i > 0) {
            const float step = d[i] - d[i - 1];
            const float weightedStep = std::sqrt(w) * d[i] - std::sqrt(pattern.weight[i - 1]) * d[i - 1];
            D += step * step;
            Dw += weightedStep * weightedStep;
        }
    }
    // For example, sumAbsDifference 50 over sumObservedMinusBackground 1000 gives 5.0 %. A zero
    // denominator gives 0, not R_CAP.
    st.rpNoBackground = std::min(100.0f * Quotient(st.sumAbsDifference, st.sumObservedMinusBackground), R_CAP);
    st.rp = std::min(100.0f * Quotient(st.sumAbsDifference, st.sumObserved), R_CAP);
    st.rwp = std::min(100.0f * std::sqrt(Quotient(st.sumWeightedDifferenceSquared,
                                                  st.sumWeightedObservedSquared)), R_CAP);
    st.durbinWatson = Quotient(D, Q);
    // Uses the weighted sum of squares as its denominator, so it is 0 when no point takes part.
    st.weightedDurbinWatson = Quotient(Dw, st.sumWeightedDifferenceSquared);

    // Runs after the sums, because it divides the run terms by the weighted sum just formed.
    const float multiplier = EsdMultiplier(d, st.sumWeightedDifferenceSquared);
    WriteListingLine("");
    WriteListingLine(fixed::formatLine("(' ESD:S HAVE TO BE MULTIPLIED BY: ',F6.3)", multiplier));
    WriteListingLine("");
}

}  // namespace korvane::engine
