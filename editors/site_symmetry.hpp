// Site symmetry of atomic positions in the phase being edited: the operator
// count of every atom when the phase editor opens, and the special-position
// codes of one position for the atom dialog.
#pragma once
#include <array>

namespace korvane {

// Upper-cases the edited phase's symbol (or resets it to "P 1" after the
// library's box) and stores the site-symmetry count of each of its atoms.
void CheckPhaseSymmetry();

// Codes of x, y and z (0 free, 1 fixed, 2-5 coupled with the factor +1, +2,
// -1, -2) and then the site-symmetry count of the position, which is
// reduced into [0, 1) in place.
void GetSpecialPositionCodes(std::array<float, 3>& position, std::array<int, 4>& codes);

}  // namespace korvane
