// The atom records of a phase (XYZ, BISO, BETA) with their scattering sets,
// site divisors and special-position flags, and the atom lines of the
// initial-parameter listing.
#pragma once

namespace korvane::engine {

// The special-position flags of x, y and z run from 0 to 5.
constexpr int MAX_POSITION_FLAG = 5;

// Reads the atoms of phase (0-based) into the atom table from entry first on,
// counts their scattering sets and writes the atom table and the anisotropic
// table of the listing. False after the failure line.
bool ReadPhaseAtoms(int phase, int first);

}  // namespace korvane::engine
