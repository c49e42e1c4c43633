// Peak widths, the Voigt width and the stacking-fault shift.
#include "engine/peak_width.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

// 1/d^2 form of the phase's metric coefficients A..F for two index triples.
float MetricProduct(const std::array<float, PHASE_SLOTS>& slots, const float u[3], const float v[3]) {
    // The off-diagonal coefficients hold twice the cross products, hence the halves; the form is
    // symmetric in u and v. For a cubic cell A = B = C = 1/a², and u = v = 1 1 0 gives 2/a², which
    // is 1/d².
    const float* g = &slots[PHASE_METRIC_FIRST];
    return g[0] * u[0] * v[0] + g[1] * u[1] * v[1] + g[2] * u[2] * v[2] +
           g[3] * (u[1] * v[2] + u[2] * v[1]) / 2.f + g[4] * (u[0] * v[2] + u[2] * v[0]) / 2.f +
           g[5] * (u[0] * v[1] + u[1] * v[0]) / 2.f;
}

struct FaultFamily { int a, b, c; float factor; };

// Absolute indices, sorted in decreasing order, and their family factor.
constexpr std::array<FaultFamily, 6> FAULT_FAMILIES = {{
    {1, 1, 1, 0.25f},
    {2, 0, 0, -0.5f},
    {2, 2, 0, 0.25f},
    {3, 1, 1, -0.09091f},
    {2, 2, 2, -0.125f},
    {4, 0, 0, 0.25f},
}};

float FaultFactor(int h, int k, int l) {
    // Signs are dropped and the indices sorted high to low, so every sign and order matches its
    // family; 0 −2 2 becomes 2 2 0 and gets 0.25.
    std::array<int, 3> m = {std::abs(h), std::abs(k), std::abs(l)};
    std::sort(m.begin(), m.end(), [](int x, int y) { return x > y; });
    for (const FaultFamily& f : FAULT_FAMILIES)
        if (m[0] == f.a && m[1] == f.b && m[2] == f.c)
            return f.factor;
    // A reflection outside the six families has no stacking-fault shift.
    return 0.f;
}

constexpr float DEGREES_PER_RADIAN = 57.29578f;
constexpr float SMALLEST_RADICAND = 0.0001f;   // so that a root is at least 0.01
constexpr float SMALLEST_WIDTH = 0.01f;
constexpr float SMALLEST_VOIGT_GAUSS2 = 1e-7f;
constexpr float CLAMPED_VOIGT_GAUSS2 = 1e-4f;

}  // namespace

bool HasSizeBroadening(int profileFunction) { return !IsVoigtProfile(profileFunction); }

bool IsVoigtProfile(int profileFunction) {
    return profileFunction == 3 || profileFunction == 5 || profileFunction == 9;
}

float ComputeSizeBroadening(float size, float lambda, float cosTheta) {
    return size * DEGREES_PER_RADIAN * lambda / cosTheta;
}

WidthRoot ComputeWidthRoot(float u, float v, float w, float tanTheta) {
    const float radicand = u * tanTheta * tanTheta + v * tanTheta + w;
    if (radicand <= 0.0f) return {std::sqrt(SMALLEST_RADICAND), true};
    return {std::sqrt(radicand), false};
}

PeakWidth ComputePeakWidth(const std::array<float, 3>& uvw, float size, int profileFunction,
                           float tanTheta, float cosTheta, float lambda) {
    const WidthRoot r = ComputeWidthRoot(uvw[0], uvw[1], uvw[2], tanTheta);
    // Width and root start equal; root keeps the value before the size broadening is added.
    PeakWidth p{r.root, r.root, r.held, false};
    if (HasSizeBroadening(profileFunction)) p.width += ComputeSizeBroadening(size, lambda, cosTheta);
    // A negative size could take the width to 0 or below.
    if (p.width <= 0.0f) {
        p.width = SMALLEST_WIDTH;
        p.widthHeld = true;
    }
    return p;
}

namespace {

// The Gaussian width sqrt(U tan^2 + V tan + W) (a radicand below 1e-7 taken
// as 1e-4, clamped then 1) and the Lorentzian width (X + Y |cos phi|) /
// cos(theta) of a Voigt profile.
struct VoigtComponents {
    float gauss = 0, lorentz = 0;
    int clamped = 0;
};

VoigtComponents ComponentsOf(const std::array<float, 3>& uvw, float x, float y, float cos2Phi, float tanTheta) {
    VoigtComponents c;
    // sqrt(tan² + 1) is 1/cos(theta) and sqrt(cos2Phi) is |cos phi|. With X = 0.1, Y = 0 and theta
    // = 60 degrees (tan² = 3), the Lorentzian width is 0.1 × 2 = 0.2.
    c.lorentz = std::sqrt(tanTheta * tanTheta + 1.f) * (x + y * std::sqrt(cos2Phi));
    float gauss2 = uvw[0] * tanTheta * tanTheta + uvw[1] * tanTheta + uvw[2];
    if (gauss2 < SMALLEST_VOIGT_GAUSS2) {
        gauss2 = CLAMPED_VOIGT_GAUSS2;
        c.clamped = 1;
    }
    c.gauss = std::sqrt(gauss2);
    return c;
}

// The components for phase (1-based) and reflection h, k, l from the
// phase's slots.
VoigtComponents PhaseComponentsOf(int phase, float tanTheta, int h, int k, int l) {
    const PhaseStructure& ph = phaseStructure();
    const auto& slots = ph.phaseValue[phase - 1];
    float cos2Phi = 0.f;
    const float x = slots[PHASE_SHAPE_FIRST];
    const float y = slots[PHASE_SHAPE_FIRST + 1];
    // With Y = 0 the anisotropic term vanishes whatever phi is, so cos2Phi stays 0 and the metric
    // products are skipped.
    if (y != 0.f) {
        const float hkl[3] = {float(h), float(k), float(l)};
        const auto& vector = ph.halfWidthAnisotropy[phase - 1];
        const float v[3] = {vector[0], vector[1], vector[2]};
        const float q = MetricProduct(slots, hkl, hkl);
        // q is 0 for h k l = 0 0 0, which leaves the isotropic width.
        if (q != 0.f) {
            const float p = MetricProduct(slots, v, v);
            const float r = MetricProduct(slots, hkl, v);
            // A zero anisotropy vector has no direction: no anisotropic term.
            if (p * q > 0.f)
                cos2Phi = r * r / (p * q);
        }
    }
    const std::array<float, 3> uvw = {slots[PHASE_U], slots[PHASE_U + 1], slots[PHASE_U + 2]};
    return ComponentsOf(uvw, x, y, cos2Phi, tanTheta);
}

float Combined(const VoigtComponents& c, int& clamped) {
    clamped = c.clamped;
    const float gauss = c.gauss, lorentz = c.lorentz;
    // The formula reduces to gauss when lorentz is 0, and tends to lorentz as gauss goes to 0.
    // With gauss = lorentz = 1 it gives 4.89 / 2.995 ≈ 1.633. The clamp in ComponentsOf keeps
    // gauss above 0, so for a Lorentzian width of 0 or more the denominator stays positive.
    return (1.995f * gauss * gauss + 1.895f * gauss * lorentz + lorentz * lorentz) / (1.995f * gauss + lorentz);
}

}  // namespace

float CombineVoigtFwhm(const std::array<float, 3>& uvw, float x, float y, float cos2Phi,
                       float tanTheta, int& clamped) {
    return Combined(ComponentsOf(uvw, x, y, cos2Phi, tanTheta), clamped);
}

float ComputeVoigtFwhm(int phase, float tanTheta, int h, int k, int l, int& clamped) {
    return Combined(PhaseComponentsOf(phase, tanTheta, h, k, l), clamped);
}

float ComputeVoigtWindowFwhm(int phase, float tanTheta, int h, int k, int l) {
    const VoigtComponents c = PhaseComponentsOf(phase, tanTheta, h, k, l);
    if (engineJob().profileFunction == 9 && globalParameters().globalValue[GLOBAL_TRANSPARENCY_ASYMMETRY] != 0.f)
        return std::max(c.gauss, c.lorentz);
    // The window width does not report the clamp.
    int clamped = 0;
    return Combined(c, clamped);
}

float ComputeIsotropicFwhm(const PhaseWidthRecords& phase, int profileFunction, bool right,
                           float twoTheta, float lambda) {
    // Two-theta in degrees, halved and converted to theta in radians.
    const float theta = twoTheta * 0.5f / DEGREES_PER_RADIAN;
    const float tanTheta = std::tan(theta);
    if (IsVoigtProfile(profileFunction)) {
        int clamped = 0;
        // The Voigt width uses only the left U, V, W and X, Y, with cos phi = 0; right and size
        // play no part.
        return CombineVoigtFwhm(phase.left, phase.x, phase.y, 0.0f, tanTheta, clamped);
    }
    return ComputePeakWidth(right ? phase.right : phase.left, phase.size, profileFunction, tanTheta,
                            std::cos(theta), lambda).width;
}

void ComputeStackingFaultShift(float& twoTheta, float& shiftPerFault, int h, int k, int l,
                               float faultProbability) {
    // 0.008726646 is pi/360, which turns two-theta in degrees into theta in radians. Families with
    // a factor of 0 give no shift.
    shiftPerFault = std::tan(twoTheta * 0.008726646f) * 15.79441f * FaultFactor(h, k, l);
    // twoTheta moves in place, linearly in the fault probability; shiftPerFault is its rate of
    // change with that probability.
    twoTheta += faultProbability * shiftPerFault;
}

}  // namespace korvane::engine
