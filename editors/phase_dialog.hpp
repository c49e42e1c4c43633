// Dialog 113 "Edit parameters and codewords": one phase of the project model
// with its atoms in a grid, the atom, origin and restraint buttons, and the
// exit buttons OK, Refine, Compare, Calculate and Cancel.
#pragma once

namespace korvane {

constexpr int MAX_EDITOR_ATOM_ROWS = 200;

// Edits phase editPhaseNumber; on OK or a run button copies the values back
// into the project model (the run buttons also set the job kind in jobCode).
void ShowPhaseDialog();

// Sets the values and states of the twelve cell fields of the current
// phase dialog by the Laue class code.
class DialogFields;
void SetCellFieldStates(DialogFields& dialog, int laueCode);

// The job code after a run button: Refine keeps the radiation part,
// Calculate adds 2, Compare 4.
int JobCodeForRefine(int jobCode);
int JobCodeForCalculate(int jobCode);
int JobCodeForCompare(int jobCode);

}  // namespace korvane
