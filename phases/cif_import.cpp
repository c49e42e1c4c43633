// The CIF reader: single items searched from the top of the file, the atom
// loop, the aniso loop and the operator loop read one row a line.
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
#include "crystal/laue_class.hpp"
#include "crystal/symbol_format.hpp"
#include "crystal/symbol_settings.hpp"
#include "crystal/symmetry_text.hpp"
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

// The header lines of a loop (one per column) and the line after them.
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
    explicit CifFile(int slot) : slot_(slot) {}
    std::optional<std::string> Next() {
        std::string line;
        if (!ReadSlotLine(slot_, line)) return std::nullopt;
        line.resize(LINE_LENGTH, ' ');
        std::replace(line.begin(), line.end(), '\t', ' ');
        return line;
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
    // From the top: the first loop whose header (the line after "loop_" and
    // the following lines, as long as they contain category) holds every
    // required tag. nullopt when no loop does.
    std::optional<Loop> FindLoop(std::string_view category, std::initializer_list<std::string_view> required) {
        Rewind();
        std::optional<std::string> line = Next();
        while (line) {
            if (!contains(*line, "loop_")) {
                line = Next();
                continue;
            }
            Loop loop;
            line = Next();
            if (!line || !contains(*line, category)) {
                line = line ? Next() : line;
                continue;
            }
            while (line && contains(*line, category)) {
                loop.header.push_back(*line);
                line = Next();
            }
            loop.firstRow = line;
            if (std::all_of(required.begin(), required.end(),
                            [&](std::string_view tag) { return columnOf(loop, tag) > 0; }))
                return loop;
        }
        return std::nullopt;
    }

private:
    int slot_;
};

// The word of a row at a column (1-based; 0 = no such column): blank when the row is shorter.
std::string field(const std::string& row, int column) {
    std::string word = row;
    GetWord(column, word);
    return std::string(TrimRight(word));
}

void valueOf(const std::string& row, int column, float& value, float& esd) {
    std::string word = field(row, column);
    value = esd = 0.0f;
    if (!word.empty()) ParseValueEsd(word, value, esd);
}

bool endsLoop(const std::string& line) {
    return TrimmedLength(line) == 0 || contains(line, "loop") || line[0] == '_' || line[0] == ';' || line[0] == '#';
}

// The words of a row with CIF quoting: a word that starts with a quote runs
// to the same quote followed by a blank (or the end of the line).
std::vector<std::string> quotedWords(std::string_view row) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < row.size()) {
        if (row[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = row.find(' ', i);
        if (row[i] == '\'' || row[i] == '"') {
            size_t close = row.find(row[i], i + 1);
            while (close != std::string_view::npos && close + 1 < row.size() && row[close + 1] != ' ')
                close = row.find(row[i], close + 1);
            if (close != std::string_view::npos) {
                words.emplace_back(row.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
        }
        if (end == std::string_view::npos) end = row.size();
        words.emplace_back(row.substr(i, end - i));
        i = end;
    }
    return words;
}

int firstFreeAtom(int phaseSlot) {
    if (phaseSlot <= 1) return 0;
    int sum = 0;
    for (int p = 0; p < std::min(jobControls().phaseCount, MAX_PHASES); ++p)
        sum += projectModel().phases[p].phaseAtomCount;
    return sum;
}

// The symbol as the file gives it and its setting suffix.
struct FileSymbol {
    std::string text;     // between the apostrophes; blank when there is none
    std::string suffix;   // "1", "2", "H", "R" or blank
};

FileSymbol readSymbol(CifFile& cif, ModelPhase& phase) {
    FileSymbol file;
    std::string symbol = "P 1";
    auto line = cif.FindItem("_symmetry_space_group_name_H-M");
    if (!line) {
        WriteLogLine("Spacegroup symbol not found");
    } else {
        size_t open = line->find('\'');
        if (open == std::string::npos) {
            WriteLogLine("Error in spacegroup symbol");
        } else {
            size_t close = line->find('\'', open + 1);
            symbol = close == std::string::npos ? std::string() : line->substr(open + 1, close - open - 1);
            auto stage = [&] {
                if (preferences().debugMode) ShowMessage("Spacegroup", symbol);
            };
            stage();
            file.text = std::string(TrimRight(symbol));
            const crystal::SymbolSetting setting = crystal::SplitSettingSuffix(symbol);
            file.suffix = setting.suffix;
            symbol = crystal::ReduceFullSymbol(setting.symbol);
            RemoveBlanks(symbol);
            symbol = std::string(TrimRight(symbol));
            stage();
            crystal::FormatSpaceGroupSymbol(symbol);
            symbol = std::string(TrimRight(symbol));
            stage();
        }
    }
    phase.spaceGroup = symbol.substr(0, std::min<size_t>(symbol.size(), SPACE_GROUP_LENGTH));
    return file;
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
        if (unknownValue(field(rest, 1))) {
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
        for (auto row = loop->firstRow; row && !endsLoop(*row); row = cif.Next()) {
            const std::vector<std::string> words = quotedWords(TrimRight(*row));
            const std::string text = column <= int(words.size()) ? words[column - 1] : std::string();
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

// The shift that brings the file's coordinates to the program's origin
// (origin choice 2 of the two-origin groups): decided by the file's
// operators, or without them by the symbol's suffix. nullopt (after a box)
// when the operators are not those of the stored symbol in either origin.
std::optional<std::array<float, 3>> chooseOrigin(CifFile& cif, const FileSymbol& file, const std::string& stored) {
    auto ops = readOperators(cif);
    if (!ops) return std::nullopt;
    const int twoOrigins = GetOriginChoiceIndex(stored);
    std::array<float, 3> shift{};
    bool originOne = false;
    if (!ops->empty()) {
        const SymmetryComparison match = CompareFileOperators(*ops, stored);
        if (match.agreement == OperatorAgreement::Different) {
            refuse("The symmetry operators of '" + file.text + "' in the file differ from those of " + stored);
            return std::nullopt;
        }
        originOne = match.agreement == OperatorAgreement::OriginChoiceOne;
        shift = match.originShift;
    } else if (twoOrigins > 0) {
        originOne = file.suffix == "1";
        if (originOne) shift = GetOriginShift(twoOrigins);
        else if (file.suffix != "2") WriteLogLine("origin choice 2 assumed");
    }
    if (originOne)
        WriteLogLine(fixed::formatLine("('Origin choice 1 moved to origin choice 2: coordinates shifted by',3F8.4)",
                                       shift));
    return shift;
}

// The scattering set of a type symbol: its first two characters, the second
// one blanked unless it is a letter, looked up exactly; 1 for no element.
int elementOf(const std::string& word) {
    if (word.empty()) return 1;
    std::string symbol = word.substr(0, 2);
    symbol.resize(2, ' ');
    if (!std::isalpha(static_cast<unsigned char>(symbol[1]))) symbol[1] = ' ';
    const int z = crystal::GetElementNumber(symbol);
    return z == 0 ? 1 : z;
}

// Reads the atom loop into the slots from `first`; returns the number of rows
// read, or nullopt (after a box) for an unknown coordinate or too many atoms.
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
    for (auto row = loop->firstRow; row && !endsLoop(*row); row = cif.Next()) {
        if (first + count >= MAX_ATOMS) {
            refuse("Too many atoms: a project holds at most 500");
            return std::nullopt;
        }
        ModelAtom& atom = model.atoms[first + count];
        atom.atomValues = {};   // flags and codewords stay as the caller set them
        atom.atomEsds = {};
        const std::string label = col[LABEL] ? field(*row, col[LABEL]) : std::string();
        atom.atomLabel = col[LABEL] ? label.substr(0, std::min<size_t>(label.size(), LABEL_LENGTH)) : "X";
        if (col[TYPE_SYMBOL]) {
            atom.atomType = elementOf(field(*row, col[TYPE_SYMBOL]));
        } else {
            atom.atomType = ElementOfLabel(label);
            if (atom.atomType == 0) {
                WriteLogLine("No element in the atom label " + label + ": scattering set 1 taken");
                atom.atomType = 1;
            }
        }
        for (int k = 0; k < 3; ++k) {
            if (!col[X + k]) continue;
            if (unknownValue(field(*row, col[X + k]))) {
                refuse(std::string("Unknown value of ") + ATOM_TAGS[X + k] + " of atom " + label);
                return std::nullopt;
            }
            valueOf(*row, col[X + k], atom.atomValues[k], atom.atomEsds[k]);
        }
        atom.atomValues[3] = DEFAULT_OCCUPANCY;
        if (col[OCCUPANCY] && !unknownValue(field(*row, col[OCCUPANCY])))
            valueOf(*row, col[OCCUPANCY], atom.atomValues[3], atom.atomEsds[3]);
        const int displacement = col[B_ISO] ? col[B_ISO] : col[U_ISO];
        if (displacement == 0 || unknownValue(field(*row, displacement))) {
            atom.atomValues[4] = DEFAULT_B;
        } else {
            valueOf(*row, displacement, atom.atomValues[4], atom.atomEsds[4]);
            if (!col[B_ISO]) {
                atom.atomValues[4] *= U_TO_B;
                atom.atomEsds[4] *= U_TO_B;
            }
        }
        ++count;
    }
    if (count > 0 && !col[TYPE_SYMBOL]) WriteLogLine("Elements taken from the atom labels");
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
    for (auto row = loop->firstRow; row && !endsLoop(*row) && static_cast<int>(rows.size()) < atomCount;
         row = cif.Next()) {
        AnisoRow a;
        a.label = col[0] ? field(*row, col[0]).substr(0, LABEL_LENGTH) : "X";
        for (int k = 0; k < 6; ++k) {
            if (!col[k + 1]) continue;
            valueOf(*row, col[k + 1], a.beta[k], a.esd[k]);
            const float factor = U_TO_BETA * reciprocal[BETA_AXES[k][0]] * reciprocal[BETA_AXES[k][1]];
            a.beta[k] *= factor;
            a.esd[k] *= factor;
        }
        std::string label = a.label;
        label.resize(LABEL_LENGTH, ' ');
        WriteLogLine(fixed::formatLine("(A4,6F10.5)", label, a.beta));
        rows.push_back(a);
    }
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
    CifFile cif(slot);
    progress("ImportCIF file ready");                                               // 4
    ModelPhase& phase = projectModel().phases[std::clamp(phaseSlot, 1, MAX_PHASES) - 1];
    const FileSymbol symbol = readSymbol(cif, phase);                               // 5
    if (!readCell(cif, phase)) return CIF_IMPORT_REFUSED;                           // 6
    std::array<float, 6> reciprocal{};                                              // 7
    ComputeReciprocalCell(phase.cell, reciprocal);
    progress("ImportCIF cell ready");
    if (rhombohedralAxes(phase)) {                                                  // 8
        ShowMessage("Problem", "Please use rhomohedral in hexagonal setting");
        return CIF_IMPORT_RHOMBOHEDRAL;
    }
    const auto shift = chooseOrigin(cif, symbol, phase.spaceGroup);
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
