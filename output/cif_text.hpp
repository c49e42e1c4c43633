// Small text helpers shared by the CIF writers: blank-filled name fields,
// fixed-column numbers, and the free-form reading of record values.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace korvane::cif {

// name left-aligned and filled with blanks to width columns (a longer name
// is kept whole).
std::string NameField(std::string_view name, int width);

// A real right-aligned in width columns with decimals decimals, a zero
// before the point when there is room for it; stars over the whole field
// when it does not fit.
std::string RealField(float value, int width, int decimals);
// An integer right-aligned in width columns; stars when it does not fit.
std::string IntegerField(int value, int width);

// Reads the values of a record's data part one after the other, each ending
// at a comma or a run of blanks, so the column widths of the record do not
// matter. Values that are missing or cannot be read leave their targets as
// they were. Returns the number of values read before the first missing or
// unreadable one.
int ReadReals(std::string_view text, std::span<float> values);
int ReadIntegers(std::string_view text, std::span<int> values);

// The text without its trailing blanks.
std::string Trimmed(std::string_view text);

// Nearest whole number, halves away from zero, kept inside the int range.
int RoundToInt(float x);

}  // namespace korvane::cif
