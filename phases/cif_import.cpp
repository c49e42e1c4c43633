// The CIF reader: the file read as a stream of item names, reserved words
// and values; single items searched from the top of the file; the atom loop,
// the aniso loop and the operator loop read as many values to a row as they
// have columns, wherever the lines break.
#include "phases/cif_import.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <set>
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
#include "phases/cif_symmetry.hpp"

namespace korvane {
namespace {

constexpr int LINE_LENGTH = 256;
constexpr float DEFAULT_B = 3.0f;
constexpr float DEFAULT_OCCUPANCY = 1.0f;
constexpr float ANISOTROPY_THRESHOLD = 1e-6f;
constexpr int LAST_LABEL_ELEMENT = 98;   // "Cf"; "Ow" (99) is a scattering set, not an element
constexpr int DEUTERIUM = 100;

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
constexpr std::array<const char*, 7> ANISO_TAGS = {"_atom_site_aniso_label", "_U_11", "_U_22", "_U_33",
                                                   "_U_12", "_U_13", "_U_23"};
// The pair of reciprocal axes of U11, U22, U33, U12, U13, U23.
constexpr std::array<std::array<int, 2>, 6> BETA_AXES = {{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};

// The items that may name the symbol, the first one winning.
constexpr std::array<const char*, 2> SYMBOL_TAGS = {"_symmetry_space_group_name_H-M", "_space_group_name_H-M_alt"};
constexpr std::array<const char*, 2> HALL_TAGS = {"_symmetry_space_group_name_Hall", "_space_group_name_Hall"};

// The items of the two loops that may list the operators, the first one found winning.
constexpr std::array<const char*, 2> OPERATOR_TAGS = {"_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"};
// The start of the items that make a loop the atom loop, and the aniso loop.
constexpr std::string_view ATOM_LOOP_ITEM = "_atom_site_fract_";
constexpr std::string_view ANISO_LOOP_ITEM = "_atom_site_aniso_";

void progress(std::string_view text) {
    if (preferences().debugMode) ShowMessage("Progress", text);
}

// A file the import refuses: its box; the caller writes nothing.
void refuse(std::string_view text) { ShowMessage("Problem", text); }

bool contains(const std::string& line, std::string_view text) { return line.find(text) != std::string::npos; }

// "?" (unknown) and "." (not applicable) stand for no value.
bool unknownValue(std::string_view word) { return word == "?" || word == "."; }

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One token of the file read as CIF: an item name, loop_, a word that ends
// the rows of a loop (stop_, data_..., save_..., global_), or a value.
struct Token {
    enum Kind { ITEM, LOOP, END_OF_ROWS, VALUE };
    Kind kind;
    std::string text;   // a value without its quotes; the lines of a text field joined by line ends
};

Token::Kind kindOf(std::string_view word) {
    if (word[0] == '_') return Token::ITEM;
    const std::string reserved = lower(word);
    if (reserved == "loop_") return Token::LOOP;
    if (reserved == "stop_" || reserved == "global_") return Token::END_OF_ROWS;
    for (std::string_view start : {"data_", "save_"})
        if (reserved.rfind(start, 0) == 0) return Token::END_OF_ROWS;
    return Token::VALUE;
}

// Blanks and line ends around a value.
std::string trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \n");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \n") - first + 1));
}

// The header of a loop (every item name after loop_) and its values, as many
// to a row as it has items.
struct Loop {
    std::vector<std::string> items;
    std::vector<std::string> values;
    size_t Rows() const { return values.size() / items.size(); }
    // The value of a row (from 0) at a column (from 1; 0 = no such column): blank for none.
    std::string Field(size_t row, int column) const {
        return column >= 1 ? values[row * items.size() + size_t(column - 1)] : std::string();
    }
};

// Column (from 1) of the last item that contains the tag, in any case; 0 for none.
int columnOf(const std::vector<std::string>& items, std::string_view tag) {
    const std::string wanted = lower(tag);
    int column = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (contains(lower(items[i]), wanted)) column = int(i) + 1;
    return column;
}

// `start` in lower case.
bool startsWith(const std::string& item, std::string_view start) { return lower(item).rfind(start, 0) == 0; }

bool anyItemStartsWith(const std::vector<std::string>& items, std::string_view start) {
    return std::any_of(items.begin(), items.end(), [&](const std::string& item) { return startsWith(item, start); });
}

// The CIF file as a stream of tokens: words separated by blanks (a tab reads
// as a blank, each line is taken as 256 columns); a word that starts with a
// quote runs to the same quote followed by a blank or the line end and is
// one value without its quotes; a "#" that starts a word begins a comment to
// the line end; a line that begins with ";" opens a text field, one value up
// to the next line that begins with ";".
class CifFile {
public:
    CifFile(int slot, std::string_view path) : slot_(slot), path_(path) {}
    const std::string& Path() const { return path_; }
    void Rewind() {
        RewindSlot(slot_);
        line_.clear();
        pos_ = 0;
    }
    std::optional<Token> NextToken() {
        for (;;) {
            if (pos_ >= line_.size()) {
                if (!NextLine()) return std::nullopt;
                if (!line_.empty() && line_[0] == ';') return TextField();
                continue;
            }
            const char c = line_[pos_];
            if (c == ' ') {
                ++pos_;
                continue;
            }
            if (c == '#') {
                pos_ = line_.size();
                continue;
            }
            if (c == '\'' || c == '"') {
                size_t close = line_.find(c, pos_ + 1);
                while (close != std::string::npos && close + 1 < line_.size() && line_[close + 1] != ' ')
                    close = line_.find(c, close + 1);
                if (close != std::string::npos) {
                    Token value{Token::VALUE, line_.substr(pos_ + 1, close - pos_ - 1)};
                    pos_ = close + 1;
                    return value;
                }
            }
            const size_t end = std::min(line_.find(' ', pos_), line_.size());
            std::string word = line_.substr(pos_, end - pos_);
            pos_ = end;
            const Token::Kind kind = kindOf(word);
            return Token{kind, std::move(word)};
        }
    }
    // The value of the first item of that name (any case), blanks and line
    // ends around it removed; empty when the item has none (the next token is
    // no value); nullopt when the file holds no such item. Rewinds the file.
    std::optional<std::string> FindValue(std::string_view tag) {
        Rewind();
        std::optional<std::string> value;
        const std::string wanted = lower(tag);
        for (auto token = NextToken(); token; token = NextToken()) {
            if (token->kind != Token::ITEM || lower(token->text) != wanted) continue;
            const std::optional<Token> next = NextToken();
            value = next && next->kind == Token::VALUE ? trimmed(next->text) : std::string();
            break;
        }
        Rewind();
        return value;
    }
    // True when an item name of the file, inside a loop or not, starts with `start` (lower case).
    bool HasItemStartingWith(std::string_view start) {
        Rewind();
        bool found = false;
        while (auto token = NextToken())
            if (token->kind == Token::ITEM && startsWith(token->text, start)) {
                found = true;
                break;
            }
        Rewind();
        return found;
    }
    // From the top: the first loop whose header `wanted` accepts, with its
    // values up to the token that ends its rows (an item name, loop_, stop_,
    // data_, save_, global_ or the end of the file). nullopt when no header is accepted.
    template <typename Accept>
    std::optional<Loop> FindLoop(Accept&& wanted) {
        Rewind();
        std::optional<Token> token = NextToken();
        while (token) {
            if (token->kind != Token::LOOP) {
                token = NextToken();
                continue;
            }
            Loop loop;
            for (token = NextToken(); token && token->kind == Token::ITEM; token = NextToken())
                loop.items.push_back(std::move(token->text));
            const bool accepted = !loop.items.empty() && wanted(loop.items);
            for (; token && token->kind == Token::VALUE; token = NextToken())
                if (accepted) loop.values.push_back(std::move(token->text));
            if (accepted) return loop;
        }
        return std::nullopt;
    }

private:
    bool NextLine() {
        pos_ = 0;
        if (!ReadSlotLine(slot_, line_)) {
            line_.clear();
            return false;
        }
        if (line_.size() > LINE_LENGTH) line_.resize(LINE_LENGTH);
        std::replace(line_.begin(), line_.end(), '\t', ' ');
        return true;
    }
    // The text field that the current line opens, up to the line that closes
    // it (or the end of the file); reading goes on after the closing ";".
    Token TextField() {
        Token field{Token::VALUE, line_.substr(1)};
        while (NextLine() && (line_.empty() || line_[0] != ';')) field.text += "\n" + line_;
        pos_ = line_.empty() ? 0 : 1;
        return field;
    }

    int slot_;
    std::string path_;
    std::string line_;
    size_t pos_ = 0;
};

// False (after a box) when the loop's values do not fill whole rows.
bool wholeRows(const Loop& loop, std::string_view name, const std::string& path) {
    if (loop.values.size() % loop.items.size() == 0) return true;
    refuse("The " + std::string(name) + " loop of " + path + " has " + std::to_string(loop.items.size()) +
           " columns and " + std::to_string(loop.values.size()) + " values, not a whole number of rows");
    return false;
}

void valueOf(const Loop& loop, size_t row, int column, float& value, float& esd) {
    std::string word = loop.Field(row, column);
    value = esd = 0.0f;
    if (!word.empty()) ParseValueEsd(word, value, esd);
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
    std::string text;            // as the file writes it; blank when the file names none
    std::string stored = "P 1";  // the stored symbol; "P 1" when the file names none or it does not read as written
    std::string suffix;          // "1", "2", "H", "R" or blank
    crystal::SymbolReading reading = crystal::SymbolReading::AsWritten;
    std::vector<std::string> readings;   // the stored symbols of a text that reads two ways
};

// The symbol of the first H-M item that gives one (between apostrophes or
// double quotes, bare, or on the next line); the items are compared by their
// operators when both give one that reads as written. Blank text when neither does.
FileSymbol readSymbol(CifFile& cif) {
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
bool symbolFromSetting(CifFile& cif, const std::vector<crystal::Operator>& ops, FileSymbol& file,
                       std::string& unknownHall, const std::string& what = "Spacegroup ") {
    if (!ops.empty()) {
        const std::optional<FoundSetting> setting = FindSettingOfOperators(ops);
        if (!setting) return false;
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
        file.stored = stored.symbol;
        file.suffix = stored.suffix;
        WriteLogLine(what + std::string(setting->name) + " taken from the Hall symbol " + *hall);
        return true;
    }
    return false;
}

// The setting of a symbol that does not read as written, or reads two ways,
// from the file's operators or Hall symbol; false (after a box naming the
// symbol) when they give none.
bool settingOfUnreadSymbol(CifFile& cif, const std::vector<crystal::Operator>& ops, FileSymbol& file) {
    std::string why = "Spacegroup " + file.text;
    if (file.reading == crystal::SymbolReading::TwoWays) {
        why += " reads as";
        for (size_t i = 0; i < file.readings.size(); ++i) why += (i ? " or " : " ") + file.readings[i];
    } else {
        why += " does not read as written";
    }
    std::string unknownHall;
    if (symbolFromSetting(cif, ops, file, unknownHall, why + ": ")) return true;
    refuse(why + (ops.empty() ? ", and the file gives no symmetry operators or known Hall symbol"
                              : ", and no setting has the symmetry operators of the file"));
    return false;
}

// A cell of positive lengths, angles between 0 and 180 degrees and a positive volume.
bool possibleCell(const std::array<float, 6>& cell) {
    for (int i = 0; i < 6; ++i)
        if (!(cell[i] > 0.0f) || (i >= 3 && !(cell[i] < 180.0f))) return false;
    const float volume = ComputeCellVolume(cell);
    return volume > 0.0f && std::isfinite(volume);
}

// False (after a box) when a cell value is given as unknown or the cell is impossible.
bool readCell(CifFile& cif, ModelPhase& phase) {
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
        ParseValueEsd(*value, phase.cell[i], phase.cellEsds[i]);
    }
    if (possibleCell(phase.cell)) return true;
    std::string values;
    for (float v : phase.cell) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), " %g", double(v));
        values += text.data();
    }
    refuse("Impossible cell in " + cif.Path() + ":" + values);
    return false;
}

bool rhombohedralAxes(const ModelPhase& phase) {
    std::string symbol = phase.spaceGroup;
    const int laue = static_cast<int>(crystal::GetLaueClass(symbol));
    const auto& c = phase.cell;
    return (laue == 7 || laue == 10) && c[1] == c[0] && c[2] == c[0] && c[4] == c[3] && c[5] == c[3];
}

// The operators of the file's operator loop (none without one); nullopt
// (after a box) when one cannot be read.
std::optional<std::vector<crystal::Operator>> readOperators(CifFile& cif) {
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
    return std::vector<crystal::Operator>{};
}

void logShift(const char* layout, const std::array<float, 3>& shift) {
    WriteLogLine(fixed::formatLine(layout, shift));
}

constexpr const char* ORIGIN_CHOICE_LOG = "('Origin choice 1 moved to origin choice 2: coordinates shifted by',3F8.4)";
constexpr const char* ORIGIN_LOG = "('Origin of the file moved to the program''s: coordinates shifted by',3F8.4)";

// The shift that brings the file's coordinates to the program's origin:
// decided by the file's operators (origin choice 1 of a two-origin group, or
// a setting the program builds at another origin); without them by the
// symbol's setting (origin choice 2 assumed for a bare symbol of a group with
// two) and the Tables' shift of that setting. nullopt (after a box) when the
// operators are not those of the stored symbol in any origin.
std::optional<std::array<float, 3>> chooseOrigin(const std::vector<crystal::Operator>& ops, const FileSymbol& file) {
    const std::string& stored = file.stored;
    const int twoOrigins = GetOriginChoiceIndex(stored);
    auto tablesShift = [&](const char* suffix) {
        const crystal::TablesSetting* s = crystal::FindSettingOfSymbol(stored, suffix);
        return s ? crystal::TablesOriginShift(s->name) : std::nullopt;
    };
    // Origin choice 1 of the 24 groups as the Change origin dialog shifts it,
    // of their other settings as the Tables' table does.
    const std::optional<std::array<float, 3>> originOne =
        twoOrigins > 0 ? std::optional(GetOriginShift(twoOrigins)) : tablesShift("1");
    if (!ops.empty()) {
        std::vector<std::array<float, 3>> preferred;
        for (const auto& shift : {originOne, tablesShift(""), tablesShift("2")})
            if (shift) preferred.push_back(*shift);
        const SymmetryComparison match = CompareFileOperators(ops, stored, preferred);
        if (match.agreement == OperatorAgreement::Different) {
            refuse("The symmetry operators of '" + file.text + "' in the file differ from those of " + stored);
            return std::nullopt;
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
        WriteLogLine("origin choice 2 assumed");
        suffix = "2";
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

// The labels the atoms are stored under, from the labels of the file: each
// cut to 4 characters; an atom whose cut label an earlier atom holds gets
// the smallest number that, put over as few end characters as needed, makes
// a label that no atom of the phase cuts to and none holds yet.
std::vector<std::string> storedLabels(const std::vector<std::string>& full) {
    std::vector<std::string> cut;
    for (const std::string& label : full) cut.push_back(label.substr(0, LABEL_LENGTH));
    const std::set<std::string> cutLabels(cut.begin(), cut.end());
    std::set<std::string> given;
    std::vector<std::string> stored;
    for (const std::string& label : cut) {
        std::string name = label;
        for (int n = 1; given.count(name); ++n) {
            const std::string digits = std::to_string(n);
            name = label.substr(0, std::min(label.size(), LABEL_LENGTH - digits.size())) + digits;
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
std::optional<std::vector<std::string>> readAtoms(CifFile& cif, int first) {
    auto loop = cif.FindLoop([](const std::vector<std::string>& items) { return anyItemStartsWith(items, ATOM_LOOP_ITEM); });
    if (!loop) {
        if (cif.HasItemStartingWith(ATOM_LOOP_ITEM)) {
            refuse("The atom coordinates of " + cif.Path() + " are not in a loop");
            return std::nullopt;
        }
        WriteLogLine("Atomic parameters not found");
        return std::vector<std::string>{};
    }
    if (!wholeRows(*loop, "atom", cif.Path())) return std::nullopt;
    std::array<int, ATOM_COLUMNS> col{};
    for (int t = 0; t < ATOM_COLUMNS; ++t) col[t] = columnOf(loop->items, ATOM_TAGS[t]);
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
        for (int k = 0; k < 3; ++k) {
            if (!col[X + k]) continue;
            if (unknownValue(loop->Field(row, col[X + k]))) {
                refuse(std::string("Unknown value of ") + ATOM_TAGS[X + k] + " of atom " + label);
                return std::nullopt;
            }
            valueOf(*loop, row, col[X + k], atom.atomValues[k], atom.atomEsds[k]);
        }
        atom.atomValues[3] = DEFAULT_OCCUPANCY;
        if (col[OCCUPANCY] && !unknownValue(loop->Field(row, col[OCCUPANCY])))
            valueOf(*loop, row, col[OCCUPANCY], atom.atomValues[3], atom.atomEsds[3]);
        const int displacement = col[B_ISO] ? col[B_ISO] : col[U_ISO];
        if (displacement == 0 || unknownValue(loop->Field(row, displacement))) {
            atom.atomValues[4] = DEFAULT_B;
        } else {
            valueOf(*loop, row, displacement, atom.atomValues[4], atom.atomEsds[4]);
            if (!col[B_ISO]) {
                atom.atomValues[4] *= U_TO_B;
                atom.atomEsds[4] *= U_TO_B;
            }
        }
        labels.push_back(col[LABEL] ? label : "X");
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

// The rows of the aniso loop (none without one), at most one per atom;
// nullopt (after a box) when its values do not fill whole rows.
std::optional<std::vector<AnisoRow>> readAniso(CifFile& cif, int atomCount, const std::array<float, 6>& reciprocal) {
    std::vector<AnisoRow> rows;
    auto loop = cif.FindLoop([](const std::vector<std::string>& items) {
        return anyItemStartsWith(items, ANISO_LOOP_ITEM) && !anyItemStartsWith(items, ATOM_LOOP_ITEM);
    });
    if (!loop) {
        WriteLogLine("Thermal parameters not found");
        progress("ImportCIF no aniso");
        return rows;
    }
    if (!wholeRows(*loop, "aniso", cif.Path())) return std::nullopt;
    std::array<int, 7> col{};
    for (size_t t = 0; t < col.size(); ++t) col[t] = columnOf(loop->items, ANISO_TAGS[t]);
    WriteLogLine(fixed::formatLine("(7I5)", col));
    for (size_t row = 0; row < loop->Rows() && int(rows.size()) < atomCount; ++row) {
        AnisoRow a;
        a.label = col[0] ? loop->Field(row, col[0]) : "X";
        for (int k = 0; k < 6; ++k) {
            if (!col[k + 1]) continue;
            valueOf(*loop, row, col[k + 1], a.beta[k], a.esd[k]);
            const float factor = U_TO_BETA * reciprocal[BETA_AXES[k][0]] * reciprocal[BETA_AXES[k][1]];
            a.beta[k] *= factor;
            a.esd[k] *= factor;
        }
        std::string label = a.label.substr(0, LABEL_LENGTH);
        label.resize(LABEL_LENGTH, ' ');
        WriteLogLine(fixed::formatLine("(A4,6F10.5)", label, a.beta));
        rows.push_back(a);
    }
    progress("ImportCIF aniso ready");
    return rows;
}

// Each atom takes the first aniso row with its label as the file gives it.
void matchAniso(int first, const std::vector<std::string>& labels, const std::vector<AnisoRow>& rows) {
    ProjectModel& model = projectModel();
    for (size_t i = 0; i < labels.size(); ++i) {
        ModelAtom& atom = model.atoms[size_t(first) + i];
        auto row = std::find_if(rows.begin(), rows.end(), [&](const AnisoRow& r) { return r.label == labels[i]; });
        for (int k = 0; k < 6; ++k) {
            atom.atomValues[ATOM_ANISO_FIRST + k] = row == rows.end() ? 0.0f : row->beta[k];
            atom.atomEsds[ATOM_ANISO_FIRST + k] = row == rows.end() ? 0.0f : row->esd[k];
        }
        bool anisotropic = false;
        for (int k = 0; k < 6; ++k)
            anisotropic = anisotropic || std::fabs(atom.atomValues[ATOM_ANISO_FIRST + k]) > ANISOTROPY_THRESHOLD;
        if (anisotropic) atom.atomValues[4] = atom.atomEsds[4] = 0.0f;
    }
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
    int slot = 0;
    if (OpenFileOnFreeUnit(slot, TrimRight(cifPath), "old") != 1) {                 // 3
        WriteLogLine(" Error opening CIF");
        return CIF_IMPORT_NOT_OPENED;
    }
    SlotGuard guard(slot);
    CifFile cif(slot, TrimRight(cifPath));
    progress("ImportCIF file ready");                                               // 4
    ModelPhase& phase = projectModel().phases[std::clamp(phaseSlot, 1, MAX_PHASES) - 1];
    FileSymbol symbol = readSymbol(cif);                                            // 5
    const auto ops = readOperators(cif);
    if (!ops) return CIF_IMPORT_REFUSED;
    if (symbol.text.empty()) {
        std::string unknownHall;
        if (!symbolFromSetting(cif, *ops, symbol, unknownHall) && !unknownHall.empty()) {
            refuse("Hall symbol " + unknownHall + " not known");
            return CIF_IMPORT_REFUSED;
        }
    } else if (symbol.reading != crystal::SymbolReading::AsWritten && !settingOfUnreadSymbol(cif, *ops, symbol)) {
        return CIF_IMPORT_REFUSED;
    }
    phase.spaceGroup = symbol.stored;
    if (!readCell(cif, phase)) return CIF_IMPORT_REFUSED;                           // 6
    std::array<float, 6> reciprocal{};                                              // 7
    ComputeReciprocalCell(phase.cell, reciprocal);
    progress("ImportCIF cell ready");
    if (rhombohedralAxes(phase)) {                                                  // 8
        ShowMessage("Problem", "Please use rhomohedral in hexagonal setting");
        return CIF_IMPORT_RHOMBOHEDRAL;
    }
    const auto shift = chooseOrigin(*ops, symbol);
    if (!shift) return CIF_IMPORT_REFUSED;
    const auto labels = readAtoms(cif, first);                                      // 9, 10
    if (!labels) return CIF_IMPORT_REFUSED;
    const int count = int(labels->size());
    for (int i = first; i < first + count; ++i)
        for (int k = 0; k < 3; ++k) projectModel().atoms[i].atomValues[k] += (*shift)[k];
    cif.Rewind();                                                                   // 11
    progress("ImportCIF coordinates ready");
    const auto aniso = readAniso(cif, count, reciprocal);                           // 12, 13
    if (!aniso) return CIF_IMPORT_REFUSED;
    phase.phaseAtomCount = count;
    matchAniso(first, *labels, *aniso);                                             // 14
    setPhaseValues(phase);                                                          // 15
    projectModel().totalAtomCount = first + count;
    jobControls().phaseCount = phaseSlot;
    guard.release();                                                                // 16
    CloseSlot(slot);
    progress("ImportCIF done");
    return CIF_IMPORT_OK;
}

}  // namespace korvane
