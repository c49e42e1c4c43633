// The CIF items behind an imported phase's record values.
#include "phases/cif_items.hpp"

#include <array>
#include <vector>

#include "app/base/record_lines.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "editors/record_values.hpp"

namespace korvane {
namespace {

// Indexed by the value's position in a CELL or SDCE record, 0 to 5: the three edges, then alpha,
// beta and gamma.
constexpr std::array<std::string_view, 6> CELL_ITEMS = {"_cell_length_a",   "_cell_length_b",  "_cell_length_c",
                                                        "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
// Indexed by an XYZ value's position less the label and type fields. The last entry names both
// forms because the file may give the isotropic term as U or B.
constexpr std::array<std::string_view, 5> ATOM_ITEMS = {
    "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy",
    "_atom_site_U_iso_or_equiv (or B)"};
// Indexed by a BETA value's position less the label field, in the order 11, 22, 33, 12, 13, 23.
// Each item may come as U, B or beta.
constexpr std::array<std::string_view, 6> ANISO_ITEMS = {
    "_atom_site_aniso_U_11 (or B, beta)", "_atom_site_aniso_U_22 (or B, beta)", "_atom_site_aniso_U_33 (or B, beta)",
    "_atom_site_aniso_U_12 (or B, beta)", "_atom_site_aniso_U_13 (or B, beta)", "_atom_site_aniso_U_23 (or B, beta)"};

// Out-of-range indexes give an empty item name. For example, XYZ index 0 (the label) becomes -2.
template <size_t N>
std::string ItemAt(const std::array<std::string_view, N>& items, int index) {
    return index >= 0 && size_t(index) < N ? std::string(items[size_t(index)]) : std::string();
}

// Gives exactly LABEL_LENGTH characters: trailing blanks are trimmed, the label is cut to
// LABEL_LENGTH, then blank-padded. This lets it compare equal to the label field of a written
// record line.
std::string Label4(const std::string& label) {
    std::string field(TrimRight(label).substr(0, LABEL_LENGTH));
    field.resize(LABEL_LENGTH, ' ');
    return field;
}

// The fields of a record's values as a reader takes them: the texts between
// blanks and commas.
std::vector<std::string> Fields(std::string_view text) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : text) {
        if (c != ' ' && c != ',') {
            field += c;
        } else if (!field.empty()) {
            fields.push_back(field);
            field.clear();
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

}  // namespace

// Lines whose key the lookup does not find are skipped. Only the first line that fails is
// reported.
std::string RecordsReadBackRefusal(std::string_view file, std::span<const std::string> lines) {
    constexpr size_t LABEL_FIELD = 10;
    for (const std::string& line : lines) {
        const std::string key = RecordKey(line);
        std::string read;
        if (!FindRecordValuesInText(line, key, read)) continue;
        // The label is written in the first columns of the label field, the
        // values after it; the lookup hands out the label field, values after it.
        const bool labelled = IsLabelKey(key);
        // The label field starts after the first ten columns. Padding to LABEL_FIELD keeps both
        // the label cut and the later substr within the string.
        std::string written = line.size() > 10 ? line.substr(10) : std::string();
        written.resize(std::max(written.size(), LABEL_FIELD), ' ');
        const std::string label = labelled ? written.substr(0, LABEL_LENGTH) : std::string();
        const std::string what = "The " + std::string(TrimRight(key)) + " record written for " +
                                 std::string(TrimRight(file));
        // A label the lookup cuts short also compares unequal here, because the read text is
        // shorter than LABEL_LENGTH.
        if (labelled && read.substr(0, LABEL_LENGTH) != label)
            return what + " reads back with the label '" + Trimmed(read.substr(0, LABEL_LENGTH)) + "', not '" +
                   Trimmed(label) + "'";
        const std::string values = read.substr(labelled ? LABEL_FIELD : 0);
        // Field lists are compared rather than raw text. Differences in spacing pass; values split
        // or joined differently by the reader do not.
        if (Fields(values) != Fields(written.substr(label.size())))
            return what + (labelled ? " of " + Trimmed(label) : "") +
                   " does not read back as written: " + Trimmed(values);
    }
    return std::string();
}

std::string CifItemOfRecordValue(std::string_view key, int index) {
    if (key == "CELL" || key == "SDCE") return ItemAt(CELL_ITEMS, index);
    // XYZ values start after the label and type fields (offset 2). SDXY values start after one
    // field (offset 1). "XYZ " is accepted with its trailing blank.
    if (key == "XYZ" || key == "XYZ " || key == "SDXY") return ItemAt(ATOM_ITEMS, index - (key == "SDXY" ? 1 : 2));
    if (key == "BETA" || key == "SDBE") return ItemAt(ANISO_ITEMS, index - 1);
    // An unknown key names itself in the message.
    return std::string(key);
}

std::string CifValueRefusal(std::string_view file, std::string_view key, std::string_view label,
                            const fixed::RecordText& record) {
    const std::string_view trimmedKey = TrimRight(key);
    const bool esd = trimmedKey.substr(0, 2) == "SD";
    std::string text = "The " + std::string(esd ? "e.s.d. of " : "value of ") +
                       CifItemOfRecordValue(trimmedKey, record.lostValue);
    if (!TrimRight(label).empty()) text += " of " + std::string(TrimRight(label));
    char number[40];
    // %.8G prints at most eight significant digits and switches to exponent form for very large or
    // very small magnitudes.
    std::snprintf(number, sizeof number, "%.8G", record.lost);
    text += " in " + std::string(TrimRight(file)) + ", " + number + ", does not fit the " +
            std::to_string(record.lostWidth) + " columns of the " + std::string(trimmedKey) + " record";
    return text;
}

// Checks the cell first, then each atom's XYZ record and then its BETA record. The first value
// that does not read back decides the message.
std::string ImportedPhaseRefusal(std::string_view file, const ModelPhase& phase, std::span<const ModelAtom> atoms) {
    using fixed::Decimals;
    const fixed::RecordText cell = FormatRecord(Decimals::LeadingBlank, phase_layouts::CELL, phase.cell);
    if (!cell.ReadsBack()) return CifValueRefusal(file, "CELL", "", cell);
    for (const ModelAtom& a : atoms) {
        const std::string label = Label4(a.atomLabel);
        // The first five atom values (coordinates, occupancy, isotropic term) go to XYZ. The last
        // six go to BETA.
        const fixed::RecordText xyz = FormatRecord(Decimals::LeadingBlank, phase_layouts::XYZ, label,
                                                          a.atomType, std::span(a.atomValues).first(5), a.atomFlags);
        if (!xyz.ReadsBack()) return CifValueRefusal(file, "XYZ", label, xyz);
        const fixed::RecordText beta =
            FormatRecord(Decimals::KeepDigits, phase_layouts::BETA, label, std::span(a.atomValues).last(6));
        if (!beta.ReadsBack()) return CifValueRefusal(file, "BETA", label, beta);
    }
    return std::string();
}

}  // namespace korvane
