// The phase loop of the engine input step: for each phase its records (PHTI,
// PHNA, SPGR, SCAL, HWTH, STSZ, CELL, ASYM, PKSH), its atoms, the listing of
// its initial parameters and its cell as reciprocal-metric terms, then the
// coding of its variables and its reflections and operators.
#pragma once

namespace korvane::engine {

// Reads the records of phase (0-based) whose atoms start at table entry first,
// writes its initial-parameter block and turns its cell into the six terms
// of 1/d^2. False after the failure line.
bool ReadPhaseRecords(int phase, int first);

// The whole loop over the job's phases; errorFlag is 1 after a failure.
void ReadPhases(int& errorFlag);

}  // namespace korvane::engine
