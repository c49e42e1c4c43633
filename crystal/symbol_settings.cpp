// Setting suffixes and full symbols, word by word.
#include "crystal/symbol_settings.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>
#include <vector>

#include "app/base/text_routines.hpp"
#include "crystal/space_group_parser.hpp"
#include "crystal/symbol_format.hpp"

namespace korvane::crystal {
namespace {

// Pairs an e-glide symbol with the older symbol of the same setting; ReplaceDoubleGlideSymbol
// compares its entries only in compact form, so how an entry is spaced or cased does not matter.
struct DoubleGlide {
    std::string_view eSymbol;   // as the International Tables write it now
    std::string_view older;     // the symbol it replaces
};
#include "crystal/double_glide_symbols.inc"

// Stream extraction splits on runs of whitespace, so leading, trailing or repeated blanks never
// yield an empty word; each later use of word[0] relies on this.
std::vector<std::string> Words(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// "21/m" -> "m"; a word without a slash stays.
std::string ShortDirection(const std::string& word) {
    const size_t slash = word.rfind('/');
    // A word ending in a slash ("21/") stays whole rather than becoming an empty direction.
    return slash == std::string::npos || slash + 1 == word.size() ? word : word.substr(slash + 1);
}

// One direction ("P 21/c", also "P 1" and "P -1") counts as monoclinic, so triclinic symbols are
// kept too; three directions count only when two are "1" ("P 1 21/c 1").
bool Monoclinic(const std::vector<std::string>& directions) {
    if (directions.size() == 1) return true;
    int ones = 0;
    for (const std::string& d : directions) ones += d == "1";
    return directions.size() == 3 && ones == 2;
}

bool Cubic(const std::vector<std::string>& directions) {
    // A 3 or -3 in second place ("F m -3 m", "P 4/m -3 2/m") marks a cubic symbol, whose 4 in
    // first place must still be reduced.
    return directions.size() >= 2 && (directions[1] == "3" || directions[1] == "-3");
}

// A fourfold, threefold or sixfold first direction (with bar or screw).
bool PrincipalAxis(const std::string& first) {
    // A leading bar is skipped: "-4" gives '4' and "-3" gives '3'; a lone "-" tests its own '-'
    // and fails.
    const char digit = first[0] == '-' && first.size() > 1 ? first[1] : first[0];
    return digit == '3' || digit == '4' || digit == '6';
}

// One direction symbol of a spaced symbol: a rotation ("2", "-3", "42"),
// with a plane after a "/" ("21/c"), or a plane alone ("m", "n").
bool DirectionSymbol(const std::string& word) {
    auto plane = [](char c) { return std::string_view("ABCDEMNabcdemn").find(c) != std::string_view::npos; };
    if (word.size() == 1 && plane(word[0])) return true;
    // Traced for "21/c": '2' is a rotation, '1' a screw subscript, and then "/c" must be exactly
    // the last two characters. "-3" ends after its digit, while "7" and "2/x" fail.
    size_t i = word[0] == '-' ? 1 : 0;
    if (i >= word.size() || word[i] < '1' || word[i] > '6') return false;
    ++i;
    if (i < word.size() && word[i] >= '1' && word[i] <= '5') ++i;
    if (i == word.size()) return true;
    return word.size() == i + 2 && word[i] == '/' && plane(word[i + 1]);
}

}  // namespace

// Upper-cases and drops blanks, underscores and parentheses, so "P 4(2)/m n m" and "P4_2/mnm" both
// become "P42/MNM".
std::string CompactSymbol(std::string_view symbol) {
    std::string out;
    for (char c : symbol)
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '_' && c != '(' && c != ')')
            out += char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string SpacedSymbol(std::string_view symbol) {
    std::vector<std::string> words = Words(symbol);
    // The first word must be a single lattice letter and every later word one direction symbol;
    // anything else returns empty and leaves the spacing to FormatSpaceGroupSymbol.
    if (words.size() < 2 || words[0].size() != 1 || !std::all_of(words.begin() + 1, words.end(), DirectionSymbol))
        return {};
    // Only a "-3" in third place becomes "3": "F m -3 m" is tried as "F M 3 M".
    if (words.size() >= 3 && words[2] == "-3") words[2] = "3";
    std::string spaced;
    for (const std::string& w : words) spaced += (spaced.empty() ? "" : " ") + w;
    for (char& c : spaced) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The spaced form is used only when the parser accepts it; otherwise an empty string sends the
    // caller to the compact reading.
    return ParseSpaceGroup(spaced).error == PARSE_OK ? spaced : std::string();
}

SymbolSetting SplitSettingSuffix(std::string_view symbol) {
    SymbolSetting setting;
    const size_t colon = symbol.find(':');
    // Without a colon, substr with npos keeps the whole text and the suffix stays empty.
    std::string_view head = symbol.substr(0, colon);
    while (!head.empty() && std::isspace(static_cast<unsigned char>(head.back()))) head.remove_suffix(1);
    setting.symbol = std::string(head);
    if (colon == std::string_view::npos) return setting;
    for (char c : symbol.substr(colon + 1))
        if (!std::isspace(static_cast<unsigned char>(c)))
            setting.suffix += char(std::toupper(static_cast<unsigned char>(c)));
    return setting;
}

std::string ReduceFullSymbol(std::string_view symbol) {
    std::vector<std::string> words = Words(symbol);
    if (words.size() < 2) return std::string(symbol);
    std::vector<std::string> directions(words.begin() + 1, words.end());
    if (Monoclinic(directions)) return std::string(symbol);
    const bool keepFirst = !Cubic(directions) && PrincipalAxis(directions[0]);
    std::string reduced = words[0];
    for (size_t d = 0; d < directions.size(); ++d)
        reduced += ' ' + (d == 0 && keepFirst ? directions[d] : ShortDirection(directions[d]));
    return reduced;
}

std::string ReplaceDoubleGlideSymbol(std::string_view symbol) {
    const std::string compact = CompactSymbol(symbol);
    for (const DoubleGlide& g : DOUBLE_GLIDE_SYMBOLS)
        if (CompactSymbol(g.eSymbol) == compact) return std::string(g.older);
    return std::string(symbol);
}

// When stage is set, it is called three times: with the raw text, with the compacted symbol, and
// with the final symbol before truncation.
StoredSymbol StoreFileSymbol(std::string_view text, void (*stage)(std::string_view)) {
    if (stage) stage(text);
    const SymbolSetting setting = SplitSettingSuffix(text);
    // The e-glide table is consulted before reduction, and spacing before blanks are removed,
    // because SpacedSymbol needs the blanks to keep "P 2 1 1" from reading as a screw axis.
    std::string symbol = ReduceFullSymbol(ReplaceDoubleGlideSymbol(setting.symbol));
    // A symbol already spaced keeps its parts when the parser reads them:
    // without the blanks "P 2 1 1" or "C 4 2 21" would read as screw axes
    // ("P 21 1", "C 42 2 1"). Other symbols ("Pm-3m", "P m -3m") are read
    // without their blanks.
    const std::string spaced = SpacedSymbol(symbol);
    RemoveBlanks(symbol);
    symbol = std::string(TrimRight(symbol));
    if (stage) stage(symbol);
    if (!spaced.empty()) symbol = spaced;
    else FormatSpaceGroupSymbol(symbol);
    symbol = std::string(TrimRight(symbol));
    // Only the ":R" suffix is written into the symbol itself, as a closing " R"; "1", "2" and "H"
    // go back to the caller only in the suffix.
    if (setting.suffix == "R" && !symbol.empty()) symbol += " R";
    if (stage) stage(symbol);
    // The result is cut to SYMBOL_LENGTH after the " R" is added, so a long symbol can lose that
    // mark.
    if (symbol.size() > size_t(SYMBOL_LENGTH)) symbol.resize(size_t(SYMBOL_LENGTH));
    return {symbol, setting.suffix};
}

}  // namespace korvane::crystal
