// Voigt width and stacking-fault shift, against hand-worked values.
#include "engine/peak_width.hpp"

#include <cmath>
#include <gtest/gtest.h>

#include "engine/engine_state.hpp"

using namespace korvane::engine;

namespace {

// A cubic phase 1 of edge 4 with the given width parameters.
void SetPhase(float u, float v, float w, float x, float y, std::array<float, 3> vector) {
    ZeroEngineData();
    auto& slots = phaseStructure().phaseValue[0];
    slots[PHASE_U] = u;
    slots[PHASE_U + 1] = v;
    slots[PHASE_U + 2] = w;
    for (int i = 0; i < 3; ++i)
        slots[PHASE_METRIC_FIRST + i] = 1.f / 16.f;
    slots[PHASE_SHAPE_FIRST] = x;
    slots[PHASE_SHAPE_FIRST + 1] = y;
    phaseStructure().halfWidthAnisotropy[0] = vector;
}

float Combine(float g, float l) {
    return (1.995f * g * g + 1.895f * g * l + l * l) / (1.995f * g + l);
}

}  // namespace

TEST(PeakWidth, VoigtWidthCombinesGaussianAndAnisotropicLorentzian) {
    const float t = 0.5f, secant = std::sqrt(1.25f);
    struct Case { int h, k, l; std::array<float, 3> vector; float x, y; float lorentz; };
    const Case cases[] = {
        {1, 0, 0, {0, 0, 1}, 0.1f, 0.2f, 0.1f * secant},            // perpendicular to v
        {0, 0, 2, {0, 0, 1}, 0.1f, 0.2f, 0.3f * secant},            // along v
        {1, 1, 0, {1, 0, 0}, 0.1f, 0.2f, (0.1f + 0.2f * std::sqrt(0.5f)) * secant},  // 45 degrees
        {0, 0, 0, {0, 0, 1}, 0.1f, 0.2f, 0.1f * secant},            // end of range: cos phi 0
        {0, 0, 2, {0, 0, 1}, 0.1f, 0.f, 0.1f * secant},             // Y = 0
        {0, 0, 2, {0, 0, 0}, 0.1f, 0.2f, 0.1f * secant},            // no anisotropy vector
    };
    for (const Case& c : cases) {
        SetPhase(0.04f, 0.f, 0.01f, c.x, c.y, c.vector);
        int clamped = -1;
        const float fwhm = ComputeVoigtFwhm(1, t, c.h, c.k, c.l, clamped);
        EXPECT_EQ(clamped, 0);
        EXPECT_NEAR(fwhm, Combine(std::sqrt(0.02f), c.lorentz), 1e-6) << c.h << c.k << c.l;
    }
    SetPhase(0.f, 0.f, 0.f, 0.f, 0.f, {0, 0, 1});   // clamped Gaussian, no Lorentzian
    int clamped = 0;
    EXPECT_NEAR(ComputeVoigtFwhm(1, t, 1, 1, 1, clamped), 0.01f, 1e-7);
    EXPECT_EQ(clamped, 1);
    SetPhase(0.f, 0.f, 1e-4f, 0.3f, 0.f, {0, 0, 1});  // at theta 0 the Lorentzian width is X
    EXPECT_NEAR(ComputeVoigtFwhm(1, 0.f, 1, 0, 0, clamped), Combine(0.01f, 0.3f), 1e-6);
}

TEST(PeakWidth, StackingFaultShiftsOnlyTheListedFamilies) {
    const float base = std::tan(40.f * 0.008726646f) * 15.79441f;
    struct Case { int h, k, l; float factor; };
    const Case cases[] = {
        {1, 1, 1, 0.25f}, {-1, 1, -1, 0.25f}, {0, -2, 0, -0.5f}, {2, 0, 2, 0.25f},
        {1, 3, 1, -0.09091f}, {2, 2, 2, -0.125f}, {0, 0, 4, 0.25f},
        {3, 3, 1, 0.f}, {4, 2, 0, 0.f}, {1, 1, 0, 0.f}, {3, 3, 3, 0.f},
    };
    for (const Case& c : cases) {
        float twoTheta = 40.f, perFault = 0.f;
        ComputeStackingFaultShift(twoTheta, perFault, c.h, c.k, c.l, 0.1f);
        EXPECT_NEAR(perFault, base * c.factor, 1e-6) << c.h << c.k << c.l;
        EXPECT_NEAR(twoTheta, 40.f + 0.1f * base * c.factor, 1e-5);
    }
    float twoTheta = 40.f, perFault = 0.f;   // no faults: no shift, still the derivative
    ComputeStackingFaultShift(twoTheta, perFault, 1, 1, 1, 0.f);
    EXPECT_EQ(twoTheta, 40.f);
    EXPECT_NEAR(perFault, base * 0.25f, 1e-6);
}
