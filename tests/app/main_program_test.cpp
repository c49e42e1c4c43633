/*
 * Checks start-up, the event loop, message dispatch and window closing against the headless kit
 * backend. Each test runs inside its own temporary program and work directory. StartUp gets an
 * argument list whose first entry is a program file in the bin directory. The tests then read the
 * backend's recorded windows, menus, status bar and queued messages, together with the shared
 * preferences, project, plot and shell state. Loop tests fill kit.messages first, then check which
 * messages were left unconsumed, what the handlers changed, and which windows Shutdown closed and
 * in what order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/main_program.hpp"
#include "kit/headless.hpp"

namespace fs = std::filesystem;
using namespace korvane;

namespace {

// A program directory and a start directory; the current directory comes back.
struct Dirs {
    // Members are initialised before the constructor body runs, so this holds the directory from
    // before the move into work.
    fs::path start = fs::current_path();
    // The process id keeps this tree apart from that of any other test process running at the same
    // time.
    fs::path root = fs::temp_directory_path() / ("korvane-app-" + std::to_string(::getpid()));
    fs::path program = root / "bin";
    fs::path work = root / "work";
    Dirs() {
        fs::create_directories(program);
        fs::create_directories(work);
        // Work is where a relative project argument must be found, as the second test checks.
        fs::current_path(work);
    }
    ~Dirs() {
        // The old directory is restored before the tree is removed, so the process is not left in
        // a deleted directory. The error_code overload keeps remove_all from throwing inside a
        // destructor.
        fs::current_path(start);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string programFile() const { return (program / "korvane").string(); }
};

// Installs the headless backend, sizes its screen and runs StartUp with the program file as the
// first argument, followed by extra. The returned reference is the backend that StartUp drew into.
kit::HeadlessBackend& startHeadless(const Dirs& dirs, std::vector<std::string> extra = {}) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    // With the main window at 80% of the width and 50% of the height, 1001 * 0.8 = 800.8 and 803 *
    // 0.5 = 401.5 truncate to the 800 and 401 checked in the first test.
    kit.screenWidth = 1001;    // 80% and 50% truncate
    kit.screenHeight = 803;
    std::vector<std::string> arguments{dirs.programFile()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    StartUp(arguments);
    return kit;
}

}  // namespace

TEST(StartUp, WindowsMenusStatusBarAndStartValues) {
    Dirs dirs;
    // Both values are changed before StartUp, so the later checks show that StartUp resets debug
    // mode and the whole colour table rather than keeping what was there.
    preferences().debugMode = 1;            // left on by an earlier run
    plotState().plotColours[4] = 0x123456;
    kit::HeadlessBackend& kit = startHeadless(dirs);

    const kit::WindowSpec& main = kit.windows.at(kit::MAIN_WINDOW).spec;
    EXPECT_EQ(main.title, "KORVANE");
    EXPECT_EQ(main.menuId, 30001);
    EXPECT_EQ((std::array{main.x, main.y, main.width, main.height}), (std::array{20, 20, 800, 401}));
    EXPECT_EQ(kit.menuBar, (std::vector<std::string>{"&File", "Settings", "Edit project", "Run",
                                                      "Plot", "Fourier", "Output"}));
    const kit::RecordedWindow& log = kit.windows.at(shellState().logWindow);
    EXPECT_TRUE(log.open && log.isText);
    EXPECT_EQ(log.spec.title, "KORVANE Log");
    EXPECT_EQ((std::array{log.spec.x, log.spec.y, log.spec.width, log.spec.height}),
              (std::array{20, 501, 800, 200}));
    EXPECT_EQ(log.fontPoints, 10);
    EXPECT_EQ(kit.raisedWindow, kit::MAIN_WINDOW);
    EXPECT_EQ(kit.statusBarParts, 5);
    EXPECT_EQ(kit.statusBar[0], "Start");
    EXPECT_EQ(kit.SelectedWindow(), kit::MAIN_WINDOW);
    const kit::UserUnits& units = kit.Drawing().units;
    // The drawing's user units span 0 to 1000 on both axes, whatever the window's pixel size.
    EXPECT_EQ((std::array{units.x0, units.y0, units.x1, units.y1}), (std::array{0.f, 0.f, 1000.f, 1000.f}));
    EXPECT_TRUE(kit::IsMessageTypeEnabled(kit::MSG_MOUSE_MOVE));
    EXPECT_TRUE(kit::IsMessageTypeEnabled(kit::MSG_MOUSE_UP));

    // StartUp makes the program's own directory current, and programDirectory holds that same path
    // with a trailing slash.
    EXPECT_EQ(fs::current_path(), dirs.program);
    EXPECT_EQ(preferences().programDirectory, dirs.program.string() + "/");
    EXPECT_EQ(preferences().debugMode, 0);
    // A single blank is the value meaning no project is open.
    EXPECT_EQ(projectFiles().projectPath, " ");
    EXPECT_EQ(recentFiles().recentPath[3], "");
    EXPECT_EQ(plotState().plotType, 0);
    EXPECT_EQ(plotState().reloadPlotData, 1);
    EXPECT_EQ(shellState().quitRequested, 0);
    // red + 256 green + 65536 blue of red, blue, green, black, black, orange,
    // magenta, brown, green, blue, red, cyan, yellow, grey, orange, black
    const std::array<int, 16> colours = {255, 16711680, 65280, 0, 0, 33023, 16711935, 801924,
                                         65280, 16711680, 255, 16776960, 65535, 8421504, 33023, 0};
    EXPECT_EQ(plotState().plotColours, colours);
    EXPECT_TRUE(kit.boxes.empty());
}

TEST(StartUp, RelativeProjectArgumentIsTakenFromTheStartDirectory) {
    Dirs dirs;
    // The path goes through recent slot 4 into the open, which puts it first
    // and makes its directory current.
    std::ofstream(dirs.work / "quartz.rec") << "TITL      Quartz\n";
    // The file exists only under work, while StartUp makes bin current. Finding it shows that the
    // relative path was joined to the start directory, after which the project's directory becomes
    // current again.
    startHeadless(dirs, {"projects/../quartz.rec"});
    EXPECT_EQ(recentFiles().recentPath[0], (dirs.work / "quartz.rec").string());
    EXPECT_EQ(fs::current_path(), dirs.work);

    // A project that is not there does not open, and its path leaves slot 4.
    startHeadless(dirs, {"/abs/garnet.rec"});
    // Slot 0 still holds quartz from the first start, so the failed open leaves every other slot
    // empty.
    EXPECT_EQ(recentFiles().recentPath,
              (std::array<std::string, 4>{(dirs.work / "quartz.rec").string(), "", "", ""}));
}

TEST(EventLoop, ExitEndsTheLoopAfterItsMessageAndShutdownClosesEverything) {
    Dirs dirs;
    kit::HeadlessBackend& kit = startHeadless(dirs);
    // An expose, Exit (40006) and a key: the loop must stop right after Exit and leave the key
    // queued.
    kit.messages = {{kit::MSG_EXPOSE}, {kit::MSG_MENU, 0, 40006}, {kit::MSG_KEY, 0, 'x'}};
    RunEventLoop();
    EXPECT_EQ(shellState().quitRequested, 1);
    EXPECT_EQ(kit.messages.size(), 1u);   // the key after Exit was not taken
    EXPECT_TRUE(kit.IsWindowOpen(kit::MAIN_WINDOW));
    // RunEventLoop only sets the quit flag and leaves the windows open; closing them is Shutdown's
    // job.
    Shutdown();
    EXPECT_FALSE(kit.IsWindowOpen(kit::MAIN_WINDOW));
    EXPECT_FALSE(kit.IsWindowOpen(shellState().logWindow));
    EXPECT_TRUE(kit.boxes.empty());
}

// The log window's close box hides it; the next log line shows it again,
// so no message is lost from sight.
TEST(EventLoop, ClosingTheLogWindowHidesItUntilTheNextLine) {
    Dirs dirs;
    kit::HeadlessBackend& kit = startHeadless(dirs);
    const int log = shellState().logWindow;
    WriteLogLine("before");
    kit.messages = {{kit::MSG_CLOSE_REQUEST, log}, {kit::MSG_CLOSE_REQUEST, log},
                    {kit::MSG_CLOSE_REQUEST, kit::MAIN_WINDOW}};
    // Messages go through the default handlers one at a time, so the state between the two close
    // requests on the log can be checked.
    HandleMessage(kit.NextMessage(), DefaultMessageHandlers());
    EXPECT_EQ(shellState().quitRequested, 0);
    EXPECT_TRUE(kit.IsWindowOpen(log));
    EXPECT_FALSE(kit.IsWindowShown(log));
    EXPECT_TRUE(kit.IsWindowShown(kit::MAIN_WINDOW));
    WriteLogLine("after");
    EXPECT_TRUE(kit.IsWindowShown(log));
    EXPECT_EQ(kit.LogLines(), (std::vector<std::string>{"before", "after"}));
    HandleMessage(kit.NextMessage(), DefaultMessageHandlers());   // closed again: hidden again
    EXPECT_FALSE(kit.IsWindowShown(log));
    // The loop takes the remaining close request, the one on the main window, which sets the quit
    // flag and stops.
    RunEventLoop();          // the main window's close box ends the loop
    EXPECT_EQ(shellState().quitRequested, 1);
    EXPECT_TRUE(kit.closedWindows.empty());   // nothing closed before the shutdown
}

TEST(EventLoop, MessageTableByType) {
    Dirs dirs;
    startHeadless(dirs);
    std::vector<std::string> calls;
    MessageHandlers h;
    h.arrowKey = [&](int key) { calls.push_back("key " + std::to_string(key)); };
    h.menuCommand = [&](int id, int&) { calls.push_back("menu " + std::to_string(id)); };
    h.mouse = [&](int type, int button, float x, float y) {
        calls.push_back("mouse " + std::to_string(type) + " " + std::to_string(button) + " " +
                        std::to_string(int(x)) + " " + std::to_string(int(y)));
    };
    h.redraw = [&](int reset) { calls.push_back("redraw " + std::to_string(reset)); };
    h.closeRequest = [&](int&, int window) { calls.push_back("close " + std::to_string(window)); };
    // Each message carries window 3, value 260 and position 12.5, 34. Types without a handler must
    // call nothing, including 0, -1 and 31.
    struct Case { int type; const char* call; } cases[] = {
        {1, "key 260"}, {2, "menu 260"}, {3, nullptr}, {4, "mouse 4 260 12 34"},
        {5, "mouse 5 260 12 34"}, {6, "mouse 6 260 12 34"}, {7, "redraw 0"}, {8, "redraw 0"},
        {9, "close 3"}, {10, nullptr}, {11, nullptr}, {12, nullptr}, {13, nullptr},
        {14, nullptr}, {15, nullptr}, {16, "mouse 16 260 12 34"}, {17, nullptr},
        {31, nullptr}, {0, nullptr}, {-1, nullptr},
    };
    for (const Case& c : cases) {
        calls.clear();
        // The mouse handler receives the float position; the recording lambda casts it, so 12.5
        // shows as 12.
        HandleMessage({c.type, 3, 260, 12.5f, 34.0f}, h);
        if (c.call)
            EXPECT_EQ(calls, std::vector<std::string>{c.call}) << "type " << c.type;
        else
            EXPECT_TRUE(calls.empty()) << "type " << c.type;
    }
}

TEST(EventLoop, ExposeAndResizeKeepTheView) {
    Dirs dirs;
    kit::HeadlessBackend& kit = startHeadless(dirs);
    plotState().viewTwoThetaLow = 20.0f;
    plotState().viewTwoThetaHigh = 40.0f;
    // Messages that could redraw or rescale the plot, then 40058, which is bound to no command,
    // then Exit to end the loop.
    kit.messages = {{kit::MSG_EXPOSE}, {kit::MSG_RESIZE}, {kit::MSG_KEY, 0, 'a'},
                    {kit::MSG_MOUSE_MOVE, 0, 0, 500, 500}, {kit::MSG_MENU, 0, 40058},
                    {kit::MSG_MENU, 0, 40006}};
    RunEventLoop();
    // The view range set before the loop must come through expose and resize unchanged.
    EXPECT_EQ(plotState().viewTwoThetaLow, 20.0f);
    EXPECT_EQ(plotState().viewTwoThetaHigh, 40.0f);
    EXPECT_EQ(kit.Drawing().clearCount, 0);   // no project: nothing is drawn
    EXPECT_TRUE(kit.boxes.empty());
}

TEST(CloseHandler, GraphicsWindowListAndShutdownOrder) {
    Dirs dirs;
    kit::HeadlessBackend& kit = startHeadless(dirs);
    ShellState& s = shellState();
    s.graphicsWindows = {};
    // Fills the list by hand from slot 0 upward, standing in for windows opened by plot commands.
    for (int w : {5, 6, 7, 8}) s.graphicsWindows[s.graphicsWindowCount++] = w;
    // Removing a middle entry shifts the later ones down and keeps their order.
    CloseGraphicsWindow(6);
    EXPECT_EQ(s.graphicsWindowCount, 3);
    EXPECT_EQ((std::array{s.graphicsWindows[0], s.graphicsWindows[1], s.graphicsWindows[2]}),
              (std::array{5, 7, 8}));
    CloseGraphicsWindow(42);   // not in the list: closed, the list stays
    EXPECT_EQ(s.graphicsWindowCount, 3);
    int quit = 0;
    // A close request on a graphics window drops it from the list without asking to quit. Called
    // with no window, as below, it does ask.
    HandleCloseRequest(quit, 7);
    EXPECT_EQ(quit, 0);
    EXPECT_EQ(s.graphicsWindowCount, 2);
    HandleCloseRequest(quit);
    EXPECT_EQ(quit, 1);
    // Cleared so that only Shutdown's closes are compared: the remaining graphics windows newest
    // first, then the main window.
    kit.closedWindows.clear();
    Shutdown();
    EXPECT_EQ(kit.closedWindows, (std::vector<int>{8, 5, kit::MAIN_WINDOW}));
    EXPECT_EQ(s.graphicsWindowCount, 0);
}
