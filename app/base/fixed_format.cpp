#include "app/base/fixed_format.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "app/base/file_slots.hpp"

namespace korvane::fixed {
namespace {

// ---- layouts ----

enum class Kind { A, I, F, E, G, X, Text, Slash, Dollar };

struct Item {
    Kind kind;
    int width = -1;      // -1: A without a width; 0: I0 or F0.d, the shortest text
    int decimals = 0;    // F, E, G: digits after the point; I: minimum digits (-1 none)
    std::string text;    // quoted text
};

Item MakeItem(Kind kind, int width = -1, int decimals = 0) { return Item{kind, width, decimals, {}}; }

struct Layout {
    std::vector<Item> items;   // groups and repeat counts already expanded
    bool ok = true;
    bool hasData = false;      // holds at least one A, I, F, E or G
};

constexpr size_t MAX_LAYOUT_ITEMS = 100000;

class LayoutParser {
public:
    explicit LayoutParser(std::string_view s) : s_(s) {}

    Layout Parse() {
        Layout layout;
        skipBlanks();
        bool wrapped = peek() == '(';
        if (wrapped) ++pos_;
        if (!parseList(layout.items, 0)) layout.ok = false;
        if (wrapped) {
            if (peek() != ')') layout.ok = false;
            else ++pos_;
        }
        skipBlanks();
        if (pos_ != s_.size()) layout.ok = false;
        for (const Item& item : layout.items)
            if (item.kind <= Kind::G) layout.hasData = true;
        if (!layout.ok) layout.items.clear();
        return layout;
    }

private:
    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
    void skipBlanks() { while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_; }

    // A number, or -1 when none stands here.
    int number() {
        skipBlanks();
        if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9') return -1;
        int v = 0;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            v = v * 10 + (s_[pos_++] - '0');
            if (v > 1000000) return -2;
        }
        return v;
    }

    bool add(std::vector<Item>& items, const Item& item, int repeat) {
        if (items.size() + size_t(repeat) > MAX_LAYOUT_ITEMS) return false;
        items.insert(items.end(), size_t(repeat), item);
        return true;
    }

    bool parseList(std::vector<Item>& items, int depth) {
        if (depth > 20) return false;
        while (true) {
            skipBlanks();
            while (peek() == ',') { ++pos_; skipBlanks(); }
            if (pos_ >= s_.size() || peek() == ')') return true;
            int repeat = number();
            if (repeat == -2 || repeat == 0) return false;
            skipBlanks();
            char c = static_cast<char>(std::toupper(static_cast<unsigned char>(peek())));
            if (c == '\0') return false;
            ++pos_;
            if (c == '(') {
                std::vector<Item> group;
                if (!parseList(group, depth + 1) || peek() != ')') return false;
                ++pos_;
                for (int r = 0; r < std::max(repeat, 1); ++r) {
                    if (items.size() + group.size() > MAX_LAYOUT_ITEMS) return false;
                    items.insert(items.end(), group.begin(), group.end());
                }
            } else if (c == '\'' || c == '"') {
                if (repeat > 0) return false;
                Item item = MakeItem(Kind::Text);
                while (true) {
                    if (pos_ >= s_.size()) return false;
                    char ch = s_[pos_++];
                    if (ch == c) {
                        if (peek() != c) break;
                        ++pos_;   // a doubled quote stands for itself
                    }
                    item.text += ch;
                }
                items.push_back(std::move(item));
            } else if (c == 'X') {
                if (!add(items, MakeItem(Kind::X, std::max(repeat, 1)), 1)) return false;
            } else if (c == '/') {
                if (!add(items, MakeItem(Kind::Slash), std::max(repeat, 1))) return false;
            } else if (c == '$') {
                items.push_back(MakeItem(Kind::Dollar));
            } else if (c == 'A') {
                int w = number();
                if (w == -2 || w == 0) return false;
                if (!add(items, MakeItem(Kind::A, w), std::max(repeat, 1))) return false;
            } else if (c == 'I') {
                int w = number();
                if (w < 0) return false;
                int m = -1;
                if (peek() == '.') {
                    ++pos_;
                    m = number();
                    if (m < 0 || (w > 0 && m > w)) return false;
                }
                if (!add(items, MakeItem(Kind::I, w, m), std::max(repeat, 1))) return false;
            } else if (c == 'F' || c == 'E' || c == 'G') {
                int w = number();
                if (w < 0 || peek() != '.') return false;
                ++pos_;
                int d = number();
                if (d < 0 || d > 60) return false;
                if (c != 'F' && (w == 0 || d == 0)) return false;
                Kind kind = c == 'F' ? Kind::F : c == 'E' ? Kind::E : Kind::G;
                if (!add(items, MakeItem(kind, w, d), std::max(repeat, 1))) return false;
            } else {
                return false;
            }
        }
    }

    std::string_view s_;
    size_t pos_ = 0;
};

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

const Layout& Parsed(std::string_view text) {
    thread_local std::unordered_map<std::string, Layout, TextHash, std::equal_to<>> cache;
    auto found = cache.find(text);
    if (found != cache.end()) return found->second;
    return cache.emplace(std::string(text), LayoutParser(text).Parse()).first->second;
}

// ---- numbers out ----

void Stars(std::string& out, int width) { out.append(size_t(std::max(width, 0)), '*'); }

void RightJustified(std::string& out, std::string_view text, int width) {
    if (width == 0) {
        out += text;
    } else if (int(text.size()) > width) {
        Stars(out, width);
    } else {
        out.append(size_t(width) - text.size(), ' ');
        out += text;
    }
}

// True when a (>= 0) lies exactly half-way between two neighbours with the
// given number of decimals (negative: rounding to tens, hundreds, ...).
// Such halves are rounded away from zero.
bool IsHalfway(double a, int decimals) {
    if (decimals >= 0) {
        if (decimals > 1000) return false;
        double t = std::ldexp(a, decimals + 1);
        return t < 9007199254740992.0 && t == std::floor(t) && std::fmod(t, 2.0) == 1.0;
    }
    if (-decimals > 22 || a != std::floor(a)) return false;
    double unit = std::pow(10.0, -decimals);
    return std::fmod(a, unit) == unit / 2;
}

double AwayFromZeroOnHalf(double a, int decimals) {
    return IsHalfway(a, decimals) ? std::nextafter(a, std::numeric_limits<double>::infinity()) : a;
}

bool NotFinite(std::string& out, double v, int width) {
    if (std::isfinite(v)) return false;
    std::string_view text = std::isnan(v) ? "NaN" : v < 0 ? (width >= 9 ? "-Infinity" : "-Inf")
                                                          : (width >= 8 ? "Infinity" : "Inf");
    RightJustified(out, text, width);
    return true;
}

// |v| with d decimals, rounded to nearest, halves away from zero.
std::string_view FixedDigits(double a, int d, char* buf, size_t size) {
    a = AwayFromZeroOnHalf(a, d);
    auto r = std::to_chars(buf, buf + size, a, std::chars_format::fixed, d);
    if (r.ec != std::errc()) return {};
    return std::string_view(buf, size_t(r.ptr - buf));
}

// Significant digits of a (> 0) rounded to d digits and the exponent e of the
// form 0.ddd x 10^e.
int SignificantDigits(double a, int d, char* digits) {
    char buf[80];
    auto exponentOf = [&](char* end) {
        const char* e = std::find(buf + 0, end, 'e');
        int x = 0;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), end, x);
        return std::pair<const char*, int>(e, x);
    };
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 16);
    a = AwayFromZeroOnHalf(a, d - 1 - exponentOf(r.ptr).second);
    r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, d - 1);
    auto [e, x] = exponentOf(r.ptr);
    int n = 0;
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') digits[n++] = *p;
    return x + 1;
}

void WriteInteger(std::string& out, long long v, int width, int minDigits) {
    char buf[32];
    unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    auto r = std::to_chars(buf, buf + sizeof buf, a);
    std::string_view digits(buf, size_t(r.ptr - buf));
    std::string text;
    if (v < 0) text += '-';
    if (minDigits == 0 && v == 0) digits = {};
    if (minDigits > int(digits.size())) text.append(size_t(minDigits) - digits.size(), '0');
    text += digits;
    if (width == 0 && text.empty()) return;
    RightJustified(out, text, width);
}

void WriteFixed(std::string& out, double v, int width, int d) {
    if (NotFinite(out, v, width)) return;
    char buf[400];
    std::string_view digits = FixedDigits(std::fabs(v), d, buf, sizeof buf);
    if (digits.empty()) return Stars(out, width);
    std::string text;
    if (std::signbit(v)) text += '-';
    text += digits;
    if (d == 0) text += '.';
    bool leadingZero = digits.size() >= 2 && digits[0] == '0' && digits[1] == '.';
    if (d == 0 && digits == "0") leadingZero = false;
    if (width > 0 && int(text.size()) > width && leadingZero) text.erase(text.size() - digits.size(), 1);
    RightJustified(out, text, width);
}

void WriteExponent(std::string& out, double v, int width, int d) {
    if (NotFinite(out, v, width)) return;
    char digits[64];
    int e = 0;
    double a = std::fabs(v);
    if (a == 0) std::fill(digits, digits + d, '0');
    else e = SignificantDigits(a, d, digits);
    std::string text;
    if (std::signbit(v)) text += '-';
    text += "0.";
    text.append(digits, size_t(d));
    char exponent[8];
    int ae = std::abs(e);
    if (ae <= 99) std::snprintf(exponent, sizeof exponent, "E%c%02d", e < 0 ? '-' : '+', ae);
    else if (ae <= 999) std::snprintf(exponent, sizeof exponent, "%c%03d", e < 0 ? '-' : '+', ae);
    else return Stars(out, width);
    text += exponent;
    if (int(text.size()) > width) text.erase(std::signbit(v) ? 1 : 0, 1);
    RightJustified(out, text, width);
}

void WriteGeneral(std::string& out, double v, int width, int d) {
    if (NotFinite(out, v, width)) return;
    double a = std::fabs(v);
    int decimals = d - 1;
    if (a != 0) {
        char digits[64];
        int e = SignificantDigits(a, d, digits);
        if (e < 0 || e > d) return WriteExponent(out, v, width, d);
        decimals = d - e;
    }
    if (width < 5) return Stars(out, width);
    size_t start = out.size();
    WriteFixed(out, v, width - 4, decimals);
    if (out[start] == '*') {
        out.resize(start);
        return Stars(out, width);
    }
    out.append(4, ' ');
}

void WriteText(std::string& out, std::string_view text, int width) {
    if (width < 0) out += text;
    else if (int(text.size()) >= width) out += text.substr(0, size_t(width));
    else RightJustified(out, text, width);
}

// How a numeric field is read. In a file written in columns a number without
// a point takes the layout's implied decimals, an exponent may follow a sign
// without a letter (as Fortran writes 1.0-100) and a lone sign reads 0. A
// number of a record is read as typed: the number typed without a point is
// that number (20 is 20), an exponent needs its E or D ("100-50" is no
// number), and a sign or a point needs digits.
enum class NumberForm { Columns, Record };

template <class T>
bool ReadReal(std::string_view field, int impliedDecimals, T& v, NumberForm form = NumberForm::Columns);

// The text of a fixed-point number without the zero before its point
// ("0.05" as ".05", "-0.05" as "-.05"); t itself when it has none.
std::string WithoutLeadingZero(std::string t) {
    const size_t zero = t.size() >= 2 && t[0] == '-' ? 1 : 0;
    if (t.size() >= zero + 2 && t[zero] == '0' && t[zero + 1] == '.') t.erase(zero, 1);
    return t;
}

std::string FixedText(double v, int decimals) {
    std::string t;
    WriteFixed(t, v, 0, decimals);
    return t;
}

// The single-precision number a text reads as; infinity when it is none.
double ReadBack(const std::string& t) {
    float back = 0;
    if (!ReadReal(t, 0, back)) return std::numeric_limits<double>::infinity();
    return double(back);
}

// F with d decimals in at most room characters: as written, or without the
// zero before the point; empty when neither fits.
std::string FittingFixed(double v, int d, int room) {
    std::string t = FixedText(v, d);
    if (int(t.size()) <= room) return t;
    t = WithoutLeadingZero(std::move(t));
    return int(t.size()) <= room ? t : std::string();
}

// Of the F texts of v with first up to last decimals that fit in room
// characters (without the zero before the point when dropZero), the one that
// reads back nearest v, the fewest decimals on a tie; empty when none fits.
std::string NearestFixed(double v, int first, int last, int room, bool dropZero) {
    std::string best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int decimals = first; decimals <= last && bestDistance > 0; ++decimals) {
        std::string t = FixedText(v, decimals);
        if (dropZero) t = WithoutLeadingZero(std::move(t));
        if (int(t.size()) > room) break;
        if (const double e = std::fabs(ReadBack(t) - v); e < bestDistance) {
            best = std::move(t);
            bestDistance = e;
        }
    }
    return best;
}

// Fw.d of v keeping its digits (Decimals::KeepDigits): of the texts with d
// or more decimals that fit in width - 1 characters, the one that reads back
// nearest the single-precision v, the fewest decimals on a tie; d decimals
// without the zero before the point, or fewer decimals, when d itself leaves
// no leading blank. Empty when no text fits.
std::string KeepingDigitsText(double v, int width, int d) {
    const float value = static_cast<float>(v);
    const int room = width - 1;   // one leading blank
    std::string best = NearestFixed(value, d, d + width, room, false);
    if (best.empty()) best = FittingFixed(value, d, room);
    for (int decimals = d - 1; best.empty() && decimals >= 0; --decimals) {
        std::string t = FixedText(value, decimals);
        if (int(t.size()) <= room) best = std::move(t);
    }
    return best;
}

// Fw.d of v with a blank before it (Decimals::LeadingBlank): d decimals, d
// decimals without the zero before the point, or the most below d that leave
// the first column blank. Empty when none does.
std::string LeadingBlankText(double v, int width, int d) {
    if (std::string t = FittingFixed(v, d, width - 1); !t.empty()) return t;
    for (int decimals = d - 1; decimals >= 0; --decimals) {
        std::string t = FixedText(v, decimals);
        if (int(t.size()) < width) return t;
    }
    return {};
}

// True when t keeps three significant digits of v (not zero): it reads back
// within half a unit of v's third digit.
bool KeepsThreeDigits(const std::string& t, double v) {
    const double a = std::fabs(v);
    const double unit = std::pow(10.0, std::floor(std::log10(a)) - 2);
    return std::fabs(ReadBack(t) - v) <= 0.5 * unit;
}

// A small value in at most room characters when its fixed form keeps fewer
// than three significant digits: the E form with the most digits that fit,
// or, where no E form fits, the fixed form with the decimals that read back
// nearest it (without the zero before the point). Empty when none fits.
std::string SmallValueText(double v, int room) {
    for (int digits = room - 5; digits >= 1; --digits) {
        std::string t;
        WriteExponent(t, v, room, digits);
        if (t.find('*') == std::string::npos) return t.substr(t.find_first_not_of(' '));
    }
    return NearestFixed(v, 1, room, room, true);
}

// An F field of a record (Decimals::LeadingBlank or KeepDigits).
void WriteRecordFixed(std::string& out, double v, int width, int d, Decimals decimals) {
    if (!std::isfinite(v) || width < 2) return WriteFixed(out, v, width, d);
    if (decimals == Decimals::KeepDigits) v = static_cast<float>(v);
    std::string t = decimals == Decimals::KeepDigits ? KeepingDigitsText(v, width, d) : LeadingBlankText(v, width, d);
    if (t.empty()) return WriteFixed(out, v, width, d);   // too wide even without decimals
    if (v != 0 && !KeepsThreeDigits(t, v)) {
        std::string small = SmallValueText(v, width - 1);
        if (!small.empty() && std::fabs(ReadBack(small) - v) < std::fabs(ReadBack(t) - v)) t = std::move(small);
    }
    RightJustified(out, t, width);
}

void WriteValue(std::string& out, const Item& item, const Value& value, Decimals decimals) {
    if (const auto* text = std::get_if<std::string_view>(&value)) {
        if (item.kind == Kind::A || item.kind == Kind::G) return WriteText(out, *text, item.width);
        return Stars(out, item.width);
    }
    const long long* whole = std::get_if<long long>(&value);
    double real = whole ? double(*whole) : std::get<double>(value);
    switch (item.kind) {
    case Kind::A: return Stars(out, std::max(item.width, 1));
    case Kind::I:
        if (!whole && !(std::fabs(real) < 9.2e18)) return Stars(out, std::max(item.width, 1));
        return WriteInteger(out, whole ? *whole : static_cast<long long>(real), item.width, item.decimals);
    case Kind::F:
        if (decimals == Decimals::Layout) return WriteFixed(out, real, item.width, item.decimals);
        return WriteRecordFixed(out, real, item.width, item.decimals, decimals);
    case Kind::E: return WriteExponent(out, real, item.width, item.decimals);
    case Kind::G:
        if (whole) return WriteInteger(out, *whole, item.width, -1);
        return WriteGeneral(out, real, item.width, item.decimals);
    default: return;
    }
}

// ---- numbers in ----

// The text of a numeric field with its blanks left out.
std::string Compact(std::string_view field) {
    std::string s;
    s.reserve(field.size());
    for (char c : field)
        if (c != ' ' && c != '\t') s += c;
    return s;
}

// Two values apart inside one field ("1 2 3 1Q-3"): in the data of a record
// whose numbers the record lookup could not join (a character no number
// holds), which a read that leaves blanks out would take for one number.
bool HoldsValuesApart(std::string_view field) {
    const size_t first = field.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    const size_t last = field.find_last_not_of(" \t");
    return field.substr(first, last - first).find_first_of(" \t") != std::string_view::npos;
}

bool ReadWhole(std::string_view field, long long& v, NumberForm form = NumberForm::Columns) {
    std::string s = Compact(field);
    if (s.empty()) { v = 0; return true; }
    size_t start = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (start == s.size()) {
        v = 0;
        return form == NumberForm::Columns;
    }
    for (size_t i = start; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    auto r = std::from_chars(s.data() + start, s.data() + s.size(), v);
    if (r.ec != std::errc()) return false;
    if (s[0] == '-') v = -v;
    return true;
}

// A real field: sign, digits with at most one point, an exponent after E, D or
// Q or (in columns) after a sign; without a point a field read in columns
// takes the layout's implied decimals (NumberForm).
template <class T>
bool ReadReal(std::string_view field, int impliedDecimals, T& v, NumberForm form) {
    const bool record = form == NumberForm::Record;
    std::string s = Compact(field);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string mantissa;
    int fractionDigits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            mantissa += c;
            if (point) ++fractionDigits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    long long exponent = 0;
    if (i < s.size()) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
        if (c == 'E' || c == 'D' || (c == 'Q' && !record)) ++i;
        else if (record || (c != '+' && c != '-')) return false;
        if (i == s.size() || mantissa.empty()) return false;
        if (!ReadWhole(std::string_view(s).substr(i), exponent, form)) return false;
        if (s[i] != '+' && s[i] != '-' && (s[i] < '0' || s[i] > '9')) return false;
        if (std::llabs(exponent) > 100000) return false;
    }
    if (mantissa.empty()) {
        v = 0;
        return !record || s.empty();
    }
    exponent -= fractionDigits;
    if (!point && !record) exponent -= impliedDecimals;
    mantissa += 'e';
    mantissa += std::to_string(exponent);
    auto r = std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        if (exponent > 0) return false;
        v = 0;   // underflow reads as zero
    } else if (r.ec != std::errc()) {
        return false;
    }
    if (negative) v = -v;
    return true;
}

bool Store(const Target& target, const Item& item, std::string_view field, NumberForm form) {
    if (auto* text = std::get_if<std::string*>(&target)) {
        if (item.kind != Kind::A && item.kind != Kind::G) return false;
        (*text)->assign(field);
        if (item.width > 0 && int(field.size()) < item.width) (*text)->append(size_t(item.width) - field.size(), ' ');
        return true;
    }
    if (item.kind == Kind::A) return false;
    int implied = item.kind == Kind::I ? 0 : item.decimals;
    if (item.kind == Kind::I) {
        long long whole = 0;
        if (!ReadWhole(field, whole, form)) return false;
        return std::visit([&](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, std::string>) return false;
            else if constexpr (std::is_same_v<T, int>) {
                if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max()) return false;
                *p = static_cast<int>(whole);
                return true;
            } else { *p = static_cast<T>(whole); return true; }
        }, target);
    }
    return std::visit([&](auto* p) {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, std::string>) return false;
        else if constexpr (std::is_floating_point_v<T>) return ReadReal(field, implied, *p, form);
        else {
            double real = 0;
            if (!ReadReal(field, implied, real, form) || !(std::fabs(real) < 2.1e9)) return false;
            *p = static_cast<T>(real);
            return true;
        }
    }, target);
}

// Lost::None unless the number just written from start on is one no reader
// would read back: asterisks, a NaN or Infinity, a field filled up to its
// first column right after the value before it, or (in a record) a value
// that is not zero written as zero. Texts are always read back.
Lost ReadsBack(const std::string& line, size_t start, const Item& item, const Value& value, Decimals decimals) {
    if (std::holds_alternative<std::string_view>(value) || item.kind == Kind::A) return Lost::None;
    const std::string_view field = std::string_view(line).substr(start);
    if (field.empty()) return Lost::None;
    const double* real = std::get_if<double>(&value);
    if (real && !std::isfinite(*real)) return Lost::NoNumber;
    if (field.find('*') != std::string_view::npos) return Lost::TooWide;
    if (field.front() != ' ' && start != 0 && line[start - 1] != ' ') return Lost::TooWide;
    if (decimals != Decimals::Layout && item.kind == Kind::F && real && *real != 0) {
        double back = 0;
        if (ReadReal(field, 0, back) && back == 0) return Lost::Zero;
    }
    return Lost::None;
}

}  // namespace

Output FormatValues(std::string_view layoutText, std::span<const Value> values, Decimals decimals,
                    std::span<const Decimals> perValue) {
    Output result;
    const Layout& layout = Parsed(layoutText);
    if (!layout.ok) {
        result.layoutError = true;
        return result;
    }
    std::string line;
    size_t pendingBlanks = 0;   // nX waits for the next text on the line
    size_t next = 0;
    while (true) {
        for (const Item& item : layout.items) {
            switch (item.kind) {
            case Kind::X: pendingBlanks += size_t(item.width); break;
            case Kind::Text:
                line.append(pendingBlanks, ' ');
                pendingBlanks = 0;
                result.placed.push_back({int(result.lines.size()), line.size(), line.size() + item.text.size(), -1});
                line += item.text;
                break;
            case Kind::Slash:
                result.lines.push_back(std::move(line));
                line.clear();
                pendingBlanks = 0;
                break;
            case Kind::Dollar: result.keepOpen = true; break;
            default: {
                if (next == values.size()) goto done;
                line.append(pendingBlanks, ' ');
                pendingBlanks = 0;
                const size_t start = line.size();
                const Decimals form = next < perValue.size() ? perValue[next] : decimals;
                WriteValue(line, item, values[next], form);
                result.placed.push_back({int(result.lines.size()), start, line.size(), int(next)});
                if (result.lostValue < 0) {
                    if (const Lost lost = ReadsBack(line, start, item, values[next], form); lost != Lost::None) {
                        result.lostValue = int(next);
                        result.lostWidth = item.width;
                        result.lostKind = lost;
                    }
                }
                ++next;
            }
            }
        }
        if (next == values.size() || !layout.hasData) break;
        result.lines.push_back(std::move(line));   // values left: a new line from the start
        line.clear();
        pendingBlanks = 0;
    }
done:
    result.lines.push_back(std::move(line));
    return result;
}

namespace detail {

std::string Join(const Output& out, bool finalLineEnd) {
    std::string text;
    for (size_t i = 0; i < out.lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += out.lines[i];
    }
    if (finalLineEnd && !out.keepOpen && !out.layoutError) text += '\n';
    return text;
}

bool TextLines::Next(std::string& line) {
    if (done_) return false;
    size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
        line.assign(rest_);
        done_ = true;
    } else {
        line.assign(rest_.substr(0, end));
        rest_.remove_prefix(end + 1);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool SlotLines::Next(std::string& line) { return ReadSlotLine(slot_, line); }

double Number(const Value& value) {
    if (const long long* whole = std::get_if<long long>(&value)) return double(*whole);
    if (const double* real = std::get_if<double>(&value)) return *real;
    return 0;
}

}  // namespace detail

std::vector<DataField> DataFields(std::string_view layoutText) {
    std::vector<DataField> fields;
    for (const Item& item : Parsed(layoutText).items) {
        switch (item.kind) {
        case Kind::A: fields.push_back({'A', item.width, 0}); break;
        case Kind::I: fields.push_back({'I', item.width, item.decimals}); break;
        case Kind::F: fields.push_back({'F', item.width, item.decimals}); break;
        case Kind::E: fields.push_back({'E', item.width, item.decimals}); break;
        case Kind::G: fields.push_back({'G', item.width, item.decimals}); break;
        default: break;
        }
    }
    return fields;
}

RecordText RecordOf(const Output& out, std::span<const Value> values) {
    RecordText record{detail::Join(out, false), out.lostValue, out.lostWidth, 0, out.lostKind, {}};
    if (record.lostValue >= 0) record.lost = detail::Number(values[size_t(record.lostValue)]);
    return record;
}

// A value for a message: with the digits of its single-precision number
// where it is one ("0.0045", not "0.0044999998"), else with eight.
static std::string MessageNumber(double v) {
    int digits = 8;
    const float f = static_cast<float>(v);
    if (std::isfinite(f) && double(f) == v) {
        char shortest[40];
        const auto r = std::to_chars(shortest, shortest + sizeof shortest, f, std::chars_format::scientific);
        digits = int(std::count_if(shortest, r.ptr, [](char c) { return c >= '0' && c <= '9'; }));
        digits -= int(r.ptr - std::find(shortest, r.ptr, 'e')) - 2;   // the exponent's digits
    }
    char number[40];
    std::snprintf(number, sizeof number, "%.*G", std::clamp(digits, 1, 9), v);
    return number;
}

std::string LostValueText(std::string_view key, const RecordText& record) {
    const std::string number = MessageNumber(record.lost);
    std::string text(key.substr(0, key.find_last_not_of(' ') + 1));
    text += ": ";
    if (record.lostKind == Lost::Apart && record.lostValue >= 0 && !record.lostText.empty())
        return text + "\"" + record.lostText + "\" would not be read as written";
    text += number;
    const std::string columns = std::to_string(record.lostWidth) + " columns";
    switch (std::isfinite(record.lost) ? record.lostKind : Lost::NoNumber) {
    case Lost::NoNumber: return text + " is no number";
    case Lost::Zero: return text + " would be written as zero in its " + columns;
    case Lost::Apart: return text + " would not be read apart from the values beside it";
    case Lost::Digits: return text + " would keep fewer digits in its " + columns + " than the file holds";
    default: return text + " does not fit its " + columns;
    }
}

int ReadValues(LineSource& source, std::string_view layoutText, std::span<const Target> targets, Fields fields) {
    const Layout& layout = Parsed(layoutText);
    if (!layout.ok) return READ_ERROR;
    std::string line;
    if (!source.Next(line)) return END_OF_FILE;
    size_t pos = 0;
    size_t next = 0;
    auto field = [&](int width) {
        if (pos >= line.size()) return std::string_view();
        return std::string_view(line).substr(pos, size_t(width));
    };
    while (true) {
        for (const Item& item : layout.items) {
            switch (item.kind) {
            case Kind::X: pos += size_t(item.width); break;
            case Kind::Text: pos += item.text.size(); break;
            case Kind::Slash:
                if (!source.Next(line)) return END_OF_FILE;
                pos = 0;
                break;
            case Kind::Dollar: break;
            default: {
                if (next == targets.size()) return READ_OK;
                std::string_view text;
                if (item.kind == Kind::A) {
                    text = item.width < 0 ? field(int(line.size())) : field(item.width);
                    pos += item.width < 0 ? line.size() : size_t(item.width);
                } else {
                    int width = item.width > 0 ? item.width : int(line.size());
                    const size_t start = pos;
                    text = field(width);
                    size_t comma = text.find(',');
                    if (comma != std::string_view::npos) {
                        text = text.substr(0, comma);
                        pos += comma + 1;
                    } else if (fields == Fields::Separated && start + size_t(width) < line.size() &&
                               text.back() != ' ') {
                        // The value fills its field: it goes on up to its separator.
                        size_t end = start + size_t(width);
                        while (end < line.size() && line[end] != ',' && line[end] != ' ') ++end;
                        text = std::string_view(line).substr(start, end - start);
                        pos = end < line.size() && line[end] == ',' ? end + 1 : end;
                    } else {
                        pos += size_t(width);
                    }
                    if (fields == Fields::Separated && HoldsValuesApart(text)) return READ_ERROR;
                }
                if (!Store(targets[next], item, text,
                           fields == Fields::Separated ? NumberForm::Record : NumberForm::Columns))
                    return READ_ERROR;
                ++next;
            }
            }
        }
        if (next == targets.size() || !layout.hasData) return READ_OK;
        if (!source.Next(line)) return END_OF_FILE;   // targets left: the next line, from the start
        pos = 0;
    }
}

}  // namespace korvane::fixed
