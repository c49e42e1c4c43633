// The CIF reader: the file read as a stream of item names, reserved words
// and values (phases/cif_file.hpp), of which one data block is read; single
// items searched from the top of that block; the atom loop, the aniso loop
// and the operator loop read as many values to a row as they have columns,
// wherever the lines break.
#include "phases/cif_import.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/cell_geometry.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/number_text.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "crystal/elements.hpp"
#include "crystal/file_symbol.hpp"
#include "crystal/laue_class.hpp"
#include "crystal/symbol_format.hpp"
#include "crystal/symbol_settings.hpp"
#include "crystal/symmetry_text.hpp"
#include "crystal/tables_settings.hpp"
#include "editors/origin_change.hpp"
#include "editors/project_model.hpp"
#include "phases/cif_file.hpp"
#include "phases/cif_setting.hpp"
#include "phases/cif_symmetry.hpp"

namespace korvane {
namespace {

constexpr float DEFAULT_B = 3.0f;
constexpr float DEFAULT_OCCUPANCY = 1.0f;
constexpr float ANISOTROPY_THRESHOLD = 1e-6f;
constexpr int LAST_LABEL_ELEMENT = 98;   // "Cf"; "Ow" (99) is a scattering set, not an element
constexpr int DEUTERIUM = 100;
constexpr crystal::Operator IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

struct CellItem {
    const char* tag;
    const char* notFound;
};
constexpr std::array<CellItem, 6> CELL_ITEMS = {{
    {"_cell_length_a", "Unit cell a not found"},
    {"_cell_length_b", "Unit cell b not found"},
    {"_cell_length_c", "Unit cell c not found"},
    {"_cell_angle_alpha", "Unit cell alpha not found"},
    {"_cell_angle_beta", "Unit cell beta not found"},
    {"_cell_angle_gamma", "Unit cell gamma not found"},
}};

enum AtomColumn { LABEL, X, Y, Z, OCCUPANCY, U_ISO, B_ISO, TYPE_SYMBOL, ATOM_COLUMNS };
constexpr std::array<const char*, ATOM_COLUMNS> ATOM_TAGS = {
    "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
    "_atom_site_occupancy", "_atom_site_U_iso_or_equiv", "_atom_site_B_iso_or_equiv",
    "_atom_site_type_symbol"};
constexpr const char* ANISO_LABEL_TAG = "_atom_site_aniso_label";
// The number of sites of an atom's position in the unit cell, as the file states it.
constexpr const char* MULTIPLICITY_TAG = "_atom_site_symmetry_multiplicity";
constexpr long MAX_MULTIPLICITY = 192;   // the general position of F m -3 m
// The forms the dictionary gives the anisotropic terms in, each as six
// columns 11, 22, 33, 12, 13, 23, of the aniso loop or of the atom loop (one
// row per atom): U_ij, B_ij = 8 pi^2 U_ij, and beta_ij, the terms of
// exp(-(beta11 h^2 + ... + 2 beta12 h k + ...)) that the program's records hold.
enum AnisoForm { U_FORM, B_FORM, BETA_FORM, ANISO_FORMS };
constexpr std::array<std::array<const char*, 6>, ANISO_FORMS> ANISO_TAGS = {{
    {"_atom_site_aniso_U_11", "_atom_site_aniso_U_22", "_atom_site_aniso_U_33", "_atom_site_aniso_U_12",
     "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"},
    {"_atom_site_aniso_B_11", "_atom_site_aniso_B_22", "_atom_site_aniso_B_33", "_atom_site_aniso_B_12",
     "_atom_site_aniso_B_13", "_atom_site_aniso_B_23"},
    {"_atom_site_aniso_beta_11", "_atom_site_aniso_beta_22", "_atom_site_aniso_beta_33",
     "_atom_site_aniso_beta_12", "_atom_site_aniso_beta_13", "_atom_site_aniso_beta_23"},
}};
// The pair of reciprocal axes of the terms 11, 22, 33, 12, 13, 23.
constexpr std::array<std::array<int, 2>, 6> BETA_AXES = {{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};

// The items that may name the symbol, the first one winning.
constexpr std::array<const char*, 2> SYMBOL_TAGS = {"_symmetry_space_group_name_H-M", "_space_group_name_H-M_alt"};
constexpr std::array<const char*, 2> HALL_TAGS = {"_symmetry_space_group_name_Hall", "_space_group_name_Hall"};

// The items that name the group when the block gives no symbol of its
// setting: its reference symbol, its number (the first one given winning),
// and the code that chooses among its settings.
constexpr const char* REFERENCE_SYMBOL_TAG = "_space_group_name_H-M_ref";
constexpr std::array<const char*, 2> NUMBER_TAGS = {"_space_group_IT_number", "_symmetry_Int_Tables_number"};
constexpr const char* SETTING_CODE_TAG = "_space_group_IT_coordinate_system_code";
// The starts of the items that state a block's symmetry, and the items
// among them that state none of their own.
constexpr std::array<std::string_view, 2> SYMMETRY_ITEMS = {"_space_group", "_symmetry_"};
constexpr std::array<std::string_view, 3> DESCRIPTIVE_SYMMETRY_ITEMS = {
    "_symmetry_cell_setting", "_space_group_crystal_system", "_space_group_id"};

// The items of the two loops that may list the operators, the first one found winning.
constexpr std::array<const char*, 2> OPERATOR_TAGS = {"_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"};
// The loops of a block whose symmetry is magnetic: its operators and its
// centrings, each written with its time reversal ("x,y,z,+1", "x+1/2,y,z,-1").
constexpr const char* MAGNETIC_OPERATOR_TAG = "_space_group_symop_magn_operation_xyz";
constexpr const char* MAGNETIC_CENTRING_TAG = "_space_group_symop_magn_centering_xyz";
// The start of the items that make a loop the atom loop, and the aniso loop.
constexpr std::string_view ATOM_LOOP_ITEM = CIF_ATOM_POSITION_ITEM;
constexpr std::string_view ANISO_LOOP_ITEM = "_atom_site_aniso_";
// Part of every item name of the superspace group and its operators.
constexpr std::string_view SUPERSPACE_ITEM = "_ssg_";
// The starts of the item names of symmetry-operator loops, of the kinds the
// import reads (OPERATOR_TAGS and the magnetic loops) and of others.
constexpr std::array<std::string_view, 2> SYMMETRY_LOOP_ITEMS = {"_space_group_symop_", "_symmetry_equiv_"};

void progress(std::string_view text) {
    if (preferences().debugMode) ShowMessage("Progress", text);
}

// The file being imported, named in the log line of each refusal.
std::string& importedFile() {
    static std::string path;
    return path;
}

// A file the import refuses: its box, and its text in the log; the caller writes nothing.
void refuse(std::string_view text) { ShowCifRefusal("Problem", importedFile(), text); }

// The texts one after the other, each two parted by the separator.
std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string out;
    for (const std::string& text : texts) out += (out.empty() ? "" : std::string(separator)) + text;
    return out;
}

// "?" (unknown) and "." (not applicable) stand for no value.
bool unknownValue(std::string_view word) { return word == "?" || word == "."; }

// Column (from 1) of the last item that is the tag, in any case; 0 for
// none. A longer name that holds the tag (its standard uncertainty
// "_atom_site_fract_x_su") is another item.
int columnOf(const std::vector<std::string>& items, std::string_view tag) {
    const std::string wanted = CifLowerCase(tag);
    int column = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (CifLowerCase(items[i]) == wanted) column = int(i) + 1;
    return column;
}

bool anyItemStartsWith(const std::vector<std::string>& items, std::string_view start) {
    return std::any_of(items.begin(), items.end(),
                       [&](const std::string& item) { return CifNameStartsWith(item, start); });
}

// The loops the import reads, by their headers.
bool isAtomLoop(const std::vector<std::string>& items) { return anyItemStartsWith(items, ATOM_LOOP_ITEM); }
bool isAnisoLoop(const std::vector<std::string>& items) {
    return anyItemStartsWith(items, ANISO_LOOP_ITEM) && !isAtomLoop(items);
}
bool isOperatorLoop(const std::vector<std::string>& items) {
    return std::any_of(OPERATOR_TAGS.begin(), OPERATOR_TAGS.end(),
                       [&](const char* tag) { return columnOf(items, tag) > 0; }) ||
           columnOf(items, MAGNETIC_OPERATOR_TAG) > 0 || columnOf(items, MAGNETIC_CENTRING_TAG) > 0;
}

// The items whose values the import reads outside the loops.
bool isReadItem(std::string_view name) {
    const std::string item = CifLowerCase(name);
    auto is = [&](const char* tag) { return item == CifLowerCase(tag); };
    return std::any_of(SYMBOL_TAGS.begin(), SYMBOL_TAGS.end(), is) ||
           std::any_of(HALL_TAGS.begin(), HALL_TAGS.end(), is) ||
           std::any_of(NUMBER_TAGS.begin(), NUMBER_TAGS.end(), is) || is(REFERENCE_SYMBOL_TAG) ||
           is(SETTING_CODE_TAG) ||
           std::any_of(CELL_ITEMS.begin(), CELL_ITEMS.end(), [&](const CellItem& c) { return is(c.tag); });
}

// A value of the item (blank: of none) whose quote its line does not close:
// false after a box where the import reads it; elsewhere the rest of the
// line is the value, with a log line.
bool acceptUnclosedQuote(const CifFile& cif, const CifToken& value, const std::string& item, bool read) {
    const std::string what = "The quote that opens " + (item.empty() ? "a value" : "the value of " + item) +
                             " on line " + std::to_string(value.line) + " of " + cif.Path() + " is not closed";
    if (read) {
        refuse(what);
        return false;
    }
    WriteLogLine(what + ": the rest of the line is taken as the value");
    return true;
}

// False (after a box) when a CIF2 list or table stands in the atom, aniso or
// operator loop, whose values the import reads as numbers and operators.
bool acceptList(const CifFile& cif, const CifToken& value, const std::string& item, bool read) {
    if (!read) return true;
    refuse("The value of " + item + " on line " + std::to_string(value.line) + " of " + cif.Path() +
           " is a list or table, which the program does not read");
    return false;
}

// False (after a box) when a value the import reads has a quote that its
// line does not close: one of the symbol, Hall and cell items, or any value
// of the atom, aniso and operator loops (where it would shift the rows); or
// when a value of those loops is a list or table.
bool valuesReadable(const CifFile& cif) {
    const std::span<const CifToken> block = cif.Block();
    for (size_t i = 0; i < block.size();) {
        const CifToken& token = block[i];
        if (token.kind == CifToken::LOOP) {
            std::vector<std::string> items;
            for (++i; i < block.size() && block[i].kind == CifToken::ITEM; ++i) items.push_back(block[i].text);
            const bool read = !items.empty() && (isAtomLoop(items) || isAnisoLoop(items) || isOperatorLoop(items));
            for (size_t k = 0; i < block.size() && block[i].kind == CifToken::VALUE; ++i, ++k) {
                const std::string item = items.empty() ? "" : items[k % items.size()];
                if (block[i].unclosedQuote && !acceptUnclosedQuote(cif, block[i], item, read)) return false;
                if (block[i].list && !acceptList(cif, block[i], item, read)) return false;
            }
            continue;
        }
        if (token.kind == CifToken::ITEM && i + 1 < block.size() && block[i + 1].kind == CifToken::VALUE) {
            if (block[i + 1].unclosedQuote && !acceptUnclosedQuote(cif, block[i + 1], token.text, isReadItem(token.text)))
                return false;
            i += 2;
            continue;
        }
        if (token.kind == CifToken::VALUE && token.unclosedQuote) acceptUnclosedQuote(cif, token, "", false);
        ++i;
    }
    return true;
}

// A loop of symmetry operators, of a kind the import reads or not.
bool isSymmetryLoop(const std::vector<std::string>& items) {
    return std::any_of(SYMMETRY_LOOP_ITEMS.begin(), SYMMETRY_LOOP_ITEMS.end(),
                       [&](std::string_view start) { return anyItemStartsWith(items, start); });
}

// The name of a loop in a message: its first item that is no "_id" column.
std::string loopName(const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        const std::string name = CifLowerCase(item);
        if (name.size() < 3 || name.compare(name.size() - 3, 3, "_id") != 0) return item;
    }
    return items.front();
}

// The value of the item when the block gives one that states something
// (not blank, "?" or "."); nullopt otherwise.
std::optional<std::string> statedValue(const CifFile& cif, std::string_view tag) {
    std::optional<std::string> value = cif.FindValue(tag);
    if (!value || value->empty() || unknownValue(*value)) return std::nullopt;
    return value;
}

// True when the block names its group: an H-M, reference or Hall symbol, or a number.
bool namesGroup(const CifFile& cif) {
    for (const auto* tags : {&SYMBOL_TAGS, &HALL_TAGS, &NUMBER_TAGS})
        for (const char* tag : *tags)
            if (statedValue(cif, tag)) return true;
    return statedValue(cif, REFERENCE_SYMBOL_TAG).has_value();
}

// The item of OPERATOR_TAGS that the block gives as a single item, outside
// a loop, with a value; nullptr for none.
const char* singleOperatorItem(const CifFile& cif) {
    for (const char* tag : OPERATOR_TAGS) {
        const bool inLoop = cif.FindLoop([&](const std::vector<std::string>& items) { return columnOf(items, tag) > 0; })
                                .has_value();
        if (!inLoop && statedValue(cif, tag)) return tag;
    }
    return nullptr;
}

// True when the block states its symmetry in a way the import reads: an
// H-M, reference or Hall symbol, a number, or operators (a loop of them, or
// one operator as a single item).
bool readableSymmetry(const CifFile& cif) {
    if (namesGroup(cif) || singleOperatorItem(cif)) return true;
    return cif.FindLoop([](const std::vector<std::string>& items) {
        return isOperatorLoop(items) && columnOf(items, MAGNETIC_CENTRING_TAG) == 0;
    }).has_value();
}

// The items outside loops that state symmetry the import does not read
// (a coordinate-system code without a group, a Schoenflies symbol, a
// magnetic group's name), with a value that states something.
std::vector<std::string> unreadSymmetryItems(const CifFile& cif) {
    std::vector<std::string> items;
    const std::span<const CifToken> block = cif.Block();
    for (size_t i = 0; i + 1 < block.size(); ++i) {
        if (block[i].kind == CifToken::LOOP) {   // the loop's items, whose values follow them all
            while (i + 1 < block.size() && block[i + 1].kind == CifToken::ITEM) ++i;
            continue;
        }
        if (block[i].kind != CifToken::ITEM || block[i + 1].kind != CifToken::VALUE) continue;
        const std::string& name = block[i].text;
        const std::string& value = block[i + 1].text;
        const bool symmetry = std::any_of(SYMMETRY_ITEMS.begin(), SYMMETRY_ITEMS.end(),
                                          [&](std::string_view start) { return CifNameStartsWith(name, start); });
        const bool descriptive = std::any_of(DESCRIPTIVE_SYMMETRY_ITEMS.begin(), DESCRIPTIVE_SYMMETRY_ITEMS.end(),
                                             [&](std::string_view item) { return CifLowerCase(name) == item; });
        if (symmetry && !descriptive && !value.empty() && !unknownValue(value)) items.push_back(name);
    }
    return items;
}

// The box of a block whose symmetry the import cannot read: given only in
// superspace, only as magnetic centrings without their operators, or only in
// symmetry-operator loops and items of kinds it does not read (a spin
// group's loops, a Schoenflies symbol), without a three-dimensional symbol,
// number, Hall symbol or operators it reads. Empty when the block gives its
// symmetry as the import reads it, or gives none.
std::string unreadSymmetry(const CifFile& cif) {
    if (readableSymmetry(cif)) return {};
    const std::string without = ", without a three-dimensional symbol, number, Hall symbol or operators";
    if (cif.HasItemContaining(SUPERSPACE_ITEM))
        return "The symmetry of " + cif.Path() + " is given only in superspace" + without;
    if (cif.FindLoop([](const std::vector<std::string>& items) { return columnOf(items, MAGNETIC_CENTRING_TAG) > 0; }))
        return "The symmetry of " + cif.Path() + " is given only as magnetic centrings, without their operators";
    std::vector<std::string> loops;
    for (const std::vector<std::string>& items : cif.LoopHeaders())
        if (isSymmetryLoop(items)) loops.push_back(loopName(items));
    const std::vector<std::string> items = unreadSymmetryItems(cif);
    if (loops.empty() && items.empty()) return {};
    const std::string kinds = items.empty()   ? (loops.size() == 1 ? "a loop" : "loops")
                              : loops.empty() ? (items.size() == 1 ? "an item" : "items")
                                              : "items and loops";
    std::vector<std::string> names = items;
    names.insert(names.end(), loops.begin(), loops.end());
    return "The symmetry of " + cif.Path() + " is given only in " + kinds + " the program does not read (" +
           joined(names, ", ") + ")" + without;
}

// False (after a box) when the loop's values do not fill whole rows.
bool wholeRows(const CifLoop& loop, std::string_view name, const std::string& path) {
    if (loop.values.size() % loop.items.size() == 0) return true;
    refuse("The " + std::string(name) + " loop of " + path + " has " + std::to_string(loop.items.size()) +
           " columns and " + std::to_string(loop.values.size()) + " values, not a whole number of rows");
    return false;
}

// The value and e.s.d. of a number the import reads (0 and 0 for a blank
// text, "?" and "."); false (after a box naming the item, `what`) when the
// text is no number, or a number beyond the range of the program's reals.
bool readNumber(std::string text, const std::string& what, const CifFile& cif, float& value, float& esd) {
    const std::string given = text;
    const NumberRead read = ParseValueEsd(text, value, esd);
    if (read == NumberRead::Read) return true;
    refuse("The value " + given + " of " + what + " in " + cif.Path() +
           (read == NumberRead::NotANumber ? " is not a number"
                                           : " lies beyond the range of the program's numbers (3.4E+38)"));
    return false;
}

// A loop field read by readNumber; the box names the item and the atom's label.
bool valueOf(const CifLoop& loop, size_t row, int column, const std::string& item, const std::string& label,
             const CifFile& cif, float& value, float& esd) {
    return readNumber(loop.Field(row, column), item + " of atom " + label, cif, value, esd);
}

int firstFreeAtom(int phaseSlot) {
    if (phaseSlot <= 1) return 0;
    int sum = 0;
    for (int p = 0; p < std::min(jobControls().phaseCount, MAX_PHASES); ++p)
        sum += projectModel().phases[p].phaseAtomCount;
    return sum;
}

void stageBox(std::string_view symbol) {
    if (preferences().debugMode) ShowMessage("Spacegroup", symbol);
}

// The symbol as the file gives it, as the program stores it, and its setting suffix.
struct FileSymbol {
    // Where the stored symbol comes from: the H-M symbol of the setting, the
    // reference symbol, the group's number, the operators or the Hall symbol;
    // none for P 1 of a block that states no symmetry.
    enum Source { NONE, NAMED, REFERENCE, NUMBER, OPERATORS, HALL };
    Source source = NONE;
    std::string text;            // as the file writes it; blank when the file names none
    std::string stored = "P 1";  // the stored symbol; "P 1" when the file names none or it does not read as written
    std::string suffix;          // "1", "2", "H", "R" or blank
    crystal::SymbolReading reading = crystal::SymbolReading::AsWritten;
    std::vector<std::string> readings;   // the stored symbols of a text that reads two ways
    // The symbol stored before the coordinate-system code chose rhombohedral
    // axes for it; blank when the code chose none.
    std::string uncoded;
};

// The symbol of the first H-M item that gives one (between apostrophes or
// double quotes, bare, or on the next line); the items are compared by their
// operators when both give one that reads as written. Blank text when neither does.
FileSymbol readSymbol(const CifFile& cif) {
    FileSymbol file;
    std::vector<std::pair<const char*, std::string>> given;
    bool found = false;
    for (const char* tag : SYMBOL_TAGS) {
        const std::optional<std::string> value = cif.FindValue(tag);
        found = found || value.has_value();
        if (value && !value->empty() && !unknownValue(*value)) given.emplace_back(tag, *value);
    }
    if (!found) WriteLogLine("Spacegroup symbol not found");
    else if (given.empty()) WriteLogLine("Error in spacegroup symbol");
    if (given.empty()) return file;
    file.source = FileSymbol::NAMED;
    file.text = given[0].second;
    const crystal::FileSymbolReading read = crystal::ReadFileSymbol(file.text, stageBox);
    file.reading = read.reading;
    file.readings = read.readings;
    file.suffix = read.suffix;
    if (read.reading != crystal::SymbolReading::AsWritten) return file;
    file.stored = read.symbol;
    if (given.size() > 1) {
        const crystal::FileSymbolReading other = crystal::ReadFileSymbol(given[1].second);
        if (other.reading == crystal::SymbolReading::AsWritten &&
            CompareFileOperators(ProgramOperators(other.symbol), file.stored).agreement != OperatorAgreement::Same)
            WriteLogLine(std::string("Spacegroup ") + file.text + " of " + given[0].first + " taken, not " +
                         given[1].second + " of " + given[1].first);
    }
    return file;
}

// The symbol of a file that names none, or names one that does not read as
// written: the Tables setting whose operators equal the file's, or without
// operators the setting of its Hall symbol. The log lines begin with `what`.
// False when neither gives a setting; unknownHall is then set when the Hall
// symbol is all the file gives and the program does not know it.
bool symbolFromSetting(const CifFile& cif, const std::vector<crystal::Operator>& ops, FileSymbol& file,
                       std::string& unknownHall, const std::string& what = "Spacegroup ") {
    if (!ops.empty()) {
        const std::optional<FoundSetting> setting = FindSettingOfOperators(ops);
        if (!setting) return false;
        file.source = FileSymbol::OPERATORS;
        file.stored = setting->symbol;
        WriteLogLine(what + setting->name + " taken from the symmetry operators");
        return true;
    }
    for (const char* tag : HALL_TAGS) {
        const std::optional<std::string> hall = cif.FindValue(tag);
        if (!hall || hall->empty() || unknownValue(*hall)) continue;
        const crystal::TablesSetting* setting = crystal::FindSettingByHall(*hall);
        if (!setting) {
            unknownHall = *hall;
            return false;
        }
        const crystal::StoredSymbol stored = crystal::StoreFileSymbol(setting->name);
        file.source = FileSymbol::HALL;
        file.text = *hall;
        file.stored = stored.symbol;
        file.suffix = stored.suffix;
        WriteLogLine(what + std::string(setting->name) + " taken from the Hall symbol " + *hall);
        return true;
    }
    return false;
}

// "reads as P 4 21 2 or P 42 1 2", "does not read as written".
std::string howItReads(crystal::SymbolReading reading, const std::vector<std::string>& readings) {
    if (reading != crystal::SymbolReading::TwoWays) return "does not read as written";
    std::string text = "reads as";
    for (size_t i = 0; i < readings.size(); ++i) text += (i ? " or " : " ") + readings[i];
    return text;
}

// The setting of a symbol that does not read as written, or reads two ways,
// from the file's operators or Hall symbol; false (after a box naming the
// symbol) when they give none.
bool settingOfUnreadSymbol(const CifFile& cif, const std::vector<crystal::Operator>& ops, FileSymbol& file) {
    const std::string why = "Spacegroup " + file.text + " " + howItReads(file.reading, file.readings);
    std::string unknownHall;
    if (symbolFromSetting(cif, ops, file, unknownHall, why + ": ")) return true;
    refuse(why + (ops.empty() ? ", and the file gives no symmetry operators or known Hall symbol"
                              : ", and no setting has the symmetry operators of the file"));
    return false;
}

// The coordinate-system code of the block (the empty code without one);
// nullopt (after a box naming it) for a code the Tables do not have.
std::optional<SettingCode> readSettingCode(const CifFile& cif) {
    const std::optional<std::string> text = cif.FindValue(SETTING_CODE_TAG);
    if (!text) return SettingCode{};
    const std::optional<SettingCode> code = ParseSettingCode(*text);
    if (!code) refuse("The coordinate system code " + *text + " of " + cif.Path() + " is none of the Tables");
    return code;
}

// The Tables setting of a stored symbol: the setting whose operators the
// program builds for it; nullptr for a setting outside the Tables' list.
// Each symbol is looked up once.
const crystal::TablesSetting* settingOfStored(const std::string& stored) {
    static std::map<std::string, const crystal::TablesSetting*> settings;
    if (const auto known = settings.find(stored); known != settings.end()) return known->second;
    const std::optional<FoundSetting> found = FindSettingOfOperators(ProgramOperators(stored));
    return settings[stored] = found ? found->setting : nullptr;
}

// The box of a code that names no setting of the group the program has.
std::string noSetting(const CifFile& cif, const SettingCode& code, int number) {
    return "The coordinate system code " + code.text + " of " + cif.Path() + " names no setting of space group " +
           std::to_string(number) + " that the program has";
}

// " and the coordinate system code cab"; blank when the code gives no axes.
std::string codeAxesPart(const SettingCode& code) {
    return code.axes.empty() ? "" : " and the coordinate system code " + code.text;
}

// The first number item with a value that states something; nullopt for none.
std::optional<std::string> statedNumber(const CifFile& cif) {
    std::optional<std::string> text;
    for (const char* tag : NUMBER_TAGS)
        if (!text) text = statedValue(cif, tag);
    return text;
}

// The whole number above 0 that the text is, up to `largest`; 0 for a text that is none.
int wholeNumber(const std::string& text, long largest) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() || *end != '\0' || n < 1 || n > largest ? 0 : int(n);
}

// The space group a number item names, 1-230; 0 for a text that is no such number.
int groupNumber(const std::string& text) { return wholeNumber(text, 230); }

// Numbers as a box lists them: "5 5 13 90 90 120".
std::string numbersText(std::span<const float> values) {
    std::string text;
    for (float v : values) {
        std::array<char, 32> number{};
        std::snprintf(number.data(), number.size(), "%s%g", text.empty() ? "" : " ", double(v));
        text += number.data();
    }
    return text;
}

// The symbol of a block whose symmetry is given only by its reference
// symbol or its number. The reference symbol is read as a bare symbol of
// the setting is, unless the code names other axes of its group; a number is
// read in the setting the code names, else in the reference axes (a
// monoclinic group in the unique axis the cell's angles give, cell choice
// 1), origin choice 2 and hexagonal axes. False after a box when the
// statements cannot be read or do not agree; true, leaving P 1, when the
// block gives neither.
bool symbolFromGroup(const CifFile& cif, const SettingCode& code, const std::array<float, 6>& cell,
                     FileSymbol& file) {
    const std::optional<std::string> reference = statedValue(cif, REFERENCE_SYMBOL_TAG);
    const std::optional<std::string> numberText = statedNumber(cif);
    if (!reference && !numberText) return true;
    int number = 0;
    if (numberText) {
        number = groupNumber(*numberText);
        if (!number) {
            refuse("The space-group number " + *numberText + " of " + cif.Path() + " is none from 1 to 230");
            return false;
        }
    }
    if (reference) {
        const crystal::FileSymbolReading read = crystal::ReadFileSymbol(*reference);
        if (read.reading != crystal::SymbolReading::AsWritten) {
            refuse("The reference symbol " + *reference + " of " + cif.Path() + " " +
                   howItReads(read.reading, read.readings));
            return false;
        }
        const crystal::TablesSetting* setting = settingOfStored(read.symbol);
        if (setting && number && setting->number != number) {
            refuse("The reference symbol " + *reference + " of " + cif.Path() + " is space group " +
                   std::to_string(setting->number) + ", its space-group number " + *numberText);
            return false;
        }
        if (code.axes.empty() || !setting) {
            file.source = FileSymbol::REFERENCE;
            file.text = *reference;
            file.stored = read.symbol;
            file.suffix = read.suffix;
            WriteLogLine("Spacegroup " + *reference + " taken from the reference symbol");
            return true;
        }
        number = setting->number;
    }
    std::string from = reference ? "the reference symbol " + *reference : "the space-group number " + *numberText;
    char axis = 0;
    if (IsMonoclinicGroup(number) && code.axes.empty()) {
        axis = UniqueAxisOfCell(cell);
        if (!axis) {
            refuse("Space group " + std::to_string(number) + " of " + cif.Path() +
                   " is monoclinic, and its cell's angles (" + numbersText(std::span(cell).subspan(3)) +
                   ") give no unique axis");
            return false;
        }
    }
    const crystal::TablesSetting* setting = SettingOfGroup(number, code, axis);
    if (!setting) {
        refuse(noSetting(cif, code, number));
        return false;
    }
    const crystal::StoredSymbol stored = crystal::StoreFileSymbol(setting->name);
    file.source = FileSymbol::NUMBER;
    file.text = std::string(setting->name);
    file.stored = stored.symbol;
    // A mark the code did not choose is taken as for a bare symbol, with its log line.
    const bool coded = (stored.suffix == "1" || stored.suffix == "2") ? !code.origin.empty() : !code.lattice.empty();
    file.suffix = coded ? stored.suffix : "";
    std::string name(setting->name);
    if (!coded && (stored.suffix == "1" || stored.suffix == "2" || stored.suffix == "H")) name.resize(name.find(':'));
    WriteLogLine("Spacegroup " + name + " taken from " + from + codeAxesPart(code) +
                 (axis ? std::string(", the unique axis ") + axis + " from the cell's angles" : ""));
    return true;
}

// The coordinate-system code set against the symbol it stands beside: it
// gives a bare symbol of a group with two origin choices or two kinds of
// axes the setting its origin or axes name, as a setting mark does; a code
// that contradicts the symbol's mark, its axes or the Hall symbol is refused
// with a box naming both. An origin or lattice part of a group without that
// choice is not looked at. The operators are set against it where the
// origin is chosen.
bool applySettingCode(const CifFile& cif, const SettingCode& code, FileSymbol& file) {
    if (code.text.empty() || file.source == FileSymbol::NONE || file.source == FileSymbol::NUMBER) return true;
    const crystal::TablesSetting* setting = settingOfStored(file.stored);
    const std::string operators = "its symmetry operators, which are those of " +
                                  std::string(setting ? setting->name : std::string_view(file.stored));
    const std::string what = file.source == FileSymbol::HALL        ? "its Hall symbol " + file.text
                             : file.source == FileSymbol::OPERATORS ? operators
                             : file.source == FileSymbol::REFERENCE ? "its reference symbol " + file.text
                                                                    : "its symbol " + file.text;
    const std::string contradicts =
        "The coordinate system code " + code.text + " of " + cif.Path() + " contradicts " + what;
    if (!code.axes.empty() && setting) {
        const std::optional<std::string> axes = AxesOfCode(setting->number, code.axes);
        if (!axes) {
            refuse(noSetting(cif, code, setting->number));
            return false;
        }
        if (*axes != setting->axes) {
            refuse(contradicts);
            return false;
        }
    }
    const bool named = file.source == FileSymbol::NAMED || file.source == FileSymbol::REFERENCE;
    if (!code.origin.empty() && crystal::HasTwoOriginChoices(file.stored) && file.source != FileSymbol::OPERATORS) {
        if (!file.suffix.empty() && file.suffix != code.origin) {
            refuse(contradicts);
            return false;
        }
        if (file.suffix.empty())
            WriteLogLine("origin choice " + code.origin + " taken from the coordinate system code");
        file.suffix = code.origin;
    }
    const std::string_view mark = setting ? crystal::SettingMark(setting->name) : std::string_view();
    if (code.lattice.empty() || (mark != "H" && mark != "R") || mark == code.lattice) return true;
    if (!named || !file.suffix.empty()) {
        refuse(contradicts);
        return false;
    }
    const crystal::TablesSetting* other = SettingWithMark(*setting, code.lattice);
    if (!other) return true;
    file.uncoded = file.stored;
    const crystal::StoredSymbol stored = crystal::StoreFileSymbol(other->name);
    file.stored = stored.symbol;
    file.suffix = stored.suffix;
    WriteLogLine("Rhombohedral axes taken from the coordinate system code: " + std::string(other->name));
    return true;
}

using Translation = std::array<float, 3>;

// The space group of a stored symbol: that of its Tables setting, else of the
// setting outside the Tables' list whose name it is ("C 4 2 21"); 0 for none.
int groupOfStored(const std::string& stored) {
    if (const crystal::TablesSetting* s = settingOfStored(stored)) return s->number;
    const std::vector<const crystal::TablesSetting*> named =
        crystal::FindSettingsByCompactName(crystal::CompactSymbol(stored));
    return named.empty() ? 0 : named.front()->number;
}

// The settings of the stored symbol's group other than its own, each once as
// the symbol the program stores for it and named without its origin mark:
// the Tables' settings and those outside their list. The hexagonal and the
// rhombohedral axes of a rhombohedral group are not taken for each other.
std::vector<FoundSetting> otherSettingsOfGroup(const std::string& stored) {
    std::vector<FoundSetting> out;
    const crystal::TablesSetting* own = settingOfStored(stored);
    const std::string_view ownMark = own ? crystal::SettingMark(own->name) : std::string_view();
    std::set<std::string> seen = {stored};
    for (const crystal::TablesSetting* s : crystal::FindAllSettingsOfGroup(groupOfStored(stored))) {
        const std::string_view mark = crystal::SettingMark(s->name);
        if ((mark == "H" || mark == "R") && mark != ownMark) continue;
        const std::string symbol = crystal::StoreFileSymbol(s->name).symbol;
        if (seen.insert(symbol).second) out.push_back({std::string(s->name.substr(0, s->name.find(':'))), symbol, s});
    }
    return out;
}

// The shift of the Tables setting of a stored symbol with the setting suffix
// ("", "1", "2"); nullopt when the program builds it at the Tables' origin.
std::optional<Translation> tablesShiftOf(const std::string& stored, const char* suffix) {
    const crystal::TablesSetting* s = crystal::FindSettingOfSymbol(stored, suffix);
    return s ? crystal::TablesOriginShift(s->name) : std::nullopt;
}

// The origin shifts a comparison with a stored symbol tries first: origin
// choice 1 (of the 24 groups as the Change origin dialog shifts it, of their
// other settings as the Tables' table does), then the Tables' origin of the
// setting without suffix and of origin choice 2.
struct OriginShifts {
    std::optional<Translation> originOne;
    std::vector<Translation> preferred;
};
OriginShifts originShiftsOf(const std::string& stored) {
    OriginShifts out;
    const int twoOrigins = GetOriginChoiceIndex(stored);
    out.originOne = twoOrigins > 0 ? std::optional(GetOriginShift(twoOrigins)) : tablesShiftOf(stored, "1");
    for (const auto& shift : {out.originOne, tablesShiftOf(stored, ""), tablesShiftOf(stored, "2")})
        if (shift) out.preferred.push_back(*shift);
    return out;
}

// The other setting of the stored symbol's group whose operators the file
// lists: as they stand or from the preferred origins of any setting first,
// then from every origin in 24ths of the edges; nullopt when none is.
std::optional<FoundSetting> otherSettingOfOperators(const std::vector<crystal::Operator>& ops,
                                                    const std::string& stored) {
    const std::vector<FoundSetting> others = otherSettingsOfGroup(stored);
    for (bool grid : {false, true})
        for (const FoundSetting& other : others)
            if (CompareFileOperators(ops, other.symbol, originShiftsOf(other.symbol).preferred, grid).agreement !=
                OperatorAgreement::Different)
                return other;
    return std::nullopt;
}

// The symbol stated beside a number of another group: the file's operators
// decide between the two where it gives them (logged), taking the symbol
// (where they are those of a setting of its group) or the setting of the
// number's group whose operators they are (completed by its centrings, at any
// origin tried); without operators, or with operators of neither, false after
// a box naming both.
bool agreeWithNumber(const CifFile& cif, const std::vector<crystal::Operator>& ops, FileSymbol& file) {
    if (file.source != FileSymbol::NAMED) return true;
    const std::optional<std::string> numberText = statedNumber(cif);
    const int number = numberText ? groupNumber(*numberText) : 0;
    const crystal::TablesSetting* setting = settingOfStored(file.stored);
    if (!number || !setting || setting->number == number) return true;
    const std::string both = "The symbol " + file.text + " of " + cif.Path() + " is space group " +
                             std::to_string(setting->number) + ", its space-group number " + *numberText;
    if (ops.empty()) {
        refuse(both);
        return false;
    }
    if (CompareFileOperators(ops, file.stored).agreement != OperatorAgreement::Different ||
        otherSettingOfOperators(ops, file.stored)) {
        WriteLogLine(both + ": the symbol taken, whose symmetry operators the file lists");
        return true;
    }
    for (const crystal::TablesSetting* s : crystal::FindSettingsByNumber(number)) {
        const crystal::StoredSymbol stored = crystal::StoreFileSymbol(s->name);
        if (CompareFileOperators(ops, stored.symbol).agreement == OperatorAgreement::Different) continue;
        file.source = FileSymbol::OPERATORS;
        file.stored = stored.symbol;
        file.suffix.clear();
        WriteLogLine(both + ": " + std::string(s->name) + " taken from the symmetry operators");
        return true;
    }
    refuse(both + ", and its symmetry operators are those of neither");
    return false;
}

// The setting that a short symbol of a monoclinic group ("P 21/A", which the
// program reads on b) names on the unique axis `axis`: its direction symbol
// in that axis's place ("P 1 1 21/a" on c); nullopt when the stored symbol is
// no such short symbol or the Tables have no such setting ("P 21/c" on c).
std::optional<FoundSetting> shortSymbolOnAxis(const std::string& stored, char axis) {
    std::istringstream words(stored);
    std::vector<std::string> parts;
    for (std::string word; words >> word;) parts.push_back(word);
    const crystal::TablesSetting* setting = settingOfStored(stored);
    if (parts.size() != 2 || !setting || !IsMonoclinicGroup(setting->number)) return std::nullopt;
    std::string full = parts[0];
    for (char k : {'a', 'b', 'c'}) full += " " + (k == axis ? parts[1] : std::string("1"));
    const std::vector<const crystal::TablesSetting*> found =
        crystal::FindSettingsByCompactName(crystal::CompactSymbol(full));
    if (found.empty()) return std::nullopt;
    return FoundSetting{std::string(found.front()->name), crystal::StoreFileSymbol(found.front()->name).symbol,
                        found.front()};
}

// The unique axis of a short monoclinic symbol, which the file leaves open:
// the axis of the setting it names whose operators the file lists (logged),
// else the axis of the coordinate-system code, else the cell's unique axis
// (logged); a cell of right angles, or with more than one oblique angle,
// keeps the program's reading on b. False (after a box naming the symbol and
// the cell's angles) when the symbol names no setting on the cell's unique axis.
bool settleMonoclinicAxis(const CifFile& cif, const std::vector<crystal::Operator>& ops, const SettingCode& code,
                          const std::array<float, 6>& cell, FileSymbol& file) {
    if (file.source != FileSymbol::NAMED || !shortSymbolOnAxis(file.stored, 'b')) return true;
    if (!ops.empty()) {
        if (CompareFileOperators(ops, file.stored).agreement != OperatorAgreement::Different) return true;
        for (char axis : {'a', 'c'}) {
            const std::optional<FoundSetting> on = shortSymbolOnAxis(file.stored, axis);
            if (on && CompareFileOperators(ops, on->symbol).agreement != OperatorAgreement::Different) {
                WriteLogLine("Spacegroup " + file.text + " read as " + on->name + " from the symmetry operators");
                file.stored = on->symbol;
                return true;
            }
        }
        return true;   // operators of another group: refused with the symbol
    }
    if (!code.axes.empty()) {
        const std::string_view axes = std::string_view(code.axes).substr(code.axes[0] == '-' ? 1 : 0);
        const std::optional<FoundSetting> on =
            axes.size() == 2 ? shortSymbolOnAxis(file.stored, axes[0]) : std::nullopt;
        if (on) file.stored = on->symbol;   // its cell choice then set against the code's
        return true;
    }
    const char axis = UniqueAxisOfCell(cell);
    if (axis != 'a' && axis != 'c') return true;
    const std::optional<FoundSetting> on = shortSymbolOnAxis(file.stored, axis);
    if (!on) {
        refuse("Spacegroup " + file.text + " of " + cif.Path() + " has no setting on the unique axis " + axis +
               " that its cell's angles (" + numbersText(std::span(cell).subspan(3)) + ") give");
        return false;
    }
    WriteLogLine("Spacegroup " + file.text + " read as " + on->name + ", the unique axis " + axis +
                 " from the cell's angles");
    file.stored = on->symbol;
    return true;
}

// A bare symbol of a rhombohedral group beside operators of its rhombohedral
// axes: read on those axes, as with the coordinate-system code r (the cell
// then decides whether they can be read).
void rhombohedralAxesOfOperators(const std::vector<crystal::Operator>& ops, FileSymbol& file) {
    if (ops.empty() || (file.source != FileSymbol::NAMED && file.source != FileSymbol::REFERENCE) ||
        !file.suffix.empty() || !file.uncoded.empty())
        return;
    const crystal::TablesSetting* setting = settingOfStored(file.stored);
    if (!setting || crystal::SettingMark(setting->name) != "H" ||
        CompareFileOperators(ops, file.stored).agreement != OperatorAgreement::Different)
        return;
    const crystal::TablesSetting* other = SettingWithMark(*setting, "R");
    if (!other) return;
    const crystal::StoredSymbol stored = crystal::StoreFileSymbol(other->name);
    if (CompareFileOperators(ops, stored.symbol).agreement == OperatorAgreement::Different) return;
    file.uncoded = file.stored;
    file.stored = stored.symbol;
    file.suffix = stored.suffix;
    WriteLogLine("Rhombohedral axes taken from the symmetry operators: " + std::string(other->name));
}

// A cell on hexagonal axes: a = b, alpha = beta = 90 and gamma = 120 degrees.
bool hexagonalCell(const std::array<float, 6>& c) {
    return c[1] == c[0] && c[3] == 90.0f && c[4] == 90.0f && c[5] == 120.0f;
}

// False (after a box naming both) when the setting read is on rhombohedral
// axes and the cell on hexagonal ones: the cell decides which axes the
// numbers are on, whatever states the others.
bool rhombohedralAxesFitCell(const CifFile& cif, const SettingCode& code, const FileSymbol& file,
                             const std::array<float, 6>& cell) {
    const crystal::TablesSetting* setting = settingOfStored(file.stored);
    if (!setting || crystal::SettingMark(setting->name) != "R" || !hexagonalCell(cell)) return true;
    const std::string what = code.lattice == "R" ? "coordinate system code " + code.text
                             : file.source == FileSymbol::OPERATORS || !file.uncoded.empty()
                                 ? "symmetry operators (those of " + std::string(setting->name) + ")"
                             : file.source == FileSymbol::HALL      ? "Hall symbol " + file.text
                             : file.source == FileSymbol::REFERENCE ? "reference symbol " + file.text
                                                                    : "symbol " + file.text;
    refuse(cif.Path() + " states rhombohedral axes in its " + what + ", but its cell (" + numbersText(cell) +
           ") is on hexagonal axes");
    return false;
}

// A cell of positive lengths, angles between 0 and 180 degrees and a positive volume.
bool possibleCell(const std::array<float, 6>& cell) {
    for (int i = 0; i < 6; ++i)
        if (!(cell[i] > 0.0f) || (i >= 3 && !(cell[i] < 180.0f))) return false;
    const float volume = ComputeCellVolume(cell);
    return volume > 0.0f && std::isfinite(volume);
}

// False (after a box) when a cell value is given as unknown or is no number,
// or the cell is impossible.
bool readCell(const CifFile& cif, ModelPhase& phase) {
    phase.cell = {10, 10, 10, 90, 90, 90};
    phase.cellEsds = {};
    for (size_t i = 0; i < CELL_ITEMS.size(); ++i) {
        std::optional<std::string> value = cif.FindValue(CELL_ITEMS[i].tag);
        if (!value) {
            WriteLogLine(CELL_ITEMS[i].notFound);
            continue;
        }
        if (unknownValue(*value)) {
            refuse(std::string("Unknown value of ") + CELL_ITEMS[i].tag);
            return false;
        }
        if (!readNumber(*value, CELL_ITEMS[i].tag, cif, phase.cell[i], phase.cellEsds[i])) return false;
    }
    if (possibleCell(phase.cell)) return true;
    refuse("Impossible cell in " + cif.Path() + ": " + numbersText(phase.cell));
    return false;
}

bool rhombohedralAxes(const ModelPhase& phase) {
    std::string symbol = phase.spaceGroup;
    const int laue = static_cast<int>(crystal::GetLaueClass(symbol));
    const auto& c = phase.cell;
    return (laue == 7 || laue == 10) && c[1] == c[0] && c[2] == c[0] && c[4] == c[3] && c[5] == c[3];
}

// The operators of the file's operator loop, else the one operator of a
// single operator item (none without either); nullopt (after a box) when one
// cannot be read. A single item that is the identity beside a group the
// block names otherwise is left to that group, with a log line.
std::optional<std::vector<crystal::Operator>> readOperators(const CifFile& cif) {
    for (const char* tag : OPERATOR_TAGS) {
        auto loop = cif.FindLoop([&](const std::vector<std::string>& items) { return columnOf(items, tag) > 0; });
        if (!loop) continue;
        if (!wholeRows(*loop, "operator", cif.Path())) return std::nullopt;
        const int column = columnOf(loop->items, tag);
        std::vector<crystal::Operator> ops;
        for (size_t row = 0; row < loop->Rows(); ++row) {
            const std::string text = loop->Field(row, column);
            crystal::Operator op{};
            if (!crystal::ParseOperatorText(text, op)) {
                refuse("Cannot read the symmetry operator " + text);
                return std::nullopt;
            }
            ops.push_back(op);
        }
        return ops;
    }
    const char* tag = singleOperatorItem(cif);
    if (!tag) return std::vector<crystal::Operator>{};
    const std::string text = *cif.FindValue(tag);
    crystal::Operator op{};
    if (!crystal::ParseOperatorText(text, op)) {
        refuse("Cannot read the symmetry operator " + text);
        return std::nullopt;
    }
    if (op == IDENTITY && namesGroup(cif)) {
        WriteLogLine(std::string("The single operator ") + text + " of " + tag +
                     " not read: the space group the file names is taken");
        return std::vector<crystal::Operator>{};
    }
    return std::vector<crystal::Operator>{op};
}

// "1 operator", "8 operators".
std::string counted(size_t count, const std::string& what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// A magnetic operator: the triplet and its time reversal, +1 or -1, which
// is dropped; false when the text is not of that form.
bool parseMagneticOperator(const std::string& text, crystal::Operator& op) {
    const size_t comma = text.rfind(',');
    if (comma == std::string::npos) return false;
    std::string reversal = text.substr(comma + 1);
    reversal.erase(std::remove(reversal.begin(), reversal.end(), ' '), reversal.end());
    if (reversal != "+1" && reversal != "1" && reversal != "-1") return false;
    return crystal::ParseOperatorText(std::string_view(text).substr(0, comma), op);
}

// The triplets of the column `tag` of a magnetic loop, read without their
// time reversal; `absent` when the block has no such loop. nullopt (after a
// box) when one cannot be read.
std::optional<std::vector<crystal::Operator>> readMagneticLoop(const CifFile& cif, const char* tag,
                                                               std::vector<crystal::Operator> absent) {
    auto loop = cif.FindLoop([&](const std::vector<std::string>& items) { return columnOf(items, tag) > 0; });
    if (!loop) return absent;
    if (!wholeRows(*loop, "magnetic operator", cif.Path())) return std::nullopt;
    const int column = columnOf(loop->items, tag);
    std::vector<crystal::Operator> ops;
    for (size_t row = 0; row < loop->Rows(); ++row) {
        const std::string text = loop->Field(row, column);
        crystal::Operator op{};
        if (!parseMagneticOperator(text, op)) {
            refuse("Cannot read the magnetic symmetry operator " + text);
            return std::nullopt;
        }
        ops.push_back(op);
    }
    return ops;
}

// The operators of a block whose symmetry is given only as magnetic
// operators and centrings: each operator without its time reversal, combined
// with each centring without its own. Empty without magnetic operators;
// nullopt (after a box) when one cannot be read.
struct MagneticSymmetry {
    std::vector<crystal::Operator> ops;
    size_t operators = 0, centrings = 0;   // as the file lists them
};
std::optional<MagneticSymmetry> readMagneticOperators(const CifFile& cif) {
    MagneticSymmetry magnetic;
    const auto ops = readMagneticLoop(cif, MAGNETIC_OPERATOR_TAG, {});
    if (!ops) return std::nullopt;
    if (ops->empty()) return magnetic;
    const auto centrings = readMagneticLoop(cif, MAGNETIC_CENTRING_TAG, {IDENTITY});
    if (!centrings) return std::nullopt;
    magnetic.ops = CombineWithCentrings(*ops, *centrings);
    magnetic.operators = ops->size();
    magnetic.centrings = centrings->size();
    WriteLogLine("Magnetic symmetry read without time reversal: " + counted(magnetic.operators, "operator") + " and " +
                 counted(magnetic.centrings, "centring") + " give " + counted(magnetic.ops.size(), "operator"));
    return magnetic;
}

// The box of a magnetic block whose operators, read without time reversal,
// are not those of a space group the program knows, or not those of the
// symbol the block gives.
void refuseMagnetic(const CifFile& cif, const MagneticSymmetry& magnetic, const std::string& symbol) {
    refuse("Magnetic symmetry not read: in " + cif.Path() + " the " +
           counted(magnetic.operators, "magnetic operator") + " with the " + counted(magnetic.centrings, "centring") +
           ", without time reversal, give " +
           (symbol.empty() ? "the operators of no space-group setting" : "other operators than " + symbol));
}

void logShift(const char* layout, const std::array<float, 3>& shift) {
    WriteLogLine(fixed::formatLine(layout, shift));
}

constexpr const char* ORIGIN_CHOICE_LOG = "('Origin choice 1 moved to origin choice 2: coordinates shifted by',3F8.4)";
constexpr const char* ORIGIN_LOG = "('Origin of the file moved to the program''s: coordinates shifted by',3F8.4)";

// The box of operators that fit no setting of the stored symbol's group at
// any origin shift tried, naming the setting whose operators they are where
// one is (the other axes of a rhombohedral group among them); of operators
// of no setting that look like those of a primitive cell of the centred
// group; for a file that names no group, operators of no setting the program has.
void refuseOperators(const FileSymbol& file, const std::vector<crystal::Operator>& ops, const CifFile& cif) {
    const std::string tried = "at any origin shift it tries (the twenty-fourths of the cell edges)";
    if (file.source == FileSymbol::NONE) {
        refuse("The symmetry operators of " + cif.Path() + " are those of no space-group setting the program has, " +
               tried);
        return;
    }
    const std::string theirs = "The symmetry operators of '" + file.text + "' in the file ";
    const std::optional<FoundSetting> other = FindSettingOfOperators(ops);
    std::vector<std::string> settings = {file.stored};
    for (const FoundSetting& s : otherSettingsOfGroup(file.stored)) settings.push_back(s.symbol);
    // Operators that are another setting's are named as such, whatever their count.
    if (!other && LooksLikePrimitiveCell(ops, file.stored, settings)) {
        refuse(theirs + "look like those of a primitive cell of the centred group " + file.stored +
               ": the import reads only a conventional cell");
        return;
    }
    if (other && other->setting->number == groupOfStored(file.stored)) {
        // The other axes of a rhombohedral group, which the operators do not choose.
        refuse(theirs + "differ from those of " + file.stored + ": they are those of " + other->name);
        return;
    }
    refuse(theirs + "fit no setting of " + file.stored + " the program has, " + tried +
           (other ? ": they are those of " + other->name : ""));
}

// The positions of the atom loop whose site multiplicity the file states, with it.
struct StatedSite {
    Translation position{};
    int multiplicity = 0;
};

// Rows whose multiplicity is no whole number above 0, or whose position is
// no number, are left out (the atom loop refuses the latter itself).
std::vector<StatedSite> statedMultiplicities(const CifFile& cif) {
    std::vector<StatedSite> sites;
    const std::optional<CifLoop> loop = cif.FindLoop(isAtomLoop);
    if (!loop || loop->values.size() % loop->items.size() != 0) return sites;
    const int column = columnOf(loop->items, MULTIPLICITY_TAG);
    std::array<int, 3> xyz{};
    for (int k = 0; k < 3; ++k) xyz[k] = columnOf(loop->items, ATOM_TAGS[X + k]);
    if (!column || !xyz[0] || !xyz[1] || !xyz[2]) return sites;
    for (size_t row = 0; row < loop->Rows(); ++row) {
        StatedSite site;
        site.multiplicity = wholeNumber(loop->Field(row, column), MAX_MULTIPLICITY);
        bool read = site.multiplicity > 0;
        for (int k = 0; k < 3 && read; ++k) {
            std::string text = loop->Field(row, xyz[k]);
            float esd = 0;
            read = !unknownValue(text) && ParseValueEsd(text, site.position[k], esd) == NumberRead::Read;
        }
        if (read) sites.push_back(site);
    }
    return sites;
}

// True when the site multiplicities the file states are those of every
// stated site in origin choice 1 of the symbol and not those of every one in
// origin choice 2: the program's operators counting the images of each
// position moved by the shift of each origin to the program's.
bool multiplicitiesGiveOriginOne(const CifFile& cif, const std::string& stored, const Translation& originOne,
                                 const Translation& originTwo) {
    const std::vector<StatedSite> sites = statedMultiplicities(cif);
    if (sites.empty()) return false;
    const std::vector<crystal::Operator> ops = ProgramOperators(stored);
    bool one = true, two = true;
    for (const StatedSite& site : sites) {
        Translation p1{}, p2{};
        for (int k = 0; k < 3; ++k) {
            p1[k] = site.position[k] + originOne[k];
            p2[k] = site.position[k] + originTwo[k];
        }
        one = one && SiteMultiplicity(ops, p1) == site.multiplicity;
        two = two && SiteMultiplicity(ops, p2) == site.multiplicity;
    }
    return one && !two;
}

// The shift that brings the file's coordinates to the program's origin:
// decided by the file's operators (origin choice 1 of a two-origin group, or
// a setting the program builds at another origin); without them by the
// symbol's setting (origin choice 2 assumed for a bare symbol of a group with
// two) and the Tables' shift of that setting. Operators that fit the named
// setting at no origin tried but another setting of its group are read as
// that setting (logged), which file.stored then holds. nullopt (after a box)
// when the operators are those of no setting of the group in any origin, or
// not those of the origin choice or axes the coordinate-system code names;
// the box of a magnetic block names its magnetic symmetry.
std::optional<std::array<float, 3>> chooseOrigin(const std::vector<crystal::Operator>& ops, FileSymbol& file,
                                                 const SettingCode& code, const CifFile& cif,
                                                 const MagneticSymmetry& magnetic) {
    const std::string& stored = file.stored;
    auto tablesShift = [&](const char* suffix) { return tablesShiftOf(stored, suffix); };
    const OriginShifts shifts = originShiftsOf(stored);
    const std::optional<Translation>& originOne = shifts.originOne;
    const std::string contradicts = "The coordinate system code " + code.text + " of " + cif.Path() +
                                    " contradicts its symmetry operators, which are those of ";
    if (!ops.empty()) {
        const SymmetryComparison match = CompareFileOperators(ops, stored, shifts.preferred);
        if (match.agreement == OperatorAgreement::Different && !file.uncoded.empty() &&
            CompareFileOperators(ops, file.uncoded).agreement != OperatorAgreement::Different) {
            refuse(contradicts + file.uncoded);
            return std::nullopt;
        }
        if (match.agreement == OperatorAgreement::Different && magnetic.operators > 0) {
            refuseMagnetic(cif, magnetic, stored);
            return std::nullopt;
        }
        const bool named = file.source == FileSymbol::NAMED || file.source == FileSymbol::REFERENCE;
        const std::optional<FoundSetting> other = match.agreement == OperatorAgreement::Different && named
                                                      ? otherSettingOfOperators(ops, stored)
                                                      : std::nullopt;
        if (other) {
            if (!code.axes.empty()) {
                const std::optional<std::string> axes = AxesOfCode(other->setting->number, code.axes);
                if (!axes || *axes != other->setting->axes) {
                    refuse(contradicts + other->name);
                    return std::nullopt;
                }
            }
            WriteLogLine("Spacegroup " + file.text + " read as " + other->name + " from the symmetry operators");
            file.stored = other->symbol;
            file.suffix.clear();
            return chooseOrigin(ops, file, code, cif, magnetic);
        }
        if (match.agreement == OperatorAgreement::Different) {
            refuseOperators(file, ops, cif);
            return std::nullopt;
        }
        if (!code.origin.empty() && crystal::HasTwoOriginChoices(stored)) {
            const std::string origin = match.originShift == originOne                 ? "1"
                                       : match.agreement == OperatorAgreement::Same ? "2"
                                                                                    : "";
            if (origin != code.origin) {
                refuse(contradicts + (origin.empty() ? "neither origin choice of " + stored
                                                     : "origin choice " + origin + " of " + stored));
                return std::nullopt;
            }
        }
        if (!match.wholeList)
            WriteLogLine("The file's symmetry operators are incomplete (" + std::to_string(ops.size()) + " listed, " +
                         std::to_string(match.distinctOperators) + " distinct, " +
                         std::to_string(ProgramOperators(stored).size()) + " in the group): the group of " + stored +
                         " is used");
        if (match.agreement == OperatorAgreement::Shifted)
            logShift(match.originShift == originOne ? ORIGIN_CHOICE_LOG : ORIGIN_LOG, match.originShift);
        return match.originShift;
    }
    std::string suffix = file.suffix;
    if (crystal::HasTwoOriginChoices(stored) && suffix != "1" && suffix != "2") {
        const std::optional<std::array<float, 3>> originTwo = tablesShift("2");
        if (originOne && multiplicitiesGiveOriginOne(cif, stored, *originOne, originTwo.value_or(Translation{}))) {
            WriteLogLine("origin choice 1 taken from the site multiplicities");
            suffix = "1";
        } else {
            WriteLogLine("origin choice 2 assumed");
            suffix = "2";
        }
    }
    const std::optional<std::array<float, 3>> shift = suffix == "1" ? originOne : tablesShift(suffix.c_str());
    if (!shift) return std::array<float, 3>{};
    logShift(suffix == "1" ? ORIGIN_CHOICE_LOG : ORIGIN_LOG, *shift);
    return shift;
}

// The scattering set of a type symbol: its first two characters, the second
// one blanked unless it is a letter, looked up with the first letter upper
// case and the second lower case; 0 for no element.
int elementOf(const std::string& word, bool& unusualCase) {
    std::string symbol = word.substr(0, 2);
    symbol.resize(2, ' ');
    if (!std::isalpha(static_cast<unsigned char>(symbol[1]))) symbol[1] = ' ';
    std::string usual = symbol;
    usual[0] = char(std::toupper(static_cast<unsigned char>(usual[0])));
    usual[1] = char(std::tolower(static_cast<unsigned char>(usual[1])));
    const int z = crystal::GetElementNumber(usual);
    unusualCase = z != 0 && usual != symbol;
    return z;
}

using AtomColumns = std::array<int, ATOM_COLUMNS>;

// The position, occupancy and B of an atom row, with their e.s.d.s: B from
// the B column where it gives a value, else from the U column where it gives
// one, else B 3.0 (`defaultB` set). False (after a box naming the item and
// the atom) for an unknown coordinate or a value that is no number the
// program can hold.
bool readAtomNumbers(const CifFile& cif, const CifLoop& loop, size_t row, const AtomColumns& col,
                     const std::string& label, ModelAtom& atom, bool& defaultB) {
    for (int k = 0; k < 3; ++k) {
        if (unknownValue(loop.Field(row, col[X + k]))) {
            refuse(std::string("Unknown value of ") + ATOM_TAGS[X + k] + " of atom " + label);
            return false;
        }
        if (!valueOf(loop, row, col[X + k], ATOM_TAGS[X + k], label, cif, atom.atomValues[k], atom.atomEsds[k]))
            return false;
    }
    atom.atomValues[3] = DEFAULT_OCCUPANCY;
    if (col[OCCUPANCY] && !unknownValue(loop.Field(row, col[OCCUPANCY])) &&
        !valueOf(loop, row, col[OCCUPANCY], ATOM_TAGS[OCCUPANCY], label, cif, atom.atomValues[3], atom.atomEsds[3]))
        return false;
    auto given = [&](int column) { return col[column] && !unknownValue(loop.Field(row, col[column])); };
    const int displacement = given(B_ISO) ? B_ISO : U_ISO;
    defaultB = !given(displacement);
    if (defaultB) {
        atom.atomValues[4] = DEFAULT_B;
        return true;
    }
    if (!valueOf(loop, row, col[displacement], ATOM_TAGS[displacement], label, cif, atom.atomValues[4],
                 atom.atomEsds[4]))
        return false;
    if (displacement == U_ISO) {
        atom.atomValues[4] *= U_TO_B;
        atom.atomEsds[4] *= U_TO_B;
    }
    return true;
}

// A label as the records read it back: without the characters at which
// the record lookup ends a label field (a comma, a control character),
// without a blank before a digit (which a label field typed by hand may take
// for the next value) and without blanks around it; "X" when nothing is left.
std::string readableLabel(std::string_view label) {
    std::string out;
    for (char c : label)
        if (c != ',' && static_cast<unsigned char>(c) >= ' ') out += c;
    for (size_t at = out.find(' '); at != std::string::npos; at = out.find(' ', at)) {
        if (at == 0 || (at + 1 < out.size() && std::isdigit(static_cast<unsigned char>(out[at + 1]))))
            out.erase(at, 1);
        else
            ++at;
    }
    out = std::string(TrimRight(out));
    return out.empty() ? "X" : out;
}

// The labels the atoms are stored under, from the labels of the file: each
// made readable and cut to 4 characters, without blanks after it; an atom
// whose label an earlier atom holds gets the smallest number that, put over
// as few end characters as needed (and the blanks before them), makes a
// label that no atom of the phase cuts to and none holds yet.
std::vector<std::string> storedLabels(const std::vector<std::string>& full) {
    std::vector<std::string> cut;
    for (const std::string& label : full)
        cut.push_back(std::string(TrimRight(readableLabel(label).substr(0, LABEL_LENGTH))));
    const std::set<std::string> cutLabels(cut.begin(), cut.end());
    std::set<std::string> given;
    std::vector<std::string> stored;
    for (const std::string& label : cut) {
        std::string name = label;
        for (int n = 1; given.count(name); ++n) {
            const std::string digits = std::to_string(n);
            const std::string kept = label.substr(0, std::min(label.size(), LABEL_LENGTH - digits.size()));
            name = std::string(TrimRight(kept)) + digits;
            if (cutLabels.count(name)) name = label;
        }
        given.insert(name);
        stored.push_back(name);
    }
    return stored;
}

// Reads the atom loop into the slots from `first`; returns the atoms' labels
// as the file gives them ("X" without a label column), or nullopt (after a
// box) for an unknown coordinate, too many atoms, values that do not fill
// whole rows, an atom loop without rows, or atom coordinates outside a loop.
// defaultB tells for each atom whether it took B 3.0 for want of a value.
std::optional<std::vector<std::string>> readAtoms(const CifFile& cif, int first, std::vector<bool>& defaultB) {
    auto loop = cif.FindLoop(isAtomLoop);
    if (!loop) {
        if (cif.HasItemStartingWith(ATOM_LOOP_ITEM)) {
            refuse("The atom coordinates of " + cif.Path() + " are not in a loop");
            return std::nullopt;
        }
        WriteLogLine("Atomic parameters not found");
        return std::vector<std::string>{};
    }
    if (!wholeRows(*loop, "atom", cif.Path())) return std::nullopt;
    AtomColumns col{};
    for (int t = 0; t < ATOM_COLUMNS; ++t) col[t] = columnOf(loop->items, ATOM_TAGS[t]);
    std::vector<std::string> missing;
    for (int k = X; k <= Z; ++k)
        if (!col[k]) missing.push_back(ATOM_TAGS[k]);
    if (!missing.empty()) {
        refuse("The atom loop of " + cif.Path() + " has no " + joined(missing, " and ") +
               (missing.size() == 1 ? " column" : " columns"));
        return std::nullopt;
    }
    progress("ImportCIF atoms localized");
    ProjectModel& model = projectModel();
    std::vector<std::string> labels;
    bool unusualCaseLogged = false;
    for (size_t row = 0; row < loop->Rows(); ++row) {
        const int count = int(labels.size());
        if (first + count >= MAX_ATOMS) {
            refuse("Too many atoms: a project holds at most 500");
            return std::nullopt;
        }
        ModelAtom& atom = model.atoms[first + count];
        atom.atomValues = {};   // flags and codewords stay as the caller set them
        atom.atomEsds = {};
        const std::string label = loop->Field(row, col[LABEL]);
        const std::string type = loop->Field(row, col[TYPE_SYMBOL]);
        if (col[TYPE_SYMBOL] && !type.empty()) {
            bool unusualCase = false;
            atom.atomType = elementOf(type, unusualCase);
            if (unusualCase && !unusualCaseLogged) {
                WriteLogLine("Type symbols read without regard to case: " + type + " taken as " +
                             std::string(TrimRight(crystal::GetElementSymbol(atom.atomType))));
                unusualCaseLogged = true;
            }
            if (atom.atomType == 0) {
                WriteLogLine("No element in the type symbol " + type + ": scattering set 1 taken");
                atom.atomType = 1;
            }
        } else if (col[TYPE_SYMBOL]) {
            atom.atomType = 1;
        } else {
            atom.atomType = ElementOfLabel(label);
            if (atom.atomType == 0) {
                WriteLogLine("No element in the atom label " + label + ": scattering set 1 taken");
                atom.atomType = 1;
            }
        }
        bool defaulted = false;
        if (!readAtomNumbers(cif, *loop, row, col, col[LABEL] ? label : "X", atom, defaulted)) return std::nullopt;
        labels.push_back(col[LABEL] ? label : "X");
        defaultB.push_back(defaulted);
    }
    if (labels.empty()) {
        refuse("The atom loop of " + cif.Path() + " has no rows");
        return std::nullopt;
    }
    if (!col[TYPE_SYMBOL]) WriteLogLine("Elements taken from the atom labels");
    const std::vector<std::string> stored = storedLabels(labels);
    for (size_t i = 0; i < stored.size(); ++i) {
        model.atoms[size_t(first) + i].atomLabel = stored[i];
        if (stored[i] != labels[i].substr(0, LABEL_LENGTH)) WriteLogLine(labels[i] + " stored as " + stored[i]);
    }
    return labels;
}

struct AnisoRow {
    std::string label;   // as the file gives it
    std::array<float, 6> beta{}, esd{};
};

// The terms of the atoms: rows of the aniso loop, matched to the atoms by
// label, or the rows of the atom loop, one per atom.
struct AnisoRows {
    std::vector<AnisoRow> rows;
    bool byRow = false;
};

// The label column and the six columns of each form in a loop (0: none).
struct AnisoColumns {
    int label = 0;
    std::array<std::array<int, 6>, ANISO_FORMS> form{};
    bool Any() const {
        for (const auto& columns : form)
            for (int c : columns)
                if (c) return true;
        return false;
    }
    // The names of the loop's columns of the terms, each after a blank.
    std::string Names(const std::vector<std::string>& items) const {
        std::string names;
        for (const auto& columns : form)
            for (int c : columns)
                if (c) names += " " + items[size_t(c - 1)];
        return names;
    }
};

AnisoColumns anisoColumns(const std::vector<std::string>& items, const char* labelTag) {
    AnisoColumns col;
    col.label = columnOf(items, labelTag);
    for (int f = 0; f < ANISO_FORMS; ++f)
        for (size_t k = 0; k < 6; ++k) col.form[size_t(f)][k] = columnOf(items, ANISO_TAGS[size_t(f)][k]);
    return col;
}

// The factor that takes a value of the form's term k to the program's beta:
// 2 pi^2 a*_i a*_j for U, the same over 8 pi^2 for B (U = B / 8 pi^2), 1 for beta.
float toBeta(int form, size_t k, const std::array<float, 6>& reciprocal) {
    if (form == BETA_FORM) return 1.0f;
    const float factor = U_TO_BETA * reciprocal[size_t(BETA_AXES[k][0])] * reciprocal[size_t(BETA_AXES[k][1])];
    return form == U_FORM ? factor : factor / U_TO_B;
}

// The rows of a loop with the columns of `col`, converted to beta; the label
// and U_ij columns (else those of the first form the loop has) and each row
// go to the log. Each row is read in the first form that gives it a value
// (U_ij, B_ij, beta_ij); the columns of other forms that give the same row
// values are named in the log, not read. nullopt (after a box naming the
// item) for a value that is no number the program can hold.
std::optional<std::vector<AnisoRow>> readAnisoRows(const CifFile& cif, const CifLoop& loop, const AnisoColumns& col,
                                                   const std::array<float, 6>& reciprocal) {
    int logged = U_FORM;
    for (int f = ANISO_FORMS - 1; f >= 0; --f)
        for (int c : col.form[size_t(f)])
            if (c) logged = f;
    std::array<int, 7> header{col.label};
    std::copy(col.form[size_t(logged)].begin(), col.form[size_t(logged)].end(), header.begin() + 1);
    WriteLogLine(fixed::formatLine("(7I5)", header));
    std::set<int> unread;   // columns of a form that another form's values win over
    std::vector<AnisoRow> rows;
    for (size_t row = 0; row < loop.Rows(); ++row) {
        AnisoRow a;
        a.label = col.label ? loop.Field(row, col.label) : "X";
        int form = -1;
        for (int f = 0; f < ANISO_FORMS; ++f)
            for (int c : col.form[size_t(f)]) {
                const std::string value = c ? loop.Field(row, c) : std::string();
                if (value.empty() || unknownValue(value)) continue;
                if (form < 0) form = f;
                if (form != f) unread.insert(c);
            }
        for (size_t k = 0; form >= 0 && k < 6; ++k) {
            const int c = col.form[size_t(form)][k];
            if (!c) continue;
            if (!valueOf(loop, row, c, loop.items[size_t(c - 1)], a.label, cif, a.beta[k], a.esd[k]))
                return std::nullopt;
            const float factor = toBeta(form, k, reciprocal);
            a.beta[k] *= factor;
            a.esd[k] *= factor;
        }
        std::string label = a.label.substr(0, LABEL_LENGTH);
        label.resize(LABEL_LENGTH, ' ');
        WriteLogLine(fixed::formatLine("(A4,6F10.5)", label, a.beta));
        rows.push_back(a);
    }
    if (!unread.empty()) {
        std::string names;
        for (int c : unread) names += " " + loop.items[size_t(c - 1)];
        WriteLogLine("Columns not read, their atoms' anisotropic terms taken from other columns:" + names);
    }
    return rows;
}

// The rows of the aniso loop, as many as it has, in its order; without one,
// the columns of the terms in the atom loop; no rows without either. The
// aniso loop wins, with a log line naming the atom loop's columns left
// unread. nullopt (after a box) when the aniso loop's values do not fill
// whole rows or a term is no number the program can hold.
std::optional<AnisoRows> readAniso(const CifFile& cif, const std::array<float, 6>& reciprocal) {
    AnisoRows out;
    const std::optional<CifLoop> atoms = cif.FindLoop(isAtomLoop);
    const AnisoColumns inAtomLoop = atoms ? anisoColumns(atoms->items, ATOM_TAGS[LABEL]) : AnisoColumns{};
    const std::optional<CifLoop> loop = cif.FindLoop(isAnisoLoop);
    if (loop) {
        if (!wholeRows(*loop, "aniso", cif.Path())) return std::nullopt;
        if (inAtomLoop.Any())
            WriteLogLine("Columns of the atom loop not read, the aniso loop giving the anisotropic terms:" +
                         inAtomLoop.Names(atoms->items));
        const auto rows = readAnisoRows(cif, *loop, anisoColumns(loop->items, ANISO_LABEL_TAG), reciprocal);
        if (!rows) return std::nullopt;
        out.rows = *rows;
    } else if (inAtomLoop.Any()) {
        const auto rows = readAnisoRows(cif, *atoms, inAtomLoop, reciprocal);
        if (!rows) return std::nullopt;
        out.rows = *rows;
        out.byRow = true;
    } else {
        WriteLogLine("Thermal parameters not found");
        progress("ImportCIF no aniso");
        return out;
    }
    progress("ImportCIF aniso ready");
    return out;
}

// Each atom takes the first aniso row with its label as the file gives it,
// or its own row of the atom loop. The aniso rows whose label no atom holds
// are named in the log, and so are the atoms that keep B 3.0 for want of a
// value (defaultB).
void matchAniso(int first, const std::vector<std::string>& labels, const std::vector<bool>& defaultB,
                const AnisoRows& aniso) {
    ProjectModel& model = projectModel();
    const std::vector<AnisoRow>& rows = aniso.rows;
    if (!aniso.byRow) {
        const std::set<std::string> held(labels.begin(), labels.end());
        std::string unmatched;
        for (const AnisoRow& row : rows)
            if (!held.count(row.label)) unmatched += " " + row.label;
        if (!unmatched.empty()) WriteLogLine("Aniso rows without an atom of their label, not read:" + unmatched);
    }
    std::string withoutValue;
    size_t defaulted = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        ModelAtom& atom = model.atoms[size_t(first) + i];
        auto row = aniso.byRow ? rows.begin() + long(std::min(i, rows.size()))
                               : std::find_if(rows.begin(), rows.end(),
                                              [&](const AnisoRow& r) { return r.label == labels[i]; });
        for (int k = 0; k < 6; ++k) {
            atom.atomValues[ATOM_ANISO_FIRST + k] = row == rows.end() ? 0.0f : row->beta[k];
            atom.atomEsds[ATOM_ANISO_FIRST + k] = row == rows.end() ? 0.0f : row->esd[k];
        }
        bool anisotropic = false;
        for (int k = 0; k < 6; ++k)
            anisotropic = anisotropic || std::fabs(atom.atomValues[ATOM_ANISO_FIRST + k]) > ANISOTROPY_THRESHOLD;
        if (anisotropic) atom.atomValues[4] = atom.atomEsds[4] = 0.0f;
        if (defaultB[i] && !anisotropic) {
            withoutValue += " " + labels[i];
            ++defaulted;
        }
    }
    if (defaulted > 0 && defaulted == labels.size())
        WriteLogLine("B 3.0 taken for every atom: the file gives no displacement values");
    else if (defaulted > 0)
        WriteLogLine("B 3.0 taken for the atoms without a displacement value:" + withoutValue);
}

void setPhaseValues(ModelPhase& phase) {
    phase.scaleFactor = 0.001f;
    phase.overallB = 0.0f;
    phase.orientationParameter1 = 1.0f;
    phase.asymmetryCorrection = 0.0f;
    phase.orientationParameter2 = 1.0f;
    phase.peakShapes = {0.5f, 0, 0, 0, 0, 0};
    phase.halfWidths = {0, 0, 0.02f, 0, 0, 0, 0, 0};
}

}  // namespace

void ShowCifRefusal(std::string_view title, std::string_view cifPath, std::string_view text) {
    ShowMessage(title, text);
    const std::string path(TrimRight(cifPath));
    WriteLogLine(text.find(path) != std::string_view::npos ? std::string(text) : path + ": " + std::string(text));
}

int ElementOfLabel(std::string_view label) {
    auto letter = [&](size_t i) { return i < label.size() && std::isalpha(static_cast<unsigned char>(label[i])); };
    if (!letter(0)) return 0;
    std::string symbol = {char(std::toupper(static_cast<unsigned char>(label[0]))), ' '};
    if (letter(1)) symbol[1] = char(std::tolower(static_cast<unsigned char>(label[1])));
    const int z = crystal::GetElementNumber(symbol);
    return z <= LAST_LABEL_ELEMENT || z == DEUTERIUM ? z : 0;
}

int ImportCIF(int& phaseSlot, std::string_view cifPath) {
    progress("ImportCIF started");                                                 // 1
    const int first = firstFreeAtom(phaseSlot);                                     // 2
    importedFile() = std::string(TrimRight(cifPath));
    int slot = 0;
    if (OpenFileOnFreeUnit(slot, TrimRight(cifPath), "old") != 1) {                 // 3
        WriteLogLine(" Error opening CIF");
        return CIF_IMPORT_NOT_OPENED;
    }
    SlotGuard guard(slot);
    CifFile cif;
    if (const std::string problem = cif.Read(slot, TrimRight(cifPath)); !problem.empty()) {
        refuse(problem);
        return CIF_IMPORT_REFUSED;
    }
    progress("ImportCIF file ready");                                               // 4
    if (cif.Structures() > 1)
        WriteLogLine(cif.Path() + " holds " + std::to_string(cif.Structures()) + " structures; " +
                     (cif.Heading().empty() ? "the one before its first data_ line" : cif.Heading()) + " is read");
    for (const std::string& frame : cif.SaveFrames())
        WriteLogLine("Items of the save frame " + frame + " not read");
    if (!valuesReadable(cif)) return CIF_IMPORT_REFUSED;
    if (const std::string unread = unreadSymmetry(cif); !unread.empty()) {
        refuse(unread);
        return CIF_IMPORT_REFUSED;
    }
    ModelPhase& phase = projectModel().phases[std::clamp(phaseSlot, 1, MAX_PHASES) - 1];
    FileSymbol symbol = readSymbol(cif);                                            // 5
    const std::optional<SettingCode> code = readSettingCode(cif);
    if (!code) return CIF_IMPORT_REFUSED;
    auto ops = readOperators(cif);
    if (!ops) return CIF_IMPORT_REFUSED;
    MagneticSymmetry magnetic;
    if (ops->empty()) {
        const auto read = readMagneticOperators(cif);
        if (!read) return CIF_IMPORT_REFUSED;
        magnetic = *read;
        *ops = magnetic.ops;
    }
    // The cell before the symbol's setting: a group named by its number
    // alone takes its monoclinic unique axis from the cell's angles.
    if (!readCell(cif, phase)) return CIF_IMPORT_REFUSED;                           // 6
    if (symbol.text.empty()) {
        std::string unknownHall;
        const bool set = symbolFromSetting(cif, *ops, symbol, unknownHall);
        if (!set && magnetic.operators > 0) {
            refuseMagnetic(cif, magnetic, "");
            return CIF_IMPORT_REFUSED;
        }
        if (!unknownHall.empty()) {
            refuse("Hall symbol " + unknownHall + " not known");
            return CIF_IMPORT_REFUSED;
        }
        if (!set && !symbolFromGroup(cif, *code, phase.cell, symbol)) return CIF_IMPORT_REFUSED;
    } else if (symbol.reading != crystal::SymbolReading::AsWritten && !settingOfUnreadSymbol(cif, *ops, symbol)) {
        return CIF_IMPORT_REFUSED;
    }
    if (!agreeWithNumber(cif, *ops, symbol)) return CIF_IMPORT_REFUSED;
    if (!settleMonoclinicAxis(cif, *ops, *code, phase.cell, symbol)) return CIF_IMPORT_REFUSED;
    if (!applySettingCode(cif, *code, symbol)) return CIF_IMPORT_REFUSED;
    rhombohedralAxesOfOperators(*ops, symbol);
    phase.spaceGroup = symbol.stored;
    std::array<float, 6> reciprocal{};                                              // 7
    ComputeReciprocalCell(phase.cell, reciprocal);
    progress("ImportCIF cell ready");
    if (rhombohedralAxes(phase)) {                                                  // 8
        refuse("Please use rhomohedral in hexagonal setting");
        return CIF_IMPORT_RHOMBOHEDRAL;
    }
    const auto shift = chooseOrigin(*ops, symbol, *code, cif, magnetic);
    phase.spaceGroup = symbol.stored;   // the setting the operators are read as
    if (!shift || !rhombohedralAxesFitCell(cif, *code, symbol, phase.cell)) return CIF_IMPORT_REFUSED;
    std::vector<bool> defaultB;
    const auto labels = readAtoms(cif, first, defaultB);                            // 9, 10
    if (!labels) return CIF_IMPORT_REFUSED;
    const int count = int(labels->size());
    for (int i = first; i < first + count; ++i)
        for (int k = 0; k < 3; ++k) projectModel().atoms[i].atomValues[k] += (*shift)[k];
    progress("ImportCIF coordinates ready");                                        // 11
    const auto aniso = readAniso(cif, reciprocal);                                  // 12, 13
    if (!aniso) return CIF_IMPORT_REFUSED;
    phase.phaseAtomCount = count;
    matchAniso(first, *labels, defaultB, *aniso);                                   // 14
    setPhaseValues(phase);                                                          // 15
    projectModel().totalAtomCount = first + count;
    jobControls().phaseCount = phaseSlot;
    guard.release();                                                                // 16
    CloseSlot(slot);
    progress("ImportCIF done");
    return CIF_IMPORT_OK;
}

}  // namespace korvane
