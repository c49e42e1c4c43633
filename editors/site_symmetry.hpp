// Site symmetry of atomic positions in the phase being edited: the operator
// count of every atom when the phase editor opens, the special-position
// codes of one position for the atom dialog, and the flags of atoms whose
// position, symbol or cell changed.
#pragma once
#include <array>
#include <span>

#include "editors/project_model.hpp"

namespace korvane {

// Upper-cases the edited phase's symbol (or resets it to "P 1" after the
// library's box) and stores the site-symmetry count of each of its atoms.
void CheckPhaseSymmetry();

// Codes of x, y and z (0 free, 1 fixed, 2-5 coupled with the factor +1, +2,
// -1, -2) and then the site-symmetry count of the position, which is
// reduced into [0, 1) in place.
void GetSpecialPositionCodes(std::array<float, 3>& position, std::array<int, 4>& codes);

// The four XYZ flags of each atom from the symbol and cell of phase p: the
// site-symmetry count as CheckPhaseSymmetry counts it, then the codes of x,
// y and z as GetSpecialPositionCodes gives them. A symbol that no reader
// takes (with the note the record holds after it) leaves the flags as they
// are: the phase editor refuses such a symbol at OK and resets one it opens
// with, and Add phase refuses it.
void SetSiteFlags(int p, std::span<ModelAtom> atoms);

}  // namespace korvane
