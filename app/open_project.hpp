// Opening a project from the file dialog or a recent-file slot.
#pragma once

namespace korvane {

// slot 0 or less asks for the file; 1 to 4 opens the path of that recent-file slot.
void OpenProject(int slot);

}  // namespace korvane
