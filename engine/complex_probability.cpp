// The complex probability function w(z) by region; see complex_probability.hpp.
// Every series stops once its next term falls to 1e-7.
#include "engine/complex_probability.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace korvane::engine {
namespace {

using Complex = std::complex<double>;

// A term counts as significant while either its real or its imaginary part is above this limit;
// the part-by-part test is made in Exceeds.
constexpr double TERM_LIMIT = 1e-7;
constexpr double TWO_OVER_SQRT_PI = 1.1283791670955112;
constexpr double PI = 3.141592653589793;
constexpr double QUADRATURE_PI = 3.1415926535898;  // pi as the quadrature rules use it
// Caps on the series lengths: the power series stops at z^41 (m = 20), the Taylor series at order
// 29, the trapezoidal sum at n = 50, whether or not the limit is reached.
constexpr int POWER_SERIES_MAX_POWER = 41;
constexpr int TAYLOR_MAX_ORDER = 29;
constexpr int TRAPEZOID_MAX_TERMS = 50;

bool Exceeds(Complex term) {
    return std::abs(term.real()) > TERM_LIMIT || std::abs(term.imag()) > TERM_LIMIT;
}

// Callers pick weights that sum to 1 across each border. At r = 1.0, for example, (1.1 - 1.0) x 5
// and (1.0 - 0.9) x 5 give 0.5 each.
Complex Blend(Complex first, double firstWeight, Complex second, double secondWeight) {
    return first * firstWeight + second * secondWeight;
}

// w(z) = exp(-z^2) (1 + 2i/sqrt(pi) sum z^(2m+1) / (m! (2m+1))), for |z| < 1.1.
Complex PowerSeries(Complex z) {
    const Complex damping = std::exp(-z * z);
    const Complex z2 = z * z;
    Complex power = z;          // z^(2m+1)
    double factorial = 1.0;     // m!
    Complex sum = z;
    for (int m = 1; 2 * m + 1 <= POWER_SERIES_MAX_POWER; ++m) {
        power *= z2;
        factorial *= m;
        const Complex term = power / (factorial * (2 * m + 1));
        // The stop test scales the term by exp(-z^2) and 2i/sqrt(pi), so it judges the term's
        // share of w rather than the bare term.
        if (!Exceeds(damping * Complex(0.0, TWO_OVER_SQRT_PI) * term))
            break;
        sum += term;
    }
    return damping * (1.0 + Complex(0.0, TWO_OVER_SQRT_PI) * sum);
}

// w at the expansion centres (n + 0.5) + 0.7i, n = 0..3.
constexpr std::array<std::array<double, 2>, 4> TAYLOR_CENTRE_VALUES = {{
    {0.46752093659378, 0.17912253437764},
    {0.20798989547526, 0.2908467938368},
    {0.07508765293733, 0.21954582524901},
    {0.03526344064839, 0.16054790355559},
}};

// Taylor series about the centre below the whole part of a (at most 3).
Complex TaylorSeries(double a, double b) {
    // a is never negative here, so the cast truncates to the centre whose real part lies nearest
    // below a + 0.5. Any a of 3 or more uses the centre 3.5 + 0.7i.
    const int n = std::min(static_cast<int>(a), 3);
    const Complex z0(n + 0.5, 0.7);
    const Complex dz = Complex(a, b) - z0;
    Complex previous(TAYLOR_CENTRE_VALUES[n][0], TAYLOR_CENTRE_VALUES[n][1]);
    // The first coefficient is w'(z0) = -2 z0 w(z0) + 2i/sqrt(pi), from the differential equation
    // w satisfies.
    Complex current = -2.0 * z0 * previous + Complex(0.0, TWO_OVER_SQRT_PI);
    Complex power = dz;
    Complex sum = previous + current * dz;
    for (int k = 2; k <= TAYLOR_MAX_ORDER; ++k) {
        // Differentiating w' = -2zw + 2i/sqrt(pi) again gives the coefficient recurrence c_k = (-2
        // z0 c_{k-1} - 2 c_{k-2}) / k. Here previous and current hold c_{k-2} and c_{k-1}.
        const Complex next = (-2.0 * z0 * current - 2.0 * previous) / static_cast<double>(k);
        power *= dz;
        const Complex term = next * power;
        if (!Exceeds(term))
            break;
        sum += term;
        previous = current;
        current = next;
    }
    return sum;
}

// w(z) = (ih/pi) sum over n of exp(-n^2 h^2) / (z - nh), in real terms.
Complex Trapezoid(double a, double b, double h) {
    const double r2 = a * a + b * b;
    // K and L start as the n = 0 term, ih / (pi z) = h(b + ia) / (pi r2).
    double K = h * b / (PI * r2);
    double L = h * a / (PI * r2);
    const double h2 = h * h;
    const double upStep = std::exp(h2);
    const double downStep = std::exp(-2.0 * h2);
    double downPower = 1.0;
    double F = 1.0;
    for (int n = 1; n <= TRAPEZOID_MAX_TERMS; ++n) {
        downPower *= downStep;
        // This keeps F = exp(-n^2 h^2) without a call to exp per term. F_1 = e^{h^2} e^{-2h^2} =
        // e^{-h^2}, and F_2 = F_1 e^{h^2} e^{-4h^2} = e^{-4h^2}.
        F = F * upStep * downPower;
        const double t = n * h;
        const double d1 = PI * (b * b + (a + t) * (a + t));
        const double d2 = PI * (b * b + (a - t) * (a - t));
        // The terms for +n and -n are added together through |z + nh|^2 and |z - nh|^2 (d1 and d2,
        // each times pi).
        const double gainK = h * F * b * (1.0 / d1 + 1.0 / d2);
        const double gainL = h * F * ((a + t) / d1 + (a - t) / d2);
        K += gainK;
        L += gainL;
        if (std::abs(gainK) <= TERM_LIMIT && std::abs(gainL) <= TERM_LIMIT)
            break;
    }
    return {K, L};
}

struct HermiteNode {
    double node;
    double weight;
};

constexpr std::array<HermiteNode, 5> HERMITE_10_PAIRS = {{
    {3.436159118837738, 7.640432855233e-06},
    {2.53273167423279, 0.001343645746781},
    {1.756683649299882, 0.03387439445548},
    {1.036610829789514, 0.2401386110823},
    {0.342901327223705, 0.6108626337353},
}};
constexpr std::array<HermiteNode, 2> HERMITE_5_PAIRS = {{
    {2.020182870456086, 0.01995324205905},
    {0.958572464613819, 0.3936193231522},
}};
constexpr double HERMITE_5_CENTRE_WEIGHT = 0.9453087204829;

// (i/pi) sum c_k / (z - t_k) over symmetric node pairs (t, c), plus an
// optional node at 0.
template <std::size_t N>
Complex GaussHermite(double a, double b, const std::array<HermiteNode, N>& pairs,
                     double centreWeight) {
    const double a2 = a * a;
    const double b2 = b * b;
    double K = 0.0;
    double L = 0.0;
    for (const HermiteNode& p : pairs) {
        const double t2 = p.node * p.node;
        // A node pair plus and minus t combines to 2z / (z^2 - t^2). D is |z^2 - t^2|^2, with z^2
        // = a^2 - b^2 + 2iab.
        const double D = (2.0 * a * b) * (2.0 * a * b) + (a2 - b2 - t2) * (a2 - b2 - t2);
        const double c = p.weight / QUADRATURE_PI;
        K += 2.0 * c * b * (a2 + b2 + t2) / D;
        L += 2.0 * c * a * (a2 + b2 - t2) / D;
    }
    if (centreWeight != 0.0) {
        const double c = centreWeight / QUADRATURE_PI;
        // The centre node adds (i/pi) c / z = c(b + ia) / (pi (a^2 + b^2)).
        K += c * b / (a2 + b2);
        L += c * a / (a2 + b2);
    }
    return {K, L};
}

Complex Hermite10(double a, double b) { return GaussHermite(a, b, HERMITE_10_PAIRS, 0.0); }
Complex Hermite5(double a, double b) {
    return GaussHermite(a, b, HERMITE_5_PAIRS, HERMITE_5_CENTRE_WEIGHT);
}

// 1.1 < r < 3.9: Taylor series near the real axis, the trapezoidal rule with
// a step growing with b further up.
Complex MiddleRegion(double a, double b) {
    if (b < 1.3)
        return TaylorSeries(a, b);
    // Each border band is 0.2 wide, so a factor of 5 takes each weight from 0 to 1. The band from
    // 3.75 to 3.85 is 0.1 wide and uses 10.
    if (b <= 1.5)
        return Blend(TaylorSeries(a, b), (1.5 - b) * 5.0, Trapezoid(a, b, 0.3), (b - 1.3) * 5.0);
    if (b < 1.8)
        return Trapezoid(a, b, 0.3);
    if (b <= 2.0)
        return Blend(Trapezoid(a, b, 0.3), (2.0 - b) * 5.0, Trapezoid(a, b, 0.4), (b - 1.8) * 5.0);
    if (b < 2.5)
        return Trapezoid(a, b, 0.4);
    if (b <= 2.7)
        return Blend(Trapezoid(a, b, 0.4), (2.7 - b) * 5.0, Trapezoid(a, b, 0.5), (b - 2.5) * 5.0);
    if (b < 3.75)
        return Trapezoid(a, b, 0.5);
    if (b < 3.85)
        return Blend(Trapezoid(a, b, 0.5), (3.85 - b) * 10.0, Trapezoid(a, b, 0.6),
                     (b - 3.75) * 10.0);
    return Trapezoid(a, b, 0.6);
}

// w(a + ib) for a, b >= 0.
Complex FirstQuadrant(double a, double b) {
    const double r = std::sqrt(a * a + b * b);
    if (r < 0.9)
        return PowerSeries({a, b});
    if (r <= 1.1)
        return Blend(PowerSeries({a, b}), (1.1 - r) * 5.0, MiddleRegion(a, b), (r - 0.9) * 5.0);
    if (r < 3.9)
        return MiddleRegion(a, b);
    if (r <= 4.1)
        return Blend(MiddleRegion(a, b), (4.1 - r) * 5.0, Hermite10(a, b), (r - 3.9) * 5.0);
    if (r <= 5.8)
        return Hermite10(a, b);
    // This band is 0.4 wide, hence the factor 2.5.
    if (r <= 6.2)
        return Blend(Hermite10(a, b), (6.2 - r) * 2.5, Hermite5(a, b), (r - 5.8) * 2.5);
    return Hermite5(a, b);
}

}  // namespace

void ComplexProbabilityFunction(float x, float y, float& K, float& L) {
    // w is worked at (|x|, |y|) and mapped back. w(-conj z) = conj w(z) flips L for negative x.
    const double a = std::abs(static_cast<double>(x));
    const double b = std::abs(static_cast<double>(y));
    const Complex w = FirstQuadrant(a, b);
    double k = w.real();
    double l = w.imag();
    if (y >= 0.0f) {
        if (x < 0.0f)
            l = -l;
    } else {
        // For y < 0 the code uses w(z) = 2 exp(-z^2) - w(-z). With z = a - ib, exp(-z^2) = e^{b^2
        // - a^2}(cos 2ab + i sin 2ab), and w(-z) is the conjugate of the first-quadrant value.
        const double e = 2.0 * std::exp(b * b - a * a);
        k = e * std::cos(2.0 * a * b) - k;
        l = e * std::sin(2.0 * a * b) + l;
        if (x < 0.0f)
            l = -l;
    }
    // The sums are worked in double and narrowed to float only here.
    K = static_cast<float>(k);
    L = static_cast<float>(l);
}

}  // namespace korvane::engine
