// Structure factors and their derivative rows; see structure_factor.hpp.
#include "engine/structure_factor.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/engine_state.hpp"
#include "engine/peak_width.hpp"

namespace korvane::engine {
namespace {

constexpr float TWO_PI = 6.2831853f;
constexpr float TWO_THETA_PER_RADIAN = 114.59155f;   // two-theta in degrees per theta in radians
constexpr float EXPONENT_LIMIT = 10.0f;
constexpr float SMALLEST_RADICAND = 0.0001f;
constexpr float SMALLEST_PEARSON_EXPONENT = 0.6f;

// Phase slots (0-based) of the first and second orientation parameters etc.
constexpr int SLOT_SHAPE = PHASE_SHAPE_FIRST;
constexpr int SLOT_RIGHT_SHAPE = PHASE_RIGHT_SHAPE_FIRST;

bool IsVoigt(int profileFunction) {
    return profileFunction == 3 || profileFunction == 5 || profileFunction == 9;
}

// Quadratic form of the reciprocal metric A..F: u . v.
float MetricProduct(const float* m, const float u[3], const float v[3]) {
    return m[0] * u[0] * v[0] + m[1] * u[1] * v[1] + m[2] * u[2] * v[2] +
           0.5f * m[3] * (u[1] * v[2] + u[2] * v[1]) + 0.5f * m[4] * (u[0] * v[2] + u[2] * v[0]) +
           0.5f * m[5] * (u[0] * v[1] + u[1] * v[0]);
}

// Squared cosine of the angle between the reflection normal h and direction v.
float SquaredCosine(const float* metric, const float h[3], const float* v, float hh) {
    const float direction[3] = {v[0], v[1], v[2]};
    const float vv = MetricProduct(metric, direction, direction);
    if (vv <= 0.0f || hh <= 0.0f)
        return 0.0f;
    const float hv = MetricProduct(metric, h, direction);
    return hv * hv / (vv * hh);
}

// Operator sums of one atom (step 8.1).
struct AtomSums {
    float Ca = 0, Sa = 0;
    std::array<float, 3> S{}, C{};
    std::array<float, 6> Cb{}, Sb{};
};

AtomSums SumOverOperators(int phase, int h, int k, int l, const float* atom, bool centric) {
    const SymmetryData& symmetry = symmetryData();
    AtomSums sums;
    for (int o = 0; o < symmetry.operatorCount[phase]; ++o) {
        const auto& op = symmetry.operators[phase][o];
        const float hp[3] = {h * op[0] + k * op[4] + l * op[8], h * op[1] + k * op[5] + l * op[9],
                             h * op[2] + k * op[6] + l * op[10]};
        const float phi = TWO_PI * (h * op[3] + k * op[7] + l * op[11] + hp[0] * atom[ATOM_X] +
                                    hp[1] * atom[ATOM_Y] + hp[2] * atom[ATOM_Z]);
        const float products[6] = {hp[0] * hp[0], hp[1] * hp[1], hp[2] * hp[2],
                                   hp[0] * hp[1], hp[0] * hp[2], hp[1] * hp[2]};
        const float* beta = atom + ATOM_BETA_FIRST;
        const float E = std::clamp(beta[0] * products[0] + beta[1] * products[1] + beta[2] * products[2] +
                                       2.0f * (beta[3] * products[3] + beta[4] * products[4] + beta[5] * products[5]),
                                   -EXPONENT_LIMIT, EXPONENT_LIMIT);
        const float damping = std::exp(-E);
        const float c = std::cos(phi) * damping;
        const float s = std::sin(phi) * damping;
        sums.Ca += c;
        for (int j = 0; j < 3; ++j)
            sums.S[j] += s * hp[j];
        for (int j = 0; j < 6; ++j)
            sums.Cb[j] += c * products[j];
        if (!centric) {
            sums.Sa += s;
            for (int j = 0; j < 3; ++j)
                sums.C[j] += c * hp[j];
            for (int j = 0; j < 6; ++j)
                sums.Sb[j] += s * products[j];
        }
    }
    return sums;
}

float FormFactor(int set, float s2) {
    const auto& a = scatteringTables().formFactorCoeff[set];
    return a[0] * std::exp(-a[1] * s2) + a[2] * std::exp(-a[3] * s2) + a[4] * std::exp(-a[5] * s2) +
           a[6] * std::exp(-a[7] * s2) + a[8];
}

// The derivative row under construction: adds to the entry of a code in
// 1..refinedCount (tied codes above 400 have no row of their own).
class DerivativeRow {
public:
    explicit DerivativeRow(int count) : count_(count) { values_.fill(0.0f); }
    void Add(int code, float value) {
        if (code >= 1 && code <= count_)
            values_[code - 1] += value;
    }
    void Store(int ringRow) const {
        auto& row = normalEquations().derivativeWork[ringRow];
        std::copy(values_.begin(), values_.begin() + count_, row.begin());
    }
private:
    int count_;
    std::array<float, MAX_REFINED_PARAMETERS> values_;
};

// The atoms of phase p (0-based) follow those of the phases before it.
int FirstAtom(int phase) {
    int first = 0;
    for (int q = 0; q < phase; ++q)
        first += phaseStructure().atomCount[q];
    return first;
}

}  // namespace

ReflectionIndices DecodeReflection(int code) {
    return {code >> 26, (code >> 24) & 3, ((code >> 16) & 255) - 128, ((code >> 8) & 255) - 128,
            (code & 255) - 128};
}

void ComputeStructureFactor(int r) {
    ReflectionList& list = reflectionList();
    PhaseStructure& phases = phaseStructure();
    InstrumentSettings& instrument = instrumentSettings();
    const EngineJob& job = engineJob();
    const AtomTable& atoms = atomTable();
    const ScatteringTables& scattering = scatteringTables();
    const GlobalParameters& global = globalParameters();

    const int index = r - 1;
    const ReflectionIndices hkl = DecodeReflection(list.reflectionCode[index]);
    const int p = hkl.phase - 1;
    const int w = hkl.wavelength - 1;
    const int h = hkl.h, k = hkl.k, l = hkl.l;
    const float lambda = instrument.wavelength[w];
    const float weight = instrument.wavelengthWeight[w];
    const int n = job.refinedCount;
    const int q = RingRow(r);
    const auto& value = phases.phaseValue[p];
    const auto& code = phases.phaseCode[p];
    const auto& multiplier = phases.phaseCodeword[p];
    auto& data = list.reflectionData[index];

    // 1. Current-phase copies.
    for (int j = 0; j < 3; ++j) {
        instrument.currentPeakShape[j] = value[SLOT_SHAPE + j];
        instrument.currentPeakShape[3 + j] = value[SLOT_RIGHT_SHAPE + j];
    }
    instrument.currentStrainSize[0] = value[PHASE_FAULT_PROBABILITY];
    instrument.currentStrainSize[1] = value[PHASE_SIZE];
    list.reflectionFSquared[index] = 0.0f;
    float PO = 1.0f;

    // 2. 1/d^2.
    const float* metric = &value[PHASE_METRIC_FIRST];
    const float hv[3] = {static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)};
    const float Q = MetricProduct(metric, hv, hv);

    // 3. Preferred orientation (March-Dollase, or the cellulose form).
    float c1 = 0, c2 = 0, c3 = 0, MD1 = 1, MD2 = 1;
    const float r1 = value[PHASE_ORIENTATION_1];
    const float r2 = value[PHASE_ORIENTATION_2];
    const bool cellulose = phases.celluloseOrientation == 1;
    const bool orientation = value[PHASE_ORIENTATION_1] != 0 || code[PHASE_ORIENTATION_1] != 0 ||
                             value[PHASE_ORIENTATION_2] != 0 || code[PHASE_ORIENTATION_2] != 0 ||
                             value[SLOT_SHAPE + 1] != 0 || code[SLOT_SHAPE + 1] != 0;
    if (orientation) {
        c1 = SquaredCosine(metric, hv, &phases.orientationVectors[p][0], Q);
        c2 = SquaredCosine(metric, hv, &phases.orientationVectors[p][3], Q);
        c3 = SquaredCosine(metric, hv, &phases.halfWidthAnisotropy[p][0], Q);
        MD1 = std::pow(r1 * r1 * c1 + (1.0f - c1) / r1, -1.5f);
        if (cellulose) {
            PO = MD1 * std::pow((1.0f - c1) * r1 + c1 / (r1 * r1), -1.5f);
        } else {
            MD2 = std::pow(r2 * r2 * c2 + (1.0f - c2) / r2, -1.5f);
            PO = MD1 * MD2;
        }
        data[REFLECTION_ORIENTATION] = 1.0f;
    }

    // 4. Overall displacement and orientation factor.
    const float s2 = Q / 4.0f;
    const float K = std::exp(-2.0f * value[PHASE_OVERALL_B] * s2) * PO;

    // 5. Bragg angle and position, with the stacking-fault shift.
    const float sin2 = Q * lambda * lambda / 4.0f;
    const float tanTheta = std::sqrt(sin2 / (1.0f - sin2));
    normalEquations().derivativeSlot[q] = tanTheta;
    float pos = TWO_THETA_PER_RADIAN * std::atan(tanTheta);
    float g24 = 0.0f;
    if (value[PHASE_FAULT_PROBABILITY] != 0.0f)
        ComputeStackingFaultShift(pos, g24, h, k, l, value[PHASE_FAULT_PROBABILITY]);
    data[REFLECTION_POSITION] = pos;

    // 6. Mixing.
    const int profile = job.profileFunction;
    if (IsVoigt(profile)) {
        data[REFLECTION_MIXING] = value[SLOT_SHAPE] + value[SLOT_SHAPE + 1] * std::sqrt(c3);
    } else {
        data[REFLECTION_MIXING] = value[SLOT_SHAPE] + value[SLOT_SHAPE + 1] * pos + value[SLOT_SHAPE + 2] * pos * pos;
        if (profile == 2)
            data[REFLECTION_MIXING] = std::max(data[REFLECTION_MIXING], SMALLEST_PEARSON_EXPONENT);
        if (profile == 6)
            data[REFLECTION_MIXING_RIGHT] = value[SLOT_RIGHT_SHAPE] + value[SLOT_RIGHT_SHAPE + 1] * pos +
                                            value[SLOT_RIGHT_SHAPE + 2] * pos * pos;
    }

    // 7. Widths.
    auto width = [&](int first) {
        float radicand = value[first] * tanTheta * tanTheta + value[first + 1] * tanTheta + value[first + 2];
        if (radicand <= 0.0f)
            radicand = SMALLEST_RADICAND;
        return std::sqrt(radicand);
    };
    const float H = width(PHASE_U);
    data[REFLECTION_WIDTH] = H;
    const float HR = profile == 6 ? width(PHASE_RIGHT_U) : 0.0f;
    if (profile == 6)
        data[REFLECTION_WIDTH_RIGHT] = HR;

    // 8. Structure factor.
    const bool centric = symmetryData().centricFactor[p] == 2;
    const int first = FirstAtom(p);
    const int count = phases.atomCount[p];
    float A = 0, B = 0, A2 = 0, B2 = 0;
    // Per-atom sums and u(a), v(a) without the occupancy, kept for the derivatives.
    static std::array<AtomSums, MAX_ATOMS> sums;
    static std::array<float, MAX_ATOMS> uPerOcc, vPerOcc;
    for (int a = first; a < first + count; ++a) {
        const float* atom = atoms.atomValue[a].data();
        const int set = atoms.atomScatteringSet[a] - 1;
        sums[a] = SumOverOperators(p, h, k, l, atom, centric);
        const float Ti = std::exp(-s2 * atom[ATOM_B]);
        const float f = (FormFactor(set, s2) + scattering.fPrime[set]) * Ti;
        const float f2 = scattering.fDoublePrime[set] * Ti;
        const float occupancy = atom[ATOM_OCCUPANCY];
        A += f * occupancy * sums[a].Ca;
        B += f * occupancy * sums[a].Sa;
        A2 += f2 * occupancy * sums[a].Ca;
        B2 += f2 * occupancy * sums[a].Sa;
        uPerOcc[a] = 2.0f * f * K * weight;
        vPerOcc[a] = 2.0f * f2 * K * weight;
    }

    // 9. |F|^2 averaged over the Friedel pair, with its factors.
    const float F2 = (A * A + B * B + A2 * A2 + B2 * B2) * weight * K;
    list.reflectionFSquared[index] = F2;

    // 10. Phase angle in 0 .. 2 pi.
    float angle = 1.5707963f;
    if (A != 0.0f) {
        angle = std::atan(B / A);
        if (A < 0.0f)
            angle += 3.1415927f;
        if (angle < 0.0f)
            angle += TWO_PI;
    }
    list.reflectionPhaseAngle[index] = angle;

    // 11. Derivative row.
    if (n <= 0)
        return;
    DerivativeRow row(n);
    for (int a = first; a < first + count; ++a) {
        const AtomSums& t = sums[a];
        const float occupancy = atoms.atomValue[a][ATOM_OCCUPANCY];
        const float u0 = uPerOcc[a], v0 = vPerOcc[a];
        const float u = u0 * occupancy, v = v0 * occupancy;
        const auto& atomCode = atoms.atomCode[a];
        const auto& m = atoms.atomCodeword[a];
        auto add = [&](int slot, float term) {
            if (atomCode[slot] >= 1 && atomCode[slot] <= MAX_REFINED_PARAMETERS)
                row.Add(atomCode[slot], term * m[slot]);
        };
        for (int j = 0; j < 3; ++j)
            add(ATOM_X + j, -TWO_PI * (u * (A * t.S[j] - B * t.C[j]) + v * (A2 * t.S[j] - B2 * t.C[j])));
        const float cosineTerm = u * (A * t.Ca + B * t.Sa) + v * (A2 * t.Ca + B2 * t.Sa);
        add(ATOM_B, -s2 * cosineTerm);
        add(ATOM_OCCUPANCY, u0 * (A * t.Ca + B * t.Sa) + v0 * (A2 * t.Ca + B2 * t.Sa));
        for (int j = 0; j < 6; ++j) {
            const float term = -(u * (A * t.Cb[j] + B * t.Sb[j]) + v * (A2 * t.Cb[j] + B2 * t.Sb[j]));
            add(ATOM_BETA_FIRST + j, j < 3 ? term : 2.0f * term);
        }
    }

    auto phaseTerm = [&](int slot, float term) {
        if (code[slot] != 0)
            row.Add(code[slot], term * multiplier[slot]);
    };
    auto globalTerm = [&](int slot, float term) {
        if (global.globalCode[slot] != 0)
            row.Add(global.globalCode[slot], term * global.globalCodeword[slot]);
    };
    const float X1 = r1 * r1 * c1 + (1.0f - c1) / r1;
    const float dX1 = 2.0f * r1 * c1 - (1.0f - c1) / (r1 * r1);
    if (!orientation) {
        // no orientation slot is refined
    } else if (!cellulose) {
        phaseTerm(PHASE_ORIENTATION_1, -1.5f * dX1 * std::pow(X1, -2.5f) / MD1 * F2);
        const float X2 = r2 * r2 * c2 + (1.0f - c2) / r2;
        phaseTerm(PHASE_ORIENTATION_2,
                  -1.5f * (2.0f * r2 * c2 - (1.0f - c2) / (r2 * r2)) * std::pow(X2, -2.5f) / MD2 * F2);
    } else {
        const float Y1 = (1.0f - c1) * r1 + c1 / (r1 * r1);
        phaseTerm(PHASE_ORIENTATION_1,
                  -(1.5f * r2 * dX1 * std::pow(X1, -2.5f) +
                    1.5f * (1.0f - r2) * (2.0f * c1 / (r1 * r1 * r1) - (1.0f - c1)) * std::pow(Y1, -2.5f)) /
                      MD1 * F2);
    }
    phaseTerm(PHASE_OVERALL_B, -2.0f * s2 * F2);
    if (value[PHASE_SCALE] != 0.0f)
        phaseTerm(PHASE_SCALE, F2 / value[PHASE_SCALE]);
    if (IsVoigt(profile)) {
        phaseTerm(SLOT_SHAPE, F2);
        phaseTerm(SLOT_SHAPE + 1, std::sqrt(c3) * F2);
    } else {
        for (int j = 0; j < 3; ++j)
            phaseTerm(SLOT_SHAPE + j, F2 * std::pow(pos, static_cast<float>(j)));
        if (profile == 6)
            for (int j = 0; j < 3; ++j)
                phaseTerm(SLOT_RIGHT_SHAPE + j, F2 * std::pow(pos, static_cast<float>(j)));
    }
    const float widthPowers[3] = {tanTheta * tanTheta, tanTheta, 1.0f};
    for (int j = 0; j < 3; ++j)
        phaseTerm(PHASE_U + j, F2 * widthPowers[j] / (2.0f * H));
    if (profile == 6)
        for (int j = 0; j < 3; ++j)
            phaseTerm(PHASE_RIGHT_U + j, F2 * widthPowers[j] / (2.0f * HR));
    // The size parameter (slot 25) enters no width or position, so it has no
    // derivative: refining it is reported as a zero derivative.
    phaseTerm(PHASE_FAULT_PROBABILITY, g24 * F2);

    const float theta = pos / TWO_THETA_PER_RADIAN;
    globalTerm(GLOBAL_ZERO_POINT, F2);
    globalTerm(GLOBAL_DISPLACEMENT, F2 * std::cos(theta));
    globalTerm(GLOBAL_TRANSPARENCY, F2 * std::sin(2.0f * theta));
    globalTerm(GLOBAL_AXIAL_RATIO_1, F2);
    globalTerm(GLOBAL_AXIAL_RATIO_2, F2);
    globalTerm(GLOBAL_TRANSPARENCY_ASYMMETRY, F2);

    const float sinTheta = std::sqrt(sin2);
    const float cosTheta = std::sqrt(1.0f - sin2);
    const float G = F2 * 0.5f * TWO_THETA_PER_RADIAN * lambda * lambda / 4.0f / (sinTheta * cosTheta);
    const float indexProducts[6] = {hv[0] * hv[0], hv[1] * hv[1], hv[2] * hv[2],
                                    hv[1] * hv[2], hv[0] * hv[2], hv[0] * hv[1]};
    for (int j = 0; j < 6; ++j)
        phaseTerm(PHASE_METRIC_FIRST + j, indexProducts[j] * G);
    globalTerm(GLOBAL_WAVELENGTH, F2 * TWO_THETA_PER_RADIAN * tanTheta / instrument.wavelength[0]);
    phaseTerm(PHASE_ASYMMETRY, F2);
    row.Store(q);
}

}  // namespace korvane::engine
