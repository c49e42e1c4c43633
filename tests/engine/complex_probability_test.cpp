// Tests of w(z): agreement with scipy's wofz over the plane, symmetry, the
// asymptote, and continuity across the borders where methods are blended.
#include "engine/complex_probability.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>

namespace korvane::engine {
namespace {

std::complex<double> W(float x, float y) {
    float K = 0.0f, L = 0.0f;
    ComplexProbabilityFunction(x, y, K, L);
    return {K, L};
}

// Measured worst |w - wofz| over x in [-30, 30], y in [0, 30]: 1.5e-7 (the
// series stop at terms of 1e-7; single-precision results add 6e-8 relative).
constexpr double WOFZ_TOLERANCE = 3e-7;

TEST(ComplexProbability, AgreesWithScipyWofz) {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/wofz_reference.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int count = 0;
    double worst = 0.0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        double x, y, re, im;
        fields >> x >> y >> re >> im;
        const std::complex<double> expected(re, im);
        const double error = std::abs(W(static_cast<float>(x), static_cast<float>(y)) - expected);
        worst = std::max(worst, error);
        EXPECT_LE(error, WOFZ_TOLERANCE) << "at x = " << x << ", y = " << y;
        ++count;
    }
    EXPECT_GT(count, 3000);
    RecordProperty("worst_error", std::to_string(worst));
}

TEST(ComplexProbability, OriginSymmetryAndAsymptote) {
    EXPECT_EQ(W(0.0f, 0.0f), std::complex<double>(1.0, 0.0));
    for (float x : {0.3f, 1.0f, 2.2f, 4.0f, 5.9f, 9.0f})
        for (float y : {0.05f, 0.8f, 1.4f, 3.0f}) {
            EXPECT_EQ(W(-x, y).real(), W(x, y).real());
            EXPECT_EQ(W(-x, y).imag(), -W(x, y).imag());
        }
    // Far out w(z) -> i / (sqrt(pi) z) (1 + 1 / (2 z^2)).
    for (std::complex<double> z : {std::complex<double>(40.0, 5.0), {3.0, 60.0}, {-50.0, 50.0}}) {
        const std::complex<double> asymptote =
            std::complex<double>(0.0, 1.0 / std::sqrt(M_PI)) / z * (1.0 + 0.5 / (z * z));
        EXPECT_LT(std::abs(W(z.real(), z.imag()) - asymptote), 1e-5 * std::abs(asymptote));
    }
}

TEST(ComplexProbability, LowerHalfPlaneByReflection) {
    // w(conj z) = conj(2 exp(-z^2) - w(z)) ties the lower half plane to the upper.
    for (std::complex<double> z : {std::complex<double>(0.4, 0.5), {1.7, 1.2}, {-2.5, 0.9}}) {
        const std::complex<double> upper = W(z.real(), z.imag());
        const std::complex<double> expected = std::conj(2.0 * std::exp(-z * z) - upper);
        EXPECT_LT(std::abs(W(z.real(), -z.imag()) - expected), 1e-5);
    }
}

// Second difference across a border: a smooth w gives about w'' step^2, a
// jump of size J at the border shows as J.
double SecondDifference(double x, double y, double dx, double dy) {
    auto at = [](double u, double v) { return W(static_cast<float>(u), static_cast<float>(v)); };
    return std::abs(at(x - dx, y - dy) - 2.0 * at(x, y) + at(x + dx, y + dy));
}

TEST(ComplexProbability, ContinuousAcrossRegionBorders) {
    constexpr double step = 1e-4;
    constexpr double tolerance = 5e-7;
    for (double r : {0.9, 1.1, 3.9, 4.1, 5.8, 6.2})
        for (double angle : {0.0, 0.4, 0.8, 1.2, 1.5}) {
            const double c = std::cos(angle), s = std::sin(angle);
            EXPECT_LT(SecondDifference(r * c, r * s, step * c, step * s), tolerance)
                << "r = " << r << ", angle = " << angle;
        }
    for (double b : {1.3, 1.5, 1.8, 2.0, 2.5, 2.7, 3.75, 3.85})
        for (double a : {0.0, 0.5, 1.0, 1.6}) {
            if (std::hypot(a, b) < 3.9) {
                EXPECT_LT(SecondDifference(a, b, 0.0, step), tolerance) << "a = " << a << ", b = " << b;
            }
        }
}

}  // namespace
}  // namespace korvane::engine
