// Update: the working copy of the open project copied over its project file,
// with "Project updated" or "Error updating project" in the log. Every copy
// of the working copy over the project file goes through it, so that none
// replaces changes made to the project file outside the program without a
// question that names them. Lives here so that the option and phase
// commands of every subsystem can update the project.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/base/pending_question.hpp"

namespace korvane {

// True, after the log line failure + ": no project is open", when no
// project is open (none was, or the last open failed): a command on the open
// project then touches no file, the last project's files least of all.
bool RefusedWithoutProject(std::string_view failure);

// Menus Save (update) project and Update project, the update of Update and
// run (then Run), of New project and of Save as onto the project file
// itself. Returns 1 when the project file now holds the working copy, 0 when
// the copy failed, was refused or not wanted (or no project is open). A
// working copy that holds no project text (ProjectCopyFault; a batch file
// opened as the project copies its list when that is batch-file text) or
// more than WHOLE_FILE_LIMIT bytes is refused with a box and the log line
// "Error updating project: <working copy> <why>". A project file changed
// outside the program is replaced only when the box "Update project" that
// names it is answered Yes (MayReplaceProjectFile).
int UpdateProject(UpdateThen then = UpdateThen::Nothing);
// The Update of a command that asked its pending-changes question first: the
// changes made outside that the box named and Yes agreed to replace are
// replaced without a second question.
int UpdateProject(const PendingChangesAnswer& answered);

// The option dialogs' end: the pending changes dropped when so answered, the
// records written into the working copy where their keys stand (or
// appended), then Update. A drop that fails or a write the record store
// refuses (more than 1100 lines, a run elsewhere) stops before the Update.
void UpdateProjectWith(const PendingChangesAnswer& pending, const std::vector<std::string>& records);

}  // namespace korvane
