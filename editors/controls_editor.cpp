// The controls editor; filled in below.
#include "editors/project_editors.hpp"

namespace korvane {

void EditControls() {}

}  // namespace korvane
