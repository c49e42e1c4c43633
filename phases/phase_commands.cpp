// Add and Delete phase; they arrive with the phase subsystem.
#include "phases/phase_commands.hpp"

namespace korvane {

void AddPhase() {}
void DeletePhase() {}

}  // namespace korvane
