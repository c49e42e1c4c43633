// The shell's long-lived window state: main and log window handles, the log
// line counter, the quit flag and the list of graphics child windows.
#pragma once
#include <array>

namespace korvane {

constexpr int MAX_CHILD_WINDOWS = 50;

struct ShellState {
    int mainWindow = 0;          // the kit's main window has handle 0
    int logWindow = -1;          // set when the log window is opened
    int logLineCount = 0;        // lines written to the log since the start
    int quitRequested = 0;       // 1 ends the event loop
    std::array<int, MAX_CHILD_WINDOWS> graphicsWindows{};
    int graphicsWindowCount = 0;
};

ShellState& shellState();   // the program's one instance

}  // namespace korvane
