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

// The size broadening of a phase of the given size.
float SizeWidth(int profile, float size, float lambda, float cosTheta) {
    if (!HasSizeBroadening(profile))
        return 0.f;
    return ComputeSizeBroadening(size, lambda, cosTheta);
}

// What a phase's widths are generated from: U, V, W of both sides (in the
// layout of currentHalfWidth) and the size.
struct WidthTerms {
    std::array<float, 6> uvw{};
    float size = 0;
};

// The generation's: the current-phase copies.
WidthTerms CopiedWidths() {
    const InstrumentSettings& s = instrumentSettings();
    return {s.currentHalfWidth, s.currentStrainSize[1]};
}

// Those of phase (1-based) now: its slots.
WidthTerms SlotWidths(int phase) {
    const auto& v = phaseStructure().phaseValue[phase - 1];
    return {{v[PHASE_U], v[PHASE_U + 1], v[PHASE_U + 2], v[PHASE_RIGHT_U], v[PHASE_RIGHT_U + 1], v[PHASE_RIGHT_U + 2]},
            v[PHASE_SIZE]};
}

// Width at the end of the range for the range extension (with the size
// broadening at the first wavelength).
float EndWidth(int phase, float y, bool firstPhase, const WidthTerms& widths) {
    const InstrumentSettings& s = instrumentSettings();
    const auto& hw = widths.uvw;
    const int profile = engineJob().profileFunction;
    const float t = std::tan(y * 3.14159265f / 360.f);
    const float size = SizeWidth(profile, widths.size, s.wavelength[0], 1.f / std::sqrt(1.f + t * t));
    float h = ClampedWidth(hw[0], hw[1], hw[2], t) + size;
    if (profile == 6) {
        const float right = ClampedWidth(hw[3], hw[4], hw[5], t) + size;
        h = firstPhase ? right : (right + h) / 2.f;
    } else if (IsVoigtProfile(profile)) {
        h = ComputeVoigtWindowFwhm(phase, t, 0, 0, 0);
    }
    return h;
}

// The range end and the last excluded region as the extension leaves them.
struct Extension {
    float rangeEnd = 0;
    int regions = 0;
    float lastFrom = 0, lastTo = 0;
    bool appended = false, grown = false;   // by the last step
};

Extension ExtensionNow() {
    const InstrumentSettings& s = instrumentSettings();
    const int regions = engineJob().excludedRegionCount;
    return {s.rangeEnd, regions, regions > 0 ? s.excludedFrom[regions - 1] : 0.f, 0.f};
}

// The extension for phase with its widths, times scale: the first phase
// appends an excluded region past the range end, a later one may move its end.
void ExtendFor(Extension& x, int phase, const WidthTerms& widths, float scale) {
    const InstrumentSettings& s = instrumentSettings();
    x.appended = x.grown = false;
    if (phase == 1 || x.regions == 0) {
        const float h = scale * EndWidth(phase, x.rangeEnd, true, widths);
        if (x.regions < EXCLUDED_REGION_ROOM) {
            ++x.regions;
            x.lastFrom = x.rangeEnd + s.rangeStep;
            x.rangeEnd += s.peakBase * h / 2.f;
            x.lastTo = x.rangeEnd;
            x.appended = true;
        }
    } else {
        const float y = x.lastFrom - s.rangeStep;
        const float h = scale * EndWidth(phase, y, false, widths);
        if (y + s.peakBase * h / 2.f > x.rangeEnd) {
            x.rangeEnd = y + s.peakBase * h / 2.f;
            x.lastTo = x.rangeEnd;
            x.grown = true;
        }
    }
    if (std::lround((x.rangeEnd - s.rangeStart) / s.rangeStep + 1.f) > MAX_POINTS - 1)
        x.rangeEnd = s.rangeStart + 19990.f * s.rangeStep;
}

void ExtendRange(int phase) {
    InstrumentSettings& s = instrumentSettings();
    EngineJob& job = engineJob();
    if (phase == 1) {
        WindowBasis& basis = windowBasis();
        basis.extended = true;
        basis.rangeEndBefore = s.rangeEnd;
        basis.regionsBefore = job.excludedRegionCount;
    }
    Extension x = ExtensionNow();
    ExtendFor(x, phase, CopiedWidths(), 1.f);
    if (x.appended) {
        const int e = job.excludedRegionCount++;
        s.excludedFrom[e] = x.lastFrom;
        s.excludedTo[e] = x.lastTo;
    } else if (x.grown) {
        s.excludedTo[job.excludedRegionCount - 1] = x.lastTo;
    }
    s.rangeEnd = x.rangeEnd;
}

// The range end after the extension of phase (1-based) and those before it,
// made from the range end and regions before the extension with the phases'
// widths now, times scale.
float ExtensionEndNow(int phase, float scale) {
    const WindowBasis& basis = windowBasis();
    const InstrumentSettings& s = instrumentSettings();
    Extension x{basis.rangeEndBefore, basis.regionsBefore,
                basis.regionsBefore > 0 ? s.excludedFrom[basis.regionsBefore - 1] : 0.f, 0.f};
    for (int p = 1; p <= phase; ++p)
        ExtendFor(x, p, SlotWidths(p), scale);
    return x.rangeEnd;
}

void ReduceDirections(int phase) {
    PhaseStructure& ph = phaseStructure();
    const std::string& symbol = ph.spaceGroupSymbol[phase - 1];
    const int laue = symmetryData().currentLaueClass;
    auto reduce = [&symbol, laue](float* v) {
        int h = std::lround(v[0]), k = std::lround(v[1]), l = std::lround(v[2]);
        ReduceDirection(h, k, l, symbol, laue);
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

// The absorption of a flat plate at the Guinier angle: its reference values
// at that angle and the normalisation (the factor at two-theta = 2 degrees).
struct FlatPlate {
    bool present = false;
    float c0 = 0, e0 = 0, norm = 1;
};

FlatPlate FlatPlateNow() {
    const InstrumentSettings& s = instrumentSettings();
    FlatPlate f;
    const float phi = s.guinierAngle;
    if (s.flatPlateMuT > 0.01f && phi > 0.f) {
        f.present = true;
        f.c0 = std::cos(phi / DEGREES_PER_RADIAN_ABSORPTION);
        f.e0 = std::exp(-s.flatPlateMuT / f.c0);
        const float c2 = std::cos((2.f - phi) / DEGREES_PER_RADIAN_ABSORPTION);
        const float e2 = std::exp(-s.flatPlateMuT / c2);
        f.norm = (e2 - f.e0) / (1.f - f.c0 / c2);
    }
    return f;
}

// Everything a reflection of the phase needs beyond its indices.
struct PhaseContext {
    int phase;
    std::array<float, 3> zero;
    float smin = 0, smax = 0;
    int wavelengths = 1;
    FlatPlate plate;
};

float AbsorptionFactor(const FlatPlate& plate, float theta) {
    const InstrumentSettings& s = instrumentSettings();
    if (s.cylinderMuR > 0.1f) {
        const int entry = std::clamp(static_cast<int>(std::lround(10.f * theta)), 0,
                                     ABSORPTION_TABLE_SIZE - 1);
        return s.absorptionTable[entry];
    }
    if (plate.present) {
        const float c = std::cos((2.f * theta - s.guinierAngle) / DEGREES_PER_RADIAN_ABSORPTION);
        const float e = std::exp(-s.flatPlateMuT / c);
        return ((e - plate.e0) / (1.f - plate.c0 / c)) / plate.norm;
    }
    return 1.f;
}

// The Bragg angle of a reflection at one wavelength.
struct BraggAngle {
    float q = 0, t = 0, theta = 0, cosTheta = 0, sin2Theta = 0;
};

// False when sin^2 theta reaches 1.
bool AngleAt(float s4, float lambda, BraggAngle& a) {
    a.q = s4 * lambda * lambda;
    if (a.q >= 1.f)
        return false;
    a.t = std::sqrt(a.q / (1.f - a.q));
    a.theta = std::atan(a.t) * 180.f / 3.14159f;
    a.cosTheta = std::sqrt(1.f - a.q);
    a.sin2Theta = std::sin(2.f * a.theta * 3.14159f / 180.f);
    return true;
}

// The position with the zero shifts, before the stacking-fault shift: the
// range is tested with it.
float RangePosition(const BraggAngle& a, const std::array<float, 3>& zero) {
    return 2.f * a.theta + zero[0] + zero[1] * a.cosTheta + zero[2] * a.sin2Theta;
}

// The position with the stacking-fault shift of a phase of fault probability fault.
float FaultShifted(float position, float fault, int h, int k, int l) {
    if (std::fabs(fault) > 0.f) {
        float shiftPerFault = 0.f;
        ComputeStackingFaultShift(position, shiftPerFault, h, k, l, fault);
    }
    return position;
}

// The width of one side of a peak from its U, V, W and the size broadening.
float SideWidth(float u, float v, float w, float size, const BraggAngle& a) {
    const float width = (ClampedWidth(u, v, w, a.t) + size) * START_ORIENTATION_FACTOR;
    return width <= 0.f ? 0.01f : width;
}

// The width the window of a peak of phase (1-based) h k l is set from (the
// generation's reflectionData column 1): for the Voigt profiles the width of
// the profile they calculate, for the others that of its left side.
float WindowWidthAt(int phase, const WidthTerms& widths, float lambda, const BraggAngle& a, int h, int k, int l) {
    const int profile = engineJob().profileFunction;
    if (IsVoigtProfile(profile))
        return ComputeVoigtWindowFwhm(phase, a.t, h, k, l);
    const auto& hw = widths.uvw;
    return SideWidth(hw[0], hw[1], hw[2], SizeWidth(profile, widths.size, lambda, a.cosTheta), a);
}

// How far beyond the widths of its sides the profile of a peak of phase
// (1-based) at position reaches, below the peak when positive, above it when
// negative: the shift A cot(2 theta) of the last of the five terms of the
// asymmetric profiles (4, 5), with A the phase's asymmetry, and for the axial
// divergence (7) the distance from the peak to the least angle of a ray that
// reaches it, 2 phi_min from cos(2 phi_min) = sqrt((r1 + r2 f)^2 + 1) cos(P)
// with f the axial factor of the Guinier angle (0 or 180 degrees where the
// cosine passes 1 or -1).
float ProfileBeyondWidths(int profile, int phase, float position) {
    constexpr double DEGREES = 57.29577951308232;
    if (profile == 4 || profile == 5) {
        const float asymmetry = phaseStructure().phaseValue[phase - 1][PHASE_ASYMMETRY];
        const float t = std::tan(position * HALF_ANGLE_RADIANS_PER_DEGREE);
        return t > 0.f ? asymmetry * (1.f - t * t) / (2.f * t) : 0.f;
    }
    if (profile != 7)
        return 0.f;
    const auto& global = globalParameters().globalValue;
    const float guinier = instrumentSettings().guinierAngle;
    const double factor = guinier > 0.f ? 1.0 / std::cos((position - guinier) / DEGREES) : 1.0;
    const double sum = global[GLOBAL_AXIAL_RATIO_1] + global[GLOBAL_AXIAL_RATIO_2] * factor;
    if (sum == 0.0)
        return 0.f;
    const double cosine = std::sqrt(sum * sum + 1.0) * std::cos(position / DEGREES);
    const double least = cosine > 1.0 ? 0.0 : cosine < -1.0 ? 180.0 : std::acos(cosine) * DEGREES;
    return static_cast<float>(position - least);
}

// The reach of the window of a peak of phase (1-based) at position whose
// window width is width (and its right side's rightWidth, profile 6): the
// peak base times the width of each side, and on the side where the profile
// reaches beyond the widths, at least half the peak base times the width
// beyond that part. (Where that part lies within half the window, the
// window does not move with it: a window that moves with a refined value
// changes what the profile holds by the tail at its end, which the
// derivatives do not see.)
WindowReach ReachOf(int profile, int phase, float position, float width, float rightWidth) {
    const float base = instrumentSettings().peakBase;
    WindowReach reach{base * width, base * (profile == 6 ? rightWidth : width)};
    const float beyond = ProfileBeyondWidths(profile, phase, position);
    const float half = 0.5f * base * width;
    if (beyond > half)
        reach.below += beyond - half;
    else if (beyond < -half)
        reach.above -= beyond + half;
    return reach;
}

// The intensity factor (Lorentz-polarisation times absorption) at an angle
// of absorption factor a.
float IntensityFactor(const BraggAngle& angle, float a) {
    const InstrumentSettings& s = instrumentSettings();
    const EngineJob& job = engineJob();
    const float q = angle.q, cosTheta = angle.cosTheta;
    const float polar = (1.f - 2.f * q) * (1.f - 2.f * q);
    float factor = a / (2.f * q * cosTheta);
    if (job.jobType == 1 || job.jobType == 3)
        factor *= 1.f + s.monochromatorCorrection * polar;
    if (s.synchrotronPolarisation != 0.f) {
        const float p = s.synchrotronPolarisation;
        factor = a * ((1.f - p) + p * s.monochromatorCorrection * polar) / (q * cosTheta);
    }
    if (s.guinierAngle > 0.f)
        factor /= std::cos((2.f * angle.theta - s.guinierAngle) / DEGREES_PER_RADIAN_ABSORPTION);
    return factor;
}

// One wavelength's entry of a reflection, with the position its range is
// tested with and its absorption factor.
struct Entry {
    std::int32_t code = 0;
    std::array<float, 7> row{};
    int multiplicity = 0;
    float rangePosition = 0;
    float absorption = 1;
};

// The entry of wavelength j (1 or 2) when its position passes inRange;
// false when it has none.
template <class InRange>
bool MakeEntry(const PhaseContext& pc, int j, int h, int k, int l, float s4, InRange inRange, Entry& e) {
    const InstrumentSettings& s = instrumentSettings();
    const EngineJob& job = engineJob();
    const int profile = job.profileFunction;
    const auto& hw = s.currentHalfWidth;
    const auto& shape = s.currentPeakShape;
    const float lambda = s.wavelength[j - 1];
    BraggAngle angle;
    if (!AngleAt(s4, lambda, angle))
        return false;
    e.rangePosition = RangePosition(angle, pc.zero);
    if (!inRange(e.rangePosition))
        return false;
    e.absorption = AbsorptionFactor(pc.plate, angle.theta);
    const float factor = IntensityFactor(angle, e.absorption);

    auto& row = e.row;
    e.code = PackReflectionCode(pc.phase, j, h, k, l);
    e.multiplicity = static_cast<int>(std::lround(ComputeMultiplicity(h, k, l)));
    row[REFLECTION_ORIENTATION] = START_ORIENTATION_FACTOR;
    const WidthTerms widths = CopiedWidths();
    const float position = FaultShifted(e.rangePosition, s.currentStrainSize[0], h, k, l);
    row[REFLECTION_WIDTH] = WindowWidthAt(pc.phase, widths, lambda, angle, h, k, l);
    row[REFLECTION_POSITION] = position;
    row[REFLECTION_INTENSITY] = factor;
    if (profile != 3 && profile != 5)
        row[REFLECTION_MIXING] = shape[0] + shape[1] * position + shape[2] * position * position;
    if (profile == 6) {
        row[REFLECTION_WIDTH_RIGHT] =
            SideWidth(hw[3], hw[4], hw[5], SizeWidth(profile, widths.size, lambda, angle.cosTheta), angle);
        row[REFLECTION_MIXING_RIGHT] = shape[3] + shape[4] * position + shape[5] * position * position;
    }
    return true;
}

// Stores one entry per wavelength whose position falls in the range for a
// reflection that passed the absence test.
void StoreWavelengths(const PhaseContext& pc, int h, int k, int l, float s4, int& stored) {
    InstrumentSettings& s = instrumentSettings();
    ReflectionList& list = reflectionList();
    auto inRange = [&s](float position) { return !(position > s.rangeEnd || position < s.rangeStart); };
    for (int j = 1; j <= pc.wavelengths; ++j) {
        Entry e;
        if (!MakeEntry(pc, j, h, k, l, s4, inRange, e))
            continue;
        const int n = stored++;
        s.absorptionFactorMin = std::min(s.absorptionFactorMin, e.absorption);
        s.absorptionFactorMax = std::max(s.absorptionFactorMax, e.absorption);
        list.reflectionCode[n] = e.code;
        list.reflectionMultiplicity[n] = e.multiplicity;
        list.reflectionData[n] = e.row;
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

// True when (h, k, l) is systematically absent in the phase being generated.
bool Absent(int h, int k, int l) {
    SymmetryData& sym = symmetryData();
    sym.equivalentIndices[0] = {h, k, l};
    sym.equivalentPhases[0] = 0.f;
    sym.absentFlag = 0;
    CheckSystematicAbsence();
    return sym.absentFlag == 1;
}

// The limits in s = (sin theta / lambda)^2 of the reflections whose positions
// at either wavelength can lie between from and to (two-theta, degrees).
struct SLimits {
    float smin, smax;
};

SLimits LimitsOfS(float from, float to) {
    const InstrumentSettings& s = instrumentSettings();
    const float lambda1 = s.wavelength[0], lambda2 = s.wavelength[1];
    auto sOf = [lambda1](float twoTheta) {
        const float v = std::sin(twoTheta * HALF_ANGLE_RADIANS_PER_DEGREE) / lambda1;
        return v * v;
    };
    SLimits limits{sOf(from), sOf(to)};
    if (lambda1 < lambda2) limits.smin *= (lambda1 / lambda2) * (lambda1 / lambda2);
    if (lambda2 > 0.f && lambda1 > lambda2) limits.smax *= (lambda1 / lambda2) * (lambda1 / lambda2);
    return limits;
}

// Walks the index loops of the phase being generated (its Laue class,
// centring and cell) and calls visit(h, k, l, s4) for every index triple with
// smin <= s4 <= smax; a visit that returns false ends the walk, and the walk
// then returns false.
template <class Visit>
bool WalkIndices(const Centring& cen, float smin, float smax, Visit visit) {
    const SymmetryData& sym = symmetryData();
    const PhaseStructure& ph = phaseStructure();
    const int laue = sym.currentLaueClass;
    const float root = 2.f * std::sqrt(smax);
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
                if (s4 < smin || s4 > smax)
                    continue;
                if (!visit(rh, rk, rl, s4))
                    return false;
            }
        }
    }
    return true;
}

// A refinement that runs more than one cycle lets its windows and range
// extension follow the refined widths, and so generates a reserve.
bool ReserveWanted() {
    const EngineJob& job = engineJob();
    return (job.jobType == 1 || job.jobType == 2) && job.maxCycles > 1;
}

// The reflections of the phase of pc past its range extension, as far as
// the extension would take them with RESERVE_WIDTHS times the phase's
// widths (not past 180 degrees): the reserve (WindowBasis). One larger than
// the list could ever hold is dropped.
void GenerateReserve(const PhaseContext& pc, const Centring& cen) {
    const InstrumentSettings& s = instrumentSettings();
    WindowBasis& basis = windowBasis();
    const float from = s.rangeEnd;
    const float to = std::min(ExtensionEndNow(pc.phase, RESERVE_WIDTHS), MAX_RESERVE_ANGLE);
    if (!(to > from))
        return;
    // The zero shifts move a position by at most the sum of their sizes.
    const float moved = std::fabs(pc.zero[0]) + std::fabs(pc.zero[1]) + std::fabs(pc.zero[2]);
    PhaseContext rc = pc;
    const SLimits limits = LimitsOfS(std::max(from - moved, s.rangeStart), to);
    rc.smin = limits.smin;
    rc.smax = limits.smax;
    const size_t before = basis.reserveCode.size();
    auto inReserve = [from, to](float position) { return position > from && position <= to; };
    auto reserve = [&](int h, int k, int l, float s4) {
        if (!Packable(h) || !Packable(k) || !Packable(l) || Absent(h, k, l))
            return true;
        for (int j = 1; j <= rc.wavelengths; ++j) {
            Entry e;
            if (!MakeEntry(rc, j, h, k, l, s4, inReserve, e))
                continue;
            if (basis.reserveCode.size() >= static_cast<size_t>(MAX_REFLECTIONS))
                return false;
            basis.reserveCode.push_back(e.code);
            basis.reserveData.push_back(e.row);
            basis.reserveMultiplicity.push_back(e.multiplicity);
            basis.reserveRangePosition.push_back(e.rangePosition);
        }
        return true;
    };
    if (WalkIndices(cen, rc.smin, rc.smax, reserve)) {
        basis.generatedTo[pc.phase - 1] = to;
        return;
    }
    basis.reserveCode.resize(before);
    basis.reserveData.resize(before);
    basis.reserveMultiplicity.resize(before);
    basis.reserveRangePosition.resize(before);
}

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

    PhaseContext pc{phase, zeroShifts, 0, 0, 1, FlatPlateNow()};
    s.absorptionFactorMin = 1.f;
    s.absorptionFactorMax = 0.f;
    if (sym.uniqueAxis > 3) {
        WriteFailureLine("Error K.GT.3");
        error = 1;
        return;
    }
    const Centring cen = AnalyseCentring(sym);
    ExtendRange(phase);
    WindowBasis& basis = windowBasis();
    basis.extensionEnd[phase - 1] = basis.generatedTo[phase - 1] = s.rangeEnd;

    int earlier = 0;
    for (int p = 0; p < phase - 1; ++p)
        earlier += list.phaseReflectionCount[p];
    int stored = earlier;

    const float lambda1 = s.wavelength[0], lambda2 = s.wavelength[1];
    const SLimits limits = LimitsOfS(s.rangeStart, s.rangeEnd);
    pc.smin = limits.smin;
    pc.smax = limits.smax;
    pc.wavelengths = (lambda2 != 0.f && lambda2 != lambda1) ? 2 : 1;

    DecodeGenerators();
    const int laue = sym.currentLaueClass;
    WriteListingLine("");
    const std::string_view name = laue >= 1 && laue <= 14 ? LAUE_CLASS_NAMES.substr((laue - 1) * 8, 8)
                                                          : std::string_view("        ");
    WriteListingLine(fixed::formatLine("(' LAUE SYMMETRY ',A8,' WILL BE USED TO GENERATE INDICES')", name));
    ReduceDirections(phase);

    auto store = [&](int h, int k, int l, float s4) {
        if (stored > REFLECTION_STORE_LIMIT) {
            WriteFailureLine("Too many reflections");
            error = 1;
            return false;
        }
        if (!Packable(h) || !Packable(k) || !Packable(l)) {
            WriteFailureLine("Reflection indices beyond -128..127");
            error = 1;
            return false;
        }
        if (!Absent(h, k, l))
            StoreWavelengths(pc, h, k, l, s4, stored);
        return true;
    };
    if (!WalkIndices(cen, pc.smin, pc.smax, store))
        return;
    list.phaseReflectionCount[phase - 1] = stored - earlier;
    SortReflections(phase);
    if (ReserveWanted())
        GenerateReserve(pc, cen);
}

float ExtendedRangeEnd(int phase) { return ExtensionEndNow(phase, 1.f); }

ReflectionPlace PlaceListEntry(int index) {
    const UnpackedReflection r = UnpackReflectionCode(reflectionList().reflectionCode[index]);
    ReflectionPlace place;
    if (r.phase < 1 || r.phase > MAX_PHASES || r.wavelength < 1 || r.wavelength > 2)
        return place;
    const auto& value = phaseStructure().phaseValue[r.phase - 1];
    const float* m = &value[PHASE_METRIC_FIRST];   // A..F, as the generation's metric
    const float s4 = (m[0] * r.h * r.h + m[1] * r.k * r.k + m[2] * r.l * r.l + m[5] * r.h * r.k +
                      m[4] * r.h * r.l + m[3] * r.k * r.l) * 0.25f;
    const float lambda = instrumentSettings().wavelength[r.wavelength - 1];
    BraggAngle angle;
    if (!AngleAt(s4, lambda, angle))
        return place;
    const auto& global = globalParameters().globalValue;
    place.rangePosition = RangePosition(
        angle, {global[GLOBAL_ZERO_POINT], global[GLOBAL_DISPLACEMENT], global[GLOBAL_TRANSPARENCY]});
    place.position = FaultShifted(place.rangePosition, value[PHASE_FAULT_PROBABILITY], r.h, r.k, r.l);
    const WidthTerms widths = SlotWidths(r.phase);
    const int profile = engineJob().profileFunction;
    place.width = WindowWidthAt(r.phase, widths, lambda, angle, r.h, r.k, r.l);
    const auto& hw = widths.uvw;
    const float right = profile == 6 ? SideWidth(hw[3], hw[4], hw[5],
                                                 SizeWidth(profile, widths.size, lambda, angle.cosTheta), angle)
                                     : place.width;
    place.reach = ReachOf(profile, r.phase, place.position, place.width, right);
    place.intensityFactor = IntensityFactor(angle, AbsorptionFactor(FlatPlateNow(), angle.theta));
    place.exists = std::isfinite(place.position) && std::isfinite(place.width);
    return place;
}

WindowReach GeneratedWindowReach(int index) {
    const auto& row = reflectionList().reflectionData[index];
    const int phase = std::clamp(UnpackReflectionCode(reflectionList().reflectionCode[index]).phase, 1, MAX_PHASES);
    return ReachOf(engineJob().profileFunction, phase, row[REFLECTION_POSITION], row[REFLECTION_WIDTH],
                   row[REFLECTION_WIDTH_RIGHT]);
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
