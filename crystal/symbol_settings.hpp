// Hermann-Mauguin symbols as CIF files write them, brought to the short form
// the space-group parser reads: the setting suffix (":1", ":2", ":H", ":R")
// split off, and full symbols ("I 2/b 2/a 2/m") reduced to short ones ("I b a m").
#pragma once
#include <string>
#include <string_view>

namespace korvane::crystal {

struct SymbolSetting {
    std::string symbol;   // the symbol before the colon, trailing blanks removed
    std::string suffix;   // the text after it, upper case and without blanks ("1", "2", "H", "R")
};

// Splits "F d -3 m :1" into "F d -3 m" and "1"; a symbol without a colon has an empty suffix.
SymbolSetting SplitSettingSuffix(std::string_view symbol);

// The short symbol of a blank-separated full symbol: monoclinic and triclinic
// symbols stay as they are; in orthorhombic and cubic symbols every "r/x"
// becomes "x"; tetragonal, trigonal and hexagonal symbols keep their first
// direction symbol and reduce the others ("P 4/n 21/m 2/m" -> "P 4/n m m").
std::string ReduceFullSymbol(std::string_view symbol);

}  // namespace korvane::crystal
