// Opening a project. The steps arrive with the project life cycle.
#include "app/open_project.hpp"

namespace korvane {

void OpenProject(int slot) {}

}  // namespace korvane
