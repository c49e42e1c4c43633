// Direct cell and cell e.s.d.s from the refined reciprocal-metric coefficients
// A..F of a phase (1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk) and their
// variance-covariance matrix, by first-order propagation of errors.
#pragma once
#include <array>

namespace korvane::engine {

using CellMatrix = std::array<std::array<float, 6>, 6>;
using CellVector = std::array<float, 6>;

// Builds V from the scaled inverse normal matrix and the cell slots 6-11 of
// phase (1-based) and converts: cell returns a, b, c (angstrom), alpha, beta,
// gamma (degrees), the diagonal of V their e.s.d.s.
void ComputeCellEsds(CellMatrix& V, CellVector& cell, int phase);

// The conversion proper: cell holds A..F on entry, a..gamma on return; V the
// variances of A..F on entry, the e.s.d.s in its diagonal on return. Laue
// classes 8 to 12 (hexagonal axes) get a = b, 90, 90, 120 exactly. Coefficients
// that describe no cell give zeros rather than non-finite values.
void ConvertReciprocalCell(CellMatrix& V, CellVector& cell, float scale, int laueClass);

// Whether ConvertReciprocalCell gives a cell for the coefficients A..F: three
// finite edges above zero and three angles strictly between 0 and 180 degrees.
bool GivesACell(const CellVector& coefficients, int laueClass);

// The least eigenvalue of the reciprocal metric of the coefficients A..F (the
// symmetric matrix of A, B, C with D/2, E/2, F/2 off the diagonal): the least
// 1/d^2 over directions (h, k, l) of unit length, in the coefficients' units.
// It is above zero exactly when the coefficients describe a cell, and, as the
// least of quantities linear in the coefficients, concave along every line of
// them. Not a number when a coefficient is none.
double LeastMetricEigenvalue(const std::array<double, 6>& coefficients);

// E.s.d. of a function of A..F with the given derivatives: sqrt(s * scale) of
// the quadratic form s (0 when negative).
float PropagateVariance(const CellMatrix& V, const CellVector& derivatives, float scale);

}  // namespace korvane::engine
