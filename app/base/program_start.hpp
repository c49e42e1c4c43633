// Starting the user's text editor or structure viewer on a file, with a log
// line that says what to do when nothing could be started.
#pragma once
#include <string_view>

namespace korvane {

// Starts program on file without waiting; when the program cannot be started
// (a Windows path from the default settings, say), the desktop's opener.
// When neither starts, logs "Cannot open " + file + " ..." with the remedy.
// Returns 1 when a program was started, 0 otherwise.
int StartProgramOnFile(std::string_view program, std::string_view file);

// StartProgramOnFile with the editor named in the settings.
int OpenInTextEditor(std::string_view file);

}  // namespace korvane
