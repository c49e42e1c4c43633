/*
 * Writes a value and its esd as CIF text: the esd is printed at the given decimals, its first
 * significant digit sets the value's decimals and the one or two digits in parentheses, and the
 * result is padded with blanks or cut to its field.
 */
#include "output/cif_value_esd.hpp"

#include <cmath>

#include "app/base/number_text.hpp"
#include "app/base/text_routines.hpp"
#include "output/cif_text.hpp"

namespace korvane {
namespace {

constexpr float ONE_DIGIT_LIMIT = 9.499f;   // above: the esd reads as 10 (or 1 in the tenths)
constexpr float TWO_DIGIT_LIMIT = 1.949f;   // at or below: the esd gets two digits

std::string Left(std::string text) {
    AdjustLeft(text);
    return std::string(TrimRight(text));
}

std::string IntegerForm(float value, float esd) {
    return Left(FormatInteger(cif::RoundToInt(value), VALUE_ESD_FIELD, 0)) + "(" +
           Left(FormatInteger(cif::RoundToInt(esd), VALUE_ESD_FIELD, 0)) + ")";
}

std::string Compose(float value, float esd, int decimals) {
    const std::string work = FormatReal(esd, VALUE_ESD_FIELD, decimals);
    int pointColumn = 0;
    int firstColumn = 0;
    // Finds the point and the first character that is not a blank, zero or point. A minus sign
    // counts as that character, so a negative esd, like one of 1 or more, has no point before it
    // and takes the whole-number form.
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

    // Example: esd 0.0023 gives n 3 and e 2.3, one digit, so 5.4321 reads 5.432(2); esd 0.00015
    // gives e 1.5, at most 1.949, so n becomes 5 and the esd reads (15).
    int n = firstColumn - pointColumn;
    float e = std::pow(10.0f, float(n)) * esd;
    if (e > ONE_DIGIT_LIMIT && n == 1) return IntegerForm(value, esd);
    if (e <= TWO_DIGIT_LIMIT) {
        e *= 10.0f;
        ++n;
    }
    return Left(FormatReal(value, VALUE_ESD_FIELD, n)) + "(" +
           Left(FormatInteger(cif::RoundToInt(e), VALUE_ESD_FIELD, 0)) + ")";
}

}  // namespace

std::string FormatValueEsd(float value, float esd, int decimals, int fieldLength) {
    std::string text = Compose(value, esd, decimals);
    text.resize(size_t(std::max(fieldLength, 0)), ' ');
    return text;
}

}  // namespace korvane
