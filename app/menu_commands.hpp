// The menu command table of menu 30001: one action per item id.
#pragma once

namespace korvane {

constexpr int MENU_MAIN = 30001;        // menu and accelerator table of the main window
constexpr int CMD_EXIT = 40006;

// Carries out the command of a menu item; Exit sets quitRequested.
void DispatchMenuCommand(int id, int& quitRequested);

}  // namespace korvane
