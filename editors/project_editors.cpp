// The project editors; they arrive with the editor subsystem.
#include "editors/project_editors.hpp"

namespace korvane {

void EditFiles() {}
void EditControls() {}
void EditGlobals() {}
void EditPhase() {}
void EditCrystallinity() {}

}  // namespace korvane
