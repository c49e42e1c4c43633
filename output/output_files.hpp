// Small services shared by DISTAN and TABLE: the project-list test of a file
// name, the editor start on a written file, and the loading of the project
// for an options dialog.
#pragma once
#include "app/base/bounded_lines.hpp"
#include "app/base/command_outputs.hpp"
#include "app/base/pending_question.hpp"
#include "app/base/project_update.hpp"
#include <string>
#include <string_view>

namespace korvane {

// True when the three characters after the last '.' of the file name are
// "MLT" or "mlt" (GetProjectKind 1).
bool IsProjectListName(std::string_view name);

// The next project named by a project list on listSlot, cut to the file-name
// length, trimmed and given ".rec" when it has no extension (Line); End at
// the end, PastBound where the list goes on past WHOLE_FILE_LIMIT bytes (no
// more of it is read).
BoundedRead ReadListedProject(int listSlot, std::string& name);

// With a project list on listSlot as the input of command's output at
// target: true when no project it lists can be opened (or it lists none),
// or when the list goes on past WHOLE_FILE_LIMIT bytes (one without line
// ends, say). Then one box names them all, or the list, and the log says
// that the output is not written and why ("<Kind> not written: <target> is
// left as it was"): the command writes nothing, and the file at target stays
// as it was. The list is rewound for the command's own reading.
bool NoListedProjectOpens(int listSlot, std::string_view list, CommandOutput output, std::string_view target);

// The input of DISTAN and TABLE: the working copy, or the open project path
// when that is a project list.
std::string OutputCommandInput();

// Waits on an open options dialog for OK or Cancel; true for OK. Closing the
// window counts as Cancel.
bool WaitForOkOrCancel(int dialog);

// Loads the project into the record store for an options dialog: the working
// copy, or the project file when its pending changes are to be dropped
// (pending.Source()); false with " Error opening parfile " logged when it
// fails. The dialog's records go back with UpdateProjectWith
// (app/base/project_update.hpp).
bool LoadOptionRecords(const PendingChangesAnswer& pending);

// Reads a dialog field's text as a real or an integer; false when unreadable.
bool ReadFieldReal(std::string_view text, float& value);
bool ReadFieldInteger(std::string_view text, int& value);

}  // namespace korvane
