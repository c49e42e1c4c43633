// The run files of a project: loading its records, the file names from the
// PWDT, PWBG, PWWG, PWPR, PWUT, PWSM and PWFO records (defaults "%" + base
// name + ".par", ".out", ".sum", ".fou"), the temporary parameter file and
// the listing, all kept in EngineFiles. Each run has a temporary parameter
// file of its own beside the project, named like the atomic writer's
// temporary files of the project file (kit/atomic_file.hpp), so the ones a
// killed run left behind go the same way.
#pragma once
#include <string>

namespace korvane::engine {

constexpr int DEFAULT_NAME_BASE_LENGTH = 80;  // base-name characters in default names
constexpr int BACKGROUND_FILE_MARKER = 12;    // a background file is named

// Cuts projectName after its extension, loads it into the record store, sets
// the names of EngineFiles, creates the run's temporary parameter file
// (projectName + TEMPORARY_INFIX + six characters, exclusively) and opens
// the listing. errorFlag is 1 after a failure, which has been reported and
// has left nothing of this step open (a temporary file it made stays named
// in EngineFiles for the driver to remove). Names are never cut: an output
// name over 256 characters with the project directory takes its default with
// a box; an input name, or a default, that does not fit refuses the run with
// a box naming the record.
void OpenRunFiles(std::string& projectName, int& errorFlag);

}  // namespace korvane::engine
