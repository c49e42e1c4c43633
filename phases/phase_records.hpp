// Reading and writing the phases and atoms of the working copy as Add phase
// and Delete phase do: JOBT, three passes over the phase records, the atoms
// in file order, and the rewrite in two batches (the keyword and codeword
// records where the first PHTI stood, the values where the first SCAL stood).
#pragma once
#include <string>
#include <vector>

namespace korvane {

// Reads JOBT, the phases 1..phaseCount and the atoms from the loaded record
// store into the job controls and the project model. Returns false (after a
// box) when the working copy cannot be rewritten without losing something:
// an unreadable JOBT or XYZ record, or more than 10 phases.
bool ReadPhaseRecords();

// The JOBT record line of the job controls.
std::string FormatJobControlsRecord();

// The first and second batch for the phases 1..phaseCount except skipPhase
// (0 skips none). The first ASYM written carries the orientation kind flag;
// atoms with a blank label get "X" (in the model too) before their XYZ line.
std::vector<std::string> FormatPhaseBatchOne(int skipPhase);
std::vector<std::string> FormatPhaseBatchTwo(int skipPhase);

// ReplaceRecords on the working copy, and jAddRec when it placed none.
void WriteBatchToWorkingCopy(const std::vector<std::string>& lines);

}  // namespace korvane
