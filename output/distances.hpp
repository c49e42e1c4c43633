// The distance and angle listing (DISTAN) of a project or of every project of
// a project list, its menu command and the DIST options dialog 126.
#pragma once
#include <string_view>

namespace korvane {

constexpr int DIALOG_DISTANCE_OPTIONS = 126;
// The DIST record as the options command writes it and reads it back.
inline constexpr std::string_view DIST_LAYOUT = "('DIST      ',4f10.5,i5)";
inline constexpr std::string_view DIST_READ_LAYOUT = "(4f10.5,i5)";

void StartDistan();           // menu Distances and angles (Ctrl+D)
void EditDistanceOptions();   // menu Distans options: the DIST record (no dialog when it cannot be read)

// Writes the listing of input (a record file, or a project list by its "mlt"
// extension) to output. Returns 0 when written, 1 on a failure (logged),
// output refused by the write check of a command's output
// (app/base/output_write.hpp) among them. A record of a project listed that
// cannot be read as written (reported with its box, app/base/record_reads.hpp)
// ends the command before any listing is written: the file at output stays
// as it was.
int DISTAN(std::string_view input, std::string_view output);

// True when every record DISTAN reads of the record file input can be read
// as written (or input cannot be loaded, which DISTAN reports); false after
// the report of the first that cannot. Writes nothing: a command that adds
// to input before it lists it asks first.
bool DistanReadsProject(std::string_view input);

// Dialog 126 on the DIST values of OptionRecords; dialogExitCode 1 on Update.
void ShowDistanceOptionsDialog();

}  // namespace korvane
