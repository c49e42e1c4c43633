// The values that the menu dispatcher and the dialogs hand to each other:
// how the last dialog ended, the phase to edit or delete, and the Add phase
// dialog's remembered source.
#pragma once
#include <string>

namespace korvane {

struct UiRequest {
    int dialogExitCode = 0;        // 0 cancel, 1 OK, 2 OK and run
    int editPhaseNumber = 1;       // 1 to 10
    int deletePhaseNumber = 1;     // 1 to 10
    int addPhaseSource = 2;        // 1 defaults, 2 another project, 3 a CIF file
    std::string addPhaseSourceFile = " ";
};

UiRequest& uiRequest();   // the program's one instance

}  // namespace korvane
