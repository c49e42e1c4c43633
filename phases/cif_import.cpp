// The CIF reader: single items searched from the top of the file, the atom
// loop and the aniso loop read one row a line.
#include "phases/cif_import.hpp"

#include <algorithm>
#include <array>
#include <cmath>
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
#include "editors/project_model.hpp"

namespace korvane {
namespace {

constexpr int LINE_LENGTH = 256;
constexpr float DEFAULT_B = 3.0f;
constexpr float ANISOTROPY_THRESHOLD = 1e-6f;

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

void progress(std::string_view text) {
    if (preferences().debugMode) ShowMessage("Progress", text);
}

bool contains(const std::string& line, std::string_view text) { return line.find(text) != std::string::npos; }

// The CIF file, read line by line as 256 columns.
class CifFile {
public:
    explicit CifFile(int slot) : slot_(slot) {}
    std::optional<std::string> Next() {
        std::string line;
        if (!ReadSlotLine(slot_, line)) return std::nullopt;
        line.resize(LINE_LENGTH, ' ');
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
    // From the top: the line after the first "loop_" line whose next line
    // contains header; that next line is returned. nullopt at the end.
    std::optional<std::string> FindLoop(std::string_view header) {
        Rewind();
        while (auto line = Next()) {
            if (!contains(*line, "loop_")) continue;
            auto first = Next();
            if (!first) return std::nullopt;
            if (contains(*first, header)) return first;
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

// Reads the header columns after the first header line of a loop; returns
// the first row, or nullopt when the file ends inside the header.
template <size_t N>
std::optional<std::string> readHeader(CifFile& cif, std::string first, std::string_view header,
                                      const std::array<const char*, N>& tags, std::array<int, N>& columns) {
    columns.fill(0);
    int column = 0;
    std::optional<std::string> line = std::move(first);
    while (line && contains(*line, header)) {
        ++column;
        for (size_t t = 0; t < N; ++t)
            if (contains(*line, tags[t])) columns[t] = column;
        line = cif.Next();
    }
    return line;
}

int firstFreeAtom(int phaseSlot) {
    if (phaseSlot <= 1) return 0;
    int sum = 0;
    for (int p = 0; p < std::min(jobControls().phaseCount, MAX_PHASES); ++p)
        sum += projectModel().phases[p].phaseAtomCount;
    return sum;
}

void readSymbol(CifFile& cif, ModelPhase& phase) {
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
            RemoveBlanks(symbol);
            symbol = std::string(TrimRight(symbol));
            stage();
            crystal::FormatSpaceGroupSymbol(symbol);
            symbol = std::string(TrimRight(symbol));
            stage();
        }
    }
    phase.spaceGroup = symbol.substr(0, std::min<size_t>(symbol.size(), SPACE_GROUP_LENGTH));
}

void readCell(CifFile& cif, ModelPhase& phase) {
    phase.cell = {10, 10, 10, 90, 90, 90};
    phase.cellEsds = {};
    for (size_t i = 0; i < CELL_ITEMS.size(); ++i) {
        auto line = cif.FindItem(CELL_ITEMS[i].tag);
        if (!line) {
            WriteLogLine(CELL_ITEMS[i].notFound);
            continue;
        }
        std::string rest = line->substr(line->find(CELL_ITEMS[i].marker) + std::string_view(CELL_ITEMS[i].marker).size());
        ParseValueEsd(rest, phase.cell[i], phase.cellEsds[i]);
    }
}

bool rhombohedralAxes(const ModelPhase& phase) {
    std::string symbol = phase.spaceGroup;
    const int laue = static_cast<int>(crystal::GetLaueClass(symbol));
    const auto& c = phase.cell;
    return (laue == 7 || laue == 10) && c[1] == c[0] && c[2] == c[0] && c[4] == c[3] && c[5] == c[3];
}

int elementOf(const std::string& word) {
    if (word.empty()) return 1;
    std::string symbol = word.substr(0, 2);
    symbol.resize(2, ' ');
    if (!std::isalpha(static_cast<unsigned char>(symbol[1]))) symbol[1] = ' ';
    const int z = crystal::GetElementNumber(symbol);
    return z == 0 ? 1 : z;
}

// Reads the atom loop into the slots from `first`; returns the number of rows read.
int readAtoms(CifFile& cif, int first) {
    auto start = cif.FindLoop("_atom_site");
    if (!start) {
        WriteLogLine("Atomic parameters not found");
        return 0;
    }
    std::array<int, ATOM_COLUMNS> col{};
    auto row = readHeader(cif, *start, "_atom_site", ATOM_TAGS, col);
    progress("ImportCIF atoms localized");
    ProjectModel& model = projectModel();
    int count = 0;
    for (; row && !endsLoop(*row); row = cif.Next()) {
        if (first + count >= MAX_ATOMS) {
            WriteLogLine(" Too many atoms: the CIF atoms after the 500th atom are left out");
            break;
        }
        ModelAtom& atom = model.atoms[first + count];
        atom.atomValues = {};   // flags and codewords stay as the caller set them
        atom.atomEsds = {};
        atom.atomLabel = col[LABEL] ? field(*row, col[LABEL]).substr(0, LABEL_LENGTH) : "X";
        atom.atomType = col[TYPE_SYMBOL] ? elementOf(field(*row, col[TYPE_SYMBOL])) : 1;
        for (int k = 0; k < 3; ++k)
            if (col[X + k]) valueOf(*row, col[X + k], atom.atomValues[k], atom.atomEsds[k]);
        atom.atomValues[3] = 1.0f;
        if (col[OCCUPANCY]) valueOf(*row, col[OCCUPANCY], atom.atomValues[3], atom.atomEsds[3]);
        if (col[B_ISO]) {
            valueOf(*row, col[B_ISO], atom.atomValues[4], atom.atomEsds[4]);
        } else if (col[U_ISO]) {
            valueOf(*row, col[U_ISO], atom.atomValues[4], atom.atomEsds[4]);
            atom.atomValues[4] *= U_TO_B;
            atom.atomEsds[4] *= U_TO_B;
        } else {
            atom.atomValues[4] = DEFAULT_B;
        }
        ++count;
    }
    return count;
}

struct AnisoRow {
    std::string label;
    std::array<float, 6> beta{}, esd{};
};

std::vector<AnisoRow> readAniso(CifFile& cif, int atomCount, const std::array<float, 6>& reciprocal) {
    std::vector<AnisoRow> rows;
    auto start = cif.FindLoop("_atom_site_aniso");
    if (!start) {
        WriteLogLine("Thermal parameters not found");
        progress("ImportCIF no aniso");
        return rows;
    }
    std::array<int, 7> col{};
    auto row = readHeader(cif, *start, "_atom_site_aniso", ANISO_TAGS, col);
    WriteLogLine(fixed::formatLine("(7I5)", col));
    for (; row && !endsLoop(*row) && static_cast<int>(rows.size()) < atomCount; row = cif.Next()) {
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
    readSymbol(cif, phase);                                                         // 5
    readCell(cif, phase);                                                           // 6
    std::array<float, 6> reciprocal{};                                              // 7
    ComputeReciprocalCell(phase.cell, reciprocal);
    progress("ImportCIF cell ready");
    if (rhombohedralAxes(phase)) {                                                  // 8
        ShowMessage("Problem", "Please use rhomohedral in hexagonal setting");
        return CIF_IMPORT_RHOMBOHEDRAL;
    }
    const int count = readAtoms(cif, first);                                        // 9, 10
    phase.phaseAtomCount = count;
    cif.Rewind();                                                                   // 11
    progress("ImportCIF coordinates ready");
    std::vector<AnisoRow> aniso = readAniso(cif, count, reciprocal);                // 12, 13
    matchAniso(first, count, aniso);                                                // 14
    setPhaseValues(phase);                                                          // 15
    projectModel().totalAtomCount = first + count;
    jobControls().phaseCount = phaseSlot;
    guard.release();                                                                // 16
    CloseSlot(slot);
    progress("ImportCIF done");
    return CIF_IMPORT_OK;
}

}  // namespace korvane
