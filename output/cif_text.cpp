/*
 * Builds CIF text pieces: fixed-width name and number fields, numbers read from record text, and
 * labels, block names and text values reduced to printable ASCII and quoted as CIF needs. The
 * functions hold no state and call only the fixed-format and text routines.
 */
#include "output/cif_text.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/text_routines.hpp"

namespace korvane::cif {

// Pads to width with blanks; a longer name is returned whole, never cut.
std::string NameField(std::string_view name, int width) {
    std::string field(name);
    if (int(field.size()) < width) field.resize(size_t(width), ' ');
    return field;
}

std::string RealField(float value, int width, int decimals) {
    std::string layout = "(F" + std::to_string(width) + "." + std::to_string(decimals) + ")";
    return fixed::formatLine(layout, value);
}

std::string IntegerField(int value, int width) {
    return fixed::formatLine("(I" + std::to_string(width) + ")", value);
}

// Returns how many values the text gives, at most the span's size, or NOT_NUMBERS when the text
// does not read as numbers.
int ReadReals(std::string_view text, std::span<float> values) {
    if (!ReadRealValues(text, values)) return NOT_NUMBERS;
    return std::min(int(values.size()), CountRecordValues(text));
}

int ReadIntegers(std::string_view text, std::span<int> values) {
    if (!ReadIntegerValues(text, values)) return NOT_NUMBERS;
    return std::min(int(values.size()), CountRecordValues(text));
}

std::string Trimmed(std::string_view text) { return std::string(TrimRight(text)); }

std::string AsciiText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127) {
            out += char(c);
            continue;
        }
        out += '?';
        // A UTF-8 lead byte takes its continuation bytes with it, so a two-byte character becomes
        // a single '?'.
        if (c >= 0xC0)   // the continuation bytes of a UTF-8 sequence belong to it
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
    return out;
}

std::string LabelWord(std::string_view cleanLabel) {
    const std::string label = Trimmed(cleanLabel);
    const size_t first = label.find_first_not_of(' ');
    // Quoting is needed for a blank label, one starting with a character CIF reserves, or a bare
    // "?" or ".", which CIF would read as unknown or inapplicable.
    const bool quoted = first == std::string::npos || std::string_view("_#$'\"[];").find(label[first]) != std::string_view::npos ||
                        label.substr(first) == "?" || label.substr(first) == ".";
    if (!quoted) return label;
    const char quote = label.find('\'') == std::string::npos ? '\'' : '"';
    std::string text = first == std::string::npos ? std::string(cleanLabel.substr(0, 4)) : label;
    if (text.empty()) text = " ";
    return quote + text + quote;
}

std::string CleanLabel(std::string_view text) {
    std::string label(text.substr(0, 4));
    label.resize(4, ' ');
    const char c1 = label[0], c2 = label[1], c3 = label[2], c4 = label[3];
    // Closes up inner blanks: "C 1 " becomes "C1  " and "O  5" becomes "O5  ".
    if (c2 == ' ' && c3 == ' ') label = {c1, c4, ' ', ' '};
    else if (c3 == ' ') label = {c1, c2, c4, ' '};
    else if (c2 == ' ') label = {c1, c3, c4, ' '};
    label = AsciiText(label);
    if (label.size() < 4) label.resize(4, ' ');
    return label;
}

std::string BlockName(std::string_view text) {
    std::string name(text);
    RemoveBlanks(name);
    name = AsciiText(Trimmed(name));
    if (name.size() > size_t(MAX_BLOCK_NAME)) name.resize(size_t(MAX_BLOCK_NAME));
    return name;
}

// Adds one leading blank unless the field is empty or already starts with one.
std::string Separated(const std::string& field) {
    return !field.empty() && field[0] != ' ' ? " " + field : field;
}

int RoundToInt(float x) {
    constexpr float whole = 8388608.0f;   // 2^23: every float this large is whole
    // Rounds half away from zero: 2.5 gives 3, -2.5 gives -3.
    float r = std::fabs(x) < whole ? std::trunc(x + std::copysign(0.5f, x)) : x;
    constexpr float top = 2147483520.0f;  // largest float below 2^31
    // NaN fails every comparison, so it reaches here and gives 0; values beyond the int range are
    // clamped.
    if (!(r <= top)) return r != r ? 0 : std::numeric_limits<int>::max();
    if (r < -top) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

std::vector<std::string> TextItemLines(std::string_view name, int width, std::string_view text) {
    // Prefers one line in single quotes, then double quotes; text holding both quote kinds becomes
    // a semicolon text field.
    for (const char quote : {'\'', '"'})
        if (text.find(quote) == std::string_view::npos)
            return {NameField(name, width) + quote + std::string(text) + quote};
    return {std::string(name), ";" + std::string(text), ";"};
}

}  // namespace korvane::cif
