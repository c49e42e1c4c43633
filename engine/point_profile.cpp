// The calculated pattern and its derivatives at a point; see point_profile.hpp.
#include "engine/point_profile.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/assignment.hpp"
#include "engine/axial_divergence.hpp"
#include "engine/derivative_ring.hpp"
#include "engine/engine_state.hpp"
#include "engine/metric.hpp"
#include "engine/point_blocks.hpp"
#include "engine/profiles.hpp"
#include "engine/structure_factor.hpp"
#include "engine/window_layout.hpp"
#include "engine/window_profiles.hpp"

namespace korvane::engine {
namespace {

constexpr float HALF_DEGREE_IN_RADIANS = 0.00872665f;   // pi / 360: theta from two-theta
constexpr float DEGREE_IN_RADIANS = 3.14159f / 180.0f;  // sin(2 theta) of the point
constexpr float GUINIER_DEGREE = 0.01745329f;
constexpr float SMALLEST_INTENSITY_FACTOR = 0.0001f;
constexpr float SMALLEST_WIDTH_FACTOR = 0.1f;
// Corrected two-theta (degrees) times this is the theta whose sine is s.
constexpr float SINE_HALF_DEGREE = 3.141592f / 360.0f;

// Intensity terms of one reflection at the point.
struct ReflectionTerms {
    float d;              // the corrected point minus the peak position
    float sd;             // sign(d) d^2
    float tanTheta;       // of the reflection
    float asymmetry;      // the phase's asymmetry parameter P
    bool asym;            // the asymmetry correction 1 - P sd / tan(theta) applies
    bool tasym;           // the transparency asymmetry applies
    float transparency;   // the transparency asymmetry T
    float s;              // sine of the point's corrected theta
    float sineSlope;      // its change with the corrected two-theta, ds/dtc
    float A;              // intensity factor of either asymmetry
    bool floored;         // A is held at its floor, so it has no derivatives
    float widthFactor;    // of the Gaussian width (profile function 9)
    bool widthFloored;    // the width factor is held at its floor
    float Y;              // intensity per unit |F|^2
};

// Intensity factor of the asymmetry corrections: 1 - P sd / tan(theta) for
// the asymmetry of profile functions 1-3 at or below the limit angle,
// 1 - T sd / sin(corrected theta) for the transparency asymmetry of 8 and 9,
// with a floor of 0.0001.
void SetAsymmetryFactor(ReflectionTerms& t) {
    t.A = 1.0f;
    if (t.asym)
        t.A = 1.0f - t.asymmetry * t.sd / t.tanTheta;
    if (t.tasym)
        t.A = 1.0f - t.transparency * t.sd / t.s;
    t.floored = t.A <= 0.0f;
    if (t.floored)
        t.A = SMALLEST_INTENSITY_FACTOR;
}

// Width factor 2 / (1 + exp(T sd / s)) of the Gaussian width of profile
// function 9, with a floor of 0.1; 1 without a transparency asymmetry.
void SetWidthFactor(ReflectionTerms& t) {
    t.widthFactor = 1.0f;
    t.widthFloored = false;
    if (t.transparency == 0.0f)
        return;
    t.widthFactor = 2.0f / (1.0f + std::exp(t.transparency * t.sd / t.s));
    t.widthFloored = t.widthFactor < SMALLEST_WIDTH_FACTOR;
    if (t.widthFloored)
        t.widthFactor = SMALLEST_WIDTH_FACTOR;
}

// The factor of each kind for one reflection: the logarithmic derivative of
// its profile, with those of the asymmetry factor A and of the width factor
// w where they apply (none where a factor is held at its floor).
//
// A point's d moves by -1 with the peak position, so d(sd)/d(position) is
// -2 |d|: d ln A / d(position) is 2 |d| P / (tan(theta) A) for the
// asymmetry and 2 |d| T / (s A) for the transparency asymmetry. With profile
// function 9, w = 2 / (1 + exp(u)), u = T sd / s, scales the Gaussian width:
// d ln w / du = -(1 - w / 2), and the profile changes by its derivative with
// respect to the scaled width times the scaled width per unit of ln w; its
// derivative with respect to the Gaussian width itself (which U, V and W
// move) is that with respect to the scaled width times w.
// The zero point, displacement and transparency shift move the point's
// corrected angle tc instead of the peak: d by -1 as well, and s = sin(tc / 2)
// with it, which A and w of the transparency asymmetry depend on.
std::array<float, FACTOR_KINDS> FactorValues(const ReflectionTerms& t) {
    const ProfileWork& work = profileWork();
    const bool asym = t.asym && !t.floored, tasym = t.tasym && !t.floored;
    // The derivatives of ln A and of the profile's change with w: with
    // respect to the peak position, to s and to T.
    float perPosition = 0.0f;
    float perSine = 0.0f;
    float transparency = 0.0f;
    const float u = t.tasym ? t.transparency * t.sd / t.s : 0.0f;
    if (asym)
        perPosition = 2.0f * std::abs(t.d) * t.asymmetry / t.tanTheta / t.A;
    if (tasym) {
        perPosition = 2.0f * std::abs(t.d) * t.transparency / t.s / t.A;
        perSine = u / t.s / t.A;
        transparency = -(t.sd / t.s) / t.A;
    }
    const bool widened = engineJob().profileFunction == 9;
    if (widened && !t.widthFloored) {
        const float perU =
            -work.profileDerivWidth * work.profileWidth * t.widthFactor * (1.0f - 0.5f * t.widthFactor);
        perPosition += perU * -2.0f * std::abs(t.d) * t.transparency / t.s;
        perSine += perU * -u / t.s;
        transparency += perU * t.sd / t.s;
    }
    std::array<float, FACTOR_KINDS> v{};
    v[FACTOR_ONE] = 1.0f;
    v[FACTOR_WIDTH] = widened ? work.profileDerivWidth * t.widthFactor : work.profileDerivWidth;
    v[FACTOR_WIDTH_RIGHT] = work.profileDerivWidthRight;
    v[FACTOR_POSITION] = perPosition + work.profileDerivPosition;
    v[FACTOR_POINT_SHIFT] = v[FACTOR_POSITION] - t.sineSlope * perSine;
    v[FACTOR_AXIAL_1] = work.profileDerivAxial1;
    v[FACTOR_AXIAL_2] = work.profileDerivAxial2;
    v[FACTOR_ASYMMETRY] = t.asym ? (asym ? -(t.sd / t.tanTheta) / t.A : 0.0f) : work.profileDerivAsymmetry;
    v[FACTOR_TRANSPARENCY_ASYMMETRY] = t.tasym ? transparency : 1.0f;
    v[FACTOR_MIXING] = work.profileDerivMixing;
    v[FACTOR_MIXING_RIGHT] = work.profileDerivMixingRight;
    v[FACTOR_POSITION_CELL] = perPosition + work.profileDerivPositionCell;
    return v;
}

// The common case for the reflections of one phase of the window, places
// begin .. end - 1 (run on to a multiple of WINDOW_PADDING): the pseudo-Voigt
// of profile function 1 without an asymmetry factor (A = 1), the intensity
// and the factors, those the pseudo-Voigt does not set as FactorValues gives
// them.
void EvaluateCommonCase(ReflectionLayout& l, int begin, int end, float tc) {
    const ProfileWork& work = profileWork();
    const int count = (end - begin + WINDOW_PADDING - 1) / WINDOW_PADDING * WINDOW_PADDING;
    auto& f = l.factor;
    EvaluatePseudoVoigtWindow(count, tc, &l.position[begin], &l.width[begin], &l.mixing[begin], &l.P[begin],
                              &f[FACTOR_WIDTH][begin], &f[FACTOR_MIXING][begin], &f[FACTOR_POSITION][begin]);
    for (int s = begin; s < begin + count; ++s) {
        l.Y[s] = l.intensity[s] * l.P[s] * l.scale[s];   // A x column 3 x P x scale
        f[FACTOR_ONE][s] = 1.0f;
        f[FACTOR_WIDTH_RIGHT][s] = work.profileDerivWidthRight;
        f[FACTOR_AXIAL_1][s] = work.profileDerivAxial1;
        f[FACTOR_AXIAL_2][s] = work.profileDerivAxial2;
        f[FACTOR_ASYMMETRY][s] = 0.0f;
        f[FACTOR_TRANSPARENCY_ASYMMETRY][s] = 1.0f;
        f[FACTOR_MIXING_RIGHT][s] = work.profileDerivMixingRight;
        f[FACTOR_POSITION_CELL][s] = f[FACTOR_POINT_SHIFT][s] = f[FACTOR_POSITION][s];
    }
}

// Step 3.8 for the whole window: phaseSum[p] += Y fSquared over the
// reflections of phase p, in list order.
void AddPhaseSums(const Window& w, std::array<float, MAX_PHASES>& phaseSum) {
    const ReflectionLayout& l = *w.layout;
    for (int p = 0; p < MAX_PHASES; ++p) {
        float sum = phaseSum[p];
        for (int s = w.begin[p]; s < w.end[p]; ++s)
            sum += l.Y[s] * l.fSquared[s];
        phaseSum[p] = sum;
    }
}

// The factor of each group of a layout's other codes for the rows of one
// phase, times their Y: [group][row].
using GroupFactors = std::array<std::array<float, MAX_WINDOW_REFLECTIONS>, FACTOR_KINDS>;

// deriv[k] += sum over j < count of Y[j] rows[j][k] for the codes k of the
// layout's runs, and of factors[g][j] rows[j][k] for the codes k of each
// group g of its other codes. rows are ring rows ([code - 1]), taken four at
// a time so that deriv is read and written once for every four rows.
void AddRows(const float* const* rows, const float* Y, const GroupFactors& factors, int count,
             const RowLayout& layout, float* __restrict deriv) {
    const int* codes = layout.others.data();
    const int groups = static_cast<int>(layout.otherGroups.size());
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const float *r0 = rows[j], *r1 = rows[j + 1], *r2 = rows[j + 2], *r3 = rows[j + 3];
        const float y0 = Y[j], y1 = Y[j + 1], y2 = Y[j + 2], y3 = Y[j + 3];
        for (const CodeRun& run : layout.runs)
            for (int k = run.begin; k < run.end; ++k)
                deriv[k] += y0 * r0[k] + y1 * r1[k] + y2 * r2[k] + y3 * r3[k];
        for (int g = 0; g < groups; ++g) {
            const float* f = &factors[g][j];
            for (int i = layout.otherGroups[g].begin; i < layout.otherGroups[g].end; ++i) {
                const int k = codes[i];
                deriv[k] += f[0] * r0[k] + f[1] * r1[k] + f[2] * r2[k] + f[3] * r3[k];
            }
        }
    }
    for (; j < count; ++j) {
        const float* r = rows[j];
        for (const CodeRun& run : layout.runs)
            for (int k = run.begin; k < run.end; ++k)
                deriv[k] += Y[j] * r[k];
        for (int g = 0; g < groups; ++g)
            for (int i = layout.otherGroups[g].begin; i < layout.otherGroups[g].end; ++i)
                deriv[codes[i]] += factors[g][j] * r[codes[i]];
    }
}

// The window's share of the point's derivatives, phase by phase: each ring
// entry times its factor and Y (the runs of main kind FACTOR_ONE times Y
// alone); then the extras (the further kinds of shared codes), each with its
// own factor.
void AddWindowDerivatives(const Window& w, float* deriv) {
    const NormalEquations& equations = normalEquations();
    const ReflectionLayout& l = *w.layout;
    const auto& withExtras = RingRowsWithExtras();
    static std::array<const float*, MAX_WINDOW_REFLECTIONS> rows;
    static GroupFactors factors;
    for (int p = 0; p < MAX_PHASES; ++p) {
        const int begin = w.begin[p], count = std::min(w.end[p] - begin, MAX_WINDOW_REFLECTIONS);
        if (count <= 0)
            continue;
        const RowLayout& layout = RingRowLayout(p);
        const float* Y = &l.Y[begin];
        for (int j = 0; j < count; ++j)
            rows[j] = equations.derivativeWork[l.ringRow[begin + j]].data();
        for (int g = 0; g < static_cast<int>(layout.otherGroups.size()); ++g) {
            const float* factor = &l.factor[layout.otherGroups[g].kind][begin];
            for (int j = 0; j < count; ++j)
                factors[g][j] = factor[j] * Y[j];
        }
        AddRows(rows.data(), Y, factors, count, layout, deriv);
        for (int s = begin; s < begin + count; ++s) {
            if (!withExtras[l.ringRow[s]])
                continue;
            const RingExtras& extras = equations.derivativeExtras[l.ringRow[s]];
            for (int e = 0; e < extras.count; ++e) {
                const RingExtra& extra = extras.entries[e];
                deriv[extra.code - 1] += l.factor[extra.kind][s] * extra.value * l.Y[s];
            }
        }
    }
}

// Logarithmic derivative of the profile with respect to one axial ratio by a
// forward difference; the other outputs of the first evaluation are kept.
// The moved ratio is integrated with the quadrature of the value's range:
// within the ranges where one rule passes into the next, the quotient would
// otherwise measure that passage instead of the profile.
float AxialDifference(float& ratio, int profile, float tc, float pos, float axialFactor,
                      float widthFactor, float value, int& error) {
    const ProfileWork kept = profileWork();
    const float saved = ratio;
    profileWork().axialRuleRange = AxialIntegrationRange(kept.axialRatio1, kept.axialRatio2 * axialFactor, pos);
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
        for (int k = 0; k < terms; ++k) {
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

// Shares of the point's observed intensity for the reflections of the
// window. A reflection's share is its part of the calculated pattern,
// background included when the background is recalculated in the cycles.
void ApportionIntensity(int i, const Window& w, float yCalc) {
    const PatternArrays& pattern = patternArrays();
    ReflectionList& list = reflectionList();
    const bool withBackground = engineJob().backgroundType < 1;
    const bool shared = withBackground || yCalc != 0.0f;
    const float perCalculated = shared ? 1.0f / (withBackground ? yCalc + pattern.backgroundCalc[i] : yCalc) : 0.0f;
    const float observed = withBackground ? pattern.yObs[i] : pattern.yObs[i] - pattern.backgroundCalc[i];
    const float perWeight = 1.0f / pattern.weight[i];
    const ReflectionLayout& l = *w.layout;
    for (int p = 0; p < MAX_PHASES; ++p)
        for (int s = w.begin[p]; s < w.end[p]; ++s) {
            const int index = l.reflection[s];
            list.reflectionProfileSum[index] += l.Y[s];
            if (!shared)
                continue;
            const float share = l.Y[s] * l.fSquared[s] * perCalculated;
            list.reflectionObsSum[index] += share * observed;
            list.reflectionVarSum[index] += share * share * perWeight;
        }
}

// Steps 3.1-3.9 and the factors of step 3.10 for the reflection at place of
// the window, of phase (0-based), by the profile function, for every case
// but the common one. error is 1 when the profile function failed.
void EvaluateReflection(ReflectionLayout& l, int place, int phase, float tc, float s, int& error) {
    const GlobalParameters& global = globalParameters();
    const InstrumentSettings& instrument = instrumentSettings();
    const auto& data = reflectionList().reflectionData[l.reflection[place]];
    ProfileWork& work = profileWork();
    const int profile = engineJob().profileFunction;
    const float pos = l.position[place];
    ReflectionTerms t;
    t.d = tc - pos;
    t.sd = t.d >= 0.0f ? t.d * t.d : -t.d * t.d;
    work.profileWidth = l.width[place];
    work.profileWidthRight = data[REFLECTION_WIDTH_RIGHT];
    work.profileMixing = l.mixing[place];
    work.profileMixingRight = data[REFLECTION_MIXING_RIGHT];
    work.profileTanTheta = t.tanTheta = normalEquations().derivativeSlot[l.ringRow[place]];
    work.profileAsymmetry = t.asymmetry = phaseStructure().phaseValue[phase][PHASE_ASYMMETRY];
    t.asym = pos <= instrument.asymmetryLimitAngle && profile <= 3;
    t.tasym = profile == 8 || profile == 9;
    t.transparency = global.globalValue[GLOBAL_TRANSPARENCY_ASYMMETRY];
    t.s = s;
    t.sineSlope = t.tasym ? SINE_HALF_DEGREE * std::cos(tc * SINE_HALF_DEGREE) : 0.0f;
    SetAsymmetryFactor(t);
    SetWidthFactor(t);
    const float widthFactor = t.widthFactor;
    float axialFactor = 1.0f;
    if (profile == 7 && instrument.guinierAngle > 0.0f)
        axialFactor = 1.0f / std::cos((pos - instrument.guinierAngle) * GUINIER_DEGREE);

    const float P = EvaluateProfile(profile, tc, pos, axialFactor, widthFactor, error);
    if (error != 0) {
        error = 1;
        return;
    }
    l.P[place] = P;
    t.Y = l.Y[place] = t.A * l.intensity[place] * P * l.scale[place];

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
    const std::array<float, FACTOR_KINDS> factors = FactorValues(t);
    for (int kind = 0; kind < FACTOR_KINDS; ++kind)
        l.factor[kind][place] = factors[kind];
}

}  // namespace

void ComputePointProfile(int point, int& error) {
    error = 0;
    const EngineJob& job = engineJob();
    const GlobalParameters& global = globalParameters();
    const InstrumentSettings& instrument = instrumentSettings();
    const RefinementStatistics& statistics = refinementStatistics();
    PatternArrays& pattern = patternArrays();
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

    // 3. The reflections of the window, phase by phase: the common case
    // (profile function 1 without the asymmetry correction) for all of a
    // phase's in one pass, then every other one by the profile function;
    // each adds its intensity to its phase.
    const int first = statistics.firstReflection;
    const Window w = LayOutWindow(first, first == 0 ? 0 : statistics.lastReflection);
    ReflectionLayout& l = *w.layout;
    const bool common = job.profileFunction == 1;
    for (int p = 0; p < MAX_PHASES; ++p) {
        if (common && w.end[p] > w.begin[p])
            EvaluateCommonCase(l, w.begin[p], w.end[p], tc);
        for (int place = w.begin[p]; place < w.end[p]; ++place) {
            if (common && !(l.position[place] <= instrument.asymmetryLimitAngle))
                continue;
            EvaluateReflection(l, place, p, tc, s, error);
            if (error != 0)
                return;
        }
    }
    AddPhaseSums(w, phaseSum);
    // 3.10. The derivatives of the window's reflections, phase by phase.
    if (refining)
        AddWindowDerivatives(w, deriv);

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
    ApportionIntensity(i, w, yCalc);
}

}  // namespace korvane::engine
