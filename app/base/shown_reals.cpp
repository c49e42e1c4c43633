// The text a real field shows.
#include "app/base/shown_reals.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

constexpr int SHOWN_DIGITS = 3;   // significant digits a field shows at least
constexpr size_t FIXED_FORM_LENGTH = 8;   // the longest text of the fixed form, then an exponent

// The value a field's text reads as (a decimal comma as a point, as the
// dialogs read it); false for a text that is no number.
bool ShownValue(std::string_view text, double& value) {
    std::string s(TrimBlanks(text));
    for (char& c : s)
        if (c == ',') c = '.';
    if (s.empty()) return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(value);
}

}  // namespace

std::string ShownRealText(float value, std::string_view formatted) {
    double shown = 0;
    const bool number = ShownValue(formatted, shown);
    if (number && (value == 0.0f || float(shown) == value)) return std::string(formatted);
    if (number && std::isfinite(value)) {
        const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(double(value)))) - (SHOWN_DIGITS - 1));
        if (std::fabs(shown - double(value)) <= 0.5 * unit) return std::string(formatted);
    }
    return ShortestRealText(value);
}

std::string ShortestRealText(float value) {
    char buffer[64];
    const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (fixed.ec == std::errc() && fixed.ptr - buffer <= long(FIXED_FORM_LENGTH)) return std::string(buffer, fixed.ptr);
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

}  // namespace korvane
