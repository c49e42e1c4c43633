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

// The library's Laue class code (1-16) of a symbol, for the index reduction.
int LibraryLaueCode(const std::string& symbol);
// The library's reduction of (h, k, l) to the representative of its class.
void ReduceHklForLaueCode(int& h, int& k, int& l, int libraryLaueCode);

}  // namespace korvane::engine
