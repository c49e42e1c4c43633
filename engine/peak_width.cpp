// Voigt width and stacking-fault shift.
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
    std::array<int, 3> m = {std::abs(h), std::abs(k), std::abs(l)};
    std::sort(m.begin(), m.end(), [](int x, int y) { return x > y; });
    for (const FaultFamily& f : FAULT_FAMILIES)
        if (m[0] == f.a && m[1] == f.b && m[2] == f.c)
            return f.factor;
    return 0.f;
}

constexpr float DEGREES_PER_RADIAN = 57.29578f;

}  // namespace

bool HasSizeBroadening(int profileFunction) {
    return profileFunction != 3 && profileFunction != 5 && profileFunction != 9;
}

float ComputeSizeBroadening(float size, float lambda, float cosTheta) {
    return size * DEGREES_PER_RADIAN * lambda / cosTheta;
}

float ComputeVoigtFwhm(int phase, float tanTheta, int h, int k, int l, int& clamped) {
    const PhaseStructure& ph = phaseStructure();
    const auto& slots = ph.phaseValue[phase - 1];
    clamped = 0;
    float cos2Phi = 0.f;
    const float x = slots[PHASE_SHAPE_FIRST];
    const float y = slots[PHASE_SHAPE_FIRST + 1];
    if (y != 0.f) {
        const float hkl[3] = {float(h), float(k), float(l)};
        const auto& vector = ph.halfWidthAnisotropy[phase - 1];
        const float v[3] = {vector[0], vector[1], vector[2]};
        const float q = MetricProduct(slots, hkl, hkl);
        if (q != 0.f) {
            const float p = MetricProduct(slots, v, v);
            const float r = MetricProduct(slots, hkl, v);
            // A zero anisotropy vector has no direction: no anisotropic term.
            if (p * q > 0.f)
                cos2Phi = r * r / (p * q);
        }
    }
    const float lorentz = std::sqrt(tanTheta * tanTheta + 1.f) * (x + y * std::sqrt(cos2Phi));
    float gauss2 = slots[PHASE_U] * tanTheta * tanTheta + slots[PHASE_U + 1] * tanTheta +
                   slots[PHASE_U + 2];
    if (gauss2 < 1e-7f) {
        gauss2 = 1e-4f;
        clamped = 1;
    }
    const float gauss = std::sqrt(gauss2);
    return (1.995f * gauss * gauss + 1.895f * gauss * lorentz + lorentz * lorentz) /
           (1.995f * gauss + lorentz);
}

void ComputeStackingFaultShift(float& twoTheta, float& shiftPerFault, int h, int k, int l,
                               float faultProbability) {
    shiftPerFault = std::tan(twoTheta * 0.008726646f) * 15.79441f * FaultFactor(h, k, l);
    twoTheta += faultProbability * shiftPerFault;
}

}  // namespace korvane::engine
