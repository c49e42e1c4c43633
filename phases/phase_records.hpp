// Reading the phases and atoms of the working copy as Add phase and Delete
// phase do: JOBT, the three passes over the phase records and the atoms in
// file order. They write them back with the phase batches of the project model.
#pragma once

namespace korvane {

// Reads JOBT, the phases 1..phaseCount and the atoms from the loaded record
// store into the job controls and an emptied project model. Returns false
// (after a box) when the working copy cannot be rewritten without losing
// something: a record that cannot be read, or more than 10 phases.
bool ReadPhaseRecords();

}  // namespace korvane
