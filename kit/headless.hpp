// The scripted back end: no display. A test queues the messages and the
// answers of boxes and selection dialogs; everything the program shows
// (windows, menu states, status bar, log lines, boxes, drawing, started
// programs) is recorded for asserts.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "kit/kit.hpp"
#include "kit/resources.hpp"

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

struct MenuItemState {
    int parent = 0;         // id of the popup holding it (the menu id for the bar)
    bool isPopup = false;
    bool enabled = true;
    bool checked = false;
    std::string text;
};

struct PrintedText {
    int window = 0;
    std::string title;
    std::vector<std::string> lines;
};

class HeadlessBackend : public Backend {
public:
    // --- script ---
    std::deque<Message> messages;      // delivered in order; when empty NextMessage
                                       // returns a close request of the main window
    std::deque<int> boxAnswers;        // answers of YesNo boxes (1 Yes, 0 No); default 1
    std::deque<std::string> fileAnswers;       // SelectFile and SaveTextWindow; "" cancels
    std::deque<std::string> directoryAnswers;  // SelectDirectory; "" cancels
    std::deque<int> colourAnswers;             // SelectColour; -1 cancels
    std::deque<int> printAnswers;              // print dialogs: 1 print, 0 cancel; default 1
    int screenWidth = 1280, screenHeight = 1024;
    bool programsStart = true;         // what StartProgram reports
    std::vector<std::string> missingPrograms;  // programs that cannot be started

    // Queues the menu message that an accelerator key of the main window's
    // table sends; false when the table has no such key.
    bool QueueAcceleratorKey(std::string_view key);

    // --- record ---
    std::map<int, RecordedWindow> windows;
    std::map<int, MenuItemState> menu;         // every item and popup of the menu bar
    std::vector<std::string> menuBar;          // captions of the top-level popups
    std::vector<Accelerator> accelerators;
    std::vector<RecordedBox> boxes;
    std::vector<std::string> statusBar = std::vector<std::string>(5);
    int statusBarParts = 0;
    std::vector<std::vector<std::string>> startedPrograms;
    std::vector<PrintedText> printedTexts;
    std::vector<int> droppedMenuMessages;      // menu messages of greyed items
    std::vector<int> closedWindows;            // every CloseWindow call in order
    int raisedWindow = -1;
    std::string resourceError;                 // why the menu could not be read

    // --- Backend ---
    int ScreenWidth() override { return screenWidth; }
    int ScreenHeight() override { return screenHeight; }
    void OpenMainWindow(const WindowSpec& spec) override;
    int OpenTextWindow(const WindowSpec& spec, int fontPoints) override;
    void CloseWindow(int window) override;
    bool IsWindowOpen(int window) override;
    void RaiseWindow(int window) override { raisedWindow = window; }
    void SetMenuItemEnabled(int id, bool enabled) override;
    void SetMenuItemChecked(int id, bool checked) override;
    void SetMenuItemText(int id, std::string_view text) override;
    void SetStatusBarParts(int parts) override;
    void SetStatusBarText(int part, std::string_view text) override;
    void AppendTextLine(int window, std::string_view line) override;
    void SetTextWindowFont(int window, int points) override;
    bool PrintTextWindow(int window, std::string_view title) override;
    bool SaveTextWindow(int window) override;
    int MessageBox(BoxKind kind, std::string_view title, std::string_view text) override;
    bool SelectFile(FileDialogKind kind, std::string_view title, std::string_view filter,
                    std::string& path) override;
    bool SelectDirectory(std::string_view title, std::string& path) override;
    bool SelectColour(int& colour) override;
    Message NextMessage() override;
    // The main window's size times the drawing area's fractions.
    void DrawingAreaPixels(int& width, int& height) override;
    bool StartProgram(const std::vector<std::string>& argv) override;

    // Lines of the first text window (the log), or empty.
    const std::vector<std::string>& LogLines() const;
    // True when the item and every popup above it are enabled.
    bool IsMenuItemReachable(int id) const;

private:
    int nextHandle_ = 1;
};

// Installs a fresh headless back end and returns it.
HeadlessBackend& InstallHeadless();

}  // namespace korvane::kit
