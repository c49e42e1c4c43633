#include "app/base/record_fields.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

constexpr std::string_view CELL_LAYOUT = "(7F10.0)";
// The type field is read as I4: the record lookup joins the values with
// commas, and an I3 field would take all of "100" and leave the comma to end
// the x field empty.
constexpr std::string_view ATOM_LAYOUT = "(A4,6X,I4,5F9.0,4I3)";
constexpr std::string_view REFLECTION_WRITE_LAYOUT = "(4I4,2F12.1,F12.5,F12.1,2F12.5,F12.4)";
constexpr std::string_view REFLECTION_READ_LAYOUT = "(4I4,7F12.0)";
constexpr float LEADING_VALUE_LIMIT = 2.5f;
constexpr std::string_view RESTRAINT_LAYOUT = "(A4,6X,2F10.0)";
constexpr size_t LABEL_FIELD = 10;

// The number of values a 7F10.0 read finds in text: up to the last non-blank
// comma-separated item, or the last non-blank ten-column field.
int CountValues(std::string_view text) {
    text = TrimRight(text);
    if (text.find(',') != std::string_view::npos) return CountRecordValues(text);
    int count = 0, item = 0;
    for (size_t start = 0; start < text.size(); start += 10, ++item)
        if (TrimmedLength(text.substr(start, 10)) > 0) count = item + 1;
    return count;
}

// The first two values of a record's value part as written: the texts up to
// each comma or blank.
std::array<std::string_view, 2> FirstTwoValues(std::string_view text) {
    std::array<std::string_view, 2> values{};
    size_t at = 0;
    for (std::string_view& value : values) {
        at = std::min(text.find_first_not_of(" ,", at), text.size());
        const size_t end = std::min(text.find_first_of(" ,", at), text.size());
        value = text.substr(at, end - at);
        at = end;
    }
    return values;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A sign, then digits.
size_t SignedDigits(std::string_view text) {
    size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const size_t first = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i > first ? i : std::string_view::npos;
}

// Written as F10.0 writes: digits and a point, no decimal digits ("2500.").
bool IsWholeWithPoint(std::string_view value) {
    const size_t i = SignedDigits(value);
    return i != std::string_view::npos && i + 1 == value.size() && value[i] == '.';
}

// Digits after the point and nothing else after them ("1.890", ".5").
bool HasDecimalDigits(std::string_view value) {
    const size_t point = value.find('.');
    if (point == std::string_view::npos || point + 1 == value.size()) return false;
    return std::all_of(value.begin() + long(point) + 1, value.end(), IsDigit);
}

}  // namespace

bool ParseRestraintRecord(std::string_view text, RestraintRecord& restraint) {
    float first = 0, second = 0;
    if (fixed::read(text, RESTRAINT_LAYOUT, restraint.label, first, second) != fixed::READ_OK) return false;
    const auto values = FirstTwoValues(text.substr(std::min(text.size(), LABEL_FIELD)));
    restraint.weightFirst = IsWholeWithPoint(values[0]) && HasDecimalDigits(values[1]);
    restraint.distance = restraint.weightFirst ? second : first;
    restraint.weight = restraint.weightFirst ? first : second;
    return true;
}

bool HoldsRunTogetherValues(std::string_view key, std::string_view text) {
    std::string fullKey(key);
    fullKey.resize(4, ' ');
    if (IsLabelKey(fullKey)) text = text.substr(std::min<size_t>(text.size(), 10));   // the label field
    int points = 0;
    for (char c : text) {
        if (c == ',' || c == ' ') points = 0;
        else if (c == '.' && ++points == 2) return true;
    }
    return false;
}

bool ParseCellRecord(std::string_view text, std::array<float, 6>& cell, float& leadingValue) {
    std::array<float, 7> values{};
    if (HoldsRunTogetherValues("CELL", text) || fixed::read(text, CELL_LAYOUT, values) == fixed::READ_ERROR) {
        cell = {0, 0, 0, 90, 90, 90};
        return false;
    }
    bool leading = values[0] < LEADING_VALUE_LIMIT && CountValues(text) >= 7;
    if (leading) leadingValue = values[0];
    for (int i = 0; i < 6; ++i) cell[size_t(i)] = values[size_t(i + (leading ? 1 : 0))];
    for (int i = 3; i < 6; ++i)
        if (cell[size_t(i)] == 0.0f) cell[size_t(i)] = 90.0f;
    return true;
}

RecordRead ReadCellRecord(std::array<float, 6>& cell) {
    std::array<float, 6> read{};
    float leading = 0;
    const RecordRead r =
        ReadRecordWith("CELL", [&](const std::string& data) { return ParseCellRecord(data, read, leading); });
    if (r == RecordRead::Read) cell = read;
    return r;
}

bool HoldsSurplusValues(std::string_view key, std::string_view text) {
    return TrimRight(key) == "XYZ" && CountValues(text.substr(std::min<size_t>(text.size(), 10))) > ATOM_RECORD_VALUES;
}

bool ParseAtomRecord(std::string_view text, AtomRecord& atom) {
    if (!HoldsSurplusValues("XYZ", text) && !HoldsRunTogetherValues("XYZ", text) &&
        fixed::read(text, ATOM_LAYOUT, atom.label, atom.type, atom.x, atom.y, atom.z, atom.occupancy, atom.b,
                    atom.flags) == fixed::READ_OK &&
        atom.type >= 1) {
        atom.type = std::min(atom.type, MAX_ATOM_TYPE);
        return true;
    }
    atom.type = -1;
    return false;
}

void WriteReflectionLine(int slot, std::span<const int, 4> integers, std::span<const float, 7> reals) {
    WriteSlotLine(slot, fixed::formatLine(REFLECTION_WRITE_LAYOUT, integers, reals));
}

void ReadReflectionLine(int slot, std::span<int, 4> integers, std::span<float, 7> reals) {
    if (fixed::readSlot(slot, REFLECTION_READ_LAYOUT, integers, reals) != fixed::READ_OK)
        integers[0] = END_OF_REFLECTIONS;
}

}  // namespace korvane
