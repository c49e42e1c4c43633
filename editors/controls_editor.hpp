// The controls editor: the JOBT, UTPT, ELAM, RLIM, RELX, DAMP, ICLT, POLY,
// ANOM, EXRG and WRES records of the working copy in dialog 104.
#pragma once

namespace korvane {

// Dialog 104 on the job controls; dialogExitCode 0 Cancel, 1 OK, 2 a run button.
void ShowControlsDialog();

}  // namespace korvane
