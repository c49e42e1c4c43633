// The globals editor; filled in below.
#include "editors/project_editors.hpp"

namespace korvane {

void EditGlobals() {}

}  // namespace korvane
