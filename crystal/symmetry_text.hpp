// Symmetry operators written as coordinate triplets ("x,y,z", "-x+1/2,y+1/2,-z+1/2")
// for the CIF writer, the distance listing and the run input echo, and such
// triplets read back from the operator lists of CIF files.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "crystal/space_group_operators.hpp"

namespace korvane::crystal {

constexpr int OPERATOR_TEXT_WIDTH = 50;

using OperatorTexts = std::array<std::string, MAX_OPERATORS>;

// One text per operator of the symbol (normalised, and replaced by "P 1" when it
// cannot be read). Texts after the operator count are left unchanged; with no
// operator at all every text becomes "x,y,z".
void FormatSymmetryOperators(std::string& symbol, OperatorTexts& texts);

// The operator texts of an operator list already built.
void FormatOperatorTexts(int operatorCount, const OperatorList& operators, OperatorTexts& texts);

// Sign and fraction of a translation in 4 characters ("+1/2", "-1/3"); four
// blanks for |t| <= 0.01. A value none of the seven fractions 1/6 .. 5/6 is
// within 0.01 of is written with two decimals ("+.13" for 1/8).
std::string FormatFraction(float t);

// Reads a triplet such as "1/2+x,-y,z-1/4", "x-y, x, z+0.5" or "-X+1/2,Y,Z"
// (upper or lower case, blanks anywhere) into an operator; false when the
// text is not three comma-separated sums of signed axis letters and numbers.
bool ParseOperatorText(std::string_view text, Operator& op);

}  // namespace korvane::crystal
