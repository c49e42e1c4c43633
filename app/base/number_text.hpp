// The shell's own number texts for dialog fields, labels, the settings file
// and CIF output (no leading zero before the point, '*' on overflow), and the
// reader of a value with its e.s.d. in parentheses such as "0.1234(5)".
#pragma once
#include <string>

namespace korvane {

// value with decimals digits after the point, right-aligned in width
// characters; 0.5 in (6, 2) is "   .50", 12345.0 in (6, 2) is "***.**".
std::string FormatReal(float value, int width, int decimals);

// value right-aligned in width characters with at least max(minDigits, 1)
// digits, zero-filled; a number that does not fit is written as asterisks.
std::string FormatInteger(int value, int width, int minDigits);

// value as mantissa, 'e' and exponent in width characters: 1234.5 in (10, 2)
// is "  1.23e3  ", 0 is "0.e0".
std::string FormatRealExponent(float value, int width, int decimals);

// Reads "value(esd)": blanks of text are removed in place; the esd is scaled
// by the decimals of the value ("0.1234(5)" gives 0.1234 and 0.0005). Each
// part is read from its first 10 characters; a text that is not a number
// gives 0.
void ParseValueEsd(std::string& text, float& value, float& esd);

}  // namespace korvane
