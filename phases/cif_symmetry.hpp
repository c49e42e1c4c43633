// The symmetry operators a CIF file lists, set against those the program
// generates for the phase's symbol: the same set modulo lattice translations,
// origin choice 1 of a two-origin group (moved to the program's origin with
// the shift of the editors' origin-change table), or another set.
#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "crystal/space_group_operators.hpp"

namespace korvane {

enum class OperatorAgreement { Same, OriginChoiceOne, Different };

struct SymmetryComparison {
    OperatorAgreement agreement = OperatorAgreement::Different;
    std::array<float, 3> originShift{};   // added to the file's coordinates for OriginChoiceOne
};

// The operators the program builds for a stored symbol; a symbol it cannot
// read or build counts as P 1, as it does everywhere else.
std::vector<crystal::Operator> ProgramOperators(std::string_view symbol);

// Compares the file's operators, completed by the centring translations of
// the symbol (lists that give only the non-centring operators are common),
// with the program's operators for the symbol.
SymmetryComparison CompareFileOperators(const std::vector<crystal::Operator>& fileOperators,
                                        std::string_view symbol);

}  // namespace korvane
