// Compact Hermann-Mauguin symbols ("P21/c", "Fd-3m") turned into the spaced
// upper-case form the rest of the system reads, and the crystal system of a cell.
#pragma once
#include <array>
#include <string>

namespace korvane::crystal {

// Rewrites the symbol in place: lattice letter, then each direction symbol
// after one blank ("P21/c" -> "P 21/C", "Fd-3m" -> "F D 3 M"); parentheses are
// dropped ("P2(1)/c"). A symbol whose first character is no lattice letter is
// only left-adjusted. The result keeps the field's length (at least the spaced text).
void FormatSpaceGroupSymbol(std::string& symbol);

constexpr int CRYSTAL_SYSTEM_TEXT = 12;

// "Triclinic" .. "Cubic" for a cell (a, b, c, alpha, beta, gamma), comparing the
// values exactly; a 12-character text.
std::string GetCrystalSystemName(const std::array<float, 6>& cell);

}  // namespace korvane::crystal
