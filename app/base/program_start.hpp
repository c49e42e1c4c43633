// Starting the user's text editor or structure viewer on a file, with a log
// line that says what to do when the file is missing or nothing could be
// started, and the report of a desktop opener that failed after it started.
#pragma once
#include <string_view>

namespace korvane {

// Starts program on file without waiting; when the program cannot be started
// (a Windows path from the default settings, say), the desktop's opener,
// whose end is reported later (ReportProgramEnd). A file that does not
// exist starts nothing and logs whenMissing, or "Cannot open <file>: no
// such file" when that is blank. When neither program starts, logs
// "Cannot open " + file + " ..." with the remedy. Returns 1 when a program
// was started, 0 otherwise.
int StartProgramOnFile(std::string_view program, std::string_view file, std::string_view whenMissing = {});

// StartProgramOnFile with the editor named in the settings.
int OpenInTextEditor(std::string_view file, std::string_view whenMissing = {});

// A watched program (the desktop's opener) ended with status: anything but 0
// logs "Cannot open <file>: <opener> exited with status N" with the remedy.
void ReportProgramEnd(int status, std::string_view file);

}  // namespace korvane
