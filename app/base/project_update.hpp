// Update: the working copy of the open project copied over its project file,
// with "Project updated" or "Error updating project" in the log. Lives here so
// that the option and phase commands of every subsystem can update the project.
#pragma once

namespace korvane {

void UpdateProject();     // menus Save (update) project and Update project

}  // namespace korvane
