// Cylinder absorption: the transmission of a capillary sample for every tenth
// of a degree of theta. The A* grid is part of elementTables() (absorption_data.inc).
#pragma once
#include <array>

namespace korvane::crystal {

constexpr int ABSORPTION_ANGLES = 901;   // theta 0.0 to 90.0 degrees in 0.1 steps

// factors[k] = 1 / A*(muR, theta = 0.1 k degrees); muR is the product of the
// linear absorption coefficient and the capillary radius. Above the grid
// (muR > 20) a warning box is shown and the grid is extrapolated.
void ComputeCylinderAbsorption(float muR, std::array<float, ABSORPTION_ANGLES>& factors);

}  // namespace korvane::crystal
