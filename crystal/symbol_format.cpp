// The reading of compact symbols character by character.
#include "crystal/symbol_format.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string_view>
#include <vector>

#include "crystal/tables_settings.hpp"

namespace korvane::crystal {
namespace {

// Compact symbols longer than this are only left-adjusted, and the spaced form is cut to this
// length.
constexpr size_t SYMBOL_FIELD = 20;
constexpr std::string_view LATTICE_LETTERS = "PABCFIR";

// A '-' between one of these letters and a '3' is the bar of the cubic threefold; the spaced form
// leaves it out.
constexpr std::string_view CUBIC_BAR_AFTER = "MNDA";   // m-3, n-3, d-3, a-3

// Spaces an upper-case compact symbol in one left-to-right pass: each method appends direction
// symbols to out_ through Symbol, and minus_, set by General, steers how Three and Four split what
// follows the bar.
class CompactReader {
public:
    explicit CompactReader(const std::string& w)
        : w_(w), isR_(!w.empty() && w[0] == 'R'), hasSlash_(w.find('/') != std::string::npos) {}

    // Needs a non-empty symbol; the lattice letter is copied as is, and a '1' right after it
    // chooses the monoclinic and triclinic path.
    std::string Read() {
        out_ = std::string(1, w_[0]);
        if (At(1) == '1') Monoclinic();
        else General(1);
        return out_;
    }

private:
    std::string w_, out_;
    bool isR_ = false, hasSlash_ = false, minus_ = false;

    // Past the end this gives '\0', so every lookahead compares false instead of reading out of
    // range.
    char At(size_t i) const { return i < w_.size() ? w_[i] : '\0'; }
    size_t L() const { return w_.size(); }
    void Symbol(const std::string& s) { out_ += ' ' + s; }
    // The character at i with its subscript (a following '1'); advances i.
    std::string WithSubscript(size_t& i) const {
        std::string s(1, At(i));
        if (At(i + 1) == '1') { s += '1'; ++i; }
        ++i;
        return s;
    }
    // At the end of the symbol nothing is written, so a short symbol simply stops.
    void SymbolAt(size_t& i) {
        if (i < L()) Symbol(WithSubscript(i));
    }

    // Full monoclinic and triclinic symbols: w(2) = '1'.
    void Monoclinic() {
        char c3 = At(2), c4 = At(3), c5 = At(4);
        // "P1" gives "P 1"; a plane letter in column 3 gives "P 1 M 1" or "P 1 C 1", whatever
        // follows it.
        if (L() == 2) { Symbol("1"); return; }
        if (std::string_view("MACND").find(c3) != std::string_view::npos) {
            Symbol("1"); Symbol(std::string(1, c3)); Symbol("1");
            return;
        }
        // "P1121/B" gives "P 1 1 21/B": everything after the two 1s is one symbol.
        if (c3 == '1') {
            Symbol("1"); Symbol("1");
            if (L() > 3) Symbol(w_.substr(3));
            return;
        }
        // "P12/C1" gives "P 1 2/C 1"; only the one letter after the slash is kept.
        if (c3 == '2' && c4 == '/') {
            Symbol("1"); Symbol(std::string("2/") + At(4)); Symbol("1");
            return;
        }
        // "P121" gives "P 1 2 1", "P1211" gives "P 1 21 1", "P121/C1" gives "P 1 21/C 1"; other
        // lengths fall through.
        if (c3 == '2' && c4 == '1') {
            if (L() == 4) { Symbol("1"); Symbol("2"); Symbol("1"); return; }
            if (c5 == '1') { Symbol("1"); Symbol("21"); Symbol("1"); return; }
            if (c5 == '/') { Symbol("1"); Symbol(std::string("21/") + At(5)); Symbol("1"); return; }
        }
        // No standard symbol: read on by the general rules, written directly
        // behind what stands so far ("P121m" gives "P 1 2M").
        Symbol("1");
        if (c3 == '2') {
            Symbol("2");
            GeneralDirect(c4 == '1' ? 4 : 3);
        } else {
            GeneralDirect(2);
        }
    }

    // General writes into an empty out_ so that its leading blank can be dropped before the text
    // is glued to what stood before.
    void GeneralDirect(size_t i) {
        std::string before = out_;
        out_.clear();
        General(i);
        if (!out_.empty() && out_[0] == ' ') out_.erase(0, 1);
        out_ = before + out_;
    }

    // Reads the direction symbols from column i; an unknown first character writes nothing,
    // leaving only the lattice letter.
    void General(size_t i) {
        if (i >= L()) return;
        char c = At(i);
        std::string bar;
        // The bar is kept for the rotation it precedes; "-1" is a complete symbol.
        if (c == '-') {
            minus_ = true;
            bar = "-";
            c = At(++i);
            if (c == '1') { Symbol("-1"); return; }
        }
        switch (c) {
        case '2': Two(i, bar); break;
        // "PBCA" gives "P B C A", "PCA21" gives "P C A 21".
        case 'B': case 'C':
            Symbol(bar + c);
            ++i;
            SymbolAt(i);
            SymbolAt(i);
            break;
        case 'M': case 'A': case 'N': case 'D':
            Symbol(bar + c);
            ++i;
            if (i >= L()) break;
            // "FM-3M" and "FM3M" both give "F M 3 M"; only one character after the 3 is written.
            if (At(i) == '-') ++i;
            if (At(i) == '3') {
                Symbol("3");
                if (i + 1 < L()) Symbol(std::string(1, At(i + 1)));
            } else {
                SymbolAt(i);
                SymbolAt(i);
            }
            break;
        case '3': Three(i, bar); break;
        case '4': Four(i, bar); break;
        case '6': Six(i, bar); break;
        default: break;
        }
    }

    // "P212121" gives "P 21 21 21", "P213" gives "P 21 3", "P21/C" gives "P 21/C".
    void Two(size_t i, const std::string& bar) {
        Symbol(bar + WithSubscript(i));
        if (i >= L()) return;
        char n = At(i);
        if (n == '3') { Symbol("3"); return; }
        if (n == '/') {
            out_ += '/';
            if (i + 1 < L()) out_ += At(i + 1);
            return;
        }
        SymbolAt(i);
        SymbolAt(i);
    }

    void Three(size_t i, const std::string& bar) {
        std::string s = bar + "3";
        if (i + 1 >= L()) { Symbol(s); return; }
        char n = At(i + 1);
        // No screw threefold is read on lattice R: "R32" gives "R 3 2".
        if (isR_) {
            Symbol(s);
            Symbol(std::string(1, n));
            return;
        }
        // "P31" gives "P 31".
        if ((n == '1' || n == '2') && L() == 3) { Symbol(s + n); return; }
        // "P3121" gives "P 31 2 1"; minus_ keeps "P-31M", also five characters, out of this case,
        // so it gives "P -3 1 M".
        if ((n == '1' || n == '2') && L() == 5 && !minus_) {
            Symbol(s + n);
            if (i + 2 < L()) Symbol(std::string(1, At(i + 2)));
            if (i + 3 < L()) Symbol(std::string(1, At(i + 3)));
            return;
        }
        // "P321" gives "P 3 2 1", "P3M1" gives "P 3 M 1".
        Symbol(s);
        Symbol(std::string(1, n));
        if (i + 2 < L()) Symbol(std::string(1, At(i + 2)));
    }

    void Four(size_t i, const std::string& bar) {
        char n = At(i + 1);
        std::string rest = i + 2 < L() ? w_.substr(i + 2) : std::string();
        if (n == '\0') { Symbol(bar + "4"); return; }
        // "P42/MNM" gives "P 42/M N M", "I41/AMD" gives "I 41/A M D"; the letters after the plane
        // are written only as a pair.
        if (hasSlash_) {
            std::string s = bar + "4";
            size_t j = i + 1;
            if (n == '1' || n == '2') { s += n; ++j; }
            if (j < L()) s += At(j);
            if (j + 1 < L()) s += At(j + 1);
            Symbol(s);
            if (j + 3 < L()) {
                Symbol(std::string(1, At(j + 2)));
                Symbol(std::string(1, At(j + 3)));
            }
            return;
        }
        // "P-421M" gives "P -4 21 M", "I-43D" gives "I -4 3 D".
        if (minus_) {
            Symbol(bar + "4");
            size_t j = i + 1;
            if (n == '3') {
                Symbol("3");
                if (j + 1 < L()) Symbol(std::string(1, At(j + 1)));
                return;
            }
            SymbolAt(j);
            SymbolAt(j);
            return;
        }
        if (n == '1' || n == '2' || n == '3') {
            std::string four = std::string("4") + n;
            // "P4132" gives "P 41 3 2" and "P4232" gives "P 42 3 2".
            if (rest.substr(0, 2) == "32") { Symbol(four); Symbol("3"); Symbol("2"); return; }
            if (L() == 3) { Symbol(four); return; }
            // "P43212" gives "P 43 21 2", "P4322" gives "P 43 2 2"; otherwise the 3 is the cubic
            // threefold: "F432" gives "F 4 3 2".
            if (n == '3') {
                if (rest == "212") { Symbol("43"); Symbol("21"); Symbol("2"); }
                else if (rest == "22") { Symbol("43"); Symbol("2"); Symbol("2"); }
                else {
                    Symbol("4");
                    Symbol("3");
                    if (!rest.empty()) Symbol(std::string(1, rest[0]));
                }
                return;
            }
            // "P41212" gives "P 41 21 2", "P4122" gives "P 41 2 2".
            if (n == '1') {
                Symbol("41");
                size_t j = i + 2;
                SymbolAt(j);
                SymbolAt(j);
                return;
            }
            // The symbol's length decides whether the 2 is a subscript: "P422" gives "P 4 2 2",
            // "P42212" gives "P 42 21 2", "P4212" gives "P 4 21 2", and "P42MC" gives "P 42 M C".
            if (L() == 4) { Symbol("4"); Symbol("2"); Symbol("2"); return; }
            if (L() == 6) { Symbol("42"); Symbol("21"); Symbol("2"); return; }
            if (L() == 5 && At(i + 2) == '1') { Symbol("4"); Symbol("21"); Symbol("2"); return; }
            Symbol("42");
            if (i + 2 < L()) Symbol(std::string(1, At(i + 2)));
            if (i + 3 < L()) Symbol(std::string(1, At(i + 3)));
            return;
        }
        // "P4MM" gives "P 4 M M".
        Symbol("4");
        Symbol(std::string(1, n));
        if (i + 2 < L()) Symbol(std::string(1, At(i + 2)));
    }

    void Six(size_t i, const std::string& bar) {
        std::string s = bar + "6";
        size_t j = i + 1;
        char n = At(j);
        // "P622" is the one symbol whose 2 after the 6 is read as a separate axis; "P6222" gives
        // "P 62 2 2", and a bar blocks any subscript ("P-62M" gives "P -6 2 M").
        bool p622 = L() == 4 && w_.substr(1) == "622";
        if (n >= '1' && n <= '5' && bar.empty() && !p622) {
            s += n;
            ++j;
            if (j >= L()) { Symbol(s); return; }
        }
        // "P63/MMC" gives "P 63/M M C", "P6/MMM" gives "P 6/M M M".
        if (At(j) == '/') {
            s += '/';
            if (j + 1 < L()) s += At(j + 1);
            Symbol(s);
            j += 2;
        } else {
            Symbol(s);
        }
        if (j < L()) Symbol(std::string(1, At(j)));
        if (j + 1 < L()) Symbol(std::string(1, At(j + 1)));
    }
};

// Drops only trailing blanks; an all-blank text becomes empty.
std::string Trimmed(const std::string& s) {
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The blank-separated parts of a symbol, upper-cased.
std::vector<std::string> UpperParts(std::string_view symbol) {
    std::vector<std::string> parts;
    std::istringstream in{std::string(symbol)};
    for (std::string part; in >> part;) {
        for (char& c : part) c = char(std::toupper(static_cast<unsigned char>(c)));
        parts.push_back(part);
    }
    return parts;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : " ") + p;
    return text;
}

// True when one of the operators is x' = -x, y' = -y, z' = -z with no translation.
bool HasInversionAtOrigin(int count, const OperatorList& operators) {
    // Tolerance for float operators; the translation counts as zero when it is within this of a
    // whole number.
    constexpr float TOLERANCE = 0.001f;
    for (int k = 0; k < std::min(count, MAX_OPERATORS); ++k) {
        const Operator& op = operators[size_t(k)];
        bool inversion = true;
        for (size_t r = 0; r < 3 && inversion; ++r) {
            for (size_t c = 0; c < 3; ++c)
                inversion = inversion && std::fabs(op[4 * r + c] - (r == c ? -1.0f : 0.0f)) < TOLERANCE;
            // The distance to the nearest whole number: 0.9995 gives 0.9995 - 1 = -0.0005, below
            // the tolerance.
            const float t = op[4 * r + 3] - std::floor(op[4 * r + 3] + TOLERANCE);
            inversion = inversion && std::fabs(t) < TOLERANCE;
        }
        if (inversion) return true;
    }
    return false;
}

}  // namespace

std::string StandardSpaceGroupName(std::string_view symbol, int operatorCount,
                                   const OperatorList& operators) {
    std::vector<std::string> parts = UpperParts(symbol);
    if (parts.empty()) return {};
    std::string setting;
    // The trailing R is removed from the parts and becomes the " :R" mark only for lattice R with
    // at least three parts.
    if (parts[0] == "R" && parts.size() >= 3 && parts.back() == "R") {
        parts.pop_back();
        setting = " :R";
    }
    // The table key uses "3" for the cubic bar, while the returned name always shows "-3", even
    // when the input had "3".
    const bool cubicBar = parts.size() >= 3 && parts[1].size() == 1 &&
                          CUBIC_BAR_AFTER.find(parts[1][0]) != std::string_view::npos &&
                          (parts[2] == "3" || parts[2] == "-3");
    if (cubicBar) parts[2] = "3";
    const std::string key = Joined(parts);
    // For groups with two origin choices this replaces any earlier mark, including " :R".
    if (HasTwoOriginChoices(key)) setting = HasInversionAtOrigin(operatorCount, operators) ? " :2" : " :1";
    if (cubicBar) parts[2] = "-3";
    // The lattice letter stays upper case, the rest becomes lower case.
    for (size_t k = 1; k < parts.size(); ++k)
        for (char& c : parts[k]) c = char(std::tolower(static_cast<unsigned char>(c)));
    return Joined(parts) + setting;
}

void FormatSpaceGroupSymbol(std::string& symbol) {
    // The field length is kept so that the rewritten symbol fills the same width.
    size_t field = symbol.size();
    // Parentheses around screw subscripts are dropped ("P2(1)/c" reads as "P21/c").
    std::string text;
    for (char c : Trimmed(symbol))
        if (c != '(' && c != ')') text += c;
    size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : Trimmed(text.substr(first));
    symbol = text;
    // Left-adjusted at the field's length; this is the result whenever the spacing below is not
    // applied.
    symbol.resize(field, ' ');
    if (text.empty() || text.size() > SYMBOL_FIELD) return;
    std::string w = text;
    for (char& c : w) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (LATTICE_LETTERS.find(w[0]) == std::string_view::npos) return;
    std::string spaced = CompactReader(w).Read();
    // Spaced text shorter than the field is padded back, while longer text keeps its own length up
    // to 20.
    if (spaced.size() > SYMBOL_FIELD) spaced.resize(SYMBOL_FIELD);
    symbol = spaced;
    if (symbol.size() < field) symbol.resize(field, ' ');
}

bool FormatUsedEveryCharacter(std::string_view compact, std::string_view formatted) {
    auto upper = [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); };
    std::string in, out;
    for (size_t i = 0; i < compact.size(); ++i) {
        const char c = upper(compact[i]);
        // Only a bar between M, N, D or A and a 3 is ignored, matching what CompactReader drops.
        const bool cubicBar = c == '-' && i > 0 && i + 1 < compact.size() && compact[i + 1] == '3' &&
                              CUBIC_BAR_AFTER.find(upper(compact[i - 1])) != std::string_view::npos;
        if (c != ' ' && c != '(' && c != ')' && !cubicBar) in += c;
    }
    for (char c : formatted)
        if (c != ' ') out += c;
    // The formatted text is not upper-cased here, so it matches only in the upper case
    // FormatSpaceGroupSymbol writes.
    return !in.empty() && in == out;
}

std::string GetCrystalSystemName(const std::array<float, 6>& cell) {
    auto [a, b, c, alpha, beta, gamma] = cell;
    std::string name;
    // Exact comparisons: (5, 5, 7, 90, 90, 120) gives Hexagonal; with b == c also, alpha decides
    // between Cubic and Rhombohedral.
    if (a == b) {
        name = gamma == 120.0f ? "Hexagonal" : "Tetragonal";
        if (b == c) name = alpha == 90.0f ? "Cubic" : "Rhombohedral";
    } else {
        // (5, 6, 7, 90, 100, 90) has two right angles and gives Monoclinic.
        int right = (alpha == 90.0f) + (beta == 90.0f) + (gamma == 90.0f);
        name = right == 3 ? "Orthorhombic" : right == 2 ? "Monoclinic" : "Triclinic";
    }
    // No name is longer than 12 characters, so this only pads.
    name.resize(CRYSTAL_SYSTEM_TEXT, ' ');
    return name;
}

}  // namespace korvane::crystal

