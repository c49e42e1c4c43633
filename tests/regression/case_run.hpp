// One case of the refinement regression sets run through the engine's run
// driver as the program runs a project.
#pragma once
#include "cases.hpp"

namespace korvane::regression {

// One case run: its outcome, or why it was skipped (the example set without
// the example's data) or could not be run at all (harnessError).
struct CaseRun {
    Outcome outcome;
    std::string skipped;
    std::string harnessError;
};

// Runs the case's project in a new scratch folder: the project file copied
// there, its pattern unpacked next to it with xz (or the example's data in
// data/), then RunEngine as the program runs a project. The folder goes at
// the end unless keep is set (its path is then printed).
CaseRun RunCase(const Case& c, bool keep);

}  // namespace korvane::regression
