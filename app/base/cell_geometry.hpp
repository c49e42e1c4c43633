// Unit-cell arithmetic in single precision: the cell volume and the
// reciprocal cell. Lengths in Angstrom (1/Angstrom), angles in degrees.
#pragma once
#include <span>

namespace korvane {

constexpr float DEGREES_PER_RADIAN = 57.29578f;

// cell: a, b, c, alpha, beta, gamma. Volume in cubic Angstrom.
float ComputeCellVolume(std::span<const float, 6> cell);

// Fills reciprocal with a*, b*, c*, alpha*, beta*, gamma* and returns 1/V.
float ComputeReciprocalCell(std::span<const float, 6> cell, std::span<float, 6> reciprocal);

}  // namespace korvane
