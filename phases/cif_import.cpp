// The CIF reader: single items searched from the top of the file, the atom
// loop, the aniso loop and the operator loop read one row a line, blank lines
// and comments skipped.
#include "phases/cif_import.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <optional>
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
    const char* marker;
    const char* notFound;
};
constexpr std::array<CellItem, 6> CELL_ITEMS = {{
    {"_cell_length_a", "th_a", "Unit cell a not found"},
    {"_cell_length_b", "th_b", "Unit cell b not found"},
    {"_cell_length_c", "th_c", "Unit cell c not found"},
    {"_cell_angle_alpha", "_alpha", "Unit cell alpha not found"},
    {"_cell_angle_beta", "_beta", "Unit cell beta not found"},
    {"_cell_angle_gamma", "_gamma", "Unit cell gamma not found"},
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

// The two loops that may list the operators: category of the header lines and the triplet tag.
struct OperatorLoop {
    const char* category;
    const char* tag;
};
constexpr std::array<OperatorLoop, 2> OPERATOR_LOOPS = {{
    {"_symmetry_equiv_pos", "_symmetry_equiv_pos_as_xyz"},
    {"_space_group_symop", "_space_group_symop_operation_xyz"},
}};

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

// The words of a line as CIF reads them: separated by blanks, a word that
// starts with a quote running to the same quote followed by a blank (taken
// without its quotes), an unquoted word running to the next blank ("P2(1)/c"
// is one word), and a "#" that starts a word beginning a comment to the end
// of the line.
std::vector<std::string> cifWords(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        if (line[i] == '\'' || line[i] == '"') {
            size_t close = line.find(line[i], i + 1);
            while (close != std::string_view::npos && close + 1 < line.size() && line[close + 1] != ' ')
                close = line.find(line[i], close + 1);
            if (close != std::string_view::npos) {
                words.emplace_back(line.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ') ++end;
        words.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

std::string firstWord(const std::string& line) {
    const std::vector<std::string> words = cifWords(line);
    return words.empty() ? std::string() : lower(words[0]);
}

// Blank lines and comment lines are white space.
bool whiteSpace(const std::string& line) {
    const size_t first = line.find_first_not_of(' ');
    return first == std::string::npos || line[first] == '#';
}

std::string trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(TrimRight(text.substr(first)));
}

// A line that ends the rows of a loop: an item name, loop_, or the start of
// a data block, a save frame, a global block or stop_.
bool endsRows(const std::string& line) {
    const std::string word = firstWord(line);
    if (word.empty()) return false;
    if (line[line.find_first_not_of(' ')] == '_') return true;
    for (std::string_view reserved : {"loop_", "stop_"})
        if (word == reserved) return true;
    for (std::string_view start : {"data_", "save_", "global_"})
        if (word.rfind(start, 0) == 0) return true;
    return false;
}

// The header lines of a loop (one per column) and its first row.
struct Loop {
    std::vector<std::string> header;
    std::optional<std::string> firstRow;
};

// Column (1-based) of the last header line that contains the tag; 0 for none.
int columnOf(const Loop& loop, std::string_view tag) {
    int column = 0;
    for (size_t i = 0; i < loop.header.size(); ++i)
        if (contains(loop.header[i], tag)) column = int(i) + 1;
    return column;
}

// The CIF file, read line by line as 256 columns; a tab reads as a blank.
class CifFile {
public:
    CifFile(int slot, std::string_view path) : slot_(slot), path_(path) {}
    const std::string& Path() const { return path_; }
    std::optional<std::string> Next() {
        std::string line;
        if (!ReadSlotLine(slot_, line)) return std::nullopt;
        line.resize(LINE_LENGTH, ' ');
        std::replace(line.begin(), line.end(), '\t', ' ');
        return line;
    }
    // The next line that is not white space; a text field (from a line that
    // begins with ";" to the next such line) is passed over as a whole.
    std::optional<std::string> NextContent() {
        for (auto line = Next(); line; line = Next()) {
            if (whiteSpace(*line)) continue;
            if ((*line)[0] == ';') {
                while ((line = Next()) && (*line)[0] != ';') {
                }
                if (!line) return std::nullopt;
                continue;
            }
            return line;
        }
        return std::nullopt;
    }
    void Rewind() { RewindSlot(slot_); }
    // The first line from the top that contains tag; the file is rewound afterwards.
    std::optional<std::string> FindItem(std::string_view tag) {
        Rewind();
        std::optional<std::string> found;
        while (auto line = Next())
            if (contains(*line, tag)) {
                found = line;
                break;
            }
        Rewind();
        return found;
    }
    // The value of the item whose name is the first word of a line (any
    // case): the next word on that line, else the first word of the next
    // line that is not white space, or the first line of a text field there.
    // nullopt when the item is not in the file; an empty value when it has none.
    std::optional<std::string> FindValue(std::string_view tag) {
        Rewind();
        std::optional<std::string> value;
        const std::string wanted = lower(tag);
        while (auto line = Next()) {
            std::vector<std::string> words = cifWords(*line);
            if (words.empty() || lower(words[0]) != wanted) continue;
            if (words.size() > 1) {
                value = words[1];
                break;
            }
            value = std::string();
            auto next = Next();
            while (next && whiteSpace(*next)) next = Next();
            if (!next) break;
            if ((*next)[0] == ';') {
                std::string text = next->substr(1);
                if (TrimmedLength(text) == 0) {
                    auto first = Next();
                    if (first && (*first)[0] != ';') text = *first;
                }
                value = trimmed(text);
            } else if (!endsRows(*next)) {
                value = cifWords(*next)[0];
            }
            break;
        }
        Rewind();
        return value;
    }
    // From the top: the first loop whose header (the lines after "loop_" as
    // long as they contain category) holds every required tag. nullopt when
    // no loop does.
    std::optional<Loop> FindLoop(std::string_view category, std::initializer_list<std::string_view> required) {
        Rewind();
        std::optional<std::string> line = NextContent();
        while (line) {
            if (firstWord(*line) != "loop_") {
                line = NextContent();
                continue;
            }
            Loop loop;
            line = NextContent();
            while (line && contains(*line, category)) {
                loop.header.push_back(*line);
                line = NextContent();
            }
            if (loop.header.empty()) continue;
            loop.firstRow = line;
            if (std::all_of(required.begin(), required.end(),
                            [&](std::string_view tag) { return columnOf(loop, tag) > 0; }))
                return loop;
        }
        return std::nullopt;
    }

private:
    int slot_;
    std::string path_;
};

// The rows of a loop, one a line, up to the line that ends them.
template <typename Row>
void forEachRow(CifFile& cif, const Loop& loop, Row&& row) {
    for (auto line = loop.firstRow; line && !endsRows(*line); line = cif.NextContent())
        if (!row(cifWords(TrimRight(*line)))) return;
}

// The word of a row at a column (1-based; 0 = no such column): blank when the row is shorter.
std::string field(const std::vector<std::string>& row, int column) {
    return column >= 1 && column <= int(row.size()) ? row[size_t(column - 1)] : std::string();
}

void valueOf(const std::vector<std::string>& row, int column, float& value, float& esd) {
    std::string word = field(row, column);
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
// False when neither gives a setting.
bool symbolFromSetting(CifFile& cif, const std::vector<crystal::Operator>& ops, FileSymbol& file,
                       const std::string& what = "Spacegroup ") {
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
            WriteLogLine("Hall symbol " + *hall + " not known");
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
    if (symbolFromSetting(cif, ops, file, why + ": ")) return true;
    refuse(why + (ops.empty() ? ", and the file gives no symmetry operators or known Hall symbol"
                              : ", and no setting has the symmetry operators of the file"));
    return false;
}

// False (after a box) when a cell value is given as unknown.
bool readCell(CifFile& cif, ModelPhase& phase) {
    phase.cell = {10, 10, 10, 90, 90, 90};
    phase.cellEsds = {};
    for (size_t i = 0; i < CELL_ITEMS.size(); ++i) {
        auto line = cif.FindItem(CELL_ITEMS[i].tag);
        if (!line) {
            WriteLogLine(CELL_ITEMS[i].notFound);
            continue;
        }
        std::string rest = line->substr(line->find(CELL_ITEMS[i].marker) + std::string_view(CELL_ITEMS[i].marker).size());
        if (unknownValue(field(cifWords(rest), 1))) {
            refuse(std::string("Unknown value of ") + CELL_ITEMS[i].tag);
            return false;
        }
        ParseValueEsd(rest, phase.cell[i], phase.cellEsds[i]);
    }
    return true;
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
    for (const OperatorLoop& kind : OPERATOR_LOOPS) {
        auto loop = cif.FindLoop(kind.category, {kind.tag});
        if (!loop) continue;
        const int column = columnOf(*loop, kind.tag);
        std::vector<crystal::Operator> ops;
        bool readable = true;
        forEachRow(cif, *loop, [&](const std::vector<std::string>& row) {
            const std::string text = field(row, column);
            crystal::Operator op{};
            if (!crystal::ParseOperatorText(text, op)) {
                refuse("Cannot read the symmetry operator " + text);
                readable = false;
                return false;
            }
            ops.push_back(op);
            return true;
        });
        if (!readable) return std::nullopt;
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

// Reads the atom loop into the slots from `first`; returns the number of rows
// read, or nullopt (after a box) for an unknown coordinate, too many atoms or
// an atom loop without rows.
std::optional<int> readAtoms(CifFile& cif, int first) {
    auto loop = cif.FindLoop("_atom_site", {"_atom_site_label", "_atom_site_fract_x"});
    if (!loop) {
        WriteLogLine("Atomic parameters not found");
        return 0;
    }
    std::array<int, ATOM_COLUMNS> col{};
    for (int t = 0; t < ATOM_COLUMNS; ++t) col[t] = columnOf(*loop, ATOM_TAGS[t]);
    progress("ImportCIF atoms localized");
    ProjectModel& model = projectModel();
    int count = 0;
    bool refused = false, unusualCaseLogged = false;
    forEachRow(cif, *loop, [&](const std::vector<std::string>& row) {
        if (first + count >= MAX_ATOMS) {
            refuse("Too many atoms: a project holds at most 500");
            refused = true;
            return false;
        }
        ModelAtom& atom = model.atoms[first + count];
        atom.atomValues = {};   // flags and codewords stay as the caller set them
        atom.atomEsds = {};
        const std::string label = field(row, col[LABEL]);
        atom.atomLabel = col[LABEL] ? label.substr(0, std::min<size_t>(label.size(), LABEL_LENGTH)) : "X";
        const std::string type = field(row, col[TYPE_SYMBOL]);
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
            if (unknownValue(field(row, col[X + k]))) {
                refuse(std::string("Unknown value of ") + ATOM_TAGS[X + k] + " of atom " + label);
                refused = true;
                return false;
            }
            valueOf(row, col[X + k], atom.atomValues[k], atom.atomEsds[k]);
        }
        atom.atomValues[3] = DEFAULT_OCCUPANCY;
        if (col[OCCUPANCY] && !unknownValue(field(row, col[OCCUPANCY])))
            valueOf(row, col[OCCUPANCY], atom.atomValues[3], atom.atomEsds[3]);
        const int displacement = col[B_ISO] ? col[B_ISO] : col[U_ISO];
        if (displacement == 0 || unknownValue(field(row, displacement))) {
            atom.atomValues[4] = DEFAULT_B;
        } else {
            valueOf(row, displacement, atom.atomValues[4], atom.atomEsds[4]);
            if (!col[B_ISO]) {
                atom.atomValues[4] *= U_TO_B;
                atom.atomEsds[4] *= U_TO_B;
            }
        }
        ++count;
        return true;
    });
    if (refused) return std::nullopt;
    if (count == 0) {
        refuse("The atom loop of " + cif.Path() + " has no rows");
        return std::nullopt;
    }
    if (!col[TYPE_SYMBOL]) WriteLogLine("Elements taken from the atom labels");
    return count;
}

struct AnisoRow {
    std::string label;
    std::array<float, 6> beta{}, esd{};
};

std::vector<AnisoRow> readAniso(CifFile& cif, int atomCount, const std::array<float, 6>& reciprocal) {
    std::vector<AnisoRow> rows;
    auto loop = cif.FindLoop("_atom_site_aniso", {"_atom_site_aniso_label"});
    if (!loop) {
        WriteLogLine("Thermal parameters not found");
        progress("ImportCIF no aniso");
        return rows;
    }
    std::array<int, 7> col{};
    for (size_t t = 0; t < col.size(); ++t) col[t] = columnOf(*loop, ANISO_TAGS[t]);
    WriteLogLine(fixed::formatLine("(7I5)", col));
    forEachRow(cif, *loop, [&](const std::vector<std::string>& row) {
        if (static_cast<int>(rows.size()) >= atomCount) return false;
        AnisoRow a;
        a.label = col[0] ? field(row, col[0]).substr(0, LABEL_LENGTH) : "X";
        for (int k = 0; k < 6; ++k) {
            if (!col[k + 1]) continue;
            valueOf(row, col[k + 1], a.beta[k], a.esd[k]);
            const float factor = U_TO_BETA * reciprocal[BETA_AXES[k][0]] * reciprocal[BETA_AXES[k][1]];
            a.beta[k] *= factor;
            a.esd[k] *= factor;
        }
        std::string label = a.label;
        label.resize(LABEL_LENGTH, ' ');
        WriteLogLine(fixed::formatLine("(A4,6F10.5)", label, a.beta));
        rows.push_back(a);
        return true;
    });
    progress("ImportCIF aniso ready");
    return rows;
}

std::string padded(std::string label) {
    label.resize(LABEL_LENGTH, ' ');
    return label;
}

void matchAniso(int first, int count, const std::vector<AnisoRow>& rows) {
    ProjectModel& model = projectModel();
    for (int i = first; i < first + count; ++i) {
        ModelAtom& atom = model.atoms[i];
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const AnisoRow& r) { return padded(r.label) == padded(atom.atomLabel); });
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
    if (symbol.text.empty()) symbolFromSetting(cif, *ops, symbol);
    else if (symbol.reading != crystal::SymbolReading::AsWritten && !settingOfUnreadSymbol(cif, *ops, symbol))
        return CIF_IMPORT_REFUSED;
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
    const std::optional<int> count = readAtoms(cif, first);                         // 9, 10
    if (!count) return CIF_IMPORT_REFUSED;
    for (int i = first; i < first + *count; ++i)
        for (int k = 0; k < 3; ++k) projectModel().atoms[i].atomValues[k] += (*shift)[k];
    phase.phaseAtomCount = *count;
    cif.Rewind();                                                                   // 11
    progress("ImportCIF coordinates ready");
    std::vector<AnisoRow> aniso = readAniso(cif, *count, reciprocal);               // 12, 13
    matchAniso(first, *count, aniso);                                               // 14
    setPhaseValues(phase);                                                          // 15
    projectModel().totalAtomCount = first + *count;
    jobControls().phaseCount = phaseSlot;
    guard.release();                                                                // 16
    CloseSlot(slot);
    progress("ImportCIF done");
    return CIF_IMPORT_OK;
}

}  // namespace korvane
