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

// How a number text read.
enum class NumberRead {
    Read,         // a number (a blank text, CIF's "?" and "." read as 0)
    NotANumber,   // other text: "abc", "0.5x", "nan", "inf"
    OutOfRange,   // a number beyond a float's range: "1e40", "1e999"
};

// Reads "value(esd)": blanks of text are removed in place. The value is read
// whole, its exponent included ("1.234E-02"; a Fortran "1.0D-01" as E), as
// the nearest float; the esd in brackets counts in the last digit of the
// number before its exponent: "0.1234(5)" gives 0.1234 and 0.0005,
// "1.234E-02(5)" 0.01234 and 0.00005. A bracket left open ("3.25(") gives
// its digits or 0; text after the closing bracket is not a number. Value and
// esd are 0 for a blank text, "?" and ".", and when the result is not Read.
[[nodiscard]] NumberRead ParseValueEsd(std::string& text, float& value, float& esd);

}  // namespace korvane
