// The CIF items behind the values an imported phase puts into its records,
// for the box that refuses a value no field of its record can hold, and the
// reading back of the records written for it: the import then writes nothing.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "app/base/fixed_format.hpp"
#include "editors/project_model.hpp"

namespace korvane {

// The item a value of a record came from, by the value's index among the
// values of the record's layout (as fixed::RecordText::lostValue counts
// them): CELL and SDCE from 0, XYZ and SDXY after the label and the type,
// BETA and SDBE after the label. "_cell_length_b", "_atom_site_fract_x".
std::string CifItemOfRecordValue(std::string_view key, int index);

// "The value of _atom_site_fract_x of Si1 in x.cif, 1.0E+09, does not fit
// the 9 columns of the XYZ record" (an e.s.d. record names the item's
// e.s.d.; label may be empty).
std::string CifValueRefusal(std::string_view file, std::string_view key, std::string_view label,
                            const fixed::RecordText& record);

// The refusal for the first value of phase and its atoms that the phase
// editor's CELL, XYZ and BETA records cannot hold, or empty.
std::string ImportedPhaseRefusal(std::string_view file, const ModelPhase& phase, std::span<const ModelAtom> atoms);

// The refusal for the first of the record lines written for the phase
// imported from file that the project reader does not read back as written:
// a label field the record lookup ends early, or values it reads as other
// fields than those written; empty when every line reads back.
std::string RecordsReadBackRefusal(std::string_view file, std::span<const std::string> lines);

}  // namespace korvane
