#include "app/base/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

// Puts '-' before the first non-blank character; a full field moves one
// place to the right first, losing its last character.
void AddMinus(std::string& text) {
    if (text.empty()) return;
    if (text[0] != ' ') {
        text.insert(text.begin(), '-');
        text.pop_back();
        return;
    }
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) first = text.size();
    text[first - 1] = '-';
}

// A number as CIF writes it: a sign, digits with at most one point (at least
// one digit), and an exponent of E or e - or a Fortran D or d - with its sign
// and digits. Exponents beyond EXPONENT_LIMIT count as that limit.
constexpr long EXPONENT_LIMIT = 100000;
struct NumberParts {
    std::string_view integer, fraction;   // the digits before and after the point
    long exponent = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// False when text is not a number of that form.
bool SplitNumber(std::string_view text, NumberParts& parts) {
    size_t i = 0;
    auto digits = [&] {
        const size_t begin = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        return text.substr(begin, i - begin);
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    parts.integer = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        parts.fraction = digits();
    }
    if (parts.integer.empty() && parts.fraction.empty()) return false;
    if (i < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::string_view exponent = digits();
        if (exponent.empty()) return false;
        long e = 0;
        for (char c : exponent) e = std::min(e * 10 + (c - '0'), EXPONENT_LIMIT);
        parts.exponent = negative ? -e : e;
    }
    return i == text.size();
}

// The largest and the smallest power of ten of a leading digit that the
// range of a float can hold, or round to zero.
constexpr long LARGEST_MAGNITUDE = 38;
constexpr long SMALLEST_MAGNITUDE = -60;

// The value of a number text of that form, rounded once; OutOfRange beyond
// a float's range, 0 below its smallest value.
NumberRead NumberValue(std::string_view text, const NumberParts& parts, double& value) {
    value = 0;
    long magnitude = 0;   // the power of ten of the leading digit
    if (const size_t lead = parts.integer.find_first_not_of('0'); lead != std::string_view::npos) {
        magnitude = long(parts.integer.size() - lead) - 1;
    } else if (const size_t first = parts.fraction.find_first_not_of('0'); first != std::string_view::npos) {
        magnitude = -long(first) - 1;
    } else {
        return NumberRead::Read;
    }
    magnitude += parts.exponent;
    if (magnitude > LARGEST_MAGNITUDE) return NumberRead::OutOfRange;
    if (magnitude < SMALLEST_MAGNITUDE) return NumberRead::Read;
    std::string plain(text.substr(text[0] == '+' ? 1 : 0));
    for (char& c : plain)
        if (c == 'D' || c == 'd') c = 'e';
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size()) return NumberRead::NotANumber;
    return std::fabs(value) > double(std::numeric_limits<float>::max()) ? NumberRead::OutOfRange : NumberRead::Read;
}

// The esd of the digits in brackets, in units of the last digit of the
// number before its exponent.
NumberRead EsdValue(std::string_view digits, const NumberParts& parts, double& esd) {
    esd = 0;
    if (digits.empty()) return NumberRead::Read;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), esd);
    if (error == std::errc::result_out_of_range) return NumberRead::OutOfRange;
    if (error != std::errc() || end != digits.data() + digits.size()) return NumberRead::NotANumber;
    esd *= std::pow(10.0, double(parts.exponent - long(parts.fraction.size())));
    return std::isfinite(esd) && esd <= double(std::numeric_limits<float>::max()) ? NumberRead::Read
                                                                                 : NumberRead::OutOfRange;
}

}  // namespace

// The digits are taken from the value in double precision, so that a value
// with more digits than a float carries (a codeword 5011.0 in F10.5) is
// written as it is, not with the rounding noise of single precision.
std::string FormatReal(float value, int width, int decimals) {
    std::string text(size_t(std::max(width, 0)), ' ');
    double v = std::fabs(double(value));
    double p = std::pow(10.0, double(-decimals));
    for (int i = width; i >= 1; --i) {
        if (i == width - decimals) {
            text[size_t(i - 1)] = '.';
            continue;
        }
        p *= 10.0;
        double r = std::fmod(v, p);
        double d = std::round(r * 10.0 / p);
        if (d <= 9.0) {
            text[size_t(i - 1)] = char('0' + int(d));
            v -= r;
        } else {
            text[size_t(i - 1)] = '0';
        }
    }
    if (v > 0.999) {
        text.assign(size_t(width), '*');
        if (width - decimals >= 1) text[size_t(width - decimals - 1)] = '.';
        return text;
    }
    for (char& c : text) {
        if (c != '0') break;
        c = ' ';
    }
    if (value < 0) AddMinus(text);
    return text;
}

std::string FormatInteger(int value, int width, int minDigits) {
    std::string text(size_t(std::max(width, 0)), ' ');
    long long v = std::llabs(static_cast<long long>(value));
    for (int i = width; i >= 1; --i) {
        text[size_t(i - 1)] = char('0' + v % 10);
        v /= 10;
    }
    int m = std::max(minDigits, 1);
    for (int i = 0; i < width - m && text[size_t(i)] == '0'; ++i) text[size_t(i)] = ' ';
    bool fits = v == 0 && (value >= 0 || (width > 0 && text[0] == ' '));
    if (!fits) return std::string(size_t(std::max(width, 0)), '*');
    if (value < 0) AddMinus(text);
    return text;
}

std::string FormatRealExponent(float value, int width, int decimals) {
    std::string text(size_t(std::max(width, 0)), ' ');
    if (value == 0.0f) {
        text.replace(0, std::min<size_t>(4, text.size()), std::string("0.e0").substr(0, text.size()));
        return text;
    }
    if (width - 4 - decimals < 2) return std::string(size_t(std::max(width, 0)), '*');
    float v = std::fabs(value);
    int k = static_cast<int>(std::log(v) * 0.4342945f);
    float m = v / std::pow(10.0f, float(k));
    std::string mantissa = FormatReal(m, width - 4, decimals);
    for (size_t i = mantissa.size(); i-- > 2 && mantissa[i] == '0';) mantissa[i] = ' ';
    std::string exponent = FormatInteger(k, 3, 0);
    AdjustLeft(exponent);
    std::string composed = std::string(TrimRight(mantissa)) + "e" + exponent;
    text.replace(0, std::min(composed.size(), text.size()), composed.substr(0, text.size()));
    if (value < 0) AddMinus(text);
    return text;
}

NumberRead ParseValueEsd(std::string& text, float& value, float& esd) {
    RemoveBlanks(text);
    const std::string_view s = TrimRight(text);
    value = esd = 0;
    if (s.empty() || s == "?" || s == ".") return NumberRead::Read;
    const size_t open = s.find('(');
    std::string_view digits;
    if (open != std::string_view::npos) {
        const size_t close = s.find(')', open);
        digits = s.substr(open + 1, std::min(close, s.size()) - open - 1);
        if (close != std::string_view::npos && close + 1 != s.size()) return NumberRead::NotANumber;
        if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return NumberRead::NotANumber;
    }
    const std::string_view number = s.substr(0, open);
    NumberParts parts;
    if (!SplitNumber(number, parts)) return NumberRead::NotANumber;
    double v = 0, e = 0;
    if (const NumberRead read = NumberValue(number, parts, v); read != NumberRead::Read) return read;
    if (const NumberRead read = EsdValue(digits, parts, e); read != NumberRead::Read) return read;
    value = float(v);
    esd = float(e);
    return NumberRead::Read;
}

}  // namespace korvane
