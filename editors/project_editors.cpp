// The phase editor command: load the working copy into the project model,
// check the edited phase's symmetry, show the phase dialog and write all
// phase, atom and restraint records back on OK or a run button.
#include "editors/project_editors.hpp"

#include <algorithm>

#include "app/base/messages.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "app/base/command_hooks.hpp"
#include "crystal/symbol_record.hpp"
#include "editors/phase_dialog.hpp"
#include "editors/project_model.hpp"
#include "editors/record_values.hpp"
#include "editors/site_symmetry.hpp"

namespace korvane {

namespace {

// The edited phase's SPGR record as every reader reads it: a symbol with a
// mark the program does not read, or a word that may be meant as its axes
// mark, is refused here, as by the run and the outputs (box and log line
// naming SPGR). A symbol that reads as no group is left to the symmetry
// check, which resets it to "P 1" after its box.
bool EditedSymbolReads() {
    const int p = std::clamp(uiRequest().editPhaseNumber, 1, MAX_PHASES);
    const std::string data = SpaceGroupRecordData(projectModel().phases[p - 1]);
    const crystal::SymbolRecord r = ReadSpaceGroupData(data);
    if (r.status != crystal::SymbolRecordStatus::Refused) return true;
    NoteUnreadableRecord("SPGR", HandedOutSpaceGroupData(data), r.refusal);
    return false;
}

}  // namespace

void EditPhase() {
    std::string path;
    if (!LoadWorkingCopyRecords(path)) return;
    const bool read = ReadProjectModel() && EditedSymbolReads();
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
