// The main program and its event loop.
#include "app/main_program.hpp"

#include <algorithm>
#include <filesystem>

#include "app/base/messages.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/program_start.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/command_hooks_install.hpp"
#include "app/menu_commands.hpp"
#include "app/menu_state.hpp"
#include "app/open_project.hpp"
#include "app/pending_changes.hpp"
#include "app/mouse_zoom.hpp"
#include "app/settings.hpp"
#include "plot/redraw.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

constexpr const char* MAIN_TITLE = "KORVANE";
constexpr const char* LOG_TITLE = "KORVANE Log";
constexpr int WINDOW_ORIGIN = 20;        // main window position in pixels
// The log window's top sits this many pixels below the main window's height; on a 1080-pixel-high
// screen the main window is 540 high, so the log window starts at 640 and is 270 high.
constexpr int LOG_WINDOW_GAP = 100;      // log window top is this far below the main height
constexpr int LOG_FONT_POINTS = 10;
constexpr int STATUS_BAR_PARTS = 5;
constexpr float USER_UNITS = 1000.0f;

// Makes the whole window the drawing area with user units 0 to 1000 both ways; StartUp calls it
// after each time it selects the main window, so drawing there keeps these units.
void wholeAreaInUserUnits() {
    kit::Backend& kit = kit::backend();
    kit.SetDrawingArea(0.0f, 0.0f, 1.0f, 1.0f);
    kit.SetUserUnits(0.0f, 0.0f, USER_UNITS, USER_UNITS);
}

}  // namespace

// A blank or absolute path comes back unchanged; a relative one is joined to startDirectory and
// normalised, so "../p/x.rec" from "/home/a/run" gives "/home/a/p/x.rec".
std::string AbsoluteProjectPath(const std::string& path, const std::string& startDirectory) {
    if (path.empty() || fs::path(path).is_absolute()) return path;
    return (fs::path(startDirectory) / path).lexically_normal().string();
}

void StartUp(const std::vector<std::string>& arguments) {
    InstallCommandHooks();
    // The state blocks take their start values.
    shellState() = ShellState{};
    plotState() = PlotState{};
    projectFiles() = ProjectFiles{};
    recentFiles() = RecentFiles{};
    preferences() = Preferences{};

    // The project path is made absolute before the current directory changes.
    std::error_code ec;
    std::string project;
    if (arguments.size() > 1) project = AbsoluteProjectPath(arguments[1], fs::current_path(ec).string());

    kit::Backend& kit = kit::backend();                                    // 1
    // The main window takes 80% of the screen width and 50% of its height, so 1920 by 1080 gives
    // 1536 by 540.
    const int width = kit.ScreenWidth() * 8 / 10;                          // 2
    const int height = kit.ScreenHeight() * 5 / 10;
    kit.OpenMainWindow({WINDOW_ORIGIN, WINDOW_ORIGIN, width, height, MAIN_TITLE, MENU_MAIN});  // 3
    kit.SelectWindow(kit::MAIN_WINDOW);                                    // 4
    wholeAreaInUserUnits();
    kit.SetStatusBarParts(STATUS_BAR_PARTS);                               // 5
    // The count leaves out arguments[0], the program file, so 1 means a project was named.
    const int argumentCount = static_cast<int>(arguments.size()) - 1;     // 6

    std::string programPath = arguments.empty() ? std::string() : arguments[0];   // 7
    // The program's directory becomes the current directory before the settings are read; a path
    // without a separator leaves the current directory as it was, and a failed change is ignored
    // through ec.
    preferences().programDirectory = GetDirectoryPart(programPath);
    if (!preferences().programDirectory.empty())
        fs::current_path(preferences().programDirectory, ec);

    ReadIniFile();                                                         // 8

    // These are assigned after ReadIniFile, so they hold these start values whatever the settings
    // file held.
    preferences().debugMode = 0;                                           // 9
    plotState().plotColours = DEFAULT_PLOT_COLOURS;
    plotState().reloadPlotData = 1;
    recentFiles().iniRewriteFlag = 0;

    SetProjectMenuState(0);                                                // 10
    projectFiles().projectPath = " ";                                      // 11
    projectFiles().projectTitle = " ";
    shellState().mainWindow = kit::MAIN_WINDOW;                            // 12

    shellState().logWindow = kit.OpenTextWindow(                           // 13
        {WINDOW_ORIGIN, height + LOG_WINDOW_GAP, width, height / 2, LOG_TITLE, 0}, LOG_FONT_POINTS);
    kit.RaiseWindow(kit::MAIN_WINDOW);                                     // 14
    SetStatusBarText(1, "Start");                                          // 15
    kit.SelectWindow(kit::MAIN_WINDOW);                                    // 16
    wholeAreaInUserUnits();

    // The command-line project is stored in the last recent-file slot, and OpenProject is then
    // called with MAX_RECENT_FILES.
    if (argumentCount >= 1) {                                              // 17
        recentFiles().recentPath[MAX_RECENT_FILES - 1] = project;
        OpenProject(MAX_RECENT_FILES);
    }
    // Mouse move and mouse up messages are switched on only after the window set-up and any
    // start-up open.
    kit::EnableMessageType(kit::MSG_MOUSE_MOVE, true);                     // 18
    kit::EnableMessageType(kit::MSG_MOUSE_UP, true);
}

MessageHandlers DefaultMessageHandlers() {
    return MessageHandlers{HandleArrowKey,     DispatchMenuCommand, HandleMouseMessage, RedrawPlot,
                           HandleCloseRequest, ReportProgramEnd,    DispatchGreyedKey};
}

// The menu, close and greyed-key handlers get the quit flag by reference, so any of them can end
// the loop; the two optional handlers are skipped when empty.
void HandleMessage(const kit::Message& message, const MessageHandlers& handlers) {
    switch (message.type) {
    case kit::MSG_KEY:
        handlers.arrowKey(message.value);
        break;
    case kit::MSG_MENU:
        handlers.menuCommand(message.value, shellState().quitRequested);
        break;
    case kit::MSG_MOUSE_DOWN:
    case kit::MSG_MOUSE_UP:
    case kit::MSG_MOUSE_MOVE:
    case kit::MSG_MOUSE_OTHER:
        handlers.mouse(message.type, message.value, message.x, message.y);
        break;
    case kit::MSG_EXPOSE:
    case kit::MSG_RESIZE:
        // Exposure and resizing both redraw with resetZoom 0.
        handlers.redraw(0);
        break;
    case kit::MSG_CLOSE_REQUEST:
        handlers.closeRequest(shellState().quitRequested, message.window);
        break;
    case kit::MSG_PROGRAM_ENDED:
        if (handlers.programEnded) handlers.programEnded(message.value, message.text);
        break;
    case kit::MSG_GREYED_KEY:
        if (handlers.greyedKey) handlers.greyedKey(message.value, shellState().quitRequested);
        break;
    default:
        break;
    }
}

// The flag is tested before each message, so a handler that sets it ends the loop after that
// message.
void RunEventLoop(const MessageHandlers& handlers) {
    while (shellState().quitRequested == 0) HandleMessage(kit::backend().NextMessage(), handlers);
}

void Shutdown() {
    ShellState& s = shellState();
    // Closes the graphics windows from the last entry down, so the count ends at 0.
    for (; s.graphicsWindowCount > 0; --s.graphicsWindowCount)
        kit::backend().CloseWindow(s.graphicsWindows[s.graphicsWindowCount - 1]);
    kit::backend().CloseWindow(kit::MAIN_WINDOW);
    // The project is released only after all windows are closed.
    ReleaseOpenProject();   // the program's end releases its project
}

int RunProgram(const std::vector<std::string>& arguments) {
    StartUp(arguments);
    RunEventLoop();
    Shutdown();
    return 0;
}

void HandleCloseRequest(int& quitRequested, int window) {
    ShellState& s = shellState();
    // The log window is hidden, not closed, and logWindowHidden is set; the second test keeps a
    // log window that has the main window's number on the main-window path.
    if (window == s.logWindow && window != kit::MAIN_WINDOW) {   // hidden until the next log line
        kit::backend().SetWindowShown(window, false);
        s.logWindowHidden = 1;
    } else if (window != kit::MAIN_WINDOW)
        CloseGraphicsWindow(window);
    else if (SettlePendingChanges(PendingCommand::Exit))
        quitRequested = 1;
}

// Later entries move down one place, so the list stays packed in its order; [5, 7, 9] with count 3
// and window 7 gives [5, 9, 0] with count 2. A window not in the list is still closed.
void CloseGraphicsWindow(int window) {
    ShellState& s = shellState();
    auto* first = s.graphicsWindows.begin();
    auto* last = first + s.graphicsWindowCount;
    auto* found = std::find(first, last, window);
    if (found != last) {
        std::move(found + 1, last, found);
        --s.graphicsWindowCount;
        s.graphicsWindows[s.graphicsWindowCount] = 0;
    }
    kit::backend().CloseWindow(window);
}

}  // namespace korvane
