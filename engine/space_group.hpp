// The engine's interpretation of a phase's space-group symbol: the library's
// parser with the engine's listing lines and no fall-back symbol. The results
// (Laue class 1-14, unique axis, packed generators) go to symmetryData().
#pragma once
#include <string>

namespace korvane::engine {

// Writes the symbol as received and as normalised to the listing, normalises
// it in place (the caller hands over a copy) and parses it. A rejected symbol
// leaves uniqueAxis 4 and only its own codes, ended by a 0, in packedOperators.
void InterpretSpaceGroup(std::string& symbol);

// Reduces a direction of a phase (an orientation vector or the anisotropy
// vector, as whole indices) to the representative of its equivalent set on
// the axes the phase is read on: on rhombohedral axes (Laue class 6 or 7) by
// the -3 or -3m operations of those axes, otherwise by the library's
// reduction for the library's Laue code of symbol (which assumes hexagonal
// axes for every trigonal symbol).
void ReduceDirection(int& h, int& k, int& l, const std::string& symbol, int laueClass);

}  // namespace korvane::engine
