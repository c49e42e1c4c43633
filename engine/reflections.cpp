// Reflection generation and multiplicities.
#include "engine/reflections.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/base/fixed_format.hpp"
#include "engine/absences.hpp"
#include "engine/assignment.hpp"
#include "engine/engine_state.hpp"
#include "engine/peak_width.hpp"
#include "engine/space_group.hpp"

namespace korvane::engine {
namespace {

constexpr float HALF_ANGLE_RADIANS_PER_DEGREE = 0.008726646f;   // pi / 360
constexpr float DEGREES_PER_RADIAN_ABSORPTION = 57.295776f;
constexpr int A_CENTRING = 576;
constexpr int B_CENTRING = 516;
constexpr int C_CENTRING = 68;
constexpr int I_CENTRING = 580;
constexpr int R_CENTRING = 8192;

// Steps and parities of the index loops that respect the lattice centring.
struct Centring {
    int kStep = 1, kParity = 1;
    int lStep = 1, lParityH = 1, lParityK = 1;
    int lMultiplier = 1, lModulus = 1;
};

// With unique axis c the second loop carries l and the third k, so the B and
// C centrings exchange their loop conditions.
Centring AnalyseCentring(const SymmetryData& sym) {
    Centring c;
    const bool swapped = sym.uniqueAxis == 3;
    for (int i = 0; i < MAX_GENERATORS && sym.packedOperators[i] != 0; ++i) {
        int code = sym.packedOperators[i];
        if (swapped && code == B_CENTRING) code = C_CENTRING;
        else if (swapped && code == C_CENTRING) code = B_CENTRING;
        if (code == A_CENTRING) { c.lStep = 2; c.lParityK = 2; }
        else if (code == B_CENTRING) { c.lStep = 2; c.lParityH = 2; }
        else if (code == C_CENTRING) { c.kStep = 2; c.kParity = 2; }
        else if (code == I_CENTRING) { c.lStep = 2; c.lModulus = 2; }
        else if (code == R_CENTRING) { c.lStep = 3; c.lMultiplier = 2; c.lModulus = 3; break; }
    }
    if (c.kParity + c.lParityH + c.lParityK == 5) {   // two of A, B, C: F centring
        c.kParity = 2;
        c.lParityH = 1;
        c.lParityK = 2;
        c.kStep = 2;
        c.lStep = 2;
    }
    return c;
}

float ClampedWidth(float u, float v, float w, float t) {
    float h2 = u * t * t + v * t + w;
    if (h2 < 1e-7f) h2 = 1e-4f;
    float h = std::sqrt(h2);
    return h > 0.f ? h : 0.01f;
}

// The size broadening of the phase being generated (currentStrainSize).
float SizeWidth(int profile, float lambda, float cosTheta) {
    if (!HasSizeBroadening(profile))
        return 0.f;
    return ComputeSizeBroadening(instrumentSettings().currentStrainSize[1], lambda, cosTheta);
}

// Width at the end of the range for the range extension (with the size
// broadening at the first wavelength).
float EndWidth(int phase, float y, bool firstPhase) {
    const InstrumentSettings& s = instrumentSettings();
    const auto& hw = s.currentHalfWidth;
    const int profile = engineJob().profileFunction;
    const float t = std::tan(y * 3.14159265f / 360.f);
    const float size = SizeWidth(profile, s.wavelength[0], 1.f / std::sqrt(1.f + t * t));
    float h = ClampedWidth(hw[0], hw[1], hw[2], t) + size;
    if (profile == 6) {
        const float right = ClampedWidth(hw[3], hw[4], hw[5], t) + size;
        h = firstPhase ? right : (right + h) / 2.f;
    } else if (profile == 3 || profile == 5) {
        int clamped = 0;
        h = ComputeVoigtFwhm(phase, t, 0, 0, 0, clamped);
    }
    return h;
}

void ExtendRange(int phase) {
    InstrumentSettings& s = instrumentSettings();
    EngineJob& job = engineJob();
    if (phase == 1 || job.excludedRegionCount == 0) {
        const float h = EndWidth(phase, s.rangeEnd, true);
        if (job.excludedRegionCount < EXCLUDED_REGION_ROOM) {
            const int e = job.excludedRegionCount++;
            s.excludedFrom[e] = s.rangeEnd + s.rangeStep;
            s.rangeEnd += s.peakBase * h / 2.f;
            s.excludedTo[e] = s.rangeEnd;
        }
    } else {
        const int e = job.excludedRegionCount - 1;
        const float y = s.excludedFrom[e] - s.rangeStep;
        const float h = EndWidth(phase, y, false);
        if (y + s.peakBase * h / 2.f > s.rangeEnd) {
            s.rangeEnd = y + s.peakBase * h / 2.f;
            s.excludedTo[e] = s.rangeEnd;
        }
    }
    if (std::lround((s.rangeEnd - s.rangeStart) / s.rangeStep + 1.f) > MAX_POINTS - 1)
        s.rangeEnd = s.rangeStart + 19990.f * s.rangeStep;
}

void ReduceDirections(int phase) {
    PhaseStructure& ph = phaseStructure();
    const int code = LibraryLaueCode(ph.spaceGroupSymbol[phase - 1]);
    auto reduce = [code](float* v) {
        int h = std::lround(v[0]), k = std::lround(v[1]), l = std::lround(v[2]);
        ReduceHklForLaueCode(h, k, l, code);
        v[0] = float(h); v[1] = float(k); v[2] = float(l);
    };
    reduce(&ph.orientationVectors[phase - 1][0]);
    reduce(&ph.orientationVectors[phase - 1][3]);
    reduce(&ph.halfWidthAnisotropy[phase - 1][0]);
}

// Start values of the k and l loops of the Laue variant (before centring).
int RawKStart(int variant, int h, int kmax) {
    switch (variant) {
    case 1: return h == 0 ? 0 : -kmax;
    case 4: return std::min(h, 1);
    case 5: case 10: case 12: case 13: case 14: case 15: case 16: return h;
    case 6: return -2 * h;
    case 7: return -(h / 2);
    case 8: return std::min(0, 1 - h);
    default: return 0;
    }
}

int RawLStart(int variant, int h, int k, int lmax, int lStep) {
    switch (variant) {
    case 1: case 2: case 10: return (h == 0 && k == 0) ? 0 : -lmax;
    case 6: case 7: return -(h + k);
    case 13: return std::min(k, h + lStep);
    case 14: return k;
    case 15: return (h == k && h % 2 == 0) ? h : h - (k % 2) + 2;
    case 16: return k + (h % 2);
    default: return 0;
    }
}

// Everything a reflection of the phase needs beyond its indices.
struct PhaseContext {
    int phase;
    std::array<float, 3> zero;
    float smin, smax;
    int wavelengths;
    float c0 = 0, e0 = 0, norm = 1;
    bool flatPlate = false;
};

float AbsorptionFactor(const PhaseContext& pc, float theta) {
    const InstrumentSettings& s = instrumentSettings();
    if (s.cylinderMuR > 0.1f) {
        const int entry = std::clamp(static_cast<int>(std::lround(10.f * theta)), 0,
                                     ABSORPTION_TABLE_SIZE - 1);
        return s.absorptionTable[entry];
    }
    if (pc.flatPlate) {
        const float c = std::cos((2.f * theta - s.guinierAngle) / DEGREES_PER_RADIAN_ABSORPTION);
        const float e = std::exp(-s.flatPlateMuT / c);
        return ((e - pc.e0) / (1.f - pc.c0 / c)) / pc.norm;
    }
    return 1.f;
}

// Stores one entry per wavelength whose position falls in the range for a
// reflection that passed the absence test.
void StoreWavelengths(const PhaseContext& pc, int h, int k, int l, float s4, int& stored) {
    InstrumentSettings& s = instrumentSettings();
    ReflectionList& list = reflectionList();
    const EngineJob& job = engineJob();
    const int profile = job.profileFunction;
    const auto& hw = s.currentHalfWidth;
    const auto& shape = s.currentPeakShape;
    for (int j = 1; j <= pc.wavelengths; ++j) {
        const float lambda = s.wavelength[j - 1];
        const float q = s4 * lambda * lambda;
        if (q >= 1.f)
            continue;
        const float t = std::sqrt(q / (1.f - q));
        const float theta = std::atan(t) * 180.f / 3.14159f;
        const float cosTheta = std::sqrt(1.f - q);
        const float sin2Theta = std::sin(2.f * theta * 3.14159f / 180.f);
        float position = 2.f * theta + pc.zero[0] + pc.zero[1] * cosTheta + pc.zero[2] * sin2Theta;
        if (position > s.rangeEnd || position < s.rangeStart)
            continue;
        const int n = stored++;
        const float a = AbsorptionFactor(pc, theta);
        s.absorptionFactorMin = std::min(s.absorptionFactorMin, a);
        s.absorptionFactorMax = std::max(s.absorptionFactorMax, a);
        const float polar = (1.f - 2.f * q) * (1.f - 2.f * q);
        float factor = a / (2.f * q * cosTheta);
        if (job.jobType == 1 || job.jobType == 3)
            factor *= 1.f + s.monochromatorCorrection * polar;
        if (s.synchrotronPolarisation != 0.f) {
            const float p = s.synchrotronPolarisation;
            factor = a * ((1.f - p) + p * s.monochromatorCorrection * polar) / (q * cosTheta);
        }
        if (s.guinierAngle > 0.f)
            factor /= std::cos((2.f * theta - s.guinierAngle) / DEGREES_PER_RADIAN_ABSORPTION);

        auto& row = list.reflectionData[n];
        list.reflectionCode[n] = PackReflectionCode(pc.phase, j, h, k, l);
        list.reflectionMultiplicity[n] = static_cast<int>(std::lround(ComputeMultiplicity(h, k, l)));
        row[REFLECTION_ORIENTATION] = START_ORIENTATION_FACTOR;
        const float size = SizeWidth(profile, lambda, cosTheta);
        float width = (ClampedWidth(hw[0], hw[1], hw[2], t) + size) * row[REFLECTION_ORIENTATION];
        if (width <= 0.f) width = 0.01f;
        if (profile == 3 || profile == 5) {
            int clamped = 0;
            width = ComputeVoigtFwhm(pc.phase, t, h, k, l, clamped);
        }
        row[REFLECTION_WIDTH] = width;
        const float fault = s.currentStrainSize[0];
        if (std::fabs(fault) > 0.f) {
            float shiftPerFault = 0.f;
            ComputeStackingFaultShift(position, shiftPerFault, h, k, l, fault);
        }
        row[REFLECTION_POSITION] = position;
        row[REFLECTION_INTENSITY] = factor;
        if (profile != 3 && profile != 5)
            row[REFLECTION_MIXING] = shape[0] + shape[1] * position + shape[2] * position * position;
        if (profile == 6) {
            float right = (ClampedWidth(hw[3], hw[4], hw[5], t) + size) * row[REFLECTION_ORIENTATION];
            if (right <= 0.f) right = 0.01f;
            row[REFLECTION_WIDTH_RIGHT] = right;
            row[REFLECTION_MIXING_RIGHT] = shape[3] + shape[4] * position + shape[5] * position * position;
        }
    }
}

// Rounds a loop start down to a multiple of the step. Rounding toward zero
// would lift a negative start (-lmax with a step of 2) above the lowest index
// of the right parity, and those reflections would be lost.
int StepFloor(int start, int step) {
    const int q = start / step;
    return (q * step > start ? q - 1 : q) * step;
}

bool Packable(int i) { return i >= MIN_PACKED_INDEX && i <= MAX_PACKED_INDEX; }

}  // namespace

std::int32_t PackReflectionCode(int phase, int wavelength, int h, int k, int l) {
    return ((phase * 4 + wavelength) << 24) + ((h + 128) << 16) + ((k + 128) << 8) + (l + 128);
}

UnpackedReflection UnpackReflectionCode(std::int32_t code) {
    return {code >> 26, (code >> 24) & 3, ((code >> 16) & 255) - 128, ((code >> 8) & 255) - 128,
            (code & 255) - 128};
}

void GenerateReflections(int phase, const std::array<float, 3>& zeroShifts, int& error) {
    error = 0;
    InstrumentSettings& s = instrumentSettings();
    SymmetryData& sym = symmetryData();
    ReflectionList& list = reflectionList();

    PhaseContext pc{phase, zeroShifts, 0, 0, 1};
    const float phi = s.guinierAngle;
    if (s.flatPlateMuT > 0.01f && phi > 0.f) {
        pc.flatPlate = true;
        pc.c0 = std::cos(phi / DEGREES_PER_RADIAN_ABSORPTION);
        pc.e0 = std::exp(-s.flatPlateMuT / pc.c0);
        const float c2 = std::cos((2.f - phi) / DEGREES_PER_RADIAN_ABSORPTION);
        const float e2 = std::exp(-s.flatPlateMuT / c2);
        pc.norm = (e2 - pc.e0) / (1.f - pc.c0 / c2);
    }
    s.absorptionFactorMin = 1.f;
    s.absorptionFactorMax = 0.f;
    if (sym.uniqueAxis > 3) {
        WriteFailureLine("Error K.GT.3");
        error = 1;
        return;
    }
    const Centring cen = AnalyseCentring(sym);
    ExtendRange(phase);

    int earlier = 0;
    for (int p = 0; p < phase - 1; ++p)
        earlier += list.phaseReflectionCount[p];
    int stored = earlier;

    const float lambda1 = s.wavelength[0], lambda2 = s.wavelength[1];
    auto sOf = [lambda1](float twoTheta) {
        const float v = std::sin(twoTheta * HALF_ANGLE_RADIANS_PER_DEGREE) / lambda1;
        return v * v;
    };
    pc.smin = sOf(s.rangeStart);
    pc.smax = sOf(s.rangeEnd);
    if (lambda1 < lambda2) pc.smin *= (lambda1 / lambda2) * (lambda1 / lambda2);
    if (lambda2 > 0.f && lambda1 > lambda2) pc.smax *= (lambda1 / lambda2) * (lambda1 / lambda2);
    pc.wavelengths = (lambda2 != 0.f && lambda2 != lambda1) ? 2 : 1;

    DecodeGenerators();
    const int laue = sym.currentLaueClass;
    WriteListingLine("");
    const std::string_view name = laue >= 1 && laue <= 14 ? LAUE_CLASS_NAMES.substr((laue - 1) * 8, 8)
                                                          : std::string_view("        ");
    WriteListingLine(fixed::formatLine("(' LAUE SYMMETRY ',A8,' WILL BE USED TO GENERATE INDICES')", name));
    ReduceDirections(phase);

    const PhaseStructure& ph = phaseStructure();
    const float root = 2.f * std::sqrt(pc.smax);
    // An absurd cell gives bounds far past the packable indices (which end the
    // step by themselves), so they are held to a range an int can take.
    auto indexBound = [root](float edge) {
        const float bound = root * edge;
        return std::isnan(bound) ? 0 : static_cast<int>(std::clamp(bound, -1000.f, 1000.f));
    };
    const int hmax = indexBound(ph.currentCell[0]);
    int kmax = indexBound(ph.currentCell[1]);
    int lmax = indexBound(ph.currentCell[2]);
    const bool cUnique = sym.uniqueAxis == 3;
    if (cUnique) std::swap(kmax, lmax);    // the second loop carries l

    int variant = laue;
    if ((laue == 13 || laue == 14) && sym.packedOperators[0] == I_CENTRING)
        variant = laue + 2;
    const int rhombMode = laue == 6 ? 1 : laue == 7 ? 2 : 0;
    const bool centringStarts = variant != 15 && variant != 16;
    const auto& g = ph.currentMetric;

    for (int h = 0; h <= hmax; ++h) {
        const int kTop = rhombMode ? h : kmax;
        int kStart = RawKStart(variant, h, kmax);
        if (centringStarts)
            kStart = StepFloor(kStart, cen.kStep) + (h % cen.kParity);
        for (int k = kStart; k <= kTop; k += cen.kStep) {
            int lStart = RawLStart(variant, h, k, lmax, cen.lStep);
            if (centringStarts)
                lStart = StepFloor(lStart, cen.lStep) +
                         (((cen.lMultiplier * k + h) % cen.lModulus) + cen.lModulus) % cen.lModulus +
                         (h % cen.lParityH) + (k % cen.lParityK);
            int lTop = lmax;
            if (rhombMode == 1) lTop = k != h ? h - 1 : h;
            else if (rhombMode == 2) lTop = k;
            for (int l = lStart; l <= lTop; l += cen.lStep) {
                const int rh = h, rk = cUnique ? l : k, rl = cUnique ? k : l;
                const float s4 = (g[0][0] * rh * rh + g[1][1] * rk * rk + g[2][2] * rl * rl +
                                  g[0][1] * rh * rk + g[0][2] * rh * rl + g[1][2] * rk * rl) * 0.25f;
                if (s4 < pc.smin || s4 > pc.smax)
                    continue;
                if (stored > REFLECTION_STORE_LIMIT) {
                    WriteFailureLine("Too many reflections");
                    error = 1;
                    return;
                }
                if (!Packable(rh) || !Packable(rk) || !Packable(rl)) {
                    WriteFailureLine("Reflection indices beyond -128..127");
                    error = 1;
                    return;
                }
                sym.equivalentIndices[0] = {rh, rk, rl};
                sym.equivalentPhases[0] = 0.f;
                sym.absentFlag = 0;
                CheckSystematicAbsence();
                if (sym.absentFlag == 1)
                    continue;
                StoreWavelengths(pc, rh, rk, rl, s4, stored);
            }
        }
    }
    list.phaseReflectionCount[phase - 1] = stored - earlier;
    SortReflections(phase);
}

float ComputeMultiplicity(int h, int k, int l) {
    const SymmetryData& sym = symmetryData();
    auto positive = [](int i) { return i > 0 ? 1 : 0; };
    switch (sym.currentLaueClass) {
    case 1:
        return 2.f;
    case 2: {
        const int u = sym.uniqueAxis == 3 ? l : k;
        return h > 0 && u > 0 ? 4.f : 2.f;
    }
    case 3:
        return float(1 << (positive(h) + positive(k) + positive(l)));
    case 4:
        return k <= 0 ? 2.f : l <= 0 ? 4.f : 8.f;
    case 5: {
        if (k <= 0) return 2.f;
        float m = 4.f;
        if (h > 0 && h < k) m *= 2.f;
        if (l > 0) m *= 2.f;
        return m;
    }
    case 6:
        return (h + k + l != 0 ? 2.f : 1.f) * (h == k && k == l ? 1.f : 3.f);
    case 7: {
        // The loops of this class take h >= k >= l with h + k + l >= 0, one
        // member of each set (two when h + k + l = 0), and Friedel mates are
        // part of the set: twice the classical table's values.
        if (h == k && k == l) return 2.f;
        float m = 6.f;
        if (h == k || k == l) m /= 2.f;
        if (h + k + l != 0) m *= 2.f;
        return m;
    }
    case 8:
        return (h + std::abs(k) > 0 ? 3.f : 1.f) * (l > 0 ? 2.f : 1.f);
    case 9: case 11: {
        const float base = h > 0 && k > 0 ? 6.f : (h > 0) != (k > 0) ? 3.f : 1.f;
        return (l > 0 ? 2.f : 1.f) * base;
    }
    case 10: {
        if (k <= 0) return 2.f;
        return h > 0 && h < k ? 12.f : 6.f;
    }
    case 12: {
        const float base = k <= 0 ? 1.f : (h == 0 || h == k) ? 6.f : 12.f;
        return base * (l != 0 ? 2.f : 1.f);
    }
    case 13: {
        if (h == k && k == l) return 8.f;
        float m = 6.f;
        if (k > 0) m *= 2.f;
        if (h > 0) m *= 2.f;
        return m;
    }
    case 14:
        if (h == 0) return k == 0 ? 6.f : k == l ? 12.f : 24.f;
        return h == l ? 8.f : (h == k || k == l) ? 24.f : 48.f;
    default:
        return 1.f;
    }
}

}  // namespace korvane::engine
