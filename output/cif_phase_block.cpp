// The CIF data block of one phase.
#include "output/cif_phase_block.hpp"

#include <algorithm>
#include <cmath>
#include <vector>
#include <span>

#include "app/base/cell_geometry.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "crystal/elements.hpp"
#include "crystal/symbol_format.hpp"
#include "crystal/symmetry_text.hpp"
#include "output/cif_text.hpp"
#include "output/cif_value_esd.hpp"

namespace korvane {
namespace {

using cif::NameField;
using cif::RealField;

constexpr int CELL_TEXT_LENGTH = 256;
constexpr int SYMBOL_LENGTH = 20;
constexpr float ANISOTROPIC_THRESHOLD = 0.00001f;
constexpr float AVOGADRO_FACTOR = 0.6023f;   // g/cm^3 from atomic mass units per cubic Angstrom
constexpr std::string_view PREFERRED_ORIENTATION_FORMULA =
    "I~corr~ = I~obs~/[P^2^cos^2^\\a + P^-1^sin^2^\\a]^3/2^";
constexpr std::string_view PREFERRED_ORIENTATION_REFERENCE =
    "(Dollase, W. A., 1986, J. Appl. Cryst. 19, 267)";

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
    float x = 0, y = 0, z = 0, occupancy = 0, b = 0;
    std::array<float, 6> beta{};           // 11, 22, 33, 12, 13, 23
    std::array<float, 5> esd{};            // x, y, z, occupancy, B
    std::array<float, 6> betaEsd{};
    std::string_view displacementType = " Uiso";
};

// Phase data of the PHMW record.
struct PhaseSums {
    int operatorCount = 1;
    float mass = 1.0f, absorption = 0.0f, f000 = 0.0f;
};

// The symmetric 3 x 3 matrix of six values in the order 11, 22, 33, 12, 13, 23.
using Matrix3 = std::array<std::array<float, 3>, 3>;
Matrix3 Symmetric(const std::array<float, 6>& v) {
    return {{{v[0], v[3], v[4]}, {v[3], v[1], v[5]}, {v[4], v[5], v[2]}}};
}

void Write(int slot, std::string_view line) { WriteSlotLine(slot, line); }

std::string ValueEsd(float value, float esd, int decimals, int length = VALUE_ESD_FIELD) {
    return cif::Trimmed(FormatValueEsd(value, esd, decimals, length));
}

// Reads the values after the 10-column label field of a labelled record.
template <size_t N>
bool ReadLabelled(std::string_view key, std::array<float, N>& values) {
    std::string line;
    if (!FindRecord(key, line)) return false;
    values.fill(0.0f);
    cif::ReadReals(std::string_view(line).substr(10), values);
    return true;
}

std::string PhaseName(int p) {
    std::string line;
    if (!FindRecord("PHTI", line)) line = cif::IntegerField(p, 10);
    RemoveBlanks(line);
    AdjustLeft(line);
    return cif::Trimmed(line);
}

// "O  1" becomes "O1  ", "Fe 1" "Fe1 ", "O 12" "O12 ".
std::string CleanLabel(std::string label) {
    label.resize(4, ' ');
    const char c1 = label[0], c2 = label[1], c3 = label[2], c4 = label[3];
    if (c2 == ' ' && c3 == ' ') return {c1, c4, ' ', ' '};
    if (c3 == ' ') return {c1, c2, c4, ' '};
    if (c2 == ' ') return {c1, c3, c4, ' '};
    return label;
}

std::string TypeSymbol(const CifExportContext& context, int set) {
    std::string symbol;
    if (context.scatteringSetCount > 0) {
        if (set >= 1 && set <= MAX_CIF_ATOM_TYPES) symbol = context.scatteringSymbols[size_t(set - 1)];
    } else {
        symbol = crystal::GetElementSymbol(set);
    }
    symbol.resize(2, ' ');
    if (symbol == "  ") symbol = " ?";   // keeps the row's column count
    return symbol;
}

void WriteChemical(int slot, float mass) {
    for (std::string_view l : {"_chemical_name_systematic", ";", "?", ";", ""}) Write(slot, l);
    Write(slot, NameField("_chemical_name_common", 32) + "?");
    Write(slot, NameField("_chemical_melting_point", 32) + "?");
    Write(slot, NameField("_chemical_formula_moiety", 32) + "?");
    Write(slot, NameField("_chemical_formula_sum", 32) + "?");
    Write(slot, NameField("_chemical_formula_weight", 32) + RealField(mass, 10, 2));
    Write(slot, "");
    Write(slot, "");
}

void WriteSymmetry(int slot, const std::array<float, 6>& cell, std::string_view spgrData, int operators) {
    std::string name(spgrData);
    RemoveBlanks(name);
    Write(slot, NameField("_symmetry_cell_setting", 34) + "'" +
                    cif::Trimmed(crystal::GetCrystalSystemName(cell)) + "'");
    Write(slot, NameField("_symmetry_space_group_name_H-M", 34) + "'" + cif::Trimmed(name) + "'");
    Write(slot, NameField("_symmetry_int_tables_number", 34) + "?");
    Write(slot, NameField("_symmetry_space_group_name_Hall", 34) + "?");
    Write(slot, "");
    Write(slot, "loop_");
    Write(slot, " _symmetry_equiv_pos_as_xyz");
    std::string symbol(spgrData.substr(0, SYMBOL_LENGTH));
    symbol.resize(SYMBOL_LENGTH, ' ');
    crystal::OperatorTexts texts{};   // texts past the operators of the symbol stay empty
    crystal::FormatSymmetryOperators(symbol, texts);
    const int count = std::min(operators, crystal::MAX_OPERATORS);
    for (int k = 0; k < count; ++k) {
        std::string text = cif::Trimmed(texts[size_t(k)]);
        if (!text.empty()) Write(slot, "  '" + text + "'");
    }
    Write(slot, "");
}

float VolumeEsd(float volume, const std::array<float, 6>& cell, const std::array<float, 6>& esd) {
    float relative = 0.0f;
    for (size_t k = 0; k < 6; ++k)
        if (cell[k] != 0.0f) relative += esd[k] / cell[k];
    return volume * relative;
}

void WriteCell(int slot, const std::array<float, 6>& cell, const std::array<float, 6>& esd, float volume,
               const PhaseSums& sums, float temperature) {
    constexpr std::array<std::string_view, 6> names = {"_cell_length_a", "_cell_length_b",
                                                       "_cell_length_c", "_cell_angle_alpha",
                                                       "_cell_angle_beta", "_cell_angle_gamma"};
    for (size_t k = 0; k < 6; ++k)
        Write(slot, NameField(names[k], 38) + ValueEsd(cell[k], esd[k], 5, CELL_TEXT_LENGTH));
    Write(slot, NameField("_cell_volume", 38) +
                    ValueEsd(volume, VolumeEsd(volume, cell, esd), 3, CELL_TEXT_LENGTH));
    Write(slot, NameField("_cell_formula_units_Z", 35) + cif::IntegerField(sums.operatorCount, 4));
    Write(slot, NameField("_cell_measurement_temperature", 35) + RealField(temperature, 7, 2));
}

void WriteCrystalData(int slot, float orientation, float density, const PhaseSums& sums,
                      const CifExportContext& context) {
    if (orientation != 1.0f) {
        Write(slot, "");
        Write(slot, "_pd_proc_ls_pref_orient_corr");
        Write(slot, ";");
        Write(slot, PREFERRED_ORIENTATION_FORMULA);
        Write(slot, PREFERRED_ORIENTATION_REFERENCE);
        Write(slot, ";");
    }
    Write(slot, NameField("_exptl_crystal_density_meas", 33) + "?");
    Write(slot, NameField("_exptl_crystal_density_diffrn", 33) + RealField(density, 7, 3));
    Write(slot, NameField("_exptl_crystal_density_method", 33) + "?");
    Write(slot, NameField("_exptl_crystal_F_000", 33) + RealField(sums.f000, 7, 1));
    Write(slot, NameField("_exptl_absorpt_coefficient_mu", 33) + RealField(sums.absorption / 10.0f, 7, 2));
    Write(slot, NameField("_exptl_absorpt_correction_type", 33) + "cylinder");
    Write(slot, NameField("_exptl_absorpt_correction_T_min", 33) + RealField(context.transmissionMin, 5, 3));
    Write(slot, NameField("_exptl_absorpt_correction_T_max", 33) + RealField(context.transmissionMax, 5, 3));
    Write(slot, "");
    Write(slot, "");
    Write(slot, "loop_");
    for (std::string_view name : ATOM_SITE_NAMES) Write(slot, NameField("     " + std::string(name), 30));
}

// Pass 1: XYZ, BISO and BETA of each atom. Returns the number of atoms read.
int ReadAtoms(std::vector<CifAtom>& atoms, int count) {
    for (int i = 0; i < count; ++i) {
        std::string line;
        if (!FindRecord("XYZ ", line)) {
            WriteLogLine(cif::IntegerField(i, 5) + " XYZ records read");
            return i;
        }
        AtomRecord record;
        ParseAtomRecord(line, record);
        CifAtom& atom = atoms[size_t(i)];
        atom.label = record.label;
        atom.set = record.type;
        atom.x = record.x;
        atom.y = record.y;
        atom.z = record.z;
        atom.occupancy = record.occupancy;
        atom.b = record.b;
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

void WriteAtomRows(int slot, std::vector<CifAtom>& atoms, int count, const CifExportContext& context) {
    for (int i = 0; i < count; ++i) {
        CifAtom& atom = atoms[size_t(i)];
        const int cd = context.coordinateDecimals, od = context.occupancyDecimals;
        const float u = atom.b * 0.25f / context.twoPiSquared;
        const float uEsd = atom.esd[4] * 0.25f / context.twoPiSquared;
        atom.label = CleanLabel(atom.label);
        Write(slot, atom.label + "  " + ValueEsd(atom.x, atom.esd[0], cd) + "  " +
                        ValueEsd(atom.y, atom.esd[1], cd) + "  " + ValueEsd(atom.z, atom.esd[2], cd) +
                        "  " + ValueEsd(atom.occupancy, atom.esd[3], od) + "  " + ValueEsd(u, uEsd, od) +
                        std::string(atom.displacementType) + "  " + TypeSymbol(context, atom.set));
    }
    for (int k = 0; k < 3; ++k) Write(slot, " ");
}

void WriteAnisotropicLoop(int slot, const std::vector<CifAtom>& atoms, int count,
                          const std::array<float, 3>& recip, const CifExportContext& context) {
    bool any = false;
    for (int i = 0; i < count; ++i)
        for (float b : atoms[size_t(i)].beta) any = any || std::fabs(b) > ANISOTROPIC_THRESHOLD;
    if (!any) return;
    Write(slot, "");
    Write(slot, "loop_");
    for (std::string_view name : ANISOTROPIC_NAMES) Write(slot, NameField("     " + std::string(name), 34));
    // U(ij) = beta(ij) / (2 pi^2 a*_i a*_j), in the order 11, 22, 33, 12, 13, 23.
    constexpr std::array<std::pair<int, int>, 6> axes = {{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};
    for (int i = 0; i < count; ++i) {
        const CifAtom& atom = atoms[size_t(i)];
        if (atom.beta[1] == 0.0f && atom.beta[2] == 0.0f) continue;
        std::string row = atom.label + "    ";
        for (size_t k = 0; k < 6; ++k) {
            float value = atom.beta[k], esd = atom.betaEsd[k];
            if (context.anisotropicAsU) {
                const float factor = context.twoPiSquared * recip[size_t(axes[k].first)] *
                                     recip[size_t(axes[k].second)];
                value /= factor;
                esd /= factor;
            }
            row += ValueEsd(value, esd, context.anisotropicDecimals) + " ";
        }
        Write(slot, row);
    }
    for (int k = 0; k < 3; ++k) Write(slot, " ");
}

}  // namespace

int WriteCifPhaseBlock(const CifExportContext& context, int p) {
    const int slot = context.cifFile;
    Write(slot, "");
    Write(slot, "data_" + PhaseName(p));
    Write(slot, "");

    std::string line;
    int atomCount = MAX_CIF_ATOMS;
    if (FindRecord("PHNA", line)) {
        std::array<int, 1> n{};
        cif::ReadIntegers(line, n);
        atomCount = n[0];
    }
    atomCount = std::clamp(atomCount, 0, MAX_CIF_ATOMS);
    PhaseSums sums;
    if (FindRecord("PHMW", line)) {
        std::array<float, 4> v{};
        cif::ReadReals(line, v);
        sums = PhaseSums{cif::RoundToInt(v[0]), v[1], v[2], v[3]};
    }
    WriteChemical(slot, sums.mass);

    std::array<float, 6> cell{}, cellEsd{};
    if (!FindRecord("CELL", line)) {
        WriteLogLine(" CELL record missing. Program terminated");
        CloseSlot(slot);
        return 1;
    }
    cif::ReadReals(line, cell);
    if (FindRecord("SDCE", line)) cif::ReadReals(line, cellEsd);
    if (!FindRecord("SPGR", line)) {
        WriteLogLine(" SPGR record missing. Program terminated");
        CloseSlot(slot);
        return 1;
    }
    WriteSymmetry(slot, cell, line, sums.operatorCount);

    const float volume = ComputeCellVolume(cell);
    auto sine = [](float degrees) { return std::sin(degrees / DEGREES_PER_RADIAN); };
    auto cosine = [](float degrees) { return std::cos(degrees / DEGREES_PER_RADIAN); };
    const std::array<float, 3> recip = {cell[1] * cell[2] * sine(cell[3]) / volume,
                                        cell[0] * cell[2] * sine(cell[4]) / volume,
                                        cell[0] * cell[1] * sine(cell[5]) / volume};
    const Matrix3 metric = Symmetric({cell[0] * cell[0], cell[1] * cell[1], cell[2] * cell[2],
                                      cell[0] * cell[1] * cosine(cell[5]),
                                      cell[0] * cell[2] * cosine(cell[4]),
                                      cell[1] * cell[2] * cosine(cell[3])});
    WriteCell(slot, cell, cellEsd, volume, sums, context.sampleTemperature);

    std::array<float, 1> orientation = {1.0f};
    if (FindRecord("ASYM", line)) {
        orientation[0] = 0.0f;
        cif::ReadReals(line, orientation);
    }
    WriteCrystalData(slot, orientation[0], sums.mass / (volume * AVOGADRO_FACTOR), sums, context);

    std::vector<CifAtom> atoms(MAX_CIF_ATOMS);
    atomCount = ReadAtoms(atoms, atomCount);
    ReadAtomEsds(atoms, atomCount, metric);
    WriteAtomRows(slot, atoms, atomCount, context);
    WriteAnisotropicLoop(slot, atoms, atomCount, recip, context);
    return 0;
}

}  // namespace korvane
