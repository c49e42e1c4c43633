#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/base/curves.hpp"
#include "test_support.hpp"

using namespace korvane;

namespace {

// The blocks of curve_cases.txt (see tests/reference/make_spline_cases.py).
struct SmoothCase {
    int w = 0;
    std::vector<float> x, y, xs, ys;
};
struct LineCase {
    float xa = 0, xb = 0;
    std::vector<float> x, y;
    std::array<float, 4> free{}, origin{};   // x y x y of the two end points
};
struct ChebyshevCase {
    float xmin = 0, xmax = 0, x = 0;
    std::vector<float> t;
};
struct CurveCases {
    std::vector<SmoothCase> smooth;
    std::vector<LineCase> lines;
    std::vector<ChebyshevCase> chebyshev;
};

CurveCases LoadCurveCases() {
    std::ifstream in(test::DataFile("curve_cases.txt"));
    CurveCases cases;
    std::string word;
    int n = 0;
    while (in >> word) {
        if (word == "#") {
            std::getline(in, word);
        } else if (word == "smooth") {
            SmoothCase c;
            in >> n >> c.w;
            for (int i = 0; i < n; ++i) {
                float v[4];
                in >> v[0] >> v[1] >> v[2] >> v[3];
                c.x.push_back(v[0]), c.y.push_back(v[1]), c.xs.push_back(v[2]), c.ys.push_back(v[3]);
            }
            cases.smooth.push_back(c);
        } else if (word == "line") {
            LineCase c;
            in >> n >> c.xa >> c.xb;
            c.x.resize(n), c.y.resize(n);
            for (int i = 0; i < n; ++i) in >> c.x[i] >> c.y[i];
            in >> word;
            for (float& v : c.free) in >> v;
            in >> word;
            for (float& v : c.origin) in >> v;
            cases.lines.push_back(c);
        } else if (word == "chebyshev") {
            ChebyshevCase c;
            in >> n >> c.xmin >> c.xmax >> c.x;
            c.t.resize(n);
            for (float& v : c.t) in >> v;
            cases.chebyshev.push_back(c);
        }
    }
    return cases;
}

void ExpectNearRelative(float value, float expected, float relative) {
    EXPECT_NEAR(value, expected, relative * std::max(1.0f, std::abs(expected)));
}

}  // namespace

// Running means and least-squares lines against numpy. The fitted end points
// land in the last two of the four spare places; the two before stay as they
// were.
TEST(SmoothingAndLineFits, AgreeWithNumpy) {
    const CurveCases cases = LoadCurveCases();
    ASSERT_EQ(cases.smooth.size(), 3u);
    for (const auto& c : cases.smooth) {
        SCOPED_TRACE(testing::Message() << "window " << c.w);
        std::vector<float> x = c.x, y = c.y;
        SmoothMovingAverage(x, y, int(x.size()), c.w);
        for (size_t i = 0; i < x.size(); ++i) {
            ExpectNearRelative(x[i], c.xs[i], 2e-6f);
            ExpectNearRelative(y[i], c.ys[i], 2e-6f);
        }
    }
    ASSERT_EQ(cases.lines.size(), 3u);
    for (const auto& c : cases.lines) {
        const int n = int(c.x.size());
        SCOPED_TRACE(testing::Message() << n << " points");
        auto fit = [&](auto routine, const std::array<float, 4>& expected) {
            std::vector<float> x = c.x, y = c.y;
            x.resize(n + 4, -99.0f), y.resize(n + 4, -99.0f);
            routine(x, y, n, c.xa, c.xb);
            EXPECT_EQ(x[n], -99.0f);
            EXPECT_EQ(y[n + 1], -99.0f);
            for (int k = 0; k < 2; ++k) {
                ExpectNearRelative(x[n + 2 + k], expected[2 * k], 1e-6f);
                ExpectNearRelative(y[n + 2 + k], expected[2 * k + 1], 1e-5f);
            }
        };
        fit(FitStraightLine, c.free);
        fit(FitLineThroughOrigin, c.origin);
    }
}

// Generated curves against values worked by hand.
TEST(CurveGenerators, GiveHandWorkedValues) {
    // 257 points from -8 to 8, step 1/16: x[128] = 0, x[120] = -0.5,
    // x[112] = -1, x[148] = 1.25, x[168] = 2.5. Height 1 at the centre and 0.5
    // half a width either side; one full width out a half gives
    // wG exp(-4 ln 2) + wL/5 = wG/16 + wL/5.
    std::vector<float> x(257), y(257);
    SplitPseudoVoigtCurve(257, x, y, 8.0f, 0.0f, 0.3f, 0.8f, 1.0f, 2.5f);
    EXPECT_EQ(x.front(), -8.0f);
    EXPECT_EQ(x.back(), 8.0f);
    EXPECT_FLOAT_EQ(y[128], 1.0f);
    EXPECT_FLOAT_EQ(y[120], 0.5f);
    EXPECT_FLOAT_EQ(y[148], 0.5f);
    EXPECT_NEAR(y[112], 0.0934460f, 1e-6f);   // eta 0.3, h 1: wL = 0.225062
    EXPECT_NEAR(y[168], 0.1629444f, 1e-6f);   // eta 0.8, h 2.5: wL = 0.730167
    // Off the grid, the right half starts at the first point less than a step
    // from the centre, here x[128] = 0 left of the centre 0.05; with a narrow
    // left half the switch stands out.
    SplitPseudoVoigtCurve(257, x, y, 8.0f, 0.05f, 0.5f, 0.5f, 0.01f, 2.0f);
    EXPECT_LT(y[127], 0.01f);
    EXPECT_GT(y[128], 0.99f);

    // A point count below 1 becomes 401 and is written back.
    x.assign(401, 0.0f), y.assign(401, 0.0f);
    int n = 0;
    PolynomialCurve(x, y, n, -1.0f, 3.0f, 1.0f, -2.0f, 0.5f, 0.0f, 0.25f);
    EXPECT_EQ(n, 401);
    EXPECT_EQ(x[0], -1.0f);
    EXPECT_EQ(x[300], 2.0f);
    EXPECT_EQ(x[400], 3.0f);
    EXPECT_FLOAT_EQ(y[0], 3.75f);   // 1 + 2 + 0.5 + 0.25
    EXPECT_FLOAT_EQ(y[300], 3.0f);  // 1 - 4 + 2 + 4

    struct TestCurveCase {
        int kind;
        float x0, x1;
        std::array<float, 5> p;
        int index;
        float expected;
    } curves[] = {
        {1, -1.0f, 3.0f, {1.0f, -2.0f, 0.5f, 0.0f, 0.25f}, 300, 3.0f},
        {2, 0.0f, 8.0f, {3.0f, 2.0f, 0, 0, 0}, 200, 6.0f},            // 3 sqrt(4)
        {3, -2.0f, 2.0f, {2.0f, -0.5f, 0, 0, 0}, 400, 0.7357589f},    // 2 exp(-1)
        {4, -2.0f, 2.0f, {2.6f, 0, 0, 0, 0}, 200, 1.0f},              // x = 0
        {4, -2.0f, 2.0f, {2.6f, 0, 0, 0, 0}, 300, 1.0f},              // x = 1
        {4, -2.0f, 2.0f, {2.6f, 0, 0, 0, 0}, 250, 1.0f / 9.0f},       // x = 1/2, m = 3
        {5, -2.0f, 2.0f, {1.0f, 1.0f, 1, 1, 1}, 250, -99.0f},         // no such kind
        {4, -2.0f, 2.0f, {0.4f, 0, 0, 0, 0}, 250, -99.0f},            // m = 0
    };
    for (const auto& c : curves) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.index);
        x.assign(401, 0.0f), y.assign(401, -99.0f);
        n = 401;
        TestCurve(c.kind, x, y, n, c.x0, c.x1, c.p);
        EXPECT_EQ(x[400], c.x1);
        EXPECT_NEAR(y[c.index], c.expected, 1e-6f);
    }
}

// Chebyshev terms: all 1 at xmax, alternately 1 and -1 at xmin, and numpy's
// chebvander inside and beyond the range.
TEST(ChebyshevTerms, AgreeWithChebvander) {
    std::vector<float> t(MAX_CHEBYSHEV_TERMS);
    ChebyshevTerms(t, 125.0f, MAX_CHEBYSHEV_TERMS, 5.0f, 125.0f);
    for (float v : t) EXPECT_EQ(v, 1.0f);
    ChebyshevTerms(t, 5.0f, MAX_CHEBYSHEV_TERMS, 5.0f, 125.0f);
    for (size_t k = 0; k < t.size(); ++k) EXPECT_EQ(t[k], k % 2 == 0 ? 1.0f : -1.0f) << "T" << k;

    const CurveCases cases = LoadCurveCases();
    ASSERT_EQ(cases.chebyshev.size(), 5u);
    for (const auto& c : cases.chebyshev) {
        SCOPED_TRACE(testing::Message() << c.t.size() << " terms at " << c.x);
        t.assign(c.t.size() + 1, -99.0f);
        ChebyshevTerms(t, c.x, int(c.t.size()), c.xmin, c.xmax);
        for (size_t k = 0; k < c.t.size(); ++k) ExpectNearRelative(t[k], c.t[k], 1e-6f);
        EXPECT_EQ(t.back(), -99.0f);
    }
}

// Calls outside what the routines are given change nothing.
TEST(CurveRoutines, LeaveArraysAloneOutsideTheirRange) {
    const std::vector<float> ramp{1, 2, 3, 4, 5, 6}, flat(6, 2.5f), zeros(6, 0.0f);
    const std::vector<float> y0{5, 3, 8, 1, 9, 2};
    const std::array<float, 5> p{1, 1, 1, 1, 1};
    std::vector<float> x, y;
    struct Case {
        const char* name;
        const std::vector<float>& x0;
        std::function<void()> call;
    } cases[] = {
        {"window of 1", ramp, [&] { SmoothMovingAverage(x, y, 6, 1); }},
        {"even window", ramp, [&] { SmoothMovingAverage(x, y, 6, 4); }},
        {"window wider than the data", ramp, [&] { SmoothMovingAverage(x, y, 5, 7); }},
        {"too many points to smooth", ramp, [&] { SmoothMovingAverage(x, y, MAX_SMOOTHING_POINTS + 1, 3); }},
        {"line through one point", ramp, [&] { FitStraightLine(x, y, 1, 0, 0); }},
        {"line without room for its ends", ramp, [&] { FitStraightLine(x, y, 3, 0, 0); }},
        {"line through one x", flat, [&] { FitStraightLine(x, y, 2, 0, 0); }},
        {"line through the origin at x = 0", zeros, [&] { FitLineThroughOrigin(x, y, 2, 0, 0); }},
        {"peak of one point", ramp, [&] { SplitPseudoVoigtCurve(1, x, y, 1, 0, 0.5f, 0.5f, 1, 1); }},
        {"peak beyond the arrays", ramp, [&] { SplitPseudoVoigtCurve(7, x, y, 1, 0, 0.5f, 0.5f, 1, 1); }},
        {"quartic of 401 points into 6", ramp, [&] { int n = 0; PolynomialCurve(x, y, n, 0, 1, 1, 1, 1, 1, 1); }},
        {"test curve beyond the arrays", ramp, [&] { int n = 9; TestCurve(1, x, y, n, 0, 1, p); }},
        {"101 Chebyshev terms", ramp, [&] { ChebyshevTerms(y, 1, MAX_CHEBYSHEV_TERMS + 1, 0, 2); }},
        {"Chebyshev terms beyond the array", ramp, [&] { ChebyshevTerms(y, 1, 7, 0, 2); }},
        {"Chebyshev range of one value", ramp, [&] { ChebyshevTerms(y, 1, 3, 2, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        x = c.x0, y = y0;
        c.call();
        EXPECT_EQ(x, c.x0);
        EXPECT_EQ(y, y0);
    }
}
