/*
 * Single-precision curve routines working in place on caller-owned x and y spans; each checks
 * counts and span sizes with Holds first and returns without writing when a check fails. The two
 * line fits share SumLine for their sums and WriteLineEnds to store the fitted line as two extra
 * points after the data. The generated curves share SpreadCurvePoints for even x spacing, and the
 * split peak builds one PeakHalf for each side.
 */
#include "app/base/curves.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace korvane {
namespace {

constexpr float PI = 3.1415927f;
constexpr float INTERFERENCE_PI = 3.14159f;   // the interference test function's pi
constexpr float TWO_SQRT_LN2 = 1.6651092f;
constexpr float SQRT_PI = 1.7724539f;
constexpr float FOUR_LN2 = 2.7725887f;

// True when a has room for n entries and extra more.
bool Holds(std::span<float> a, int n, size_t extra = 0) { return n >= 0 && a.size() >= size_t(n) + extra; }

// The least-squares line y = intercept + slope x, written at positions n + 2
// and n + 3 between the data's x extremes or at xa and xb.
void WriteLineEnds(std::span<float> x, std::span<float> y, int n, float xa, float xb,
                   float intercept, float slope) {
    // Only the first n entries are data; positions n and n + 1 stay untouched. Equal xa and xb
    // select the data's own x range.
    const auto data = x.first(size_t(n));
    const float from = xa != xb ? xa : *std::min_element(data.begin(), data.end());
    const float to = xa != xb ? xb : *std::max_element(data.begin(), data.end());
    x[size_t(n) + 2] = from;
    y[size_t(n) + 2] = intercept + slope * from;
    x[size_t(n) + 3] = to;
    y[size_t(n) + 3] = intercept + slope * to;
}

struct LineSums {
    float x = 0, y = 0, xx = 0, xy = 0;
};

LineSums SumLine(std::span<const float> x, std::span<const float> y, int n) {
    LineSums s;
    for (int i = 0; i < n; ++i) {
        s.x += x[i];
        s.y += y[i];
        s.xx += x[i] * x[i];
        s.xy += x[i] * y[i];
    }
    return s;
}

// One half of the split pseudo-Voigt peak: Lorentzian fraction eta, full
// width at half maximum h, unit height.
struct PeakHalf {
    float wL = 0, wG = 0, h = 1;
    PeakHalf(float eta, float width) : h(width) {
        // wL is the Lorentzian share of the summed unit-area heights, so the half peaks at 1. For
        // eta 0.5 and h 1: lorentz 0.318, gauss 0.470, wL about 0.404.
        const float lorentz = 2.0f * eta / (PI * h);                        // unit-area peak heights
        const float gauss = (1.0f - eta) * TWO_SQRT_LN2 / (h * SQRT_PI);
        wL = lorentz / (lorentz + gauss);
        wG = 1.0f - wL;
    }
    float operator()(float offset) const {
        const float d = offset / h;
        // At offset h/2, d = 0.5: exp(-ln 2) and 1/(1 + 1) are both 0.5, so any mix has half
        // height there.
        return wG * std::exp(-FOUR_LN2 * d * d) + wL / (1.0f + 4.0f * d * d);
    }
};

// Settles the point count (below 1 becomes the default) and spreads x evenly
// from x0 to x1; false, with nothing written, when the arrays are too short.
bool SpreadCurvePoints(std::span<float> x, std::span<float> y, int& n, float x0, float x1) {
    if (n < 1) n = DEFAULT_CURVE_POINTS;
    if (!Holds(x, n) || !Holds(y, n)) return false;
    // A single point sits at x0, avoiding division by n - 1 = 0.
    for (int i = 0; i < n; ++i) x[i] = n > 1 ? x0 + (x1 - x0) * float(i) / float(n - 1) : x0;
    return true;
}

float Quartic(float x, float c0, float c1, float c2, float c3, float c4) {
    return (((c4 * x + c3) * x + c2) * x + c1) * x + c0;
}

// sin^2(m pi x)/(m^2 sin^2(pi x)), the interference of m slits; 1 at whole x.
float Interference(float m, float x) {
    // At whole x both sines vanish; the limit there is taken as 1.
    if (x == std::floor(x)) return 1.0f;
    const float top = std::sin(m * INTERFERENCE_PI * x);
    const float bottom = std::sin(INTERFERENCE_PI * x);
    return top * top / (m * m * bottom * bottom);
}

}  // namespace

void SmoothMovingAverage(std::span<float> x, std::span<float> y, int n, int w) {
    if (w < 2 || w % 2 == 0 || n < w || n > MAX_SMOOTHING_POINTS || !Holds(x, n) || !Holds(y, n)) return;
    const int h = (w - 1) / 2;
    // Copies keep the unsmoothed values, so each window averages originals and never points
    // already smoothed.
    const std::vector<float> x0(x.begin(), x.begin() + n), y0(y.begin(), y.begin() + n);
    auto sum = [](const std::vector<float>& v, int from, int count) {
        float s = 0;
        for (int k = from; k < from + count; ++k) s += v[k];
        return s;
    };
    // For w = 5 and n = 10, h = 2: y[0] gets the mean of y0[0..2], y[1] of y0[0..3], y[9] of
    // y0[7..9], y[8] of y0[6..9].
    for (int j = 1; j <= h; ++j) {
        y[j - 1] = sum(y0, 0, h + j) / float(h + j);
        y[n - j] = sum(y0, n - h - j, h + j) / float(h + j);
    }
    for (int i = h; i < n - h; ++i) {
        x[i] = sum(x0, i - h, w) / float(w);
        y[i] = sum(y0, i - h, w) / float(w);
    }
}

void FitStraightLine(std::span<float> x, std::span<float> y, int n, float xa, float xb) {
    if (n < 2 || !Holds(x, n, 4) || !Holds(y, n, 4)) return;
    const auto [low, high] = std::minmax_element(x.begin(), x.begin() + n);
    // Equal x would make the determinant d zero.
    if (*low == *high) return;
    const LineSums s = SumLine(x, y, n);
    // Points (0,1), (1,3), (2,5): sums 3, 9, 5, 13; d = 6, intercept = (45 - 39)/6 = 1, slope =
    // (39 - 27)/6 = 2.
    const float d = float(n) * s.xx - s.x * s.x;
    const float intercept = (s.y * s.xx - s.xy * s.x) / d;
    const float slope = (float(n) * s.xy - s.y * s.x) / d;
    WriteLineEnds(x, y, n, xa, xb, intercept, slope);
}

void FitLineThroughOrigin(std::span<float> x, std::span<float> y, int n, float xa, float xb) {
    if (n < 1 || !Holds(x, n, 4) || !Holds(y, n, 4)) return;
    const LineSums s = SumLine(x, y, n);
    // Sxx is zero only when every x is 0, and the slope Sxy/Sxx would then be undefined.
    if (s.xx == 0.0f) return;
    WriteLineEnds(x, y, n, xa, xb, 0.0f, s.xy / s.xx);
}

void SplitPseudoVoigtCurve(int n, std::span<float> x, std::span<float> y, float range, float centre,
                           float eta1, float eta2, float h1, float h2) {
    if (n < 2 || !Holds(x, n) || !Holds(y, n)) return;
    // For range 1 and n = 5, step is 0.5 and x runs -1, -0.5, 0, 0.5, 1.
    const float step = 2.0f * range / float(n - 1);
    const PeakHalf left(eta1, h1), right(eta2, h2);
    bool onRight = false;
    for (int i = 0; i < n; ++i) {
        x[i] = float(i) * step - range;
        // Once set, onRight stays set; a centre beyond the sampled range leaves every point on the
        // left half.
        onRight = onRight || std::abs(x[i] - centre) < std::abs(step);
        y[i] = (onRight ? right : left)(x[i] - centre);
    }
}

void PolynomialCurve(std::span<float> x, std::span<float> y, int& n, float x0, float x1,
                     float c0, float c1, float c2, float c3, float c4) {
    if (!SpreadCurvePoints(x, y, n, x0, x1)) return;
    for (int i = 0; i < n; ++i) y[i] = Quartic(x[i], c0, c1, c2, c3, c4);
}

void TestCurve(int kind, std::span<float> x, std::span<float> y, int& n, float x0, float x1,
               std::span<const float, 5> p) {
    if (!SpreadCurvePoints(x, y, n, x0, x1)) return;
    // m is rounded before the check so that kind 4 can refuse m = 0, which would divide by zero;
    // the x values are already written.
    const float m = std::round(p[0]);
    if (kind < 1 || kind > 4 || (kind == 4 && m == 0.0f)) return;
    for (int i = 0; i < n; ++i) {
        switch (kind) {
            case 1: y[i] = Quartic(x[i], p[0], p[1], p[2], p[3], p[4]); break;
            // Negative x with a non-integer exponent makes pow return NaN.
            case 2: y[i] = p[0] * std::pow(x[i], 1.0f / p[1]); break;
            case 3: y[i] = p[0] * std::exp(p[1] * x[i]); break;
            case 4: y[i] = Interference(m, x[i]); break;
        }
    }
}

void ChebyshevTerms(std::span<float> t, float x, int n, float xmin, float xmax) {
    if (n < 1 || n > MAX_CHEBYSHEV_TERMS || !Holds(t, n) || xmin == xmax) return;
    // u maps xmin to -1 and xmax to 1; T(k) = 2u T(k-1) - T(k-2), so at u = 0.5, T2 = -0.5 and T3
    // = -1.
    const double u = 2.0 * (double(x) - xmin) / (double(xmax) - xmin) - 1.0;
    double before = 1.0, last = u;
    t[0] = 1.0f;
    if (n > 1) t[1] = float(u);
    for (int k = 2; k < n; ++k) {
        const double next = 2.0 * u * last - before;
        t[k] = float(next);
        before = last;
        last = next;
    }
}

}  // namespace korvane
