// The calculated pattern and its derivatives at a point; see point_profile.hpp.
#include "engine/point_profile.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/assignment.hpp"
#include "engine/derivative_ring.hpp"
#include "engine/engine_state.hpp"
#include "engine/metric.hpp"
#include "engine/point_blocks.hpp"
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
    float d;              // the corrected point minus the peak position
    float sd;             // sign(d) d^2
    float tanTheta;       // of the reflection
    float asymmetry;      // the phase's asymmetry parameter P
    bool asym;            // the asymmetry correction 1 - P sd / tan(theta) applies
    bool tasym;           // the transparency asymmetry applies
    float A;              // intensity factor of either asymmetry
    bool floored;         // A is held at its floor, so it has no derivatives
    float Y;              // intensity per unit |F|^2
};

// Intensity factor of the asymmetry corrections: 1 - P sd / tan(theta) for
// the asymmetry of profile functions 1-3 at or below the limit angle,
// 1 - T sd / sin(corrected theta) for the transparency asymmetry of 8 and 9,
// with a floor of 0.0001.
void SetAsymmetryFactor(ReflectionTerms& t, float transparencyAsymmetry, float s) {
    t.A = 1.0f;
    if (t.asym)
        t.A = 1.0f - t.asymmetry * t.sd / t.tanTheta;
    if (t.tasym)
        t.A = 1.0f - transparencyAsymmetry * t.sd / s;
    t.floored = t.A <= 0.0f;
    if (t.floored)
        t.A = SMALLEST_INTENSITY_FACTOR;
}

// The factor of each kind for one reflection: the logarithmic derivative of
// its profile, with the asymmetry factor's own derivatives where it applies
// (none where the factor is held at its floor). gd is d ln A / d(position),
// 2 |d| P / (tan(theta) A).
std::array<float, FACTOR_KINDS> FactorValues(const ReflectionTerms& t, float s) {
    const ProfileWork& work = profileWork();
    const bool asym = t.asym && !t.floored, tasym = t.tasym && !t.floored;
    const float gd = asym ? 2.0f * std::abs(t.d) * t.asymmetry / t.tanTheta / t.A : 0.0f;
    std::array<float, FACTOR_KINDS> v{};
    v[FACTOR_ONE] = 1.0f;
    v[FACTOR_WIDTH] = work.profileDerivWidth;
    v[FACTOR_WIDTH_RIGHT] = work.profileDerivWidthRight;
    v[FACTOR_POSITION] = gd + work.profileDerivPosition;
    v[FACTOR_AXIAL_1] = work.profileDerivAxial1;
    v[FACTOR_AXIAL_2] = work.profileDerivAxial2;
    v[FACTOR_ASYMMETRY] = t.asym ? (asym ? -(t.sd / t.tanTheta) / t.A : 0.0f) : work.profileDerivAsymmetry;
    v[FACTOR_TRANSPARENCY_ASYMMETRY] = t.tasym ? (tasym ? -(t.sd / s) / t.A : 0.0f) : 1.0f;
    v[FACTOR_MIXING] = work.profileDerivMixing;
    v[FACTOR_MIXING_RIGHT] = work.profileDerivMixingRight;
    v[FACTOR_POSITION_CELL] = gd + work.profileDerivPositionCell;
    return v;
}

// What the derivatives need of one reflection of the window: its phase, its
// ring row, Y and the factor of each kind.
struct WindowReflection {
    int phase;
    int ringRow;
    float Y;
    std::array<float, FACTOR_KINDS> factor;
};

// deriv[k] += sum over j < count of Y[j] rows[j][k] for k in [begin, end):
// rows are ring rows ([code - 1]), taken four at a time so that deriv is read
// and written once for every four rows.
void AddWeightedRows(const float* const* rows, const float* Y, int count, int begin, int end,
                     float* __restrict deriv) {
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const float *r0 = rows[j], *r1 = rows[j + 1], *r2 = rows[j + 2], *r3 = rows[j + 3];
        const float y0 = Y[j], y1 = Y[j + 1], y2 = Y[j + 2], y3 = Y[j + 3];
        for (int k = begin; k < end; ++k)
            deriv[k] += y0 * r0[k] + y1 * r1[k] + y2 * r2[k] + y3 * r3[k];
    }
    for (; j < count; ++j) {
        const float* r = rows[j];
        const float y = Y[j];
        for (int k = begin; k < end; ++k)
            deriv[k] += y * r[k];
    }
}

// deriv[others[i]] += sum over the reflections of factor[kind] Y row[others[i]],
// kind the code's main kind: the sums are kept apart from deriv until all
// the reflections are in.
void AddFactoredEntries(const WindowReflection* const* members, const float* const* rows, int count,
                        const RowLayout& layout, float* deriv) {
    const int others = static_cast<int>(layout.others.size());
    std::array<float, MAX_REFINED_PARAMETERS> sums{};
    for (int j = 0; j < count; ++j) {
        const float* row = rows[j];
        const WindowReflection& reflection = *members[j];
        for (int i = 0; i < others; ++i) {
            const int k = layout.others[i];
            sums[i] += reflection.factor[layout.kinds[k]] * row[k] * reflection.Y;
        }
    }
    for (int i = 0; i < others; ++i)
        deriv[layout.others[i]] += sums[i];
}

// The window's share of the point's derivatives, phase by phase: each ring
// entry times its factor and Y; then the extras (the further kinds of shared
// codes), each with its own factor.
void AddWindowDerivatives(const WindowReflection* window, int count, unsigned phasesPresent, float* deriv) {
    const NormalEquations& equations = normalEquations();
    static std::array<const WindowReflection*, MAX_WINDOW_REFLECTIONS> members;
    static std::array<const float*, MAX_WINDOW_REFLECTIONS> rows;
    static std::array<float, MAX_WINDOW_REFLECTIONS> Y;
    for (int p = 0; p < MAX_PHASES; ++p) {
        if ((phasesPresent & (1u << p)) == 0)
            continue;
        int m = 0;
        for (int j = 0; j < count; ++j)
            if (window[j].phase == p) {
                members[m] = &window[j];
                Y[m] = window[j].Y;
                rows[m++] = equations.derivativeWork[window[j].ringRow].data();
            }
        const RowLayout& layout = RingRowLayout(p);
        for (const CodeRun& run : layout.runs)
            AddWeightedRows(rows.data(), Y.data(), m, run.begin, run.end, deriv);
        AddFactoredEntries(members.data(), rows.data(), m, layout, deriv);
        for (int j = 0; j < m; ++j) {
            const RingExtras& extras = equations.derivativeExtras[members[j]->ringRow];
            for (int e = 0; e < extras.count; ++e) {
                const RingExtra& extra = extras.entries[e];
                deriv[extra.code - 1] += members[j]->factor[extra.kind] * extra.value * members[j]->Y;
            }
        }
    }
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
    const float derivative = (moved - value) * InverseOfProfileValue(value, profileWork().profileWidth) / step;
    profileWork() = kept;
    return derivative;
}

// Background coefficients (with the basis recalculated in every cycle) and
// the scale of the observed background.
void AddBackgroundDerivatives(int i, float twoTheta, float* deriv, int n) {
    const GlobalParameters& global = globalParameters();
    if (engineJob().backgroundType < 1) {
        int terms = 0;   // up to the last refined coefficient
        for (int k = 0; k < MAX_BACKGROUND_TERMS; ++k)
            if (global.globalCode[GLOBAL_BACKGROUND_FIRST + k] != 0)
                terms = k + 1;
        std::array<float, MAX_BACKGROUND_TERMS> basis{};
        ComputeBackgroundBasis(basis, twoTheta, terms);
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

// The point's weighted contribution to the right-hand side, and its row to
// the normal matrix (point_blocks.hpp), after the weight from the calculated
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
    for (int j = 0; j < n; ++j)
        equations.rightHandSide[j] += deriv[j] * w * e;
    FinishPointRow(w);
}

// Shares of the point's observed intensity for the reflections of the window
// (Y holds each reflection's intensity per unit |F|^2). A reflection's share
// is its part of the calculated pattern, background included when the
// background is recalculated in the cycles.
void ApportionIntensity(int i, int first, int last, const float* Y, float yCalc) {
    const PatternArrays& pattern = patternArrays();
    ReflectionList& list = reflectionList();
    const bool withBackground = engineJob().backgroundType < 1;
    const bool shared = withBackground || yCalc != 0.0f;
    const float perCalculated = shared ? 1.0f / (withBackground ? yCalc + pattern.backgroundCalc[i] : yCalc) : 0.0f;
    const float observed = withBackground ? pattern.yObs[i] : pattern.yObs[i] - pattern.backgroundCalc[i];
    const float perWeight = 1.0f / pattern.weight[i];
    for (int r = first; r <= last; ++r) {
        const int index = r - 1;
        list.reflectionProfileSum[index] += Y[index];
        if (!shared)
            continue;
        const float share = Y[index] * list.reflectionFSquared[index] * perCalculated;
        list.reflectionObsSum[index] += share * observed;
        list.reflectionVarSum[index] += share * share * perWeight;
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
    const NormalEquations& equations = normalEquations();
    ProfileWork& work = profileWork();
    const int i = point - 1;
    const int n = job.refinedCount;
    const bool refining = job.jobType < 3;

    // 1. Clear (the point's derivative row waits in the point blocks).
    float* deriv = refining ? StartPointRow(n) : nullptr;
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
    static std::array<WindowReflection, MAX_WINDOW_REFLECTIONS> window;
    unsigned phasesPresent = 0;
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
        t.d = tc - pos;
        t.sd = t.d >= 0.0f ? t.d * t.d : -t.d * t.d;
        work.profileWidth = data[REFLECTION_WIDTH];
        work.profileWidthRight = data[REFLECTION_WIDTH_RIGHT];
        work.profileMixing = data[REFLECTION_MIXING];
        work.profileMixingRight = data[REFLECTION_MIXING_RIGHT];
        work.profileTanTheta = t.tanTheta = equations.derivativeSlot[q];
        work.profileAsymmetry = t.asymmetry = phases.phaseValue[p][PHASE_ASYMMETRY];
        t.asym = pos <= instrument.asymmetryLimitAngle && profile <= 3;
        t.tasym = profile == 8 || profile == 9;
        SetAsymmetryFactor(t, transparencyAsymmetry, s);
        const float widthFactor =
            transparencyAsymmetry == 0.0f
                ? 1.0f
                : std::max(2.0f / (1.0f + std::exp(transparencyAsymmetry * t.sd / s)), SMALLEST_WIDTH_FACTOR);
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

        if (refining && r - first < MAX_WINDOW_REFLECTIONS) {   // its factors, for step 3.10
            window[r - first] = {p, q, t.Y, FactorValues(t, s)};
            phasesPresent |= 1u << p;
        }
    }
    // 3.10. The derivatives of the window's reflections, phase by phase.
    if (refining && first > 0)
        AddWindowDerivatives(window.data(), std::min(last - first + 1, MAX_WINDOW_REFLECTIONS), phasesPresent,
                             deriv);

    // 4. Background derivatives.
    if (refining)
        AddBackgroundDerivatives(i, twoTheta, deriv, n);

    // 5. Phase intensities.
    float yCalc = 0.0f;
    for (int p = 0; p < job.phaseCount; ++p) {
        pattern.phaseIntensity[i][p] = phaseSum[p];
        yCalc += phaseSum[p];
    }

    // 6. Normal equations.
    if (refining)
        AccumulateNormalEquations(i, deriv, n, yCalc);

    // 7. Weight of a calculation and the intensities apportioned to the reflections.
    if (first == 0)
        return;
    if (job.jobType > 2)
        pattern.weight[i] = 1.0f / (yCalc + pattern.backgroundCalc[i]);
    ApportionIntensity(i, first, last, Y.data(), yCalc);
}

}  // namespace korvane::engine
