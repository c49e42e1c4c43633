/*
 * Writes the coding-of-variables block of the listing: a heading, two tables of atom codewords and
 * the phase-slot codewords. The phase block is driven by constant row tables, where each row's
 * label layout ends in "$", so WriteListingOutput keeps that line open and the value write that
 * follows finishes it. The profile function picks which tables are written and in what order.
 */
#include "engine/input/coding_listing.hpp"

#include <span>
#include <vector>

#include "engine/input/engine_input.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

// One row of the phase codeword block: a label write that keeps the line
// open, then the codewords of its slots (0-based) through the value layout.
struct CodewordRow {
    std::string_view label;
    std::string_view layout;
    // firstSlot and count pick the stretch of the phase codeword array handed to layout; a count
    // of 0 writes the label alone, as for the Voigt subheading, whose label has no "$" and closes
    // its own line.
    int firstSlot;
    int count;
};

constexpr std::string_view SCALE_LABEL = "(/' OVERALL SCALE FACTOR            =',$)";
constexpr std::string_view TEMPERATURE_LABEL = "( ' OVERALL TEMP. FACTOR            =',$)";
constexpr std::string_view CELL_LABEL = "( ' UNIT CELL PARAMETERS            =',$)";
// Six cell codewords: three on the label's line, then a new line indented 34 columns for the other
// three.
constexpr std::string_view CELL_LAYOUT = "(3F8.2/34X,3F8.2)";
constexpr std::string_view ORIENTATION_LABEL = "( ' PREFERRED ORIENTATION PARAMETER =',$)";
constexpr std::string_view ASYMMETRY_LABEL = "( ' ASYMMETRY PARAMETER             =',$)";

// Profile functions 3 and 5: the second orientation slot is labelled halfwidth anisotropy, and the
// Gaussian and Lorentzian rows follow a subheading.
constexpr CodewordRow VOIGT_ROWS[] = {
    {SCALE_LABEL, "(F8.2)", PHASE_SCALE, 1},
    {TEMPERATURE_LABEL, "(F8.2)", PHASE_OVERALL_B, 1},
    {CELL_LABEL, CELL_LAYOUT, PHASE_METRIC_FIRST, 6},
    {ORIENTATION_LABEL, "(F8.2)", PHASE_ORIENTATION_1, 1},
    {"( ' HALFWIDTH ANISOTROPY PARAMETER  =',$)", "(F8.2)", PHASE_ORIENTATION_2, 1},
    {ASYMMETRY_LABEL, "(F8.2)", PHASE_ASYMMETRY, 1},
    {"(' VOIGT PEAK WIDTH/SHAPE : ')", "", 0, 0},
    {"( ' GAUSSIAN COMPONENTS             =',$)", "(3F8.2)", PHASE_U, 3},
    {"( ' LORENTZIAN COMPONENTS           =',$)", "(2F8.2)", PHASE_SHAPE_FIRST, 2},
};

// Written between the other two tables, and only for profile function 6.
constexpr CodewordRow RIGHT_SIDE_ROWS[] = {
    {"(' RIGHT SIDE HALFWIDTH PARAMETERS  =',$)", "(3F8.2)", PHASE_RIGHT_U, 3},
    {"(' RIGHT SIDE PEAK SHAPE PARAMETERS =',$)", "(3F8.2)", PHASE_RIGHT_SHAPE_FIRST, 3},
};

// Every other profile function: both orientation slots share one label and the shape row has three
// slots.
constexpr CodewordRow OTHER_ROWS_BEFORE_RIGHT[] = {
    {SCALE_LABEL, "(F8.2)", PHASE_SCALE, 1},
    {TEMPERATURE_LABEL, "(F8.2)", PHASE_OVERALL_B, 1},
    {"( ' HALFWIDTH PARAMETERS            =',$)", "(3F8.2)", PHASE_U, 3},
    {CELL_LABEL, CELL_LAYOUT, PHASE_METRIC_FIRST, 6},
    {ORIENTATION_LABEL, "(F8.2)", PHASE_ORIENTATION_1, 1},
    {ORIENTATION_LABEL, "(F8.2)", PHASE_ORIENTATION_2, 1},
    {ASYMMETRY_LABEL, "(F8.2)", PHASE_ASYMMETRY, 1},
    {"( ' PEAK SHAPE PARAMETERS           =',$)", "(3F8.2)", PHASE_SHAPE_FIRST, 3},
};

constexpr CodewordRow OTHER_ROWS_AFTER_RIGHT[] = {
    {"( ' STRAIN PARAMETER                =',$)", "(F8.2)", PHASE_FAULT_PROBABILITY, 1},
    {"( ' SIZE PARAMETER                  =',$)", "(F8.2)", PHASE_SIZE, 1},
};

void WriteRows(std::span<const CodewordRow> rows, const std::array<float, PHASE_SLOTS>& codewords) {
    for (const CodewordRow& row : rows) {
        WriteListing(row.label);
        if (row.count > 0)
            WriteListing(row.layout, std::span<const float>(codewords.data() + row.firstSlot,
                                                            static_cast<size_t>(row.count)));
    }
}

}  // namespace

void WriteCodingHeading() {
    WriteListing("(/' ***CODING OF VARIABLES***'/)");
    WriteListing("(' ATOM            X         Y         Z',$)");
    WriteListing("('         B         G')");
}

void WriteAtomCodewords(int first, int count) {
    const AtomTable& t = atomTable();
    std::vector<fixed::Value> rows;
    // Each atom adds its name and five codewords, so the single FormatValues call repeats the
    // layout once per atom, one line each.
    for (int a = first; a < first + count; ++a) {
        const auto& c = t.atomCodeword[a];
        rows.emplace_back(std::string_view(t.atomName[a]));
        for (int j : {ATOM_X, ATOM_Y, ATOM_Z, ATOM_B, ATOM_OCCUPANCY})
            rows.emplace_back(static_cast<double>(c[j]));
    }
    // With count 0 the vector stays empty and no row is written, but the anisotropic heading below
    // still is.
    if (!rows.empty()) WriteListingOutput(fixed::FormatValues("(1X,A4,4X,5F10.2)", rows));

    WriteListing("(/' ATOM           B11       B22       B33',$)");
    WriteListing("(          '       B12       B13       B23')");
    rows.clear();
    for (int a = first; a < first + count; ++a) {
        rows.emplace_back(std::string_view(t.atomName[a]));
        // Every slot from ATOM_BETA_FIRST to the end, six per atom as the layout expects.
        for (int j = ATOM_BETA_FIRST; j < ATOM_SLOTS; ++j)
            rows.emplace_back(static_cast<double>(t.atomCodeword[a][j]));
    }
    if (!rows.empty()) WriteListingOutput(fixed::FormatValues("(1X,A4,4X,6F10.2)", rows));
}

void WritePhaseCodewords(int phase) {
    const auto& codewords = phaseStructure().phaseCodeword[phase];
    const int profile = engineJob().profileFunction;
    if (profile == 3 || profile == 5) {
        WriteRows(VOIGT_ROWS, codewords);
        return;
    }
    WriteRows(OTHER_ROWS_BEFORE_RIGHT, codewords);
    if (profile == 6) WriteRows(RIGHT_SIDE_ROWS, codewords);
    WriteRows(OTHER_ROWS_AFTER_RIGHT, codewords);
}

}  // namespace korvane::engine
