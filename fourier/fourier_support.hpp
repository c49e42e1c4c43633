// Small helpers shared by the Fourier commands: the data of the next record
// of a key, blank-filled record lines, and dialog field texts.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace korvane::fourier {

// The data part of the next record of key in the loaded record store,
// trailing blanks removed; nullopt when none is left.
std::optional<std::string> NextRecordData(std::string_view key);

// A record line of at most the store's 256 columns, trailing blanks removed.
std::string RecordLine(std::string_view text);

// The text trimmed of blanks on both sides.
std::string TrimBoth(std::string_view text);

// A dialog field's text as a number; a blank field reads 0 (the dialogs'
// empty-field value); false for a text that is not a number.
bool FieldReal(std::string_view text, float& value);
bool FieldInteger(std::string_view text, int& value);

// A real in a dialog field with the field's layout, such as "(F6.3)".
std::string FieldText(float value, std::string_view layout);

}  // namespace korvane::fourier
