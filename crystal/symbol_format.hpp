// Compact Hermann-Mauguin symbols ("P21/c", "Fd-3m") turned into the spaced
// upper-case form the rest of the system reads, the standard spaced name of
// such a symbol for other programs, and the crystal system of a cell.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "crystal/space_group_operators.hpp"

namespace korvane::crystal {

// Rewrites the symbol in place: lattice letter, then each direction symbol
// after one blank ("P21/c" -> "P 21/C", "Fd-3m" -> "F D 3 M"); parentheses are
// dropped ("P2(1)/c"). A symbol whose first character is no lattice letter is
// only left-adjusted. The result keeps the field's length (at least the spaced text).
void FormatSpaceGroupSymbol(std::string& symbol);

// True when the spaced symbol FormatSpaceGroupSymbol made of a compact one
// holds every character of it, in order, and nothing more: the parentheses
// it drops and the bar of a cubic 3 it leaves out ("Fm-3m" -> "F M 3 M")
// count as used; "P21/c11" -> "P 21/C" or "Pm11" -> "P M 11" do not.
bool FormatUsedEveryCharacter(std::string_view compact, std::string_view formatted);

// The standard spaced Hermann-Mauguin name of a symbol as the operator
// generator reads it, for other programs ("F D 3 M" -> "F d -3 m :2",
// "P 63/M M C" -> "P 63/m m c"): mirror and glide letters in lower case, the
// bar of the cubic 3 after a mirror or glide put back, and the setting mark of
// the symbol's operators: " :1" or " :2" for every setting of the groups with
// two origin choices ("P N C B" -> "P n c b :2"; 2 when an operator is the
// inversion through the origin) and " :R" for rhombohedral axes ("R 3 R").
std::string StandardSpaceGroupName(std::string_view symbol, int operatorCount,
                                   const OperatorList& operators);

constexpr int CRYSTAL_SYSTEM_TEXT = 12;

// "Triclinic" .. "Cubic" for a cell (a, b, c, alpha, beta, gamma), comparing the
// values exactly; a 12-character text.
std::string GetCrystalSystemName(const std::array<float, 6>& cell);

}  // namespace korvane::crystal
