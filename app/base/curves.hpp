// Curve routines beside the spline: moving-average smoothing, straight-line
// fits, generated test curves (split pseudo-Voigt peak, quartic, test
// functions) and Chebyshev polynomial terms. Single precision throughout.
#pragma once
#include <span>

namespace korvane {

constexpr int MAX_SMOOTHING_POINTS = 20000;   // size of the smoothing work copy
constexpr int MAX_CHEBYSHEV_TERMS = 100;
constexpr int DEFAULT_CURVE_POINTS = 401;     // taken for a point count below 1

// Running means over an odd window of w points, in place on the first n
// points. Point i (from w/2 on, counting from 0, up to n - 1 - w/2) gets the
// mean x and y of the window centred on it; the first and last w/2 points keep
// their x and take the mean y of the shorter window that reaches the end.
// Does nothing for w < 2, an even w, n < w, n > MAX_SMOOTHING_POINTS or
// arrays shorter than n.
void SmoothMovingAverage(std::span<float> x, std::span<float> y, int n, int w);

// Least-squares line through the first n points, written as two points at
// x[n + 2], y[n + 2] and x[n + 3], y[n + 3] (the arrays hold 4 entries more
// than the data): at the smallest and largest x of the data, or at xa and xb
// when xa differs from xb. Nothing is written when the arrays are shorter than
// n + 4 or the line is not determined (fewer than two distinct x).
void FitStraightLine(std::span<float> x, std::span<float> y, int n, float xa, float xb);
// The same for the line through the origin; needs one x other than 0.
void FitLineThroughOrigin(std::span<float> x, std::span<float> y, int n, float xa, float xb);

// n points of a split pseudo-Voigt peak of height 1 at centre, x running
// evenly from -range to +range. The left half has the Lorentzian fraction
// eta1 and full width at half maximum h1, the right half eta2 and h2; the
// right half begins at the first point less than one step from the centre.
// Does nothing for n < 2 or arrays shorter than n.
void SplitPseudoVoigtCurve(int n, std::span<float> x, std::span<float> y, float range, float centre,
                           float eta1, float eta2, float h1, float h2);

// n points (n < 1 becomes DEFAULT_CURVE_POINTS, written back) of
// c0 + c1 x + c2 x^2 + c3 x^3 + c4 x^4, x running evenly from x0 to x1.
// Nothing is written to arrays shorter than n.
void PolynomialCurve(std::span<float> x, std::span<float> y, int& n, float x0, float x1,
                     float c0, float c1, float c2, float c3, float c4);

// n points (as for PolynomialCurve) of a test function of x chosen by kind:
// 1 the quartic p1 + p2 x + ... + p5 x^4; 2 p1 x^(1/p2); 3 p1 exp(p2 x);
// 4 the interference function sin^2(m pi x)/(m^2 sin^2(pi x)) with m = p1
// rounded, 1 at whole x. Another kind, or kind 4 with m = 0, writes x only.
void TestCurve(int kind, std::span<float> x, std::span<float> y, int& n, float x0, float x1,
               std::span<const float, 5> p);

// The Chebyshev polynomials T0 .. T(n-1) at x mapped from [xmin, xmax] onto
// [-1, 1], into t[0] .. t[n-1]; the recurrence runs in double. Does nothing
// for n < 1, n > MAX_CHEBYSHEV_TERMS, t shorter than n or xmin = xmax.
void ChebyshevTerms(std::span<float> t, float x, int n, float xmin, float xmax);

}  // namespace korvane
