// The listing of the coding of variables of a phase: the heading, the atom
// codeword tables and the block of phase-slot codewords, each codeword shown
// as it stands before the numbering (21.00, -11.50; 0.00 for a fixed quantity).
#pragma once

namespace korvane::engine {

// The heading and the column heading of the atom table.
void WriteCodingHeading();

// The codewords of x, y, z, B and occupancy, then the anisotropic table, of
// count atoms from entry first.
void WriteAtomCodewords(int first, int count);

// The codewords of the slots of phase (0-based), laid out by the profile function.
void WritePhaseCodewords(int phase);

}  // namespace korvane::engine
