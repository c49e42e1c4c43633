// The settings file "korvan.ini": reading it at start-up.
#pragma once

namespace korvane {

// Reads (or creates) the settings file in the current directory, fills
// Preferences and RecentFiles, labels the recent-file menu items and changes
// to the starting directory.
void ReadIniFile();

}  // namespace korvane
