// The grid dialogs of the controls editor: excluded regions (105), atom
// types (108) and calibration coefficients (110). Each edits the job
// controls only and sets dialogExitCode 1 on OK.
#pragma once

#include "app/base/job_controls.hpp"

namespace korvane {

// The regions and atom types grids show rows rows (at most 20) and change
// only the rows before those that JOBT counts beyond the editors' 20
// (excludedRegionsBeyond, scatteringSetsBeyond); the count they set counts
// those rows too.
void ShowExcludedRegionsDialog(int rows = EDITOR_MAX_EXCLUDED_REGIONS);
void ShowAtomTypesDialog(int rows = EDITOR_MAX_SCATTERING_SETS);
void ShowCalibrationDialog();

}  // namespace korvane
