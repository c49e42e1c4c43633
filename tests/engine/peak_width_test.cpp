// Voigt width and stacking-fault shift, against hand-worked values.
#include "engine/peak_width.hpp"

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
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

// The window of a Voigt profile holds the width of the profile it calculates:
// profiles 3 and 5 their Voigt width, profile 9 with a transparency
// asymmetry the Voigt width of twice its Gaussian width, the widest its
// profile becomes on its wider side, whatever the asymmetry, the peak base
// and the position; against the widths of
// tests/reference/make_window_width_reference.py.
TEST(PeakWidth, VoigtWindowHoldsTheWidestWidthOfTheProfile) {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/window_width_reference.txt");
    int count = 0;
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream fields(text);
        std::string name, bar;
        int profile = 0, hkl[3];
        float T, base, position, u, v, w, x, y, factor, expected;
        std::array<float, 3> vector;
        fields >> name >> profile >> T >> base >> position >> u >> v >> w >> x >> y >> vector[0] >> vector[1] >>
            vector[2] >> hkl[0] >> hkl[1] >> hkl[2] >> bar >> factor >> expected;
        ASSERT_TRUE(fields) << text;
        SetPhase(u, v, w, x, y, vector);
        engineJob().profileFunction = profile;
        instrumentSettings().peakBase = base;
        globalParameters().globalValue[GLOBAL_TRANSPARENCY_ASYMMETRY] = T;
        const float t = std::tan(position * 3.14159265f / 360.f);
        EXPECT_NEAR(ComputeVoigtWindowFwhm(1, t, hkl[0], hkl[1], hkl[2]), expected, 2e-6f * expected) << name;
        ++count;
    }
    EXPECT_EQ(count, 10);
}

// Drawn cases of profile 9: with a transparency asymmetry its window width
// is at least each of its Gaussian and Lorentzian widths (the window holds
// each to the peak base) and no more than their Voigt width (whose formula
// dips by up to 0.12 per cent below the Lorentzian width while the Gaussian
// one is below a twentieth of it: hence the tolerance), and it does not move
// when the asymmetry does, in size or sign.
TEST(PeakWidth, ProfileNineWindowsHoldEachWidthForDrawnWidths) {
    std::mt19937 random(67);
    auto draw = [&random](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (int n = 0; n < 400; ++n) {
        const float T = draw(-0.2f, 0.2f) * (n % 4 == 0 ? 10.f : n % 4 == 1 ? 0.01f : 1.f);
        const float position = draw(5.f, 150.f);
        const float u = draw(0.f, 0.2f), v = draw(-0.02f, 0.02f), w = draw(0.001f, 0.1f), x = draw(0.f, 1.5f);
        SetPhase(u, v, w, x, 0.f, {0, 0, 1});
        engineJob().profileFunction = 9;
        globalParameters().globalValue[GLOBAL_TRANSPARENCY_ASYMMETRY] = T;
        const float t = std::tan(position * 3.14159265f / 360.f);
        const float window = ComputeVoigtWindowFwhm(1, t, n % 3, n % 2, 1);
        const double radicand = u * t * t + v * t + w;
        const double gauss = std::sqrt(radicand < 1e-7 ? 1e-4 : radicand), lorentz = x * std::sqrt(1.0 + t * t);
        int clamped = 0;
        EXPECT_GE(window, gauss * (1 - 1e-6)) << n;
        EXPECT_GE(window, lorentz * (1 - 1e-6)) << n;
        EXPECT_LE(window, ComputeVoigtFwhm(1, t, n % 3, n % 2, 1, clamped) * (1 + 0.0015)) << n;
        globalParameters().globalValue[GLOBAL_TRANSPARENCY_ASYMMETRY] = T * draw(-10.f, 10.f);
        EXPECT_EQ(ComputeVoigtWindowFwhm(1, t, n % 3, n % 2, 1), window) << n;
    }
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
