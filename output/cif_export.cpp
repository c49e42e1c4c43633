// The CIF command, the CIF writer and its global block.
#include "output/cif_export.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_write.hpp"
#include "app/base/phase_counts.hpp"
#include "app/base/program_start.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "output/cif_geometry.hpp"
#include "output/cif_phase_block.hpp"
#include "output/cif_text.hpp"

namespace korvane {
namespace {

using cif::IntegerField;
using cif::NameField;
using cif::RealField;

// Indexed by profile code minus 1, so codes 1 to 9 each pick a name; WriteDiffraction writes '?'
// for any other code.
constexpr int PROFILE_FUNCTIONS = 9;
constexpr std::array<std::string_view, PROFILE_FUNCTIONS> profileFunctionNames = {
    "'pseudo-Voigt'", "'Pearson VII'", "'Voigt'", "'pseudo-Voigt'", "'Voigt'",
    "'split pseudo-Voigt'", "'pseudo-Voigt'", "'pseudo-Voigt'", "'Voigt'"};
constexpr std::array<std::string_view, 4> monochromatorNames = {
    "'none'", "'quartz'", "'graphite'", "'Si(111)'"};
constexpr std::array<std::string_view, 2> mountModeNames = {"'reflection'", "'transmission'"};
constexpr std::array<std::string_view, 3> specimenShapeNames = {
    "'flat_sheet'", "'cylinder'", "'irregular'"};
constexpr std::string_view SCATTERING_SOURCE = "International Tables for Crystallography (Vol. IV)";
constexpr std::string_view PROGRAM_NAME = "'KORVAN, local Rietveld program'";
constexpr std::string_view REDUCTION_PROGRAM_NAME = "'KORMIXA, local program'";

// The specimen data of the SAMP record.
struct Specimen {
    // Defaults kept when there is no SAMP record at all.
    float temperature = 295.0f, unused = 0.0f;
    int monochromator = 1, mountMode = 2, shape = 1;
    float sizeAxial = 10.0f, sizeEquatorial = 10.0f, thickness = 0.1f;
};

// Bound to one file slot; every line of the block goes out through WriteSlotLine.
struct CifWriter {
    int slot;
    void operator()(std::string_view line) const { WriteSlotLine(slot, line); }
    // A data name in its field and a value after it.
    void item(std::string_view name, int width, std::string_view value) const {
        WriteSlotLine(slot, NameField(name, width) + std::string(value));
    }
    // A data name in its field and a text field holding text.
    void textField(std::string_view name, int width, std::string_view text) const {
        // A semicolon-delimited CIF text field, closed by a blank line.
        WriteSlotLine(slot, NameField(name, width));
        WriteSlotLine(slot, ";");
        WriteSlotLine(slot, text);
        WriteSlotLine(slot, ";");
        WriteSlotLine(slot, "");
    }
};

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

// The title as typed (its data as the file holds them, blanks around them
// dropped), "Untitled" without a TITL record.
std::string ReadTitle() {
    std::string line;
    if (!FindRecordLine("TITL", line)) return "Untitled";
    return cif::AsciiText(RecordData(line));
}

void ReadTableOptions(CifExportContext& context) {
    // Defaults for the four TABL values, the values that stand when the record is missing.
    std::array<int, 4> tabl = {4, 1, 4, 1};
    cif::ReadRecordValues("TABL", tabl);
    context.coordinateDecimals = Clamp(tabl[0], 2, 5);
    // Occupancy option 1 or 2 becomes 3 or 4 decimals; out-of-range values are held first, so 5
    // gives 4.
    context.occupancyDecimals = Clamp(tabl[1], 1, 2) + 2;
    context.anisotropicDecimals = Clamp(tabl[2], 2, 5);
    // True only when the option is 2 or more after holding.
    context.anisotropicAsU = Clamp(tabl[3], 1, 2) == 2;
}

// JOBT items 1 to 7; the export uses the profile code, the phase count, the
// background type and the scattering-set count.
std::array<int, 7> ReadJobItems() {
    // Index 1 is the profile code, 2 the phase count, 3 the background type (below 0 means
    // Chebyshev), 5 the scattering-set count.
    std::array<int, 7> jobt = {0, 1, 1, -1, 0, 0, 0};
    cif::ReadRecordValues("JOBT", jobt);
    return jobt;
}

Specimen ReadSpecimen() {
    Specimen s;
    std::array<float, 8> v{};
    // Only a missing record keeps the defaults; any other outcome takes the values read.
    if (cif::ReadRecordValues("SAMP", v) == RecordRead::Missing) return s;
    s.temperature = v[0];
    s.unused = v[1];
    // The codes are rounded and held to their ranges because they index the name arrays: a
    // monochromator value of 7 becomes 4, "'Si(111)'".
    s.monochromator = Clamp(cif::RoundToInt(v[2]), 1, 4);
    s.mountMode = Clamp(cif::RoundToInt(v[3]), 1, 2);
    s.shape = Clamp(cif::RoundToInt(v[4]), 1, 3);
    s.sizeAxial = v[5];
    s.sizeEquatorial = v[6];
    s.thickness = v[7];
    return s;
}

template <size_t N>
std::array<float, N> ReadRealRecord(std::string_view key, std::array<float, N> values) {
    cif::ReadRecordValues(key, values);
    return values;
}

void WriteHeading(const CifWriter& out, std::string_view title) {
    out("data_global");
    out("");
    for (const std::string& line : cif::TextItemLines("_publ_section_title", 23, title)) out(line);
    out("");
    // The author loop is written with '?' placeholders for the name and the address text field.
    for (std::string_view l : {"loop_", "   _publ_author_name", "   _publ_author_address", "?", ";",
                               "?", ";", "", ""})
        out(l);
}

// The atom-type loop of the CNOM records; left out when there are none (a
// project never refined).
void WriteAtomTypes(const CifWriter& out, CifExportContext& context) {
    std::vector<std::string> rows;
    std::string line;
    for (int k = 0; k < MAX_CIF_ATOM_TYPES && PeekRecord("CNOM", line) == 1; ++k) {
        std::array<float, 2> dispersion{};
        cif::ReadRecordValues("CNOM", dispersion, 4);
        // The symbol is the first four characters with blanks removed; its trimmed form goes to
        // the context for the phase blocks, and its first two characters fill both the symbol and
        // the description columns.
        std::string symbol = line.substr(0, 4);
        RemoveBlanks(symbol);
        context.scatteringSymbols[size_t(k)] = cif::Trimmed(symbol);
        std::string two = NameField(cif::AsciiText(symbol.substr(0, 2)), 2);
        rows.push_back("   " + two + " " + two + cif::Separated(RealField(dispersion[0], 8, 4)) +
                       cif::Separated(RealField(dispersion[1], 8, 4)) + " '" + std::string(SCATTERING_SOURCE) +
                       "'");
    }
    // With no CNOM record no atom-type loop is written, not even its header.
    if (rows.empty()) return;
    for (std::string_view l : {"loop_", "   _atom_type_symbol", "   _atom_type_description",
                               "   _atom_type_scat_dispersion_real",
                               "   _atom_type_scat_dispersion_imag", "   _atom_type_scat_source"})
        out(l);
    for (const std::string& row : rows) out(row);
}

void WriteSpecimen(const CifWriter& out, const Specimen& s) {
    out("");
    out.item("_pd_spec_size_axial", 30, RealField(s.sizeAxial, 10, 3));
    out.item("_pd_spec_size_equat", 30, RealField(s.sizeEquatorial, 10, 3));
    out.item("_pd_spec_size_thick", 30, RealField(s.thickness, 10, 3));
    out.item("_pd_spec_mounting", 30, "?");
    // The codes were held to 1 to 2 and 1 to 3 in ReadSpecimen, so these indices are in range.
    out.item("_pd_spec_mount_mode", 30, NameField(mountModeNames[size_t(s.mountMode - 1)], 15));
    out.item("_pd_spec_shape", 30, NameField(specimenShapeNames[size_t(s.shape - 1)], 15));
    out("");
    out.item("_pd_char_particle_morphology", 30, "?");
    out.item("_pd_char_colour", 30, "?");
    out("");
    out.item("_pd_prep_temperature", 30, "?");
    out.item("_pd_prep_cool_rate", 30, "?");
    out.item("_pd_prep_pressure", 30, "?");
    out("");
}

// The points of the measured pattern by its grid in CIF2 (first and last
// angle, step): (last - first) / step + 1; none without a CIF2 record (no run
// yet) or with a grid that holds no point (a calculation without data).
std::optional<int> MeasuredPoints(bool measured, const std::array<float, 6>& range) {
    // The negated test also rejects a NaN step. First 5, last 85 and step 0.02 give 80 / 0.02 + 1
    // = 4001 points.
    if (!measured || !(range[2] > 0.0f) || range[1] < range[0]) return std::nullopt;
    return cif::RoundToInt((range[1] - range[0]) / range[2] + 1.0f);
}

void WriteDiffraction(const CifWriter& out, const Specimen& s, const std::array<float, 6>& range,
                      std::optional<int> measuredPoints, const std::array<int, 7>& jobt) {
    out.item("_diffrn_ambient_temperature", 34, IntegerField(cif::RoundToInt(s.temperature), 4));
    out.item("_diffrn_source", 34, "'sealed X-ray tube'");
    out.item("_diffrn_source_target", 34, "'?'");
    out.item("_diffrn_measurement_device_type", 34, "'?'");
    out.item("_diffrn_detector", 34, "'?'");
    out.item("_diffrn_detector_type", 34, "'?'");
    out.item("_diffrn_radiation_monochromator", 34,
             NameField(monochromatorNames[size_t(s.monochromator - 1)], 15));
    out.textField("_pd_instr_location", 34, " ? ");
    out.textField("_pd_meas_special_details", 34, " ? ");
    out.item("_pd_meas_scan_method", 34, "'step'");
    out.item("_pd_meas_number_of_points", 34, measuredPoints ? IntegerField(*measuredPoints, 5) : "?");
    out.item("_pd_meas_2theta_range_min", 34, RealField(range[0], 10, 3));
    out.item("_pd_meas_2theta_range_max", 34, RealField(range[1], 10, 3));
    out.item("_pd_meas_2theta_range_inc", 34, RealField(range[2], 10, 3));
    // A code outside 1 to 9 writes '?'.
    const int profile = jobt[1];
    std::string_view profileName = profile >= 1 && profile <= PROFILE_FUNCTIONS
                                       ? profileFunctionNames[size_t(profile - 1)]
                                       : std::string_view("'?'");
    out.item("_pd_proc_ls_profile_function", 32, NameField(profileName, 22));
    // The JOBT default of -1 writes 'Chebyshev'.
    out.item("_pd_proc_ls_background_function", 32,
             NameField(jobt[3] < 0 ? "'Chebyshev'" : "'Polynomial'", 15));
    out("");
    out.textField("_pd_proc_ls_special_details", 32, " ? ");
}

// RVAL of phase 1: parameters, observations, reflections, then Rp, Rwp (percent),
// chi^2, Bragg R, restraint R, then the number of restraints.
struct Agreement {
    int parameters = 0;
    float rp = 0.0f, rwp = 0.0f, chiSquared = 0.0f;
    int restraints = 0;
};

Agreement ReadAgreement() {
    // Index 1 defaults to 1; the export takes index 0 for the parameters, 3 to 5 for Rp, Rwp and
    // chi squared, and 8 for the restraints.
    const auto v = ReadRealRecord<9>("RVAL", {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    return Agreement{cif::RoundToInt(v[0]), v[3], v[4], v[5], cif::RoundToInt(v[8])};
}

void WriteRefinement(const CifWriter& out, const Agreement& a, const std::array<float, 6>& range,
                     const std::array<float, 2>& wavelengths, const std::array<float, 4>& shifts) {
    // The R values are stored in percent and written as fractions: Rp 12.5 becomes 0.125.
    const float rp = a.rp / 100.0f, rwp = a.rwp / 100.0f, chi2 = a.chiSquared;
    out.item("_pd_proc_ls_prof_R_factor", 34, RealField(rp, 6, 4));
    out.item("_pd_proc_ls_prof_wR_factor", 34, RealField(rwp, 6, 4));
    // Expected wR is Rwp / sqrt(chi squared): 0.15 with chi squared 2.25 gives 0.1; the item is
    // left out when chi squared is not positive, to avoid dividing by zero.
    if (chi2 > 0.0f) out.item("_pd_proc_ls_prof_wR_expected", 34, RealField(rwp / std::sqrt(chi2), 6, 4));
    out.textField("_refine_special_details", 34, " ? ");
    out.item("_pd_proc_2theta_range_min", 34, RealField(range[3], 10, 3));
    out.item("_pd_proc_2theta_range_max", 34, RealField(range[4], 10, 3));
    out.item("_pd_proc_2theta_range_inc", 34, RealField(range[5], 10, 3));
    out("loop_");
    out.item("     _pd_proc_wavelength", 34, RealField(wavelengths[0], 10, 6) + RealField(wavelengths[1], 10, 6));
    out("");
    out.textField("_pd_proc_info_data_reduction", 34, " ? ");
    out("");
    for (std::string_view l : {"_pd_calibration_special_details", ";", "?", ";", ""}) out(l);
    out.item("_refine_ls_structure_factor_coef", 34, "'Inet'");
    out.item("_refine_ls_matrix_type", 34, "'full'");
    out.item("_refine_ls_weighting_scheme", 34, "'sigma'");
    out.item("_refine_ls_hydrogen_treatment", 34, "'noref'");
    out.item("_refine_ls_extinction_method", 34, "'none'");
    out.item("_refine_ls_extinction_coef", 34, "'?'");
    out.item("_refine_ls_number_parameters", 34, IntegerField(a.parameters, 5));
    out.item("_refine_ls_number_restraints", 34, IntegerField(a.restraints, 5));
    out.item("_refine_ls_number_constraints", 34, "0");
    // Goodness of fit is the square root of chi squared, held to 0 when chi squared is negative.
    out.item("_refine_ls_goodness_of_fit_all", 34, RealField(std::sqrt(std::max(chi2, 0.0f)), 7, 2));
    out.item("_refine_ls_shift/su_max", 34, RealField(std::fabs(shifts[0]), 7, 4));
    out.item("_refine_ls_shift/su_mean", 34, RealField(shifts[1], 7, 4));
    out("");
    out.item("_computing_data_collection", 32, "?");
    out.item("_computing_cell_refinement", 32, PROGRAM_NAME);
    out.item("_computing_data_reduction", 32, REDUCTION_PROGRAM_NAME);
    out.item("_computing_structure_solution", 32, "?");
    out.item("_computing_structure_refinement", 32, PROGRAM_NAME);
    out.item("_computing_molecular_graphics", 32, "?");
    out.item("_computing_publication_material", 32, PROGRAM_NAME);
    out("");
}

// The global block; fills the context for the phase blocks.
void WriteGlobalBlock(const CifWriter& out, CifExportContext& context) {
    // The order of calls is the order of the block in the file; the context fields set along the
    // way (decimals, phase and scattering-set counts, symbols, temperature, transmission range)
    // are read later by the phase blocks.
    WriteHeading(out, ReadTitle());
    ReadTableOptions(context);
    const std::array<int, 7> jobt = ReadJobItems();
    context.phaseCount = jobt[2];
    context.scatteringSetCount = jobt[5];
    WriteAtomTypes(out, context);

    const auto wavelengths = ReadRealRecord<2>("ELAM", {1.54051f, 1.54051f});
    const Specimen specimen = ReadSpecimen();
    context.sampleTemperature = specimen.temperature;
    WriteSpecimen(out, specimen);

    const auto shifts = ReadRealRecord<4>("CIF1", {0.0f, 0.0f, 1.0f, 1.0f});
    context.transmissionMin = shifts[2];
    context.transmissionMax = shifts[3];
    // Entries 0 to 2 are the measured first angle, last angle and step, 3 to 5 the processed ones;
    // a step of 1 is the default.
    std::array<float, 6> range = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    // The point count is written only when CIF2 was fully read.
    const bool measured = cif::ReadRecordValues("CIF2", range) == RecordRead::Read;
    WriteDiffraction(out, specimen, range, MeasuredPoints(measured, range), jobt);

    WriteRefinement(out, ReadAgreement(), range, wavelengths, shifts);
}

}  // namespace

int kv_cif(std::string_view project, std::string_view cifName) {
    // What stands at its name is looked at before anything is read, and held
    // until the file is in place; a CIF stopped anywhere before its end is
    // dropped, the file at its name staying as it was.
    CommandOutputFile cif(CommandOutput::Cif, cifName);
    // A name refused up front returns before any project record is read.
    if (cif.Refused()) return 1;
    if (LoadProjectRecords(TrimRight(project)) < 1) {
        WriteLogLine(" Error opening parfile ");
        return 1;
    }
    auto stop = [] {
        FreeProjectRecords();
        return 1;
    };
    // The phase and atom counts are checked before the file is opened, so a mismatch writes
    // nothing.
    if (!PhaseRecordsMatchCount("no CIF is written") || !AtomRecordsMatchCounts("no CIF is written")) return stop();
    CifExportContext context;
    if (!cif.Open()) {
        WriteLogLine(" Error opening ciffile ");
        return stop();
    }
    context.cifFile = cif.Slot();
    WriteGlobalBlock(CifWriter{context.cifFile}, context);
    // A record found unreadable while writing the global block stops the export, and the partial
    // CIF is dropped.
    if (AnyRecordUnreadable()) return stop();

    // At most MAX_PHASES phase blocks; a count of 0 or less gives none. Each
    // block waits for the geometry of its phase, which follows it.
    CifPhaseBlocks blocks;
    // Phases are numbered from 1, and the count from JOBT is held to MAX_PHASES.
    const int phases = std::min(context.phaseCount, MAX_PHASES);
    for (int p = 1; p <= phases; ++p)
        if (WriteCifPhaseBlock(context, p, blocks) != 0 || AnyRecordUnreadable()) return stop();
    // The records are freed before the geometry is written; WriteCifGeometry gets the project name
    // again and the lines the phase blocks left waiting.
    FreeProjectRecords();
    if (!WriteCifGeometry(project, context.cifFile, blocks.lines)) return 1;
    // Only a geometry written without error and a file put in place give 0.
    return cif.PutInPlace() ? 0 : 1;   // a file not written whole: the log says why
}

void StartCif() {
    WriteLogLine("Starting CIF");
    const std::string name = OpenProjectOutputName(CommandOutput::Cif);
    // A failed export logs the error and opens no editor.
    if (kv_cif(projectFiles().workingCopyFile, name) != 0) {
        WriteLogLine("Error in CIF");
        return;
    }
    OpenInTextEditor(name);
}

}  // namespace korvane
