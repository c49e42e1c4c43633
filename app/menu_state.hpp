// Greying and enabling the menus that need an open project.
#pragma once

namespace korvane {

// state 0: no project open, the project menus are greyed; 1: a project is open.
void SetProjectMenuState(int state);

}  // namespace korvane
