// The platform layer: the one interface through which every subsystem reaches
// windows, menus, the status bar, the log window, message boxes, the clock,
// files and external programs. Two back ends implement it: Qt (kit/qt/) for
// users and a scripted recorder (kit/headless.hpp) for tests.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::kit {

// Message types delivered by NextMessage().
enum MessageType : int {
    MSG_NONE = 0,
    MSG_KEY = 1,            // value = key code
    MSG_MENU = 2,           // value = menu item id
    MSG_MOUSE_DOWN = 4,     // value = button, x/y in drawing units
    MSG_MOUSE_UP = 5,
    MSG_MOUSE_MOVE = 6,
    MSG_EXPOSE = 7,
    MSG_RESIZE = 8,
    MSG_CLOSE_REQUEST = 9,  // window = the window asked to close
};

constexpr int MAX_MESSAGE_TYPE = 32;

struct Message {
    int type = MSG_NONE;
    int window = 0;    // 0 is the main window
    int value = 0;
    float x = 0.0f;    // mouse position in drawing units
    float y = 0.0f;
};

struct WindowSpec {
    int x = 0, y = 0, width = 0, height = 0;
    std::string title;
    int menuId = 0;    // resource id of the menu bar, 0 for none
};

struct DateTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

enum class BoxKind { Ok, YesNo };

// What a back end provides. Window handle 0 is the main window.
class Backend {
public:
    virtual ~Backend() = default;

    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    virtual void OpenMainWindow(const WindowSpec& spec) = 0;
    // A child window that shows text and takes appended lines; returns its handle.
    virtual int OpenTextWindow(const WindowSpec& spec, int fontPoints) = 0;
    virtual void CloseWindow(int window) = 0;
    virtual bool IsWindowOpen(int window) = 0;
    virtual void RaiseWindow(int window) = 0;

    virtual void SetStatusBarParts(int parts) = 0;
    virtual void SetStatusBarText(int part, std::string_view text) = 0;   // part 1..n

    virtual void AppendTextLine(int window, std::string_view line) = 0;

    // Modal box; returns 1 for OK or Yes, 0 for No or a box closed otherwise.
    virtual int MessageBox(BoxKind kind, std::string_view title, std::string_view text) = 0;

    // Blocks until a message of an enabled type is there.
    virtual Message NextMessage() = 0;

    // Starts a program without waiting; false when it cannot be started.
    virtual bool StartProgram(const std::vector<std::string>& argv) = 0;
};

// The back end in use; Install replaces it (tests install a fresh headless one).
void Install(std::unique_ptr<Backend> backend);
Backend& backend();
bool IsInstalled();

// Message types are switched on and off as the program needs; types 5 and 6
// (mouse up and move) start switched off.
void EnableMessageType(int type, bool on);
bool IsMessageTypeEnabled(int type);

// The clock. A test may fix it; Now() then returns the fixed time.
DateTime Now();
void SetFixedClock(const DateTime& when);
void UseSystemClock();

// Files: true on success.
bool CopyFile(const std::string& source, const std::string& target);
bool DeleteFile(const std::string& name);

}  // namespace korvane::kit
