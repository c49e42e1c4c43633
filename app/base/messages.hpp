// Log lines, message boxes, the yes/no question, the status bar, the date and
// time text, and checked file copy and delete. Results: 1 success (or Yes),
// 0 failure (or No).
#pragma once
#include <string>
#include <string_view>

namespace korvane {

void WriteLogLine(std::string_view text);
// Whether text (trailing blanks aside) was written to the log after the log
// held `since` lines (logLineCount of ShellState); the last LOG_LINES_KEPT
// lines are remembered.
constexpr int LOG_LINES_KEPT = 200;
bool LoggedSince(int since, std::string_view text);
// The log line of an output file that could not be written: "Error writing "
// + file + ": " + the system's text of error (an errno, such as ENOSPC).
void LogWriteError(std::string_view file, int error);
void ShowMessage(std::string_view title, std::string_view text);
int AskYesNo(std::string_view title, std::string_view question);
// The same question with No as the default button.
int AskYesNoDefaultNo(std::string_view title, std::string_view question);
void SetStatusBarText(int part, std::string_view text);

// The status bar part that shows the open project's title, and how much of it.
constexpr int STATUS_PART_TITLE = 2;
constexpr int STATUS_TITLE_LENGTH = 20;
// Shows title there ("UNTITLED" for a blank one, as opening reads it): after
// an open and after an editor changed the title.
void ShowStatusBarTitle(std::string_view title);

// The date as "yyyy-mm-dd" when length >= 10, followed by three blanks and
// "hh:mm" when length >= 18; padded with blanks to length.
std::string FormatDateTime(int length);

// Copies of project and batch files: a source of more than WHOLE_FILE_LIMIT
// bytes (app/base/regular_file.hpp) is not copied, with "Error reading
// <source>: more than 16777216 bytes" in the log.
int CopyFileChecked(std::string_view source, std::string_view target);
// The same copy for a source that is the program's own copy of a project
// (the working copy, a backup): read only when it is a regular file at its
// own name, a link put there not followed; otherwise "Error reading
// <source>: <reason>" in the log and nothing written. The text copied goes
// to copied when given, for a copy that put it in place.
int CopyFileAtNameChecked(std::string_view source, std::string_view target, std::string* copied = nullptr);
// The working copy made from the project file: readable and writable by its
// user (the project's mode, or an existing working copy's, plus owner read
// and write), replacing an existing working copy also when that lacks owner
// write. 1 or 0 as CopyFileChecked; copied as CopyFileAtNameChecked.
int MakeWorkingCopy(std::string_view project, std::string_view workingCopy, std::string* copied = nullptr);
int DeleteFileChecked(std::string_view name);

}  // namespace korvane
