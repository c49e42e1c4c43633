// A CIF file's Hermann-Mauguin symbol as the import reads it: as written (one
// set of operators), two ways (two settings of other operators share its
// letters), or not at all. The settings it is looked up in live in
// tables_settings.inc.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace korvane::crystal {

enum class SymbolReading { AsWritten, TwoWays, NotAsWritten };

struct FileSymbolReading {
    SymbolReading reading = SymbolReading::NotAsWritten;
    std::string symbol;                  // as written: the symbol the program stores
    std::string suffix;                  // the file's setting mark: "1", "2", "H", "R" or blank
    std::vector<std::string> readings;   // two ways: a stored symbol for each set of operators
};

// Reads a symbol as a CIF file writes it. Its letters are taken without
// blanks, case, the underscores of subscripts ("P2_1/c") and parentheses
// ("P2(1)/c"), and without a setting mark (":1", ":2", ":H", ":R", or a bare
// "H" or "R" after the lattice letter R; any other mark after a colon reads
// as nothing); an e-glide symbol is taken as the older one and a full symbol
// as the short one. Its readings are
// - the settings of the table (StoreFileSymbol of their names) whose letters
//   these are, of the setting mark given ("P21/c11" is P 21/c 1 1; without a
//   mark both origin choices and the hexagonal axes);
// - the symbol as its blanks group it, when it is a lattice letter and
//   direction symbols the parser reads ("C 4 2 21");
// - when neither gives one, the spaced symbol of FormatSpaceGroupSymbol,
//   when that uses every character and the parser reads it ("P21/c").
// One set of operators among them reads as written; two or more read two
// ways; none reads as nothing. Each stage goes to `stage` when one is given
// (the import's debug boxes): the text, its letters, the symbol stored.
FileSymbolReading ReadFileSymbol(std::string_view text, void (*stage)(std::string_view) = nullptr);

}  // namespace korvane::crystal
