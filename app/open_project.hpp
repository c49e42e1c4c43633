// Opening a project: from the file dialog, a recent-file slot or the command
// line (through slot 4), then reading its names, title and job controls and
// making its working copy.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// slot 0 or less asks for the file; 1 to 4 opens the path of that
// recent-file slot; above 4 is refused. The path enters the recent list only
// when its project opened; a recent entry whose file is gone leaves it.
void OpenProject(int slot);

// Open project and the recent entries of the menu. The file is chosen first;
// a project that another program holds, or whose lock file cannot be used,
// or that has a twin in its folder, is refused then with a box, before
// anything is asked: the project that was open stays open, with its pending
// changes and its screen. Then askFirst (the pending-changes question)
// decides whether the open goes on; a refusal found after it ends as a
// failed open.
void OpenProjectAsking(int slot, const std::function<bool()>& askFirst);

// No project is open: the plot, its data and zoom, the mouse readout and the
// title in the status bar are cleared.
void ClearProjectScreen();

// Reads the records of projectPath, takes the project for this program (the
// previous project is then released), replaces the working copy with a fresh
// copy of the project file and sets the menus and plot options. status: 0 on
// success, -1 when the project cannot be loaded, held or its working copy
// made; then no project is open (projectPath blank, project menus greyed).
void InitialiseProject(int& status);

}  // namespace korvane
