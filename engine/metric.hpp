// Metric of the phase being set up, the two-theta calibration of the measured
// channels (POLY polynomial, SPLC spline) and the background basis values.
#pragma once
#include <array>
#include <span>

#include "engine/engine_state.hpp"

namespace korvane::engine {

// Imposes the Laue class on currentCell and stores the reciprocal metric in
// currentMetric: (1,1) a*^2, (2,2) b*^2, (3,3) c*^2, (1,2) 2a*b* cos gamma*,
// (1,3) 2a*c* cos beta*, (2,3) 2b*c* cos alpha*. error is 1 after the listing
// line "Error K.GT.3" (the symbol was not interpreted), else 0.
void ComputeMetricTensors(int& error);

// xy, txt and epf give an angle on every line; the readers of the other
// formats leave PatternArrays::twoTheta alone.
constexpr bool FormatGivesAngles(int formatCode) {
    return formatCode == 2 || formatCode == 5 || formatCode == 9;
}

// Gives channel i (1-based) the two-theta sum of coefficients[k] x^k (double
// precision), keeps the channels inside [lower, upper] and stops at the first
// one above upper. With a POLY calibration (calibrationKind > 0) or a
// calculation grid (calculationJob non-zero) x = i; a measured scan without
// calibration (kind 0) has x = i - 1, and the formats with an angle column
// (xy, txt, epf) keep their own two-theta. Without calibration the
// coefficients are a start and a step, and a point within a hundredth of a
// step of a limit counts as on it.
void ComputePolynomialTwoTheta(std::span<const double> coefficients, float lower,
                               float upper, int formatCode, int calibrationKind,
                               int calculationJob);

// Calibrates channel i at nominal two-theta lower + (i - 1) step through the
// cubic spline of the SPLC knots (nominal, calibrated, second derivative),
// keeps the channels inside [lower, upper] and scales the counts to the mean
// point width.
void ComputeSplineTwoTheta(std::span<const double> knotX, std::span<const double> knotY,
                           std::span<const double> knotCurvature, float lower,
                           float upper, float step);

// The 25 background basis values at twoTheta (degrees): Chebyshev T0..T24 of
// the position in [chebyshevStart, chebyshevEnd] when backgroundType < 0, else
// 1/2theta, 1, 2theta .. 2theta^7 and zeros. With terms below 25 only the
// Chebyshev values T0..T(terms - 1) are worked out and the rest are 0.
void ComputeBackgroundBasis(std::array<float, MAX_BACKGROUND_TERMS>& basis, float twoTheta,
                            int terms = MAX_BACKGROUND_TERMS);

}  // namespace korvane::engine
