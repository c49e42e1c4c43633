// The tail of each phase in the engine input step (the scattering sets in
// use, the phase's reflections and operators) and the end of the step
// (restraints, global codes, the count of refined parameters, reset values,
// unused scattering sets cleared).
#pragma once

namespace korvane::engine {

// Lists the scattering sets used so far, generates the reflections and the
// operators of phase (0-based), weights each reflection's Lorentz-polarisation
// factor by its multiplicity and lists the operators. False after a failure.
bool FinishPhase(int phase);

// Numbers the 33 global slots (after the atoms and phases); false after a
// failure line.
bool NumberGlobalSlots();

// Everything after the last phase; errorFlag is 1 after a failure.
void FinishInput(int& errorFlag);

}  // namespace korvane::engine
