// Unit-cell arithmetic in single precision: the cell volume, the reciprocal
// cell and metric, the length of a reciprocal-lattice vector, and the nearest
// entry of an ordered table. Lengths in Angstrom (1/Angstrom), angles in degrees.
#pragma once
#include <span>

namespace korvane {

constexpr float DEGREES_PER_RADIAN = 57.29578f;

// cell: a, b, c, alpha, beta, gamma. Volume in cubic Angstrom.
float ComputeCellVolume(std::span<const float, 6> cell);

// Fills reciprocal with a*, b*, c*, alpha*, beta*, gamma* and returns 1/V.
float ComputeReciprocalCell(std::span<const float, 6> cell, std::span<float, 6> reciprocal);

// Fills g with a*^2, b*^2, c*^2, 2 a* b* cos gamma*, 2 a* c* cos beta*,
// 2 b* c* cos alpha* (1/Angstrom^2), so that
// d*^2 = g1 h^2 + g2 k^2 + g3 l^2 + g4 h k + g5 h l + g6 k l.
void ComputeReciprocalMetric(std::span<const float, 6> cell, std::span<float, 6> g);

// d* = 1/d (1/Angstrom) of reflection h k l from the coefficients above; 0
// when the quadratic form is not positive.
float ComputeDStar(std::span<const float, 6> g, int h, int k, int l);

// The position (from 1) of the entry of table[0 .. n-1] nearest to x, found
// by bisection; the table runs ascending or descending. Ties keep the entry
// the bisection ends on. 0 for n < 1 or a table shorter than n.
int FindNearestIndex(float x, std::span<const float> table, int n);

}  // namespace korvane
