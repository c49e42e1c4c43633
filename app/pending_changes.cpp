#include "app/pending_changes.hpp"

#include <string>

#include "app/base/project_update.hpp"
#include "kit/kit.hpp"

namespace korvane {

bool SettlePendingChanges(PendingCommand command) {
    if (!HasPendingChanges()) return true;
    switch (AskAboutPendingChanges(command)) {
    case kit::BOX_YES: return UpdateProject() == 1;
    case kit::BOX_NO: return true;
    default: return false;
    }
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
