// The distance and angle listing (DISTAN) of a project or of every project of
// a project list, its menu command and the DIST options dialog 126.
#pragma once
#include <span>
#include <string_view>

#include "app/base/record_fields.hpp"

namespace korvane {

constexpr int DIALOG_DISTANCE_OPTIONS = 126;
// The DIST record as the options command writes it and reads it back.
inline constexpr std::string_view DIST_LAYOUT = "('DIST      ',4f10.5,i5)";
inline constexpr std::string_view DIST_READ_LAYOUT = "(4f10.5,i5)";

void StartDistan();           // menu Distances and angles (Ctrl+D)
void EditDistanceOptions();   // menu Distans options: the DIST record (no dialog when it cannot be read)

// Writes the listing of input (a record file, or a project list by its "mlt"
// extension) to output, through the one writer of a command's output
// (CommandOutputFile, app/base/output_write.hpp). Returns 0 when written, 1
// on a failure (logged), output refused by its write check among them. A
// failure after the listing began - a phase without its cell or space group,
// a record of a project listed that cannot be read as written (reported with
// its box, app/base/record_reads.hpp) - writes no listing: the file at output
// stays as it was; so does a project whose records do not match its phase
// count, or whose atom records (XYZ) are more or fewer than its PHNA records
// count (app/base/phase_counts.hpp). addedAtoms (atoms read from no record,
// the Fourier peaks) are listed after the atoms of a single record file, in
// phase 1 after its own; a list takes none.
int DISTAN(std::string_view input, std::string_view output, std::span<const AtomRecord> addedAtoms = {});

// Dialog 126 on the DIST values of OptionRecords; dialogExitCode 1 on Update.
void ShowDistanceOptionsDialog();

}  // namespace korvane
