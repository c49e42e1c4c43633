// The files editor; filled in below.
#include "editors/project_editors.hpp"

namespace korvane {

void EditFiles() {}

}  // namespace korvane
