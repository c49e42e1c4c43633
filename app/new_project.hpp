// New project: a project file holding one title record, opened like any
// project, given a first phase (a one-atom default or a phase read from a
// CIF file), walked through the editors and copied over the project file.
#pragma once
#include <string_view>

namespace korvane {

// The layouts of the phase records New project writes (SPGR aside), each
// value with a blank before it; the walk's phase editor then writes them in
// its own layouts.
namespace new_project_layouts {
inline constexpr std::string_view PHNA = "('PHNA      ',I5,9F5.1)";
inline constexpr std::string_view CELL = "('CELL      ',6F10.5)";
inline constexpr std::string_view SDCE = "('SDCE      ',6F10.5)";
inline constexpr std::string_view XYZ = "('XYZ       ',A4,3X,I3,5F10.5)";
// An imported atom's, with its site integers: the site-symmetry count and
// the codes of x, y and z.
inline constexpr std::string_view XYZ_SITE = "('XYZ       ',A4,3X,I3,5F10.5,4I3)";
inline constexpr std::string_view SDXY = "('SDXY      ',A4,6X,5F10.5)";
inline constexpr std::string_view BETA = "('BETA      ',A4,6X,6F10.5)";
inline constexpr std::string_view SDBE = "('SDBE      ',A4,6X,6F10.5)";
}  // namespace new_project_layouts

constexpr int DIALOG_NEW_FROM_CIF = 128;
constexpr int FIELD_CIF_FILE = 1382;
constexpr int FIELD_NEW_PROJECT_FILE = 1383;
constexpr int BUTTON_BROWSE_CIF = 1384;
constexpr int BUTTON_BROWSE_NEW_PROJECT = 1385;

constexpr int NEW_PROJECT_RECORDS = 2000;   // phase records collected before writing

// Menu New project; newProjectMode of ProjectFiles: 1 from defaults, 2 from a CIF file.
void NewProject();
// Dialog 128: sets dialogExitCode and, on OK, cifSourceFile and projectPath.
void ShowNewProjectFromCifDialog();

}  // namespace korvane
