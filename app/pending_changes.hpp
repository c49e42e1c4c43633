// Pending changes: what the working copy holds that its project file lacks
// (the editors' records, an outside editor's changes, a run's result). The
// commands that give the working copy up or run the project file ask about
// them first, in one box whose text says what each answer does for the
// command (app/base/pending_question.hpp); opening itself never asks, so a
// batch run that reopens a project goes on without a question.
#pragma once
#include "app/base/pending_question.hpp"

namespace korvane {

// The question of Run, Open project, the recent entries, New project,
// Restore, Exit and the main window's close box. Without pending changes
// nothing is asked and the command goes on (true). Yes: Update (replacing
// changes made to the project file outside the program, which the box then
// names), and go on only when it succeeded; No: go on without; Cancel or a
// closed box: stop.
bool SettlePendingChanges(PendingCommand command);

// Save as: whether the new project takes the working copy with its pending
// changes (Carry), the project file as it is (Leave; also without pending
// changes, when nothing is asked), or nothing happens (Cancel).
enum class CarryChoice { Carry, Leave, Cancel };
CarryChoice AskCarryPendingChanges();

}  // namespace korvane
