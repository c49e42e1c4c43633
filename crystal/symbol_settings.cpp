// Setting suffixes and full symbols, word by word.
#include "crystal/symbol_settings.hpp"

#include <cctype>
#include <sstream>
#include <vector>

namespace korvane::crystal {
namespace {

std::vector<std::string> Words(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// "21/m" -> "m"; a word without a slash stays.
std::string ShortDirection(const std::string& word) {
    const size_t slash = word.rfind('/');
    return slash == std::string::npos || slash + 1 == word.size() ? word : word.substr(slash + 1);
}

bool Monoclinic(const std::vector<std::string>& directions) {
    if (directions.size() == 1) return true;
    int ones = 0;
    for (const std::string& d : directions) ones += d == "1";
    return directions.size() == 3 && ones == 2;
}

bool Cubic(const std::vector<std::string>& directions) {
    return directions.size() >= 2 && (directions[1] == "3" || directions[1] == "-3");
}

// A fourfold, threefold or sixfold first direction (with bar or screw).
bool PrincipalAxis(const std::string& first) {
    const char digit = first[0] == '-' && first.size() > 1 ? first[1] : first[0];
    return digit == '3' || digit == '4' || digit == '6';
}

}  // namespace

SymbolSetting SplitSettingSuffix(std::string_view symbol) {
    SymbolSetting setting;
    const size_t colon = symbol.find(':');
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

}  // namespace korvane::crystal
