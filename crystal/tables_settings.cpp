// Lookups in the generated settings tables.
#include "crystal/tables_settings.hpp"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/symbol_settings.hpp"

namespace korvane::crystal {
namespace {

#include "crystal/tables_settings.inc"

// The text with each run of blanks one blank, none at the ends, in upper or
// lower case: stored symbols are upper case; names and Hall symbols are
// compared in lower case.
std::string SingleSpaced(std::string_view text, bool upper) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // A pending blank is marked only once something has been written, so leading blanks
            // vanish, and it is emitted just before the next character, so trailing ones vanish
            // too: "  p  21/c " gives "P 21/C" with upper set.
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        const auto u = static_cast<unsigned char>(c);
        out += char(upper ? std::toupper(u) : std::tolower(u));
    }
    return out;
}

// Names and Hall symbols as they are compared.
std::string ComparedForm(std::string_view text) { return SingleSpaced(text, false); }

// Each setting with the symbol and suffix the program stores for its name.
struct StoredSetting {
    const TablesSetting* setting;
    StoredSymbol stored;
};
const std::vector<StoredSetting>& StoredSettings() {
    // Built on the first call and kept: each entry of TABLES_SETTINGS, in table order, with
    // StoreFileSymbol of its name; OTHER_SETTINGS is not in this list.
    static const std::vector<StoredSetting> list = [] {
        std::vector<StoredSetting> out;
        for (const TablesSetting& s : TABLES_SETTINGS) out.push_back({&s, StoreFileSymbol(s.name)});
        return out;
    }();
    return list;
}

}  // namespace

std::span<const TablesSetting> InternationalTablesSettings() { return TABLES_SETTINGS; }

std::string_view SettingMark(std::string_view name) {
    const size_t colon = name.find(':');
    // The text after the first colon, so a name ending ":2" gives "2"; an empty view when the name
    // has no colon.
    return colon == std::string_view::npos ? std::string_view() : name.substr(colon + 1);
}

std::vector<const TablesSetting*> FindSettingsByCompactName(std::string_view compact) {
    std::vector<const TablesSetting*> found;
    using Settings = std::span<const TablesSetting>;
    for (Settings list : {Settings(TABLES_SETTINGS), Settings(OTHER_SETTINGS)})
        for (const TablesSetting& s : list)
            if (CompactSymbol(s.name.substr(0, s.name.find(':'))) == compact) found.push_back(&s);
    return found;
}

std::vector<const TablesSetting*> FindSettingsByNumber(int number) {
    std::vector<const TablesSetting*> found;
    for (const TablesSetting& s : TABLES_SETTINGS)
        if (s.number == number) found.push_back(&s);
    return found;
}

std::vector<const TablesSetting*> FindAllSettingsOfGroup(int number) {
    // The TABLES_SETTINGS entries come first, then those of OTHER_SETTINGS with the same number.
    std::vector<const TablesSetting*> found = FindSettingsByNumber(number);
    for (const TablesSetting& s : OTHER_SETTINGS)
        if (s.number == number) found.push_back(&s);
    return found;
}

const TablesSetting* FindSettingByHall(std::string_view hall) {
    const std::string wanted = ComparedForm(hall);
    for (const TablesSetting& s : TABLES_SETTINGS)
        if (ComparedForm(s.hall) == wanted) return &s;
    return nullptr;
}

std::optional<std::array<float, 3>> TablesOriginShift(std::string_view name) {
    const std::string wanted = ComparedForm(name);
    for (const SettingOrigin& o : SETTING_ORIGINS)
        if (ComparedForm(o.name) == wanted) return o.shift;
    return std::nullopt;
}

const TablesSetting* FindSettingOfSymbol(std::string_view symbol, std::string_view suffix) {
    for (const StoredSetting& s : StoredSettings())
        if (s.stored.symbol == symbol &&
            (s.stored.suffix == suffix || (suffix.empty() && s.stored.suffix == "H")))
            return s.setting;
    return nullptr;
}

bool HasTwoOriginChoices(std::string_view symbol) { return FindSettingOfSymbol(symbol, "1") != nullptr; }

std::optional<std::array<float, 3>> StoredSymbolOriginShift(std::string_view symbol) {
    const std::string stored = SingleSpaced(symbol, true);
    // A setting with no suffix (or "H") is tried before origin choice "2"; nullopt when neither
    // exists or SETTING_ORIGINS has no entry for its name.
    const TablesSetting* setting = FindSettingOfSymbol(stored, "");
    if (!setting) setting = FindSettingOfSymbol(stored, "2");
    return setting ? TablesOriginShift(setting->name) : std::nullopt;
}

Operator AtTablesOrigin(const Operator& op, const std::array<float, 3>& shift) {
    Operator out = op;
    for (int i = 0; i < 3; ++i) {
        // Row i holds four values, the fourth its translation; moving the origin by shift gives t
        // - s_i + sum_j R_ij s_j, reduced into [0,1). With row (-1,0,0), t = 0 and shift
        // (0.25,0,0): 0 - 0.25 - 0.25 = -0.5, which becomes 0.5.
        float t = op[4 * i + 3] - shift[i];
        for (int j = 0; j < 3; ++j) t += op[4 * i + j] * shift[j];
        t -= std::floor(t);
        // A value a rounding step below a whole number, such as -1e-7 reduced to 0.9999999, is
        // written as 0.
        if (t > 0.99999f) t = 0.0f;
        out[4 * i + 3] = t;
    }
    return out;
}

}  // namespace korvane::crystal
