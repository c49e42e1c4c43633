// The main program: start-up, the event loop with its message table, the
// close handler and the shutdown. The kit back end is installed by the caller
// (the Qt one by main.cpp, the headless one by tests).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "kit/kit.hpp"

namespace korvane {

// Runs start-up, the event loop and the shutdown. arguments[0] is the path of
// the program file, arguments[1] (optional) the project to open.
int RunProgram(const std::vector<std::string>& arguments);

// Start-up steps 1 to 18: windows, status bar, settings, start values, the
// log window, and the project of the command line.
void StartUp(const std::vector<std::string>& arguments);

// The routines the event loop hands each message to (tests may replace them).
struct MessageHandlers {
    std::function<void(int key)> arrowKey;
    std::function<void(int id, int& quitRequested)> menuCommand;
    std::function<void(int type, int button, float x, float y)> mouse;
    std::function<void(int resetZoom)> redraw;
    std::function<void(int& quitRequested, int window)> closeRequest;
    std::function<void(int status, const std::string& file)> programEnded;   // optional
    std::function<void(int id, int& quitRequested)> greyedKey;                // optional
};
MessageHandlers DefaultMessageHandlers();

// Handles one message by its type; other types are ignored.
void HandleMessage(const kit::Message& message, const MessageHandlers& handlers);
// Takes and handles messages until quitRequested is set.
void RunEventLoop(const MessageHandlers& handlers = DefaultMessageHandlers());
// Closes the graphics windows, last opened first, then the main window.
void Shutdown();

// Window 0 (the main window) asks the loop to end, once pending changes of
// the project are settled (Cancel keeps the program going); the log window
// is hidden until the next log line shows it again; another window is
// closed.
void HandleCloseRequest(int& quitRequested, int window = 0);
// Removes the window from the graphics window list when it is there, and closes it.
void CloseGraphicsWindow(int window);

// A relative project path taken against the directory the program started in.
std::string AbsoluteProjectPath(const std::string& path, const std::string& startDirectory);

}  // namespace korvane
