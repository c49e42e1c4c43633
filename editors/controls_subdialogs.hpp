// The grid dialogs of the controls editor: excluded regions (105), atom
// types (108) and calibration coefficients (110). Each edits the job
// controls only and sets dialogExitCode 1 on OK.
#pragma once

namespace korvane {

void ShowExcludedRegionsDialog();
void ShowAtomTypesDialog();
void ShowCalibrationDialog();

}  // namespace korvane
