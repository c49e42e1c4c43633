// The coding of one phase of a refinement: the atom codewords (CXYZ, CBET)
// with the block rules, occupancies tied across site divisors and coupled
// special-position coordinates; then the phase-slot codewords (CSCA, CCEL,
// CHWT, CASY, CPKS, CSTS) with the cell couplings of the phase's Laue class.
#pragma once
#include <array>

namespace korvane::engine {

// How one of the six reciprocal-metric terms A..F of 1/d^2 moves.
enum class CellTie { Own, Fixed, FollowsA, FollowsD };

// The ties of the six terms for the engine's Laue class (1..14): on hexagonal
// axes (trigonal and hexagonal classes) B and F follow A and D = E = 0; on
// rhombohedral axes B and C follow A, E and F follow D; tetragonal B follows
// A, cubic B and C follow A. Classes 1 and 2 tie nothing (monoclinic terms
// are switched off by the unique axis instead).
std::array<CellTie, 6> CellTiesOf(int laueClass);

// The atoms of phase (0-based) from table entry first: reads, blocks, lists
// and numbers their codewords. False after a failure line.
bool CodePhaseAtoms(int phase, int first);

// The 35 slots of phase (0-based): reads, switches, lists and numbers their
// codewords. False after a failure line.
bool CodePhaseSlots(int phase);

}  // namespace korvane::engine
