// Reading a phase from a CIF file into the project model.
#pragma once
#include <string_view>

namespace korvane {

constexpr int CIF_IMPORT_OK = 0;
constexpr int CIF_IMPORT_NOT_OPENED = 1;        // log line " Error opening CIF"
constexpr int CIF_IMPORT_RHOMBOHEDRAL = 2;      // box "Problem", the atoms not read

// Fills phase `phase` (1-10) of the project model from the CIF file and sets
// phaseCount to it. Returns one of the values above.
int ImportCIF(int& phase, std::string_view cifPath);

}  // namespace korvane
