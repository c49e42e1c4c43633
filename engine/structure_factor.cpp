// Structure factors and their derivative rows; see structure_factor.hpp.
#include "engine/structure_factor.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/derivative_ring.hpp"
#include "engine/engine_state.hpp"
#include "engine/peak_width.hpp"
#include "engine/vector_math.hpp"

namespace korvane::engine {
namespace {

constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831853f;
constexpr float TWO_THETA_PER_RADIAN = 114.59155f;   // two-theta in degrees per theta in radians
constexpr float EXPONENT_LIMIT = 10.0f;              // the anisotropic exponent is clamped to +-10
constexpr float SMALLEST_PEARSON_EXPONENT = 0.6f;

// Quadratic form of the reciprocal metric terms A..F: u . v.
float MetricProduct(const float* m, const float u[3], const float v[3]) {
    return m[0] * u[0] * v[0] + m[1] * u[1] * v[1] + m[2] * u[2] * v[2] +
           0.5f * m[3] * (u[1] * v[2] + u[2] * v[1]) + 0.5f * m[4] * (u[0] * v[2] + u[2] * v[0]) +
           0.5f * m[5] * (u[0] * v[1] + u[1] * v[0]);
}

// Squared cosine of the angle between the reflection normal h (hh = h . h)
// and the direction v; 0 for a direction of zero length.
float SquaredCosine(const float* metric, const float h[3], const float* v, float hh) {
    const float direction[3] = {v[0], v[1], v[2]};
    const float vv = MetricProduct(metric, direction, direction);
    if (vv <= 0.0f || hh <= 0.0f)
        return 0.0f;
    const float hv = MetricProduct(metric, h, direction);
    return hv * hv / (vv * hh);
}

// What one reflection's derivatives need of its calculation.
struct Reflection {
    int phase;                 // 0-based
    int h, k, l;
    float hkl[3];
    float lambda, weight;      // wavelength and its intensity weight
    float Q, s2;               // 1/d^2 and (sin theta / lambda)^2
    float K;                   // overall displacement times orientation factor
    float tanTheta, cosTheta;  // of the Bragg angle
    float pos, g24;            // position, shift per fault probability
    PeakWidth left, right;     // the widths of each side
    float F2;
    // Orientation: squared cosines with the two vectors and the anisotropy
    // vector, the two March-Dollase factors.
    bool orientation = false;
    float c1 = 0, c2 = 0, c3 = 0, MD1 = 1, MD2 = 1;
};

// Step 3: preferred orientation, when any orientation slot has a value or a code.
float ComputeOrientation(Reflection& x, const float* metric) {
    const PhaseStructure& phases = phaseStructure();
    const auto& value = phases.phaseValue[x.phase];
    const auto& code = phases.phaseCode[x.phase];
    x.orientation = value[PHASE_ORIENTATION_1] != 0 || code[PHASE_ORIENTATION_1] != 0 ||
                    value[PHASE_ORIENTATION_2] != 0 || code[PHASE_ORIENTATION_2] != 0 ||
                    value[PHASE_SHAPE_FIRST + 1] != 0 || code[PHASE_SHAPE_FIRST + 1] != 0;
    if (!x.orientation)
        return 1.0f;
    x.c1 = SquaredCosine(metric, x.hkl, &phases.orientationVectors[x.phase][0], x.Q);
    x.c2 = SquaredCosine(metric, x.hkl, &phases.orientationVectors[x.phase][3], x.Q);
    x.c3 = SquaredCosine(metric, x.hkl, &phases.halfWidthAnisotropy[x.phase][0], x.Q);
    const float r1 = value[PHASE_ORIENTATION_1];
    const float r2 = value[PHASE_ORIENTATION_2];
    x.MD1 = std::pow(r1 * r1 * x.c1 + (1.0f - x.c1) / r1, -1.5f);
    if (phases.celluloseOrientation == 1)
        return x.MD1 * std::pow((1.0f - x.c1) * r1 + x.c1 / (r1 * r1), -1.5f);
    x.MD2 = std::pow(r2 * r2 * x.c2 + (1.0f - x.c2) / r2, -1.5f);
    return x.MD1 * x.MD2;
}

float Polynomial(const float* c, float x) { return c[0] + c[1] * x + c[2] * x * x; }

// U, V, W of the three width slots from first.
std::array<float, 3> WidthSlots(const float* slots) { return {slots[0], slots[1], slots[2]}; }

// Steps 5-7: Bragg angle, position (with the stacking-fault shift), mixing and widths.
void ComputePeak(Reflection& x, std::array<float, 7>& data, int ringRow) {
    const auto& value = phaseStructure().phaseValue[x.phase];
    const float sin2 = x.Q * x.lambda * x.lambda / 4.0f;
    x.tanTheta = std::sqrt(sin2 / (1.0f - sin2));
    x.cosTheta = std::sqrt(1.0f - sin2);
    normalEquations().derivativeSlot[ringRow] = x.tanTheta;
    x.pos = TWO_THETA_PER_RADIAN * std::atan(x.tanTheta);
    x.g24 = 0.0f;
    if (value[PHASE_FAULT_PROBABILITY] != 0.0f)
        ComputeStackingFaultShift(x.pos, x.g24, x.h, x.k, x.l, value[PHASE_FAULT_PROBABILITY]);
    data[REFLECTION_POSITION] = x.pos;

    const int profile = engineJob().profileFunction;
    const float* shape = &value[PHASE_SHAPE_FIRST];
    if (IsVoigtProfile(profile)) {
        data[REFLECTION_MIXING] = shape[0] + shape[1] * std::sqrt(x.c3);
    } else {
        data[REFLECTION_MIXING] = Polynomial(shape, x.pos);
        if (profile == 2)
            data[REFLECTION_MIXING] = std::max(data[REFLECTION_MIXING], SMALLEST_PEARSON_EXPONENT);
        if (profile == 6)
            data[REFLECTION_MIXING_RIGHT] = Polynomial(&value[PHASE_RIGHT_SHAPE_FIRST], x.pos);
    }

    x.left = ComputePeakWidth(WidthSlots(&value[PHASE_U]), value[PHASE_SIZE], profile, x.tanTheta,
                              x.cosTheta, x.lambda);
    data[REFLECTION_WIDTH] = x.left.width;
    x.right = PeakWidth{};
    if (profile == 6) {
        x.right = ComputePeakWidth(WidthSlots(&value[PHASE_RIGHT_U]), value[PHASE_SIZE], profile,
                                   x.tanTheta, x.cosTheta, x.lambda);
        data[REFLECTION_WIDTH_RIGHT] = x.right.width;
    }
}

// The operators' part of the phase angles of one reflection, once for all
// the atoms of its phase: for operator o the transformed indices h' (hp[j][o])
// with their six beta products and h . t of its translation.
struct OperatorTerms {
    int count = 0;
    std::array<std::array<float, MAX_OPERATORS>, 3> hp;
    std::array<std::array<float, MAX_OPERATORS>, 6> products;   // h'1^2, h'2^2, h'3^2, h'1 h'2, h'1 h'3, h'2 h'3
    std::array<float, MAX_OPERATORS> shift;
};

void TransformIndices(const Reflection& x, OperatorTerms& terms) {
    const SymmetryData& symmetry = symmetryData();
    terms.count = symmetry.operatorCount[x.phase];
    for (int o = 0; o < terms.count; ++o) {
        const auto& op = symmetry.operators[x.phase][o];
        for (int j = 0; j < 3; ++j)
            terms.hp[j][o] = x.h * op[j] + x.k * op[4 + j] + x.l * op[8 + j];
        terms.shift[o] = x.h * op[3] + x.k * op[7] + x.l * op[11];
        const float h1 = terms.hp[0][o], h2 = terms.hp[1][o], h3 = terms.hp[2][o];
        const float products[6] = {h1 * h1, h2 * h2, h3 * h3, h1 * h2, h1 * h3, h2 * h3};
        for (int j = 0; j < 6; ++j)
            terms.products[j][o] = products[j];
    }
}

// (atom, operator) pairs worked out in one pass: the atoms of a phase in
// groups of PAIR_ROOM / operator count, pair a * count + o of the group.
constexpr int PAIR_ROOM = 4096;
static_assert(PAIR_ROOM >= MAX_OPERATORS);

// Cosine and sine of the phase angle of each pair of a group, damped by the
// anisotropic displacement of the pair's atom.
struct PairTerms {
    std::array<float, PAIR_ROOM> phi, c, s;
};

// phi = 2 pi (h . t + h' . x) of one atom's pairs (step 8.1).
void PhaseAngles(const OperatorTerms& terms, const float* atom, float* __restrict phi) {
    const float x = atom[ATOM_X], y = atom[ATOM_Y], z = atom[ATOM_Z];
    for (int o = 0; o < terms.count; ++o)
        phi[o] = TWO_PI * (terms.shift[o] + terms.hp[0][o] * x + terms.hp[1][o] * y + terms.hp[2][o] * z);
}

// cos(phi) and sin(phi) of count pairs, by SinCosFloat where it is accurate.
void CosinesAndSines(int count, PairTerms& pairs) {
    const float* phi = pairs.phi.data();
    float* __restrict c = pairs.c.data();
    float* __restrict s = pairs.s.data();
    for (int i = 0; i < count; ++i)
        SinCosFloat(phi[i], s[i], c[i]);
    for (int i = 0; i < count; ++i)
        if (std::abs(phi[i]) > SINCOS_RANGE) {
            s[i] = std::sin(phi[i]);
            c[i] = std::cos(phi[i]);
        }
}

// The damping exp(-E) of one anisotropic atom's pairs, E = beta11 h'1^2 + ...
// + 2 beta23 h'2 h'3 clamped to +-10.
void DampAnisotropic(const OperatorTerms& terms, const float* beta, float* __restrict c, float* __restrict s) {
    for (int o = 0; o < terms.count; ++o) {
        const float E = std::clamp(beta[0] * terms.products[0][o] + beta[1] * terms.products[1][o] +
                                       beta[2] * terms.products[2][o] +
                                       2.0f * (beta[3] * terms.products[3][o] + beta[4] * terms.products[4][o] +
                                               beta[5] * terms.products[5][o]),
                                   -EXPONENT_LIMIT, EXPONENT_LIMIT);
        const float damping = ExpFloat(-E);
        c[o] *= damping;
        s[o] *= damping;
    }
}

// Operator sums of one atom (step 8.1): the cosine and sine sums and, where
// the atom's derivatives need them, their products with the transformed
// indices and the six beta index products.
struct AtomSums {
    float Ca = 0, Sa = 0;
    std::array<float, 3> S{}, C{};
    std::array<float, 6> Cb{}, Sb{};
};

// Which of an atom's sums its derivatives need.
struct NeededSums {
    bool positions = false;   // x, y or z refined
    bool betas = false;       // a beta refined
};

AtomSums SumOverOperators(const OperatorTerms& terms, const float* c, const float* s, bool centric,
                          NeededSums needed) {
    AtomSums sums;
    const int count = terms.count;
    for (int o = 0; o < count; ++o) {
        sums.Ca += c[o];
        if (!centric)
            sums.Sa += s[o];
    }
    if (needed.positions)
        for (int j = 0; j < 3; ++j)
            for (int o = 0; o < count; ++o) {
                sums.S[j] += s[o] * terms.hp[j][o];
                if (!centric)
                    sums.C[j] += c[o] * terms.hp[j][o];
            }
    if (needed.betas)
        for (int j = 0; j < 6; ++j)
            for (int o = 0; o < count; ++o) {
                sums.Cb[j] += c[o] * terms.products[j][o];
                if (!centric)
                    sums.Sb[j] += s[o] * terms.products[j][o];
            }
    return sums;
}

float FormFactor(int set, float s2) {
    const auto& a = scatteringTables().formFactorCoeff[set];
    return a[0] * std::exp(-a[1] * s2) + a[2] * std::exp(-a[3] * s2) + a[4] * std::exp(-a[5] * s2) +
           a[6] * std::exp(-a[7] * s2) + a[8];
}

// The real and imaginary parts of F from the real and the anomalous
// scattering, with the per-atom sums and u(a), v(a) without the occupancy
// kept for the derivatives.
struct StructureSums {
    float A = 0, B = 0, A2 = 0, B2 = 0;
    std::array<AtomSums, MAX_ATOMS> atoms;
    std::array<NeededSums, MAX_ATOMS> needed;
    std::array<float, MAX_ATOMS> u{}, v{};
};

bool Refined(int code, int n) { return code >= 1 && code <= n; }

// The sums of an atom its derivatives need in a refinement of n codes.
NeededSums NeededFor(int atom, int n) {
    const auto& code = atomTable().atomCode[atom];
    NeededSums needed;
    for (int j = 0; j < 3; ++j)
        needed.positions = needed.positions || Refined(code[ATOM_X + j], n);
    for (int j = 0; j < 6; ++j)
        needed.betas = needed.betas || Refined(code[ATOM_BETA_FIRST + j], n);
    return needed;
}

bool Anisotropic(const float* beta) {
    return std::any_of(beta, beta + 6, [](float b) { return b != 0.0f; });
}

void SumStructureFactor(const Reflection& x, int n, StructureSums& sums) {
    const AtomTable& table = atomTable();
    const ScatteringTables& scattering = scatteringTables();
    const bool centric = symmetryData().centricFactor[x.phase] == 2;
    const int first = FirstAtomOfPhase(x.phase);
    const int end = first + phaseStructure().atomCount[x.phase];
    static OperatorTerms terms;
    static PairTerms pairs;
    TransformIndices(x, terms);
    const int operators = terms.count;
    // The form factor of each scattering set, worked out once for all its atoms.
    std::array<float, MAX_SCATTERING_SETS> formFactor;
    std::array<bool, MAX_SCATTERING_SETS> known{};
    sums.A = sums.B = sums.A2 = sums.B2 = 0.0f;
    const int groupAtoms = operators > 0 ? PAIR_ROOM / operators : 1;
    for (int group = first; group < end; group += groupAtoms) {
        const int groupEnd = std::min(group + groupAtoms, end);
        for (int a = group; a < groupEnd; ++a)
            PhaseAngles(terms, table.atomValue[a].data(), &pairs.phi[(a - group) * operators]);
        CosinesAndSines((groupEnd - group) * operators, pairs);
        for (int a = group; a < groupEnd; ++a) {
            const float* atom = table.atomValue[a].data();
            float* c = &pairs.c[(a - group) * operators];
            float* s = &pairs.s[(a - group) * operators];
            if (Anisotropic(atom + ATOM_BETA_FIRST))
                DampAnisotropic(terms, atom + ATOM_BETA_FIRST, c, s);
            const int set = table.atomScatteringSet[a] - 1;
            if (!known[set]) {
                formFactor[set] = FormFactor(set, x.s2);
                known[set] = true;
            }
            sums.needed[a] = NeededFor(a, n);
            const AtomSums& t = sums.atoms[a] = SumOverOperators(terms, c, s, centric, sums.needed[a]);
            const float Ti = std::exp(-x.s2 * atom[ATOM_B]);
            const float f = (formFactor[set] + scattering.fPrime[set]) * Ti;
            const float f2 = scattering.fDoublePrime[set] * Ti;
            const float occupancy = atom[ATOM_OCCUPANCY];
            sums.A += f * occupancy * t.Ca;
            sums.B += f * occupancy * t.Sa;
            sums.A2 += f2 * occupancy * t.Ca;
            sums.B2 += f2 * occupancy * t.Sa;
            sums.u[a] = 2.0f * f * x.K * x.weight;
            sums.v[a] = 2.0f * f2 * x.K * x.weight;
        }
    }
}

// Phase angle of A + iB in 0 .. 2 pi.
float PhaseAngle(float A, float B) {
    if (A == 0.0f)
        return 0.5f * PI;
    float angle = std::atan(B / A);
    if (A < 0.0f)
        angle += PI;
    if (angle < 0.0f)
        angle += TWO_PI;
    return angle;
}

void AddAtomDerivatives(const Reflection& x, const StructureSums& sums, DerivativeRow& row) {
    const AtomTable& table = atomTable();
    const float A = sums.A, B = sums.B, A2 = sums.A2, B2 = sums.B2;
    const int first = FirstAtomOfPhase(x.phase);
    for (int a = first; a < first + phaseStructure().atomCount[x.phase]; ++a) {
        const AtomSums& t = sums.atoms[a];
        const NeededSums needed = sums.needed[a];
        const float occupancy = table.atomValue[a][ATOM_OCCUPANCY];
        const float u = sums.u[a] * occupancy, v = sums.v[a] * occupancy;
        auto add = [&](int slot, float term) {
            row.Add(table.atomCode[a][slot], FACTOR_ONE, term * table.atomCodeword[a][slot]);
        };
        if (needed.positions)
            for (int j = 0; j < 3; ++j)
                add(ATOM_X + j, -TWO_PI * (u * (A * t.S[j] - B * t.C[j]) + v * (A2 * t.S[j] - B2 * t.C[j])));
        add(ATOM_B, -x.s2 * (u * (A * t.Ca + B * t.Sa) + v * (A2 * t.Ca + B2 * t.Sa)));
        add(ATOM_OCCUPANCY, sums.u[a] * (A * t.Ca + B * t.Sa) + sums.v[a] * (A2 * t.Ca + B2 * t.Sa));
        if (needed.betas)
            for (int j = 0; j < 6; ++j) {
                const float term = -(u * (A * t.Cb[j] + B * t.Sb[j]) + v * (A2 * t.Cb[j] + B2 * t.Sb[j]));
                add(ATOM_BETA_FIRST + j, j < 3 ? term : 2.0f * term);
            }
    }
}

void AddOrientationDerivatives(const Reflection& x, DerivativeRow& row) {
    const PhaseStructure& phases = phaseStructure();
    const auto& value = phases.phaseValue[x.phase];
    const auto& code = phases.phaseCode[x.phase];
    const auto& m = phases.phaseCodeword[x.phase];
    if (!x.orientation)
        return;
    const float r1 = value[PHASE_ORIENTATION_1], r2 = value[PHASE_ORIENTATION_2];
    const float c1 = x.c1, c2 = x.c2;
    const float X1 = r1 * r1 * c1 + (1.0f - c1) / r1;
    const float dX1 = 2.0f * r1 * c1 - (1.0f - c1) / (r1 * r1);
    if (phases.celluloseOrientation != 1) {
        const float X2 = r2 * r2 * c2 + (1.0f - c2) / r2;
        const float dX2 = 2.0f * r2 * c2 - (1.0f - c2) / (r2 * r2);
        row.Add(code[PHASE_ORIENTATION_1], FACTOR_ONE,
                -1.5f * dX1 * std::pow(X1, -2.5f) / x.MD1 * x.F2 * m[PHASE_ORIENTATION_1]);
        row.Add(code[PHASE_ORIENTATION_2], FACTOR_ONE,
                -1.5f * dX2 * std::pow(X2, -2.5f) / x.MD2 * x.F2 * m[PHASE_ORIENTATION_2]);
        return;
    }
    const float Y1 = (1.0f - c1) * r1 + c1 / (r1 * r1);
    const float dY1 = 2.0f * c1 / (r1 * r1 * r1) - (1.0f - c1);
    row.Add(code[PHASE_ORIENTATION_1], FACTOR_ONE,
            -(1.5f * r2 * dX1 * std::pow(X1, -2.5f) + 1.5f * (1.0f - r2) * dY1 * std::pow(Y1, -2.5f)) /
                x.MD1 * x.F2 * m[PHASE_ORIENTATION_1]);
}

// The peak-quantity and intensity-factor entries of the phase and global slots.
void AddPhaseAndGlobalDerivatives(const Reflection& x, DerivativeRow& row) {
    const auto& value = phaseStructure().phaseValue[x.phase];
    const auto& code = phaseStructure().phaseCode[x.phase];
    const auto& multiplier = phaseStructure().phaseCodeword[x.phase];
    const GlobalParameters& global = globalParameters();
    const float F2 = x.F2;
    const int profile = engineJob().profileFunction;
    auto phaseTerm = [&](int slot, float term) {
        row.Add(code[slot], PhaseSlotKind(slot), term * multiplier[slot]);
    };
    auto globalTerm = [&](int slot, float term) {
        row.Add(global.globalCode[slot], GlobalSlotKind(slot, profile), term * global.globalCodeword[slot]);
    };

    AddOrientationDerivatives(x, row);
    phaseTerm(PHASE_OVERALL_B, -2.0f * x.s2 * F2);
    if (value[PHASE_SCALE] != 0.0f)
        phaseTerm(PHASE_SCALE, F2 / value[PHASE_SCALE]);   // the point calculation multiplies by the scale
    if (IsVoigtProfile(profile)) {
        phaseTerm(PHASE_SHAPE_FIRST, F2);
        phaseTerm(PHASE_SHAPE_FIRST + 1, std::sqrt(x.c3) * F2);
    } else {
        const float powers[3] = {1.0f, x.pos, x.pos * x.pos};
        for (int j = 0; j < 3; ++j) {
            phaseTerm(PHASE_SHAPE_FIRST + j, F2 * powers[j]);
            if (profile == 6)
                phaseTerm(PHASE_RIGHT_SHAPE_FIRST + j, F2 * powers[j]);
        }
    }
    // A width held at its floor does not move with what it is held against.
    const float t = x.tanTheta;
    const float widthPowers[3] = {t * t, t, 1.0f};
    auto movesWithUVW = [](const PeakWidth& w) { return !w.rootHeld && !w.widthHeld; };
    for (int j = 0; j < 3; ++j) {
        if (movesWithUVW(x.left)) phaseTerm(PHASE_U + j, F2 * widthPowers[j] / (2.0f * x.left.root));
        if (profile == 6 && movesWithUVW(x.right))
            phaseTerm(PHASE_RIGHT_U + j, F2 * widthPowers[j] / (2.0f * x.right.root));
    }
    // The size broadening widens both sides of the split profile; the Voigt
    // profiles have none.
    if (HasSizeBroadening(profile)) {
        const float size = F2 * ComputeSizeBroadening(1.0f, x.lambda, x.cosTheta);
        if (!x.left.widthHeld) phaseTerm(PHASE_SIZE, size);
        if (profile == 6 && !x.right.widthHeld)
            row.Add(code[PHASE_SIZE], FACTOR_WIDTH_RIGHT, size * multiplier[PHASE_SIZE]);
    }
    phaseTerm(PHASE_FAULT_PROBABILITY, x.g24 * F2);

    const float theta = x.pos / TWO_THETA_PER_RADIAN;
    globalTerm(GLOBAL_ZERO_POINT, F2);
    globalTerm(GLOBAL_DISPLACEMENT, F2 * std::cos(theta));
    globalTerm(GLOBAL_TRANSPARENCY, F2 * std::sin(2.0f * theta));
    globalTerm(GLOBAL_AXIAL_RATIO_1, F2);
    globalTerm(GLOBAL_AXIAL_RATIO_2, F2);
    globalTerm(GLOBAL_TRANSPARENCY_ASYMMETRY, F2);

    // The cell terms carry the change of the position with 1/d^2 only.
    const float sin2 = x.Q * x.lambda * x.lambda / 4.0f;
    const float G = F2 * 0.5f * TWO_THETA_PER_RADIAN * x.lambda * x.lambda / 4.0f /
                    (std::sqrt(sin2) * std::sqrt(1.0f - sin2));
    const float products[6] = {x.hkl[0] * x.hkl[0], x.hkl[1] * x.hkl[1], x.hkl[2] * x.hkl[2],
                               x.hkl[1] * x.hkl[2], x.hkl[0] * x.hkl[2], x.hkl[0] * x.hkl[1]};
    for (int j = 0; j < 6; ++j)
        phaseTerm(PHASE_METRIC_FIRST + j, products[j] * G);
    globalTerm(GLOBAL_WAVELENGTH, F2 * TWO_THETA_PER_RADIAN * t / instrumentSettings().wavelength[0]);
    phaseTerm(PHASE_ASYMMETRY, F2);
}

}  // namespace

void ComputeStructureFactor(int r) {
    ReflectionList& list = reflectionList();
    InstrumentSettings& instrument = instrumentSettings();
    const int index = r - 1;
    const int ringRow = RingRow(r);
    auto& data = list.reflectionData[index];

    Reflection x;
    const ReflectionIndices indices = DecodeReflection(list.reflectionCode[index]);
    x.phase = indices.phase - 1;
    x.h = indices.h;
    x.k = indices.k;
    x.l = indices.l;
    x.hkl[0] = static_cast<float>(x.h);
    x.hkl[1] = static_cast<float>(x.k);
    x.hkl[2] = static_cast<float>(x.l);
    x.lambda = instrument.wavelength[indices.wavelength - 1];
    x.weight = instrument.wavelengthWeight[indices.wavelength - 1];
    const auto& value = phaseStructure().phaseValue[x.phase];

    // 1. Current-phase copies.
    for (int j = 0; j < 3; ++j) {
        instrument.currentPeakShape[j] = value[PHASE_SHAPE_FIRST + j];
        instrument.currentPeakShape[3 + j] = value[PHASE_RIGHT_SHAPE_FIRST + j];
    }
    instrument.currentStrainSize[0] = value[PHASE_FAULT_PROBABILITY];
    instrument.currentStrainSize[1] = value[PHASE_SIZE];
    list.reflectionFSquared[index] = 0.0f;

    // 2-4. 1/d^2, orientation, overall displacement.
    const float* metric = &value[PHASE_METRIC_FIRST];
    x.Q = MetricProduct(metric, x.hkl, x.hkl);
    const float PO = ComputeOrientation(x, metric);
    if (x.orientation)
        data[REFLECTION_ORIENTATION] = 1.0f;   // the factor enters |F|^2 instead
    x.s2 = x.Q / 4.0f;
    x.K = std::exp(-2.0f * value[PHASE_OVERALL_B] * x.s2) * PO;

    // 5-7. Position, mixing and widths.
    ComputePeak(x, data, ringRow);

    // 8-10. |F|^2 averaged over the Friedel pair, with its factors, and the phase angle.
    const int n = engineJob().jobType > 2 ? 0 : engineJob().refinedCount;
    static StructureSums sums;
    SumStructureFactor(x, n, sums);
    x.F2 = (sums.A * sums.A + sums.B * sums.B + sums.A2 * sums.A2 + sums.B2 * sums.B2) * x.weight * x.K;
    list.reflectionFSquared[index] = x.F2;
    list.reflectionPhaseAngle[index] = PhaseAngle(sums.A, sums.B);

    // 11. Derivative row, in a refinement.
    if (n <= 0)
        return;
    DerivativeRow row(n, PhaseRowLayout(x.phase, n, engineJob().profileFunction));
    AddAtomDerivatives(x, sums, row);
    AddPhaseAndGlobalDerivatives(x, row);
    row.Store(ringRow);
}

}  // namespace korvane::engine
