// New project: a project file holding one title record, opened like any
// project, given a first phase (a one-atom default or a phase read from a
// CIF file), walked through the editors and copied over the project file.
#pragma once

namespace korvane {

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
