// The pseudo-Voigt of a whole window in one vector loop against profile
// function 1 of EvaluateProfile, reflection by reflection: the value and
// every logarithmic derivative agree to rounding, across the peak, in the
// Gaussian tail down to where it vanishes (the derivatives are then 0) and
// in the Lorentzian tail, for pure Gaussians, pure Lorentzians and mixtures.
#include "engine/window_profiles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine_state.hpp"
#include "engine/profiles.hpp"

namespace korvane::engine {
namespace {

struct Reflection {
    float position, width, mixing;
};

struct Terms {
    float value, derivWidth, derivMixing, derivPosition;
};

// Profile function 1 for one reflection at twoTheta, the generic way.
Terms Generic(const Reflection& r, float twoTheta) {
    ProfileWork& work = profileWork();
    work = ProfileWork{};
    work.profileWidth = r.width;
    work.profileMixing = r.mixing;
    int error = 0;
    const float value = EvaluateProfile(1, twoTheta, r.position, 1.0f, 1.0f, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(work.profileDerivPosition, work.profileDerivPositionCell);
    return {value, work.profileDerivWidth, work.profileDerivMixing, work.profileDerivPosition};
}

TEST(WindowProfiles, PseudoVoigtOfAWindowIsProfileFunctionOne) {
    constexpr float TWO_THETA = 41.3f;
    // Distances in FWHM: the centre, the flanks, the Gaussian tail where
    // exp(-z^2) is still normal (4.5), where the value has vanished (5.2,
    // value x width below 1e-30) and where the Gaussian underflows (6.2),
    // and the far Lorentzian tail.
    const float distances[] = {0.0f, 0.2f, -0.2f, 0.5f, -1.0f, 2.0f, -3.0f, 4.5f, -5.2f, 6.2f, -20.0f};
    const float widths[] = {0.012f, 0.1f, 1.7f};
    const float mixings[] = {0.0f, 0.35f, 1.0f};
    std::vector<Reflection> window;
    for (float H : widths)
        for (float eta : mixings)
            for (float d : distances)
                window.push_back({TWO_THETA - d * H, H, eta});
    const int count = static_cast<int>(window.size());   // not a whole number of vectors
    std::vector<float> position, width, mixing;
    for (const Reflection& r : window) {
        position.push_back(r.position);
        width.push_back(r.width);
        mixing.push_back(r.mixing);
    }
    std::vector<float> value(count), derivWidth(count), derivMixing(count), derivPosition(count);
    EvaluatePseudoVoigtWindow(count, TWO_THETA, position.data(), width.data(), mixing.data(), value.data(),
                              derivWidth.data(), derivMixing.data(), derivPosition.data());

    int vanished = 0;
    for (int j = 0; j < count; ++j) {
        const Reflection& r = window[j];
        const Terms expected = Generic(r, TWO_THETA);
        const std::string where = "width " + std::to_string(r.width) + ", mixing " + std::to_string(r.mixing) +
                                  ", distance " + std::to_string((TWO_THETA - r.position) / r.width);
        // The exponentials may differ in their last place; a value near the
        // bottom of the float range by a subnormal step.
        EXPECT_NEAR(value[j], expected.value, 1e-6 * expected.value + 1e-37) << where;
        // Log-derivatives are of the order of 1 / width; the mixing
        // derivative is a difference of the two components over the value.
        const float scale = 1.0f / r.width;
        EXPECT_NEAR(derivWidth[j], expected.derivWidth, 1e-5 * (std::abs(expected.derivWidth) + scale)) << where;
        EXPECT_NEAR(derivPosition[j], expected.derivPosition, 1e-5 * (std::abs(expected.derivPosition) + scale))
            << where;
        EXPECT_NEAR(derivMixing[j], expected.derivMixing, 1e-5 * (std::abs(expected.derivMixing) + scale)) << where;
        if (expected.value * r.width < VANISHED_PROFILE_VALUE) {
            ++vanished;
            EXPECT_EQ(derivPosition[j], 0.0f) << where;
            EXPECT_EQ(derivMixing[j], 0.0f) << where;
            EXPECT_EQ(derivWidth[j], -1.0f / r.width) << where;
        }
    }
    EXPECT_EQ(vanished, 3 * 3);   // 5.2, 6.2 and 20 FWHM of the three pure Gaussians
}

}  // namespace
}  // namespace korvane::engine
