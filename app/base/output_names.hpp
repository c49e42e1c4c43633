// The files a project names for the program to write (working copy, listing,
// summary, Fourier file) must lie in the project's directory, so that a
// project received from elsewhere cannot have another file overwritten.
#pragma once
#include <string>
#include <string_view>

namespace korvane {

// True when name, taken against the current directory (where the program
// opens it) with '\' read as '/', lies in directory or below it once both
// are normalised lexically. A blank directory is the current one.
bool LiesInsideDirectory(std::string_view name, std::string_view directory);

// name when it lies inside directory; otherwise defaultName, after an
// "Error" box naming the record key, the name and the default used.
std::string ConfinedOutputName(std::string_view key, std::string_view name, std::string_view defaultName,
                               std::string_view directory);

}  // namespace korvane
