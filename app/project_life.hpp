// Whole-file operations on the open project: Update copies the working copy
// over the project file, Backup and Restore copy it to and from the backup
// file "%<base name>.bck", Save as copies the project to a new name and opens
// the copy; and the recent-file list in the File menu and the settings file.
#pragma once
#include <string>

#include "app/base/project_update.hpp"   // UpdateProject

namespace korvane {

void BackupProject();     // menu Backup project (Ctrl+B)
void RestoreProject();    // menu Restore project (Ctrl+R)
void SaveProjectAs();     // menu Save project as

// True when a file written at name (Log save) destroys none of the open
// project's files (what Save as spares, and the project file) and holds no
// project text; false after the box "Log save would destroy <name>, ...",
// or, for a project another program holds, the box of a held project.
bool LogSaveSparesTheProject(const std::string& name);

// Puts projectPath at the top of the recent list, relabels the menu items and,
// once iniRewriteFlag is set, rewrites the settings file's recent-file section.
void UpdateRecentFiles();

// Takes recent slot 1-4 out of the list (the later ones move up), relabels
// the menu items and rewrites the settings file's section.
void RemoveRecentFile(int slot);

}  // namespace korvane
