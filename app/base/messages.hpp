// Log lines, message boxes, the yes/no question, the status bar, the date and
// time text, and checked file copy and delete. Results: 1 success (or Yes),
// 0 failure (or No).
#pragma once
#include <string>
#include <string_view>

namespace korvane {

void WriteLogLine(std::string_view text);
// The log line of an output file that could not be written: "Error writing "
// + file + ": " + the system's text of error (an errno, such as ENOSPC).
void LogWriteError(std::string_view file, int error);
void ShowMessage(std::string_view title, std::string_view text);
int AskYesNo(std::string_view title, std::string_view question);
void SetStatusBarText(int part, std::string_view text);

// The date as "yyyy-mm-dd" when length >= 10, followed by three blanks and
// "hh:mm" when length >= 18; padded with blanks to length.
std::string FormatDateTime(int length);

int CopyFileChecked(std::string_view source, std::string_view target);
int DeleteFileChecked(std::string_view name);

}  // namespace korvane
