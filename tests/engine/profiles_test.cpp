// Tests of the profile functions: unit area, agreement with scipy's Voigt
// profile and with a direct axial-divergence convolution, the special cases
// that reduce to one another, and the logarithmic derivatives against finite
// differences of the value.
#include "engine/profiles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/base/file_slots.hpp"
#include "engine/axial_divergence.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

struct Peak {
    float width = 0.1f, mixing = 0.5f, asymmetry = 0.0f, tanTheta = 0.3f;
    float widthRight = 0.1f, mixingRight = 0.5f, axial1 = 0.0f, axial2 = 0.0f;
};

void Load(const Peak& peak) {
    ProfileWork& w = profileWork();
    w = ProfileWork{};
    w.profileWidth = peak.width;
    w.profileMixing = peak.mixing;
    w.profileAsymmetry = peak.asymmetry;
    w.profileTanTheta = peak.tanTheta;
    w.profileWidthRight = peak.widthRight;
    w.profileMixingRight = peak.mixingRight;
    w.axialRatio1 = peak.axial1;
    w.axialRatio2 = peak.axial2;
}

double Value(int code, const Peak& peak, double delta, double position = 30.0,
             float widthFactor = 1.0f) {
    Load(peak);
    int error = 0;
    const float v = EvaluateProfile(code, static_cast<float>(position + delta),
                                    static_cast<float>(position), 1.0f, widthFactor, error);
    EXPECT_EQ(error, 0);
    return v;
}

// Area by Simpson's rule over +-span around the peak, in double.
double Area(int code, const Peak& peak, double span, int intervals) {
    const double h = 2.0 * span / intervals;
    double sum = 0.0;
    for (int i = 0; i <= intervals; ++i) {
        const double weight = (i == 0 || i == intervals) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        sum += weight * Value(code, peak, -span + i * h);
    }
    return sum * h / 3.0;
}

TEST(GammaFunction, PolynomialApproximationAndLimits) {
    EXPECT_EQ(GammaFunction(1.0f), 1.0f);
    EXPECT_EQ(GammaFunction(60.0f), 100.0f);
    EXPECT_EQ(GammaFunction(0.0f), 1e-6f);
    EXPECT_EQ(GammaFunction(-2.0f), 1e-6f);
    EXPECT_NEAR(GammaFunction(0.5f), 1.7725f, 1e-4f);
    // The polynomial on [1, 2] is good to about 3e-7 relative.
    for (float a : {0.1f, 0.6f, 1.37f, 2.0f, 3.7f, 7.25f, 20.5f, -0.5f, -2.3f})
        EXPECT_NEAR(GammaFunction(a) / std::tgamma(a), 1.0, 2e-6) << "a = " << a;
}

TEST(Profiles, EveryCodeHasUnitArea) {
    // Integrated over +-N FWHM; a Lorentzian component leaves about
    // eta / (pi N) outside, and the Pearson VII tails fall as |x|^-2m.
    struct Case {
        int code;
        Peak peak;
        double span;        // degrees either side
        double expected;    // area inside the span
        double tolerance;
    };
    const double lorentzInside = 2.0 / M_PI * std::atan(2.0 * 200.0);   // +-200 FWHM
    // Voigt codes: Lorentzian FWHM 0.05 / cos(theta) over +-8 degrees (beyond
    // that the 1e-5 floor of K would add area).
    const double voigtInside = 2.0 / M_PI * std::atan(2.0 * 8.0 / (0.05 * std::sqrt(1.09)));
    const Case cases[] = {
        {1, {0.1f, 0.0f}, 1.0, 1.0, 1e-5},
        {1, {0.1f, 0.4f}, 20.0, 1.0 - 0.4 * (1.0 - lorentzInside), 1e-4},
        {8, {0.1f, 1.0f}, 20.0, lorentzInside, 1e-4},
        {2, {0.1f, 1.0f}, 20.0, lorentzInside, 1e-4},        // m = 1: a Lorentzian
        {2, {0.1f, 2.5f}, 5.0, 1.0, 1e-4},
        {2, {0.1f, 8.0f}, 2.0, 1.0, 1e-4},
        {3, {0.1f, 0.05f, 0.0f, 0.3f}, 8.0, voigtInside, 1e-4},
        {9, {0.1f, 0.05f, 0.0f, 0.3f}, 8.0, voigtInside, 1e-4},
        {4, {0.1f, 0.0f, 0.05f, 0.3f}, 1.5, 1.0, 1e-5},
        {5, {0.1f, 0.05f, 0.05f, 0.3f}, 8.0, voigtInside, 1e-4},
        {6, {0.1f, 0.0f, 0.0f, 0.3f, 0.16f, 0.0f}, 1.5, 1.0, 1e-5},
        {6, {0.08f, 0.0f, 0.0f, 0.3f, 0.05f, 0.0f}, 1.5, 1.0, 1e-5},
        {7, {0.1f, 0.0f, 0.0f, 0.3f, 0.1f, 0.0f, 0.02f, 0.03f}, 3.0, 1.0, 2e-3},
    };
    for (const Case& c : cases) {
        const int intervals = static_cast<int>(c.span / 0.001) * 2;
        EXPECT_NEAR(Area(c.code, c.peak, c.span, intervals), c.expected, c.tolerance)
            << "code " << c.code << ", mixing " << c.peak.mixing;
    }
}

TEST(Profiles, PeakHeightsAndReductions) {
    EXPECT_FLOAT_EQ(Value(1, {0.2f, 0.0f}, 0.0), 0.93943727f / 0.2f);
    EXPECT_FLOAT_EQ(Value(1, {0.2f, 1.0f}, 0.0), 0.63661975f / 0.2f);
    // Split profile: both halves meet at the peak.
    const Peak split{0.1f, 0.2f, 0.0f, 0.3f, 0.16f, 0.7f};
    EXPECT_NEAR(Value(6, split, 0.0), Value(6, split, 1e-6), 1e-4);
    // Pearson VII: m = 1 is a Lorentzian, large m approaches a Gaussian.
    for (double delta : {0.0, 0.03, 0.1, 0.4}) {
        EXPECT_NEAR(Value(2, {0.1f, 1.0f}, delta), Value(1, {0.1f, 1.0f}, delta), 1e-5 * Value(1, {0.1f, 1.0f}, 0.0));
        EXPECT_NEAR(Value(2, {0.1f, 20.0f}, delta), Value(1, {0.1f, 0.0f}, delta), 0.02 * Value(1, {0.1f, 0.0f}, 0.0));
    }
}

TEST(Profiles, ReducedCasesMatchTheirPlainForms) {
    // code 4 with A = 0 is code 1, code 5 with A = 0 is code 3, code 9 with
    // width factor 1 is code 3, code 7 with both ratios 0 is code 1.
    struct Pair { int code, plain; Peak peak; };
    const Pair pairs[] = {
        {4, 1, {0.12f, 0.35f, 0.0f, 0.4f}},
        {5, 3, {0.12f, 0.05f, 0.0f, 0.4f}},
        {9, 3, {0.12f, 0.05f, 0.3f, 0.4f}},
        {7, 1, {0.12f, 0.35f, 0.0f, 0.4f}},
    };
    for (const Pair& p : pairs)
        for (double delta : {-0.3, -0.05, 0.0, 0.02, 0.2}) {
            const double plain = Value(p.plain, p.peak, delta);
            const ProfileWork plainWork = profileWork();
            EXPECT_NEAR(Value(p.code, p.peak, delta), plain, 2e-6 * plain) << p.code;
            const ProfileWork& w = profileWork();
            EXPECT_NEAR(w.profileDerivWidth, plainWork.profileDerivWidth, 1e-3 * std::abs(plainWork.profileDerivWidth) + 1e-3);
            EXPECT_NEAR(w.profileDerivMixing, plainWork.profileDerivMixing, 1e-3 * std::abs(plainWork.profileDerivMixing) + 1e-3);
            EXPECT_NEAR(w.profileDerivPosition, plainWork.profileDerivPosition, 1e-3 * std::abs(plainWork.profileDerivPosition) + 1e-3);
        }
}

struct ReferenceLine {
    std::string kind;
    std::vector<double> numbers;
};

std::vector<ReferenceLine> ReadReference() {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/profile_reference.txt");
    std::vector<ReferenceLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream fields(text);
        ReferenceLine line;
        fields >> line.kind;
        for (double x; fields >> x;)
            line.numbers.push_back(x);
        lines.push_back(line);
    }
    return lines;
}

TEST(Profiles, VoigtCodesAgreeWithScipyVoigtProfile) {
    int count = 0;
    for (const ReferenceLine& line : ReadReference()) {
        if (line.kind != "voigt")
            continue;
        const double delta = line.numbers[0], expected = line.numbers[4];
        const Peak peak{static_cast<float>(line.numbers[1]), static_cast<float>(line.numbers[2]), 0.0f,
                        static_cast<float>(line.numbers[3])};
        // Single precision and the 1e-7 limit of w(z)'s series.
        const double tolerance = 2e-6 * expected + 3e-7 / peak.width;
        // (A peak at 0 keeps Delta exact in single precision.)
        EXPECT_NEAR(Value(3, peak, delta, 0.0), expected, tolerance) << "delta " << delta;
        EXPECT_NEAR(Value(5, peak, delta, 0.0), expected, tolerance) << "delta " << delta;
        EXPECT_NEAR(Value(9, peak, delta, 0.0), expected, tolerance) << "delta " << delta;
        ++count;
    }
    EXPECT_EQ(count, 28);
}

TEST(AxialDivergence, AgreesWithDirectConvolution) {
    // The quadrature on the rule chosen for the range against adaptive
    // integration of the same weight function (which has a 1/sqrt singularity
    // at P). Measured worst: 0.4% of 1/H below 90 degrees; 1.3% at 130
    // degrees, where the narrow range gets the 3-node rule.
    int count = 0;
    for (const ReferenceLine& line : ReadReference()) {
        if (line.kind != "axial")
            continue;
        const auto& n = line.numbers;
        const Peak peak{static_cast<float>(n[1]), static_cast<float>(n[0]), 0.0f, 0.3f,
                        0.1f, 0.0f, static_cast<float>(n[2]), static_cast<float>(n[3])};
        const double peakHeight = 1.0 / n[1];
        const double tolerance = (n[5] < 90.0 ? 0.005 : 0.015) * peakHeight;
        EXPECT_NEAR(Value(7, peak, n[4] - n[5], n[5]), n[6], tolerance)
            << "2theta " << n[4] << ", P " << n[5];
        ++count;
    }
    EXPECT_EQ(count, 35);   // the last peak with one ratio 0
}

TEST(AxialDivergence, GaussLegendreTablesIntegratePolynomials) {
    int expectedOffset = 0;
    for (int rule = 0; rule < GAUSS_LEGENDRE_RULES; ++rule) {
        EXPECT_EQ(GaussLegendreOffset(rule), expectedOffset);
        expectedOffset += GAUSS_LEGENDRE_POINTS[rule] / 2;
        const auto nodes = GaussLegendreNodes(rule);
        const auto weights = GaussLegendreWeights(rule);
        // The positive half of an N-point rule integrates u^(2k) over [0, 1]
        // exactly for 2k < 2N.
        for (int k : {0, 1, 2}) {
            double sum = 0.0;
            for (std::size_t j = 0; j < nodes.size(); ++j)
                sum += weights[j] * std::pow(nodes[j], 2 * k);
            EXPECT_NEAR(sum, 1.0 / (2 * k + 1), 2e-6) << "N = " << GAUSS_LEGENDRE_POINTS[rule];
        }
    }
    EXPECT_EQ(expectedOffset, GAUSS_LEGENDRE_ENTRIES);
    EXPECT_EQ(GAUSS_LEGENDRE_POINTS[ChooseGaussLegendreRule(-3.0f)], 6);
    EXPECT_EQ(GAUSS_LEGENDRE_POINTS[ChooseGaussLegendreRule(0.1f)], 40);
    EXPECT_EQ(GAUSS_LEGENDRE_POINTS[ChooseGaussLegendreRule(0.6f)], 300);
    EXPECT_EQ(GAUSS_LEGENDRE_POINTS[ChooseGaussLegendreRule(30.0f)], 1000);
    // Ranges beyond every int, or not a number, take the last rule.
    for (float range : {1e30f, HUGE_VALF, std::nanf("")})
        EXPECT_EQ(ChooseGaussLegendreRule(range), GAUSS_LEGENDRE_RULES - 1) << range;
}

// Central difference of ln V when set(h) moves one input by h.
double LogSlope(const std::function<double(double)>& valueAt, double h) {
    return (std::log(valueAt(h)) - std::log(valueAt(-h))) / (2.0 * h);
}

TEST(Profiles, LogarithmicDerivativesAgreeWithFiniteDifferences) {
    struct Case { int code; Peak peak; };
    const Case cases[] = {
        {1, {0.1f, 0.3f, 0.0f, 0.4f}},
        {8, {0.1f, 0.8f, 0.0f, 0.4f}},
        {2, {0.1f, 1.6f, 0.0f, 0.4f}},
        {3, {0.1f, 0.04f, 0.0f, 0.4f}},
        {4, {0.1f, 0.3f, 0.08f, 0.4f}},
        {5, {0.1f, 0.04f, 0.08f, 0.4f}},
        {7, {0.1f, 0.3f, 0.0f, 0.4f, 0.1f, 0.0f, 0.02f, 0.03f}},
    };
    for (const Case& c : cases)
        for (double delta : {-0.12, -0.04, 0.015, 0.07}) {
            Value(c.code, c.peak, delta);
            const ProfileWork d = profileWork();
            auto with = [&](auto change) {
                return [&, change](double h) { Peak p = c.peak; change(p, h); return Value(c.code, p, delta); };
            };
            const double width = LogSlope(with([](Peak& p, double h) { p.width += h; }), 1e-3);
            const double position = LogSlope([&](double h) { return Value(c.code, c.peak, delta - h, 30.0 + h); }, 1e-3);
            const std::string where = "code " + std::to_string(c.code) + ", delta " + std::to_string(delta);
            EXPECT_NEAR(d.profileDerivWidth, width, 0.01 * std::abs(width) + 0.05) << where;
            EXPECT_NEAR(d.profileDerivPosition, position, 0.01 * std::abs(position) + 0.05) << where;
            if (c.code != 2) {   // the Pearson exponent is checked below
                const double mixing = LogSlope(with([](Peak& p, double h) { p.mixing += h; }), c.code == 3 || c.code == 5 ? 1e-4 : 1e-3);
                EXPECT_NEAR(d.profileDerivMixing, mixing, 0.01 * std::abs(mixing) + 0.05) << where;
            }
            if (c.code == 4 || c.code == 5) {
                const double asymmetry = LogSlope(with([](Peak& p, double h) { p.asymmetry += h; }), 1e-3);
                EXPECT_NEAR(d.profileDerivAsymmetry, asymmetry, 0.01 * std::abs(asymmetry) + 0.05) << where;
                // The cell form adds the change of c = cot(2 theta) with the position.
                const float c2 = std::pow((1.0f - c.peak.tanTheta * c.peak.tanTheta) / (2.0f * c.peak.tanTheta), 2.0f);
                EXPECT_NEAR(d.profileDerivPositionCell,
                            position - c.peak.asymmetry * asymmetry * (c2 + 1.0f) / std::sqrt(c2),
                            0.01 * std::abs(position) + 0.05) << where;
            } else {
                EXPECT_EQ(d.profileDerivPositionCell, d.profileDerivPosition);
                EXPECT_EQ(d.profileDerivAsymmetry, 0.0f);
            }
        }
}

TEST(Profiles, PearsonExponentDerivativeLeavesOutTheNormalisation) {
    // The derivative is that of -m ln D alone: ln V with the normalising
    // factor of the unchanged m held fixed.
    for (double m : {0.8, 1.5, 4.0})
        for (double delta : {0.0, 0.05, 0.2}) {
            const Peak peak{0.1f, static_cast<float>(m)};
            const double v0 = Value(2, peak, delta);
            const double expected = LogSlope([&](double h) {
                const double norm = Value(2, {0.1f, static_cast<float>(m + h)}, 0.0) / Value(2, peak, 0.0);
                return Value(2, {0.1f, static_cast<float>(m + h)}, delta) / norm;
            }, 1e-3);
            Value(2, peak, delta);
            EXPECT_NEAR(profileWork().profileDerivMixing, expected, 2e-3 * std::abs(expected) + 2e-3) << m;
            (void)v0;
        }
}

TEST(Profiles, SplitDerivativesAreThoseOfTheWholeProfile) {
    // Unequal halves: the scales of both halves depend on all four peak
    // quantities, so every point has derivatives with respect to both sides.
    const Peak split{0.1f, 0.2f, 0.0f, 0.3f, 0.16f, 0.7f};
    auto with = [&](double delta, auto change) {
        return [&, delta, change](double h) { Peak p = split; change(p, h); return Value(6, p, delta); };
    };
    for (double delta : {-0.08, -0.02, 0.03, 0.1}) {
        Value(6, split, delta);
        const ProfileWork d = profileWork();
        const std::string where = "delta " + std::to_string(delta);
        const struct { float derivative; double expected; } checks[] = {
            {d.profileDerivWidth, LogSlope(with(delta, [](Peak& p, double h) { p.width += h; }), 1e-4)},
            {d.profileDerivMixing, LogSlope(with(delta, [](Peak& p, double h) { p.mixing += h; }), 1e-3)},
            {d.profileDerivWidthRight, LogSlope(with(delta, [](Peak& p, double h) { p.widthRight += h; }), 1e-4)},
            {d.profileDerivMixingRight, LogSlope(with(delta, [](Peak& p, double h) { p.mixingRight += h; }), 1e-3)},
            {d.profileDerivPosition, LogSlope([&](double h) { return Value(6, split, delta - h, 30.0 + h); }, 5e-3)},
        };
        for (const auto& c : checks)
            EXPECT_NEAR(c.derivative, c.expected, 2e-3 * std::abs(c.expected) + 2e-3) << where;
        EXPECT_EQ(d.profileDerivPositionCell, d.profileDerivPosition);
    }
}

TEST(Profiles, GaussianTailsKeepFiniteDerivatives) {
    // Pure Gaussians (eta = 0) far from the peak, where the value nears the
    // bottom of the float range. Every derivative stays finite, and where the
    // value has not vanished (V H >= 1e-30) each is the derivative of ln V.
    // V is linear in the mixing, and a step of it either way can leave ln V
    // undefined in a Gaussian's tail, so the mixing is checked through the
    // central difference of V itself. Steps are relative to the width and not
    // too small: far out, the float rounding of z is magnified by 2 z^2 in
    // exp(-z^2).
    using Change = std::function<void(Peak&, double)>;
    struct Quantity { const char* name; float ProfileWork::*derivative; Change change; double step; bool linear; };
    const Quantity quantities[] = {
        {"width", &ProfileWork::profileDerivWidth, [](Peak& p, double h) { p.width += h; }, 1e-4, false},
        {"mixing", &ProfileWork::profileDerivMixing, [](Peak& p, double h) { p.mixing += h; }, 1e-3, true},
        {"asymmetry", &ProfileWork::profileDerivAsymmetry, [](Peak& p, double h) { p.asymmetry += h; }, 2e-3, false},
        {"right width", &ProfileWork::profileDerivWidthRight, [](Peak& p, double h) { p.widthRight += h; }, 1e-4, false},
        {"right mixing", &ProfileWork::profileDerivMixingRight, [](Peak& p, double h) { p.mixingRight += h; }, 1e-3, true},
    };
    int checked = 0;
    for (int code : {1, 4, 6, 7, 8})
        for (float H : {0.1f, 0.02f})
            for (double fwhm : {4.0, 5.5, 5.8, 6.0, 6.5})
                for (double side : {-1.0, 1.0}) {
                    Peak peak{H, 0.0f, code == 4 ? 0.02f : 0.0f, 0.4f, H, 0.0f, 0.02f, 0.03f};
                    const double delta = side * fwhm * H;
                    const double V = Value(code, peak, delta);
                    const ProfileWork d = profileWork();
                    const std::string where = "code " + std::to_string(code) + ", H " + std::to_string(H) +
                                              ", " + std::to_string(side * fwhm) + " FWHM";
                    for (float value : {d.profileDerivWidth, d.profileDerivMixing, d.profileDerivAsymmetry,
                                        d.profileDerivPosition, d.profileDerivPositionCell,
                                        d.profileDerivWidthRight, d.profileDerivMixingRight,
                                        d.profileDerivAxial1, d.profileDerivAxial2})
                        EXPECT_TRUE(std::isfinite(value)) << where;
                    if (V * H < VANISHED_PROFILE_VALUE)
                        continue;
                    ++checked;
                    auto at = [&](const Change& change, double h) { Peak p = peak; change(p, h); return Value(code, p, delta); };
                    for (const Quantity& q : quantities) {
                        if ((q.change == nullptr) || (code != 4 && q.derivative == &ProfileWork::profileDerivAsymmetry) ||
                            (code != 6 && (q.derivative == &ProfileWork::profileDerivWidthRight ||
                                           q.derivative == &ProfileWork::profileDerivMixingRight)))
                            continue;
                        const double h = q.linear ? q.step : q.step * H;
                        const double expected = q.linear
                            ? (at(q.change, h) - at(q.change, -h)) / (2.0 * h) / V
                            : LogSlope([&](double x) { return at(q.change, x); }, h);
                        EXPECT_NEAR(d.*q.derivative, expected, 5e-3 * std::abs(expected) + 1e-3 / H)
                            << where << ", " << q.name;
                    }
                    // The position derivative is minus the slope in two-theta (for
                    // code 7 with the weight function held, by design). ln V is
                    // close to quadratic there, so a step of a twentieth of the
                    // width is fine and well above the float spacing near 30 degrees.
                    const double position =
                        -LogSlope([&](double x) { return Value(code, peak, delta + x); }, 0.05 * H);
                    EXPECT_NEAR(d.profileDerivPosition, position, 5e-3 * std::abs(position) + 1e-3 / H)
                        << where << ", position";
                }
    EXPECT_GT(checked, 20);   // the 4 FWHM points and the axial tails at least
}

TEST(AxialDivergence, PositionDerivativeIsMinusTheSlopeInTwoTheta) {
    // The weight function is held fixed, so dV/dP = -dV/d(2 theta).
    for (double offset : {-0.3, -0.08, 0.0, 0.05}) {
        float dP, dH, deta, dR1, dR2;
        auto at = [&](double t) {
            return AxialDivergenceProfile(0.4f, 0.1f, 0.02f, 0.03f, static_cast<float>(t), 25.0f, dP, dH, deta, dR1, dR2, 1);
        };
        const double slope = (at(25.0 + offset + 1e-3) - at(25.0 + offset - 1e-3)) / 2e-3;
        at(25.0 + offset);
        EXPECT_NEAR(dP, -slope, 0.01 * std::abs(slope) + 0.05) << offset;
        EXPECT_EQ(dR1, 0.0f);
        EXPECT_EQ(dR2, 0.0f);
    }
}

// With one ratio 0 the profile is the limit of a vanishing ratio, a peak of
// unit area, not nothing: the value at r1 = 0 agrees with r1 = 1e-5 at every
// point and sums to 1 over the pattern.
TEST(AxialDivergence, OneRatioZeroIsTheLimitOfAVanishingRatio) {
    float dP, dH, deta, dR1, dR2;
    const float P = 25.0f, step = 0.002f;
    auto at = [&](float r1, float r2, float t) {
        return AxialDivergenceProfile(0.4f, 0.1f, r1, r2, t, P, dP, dH, deta, dR1, dR2, 1);
    };
    double area = 0.0;
    float top = 0.0f;
    for (float t = P - 3.0f; t <= P + 1.0f; t += step) {
        const float zero = at(0.0f, 0.03f, t);
        top = std::max(top, zero);
        area += zero * step;
        EXPECT_NEAR(zero, at(1e-5f, 0.03f, t), 2e-3f * at(1e-5f, 0.03f, P)) << t;
        EXPECT_EQ(zero, at(0.03f, 0.0f, t)) << t;
    }
    EXPECT_GT(top, 1.0f);
    EXPECT_NEAR(area, 1.0, 0.02);
}

// As the ratios go to 0 the profile tends to the pseudo-Voigt of (0, 0), at
// every angle: below 90 degrees, near it (80.47 degrees, where the range
// P - 2phi_min of (1e-3, 5e-4) is a few millionths of a degree), at it and
// above it (within 0.08 degrees of 90 (0.01, 0.005) has a range of a few
// millionths too). No value of a peak of eta 0.5 and H 0.1 within 2 degrees is 0;
// the three smallest pairs agree with (0, 0) within 1e-3 of its peak value
// at every point and within 1e-3 in area.
TEST(AxialDivergence, TendsToThePlainProfileAsTheRatiosVanish) {
    const float pairs[][2] = {{0.0f, 0.0f}, {1e-6f, 0.0f}, {1e-5f, 5e-6f}, {1e-4f, 5e-5f}, {1e-3f, 5e-4f}, {0.01f, 0.005f}};
    constexpr float step = 0.002f;
    float dP, dH, deta, dR1, dR2;
    for (float P : {20.0f, 43.2f, 80.47f, 89.95f, 90.0f, 120.0f}) {
        auto at = [&](const float* ratios, float t) {
            return AxialDivergenceProfile(0.5f, 0.1f, ratios[0], ratios[1], t, P, dP, dH, deta, dR1, dR2, 1);
        };
        const float plainPeak = at(pairs[0], P);
        double plainArea = 0.0;
        for (int i = -1000; i <= 1000; ++i)
            plainArea += at(pairs[0], P + i * step) * step;
        for (int k = 1; k < 6; ++k) {
            double area = 0.0;
            int zero = 0;
            for (int i = -1000; i <= 1000; ++i) {
                const float t = P + i * step;
                const float v = at(pairs[k], t);
                area += v * step;
                zero += v == 0.0f;
                if (k < 4) {
                    EXPECT_NEAR(v, at(pairs[0], t), 1e-3f * plainPeak)
                        << "(" << pairs[k][0] << ", " << pairs[k][1] << ") at " << t << ", P " << P;
                }
            }
            EXPECT_EQ(zero, 0) << "(" << pairs[k][0] << ", " << pairs[k][1] << "), P " << P;
            if (k < 4) {
                EXPECT_NEAR(area, plainArea, 1e-3 * plainArea) << "(" << pairs[k][0] << ", " << pairs[k][1] << "), P " << P;
            }
        }
    }
}

TEST(Profiles, IllegalCodeIsReportedInTheListing) {
    const std::string path = ::testing::TempDir() + "illegal_profile.lst";
    int slot = 0;
    ASSERT_EQ(OpenFileOnFreeUnit(slot, path, "UNKNOWN"), 1);
    engineFiles().listFileSlot = slot;
    for (int code : {0, 10}) {
        int error = 0;
        EvaluateProfile(code, 30.0f, 30.0f, 1.0f, 1.0f, error);
        EXPECT_EQ(error, 1);
    }
    CloseSlot(slot);
    engineFiles().listFileSlot = 0;
    std::ifstream in(path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "ILLEGAL PROFILE FUNCTION REQUEST");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace korvane::engine
