// A value with its estimated standard deviation as CIF text, such as
// 5.432(2) or 10.12345(15): the value written to the esd's last digit.
#pragma once
#include <string>

namespace korvane {

constexpr int VALUE_ESD_FIELD = 20;   // the work fields and the usual text field

// The text stands left-adjusted in a field of fieldLength characters (cut when
// longer). decimals is the place at which the esd is inspected and the
// decimals of a value whose esd does not show there (zero or too small).
// Values below 1 carry no zero before the point (.250(12)); an esd of 1 or
// more, or a negative one, gives whole numbers (7(2), 12(-2)).
std::string FormatValueEsd(float value, float esd, int decimals, int fieldLength = VALUE_ESD_FIELD);

}  // namespace korvane
