// Dialog 120 "Set up restraints": distance restraints of a central atom of
// the edited phase to one, four or six ligands found by a symmetry search.
#pragma once
#include <string>

#include "editors/project_model.hpp"

namespace korvane {

constexpr int MAX_LISTED_DISTANCES = 25;

// The text of a restraint line as the dialog lists it (103 characters).
std::string FormatRestraintLine(const ModelRestraint& line);

// Symmetry code of an image: operator k (from 1) and whole-cell translations.
int RestraintSymmetryCode(int k, int tx, int ty, int tz);

// Replaces the restraint lines of the project model on OK (exit code 1).
void ShowRestraintsDialog();

}  // namespace korvane
