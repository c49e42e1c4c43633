// Small text helpers shared by the CIF writers: blank-filled name fields,
// fixed-column numbers, the free-form reading of record values, and the forms
// CIF readers need of labels, block names and free text.
#pragma once
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/base/record_reads.hpp"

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

// Reads the values of a record's data part as every reader of a record does
// (ReadRealValues, app/base/record_reads.hpp): each up to its comma, as
// typed; values the record does not hold read 0. Returns the number of
// values the record holds (at most the targets), or NOT_NUMBERS when a
// value is not a number of its kind: the record cannot be read as written.
constexpr int NOT_NUMBERS = -1;
int ReadReals(std::string_view text, std::span<float> values);
int ReadIntegers(std::string_view text, std::span<int> values);

// The next record of key, its values from column from on read as above into
// values; Missing leaves them as they are, and Unreadable is a value that is
// not a number. read, when given, receives the number of values read.
template <class T, size_t N>
RecordRead ReadRecordValues(std::string_view key, std::array<T, N>& values, size_t from = 0, int* read = nullptr) {
    return ReadRecordWith(key, [&](const std::string& data) {
        const std::string_view text = std::string_view(data).substr(std::min(from, data.size()));
        int count = 0;
        if constexpr (std::is_same_v<T, int>) count = ReadIntegers(text, values);
        else count = ReadReals(text, values);
        if (read) *read = count;
        return count != NOT_NUMBERS;
    });
}

// The text without its trailing blanks.
std::string Trimmed(std::string_view text);

// Nearest whole number, halves away from zero, kept inside the int range.
int RoundToInt(float x);

// The text with every character that is not printable ASCII written as "?"
// (a UTF-8 sequence counts as one character): CIF 1.1 text is ASCII.
std::string AsciiText(std::string_view text);

// An atom label of 4 characters as the CIF loops give it: inner blanks closed
// up ("O  1" -> "O1  ", "Fe 1" -> "Fe1 ", "O 12" -> "O12 "), ASCII only.
std::string CleanLabel(std::string_view label);

// A cleaned label as every loop that names the atom writes it: without
// trailing blanks, or between quotes when CIF would not read it as the label
// bare - a blank label, one that begins with a character CIF reserves
// ("_", "#", "$", "'", "\"", "[", "]", ";") or one that is "?" or "." alone.
// The quotes are apostrophes, or double quotes when the label holds an apostrophe.
std::string LabelWord(std::string_view cleanLabel);

// The lines of a data name with a one-line free text as its value (ASCII
// already, AsciiText): the name in its field and the text between
// apostrophes, or between double quotes when it holds an apostrophe; a text
// that holds both is a text field (the name alone, then ";" and the text on
// one line, then ";"), which any text of one line can be. Every CIF reader
// reads the text back as it is.
std::vector<std::string> TextItemLines(std::string_view name, int width, std::string_view text);

constexpr int MAX_BLOCK_NAME = 75;   // characters after "data_"

// A data block name from text: its blanks removed, ASCII only, cut at 75
// characters; empty when nothing is left.
std::string BlockName(std::string_view text);

// A fixed-column number with one blank before it when it fills its field, so
// that it cannot run into what stands before it.
std::string Separated(const std::string& field);

}  // namespace korvane::cif
