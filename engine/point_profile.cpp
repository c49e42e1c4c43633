// The calculated pattern and its derivatives at a point; see point_profile.hpp.
#include "engine/point_profile.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/engine_state.hpp"
#include "engine/metric.hpp"
#include "engine/profiles.hpp"
#include "engine/structure_factor.hpp"

namespace korvane::engine {
namespace {

constexpr float HALF_DEGREE_IN_RADIANS = 0.00872665f;   // pi / 360: theta from two-theta
constexpr float DEGREE_IN_RADIANS = 3.14159f / 180.0f;  // sin(2 theta) of the point
constexpr float SINE_HALF_DEGREE = 3.141592f / 360.0f;  // s = sin(corrected theta)
constexpr float GUINIER_DEGREE = 0.01745329f;
constexpr float AXIAL_STEP = 0.0001f;
constexpr float SMALLEST_INTENSITY_FACTOR = 0.0001f;
constexpr float SMALLEST_WIDTH_FACTOR = 0.1f;

// Intensity terms of one reflection at the point.
struct ReflectionTerms {
    float sd;             // sign(d) d^2, d the corrected point minus the peak position
    float A;              // transparency-asymmetry intensity factor
    float Y;              // intensity per unit |F|^2
    bool tasym;
};

// Which logarithmic derivative of the profile multiplies the ring entry of
// least-squares code k for a reflection of phase p. Each test that holds
// overrides the ones before it. No asymmetry factor of profile functions 1-3
// enters the value, so the position-type factors have no asymmetry term and
// the asymmetry parameter keeps the profile's own derivative (0 for those
// functions).
enum FactorKind : std::uint8_t {
    FACTOR_ONE, FACTOR_WIDTH, FACTOR_WIDTH_RIGHT, FACTOR_POSITION, FACTOR_AXIAL_1,
    FACTOR_AXIAL_2, FACTOR_ASYMMETRY, FACTOR_TRANSPARENCY_ASYMMETRY, FACTOR_MIXING,
    FACTOR_MIXING_RIGHT, FACTOR_POSITION_CELL, FACTOR_KINDS
};

FactorKind DerivativeFactorKind(int k, const std::array<int, PHASE_SLOTS>& phaseCode,
                                const std::array<int, GLOBAL_SLOTS>& globalCode, bool tasym) {
    FactorKind f = FACTOR_ONE;
    for (int j = 0; j < 3; ++j) {
        if (k == phaseCode[PHASE_U + j])
            f = FACTOR_WIDTH;
        if (k == phaseCode[PHASE_RIGHT_U + j])
            f = FACTOR_WIDTH_RIGHT;
    }
    if (k == globalCode[GLOBAL_ZERO_POINT] || k == globalCode[GLOBAL_DISPLACEMENT] ||
        k == globalCode[GLOBAL_TRANSPARENCY])
        f = FACTOR_POSITION;
    if (k == globalCode[GLOBAL_AXIAL_RATIO_1])
        f = FACTOR_AXIAL_1;
    if (k == globalCode[GLOBAL_AXIAL_RATIO_2])
        f = FACTOR_AXIAL_2;
    if (k == phaseCode[PHASE_ASYMMETRY])
        f = FACTOR_ASYMMETRY;
    if (k == globalCode[GLOBAL_TRANSPARENCY_ASYMMETRY] && tasym)
        f = FACTOR_TRANSPARENCY_ASYMMETRY;
    for (int j = 0; j < 3; ++j) {
        if (k == phaseCode[PHASE_SHAPE_FIRST + j])
            f = FACTOR_MIXING;
        if (k == phaseCode[PHASE_RIGHT_SHAPE_FIRST + j])
            f = FACTOR_MIXING_RIGHT;
    }
    if (k == phaseCode[PHASE_FAULT_PROBABILITY])
        f = FACTOR_POSITION;
    if (k == phaseCode[PHASE_SIZE])
        f = FACTOR_WIDTH;
    for (int j = 0; j < 6; ++j)
        if (k == phaseCode[PHASE_METRIC_FIRST + j])
            f = FACTOR_POSITION_CELL;
    if (k == globalCode[GLOBAL_WAVELENGTH])
        f = FACTOR_POSITION_CELL;
    return f;
}

// The kinds of codes 1..n for one phase, worked out again only when the
// codes they depend on have changed (every point of a cycle shares them).
struct FactorTable {
    bool valid = false;
    bool tasym = false;
    int n = 0;
    std::array<int, PHASE_SLOTS> phaseCode{};
    std::array<int, GLOBAL_SLOTS> globalCode{};
    std::array<FactorKind, MAX_REFINED_PARAMETERS> kind{};
};

const FactorTable& FactorTableFor(int p, int n, bool tasym) {
    static std::array<FactorTable, MAX_PHASES> tables;
    FactorTable& table = tables[p];
    const auto& phaseCode = phaseStructure().phaseCode[p];
    const auto& globalCode = globalParameters().globalCode;
    if (table.valid && table.tasym == tasym && table.n == n && table.phaseCode == phaseCode &&
        table.globalCode == globalCode)
        return table;
    table.valid = true;
    table.tasym = tasym;
    table.n = n;
    table.phaseCode = phaseCode;
    table.globalCode = globalCode;
    for (int k = 1; k <= n; ++k)
        table.kind[k - 1] = DerivativeFactorKind(k, phaseCode, globalCode, tasym);
    return table;
}

// The value of each factor kind for one reflection.
std::array<float, FACTOR_KINDS> FactorValues(const ReflectionTerms& t, float s) {
    const ProfileWork& work = profileWork();
    std::array<float, FACTOR_KINDS> v{};
    v[FACTOR_ONE] = 1.0f;
    v[FACTOR_WIDTH] = work.profileDerivWidth;
    v[FACTOR_WIDTH_RIGHT] = work.profileDerivWidthRight;
    v[FACTOR_POSITION] = work.profileDerivPosition;
    v[FACTOR_AXIAL_1] = work.profileDerivAxial1;
    v[FACTOR_AXIAL_2] = work.profileDerivAxial2;
    v[FACTOR_ASYMMETRY] = work.profileDerivAsymmetry;
    v[FACTOR_TRANSPARENCY_ASYMMETRY] = t.tasym ? -(t.sd / s) / t.A : 1.0f;
    v[FACTOR_MIXING] = work.profileDerivMixing;
    v[FACTOR_MIXING_RIGHT] = work.profileDerivMixingRight;
    v[FACTOR_POSITION_CELL] = work.profileDerivPositionCell;
    return v;
}

// Logarithmic derivative of the profile with respect to one axial ratio by a
// forward difference; the other outputs of the first evaluation are kept.
float AxialDifference(float& ratio, int profile, float tc, float pos, float axialFactor,
                      float widthFactor, float value, int& error) {
    const ProfileWork kept = profileWork();
    const float saved = ratio;
    ratio += AXIAL_STEP;
    const float step = ratio - saved;
    const float moved = EvaluateProfile(profile, tc, pos, axialFactor, widthFactor, error);
    ratio = saved;
    const float derivative = value != 0.0f ? (moved - value) / (step * value) : 0.0f;
    profileWork() = kept;
    return derivative;
}

// Background coefficients (with the basis recalculated in every cycle) and
// the scale of the observed background.
void AddBackgroundDerivatives(int i, float twoTheta, float* deriv, int n) {
    const GlobalParameters& global = globalParameters();
    if (engineJob().backgroundType < 1) {
        std::array<float, MAX_BACKGROUND_TERMS> basis{};
        ComputeBackgroundBasis(basis, twoTheta);
        for (int k = 0; k < MAX_BACKGROUND_TERMS; ++k) {
            const int c = global.globalCode[GLOBAL_BACKGROUND_FIRST + k];
            if (c >= 1 && c <= n)
                deriv[c - 1] += basis[k] * global.globalCodeword[GLOBAL_BACKGROUND_FIRST + k];
        }
    }
    const int c = global.globalCode[GLOBAL_BACKGROUND_SCALE];
    if (c >= 1 && c <= n)
        deriv[c - 1] += patternArrays().backgroundObs[i] * global.globalCodeword[GLOBAL_BACKGROUND_SCALE];
}

// The point's weighted contribution to the upper triangle of the normal
// matrix and to the right-hand side, after the weight from the calculated
// pattern where the weighting asks for it.
void AccumulateNormalEquations(int i, const float* deriv, int n, float yCalc) {
    const EngineJob& job = engineJob();
    PatternArrays& pattern = patternArrays();
    NormalEquations& equations = normalEquations();
    if (job.weightingScheme == 1 && job.maxCycles > 1) {
        const float v = yCalc + pattern.backgroundCalc[i];
        pattern.weight[i] = v <= 1.0f ? 1.0f : 1.0f / v;
    }
    const float w = pattern.weight[i];
    const float e = pattern.yObs[i] - pattern.backgroundCalc[i] - yCalc;
    for (int j = 0; j < n; ++j) {
        const float h = deriv[j] * w;
        if (h == 0.0f)
            continue;
        equations.rightHandSide[j] += h * e;
        auto& row = equations.normalMatrix[j];
        for (int m = j; m < n; ++m)
            row[m] += h * deriv[m];
    }
}

// Shares of the point's observed intensity for the reflections of the window
// (Y holds each reflection's intensity per unit |F|^2).
void ApportionIntensity(int i, int first, int last, const float* Y, float yCalc) {
    const PatternArrays& pattern = patternArrays();
    ReflectionList& list = reflectionList();
    for (int r = first; r <= last; ++r) {
        const int index = r - 1;
        list.reflectionProfileSum[index] += Y[index];
        const float yr = Y[index] * list.reflectionFSquared[index];
        if (engineJob().backgroundType < 1) {
            const float share = yr / (yCalc + pattern.backgroundCalc[i]);
            list.reflectionObsSum[index] += share * pattern.yObs[i];
            list.reflectionVarSum[index] += share * share / pattern.weight[i];
        } else if (yCalc != 0.0f) {
            const float share = yr / yCalc;
            list.reflectionObsSum[index] += (pattern.yObs[i] - pattern.backgroundCalc[i]) * share;
            list.reflectionVarSum[index] += share * share / pattern.weight[i];
        }
    }
}

}  // namespace

void ComputePointProfile(int point, int& error) {
    error = 0;
    const EngineJob& job = engineJob();
    const GlobalParameters& global = globalParameters();
    const PhaseStructure& phases = phaseStructure();
    const ReflectionList& list = reflectionList();
    const InstrumentSettings& instrument = instrumentSettings();
    const RefinementStatistics& statistics = refinementStatistics();
    PatternArrays& pattern = patternArrays();
    NormalEquations& equations = normalEquations();
    ProfileWork& work = profileWork();
    const int i = point - 1;
    const int n = job.refinedCount;
    const bool refining = job.jobType < 3;

    // 1. Clear.
    static std::array<float, MAX_REFINED_PARAMETERS> deriv;
    std::fill(deriv.begin(), deriv.begin() + std::max(n, 0), 0.0f);
    std::array<float, MAX_PHASES> phaseSum{};
    work.axialRatio1 = global.globalValue[GLOBAL_AXIAL_RATIO_1];
    work.axialRatio2 = global.globalValue[GLOBAL_AXIAL_RATIO_2];

    // 2. The point's two-theta corrected for zero point, displacement and transparency.
    const float twoTheta = statistics.currentTwoTheta;
    const float tc = twoTheta - global.globalValue[GLOBAL_ZERO_POINT] -
                     std::cos(twoTheta * HALF_DEGREE_IN_RADIANS) * global.globalValue[GLOBAL_DISPLACEMENT] -
                     std::sin(twoTheta * DEGREE_IN_RADIANS) * global.globalValue[GLOBAL_TRANSPARENCY];
    const float s = std::sin(tc * SINE_HALF_DEGREE);
    const float transparencyAsymmetry = global.globalValue[GLOBAL_TRANSPARENCY_ASYMMETRY];

    // 3. The reflections of the window.
    static std::array<float, MAX_REFLECTIONS> Y;
    const int first = statistics.firstReflection;
    const int last = first == 0 ? -1 : statistics.lastReflection;
    const int profile = job.profileFunction;
    for (int r = first; r <= last && first > 0; ++r) {
        const int index = r - 1;
        const int p = DecodeReflection(list.reflectionCode[index]).phase - 1;
        const int q = RingRow(r);
        const auto& data = list.reflectionData[index];
        const float pos = data[REFLECTION_POSITION];
        ReflectionTerms t;
        const float d = tc - pos;
        t.sd = d >= 0.0f ? d * d : -d * d;
        work.profileWidth = data[REFLECTION_WIDTH];
        work.profileWidthRight = data[REFLECTION_WIDTH_RIGHT];
        work.profileMixing = data[REFLECTION_MIXING];
        work.profileMixingRight = data[REFLECTION_MIXING_RIGHT];
        work.profileTanTheta = equations.derivativeSlot[q];
        work.profileAsymmetry = phases.phaseValue[p][PHASE_ASYMMETRY];
        t.tasym = profile == 8 || profile == 9;
        t.A = 1.0f;
        if (t.tasym) {
            t.A = 1.0f - transparencyAsymmetry * t.sd / s;
            if (t.A <= 0.0f)
                t.A = SMALLEST_INTENSITY_FACTOR;
        }
        const float widthFactor =
            std::max(2.0f / (1.0f + std::exp(transparencyAsymmetry * t.sd / s)), SMALLEST_WIDTH_FACTOR);
        float axialFactor = 1.0f;
        if (profile == 7 && instrument.guinierAngle > 0.0f)
            axialFactor = 1.0f / std::cos((pos - instrument.guinierAngle) * GUINIER_DEGREE);

        const float P = EvaluateProfile(profile, tc, pos, axialFactor, widthFactor, error);
        if (error != 0) {
            error = 1;
            return;
        }
        t.Y = t.A * data[REFLECTION_INTENSITY] * P * phases.phaseValue[p][PHASE_SCALE];
        Y[index] = t.Y;
        phaseSum[p] += t.Y * list.reflectionFSquared[index];

        if (profile == 7) {
            if (global.globalCode[GLOBAL_AXIAL_RATIO_1] != 0) {
                work.profileDerivAxial1 =
                    AxialDifference(work.axialRatio1, profile, tc, pos, axialFactor, widthFactor, P, error);
                if (error != 0)
                    return;
            }
            if (global.globalCode[GLOBAL_AXIAL_RATIO_2] != 0) {
                work.profileDerivAxial2 =
                    AxialDifference(work.axialRatio2, profile, tc, pos, axialFactor, widthFactor, P, error);
                if (error != 0)
                    return;
            }
        }

        if (refining) {
            const auto& row = equations.derivativeWork[q];
            const FactorTable& table = FactorTableFor(p, n, t.tasym);
            const std::array<float, FACTOR_KINDS> factor = FactorValues(t, s);
            for (int k = 0; k < n; ++k)
                if (row[k] != 0.0f)
                    deriv[k] += factor[table.kind[k]] * row[k] * t.Y;
        }
    }

    // 4. Background derivatives.
    if (refining)
        AddBackgroundDerivatives(i, twoTheta, deriv.data(), n);

    // 5. Phase intensities.
    float yCalc = 0.0f;
    for (int p = 0; p < job.phaseCount; ++p) {
        pattern.phaseIntensity[i][p] = phaseSum[p];
        yCalc += phaseSum[p];
    }

    // 6. Normal equations.
    if (refining)
        AccumulateNormalEquations(i, deriv.data(), n, yCalc);

    // 7. Weight of a calculation and the intensities apportioned to the reflections.
    if (first == 0)
        return;
    if (job.jobType > 2)
        pattern.weight[i] = 1.0f / (yCalc + pattern.backgroundCalc[i]);
    ApportionIntensity(i, first, last, Y.data(), yCalc);
}

}  // namespace korvane::engine
