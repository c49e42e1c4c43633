// The CIF data block of one phase.
#include "output/cif_phase_block.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "app/base/cell_geometry.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/phase_weights.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "crystal/elements.hpp"
#include "crystal/space_group_parser.hpp"
#include "crystal/symbol_format.hpp"
#include "crystal/symbol_record.hpp"
#include "crystal/symmetry_text.hpp"
#include "crystal/tables_settings.hpp"
#include "output/cif_text.hpp"
#include "output/cif_value_esd.hpp"
#include "output/distan_data.hpp"

namespace korvane {
namespace {

using cif::NameField;
using cif::RealField;

constexpr int CELL_TEXT_LENGTH = 256;
constexpr float ANISOTROPIC_THRESHOLD = 0.00001f;
constexpr float AVOGADRO_FACTOR = 0.6023f;   // g/cm^3 from atomic mass units per cubic Angstrom
constexpr std::string_view PREFERRED_ORIENTATION_FORMULA =
    "I~corr~ = I~obs~/[P^2^cos^2^\\a + P^-1^sin^2^\\a]^3/2^";
constexpr std::string_view PREFERRED_ORIENTATION_REFERENCE =
    "(Dollase, W. A., 1986, J. Appl. Cryst. 19, 267)";
constexpr std::string_view CELL_MISSING = " CELL record missing. Program terminated";
constexpr std::string_view SPGR_MISSING = " SPGR record missing. Program terminated";
constexpr std::string_view IMPOSSIBLE_CELL = " Impossible cell (volume not positive). Program terminated";

constexpr std::array<std::string_view, 8> ATOM_SITE_NAMES = {
    "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
    "_atom_site_occupancy", "_atom_site_U_iso_or_equiv", "_atom_site_adp_type",
    "_atom_site_type_symbol"};
constexpr std::array<std::string_view, 7> ANISOTROPIC_NAMES = {
    "_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
    "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
    "_atom_site_aniso_U_23"};

struct CifAtom {
    std::string label;   // 4 characters
    int set = 0;         // scattering-set number
    int siteCount = 1;   // the occupancy is divided by it for the cell content
    float x = 0, y = 0, z = 0, occupancy = 0, b = 0;
    std::array<float, 6> beta{};           // 11, 22, 33, 12, 13, 23
    std::array<float, 5> esd{};            // x, y, z, occupancy, B
    std::array<float, 6> betaEsd{};
    std::string_view displacementType = " Uiso";
};

// Phase data of the PHMW record, present when it holds a run's sums.
struct PhaseSums {
    bool present = false;
    int operatorCount = 1;
    float mass = 1.0f, absorption = 0.0f, f000 = 0.0f;
};

// The content of the cell, element by element, and its mass.
struct CellContent {
    std::map<std::string, float> atoms;   // element symbol -> atoms in the cell
    float mass = 0.0f;                    // atomic mass units
};

// The symmetric 3 x 3 matrix of six values in the order 11, 22, 33, 12, 13, 23.
using Matrix3 = std::array<std::array<float, 3>, 3>;
Matrix3 Symmetric(const std::array<float, 6>& v) {
    return {{{v[0], v[3], v[4]}, {v[3], v[1], v[5]}, {v[4], v[5], v[2]}}};
}

// Appends the lines of one block.
struct BlockWriter {
    std::vector<std::string>& lines;
    void operator()(std::string_view line) const { lines.emplace_back(line); }
    void item(std::string_view name, int width, std::string_view value) const {
        lines.push_back(NameField(name, width) + std::string(value));
    }
};

std::string ValueEsd(float value, float esd, int decimals, int length = VALUE_ESD_FIELD) {
    return cif::Trimmed(FormatValueEsd(value, esd, decimals, length));
}

// Reads the values after the 10-column label field of a labelled record,
// zero where it holds none; false when there is no record.
template <size_t N>
bool ReadLabelled(std::string_view key, std::array<float, N>& values) {
    std::array<float, N> read{};
    if (cif::ReadRecordValues(key, read, 10) == RecordRead::Missing) return false;
    values = read;
    return true;
}

std::string UpperCased(std::string text) {
    UpperCaseText(text);
    return text;
}

// The PHTI title without blanks, or the phase number; cut to the length a
// block name may have, and made unique with the phase number where another
// block has that name.
std::string PhaseBlockName(int p, std::vector<std::string>& takenNames) {
    std::string line;
    if (!FindRecord("PHTI", line)) line = std::to_string(p);
    std::string base = cif::BlockName(line);
    if (base.empty()) base = std::to_string(p);
    auto taken = [&](const std::string& name) {
        return std::find(takenNames.begin(), takenNames.end(), UpperCased(name)) != takenNames.end();
    };
    std::string name = base;
    for (int k = 1; taken(name); ++k) {
        const std::string suffix = "_" + std::to_string(p) + (k > 1 ? "_" + std::to_string(k) : "");
        name = base.substr(0, size_t(cif::MAX_BLOCK_NAME) - suffix.size()) + suffix;
    }
    takenNames.push_back(UpperCased(name));
    return name;
}

std::string TypeSymbol(const CifExportContext& context, int set) {
    std::string symbol;
    if (context.scatteringSetCount > 0) {
        if (set >= 1 && set <= MAX_CIF_ATOM_TYPES) symbol = context.scatteringSymbols[size_t(set - 1)];
    } else {
        symbol = crystal::GetElementSymbol(set);
    }
    symbol = cif::AsciiText(symbol.substr(0, std::min<size_t>(symbol.size(), 2)));
    symbol.resize(2, ' ');
    if (symbol == "  ") symbol = " ?";   // keeps the row's column count
    return symbol;
}

// Occupancy / site count x operator count of every atom, by the element of
// its scattering set, as the engine sums the cell mass of PHMW.
CellContent ComputeCellContent(const std::vector<CifAtom>& atoms, int count, int operators,
                               const CifExportContext& context) {
    CellContent content;
    for (int i = 0; i < count; ++i) {
        const CifAtom& atom = atoms[size_t(i)];
        const std::string symbol = TypeSymbol(context, atom.set);
        const int z = crystal::GetElementNumber(symbol);
        if (z < 1) continue;
        const float n = atom.occupancy / float(std::max(atom.siteCount, 1)) * float(operators);
        content.mass += n * crystal::GetAtomicWeight(z);
        if (n > 0.0f) content.atoms[cif::Trimmed(symbol)] += n;
    }
    return content;
}

// An atom count of the formula: a whole number as such (1 left out), else
// up to three decimals.
std::string CountText(float n) {
    const float whole = std::round(n);
    if (std::fabs(n - whole) < 0.0005f) return whole == 1.0f ? "" : std::to_string(int(whole));
    std::string text = RealField(n, 12, 3);
    AdjustLeft(text);
    text = cif::Trimmed(text);
    while (text.back() == '0') text.pop_back();
    return text;
}

// "'C4 Si4'": carbon first, then hydrogen, then the others in alphabetical
// order; "?" for a cell without atoms of known elements.
std::string FormulaSum(const CellContent& content) {
    std::vector<std::string> order;
    for (const char* first : {"C", "H"})
        if (content.atoms.count(first)) order.push_back(first);
    for (const auto& [symbol, n] : content.atoms)
        if (symbol != "C" && symbol != "H") order.push_back(symbol);
    if (order.empty()) return "?";
    std::string formula;
    for (const std::string& symbol : order)
        formula += (formula.empty() ? "" : " ") + symbol + CountText(content.atoms.at(symbol));
    return "'" + formula + "'";
}

// The mass of the cell as a formula weight, "?" when nothing gives one.
std::string MassText(bool known, float mass) { return known ? RealField(mass, 10, 2) : "?"; }

void WriteChemical(const BlockWriter& out, const std::string& formula, const std::string& weight) {
    for (std::string_view l : {"_chemical_name_systematic", ";", "?", ";", ""}) out(l);
    out.item("_chemical_name_common", 32, "?");
    out.item("_chemical_melting_point", 32, "?");
    out.item("_chemical_formula_moiety", 32, "?");
    out.item("_chemical_formula_sum", 32, formula);
    out.item("_chemical_formula_weight", 32, weight);
    out("");
    out("");
}

// The operators of the symbol as every reader reads the SPGR record (the
// run's), at the origin of the International Tables: for a setting the
// program builds at another origin they and the coordinates are moved by the
// shift, so that readers that go by the symbol and readers that go by the
// operators agree.
struct PhaseSymmetry {
    std::string name;     // the symbol as typed, note left out, without blanks
    std::string symbol;   // as read: upper case, the cubic bar 3 normalised
    int count = 0;
    crystal::OperatorList operators{};
    std::array<float, 3> shift{};   // x(program) - x(written)
};

// False (reported, naming SPGR) when the record does not read.
bool GenerateSymmetry(std::string_view spgrData, PhaseSymmetry& s) {
    const crystal::SymbolRecord record = crystal::ReadSymbolRecord(spgrData);
    if (record.status != crystal::SymbolRecordStatus::Read) {
        NoteUnreadableRecord("SPGR", spgrData, record.refusal);
        return false;
    }
    s.name = record.name;
    s.symbol = record.symbol;
    crystal::NormaliseCubicSymbol(s.symbol);
    s.count = record.operatorCount;
    s.operators = record.operators;
    if (const auto shift = crystal::StoredSymbolOriginShift(s.symbol)) {
        s.shift = *shift;
        for (int k = 0; k < std::clamp(s.count, 0, crystal::MAX_OPERATORS); ++k)
            s.operators[size_t(k)] = crystal::AtTablesOrigin(s.operators[size_t(k)], s.shift);
    }
    return true;
}

void WriteSymmetry(const BlockWriter& out, const std::array<float, 6>& cell, const PhaseSymmetry& symmetry) {
    out.item("_symmetry_cell_setting", 34, "'" + cif::Trimmed(crystal::GetCrystalSystemName(cell)) + "'");
    for (const std::string& line :
         cif::TextItemLines("_symmetry_space_group_name_H-M", 34, cif::AsciiText(cif::Trimmed(symmetry.name))))
        out(line);
    out.item("_space_group_name_H-M_alt", 34,
             "'" + crystal::StandardSpaceGroupName(symmetry.symbol, symmetry.count, symmetry.operators) + "'");
    out.item("_symmetry_int_tables_number", 34, "?");
    out.item("_symmetry_space_group_name_Hall", 34, "?");
    out("");
    out("loop_");
    out(" _symmetry_equiv_pos_as_xyz");
    static crystal::OperatorTexts texts;
    const int count = std::clamp(symmetry.count, 0, crystal::MAX_OPERATORS);
    crystal::FormatOperatorTexts(count, symmetry.operators, texts);
    if (count == 0) out("  'x,y,z'");
    for (int k = 0; k < count; ++k) out("  '" + cif::Trimmed(texts[size_t(k)]) + "'");
    out("");
}

float VolumeEsd(float volume, const std::array<float, 6>& cell, const std::array<float, 6>& esd) {
    float relative = 0.0f;
    for (size_t k = 0; k < 6; ++k)
        if (cell[k] != 0.0f) relative += esd[k] / cell[k];
    return volume * relative;
}

// The cell and its volume; Z is 1, the formula being the cell content.
void WriteCell(const BlockWriter& out, const std::array<float, 6>& cell, const std::array<float, 6>& esd,
               float volume, float temperature) {
    constexpr std::array<std::string_view, 6> names = {"_cell_length_a", "_cell_length_b",
                                                       "_cell_length_c", "_cell_angle_alpha",
                                                       "_cell_angle_beta", "_cell_angle_gamma"};
    for (size_t k = 0; k < 6; ++k) out.item(names[k], 38, ValueEsd(cell[k], esd[k], 5, CELL_TEXT_LENGTH));
    out.item("_cell_volume", 38, ValueEsd(volume, VolumeEsd(volume, cell, esd), 3, CELL_TEXT_LENGTH));
    out.item("_cell_formula_units_Z", 35, cif::IntegerField(1, 4));
    out.item("_cell_measurement_temperature", 35, RealField(temperature, 7, 2));
}

// Density, F(000) and absorption; without a run's PHMW sums the density
// comes from the cell content, and F(000) and mu are not known.
void WriteCrystalData(const BlockWriter& out, float orientation, const std::string& density,
                      const PhaseSums& sums, const CifExportContext& context) {
    if (orientation != 1.0f) {
        out("");
        out("_pd_proc_ls_pref_orient_corr");
        out(";");
        out(PREFERRED_ORIENTATION_FORMULA);
        out(PREFERRED_ORIENTATION_REFERENCE);
        out(";");
    }
    out.item("_exptl_crystal_density_meas", 33, "?");
    out.item("_exptl_crystal_density_diffrn", 33, density);
    out.item("_exptl_crystal_density_method", 33, "?");
    out.item("_exptl_crystal_F_000", 33, sums.present ? RealField(sums.f000, 7, 1) : "?");
    out.item("_exptl_absorpt_coefficient_mu", 33, sums.present ? RealField(sums.absorption / 10.0f, 7, 2) : "?");
    out.item("_exptl_absorpt_correction_type", 33, "cylinder");
    out.item("_exptl_absorpt_correction_T_min", 33, RealField(context.transmissionMin, 5, 3));
    out.item("_exptl_absorpt_correction_T_max", 33, RealField(context.transmissionMax, 5, 3));
    out("");
    out("");
}

// Pass 1: XYZ, BISO and BETA of each atom. Returns the number of atoms read.
int ReadAtoms(std::vector<CifAtom>& atoms, int count) {
    for (int i = 0; i < count; ++i) {
        AtomRecord record;
        const RecordRead read =
            ReadRecordWith("XYZ ", [&](const std::string& data) { return ParseAtomRecord(data, record); });
        if (read == RecordRead::Missing) {
            WriteLogLine(cif::IntegerField(i, 5) + " XYZ records read");
            return i;
        }
        CifAtom& atom = atoms[size_t(i)];
        atom.label = record.label;
        atom.set = record.type;
        atom.x = record.x;
        atom.y = record.y;
        atom.z = record.z;
        atom.occupancy = record.occupancy;
        atom.b = record.b;
        atom.siteCount = std::max(record.flags[0], 1);
        std::array<float, 1> biso{};
        if (ReadLabelled("BISO", biso)) atom.b = biso[0];
        ReadLabelled("BETA", atom.beta);
    }
    return count;
}

// Pass 2: SDXY, SDBI and SDBE of each atom, and the isotropic equivalent of
// the anisotropic ones.
void ReadAtomEsds(std::vector<CifAtom>& atoms, int count, const Matrix3& metric) {
    for (int i = 0; i < count; ++i) {
        CifAtom& atom = atoms[size_t(i)];
        ReadLabelled("SDXY", atom.esd);
        std::array<float, 1> sdbi{};
        if (ReadLabelled("SDBI", sdbi)) atom.esd[4] = sdbi[0];
        ReadLabelled("SDBE", atom.betaEsd);
        if (atom.beta[0] == 0.0f || atom.beta[1] == 0.0f) continue;
        const Matrix3 beta = Symmetric(atom.beta), sigma = Symmetric(atom.betaEsd);
        float trace = 0.0f, sum = 0.0f;
        for (size_t r = 0; r < 3; ++r)
            for (size_t k = 0; k < 3; ++k) {
                trace += beta[r][k] * metric[k][r];
                const float t = sigma[r][k] * metric[k][r];
                sum += t * t;
            }
        atom.b += 4.0f / 3.0f * trace;
        const float e = 4.0f / 3.0f * std::sqrt(sum);
        atom.esd[4] = std::sqrt(atom.esd[4] * atom.esd[4] + e * e);
        atom.displacementType = " Uani";
    }
}

// An atom's label as the first column of the atom loops: its word padded to
// the four columns of a label.
std::string LabelColumn(const std::string& label) {
    std::string word = cif::LabelWord(label);
    word.resize(std::max<size_t>(word.size(), 4), ' ');
    return word;
}

// The atom-site loop; left out for a phase without atoms.
void WriteAtomSites(const BlockWriter& out, std::vector<CifAtom>& atoms, int count,
                    const CifExportContext& context) {
    if (count > 0) {
        out("loop_");
        for (std::string_view name : ATOM_SITE_NAMES) out(NameField("     " + std::string(name), 30));
    }
    for (int i = 0; i < count; ++i) {
        CifAtom& atom = atoms[size_t(i)];
        const int cd = context.coordinateDecimals, od = context.occupancyDecimals;
        const float u = atom.b * 0.25f / context.twoPiSquared;
        const float uEsd = atom.esd[4] * 0.25f / context.twoPiSquared;
        atom.label = cif::CleanLabel(atom.label);
        out(LabelColumn(atom.label) + "  " + ValueEsd(atom.x, atom.esd[0], cd) + "  " + ValueEsd(atom.y, atom.esd[1], cd) +
            "  " + ValueEsd(atom.z, atom.esd[2], cd) + "  " + ValueEsd(atom.occupancy, atom.esd[3], od) + "  " +
            ValueEsd(u, uEsd, od) + std::string(atom.displacementType) + "  " + TypeSymbol(context, atom.set));
    }
    for (int k = 0; k < 3; ++k) out(" ");
}

// The anisotropic loop, always as U(ij) = beta(ij) / (2 pi^2 a*_i a*_j); left
// out when no atom has a beta or every row would be skipped.
void WriteAnisotropicLoop(const BlockWriter& out, const std::vector<CifAtom>& atoms, int count,
                          const std::array<float, 3>& recip, const CifExportContext& context) {
    bool any = false;
    for (int i = 0; i < count; ++i)
        for (float b : atoms[size_t(i)].beta) any = any || std::fabs(b) > ANISOTROPIC_THRESHOLD;
    if (!any) return;
    constexpr std::array<std::pair<int, int>, 6> axes = {{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i) {
        const CifAtom& atom = atoms[size_t(i)];
        if (atom.beta[1] == 0.0f && atom.beta[2] == 0.0f) continue;
        std::string row = LabelColumn(atom.label) + "    ";
        for (size_t k = 0; k < 6; ++k) {
            const float factor =
                context.twoPiSquared * recip[size_t(axes[k].first)] * recip[size_t(axes[k].second)];
            row += ValueEsd(atom.beta[k] / factor, atom.betaEsd[k] / factor, context.anisotropicDecimals) + " ";
        }
        rows.push_back(row);
    }
    if (rows.empty()) return;
    out("");
    out("loop_");
    for (std::string_view name : ANISOTROPIC_NAMES) out(NameField("     " + std::string(name), 34));
    for (const std::string& row : rows) out(row);
    for (int k = 0; k < 3; ++k) out(" ");
}

// The chemical lines of a block that stops: from PHMW, or unknown.
int StopPhaseBlock(const BlockWriter& out, const PhaseSums& sums, std::string_view logLine) {
    WriteChemical(out, "?", MassText(sums.present, sums.mass));
    WriteLogLine(logLine);
    return 1;
}

}  // namespace

int WriteCifPhaseBlock(const CifExportContext& context, int p, CifPhaseBlocks& blocks) {
    blocks.lines.emplace_back();
    const BlockWriter out{blocks.lines.back()};
    out("");
    out("data_" + PhaseBlockName(p, blocks.takenNames));
    out("");

    int atomCount = MAX_CIF_ATOMS;
    std::array<int, 1> n{};
    if (cif::ReadRecordValues("PHNA", n) != RecordRead::Missing) atomCount = n[0];
    atomCount = std::clamp(atomCount, 0, MAX_CIF_ATOMS);
    PhaseSums sums;
    if (const std::optional<PhaseWeights> w = ReadRunSums())
        sums = PhaseSums{true, w->operatorCount, w->cellMass, w->absorption, w->f000};

    std::array<float, 6> cell{}, cellEsd{};
    const RecordRead cellRead = ReadCellRecord(cell);
    if (cellRead == RecordRead::Unreadable) return 1;
    if (cellRead == RecordRead::Missing) return StopPhaseBlock(out, sums, CELL_MISSING);
    cif::ReadRecordValues("SDCE", cellEsd);
    std::string spgrData;
    if (!FindRecord("SPGR", spgrData)) return StopPhaseBlock(out, sums, SPGR_MISSING);
    const float volume = ComputeCellVolume(cell);
    if (!IsPossibleCellVolume(volume)) return StopPhaseBlock(out, sums, IMPOSSIBLE_CELL);

    auto sine = [](float degrees) { return std::sin(degrees / DEGREES_PER_RADIAN); };
    auto cosine = [](float degrees) { return std::cos(degrees / DEGREES_PER_RADIAN); };
    const std::array<float, 3> recip = {cell[1] * cell[2] * sine(cell[3]) / volume,
                                        cell[0] * cell[2] * sine(cell[4]) / volume,
                                        cell[0] * cell[1] * sine(cell[5]) / volume};
    const Matrix3 metric = Symmetric({cell[0] * cell[0], cell[1] * cell[1], cell[2] * cell[2],
                                      cell[0] * cell[1] * cosine(cell[5]),
                                      cell[0] * cell[2] * cosine(cell[4]),
                                      cell[1] * cell[2] * cosine(cell[3])});
    PhaseSymmetry symmetry;
    if (!GenerateSymmetry(spgrData, symmetry)) return 1;

    std::vector<CifAtom> atoms(MAX_CIF_ATOMS);
    atomCount = ReadAtoms(atoms, atomCount);
    for (int i = 0; i < atomCount; ++i) {
        atoms[size_t(i)].x -= symmetry.shift[0];
        atoms[size_t(i)].y -= symmetry.shift[1];
        atoms[size_t(i)].z -= symmetry.shift[2];
    }
    ReadAtomEsds(atoms, atomCount, metric);

    // The formula is the cell content (Z = 1); its weight the PHMW cell mass,
    // or the same sum over the atoms read here.
    const CellContent content = ComputeCellContent(atoms, atomCount, symmetry.count, context);
    const bool massKnown = sums.present || content.mass > 0.0f;
    const float mass = sums.present ? sums.mass : content.mass;
    WriteChemical(out, FormulaSum(content), MassText(massKnown, mass));
    WriteSymmetry(out, cell, symmetry);
    WriteCell(out, cell, cellEsd, volume, context.sampleTemperature);

    std::array<float, 1> orientation = {1.0f};
    ReadRecordWith("ASYM", [&](const std::string& data) {
        orientation[0] = 0.0f;
        return cif::ReadReals(data, orientation) != cif::NOT_NUMBERS;
    });
    const std::string density = massKnown ? RealField(mass / (volume * AVOGADRO_FACTOR), 7, 3) : "?";
    WriteCrystalData(out, orientation[0], density, sums, context);
    WriteAtomSites(out, atoms, atomCount, context);
    WriteAnisotropicLoop(out, atoms, atomCount, recip, context);
    return 0;
}

}  // namespace korvane
