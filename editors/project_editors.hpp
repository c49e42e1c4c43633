// The project editors: one dialog each for the file names, the controls, the
// global parameters, a phase and the crystallinity. Each writes its records
// into the working copy and sets dialogExitCode of UiRequest.
#pragma once

namespace korvane {

void EditFiles();           // menu Files (F5), dialog 101
void EditControls();        // menu Controls (F6), dialog 104; may change phaseCount
void EditGlobals();         // menu Globals (F7), dialog 112
void EditPhase();           // phase editPhaseNumber, dialog 113
void EditCrystallinity();   // menu Crystallinity

}  // namespace korvane
