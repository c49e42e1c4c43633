// The open project's title: taken from its TITL record as opening takes it,
// and shown in the status bar as its working copy holds it.
#pragma once
#include <string>

namespace korvane {

// The title of a TITL record's data as FindRecord hands it out (found false:
// no record): its first 60 characters, "UNTITLED" when that is blank.
std::string ProjectTitle(bool found, const std::string& data);

// The open project's title as its working copy holds it now, into
// projectTitle and the status bar: after an edit of the title and after a
// run, whose result replaces the working copy or does not. A batch file's
// stays "UNTITLED"; a working copy that holds no project text changes nothing.
void ShowWorkingCopyTitle();

}  // namespace korvane
