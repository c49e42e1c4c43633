// Reflection indices: the Laue class code 1-16 of a spaced symbol, the reduced
// representative of (h, k, l), its multiplicity, packed indices, and the
// reduction of fractional coordinates into the unit cell.
#pragma once
#include <string>

namespace korvane::crystal {

// The library's Laue classes (the space-group parser numbers them 1-14 instead).
// Trigonal and hexagonal classes use hexagonal axes, also for lattice R.
enum class LaueCode : int {
    Triclinic = 1,         // -1
    MonoclinicA = 2,       // 2/m, unique axis a
    MonoclinicB = 3,       // 2/m, unique axis b
    MonoclinicC = 4,       // 2/m, unique axis c
    Orthorhombic = 5,      // mmm
    TrigonalP = 6,         // -3, lattice P
    TrigonalR = 7,         // -3, lattice R
    TrigonalM1 = 8,        // -3m1
    Trigonal1M = 9,        // -31m
    TrigonalRM = 10,       // -3m, lattice R
    Tetragonal = 11,       // 4/m
    TetragonalHigh = 12,   // 4/mmm
    Hexagonal = 13,        // 6/m
    HexagonalHigh = 14,    // 6/mmm
    Cubic = 15,            // m-3
    CubicHigh = 16,        // m-3m
};

// The Laue class of a symbol in the spaced form ("P 21/c", "F m -3 m"); the
// symbol is left-adjusted in place. Unrecognised symbols give Triclinic.
LaueCode GetLaueClass(std::string& symbol);

// Replaces (h, k, l) by the representative of its equivalent set; codes outside
// 1-16 act as code 1.
void ReduceHkl(int& h, int& k, int& l, int code);
void ReduceHkl(int& h, int& k, int& l, LaueCode code);

// Number of distinct reflections equivalent to (h, k, l), Friedel mates
// included; codes outside 1-16 give 2.
int GetReflectionMultiplicity(int h, int k, int l, int code);

// (h + 100) + 200 (k + 100) + 40000 (l + 100), for indices -100..99.
int PackHkl(int h, int k, int l);
void UnpackHkl(int& h, int& k, int& l, int packed);

// Brings each coordinate into [0, 1). Values too large for a fraction to
// remain (and non-finite ones) give 0.
void ReduceToUnitCell(float& x, float& y, float& z);

}  // namespace korvane::crystal
