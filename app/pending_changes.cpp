/*
 * Settles pending changes before a command gives up the working copy, and asks Save as whether to
 * carry them into the new project.
 */
#include "app/pending_changes.hpp"

#include <string>

#include "app/base/project_update.hpp"
#include "kit/kit.hpp"

namespace korvane {

bool SettlePendingChanges(PendingCommand command) {
    const PendingChangesAnswer answer(command);
    if (answer.Cancelled()) return false;
    // With nothing asked, or No, the command goes on unchanged; only Yes runs the update, and goes
    // on only when it returns 1.
    if (!answer.Asked() || answer.Dropped()) return true;
    return UpdateProject(answer) == 1;
}

CarryChoice AskCarryPendingChanges() {
    if (!HasPendingChanges()) return CarryChoice::Leave;
    switch (AskPendingChangesBox(PendingChangesLead() + " Carry the pending changes into the new project?")) {
    case kit::BOX_YES: return CarryChoice::Carry;
    case kit::BOX_NO: return CarryChoice::Leave;
    default: return CarryChoice::Cancel;
    }
}

}  // namespace korvane
