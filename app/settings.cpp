// The settings file. Reading and writing arrive with the project life cycle.
#include "app/settings.hpp"

namespace korvane {

void ReadIniFile() {}

}  // namespace korvane
