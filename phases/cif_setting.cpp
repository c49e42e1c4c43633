// Coordinate-system codes and the settings of a group named by its number.
// A code whose axes the group has no setting of its own for ("-b1" of
// P 1 21/c 1, which is P 1 21/a 1) names the setting whose operators are the
// reference setting's, or those of the code's cell choice, seen on the
// code's axes; where those are a setting's only at another origin ("ba-c"
// of P 2 2 21), the program has no setting of the code.
#include "phases/cif_setting.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "crystal/symbol_settings.hpp"
#include "phases/cif_symmetry.hpp"

namespace korvane {
namespace {

// The axes of a setting of an orthorhombic group, and the new axes a', b', c'
// of each in terms of the reference axes a, b, c (x, y, z): "cab" takes c as a'.
struct AxesChange {
    std::string_view code;
    std::array<int, 9> columns;   // a', b', c' as columns of old-axis components
};
constexpr std::array<AxesChange, 6> ORTHORHOMBIC_AXES = {{
    {"abc", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"ba-c", {0, 1, 0, 1, 0, 0, 0, 0, -1}},
    {"cab", {0, 1, 0, 0, 0, 1, 1, 0, 0}},
    {"-cba", {0, 0, 1, 0, 1, 0, -1, 0, 0}},
    {"bca", {0, 0, 1, 1, 0, 0, 0, 1, 0}},
    {"a-cb", {1, 0, 0, 0, 0, 1, 0, -1, 0}},
}};
// The reversed monoclinic settings "-b1", "-c2", "-a3": the two axes other
// than the unique one interchanged, the unique one reversed.
constexpr std::array<AxesChange, 3> REVERSED_MONOCLINIC_AXES = {{
    {"a", {-1, 0, 0, 0, 0, 1, 0, 1, 0}},
    {"b", {0, 0, 1, 0, -1, 0, 1, 0, 0}},
    {"c", {0, 1, 0, 1, 0, 0, 0, 0, -1}},
}};

bool isOrigin(std::string_view mark) { return mark == "1" || mark == "2"; }
bool isLattice(std::string_view mark) { return mark == "H" || mark == "R"; }

// "b1", "-c3": a unique axis with a cell choice.
bool isMonoclinicAxes(std::string_view text) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    return text.size() == 2 && (text[0] == 'a' || text[0] == 'b' || text[0] == 'c') && text[1] >= '1' &&
           text[1] <= '3';
}

const AxesChange* orthorhombicAxes(std::string_view code) {
    for (const AxesChange& change : ORTHORHOMBIC_AXES)
        if (change.code == code) return &change;
    return nullptr;
}

// The operators on the new axes whose columns P gives: W' = P^T W P and
// w' = P^T w (P is a signed permutation, so P^T is its inverse).
std::vector<crystal::Operator> onAxes(const std::vector<crystal::Operator>& ops, const std::array<int, 9>& p) {
    std::vector<crystal::Operator> out;
    for (const crystal::Operator& op : ops) {
        crystal::Operator changed{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                float w = 0;
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l) w += float(p[3 * k + i]) * op[4 * k + l] * float(p[3 * l + j]);
                changed[4 * i + j] = w;
            }
            for (int k = 0; k < 3; ++k) changed[4 * i + 3] += float(p[3 * k + i]) * op[4 * k + 3];
        }
        out.push_back(changed);
    }
    return out;
}

std::string storedSymbol(const crystal::TablesSetting& s) { return crystal::StoreFileSymbol(s.name).symbol; }

}  // namespace

std::optional<SettingCode> ParseSettingCode(std::string_view text) {
    SettingCode code;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isspace(u)) code.text += char(std::tolower(u));
    }
    if (code.text.empty() || code.text == "?" || code.text == ".") return SettingCode{};
    if (isOrigin(code.text)) {
        code.origin = code.text;
        return code;
    }
    if (code.text == "h" || code.text == "r") {
        code.lattice = char(std::toupper(static_cast<unsigned char>(code.text[0])));
        return code;
    }
    std::string_view axes = code.text;
    if (axes.size() > 1 && isOrigin(axes.substr(0, 1))) {
        code.origin = axes.substr(0, 1);
        axes.remove_prefix(1);
    }
    if (!orthorhombicAxes(axes) && !(code.origin.empty() && isMonoclinicAxes(axes))) return std::nullopt;
    code.axes = axes;
    return code;
}

bool AxesAgree(std::string_view codeAxes, std::string_view settingAxes) {
    if (codeAxes == "abc") return settingAxes.empty();
    if (settingAxes.size() == 1 && isMonoclinicAxes(codeAxes))
        return codeAxes[codeAxes[0] == '-' ? 1 : 0] == settingAxes[0];
    return codeAxes == settingAxes;
}

std::optional<std::string> AxesOfCode(int number, std::string_view codeAxes) {
    const std::vector<const crystal::TablesSetting*> settings = crystal::FindSettingsByNumber(number);
    for (const crystal::TablesSetting* s : settings)
        if (AxesAgree(codeAxes, s->axes)) return std::string(s->axes);
    // Without a setting of its own: the setting the code's axes change makes.
    const crystal::TablesSetting* base = nullptr;
    const AxesChange* change = orthorhombicAxes(codeAxes);
    if (change && !settings.empty()) {
        base = settings.front();
    } else if (isMonoclinicAxes(codeAxes) && codeAxes[0] == '-') {
        for (const crystal::TablesSetting* s : settings)
            if (!base && AxesAgree(codeAxes.substr(1), s->axes)) base = s;
        change = &REVERSED_MONOCLINIC_AXES[size_t(codeAxes[1] - 'a')];
    }
    if (!base || !change) return std::nullopt;
    const std::vector<crystal::Operator> ops = onAxes(ProgramOperators(storedSymbol(*base)), change->columns);
    for (const crystal::TablesSetting* s : settings)
        if (CompareFileOperators(ops, storedSymbol(*s)).agreement == OperatorAgreement::Same)
            return std::string(s->axes);
    return std::nullopt;   // a setting at another origin ("ba-c" of P 2 2 21) the program has not
}

char UniqueAxisOfCell(const std::array<float, 6>& cell) {
    char axis = 0;
    int oblique = 0;
    for (int k = 0; k < 3; ++k)
        if (cell[3 + k] != 90.0f) {
            axis = char('a' + k);
            ++oblique;
        }
    return oblique == 1 ? axis : 0;
}

const crystal::TablesSetting* SettingOfGroup(int number, const SettingCode& code, char uniqueAxis) {
    const std::vector<const crystal::TablesSetting*> settings = crystal::FindSettingsByNumber(number);
    if (settings.empty()) return nullptr;
    std::optional<std::string> axes = std::string(settings.front()->axes);
    if (!code.axes.empty()) axes = AxesOfCode(number, code.axes);
    for (const crystal::TablesSetting* s : settings) {
        if (!code.axes.empty() || !IsMonoclinicGroup(number)) {
            if (!axes || s->axes != *axes) continue;
        } else if (s->axes != std::string(1, uniqueAxis) && s->axes != std::string(1, uniqueAxis) + "1") {
            continue;
        }
        const std::string_view mark = crystal::SettingMark(s->name);
        if (isOrigin(mark) && mark != (code.origin.empty() ? "2" : code.origin)) continue;
        if (isLattice(mark) && mark != (code.lattice.empty() ? "H" : code.lattice)) continue;
        return s;
    }
    return nullptr;
}

const crystal::TablesSetting* SettingWithMark(const crystal::TablesSetting& setting, std::string_view mark) {
    for (const crystal::TablesSetting* s : crystal::FindSettingsByNumber(setting.number))
        if (s->axes == setting.axes && crystal::SettingMark(s->name) == mark) return s;
    return nullptr;
}

}  // namespace korvane
