#include "app/base/number_text.hpp"

#include <cmath>

#include "app/base/fixed_format.hpp"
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

float ReadF10(std::string_view part) {
    float v = 0;
    if (fixed::read(part.substr(0, 10), "(F10.0)", v) != fixed::READ_OK) return 0;
    return v;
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

void ParseValueEsd(std::string& text, float& value, float& esd) {
    RemoveBlanks(text);
    std::string_view s = TrimRight(text);
    int point = FindSubstring(s, ".");
    int open = FindSubstring(s, "(");
    int close = FindSubstring(s, ")");
    esd = 0;
    if (open == 0) {
        value = ReadF10(s);
        return;
    }
    value = ReadF10(s.substr(0, size_t(open - 1)));
    size_t end = close > open ? size_t(close - 1) : s.size();
    esd = ReadF10(s.substr(size_t(open), end - size_t(open)));
    int decimals = point > 0 && point < open ? open - point - 1 : 0;
    esd /= std::pow(10.0f, float(decimals));
}

}  // namespace korvane
