// Operator texts: signed axis letters first, the translation after them.
#include "crystal/symmetry_text.hpp"

#include <cmath>

namespace korvane::crystal {
namespace {

struct Fraction {
    float value;
    const char* text;
};
constexpr Fraction FRACTIONS[] = {{0.16667f, "1/6"}, {0.25f, "1/4"},     {0.33333f, "1/3"},
                                  {0.5f, "1/2"},     {0.66667f, "2/3"},  {0.75f, "3/4"},
                                  {0.83333f, "5/6"}};
constexpr float FRACTION_TOLERANCE = 0.01f;

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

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

}  // namespace

std::string FormatFraction(float t) {
    if (std::fabs(t) <= FRACTION_TOLERANCE) return "    ";
    std::string text(1, t > 0.0f ? '+' : '-');
    float a = std::fabs(t);
    for (const Fraction& f : FRACTIONS)
        if (std::fabs(a - f.value) <= FRACTION_TOLERANCE) return text + f.text;
    const long hundredths = std::lround(a * 100.0f);   // 0..99 below
    if (hundredths >= 100) return text + "1.0";
    return text + '.' + static_cast<char>('0' + hundredths / 10) + static_cast<char>('0' + hundredths % 10);
}

void FormatOperatorTexts(int operatorCount, const OperatorList& operators, OperatorTexts& texts) {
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
    NormaliseCubicSymbol(symbol);
    int count = 0;
    OperatorList operators{};
    GenerateSpaceGroupOperators(symbol, count, operators);
    FormatOperatorTexts(count, operators, texts);
}

}  // namespace korvane::crystal
