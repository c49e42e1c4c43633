// Projects whose names differ only in a final ".rec" ("x.rec" and "x.REC",
// "x" and "x.rec") have one stem, so in one folder they would share every
// file derived from it: working copy, listing, summary, Fourier file and
// backup. Such twins are never opened, saved, made or run side by side.
#pragma once
#include <string>
#include <string_view>

namespace korvane {

// A project file in project's folder, other than project itself, whose name
// less a final ".rec" (in any case) is project's: the stem alone or with
// ".rec" in any case, a regular file holding project text. Named as
// project's folder is written, followed by its file name; "" when there is
// none. project itself need not exist yet (Save as, New project).
std::string TwinProjectFile(std::string_view project);

// True when a and b are two different files (not two names of one) in one
// folder whose names less a final ".rec" are the same.
bool AreTwinProjects(std::string_view a, std::string_view b);

// True, after the "Error" box "<project> and <twin> have the same name less
// a final .rec, so they would share their working copy, outputs and backup;
// <outcome>", when project has a twin (TwinProjectFile).
bool TwinProjectRefused(std::string_view project, std::string_view outcome);

}  // namespace korvane
