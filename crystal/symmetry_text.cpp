// Operator texts: signed axis letters first, the translation after them.
#include "crystal/symmetry_text.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace korvane::crystal {
namespace {

// The values are the fractions rounded to five places; FormatFraction accepts any value within
// FRACTION_TOLERANCE of one of them.
struct Fraction {
    float value;
    const char* text;
};
constexpr Fraction FRACTIONS[] = {{0.16667f, "1/6"}, {0.25f, "1/4"},     {0.33333f, "1/3"},
                                  {0.5f, "1/2"},     {0.66667f, "2/3"},  {0.75f, "3/4"},
                                  {0.83333f, "5/6"}};
constexpr float FRACTION_TOLERANCE = 0.01f;

// Only spaces are removed, so the four blanks FormatFraction returns for a zero shift become an
// empty string.
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The row holds the x, y, z coefficients and then the shift. Only the sign of a coefficient is
// printed, never its size: {-1, 0, 1, 0.5} gives "-x+z+1/2", and {0, 1, 0, 0} gives "y" once the
// leading '+' is dropped.
std::string Coordinate(const float* row) {
    constexpr char LETTERS[3] = {'x', 'y', 'z'};
    std::string text;
    for (int c = 0; c < 3; ++c) {
        if (row[c] == 0.0f) continue;
        text += row[c] > 0.0f ? '+' : '-';
        text += LETTERS[c];
    }
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    if (row[3] != 0.0f) text += Trimmed(FormatFraction(row[3]));
    return text;
}

// One component of a triplet: a sum of terms, each a signed number (a
// fraction "1/2" or a decimal "0.5") or a signed axis letter with an
// optional factor ("2x", "2*x"). Blanks are already removed.
bool ParseComponent(std::string_view text, float* row) {
    // "-x+1/2" is read as follows: the sign -1 and letter x add -1 to row[0]; then "+1" with "/2"
    // gives 0.5, and with no letter after it this adds to row[3]. "2*x" adds 2 to row[0]. Terms
    // accumulate, so "x+x" gives 2, and a trailing bare sign fails.
    if (text.empty()) return false;
    size_t i = 0;
    while (i < text.size()) {
        float sign = 1.0f;
        if (text[i] == '+' || text[i] == '-') {
            sign = text[i] == '-' ? -1.0f : 1.0f;
            ++i;
        }
        float number = 1.0f;
        bool hasNumber = false;
        if (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) {
            const std::string rest(text.substr(i));
            char* end = nullptr;
            number = std::strtof(rest.c_str(), &end);
            if (end == rest.c_str()) return false;
            i += size_t(end - rest.c_str());
            hasNumber = true;
            if (i < text.size() && text[i] == '/') {
                const std::string denominator(text.substr(i + 1));
                const float d = std::strtof(denominator.c_str(), &end);
                if (end == denominator.c_str() || d == 0.0f) return false;
                number /= d;
                i += 1 + size_t(end - denominator.c_str());
            }
            if (i < text.size() && text[i] == '*') ++i;
        }
        const char axis = i < text.size() ? char(std::tolower(static_cast<unsigned char>(text[i]))) : '\0';
        if (axis == 'x' || axis == 'y' || axis == 'z') {
            row[axis - 'x'] += sign * number;
            ++i;
        } else if (hasNumber) {
            row[3] += sign * number;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseOperatorText(std::string_view text, Operator& op) {
    std::string compact;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
    // The operator is zeroed first because ParseComponent only adds to it; on failure the operator
    // may already be partly filled.
    op.fill(0.0f);
    size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        const size_t comma = compact.find(',', start);
        // The first two parts must end in a comma and the third must not, so both "x,y" and
        // "x,y,z,w" are rejected.
        if ((k < 2) == (comma == std::string::npos)) return false;
        const std::string_view part = std::string_view(compact).substr(start, comma - start);
        if (!ParseComponent(part, &op[4 * k])) return false;
        start = comma + 1;
    }
    return true;
}

std::string FormatFraction(float t) {
    // Exactly four blanks are returned, keeping columns aligned; otherwise the result always
    // carries a sign.
    if (std::fabs(t) <= FRACTION_TOLERANCE) return "    ";
    std::string text(1, t > 0.0f ? '+' : '-');
    float a = std::fabs(t);
    for (const Fraction& f : FRACTIONS)
        if (std::fabs(a - f.value) <= FRACTION_TOLERANCE) return text + f.text;
    // A value matching no listed fraction prints in hundredths: 0.1 gives "+.10", and anything
    // from 0.995 upward gives "+1.0".
    const long hundredths = std::lround(a * 100.0f);   // 0..99 below
    if (hundredths >= 100) return text + "1.0";
    return text + '.' + static_cast<char>('0' + hundredths / 10) + static_cast<char>('0' + hundredths % 10);
}

void FormatOperatorTexts(int operatorCount, const OperatorList& operators, OperatorTexts& texts) {
    // With no operators, every text becomes the identity. Otherwise only the first operatorCount
    // entries, capped at MAX_OPERATORS, are written, and later entries keep their old text.
    if (operatorCount < 1) {
        texts.fill("x,y,z");
        return;
    }
    for (int m = 0; m < operatorCount && m < MAX_OPERATORS; ++m) {
        const Operator& op = operators[m];
        std::string text = Coordinate(&op[0]) + "," + Coordinate(&op[4]) + "," + Coordinate(&op[8]);
        texts[m] = text.substr(0, OPERATOR_TEXT_WIDTH);
    }
}

void FormatSymmetryOperators(std::string& symbol, OperatorTexts& texts) {
    // The symbol is normalised in place before the operators are generated, so the caller's string
    // may change.
    NormaliseCubicSymbol(symbol);
    int count = 0;
    OperatorList operators{};
    GenerateSpaceGroupOperators(symbol, count, operators);
    FormatOperatorTexts(count, operators, texts);
}

}  // namespace korvane::crystal
