// The readings of a file's symbol, compared by the operators they build.
#include "crystal/file_symbol.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "crystal/space_group_operators.hpp"
#include "crystal/space_group_parser.hpp"
#include "crystal/symbol_format.hpp"
#include "crystal/symbol_settings.hpp"
#include "crystal/tables_settings.hpp"

namespace korvane::crystal {
namespace {

constexpr std::string_view MARKS[] = {"1", "2", "H", "R"};

// The symbol's letters and its setting mark; `readable` false for a mark
// after a colon that is none of the four.
struct MarkedSymbol {
    std::string symbol;
    std::string mark;
    bool readable = true;
};

MarkedSymbol SplitMark(std::string_view text) {
    std::string cleaned;
    for (char c : text)
        if (c != '_' && c != '(' && c != ')') cleaned += c;
    const SymbolSetting setting = SplitSettingSuffix(cleaned);
    MarkedSymbol out{setting.symbol, setting.suffix, true};
    if (cleaned.find(':') != std::string::npos) {
        out.readable = std::find(std::begin(MARKS), std::end(MARKS), out.mark) != std::end(MARKS);
        return out;
    }
    // A bare "H" or "R" closes a symbol of the lattice R ("R-3mH", "R 3 R").
    std::string& s = out.symbol;
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos || std::toupper(static_cast<unsigned char>(s[first])) != 'R' ||
        s.size() < first + 2)
        return out;
    const char last = char(std::toupper(static_cast<unsigned char>(s.back())));
    if (last == 'H' || last == 'R') {
        out.mark = std::string(1, last);
        s.pop_back();
        while (!s.empty() && s.back() == ' ') s.pop_back();
    }
    return out;
}

// Whether a setting of the table, by its mark, is one the file's mark names:
// without a mark or with an origin choice, any origin and the hexagonal axes;
// ":H" the hexagonal axes, ":R" the rhombohedral ones.
bool MarkAllows(std::string_view fileMark, std::string_view settingMark) {
    if (fileMark == "R") return settingMark == "R";
    if (fileMark == "H") return settingMark.empty() || settingMark == "H";
    if (fileMark == "1" || fileMark == "2") return settingMark != "H" && settingMark != "R";
    return settingMark != "R";
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

FileSymbolReading ReadFileSymbol(std::string_view text, void (*stage)(std::string_view)) {
    if (stage) stage(text);
    FileSymbolReading result;
    const MarkedSymbol marked = SplitMark(text);
    result.suffix = marked.mark;
    const std::string symbol = ReduceFullSymbol(ReplaceDoubleGlideSymbol(marked.symbol));
    const std::string letters = CompactSymbol(symbol);
    if (stage) stage(letters);

    std::vector<std::string> candidates;
    if (marked.readable && !letters.empty()) {
        for (const TablesSetting* s : FindSettingsByCompactName(letters))
            if (MarkAllows(marked.mark, SettingMark(s->name))) candidates.push_back(StoreFileSymbol(s->name).symbol);
        const std::string mark = marked.mark == "R" ? " R" : "";
        if (const std::string spaced = SpacedSymbol(symbol); !spaced.empty()) candidates.push_back(spaced + mark);
        if (candidates.empty()) {
            std::string formatted = letters;
            FormatSpaceGroupSymbol(formatted);
            formatted = Trimmed(formatted);
            if (FormatUsedEveryCharacter(letters, formatted)) candidates.push_back(formatted + mark);
        }
    }
    std::vector<std::set<OperatorKey>> sets;
    for (const std::string& candidate : candidates) {
        if (candidate.size() > size_t(SYMBOL_LENGTH)) continue;
        const std::vector<Operator> ops = SymbolOperators(candidate);
        if (ops.empty()) continue;
        const std::set<OperatorKey> set = OperatorKeys(ops);
        if (std::find(sets.begin(), sets.end(), set) != sets.end()) continue;
        sets.push_back(set);
        result.readings.push_back(candidate);
    }
    if (result.readings.size() == 1) {
        result.reading = SymbolReading::AsWritten;
        result.symbol = result.readings[0];
        result.readings.clear();
    } else if (result.readings.size() > 1) {
        result.reading = SymbolReading::TwoWays;
    }
    if (stage) stage(result.symbol);
    return result;
}

}  // namespace korvane::crystal
