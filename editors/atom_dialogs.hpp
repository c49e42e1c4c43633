// The atom dialogs of the phase editor: edit one atom (114), add an atom
// (117), delete a block of rows (115) and move or copy a block (116). Each
// leaves its exit code in dialogExitCode and writes its out values only when
// that code is not 0.
#pragma once
#include "editors/project_model.hpp"

namespace korvane {

// Label, type, the eleven values and codewords; exit code 1 OK, 0 Cancel.
void ShowEditAtomDialog(ModelAtom& atom);
// Label, type, values 1-5 and codewords 1-5; exit code 1 OK, 0 Cancel.
void ShowAddAtomDialog(ModelAtom& atom);
// first in and out, last out; exit code 1 OK, 0 Cancel.
void ShowDeleteAtomsDialog(int& first, int& last);
// first in and out, last out, target in and out; exit code 1 Move, 2 Copy.
void ShowMoveCopyAtomsDialog(int& first, int& last, int& target);

}  // namespace korvane
