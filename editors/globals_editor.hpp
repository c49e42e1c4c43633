// The globals editor: the ZETT, CZET, AXID, CAXI, WAVE, CWAV, BKGR and CBKG
// records (and JOBT) of the working copy in dialog 112.
#pragma once

namespace korvane {

// Dialog 112 on the job controls; dialogExitCode 0 Cancel, 1 OK, 2 a run
// button. Its Update button writes the ELAM record at once.
void ShowGlobalsDialog();

}  // namespace korvane
