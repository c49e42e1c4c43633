// Distance restraints around a central atom (WRES, CRES, LRES records): the
// pairs of each cycle and their terms in the normal equations. At most 500
// restraints and 500 pairs (MAX_RESTRAINTS); a regular tetrahedron adds its
// six ligand-ligand pairs, an octahedron its twelve.
#pragma once
#include <array>

namespace korvane::engine {

// Reads the restraint records from the record store and fills RestraintTable;
// echoes them to the listing. error is 1 after a listing line for a record
// that cannot be read, a missing LRES, a label that names no atom, an
// operator outside the phase's operators, or more restraints or pairs than
// the tables hold.
void ReadRestraints(int phaseCount, int refinedCount, int& error);

// Rebuilds restraintRow (restraintCount then counts pairs) from the current
// atom positions.
void BuildRestraintPairs();

// Writes row (1-based) of restraintRow from entries i and j of the decoded
// entry arrays.
void StoreRestraintPair(int row, int i, int j, const std::array<float, 7>& x,
                        const std::array<float, 7>& y, const std::array<float, 7>& z,
                        const std::array<int, 7>& operators, const std::array<int, 7>& atoms,
                        float distance, float weight);

// Calculated distance of row (1-based) and its derivatives with respect to
// x, y, z of the first and of the second atom.
void ComputeRestraintDistance(int row, std::array<float, 6>& derivatives, float& distance);

// Adds every pair's terms to the normal equations and sets the four restraint
// sums of RefinementStatistics.
void AddRestraintEquations();

}  // namespace korvane::engine
