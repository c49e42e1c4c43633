// Adding and deleting phases of the open project.
#pragma once

namespace korvane {

void AddPhase();      // menu Add phase: from defaults, another project or a CIF file
void DeletePhase();   // menu Delete phase: phase deletePhaseNumber of UiRequest

}  // namespace korvane
