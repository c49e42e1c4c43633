// Adding and deleting phases of the open project, dialog 119 "Add new phase"
// and the reading of the first phase of another project record file.
#pragma once
#include <string_view>

namespace korvane {

constexpr int DIALOG_ADD_PHASE = 119;

void AddPhase();      // menu Add phase: from defaults, another project or a CIF file
void DeletePhase();   // menu Delete phase: phase deletePhaseNumber of UiRequest

// Sets dialogExitCode (1 OK, 0 Cancel) and on OK addPhaseSource and, for the
// sources 2 and 3, the file; Browse sets the file at once.
void ShowAddPhaseDialog();

// Copies the first phase of another project record file into phase slot n,
// its atoms after those of the phases 1..phaseCount (slot 1: from the first
// atom), and sets phaseCount to n. Returns 0, or 1 when the file cannot be
// loaded, holds no project (no project text, as the open judges it, or a
// batch file: box "Add phase" naming it, and the same log line), its SPGR
// record is one no reader takes (the box naming the record and why) or its
// atoms do not fit into the 500 atom slots (box "Add phase"). The SPGR note
// comes with the phase.
int ImportProjectPhase(int n, std::string_view file);

}  // namespace korvane
