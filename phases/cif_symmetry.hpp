// The symmetry operators a CIF file lists, set against those the program
// generates for the phase's symbol: the same set modulo lattice translations,
// the same set seen from another origin (origin choice 1 of a two-origin
// group, or a setting the program builds at another origin than the
// International Tables), or another set. Also the setting of the Tables whose
// operators a file lists when it names no symbol.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/space_group_operators.hpp"
#include "crystal/tables_settings.hpp"

namespace korvane {

enum class OperatorAgreement { Same, Shifted, Different };

struct SymmetryComparison {
    OperatorAgreement agreement = OperatorAgreement::Different;
    std::array<float, 3> originShift{};   // added to the file's coordinates for Shifted
    // For Same and Shifted: the file's operators that differ from each other
    // as they stand, without the centrings added; a whole list holds every
    // operator of the group once.
    int distinctOperators = 0;
    bool wholeList = false;
};

// The operators the program builds for a stored symbol; a symbol it cannot
// read or build counts as P 1, as it does everywhere else.
std::vector<crystal::Operator> ProgramOperators(std::string_view symbol);

// Compares the file's operators, completed by the centring translations of
// the symbol (lists that give only the non-centring operators are common),
// with the program's operators for the symbol: first as they stand, then seen
// from an origin moved by one shift - the shifts in `preferred` first, then
// (with `grid`) every shift in 24ths of the edges, the smallest first.
SymmetryComparison CompareFileOperators(const std::vector<crystal::Operator>& fileOperators,
                                        std::string_view symbol,
                                        const std::vector<std::array<float, 3>>& preferred = {}, bool grid = true);

// True when the file's operators look like those of a primitive cell of the
// centred group of `symbol` (lattice A, B, C, F or I): no pure translation
// but the identity among them, as many distinct operators as the group's
// order over its lattice points, and rotations that are those of none of
// `settings` (the stored symbols of the group's settings).
bool LooksLikePrimitiveCell(const std::vector<crystal::Operator>& fileOperators, std::string_view symbol,
                            const std::vector<std::string>& settings);

// The number of distinct images of a position (fractions of the cell
// edges) under the operators, a whole unit cell's list with its centrings:
// the site multiplicity a CIF file states. Images closer than 0.001 of an
// edge in every coordinate count once.
int SiteMultiplicity(const std::vector<crystal::Operator>& operators, const std::array<float, 3>& position);

// Each operator followed by each centring (the centring's operator applied
// after it), every product once: products that differ by a lattice
// translation count as one. The list of a magnetic block, whose operators
// and centrings are listed apart.
std::vector<crystal::Operator> CombineWithCentrings(const std::vector<crystal::Operator>& operators,
                                                    const std::vector<crystal::Operator>& centrings);

// The Tables setting whose operators the program builds equal to the file's,
// as they stand or after one origin shift (a setting whose operators are
// equal as they stand wins; the file's list taken as the whole group before
// it is completed by a setting's centrings); nullopt when none is.
struct FoundSetting {
    std::string name;     // the Tables name, "P 1 21/c 1", "P n n n:1"
    std::string symbol;   // the symbol the program stores for it
    const crystal::TablesSetting* setting = nullptr;
};
std::optional<FoundSetting> FindSettingOfOperators(const std::vector<crystal::Operator>& fileOperators);

}  // namespace korvane
