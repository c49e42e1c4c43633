// Small helpers shared by the Fourier commands.
#include "fourier/fourier_support.hpp"

#include <cstdlib>

#include "app/base/shown_reals.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"

namespace korvane::fourier {

std::optional<std::string> NextRecordData(std::string_view key) {
    std::string line;
    // A result of 1 from FindRecord means a record of the key was found and read into line. Any
    // other result ends the sequence with nullopt.
    if (FindRecord(key, line) != 1) return std::nullopt;
    return std::string(TrimRight(line));
}

std::string RecordLine(std::string_view text) {
    // Columns past RECORD_LINE_LENGTH are dropped before the trailing blanks are trimmed.
    return std::string(TrimRight(text.substr(0, RECORD_LINE_LENGTH)));
}

std::string TrimBoth(std::string_view text) {
    // Only spaces and tabs count as blanks here. An all-blank text returns empty.
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool FieldReal(std::string_view text, float& value) {
    std::string t = TrimBoth(text);
    if (t.empty()) {
        value = 0.0f;
        return true;
    }
    char* end = nullptr;
    float v = std::strtof(t.c_str(), &end);
    // The whole trimmed text must be consumed by the number. "1.5x" fails and leaves value
    // unchanged, while " 1.5 " reads 1.5.
    if (end != t.c_str() + t.size()) return false;
    value = v;
    return true;
}

bool FieldInteger(std::string_view text, int& value) {
    std::string t = TrimBoth(text);
    if (t.empty()) {
        value = 0;
        return true;
    }
    char* end = nullptr;
    // Base 10 only, and the whole trimmed text must parse. "12a" fails with value unchanged.
    long v = std::strtol(t.c_str(), &end, 10);
    if (end != t.c_str() + t.size()) return false;
    value = static_cast<int>(v);
    return true;
}

std::string FieldText(float value, std::string_view layout) {
    // The value is formatted with the layout and trimmed, then passed to ShownRealText together
    // with the value.
    return ShownRealText(value, TrimBoth(fixed::formatLine(layout, value)));
}

}  // namespace korvane::fourier
