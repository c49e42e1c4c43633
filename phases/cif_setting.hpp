// The setting a CIF file states beside or in place of its symbol: the
// coordinate-system code of the Tables (an origin choice, hexagonal or
// rhombohedral axes, the axes of a monoclinic or orthorhombic setting), and
// the setting taken for a group named only by its number. The settings with
// their numbers and axes live in crystal/tables_settings.inc.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "crystal/tables_settings.hpp"

namespace korvane {

// A coordinate-system code: "2", "h", "cab", "1cab", "b1", "-c2".
struct SettingCode {
    std::string text;      // as the file gives it; blank for none
    std::string origin;    // "1", "2" or blank
    std::string lattice;   // "H" or "R" (the axes of a rhombohedral group), or blank
    std::string axes;      // "abc", "ba-c", "cab", "-cba", "bca", "a-cb", "b1", "-c2", ... or blank
};

// The code of a file's text, read in any case and without blanks; the empty
// code for a blank text, "?" or "."; nullopt for a text that is no code of the Tables.
std::optional<SettingCode> ParseSettingCode(std::string_view text);

// True when the code's axes are the setting's: "abc" the reference axes
// (blank); for a monoclinic group without cell choices ("b") any cell
// choice of its unique axis ("b1", "-b2").
bool AxesAgree(std::string_view codeAxes, std::string_view settingAxes);

// The axes (as TablesSetting::axes) of the setting of space group `number`
// that the code's axes name: the setting that has them, else the one whose
// operators are those of the reference setting (or, for "-b1", of "b1")
// seen on the code's axes; nullopt when no setting has those operators as
// they stand.
std::optional<std::string> AxesOfCode(int number, std::string_view codeAxes);

constexpr bool IsMonoclinicGroup(int number) { return number >= 3 && number <= 15; }

// The unique axis of a monoclinic cell (alpha, beta, gamma in degrees): 'a',
// 'b' or 'c' for the one angle that is not 90 degrees; 0 when none or more
// than one is not.
char UniqueAxisOfCell(const std::array<float, 6>& cell);

// The setting of space group `number` that the code names: its axes (without
// axes in the code the reference axes, or of a monoclinic group the unique
// axis `uniqueAxis` with cell choice 1), its origin choice (else 2) and its
// lattice axes (else hexagonal); an origin or lattice part the group has no
// choice of is not looked at. nullptr when the group has no such setting.
const crystal::TablesSetting* SettingOfGroup(int number, const SettingCode& code, char uniqueAxis);

// The setting of the same group and axes with the other setting mark ("1",
// "2", "H" or "R"); nullptr when there is none.
const crystal::TablesSetting* SettingWithMark(const crystal::TablesSetting& setting, std::string_view mark);

}  // namespace korvane
