// The run files of a project: loading its records, the file names from the
// PWDT, PWBG, PWWG, PWPR, PWUT, PWSM and PWFO records (defaults "%" + base
// name + ".par", ".out", ".sum", ".fou"), the temporary parameter file and
// the listing, all kept in EngineFiles.
#pragma once
#include <string>

namespace korvane::engine {

constexpr int DEFAULT_NAME_BASE_LENGTH = 80;  // base-name characters in default names
constexpr int BACKGROUND_FILE_MARKER = 12;    // a background file is named

// Cuts projectName three characters after its last '.', loads it into the
// record store, sets the names of EngineFiles and opens "%par.tmp" and the
// listing. errorFlag is 1 after a failure, which has been reported and has
// left nothing of this step open.
void OpenRunFiles(std::string& projectName, int& errorFlag);

}  // namespace korvane::engine
