// The phase editor command: load the working copy into the project model,
// check the edited phase's symmetry, show the phase dialog and write all
// phase, atom and restraint records back on OK or a run button.
#include "editors/project_editors.hpp"

#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "app/base/command_hooks.hpp"
#include "editors/phase_dialog.hpp"
#include "editors/project_model.hpp"
#include "editors/record_values.hpp"
#include "editors/site_symmetry.hpp"

namespace korvane {

void EditPhase() {
    std::string path;
    if (!LoadWorkingCopyRecords(path)) return;
    const bool read = ReadProjectModel();
    FreeProjectRecords();
    if (!read) return;
    CheckPhaseSymmetry();
    ShowPhaseDialog();
    const int exitCode = uiRequest().dialogExitCode;
    if (exitCode != 1 && exitCode != 2) return;
    if (!WriteProjectModel()) return;
    if (exitCode == 2) CallUpdateAndRun();
}


}  // namespace korvane
