// The tables of the refined structure (TABLE) of a project or of every project
// of a project list, the Tables and Table+ commands and the TABL options dialog 127.
#pragma once
#include <string_view>

namespace korvane {

constexpr int DIALOG_TABLE_OPTIONS = 127;
// The TABL record as the options command writes it and reads it back.
inline constexpr std::string_view TABL_LAYOUT = "('TABL      ',4i5)";
inline constexpr std::string_view TABL_READ_LAYOUT = "(4i5)";

void StartTable(int mode);   // 1 menu Tables (Ctrl+T), 2 menu Table+
void EditTableOptions();     // menu Table options: the TABL record (no dialog when it cannot be read)

// Writes the table file output of input (a working copy, or a project list by
// its "mlt" extension); mode 2 adds the extracted intensities. Returns 0 when
// the file was written, 1 on a failure (logged), output refused by the write
// check of a command's output (app/base/output_write.hpp) among them. A
// record of a project listed that cannot be read as written (reported with
// its box, app/base/record_reads.hpp), or whose records do not match its
// phase or atom counts (app/base/phase_counts.hpp), ends the command before
// any table is written: the file at output stays as it was.
int TABLE(std::string_view input, std::string_view output, int mode);

// Dialog 127 on the TABL values of OptionRecords; dialogExitCode 1 on Update.
void ShowTableOptionsDialog();

}  // namespace korvane
