// The settings file "korvan.ini": reading it at start-up, writing the
// settings back, the Preferences dialog (133) and the About box (102). The
// recent-file section is rewritten by UpdateRecentFiles (project_life.hpp).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

constexpr const char* INI_FILE_NAME = "korvan.ini";
constexpr int DIALOG_PREFERENCES = 133;
constexpr int DIALOG_ABOUT = 102;
constexpr int MENU_RECENT_FIRST = 40018;   // items 40018 to 40021 show the recent files

// Settings keys: exactly upper or exactly lower case at the start of a line.
enum class IniKey { None, Editor, Directory, Viewer, MinU, MinV, MinW };
IniKey IniKeyOf(std::string_view line);
// Lines that open and close the recent-file section.
bool IsRecentSectionStart(std::string_view line);
bool IsRecentSectionEnd(std::string_view line);

// Where the settings file lives: in the program's directory when this user
// can write that directory and the file there (when there is one), else in
// the user's configuration directory ($XDG_CONFIG_HOME/korvane/, by default
// ~/.config/korvane/), whose first version is a copy of the program
// directory's file when that can be read.
std::string SettingsFilePath(const std::string& programDirectory);

// Reads (or creates) the settings file, fills Preferences and RecentFiles,
// labels the recent-file menu items and changes to the starting directory.
void ReadIniFile();
// Writes the settings of Preferences into their lines of the settings file.
void WriteIniFile();

// The lines of the settings file; false, after the box "Error opening
// inifile", when it cannot be opened.
bool ReadSettingsLines(std::vector<std::string>& lines);
// Rewrites the settings file with lines, trailing blanks cut, through a
// temporary file renamed over it, so a crash leaves the old file or the new
// one; a failure shows a box and leaves the file as it was.
void WriteSettingsLines(const std::vector<std::string>& lines);

// Menu Settings, Preferences (40008) and File, About KORVAN (40028).
void ShowPreferencesDialog();
void ShowAboutDialog();

// The text of the About box: lines separated by "\r\n".
std::string VersionText();

}  // namespace korvane
