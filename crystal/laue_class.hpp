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

// The Laue groups of rhombohedral axes (a = b = c, alpha = beta = gamma),
// whose operations the codes above do not apply to those axes' indices: -3
// (the cyclic permutations of h, k, l with the inversion) and -3m (every
// permutation with the inversion).
enum class RhombohedralLaue { Bar3, Bar3M };

// Replaces (h, k, l), indices on rhombohedral axes, by the representative of
// its equivalent set under group: the one the hexagonal axes of the same
// lattice (obverse setting) take with ReduceHkl (codes 7 and 10), written on
// rhombohedral axes again. A direction thus reduces to the same direction on
// either axes: (2 -1 -1), which is (1 0 0) on hexagonal axes, becomes
// (1 1 -2), which is (0 1 0) there.
void ReduceHklRhombohedralAxes(int& h, int& k, int& l, RhombohedralLaue group);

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
