// The scripted back end: no display. A test queues the messages and the
// answers of boxes; everything the program shows is recorded for asserts.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "kit/kit.hpp"

namespace korvane::kit {

struct RecordedBox {
    BoxKind kind;
    std::string title;
    std::string text;
};

struct RecordedWindow {
    WindowSpec spec;
    bool open = false;
    bool isText = false;
    int fontPoints = 0;
    std::vector<std::string> lines;   // text windows
};

class HeadlessBackend : public Backend {
public:
    // --- script ---
    std::deque<Message> messages;      // delivered in order; when empty NextMessage
                                       // returns a close request of the main window
    std::deque<int> boxAnswers;        // answers of YesNo boxes (1 Yes, 0 No); default 1
    int screenWidth = 1280, screenHeight = 1024;
    bool programsStart = true;         // what StartProgram reports

    // --- record ---
    std::map<int, RecordedWindow> windows;
    std::vector<RecordedBox> boxes;
    std::vector<std::string> statusBar = std::vector<std::string>(5);
    int statusBarParts = 0;
    std::vector<std::vector<std::string>> startedPrograms;
    int raisedWindow = -1;

    // --- Backend ---
    int ScreenWidth() override { return screenWidth; }
    int ScreenHeight() override { return screenHeight; }
    void OpenMainWindow(const WindowSpec& spec) override;
    int OpenTextWindow(const WindowSpec& spec, int fontPoints) override;
    void CloseWindow(int window) override;
    bool IsWindowOpen(int window) override;
    void RaiseWindow(int window) override { raisedWindow = window; }
    void SetStatusBarParts(int parts) override;
    void SetStatusBarText(int part, std::string_view text) override;
    void AppendTextLine(int window, std::string_view line) override;
    int MessageBox(BoxKind kind, std::string_view title, std::string_view text) override;
    Message NextMessage() override;
    bool StartProgram(const std::vector<std::string>& argv) override;

    // Lines of the first open text window (the log), or empty.
    const std::vector<std::string>& LogLines() const;

private:
    int nextHandle_ = 1;
};

// Installs a fresh headless back end and returns it.
HeadlessBackend& InstallHeadless();

}  // namespace korvane::kit
