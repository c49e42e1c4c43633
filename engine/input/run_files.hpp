// The run files of a project: loading its records, the file names from the
// PWDT, PWBG, PWWG, PWPR, PWUT, PWSM and PWFO records (defaults "%" + the
// project's stem + ".par", ".out", ".sum", ".fou", as the shell names them
// for the open project), the temporary parameter file and
// the listing, all kept in EngineFiles. Each run has a temporary parameter
// file of its own beside the project, with a name pattern of its own: only a
// later run of the project, which holds the project's lock, removes those a
// killed run left behind, never a write of another file.
#pragma once
#include <string>
#include <string_view>

#include "kit/atomic_file.hpp"

namespace korvane {
class ProjectHold;
struct ProjectNames;
}

namespace korvane::engine {

constexpr int BACKGROUND_FILE_MARKER = 12;    // a background file is named

// Loads projectName, the file opened by its whole name, into the record
// store and sets the names of EngineFiles. The outputs take names (given
// with or without the project's folder in front) when they are given: the
// shell's for the open project, a batch entry's settled by the batch check;
// otherwise they are settled from the records by SettleProjectNames
// (app/base/project_names.hpp). As a guard, a run of the open project whose
// outputs are not the files the shell settled for it is refused with a box
// naming both, before anything is written. With the run's hold given, holds
// the parameter file (the working copy the result goes to) as soon as its
// name is settled, refused while another program's open or run holds it;
// creates the run's temporary parameter file (projectName +
// RUN_TEMPORARY_INFIX + six characters, exclusively) and opens the listing.
// errorFlag is 1 after a failure, which has been reported and has left
// nothing of this step open (a temporary file it made stays named in
// EngineFiles for the driver to remove). Names are never cut: an output name
// over 256 characters with the project directory takes its default with a
// box; an input name, or a default, that does not fit refuses the run with a
// box naming the record.
void OpenRunFiles(std::string& projectName, int& errorFlag, ProjectHold* hold = nullptr,
                  const ProjectNames* names = nullptr);

// Closes slot, on which the run wrote its output of key (PWUT, PWSM, PWFO),
// and puts the file in place when what stands at its name may be replaced
// now (OutputWriteCheck, app/base/output_write.hpp); otherwise the output is
// not written, and a box and a log line name the file. False when it is not
// in place whole.
bool PutRunOutputInPlace(int slot, std::string_view key);

}  // namespace korvane::engine
