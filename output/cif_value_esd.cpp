#include "output/cif_value_esd.hpp"

#include <cmath>
#include <limits>

#include "app/base/number_text.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

constexpr float ONE_DIGIT_LIMIT = 9.499f;   // above: the esd reads as 10 (or 1 in the tenths)
constexpr float TWO_DIGIT_LIMIT = 1.949f;   // at or below: the esd gets two digits
constexpr float WHOLE_FROM = 8388608.0f;    // 2^23: every float this large is whole

// Nearest whole number, halves away from zero; kept inside the int range.
int RoundWhole(float x) {
    float r = x;
    if (std::fabs(x) < WHOLE_FROM) r = std::trunc(x + std::copysign(0.5f, x));
    constexpr float top = 2147483520.0f;   // largest float below 2^31
    if (r > top) return std::numeric_limits<int>::max();
    if (r < -top) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

std::string Left(std::string text) {
    AdjustLeft(text);
    return std::string(TrimRight(text));
}

std::string IntegerForm(float value, float esd) {
    return Left(FormatInteger(RoundWhole(value), VALUE_ESD_FIELD, 0)) + "(" +
           Left(FormatInteger(RoundWhole(esd), VALUE_ESD_FIELD, 0)) + ")";
}

std::string Compose(float value, float esd, int decimals) {
    const std::string work = FormatReal(esd, VALUE_ESD_FIELD, decimals);
    int pointColumn = 0;
    int firstColumn = 0;
    for (int i = 1; i <= VALUE_ESD_FIELD; ++i) {
        char c = work[size_t(i - 1)];
        if (c == ' ' || c == '0') continue;
        if (c == '.') {
            pointColumn = i;
            continue;
        }
        firstColumn = i;
        break;
    }
    if (firstColumn == 0) return Left(FormatReal(value, VALUE_ESD_FIELD, decimals));
    if (pointColumn == 0) return IntegerForm(value, esd);

    int n = firstColumn - pointColumn;
    float e = std::pow(10.0f, float(n)) * esd;
    if (e > ONE_DIGIT_LIMIT && n == 1) return IntegerForm(value, esd);
    if (e <= TWO_DIGIT_LIMIT) {
        e *= 10.0f;
        ++n;
    }
    return Left(FormatReal(value, VALUE_ESD_FIELD, n)) + "(" +
           Left(FormatInteger(RoundWhole(e), VALUE_ESD_FIELD, 0)) + ")";
}

}  // namespace

std::string FormatValueEsd(float value, float esd, int decimals, int fieldLength) {
    std::string text = Compose(value, esd, decimals);
    text.resize(size_t(std::max(fieldLength, 0)), ' ');
    return text;
}

}  // namespace korvane
