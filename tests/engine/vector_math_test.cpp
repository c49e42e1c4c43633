// The vectorisable exp, sin and cos against the library's in double
// precision, in units in the last place of the float result, over the ranges
// the engine uses them on: exp down to where the Gaussian of a profile
// underflows, sin and cos of the phase angles of structure factors.
#include "engine/vector_math.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace korvane::engine {
namespace {

// The spacing of floats at the float nearest to exact (subnormals included).
double Ulp(double exact) {
    const float nearest = static_cast<float>(exact);
    if (std::abs(nearest) < 1.17549435e-38f)
        return std::ldexp(1.0, -149);
    int exponent = 0;
    std::frexp(static_cast<double>(nearest), &exponent);
    return std::ldexp(1.0, exponent - 24);
}

double UlpError(float value, double exact) { return std::abs(value - exact) / Ulp(exact); }

// Floats from low to high, every step-th one by bit pattern (both signs).
std::vector<float> Floats(float low, float high, std::uint32_t step) {
    std::vector<float> xs;
    for (float x = low; x <= high;) {
        xs.push_back(x);
        if (x == 0.0f) {
            x = std::bit_cast<float>(step);
            continue;
        }
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
        const float next = std::bit_cast<float>(x < 0.0f ? bits - step : bits + step);
        x = (x < 0.0f && next > 0.0f) ? 0.0f : next;
    }
    return xs;
}

TEST(VectorMath, ExpWithinTwoUlpDownToUnderflow) {
    struct Case {
        const char* what;
        float x;
    };
    const Case cases[] = {
        {"zero", 0.0f},
        {"Gaussian at half height", -0.6931472f},
        {"smallest normal result", -87.336544f},
        {"subnormal results", -95.5f},
        {"last subnormal", -103.27893f},
        {"rounds to zero", -103.97282f},
        {"the profiles' underflow bound", -104.0f},
        {"far below", -300.0f},
        {"largest finite result", 88.72283f},
    };
    double worst = 0.0;
    for (const Case& c : cases) {
        const double exact = std::exp(static_cast<double>(c.x));
        EXPECT_LE(UlpError(ExpFloat(c.x), exact), 2.0) << c.what << ": " << c.x;
        worst = std::max(worst, UlpError(ExpFloat(c.x), exact));
    }
    EXPECT_EQ(ExpFloat(0.0f), 1.0f);
    EXPECT_EQ(ExpFloat(-104.0f), 0.0f);
    EXPECT_TRUE(std::isinf(ExpFloat(89.0f)));
    // Every 997th float of the range (about two million arguments).
    for (float x : Floats(-104.0f, 88.0f, 997)) {
        const double error = UlpError(ExpFloat(x), std::exp(static_cast<double>(x)));
        ASSERT_LE(error, 2.0) << "x = " << x;
        worst = std::max(worst, error);
    }
    RecordProperty("worst_ulp", std::to_string(worst));
}

TEST(VectorMath, SinCosWithinTwoUlpOverTheirRange) {
    std::vector<float> xs = Floats(-SINCOS_RANGE, SINCOS_RANGE, 1999);
    // The floats nearest to multiples of pi/2, where the reduction cancels.
    for (int k = -4095; k <= 4095; ++k) {
        const float x = static_cast<float>(k * (M_PI / 2.0));
        if (std::abs(x) <= SINCOS_RANGE)
            for (float y : {std::nextafter(x, -1e9f), x, std::nextafter(x, 1e9f)})
                xs.push_back(y);
    }
    for (float x : {1e-20f, 1e-40f, -3e-8f, 0.7853982f, SINCOS_RANGE, -SINCOS_RANGE})
        xs.push_back(x);
    double worstSin = 0.0, worstCos = 0.0;
    for (float x : xs) {
        float s = 0.0f, c = 0.0f;
        SinCosFloat(x, s, c);
        const double sinError = UlpError(s, std::sin(static_cast<double>(x)));
        const double cosError = UlpError(c, std::cos(static_cast<double>(x)));
        ASSERT_LE(sinError, 2.0) << "sin " << x;
        ASSERT_LE(cosError, 2.0) << "cos " << x;
        worstSin = std::max(worstSin, sinError);
        worstCos = std::max(worstCos, cosError);
    }
    RecordProperty("worst_sin_ulp", std::to_string(worstSin));
    RecordProperty("worst_cos_ulp", std::to_string(worstCos));
}

}  // namespace
}  // namespace korvane::engine
