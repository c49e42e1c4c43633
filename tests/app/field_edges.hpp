// The largest and smallest values a record writer puts into one of its
// fields: the last single-precision numbers that still read back.
#pragma once
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"

namespace korvane::test {

// True when the field, written in form, reads back v.
inline bool Writable(const fixed::DataField& f, fixed::Decimals form, double v) {
    const std::string layout = std::string("(") + f.kind + std::to_string(f.width) + "." + std::to_string(f.decimals) + ")";
    const std::vector<fixed::Value> values = {double(float(v))};
    return fixed::FormatValues(layout, values, form).lostValue < 0;
}

// The largest (sign +1) or most negative (sign -1) value the field takes.
inline double Extreme(const fixed::DataField& f, fixed::Decimals form, int sign) {
    double inside = 0, outside = sign * 1e12;
    for (int i = 0; i < 200; ++i) {
        const double middle = double(float((inside + outside) / 2));
        if (middle == inside || middle == outside) break;
        (Writable(f, form, middle) ? inside : outside) = middle;
    }
    return inside;
}

// v as the field holds it: the number its written text reads as.
inline double WrittenAs(const fixed::DataField& f, fixed::Decimals form, double v) {
    const std::string layout = std::string("(") + f.kind + std::to_string(f.width) + "." + std::to_string(f.decimals) + ")";
    const std::vector<fixed::Value> values = {double(float(v))};
    return std::stod(fixed::detail::Join(fixed::FormatValues(layout, values, form), false));
}

}  // namespace korvane::test
