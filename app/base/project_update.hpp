// Update: the working copy of the open project copied over its project file,
// with "Project updated" or "Error updating project" in the log. Lives here so
// that the option and phase commands of every subsystem can update the project.
#pragma once

namespace korvane {

// Menus Save (update) project and Update project. Returns 1 when the project
// file now holds the working copy, 0 when the copy failed.
int UpdateProject();

}  // namespace korvane
