// The files editor: the TITL, PWDT, PWBG, PWWG, PWUT, PWPR, PWSM, PWFO, FRMT,
// BGSC, CBGS, ENVI and JOBT records of the working copy in dialog 101.
#pragma once

namespace korvane {

// Dialog 101 on the project's file names and values; dialogExitCode 0
// Cancel, 1 OK, 2 a run button.
void ShowFilesDialog();

}  // namespace korvane
