/*
 * Tests the menu's command table and the visible effect of each command. Commands are driven
 * either through DispatchMenuCommand or through accelerator keys fed to the headless backend's
 * event loop. Each test builds a Workspace, which holds the backend as w.kit and gives access to
 * the log, message boxes and data directory. Tests then set project names, give canned answers for
 * file, print and colour dialogs, or list programs that cannot start. Results are read from the
 * shared project, plot, preference and request state, from the backend's records of started
 * programs, dialogs and printed pages, and from the files left on disk.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "app/menu_commands.hpp"
#include "app/menu_state.hpp"
#include "kit/resources.hpp"
#include "plot/plot_commands.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/workspace.hpp"
#include "tests/file_size_limit.hpp"
#include "tests/kit/image_check.hpp"

using namespace korvane;
using namespace korvane::test;
using A = MenuAction;

namespace {

// One row of the command table: the menu id, the action it must map to and the argument that goes
// with it, such as a phase number or a text size.
struct Expected {
    int id;
    A action;
    int argument;
};

// The command table of the menu, item by item.
const Expected COMMANDS[] = {
    {40002, A::NewProject, 1}, {40023, A::NewProject, 2}, {40016, A::OpenProject, 0},
    {40018, A::OpenProject, 1}, {40019, A::OpenProject, 2}, {40020, A::OpenProject, 3},
    {40021, A::OpenProject, 4}, {40024, A::UpdateProject, 0}, {40030, A::UpdateProject, 0},
    {40025, A::SaveProjectAs, 0}, {40005, A::PrintGraphics, 0}, {40004, A::SaveImage, 1},
    {40026, A::SaveImage, 2}, {40027, A::SaveEps, 0}, {40022, A::LogPrint, 0},
    {40082, A::LogSave, 0}, {40011, A::LogTextSize, 8}, {40083, A::LogTextSize, 10},
    {40084, A::LogTextSize, 12}, {40028, A::About, 0}, {40006, A::Exit, 0},
    {40013, A::Debug, 0}, {40009, A::FrameColour, 0}, {40008, A::Preferences, 0},
    {40029, A::EditFiles, 0}, {40031, A::EditControls, 0}, {40032, A::EditGlobals, 0},
    {40033, A::EditPhase, 1}, {40034, A::EditPhase, 2}, {40035, A::EditPhase, 3},
    {40037, A::EditPhase, 4}, {40061, A::EditPhase, 5}, {40062, A::EditPhase, 6},
    {40063, A::EditPhase, 7}, {40064, A::EditPhase, 8}, {40065, A::EditPhase, 9},
    {40066, A::EditPhase, 10}, {40078, A::AddPhase, 0}, {40068, A::DeletePhase, 1},
    {40069, A::DeletePhase, 2}, {40070, A::DeletePhase, 3}, {40071, A::DeletePhase, 4},
    {40072, A::DeletePhase, 5}, {40073, A::DeletePhase, 6}, {40074, A::DeletePhase, 7},
    {40075, A::DeletePhase, 8}, {40076, A::DeletePhase, 9}, {40077, A::DeletePhase, 10},
    {40015, A::EditAll, 0}, {40059, A::BackupProject, 0}, {40060, A::RestoreProject, 0},
    {40081, A::ViewRawdata, 0}, {40041, A::RunProject, 0}, {40043, A::UpdateAndRun, 0},
    {40042, A::ViewOutput, 0}, {40038, A::FullPattern, 0}, {40039, A::PlotOptions, 0},
    {40044, A::PlotHalfwidths, 0}, {40045, A::PlotStructure, 0},
    {40049, A::FourierCalculation, 0}, {40085, A::FourierOptions, 0},
    {40050, A::AddFourierPeaks, 0}, {40051, A::AddFourierAtoms, 0}, {40052, A::FourierMaps, 0},
    {40054, A::Table, 1}, {40055, A::Table, 2}, {40080, A::TableOptions, 0},
    {40046, A::Distances, 0}, {40047, A::DistanceOptions, 0}, {40056, A::Cif, 0},
    {40057, A::CifRawdata, 0}, {40079, A::Crystallinity, 0},
};

// The popups' own ids, the unused 40058 and ids outside the menu do nothing.
constexpr int NO_COMMAND[] = {40001, 40017, 40003, 40010, 40012, 40014, 40036, 40067,
                              40040, 40007, 40048, 40053, 40058, 40000, 40086, 0, 30001};

// Keys as the backend names them, mapped to menu ids. A map makes the comparison ignore order and
// makes the loops run in key order.
const std::map<std::string, int> ACCELERATORS = {
    {"F5", 40029}, {"F6", 40031}, {"F7", 40032}, {"F8", 40033}, {"F9", 40034},
    {"F10", 40035}, {"Shift+F4", 40037}, {"Shift+F5", 40061}, {"Shift+F6", 40062},
    {"Shift+F7", 40063}, {"Shift+F8", 40064}, {"Shift+F9", 40065}, {"Shift+F10", 40066},
    {"Ctrl+B", 40059}, {"Ctrl+R", 40060}, {"Ctrl+U", 40043}, {"F1", 40038}, {"F2", 40044},
    {"F3", 40045}, {"Ctrl+T", 40054}, {"Ctrl+D", 40046},
};

// Runs one menu id through the dispatcher with a local quit flag that no test reads.
void choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

// A project named quartz whose files lie in the workspace's data directory.
void pretendProject(Workspace& w) {
    // Makes the data directory current, so the relative file names below resolve there, while
    // projectPath is absolute.
    fs::current_path(w.data);
    ProjectFiles& f = projectFiles();
    f.projectPath = (w.data / "quartz.rec").string();
    f.baseName = "quartz";
    f.workingCopyFile = "%quartz.par";
    f.listingFile = "quartz.out";
    f.rawDataFile = "quartz.dat";
    f.rawDataPresent = 1;
}

// The names of a project quartz whose files lie in the current directory.
void nameQuartzFiles() {
    ProjectFiles& f = projectFiles();
    f.projectPath = "quartz.rec";
    f.baseName = "quartz";
    f.workingCopyFile = "%quartz.par";
    // Unlike pretendProject, the listing name here carries the % prefix, and the current directory
    // stays where the Workspace left it.
    f.listingFile = "%quartz.out";
    f.rawDataPresent = 1;
    f.rawDataFile = "quartz.dat";
}

// Leaves a filled rectangle and a diagonal line in the display list, so exports and printing have
// operations whose count can be compared afterwards.
void drawSomething(kit::Backend& kit) {
    kit.SetColour(0x0000FF);
    kit.FillRectangle(0, 0, 500, 500);
    kit.SetColour(0);
    kit.MoveTo(0, 1000);
    kit.LineTo(1000, 0);
}

}  // namespace

TEST(MenuCommands, EveryItemOfTheMenuHasItsCommand) {
    for (const Expected& e : COMMANDS) {
        // Looking up each row checks the table from the test's side; the loop over the menu
        // resource below checks it from the menu's side.
        MenuCommand c = FindMenuCommand(e.id);
        EXPECT_EQ(c.action, e.action) << e.id;
        EXPECT_EQ(c.argument, e.argument) << e.id;
    }
    for (int id : NO_COMMAND) EXPECT_EQ(FindMenuCommand(id).action, A::None) << id;

    // Every item of the menu resource is in the table (popups and separators aside).
    kit::MenuNode root;
    std::string error;
    ASSERT_TRUE(kit::LoadMenuResource(MENU_MAIN, root, error)) << error;
    int items = 0;
    // Walks the loaded menu tree. Only Item nodes count, since popups and separators carry no
    // command.
    for (const kit::MenuNode* node : kit::MenuEntries(root)) {
        if (node->kind != kit::MenuNode::Kind::Item) continue;
        ++items;
        EXPECT_NE(FindMenuCommand(node->id).action, A::None) << node->id << " " << node->caption;
    }
    // Every resource item found a command and the counts match, so unless an id repeats, the table
    // holds no row beyond the menu's items.
    EXPECT_EQ(items, static_cast<int>(std::size(COMMANDS)));
}

// The accelerators reach their commands through the event loop: each Phase
// key leaves the phase number of its position, 40037 giving 4.
TEST(MenuCommands, AcceleratorsReachTheirCommands) {
    Workspace w;
    std::map<std::string, int> keys;
    // Reads the backend's accelerator table, so a key added or rebound there fails this
    // comparison.
    for (const kit::Accelerator& a : w.kit->accelerators) keys[a.key] = a.command;
    EXPECT_EQ(keys, ACCELERATORS);

    // Enables every item so that no key is dropped for a greyed item; greyed items have their own
    // test.
    for (auto& [id, item] : w.kit->menu) item.enabled = true;
    projectFiles().projectPath = "quartz.rec";   // the commands on a project do nothing without one
    // Each key sends its item through the event loop.
    MessageHandlers recording = DefaultMessageHandlers();
    std::vector<int> chosen;
    recording.menuCommand = [&](int id, int&) { chosen.push_back(id); };
    for (const auto& [key, id] : ACCELERATORS) {
        ASSERT_TRUE(w.kit->QueueAcceleratorKey(key));
        HandleMessage(w.kit->NextMessage(), recording);
        ASSERT_EQ(chosen.back(), id) << key;
        EXPECT_NE(FindMenuCommand(id).action, A::None) << key;
    }
    // Each phase key's number is its position among the Phase items, so Shift+F4 (40037) follows
    // F10 (40035) as phase 4.
    const std::pair<const char*, int> phaseKeys[] = {
        {"F8", 1}, {"F9", 2}, {"F10", 3}, {"Shift+F4", 4}, {"Shift+F5", 5}, {"Shift+F10", 10}};
    for (auto [key, phase] : phaseKeys) {
        // Reset before each key, so a number left by the previous key cannot pass the check.
        uiRequest().editPhaseNumber = 0;
        ASSERT_TRUE(w.kit->QueueAcceleratorKey(key));
        HandleMessage(w.kit->NextMessage(), DefaultMessageHandlers());
        EXPECT_EQ(uiRequest().editPhaseNumber, phase) << key;
    }
    for (int i = 0; i < 10; ++i) {
        projectFiles().projectPath = "quartz.rec";   // the failed reopen of the one before closed it
        // Delete phase ids run in step with the phase: 40068 + 0 gives 1 and 40068 + 9 = 40077
        // gives 10.
        choose(40068 + i);
        EXPECT_EQ(uiRequest().deletePhaseNumber, i + 1);
    }
}

// With no project open the project menus are greyed, and each of their keys
// says, as its command does, that no project is open (Ctrl+U, F6, Ctrl+B and
// Ctrl+T among them): no box, no dialog, no file. With a project open a key
// of an item greyed for that project (Phase 3 of two phases) does nothing.
TEST(MenuCommands, KeysOfTheGreyedProjectMenusSayNoProjectIsOpen) {
    Workspace w;
    // A file in the data directory makes the snapshot non-empty, so any file a command wrote,
    // changed or removed would show in the comparison.
    WriteText(w.data / "notes.txt", "the user's notes\n");
    // The single blank is the no-project value, and SetProjectMenuState(0) greys the project menus
    // to match.
    projectFiles().projectPath = " ";
    SetProjectMenuState(0);
    const std::map<std::string, std::string> before = Contents(w.data);
    for (const auto& [key, id] : ACCELERATORS) {
        SCOPED_TRACE(key);
        // Confirms the item is greyed before its key is pressed, so the test covers keys of
        // unreachable items.
        ASSERT_FALSE(w.kit->IsMenuItemReachable(id));
        const size_t logged = w.Log().size();
        ASSERT_TRUE(w.kit->QueueAcceleratorKey(key));
        HandleMessage(w.kit->NextMessage(), DefaultMessageHandlers());
        // Exactly one line per key: neither silence nor a line for each step.
        ASSERT_EQ(w.Log().size(), logged + 1);
        EXPECT_TRUE(w.Log().back().ends_with(": no project is open")) << w.Log().back();
        EXPECT_TRUE(w.kit->boxes.empty());
        EXPECT_TRUE(w.kit->dialogs.empty());
        EXPECT_EQ(Contents(w.data), before);
    }
    // Each command names itself in its own words before the shared no-project ending.
    const std::pair<const char*, const char*> said[] = {{"Ctrl+U", "Error updating project: no project is open"},
                                                        {"F6", "Controls: no project is open"},
                                                        {"Ctrl+B", "Error backing up project: no project is open"},
                                                        {"Ctrl+T", "Tables: no project is open"}};
    for (const auto& [key, line] : said) {
        ASSERT_TRUE(w.kit->QueueAcceleratorKey(key));
        HandleMessage(w.kit->NextMessage(), DefaultMessageHandlers());
        EXPECT_EQ(w.Log().back(), line);
    }

    projectFiles().projectPath = "quartz.rec";
    SetProjectMenuState(1);
    // With a project open, only this item is greyed, so the key differs from the enabled case in
    // that one item alone.
    w.kit->SetMenuItemEnabled(40035, false);   // Phase 3
    uiRequest().editPhaseNumber = 0;
    const size_t logged = w.Log().size();
    ASSERT_TRUE(w.kit->QueueAcceleratorKey("F10"));
    HandleMessage(w.kit->NextMessage(), DefaultMessageHandlers());
    // No log line, no phase request and no dialog: the key of a greyed item is dropped.
    EXPECT_EQ(w.Log().size(), logged);
    EXPECT_EQ(uiRequest().editPhaseNumber, 0);
    EXPECT_TRUE(w.kit->dialogs.empty());
}

TEST(MenuCommands, PopupIdsAnd40058DoNothing) {
    Workspace w;
    // A copy, so reloadPlotData can be compared with its value from before the ids were chosen.
    const PlotState plot = plotState();
    const size_t logLines = w.Log().size();
    for (int id : NO_COMMAND) choose(id);
    EXPECT_TRUE(w.kit->boxes.empty());
    EXPECT_TRUE(w.kit->fileRequests.empty());
    EXPECT_EQ(w.Log().size(), logLines);
    EXPECT_EQ(shellState().quitRequested, 0);
    EXPECT_EQ(plotState().reloadPlotData, plot.reloadPlotData);
}

TEST(MenuCommands, NewProjectItemsSetTheMode) {
    Workspace w;
    choose(40002);   // the file dialog is cancelled
    EXPECT_EQ(projectFiles().newProjectMode, 1);
    choose(40023);   // the dialog is closed
    EXPECT_EQ(projectFiles().newProjectMode, 2);
    // Both attempts end in a box naming the failed selection, in the order chosen; the mode was
    // set even though no selection came back.
    EXPECT_EQ(w.Boxes(), (std::vector<std::string>{"Error: Invalid project file selection",
                                                   "Error: Invalid CIF selection"}));
}

TEST(MenuCommands, DebugSwitchesWithItsCheckMark) {
    Workspace w;
    // CMD_DEBUG flips debugMode and the menu's check mark together, and a second choice turns both
    // back.
    choose(CMD_DEBUG);
    EXPECT_EQ(preferences().debugMode, 1);
    EXPECT_TRUE(w.kit->menu.at(CMD_DEBUG).checked);
    choose(CMD_DEBUG);
    EXPECT_EQ(preferences().debugMode, 0);
    EXPECT_FALSE(w.kit->menu.at(CMD_DEBUG).checked);
}

TEST(MenuCommands, FrameColourChosenOrCancelledAsksForAReload) {
    Workspace w;
    // Answers are taken in order: a colour first, then -1 for Cancel.
    w.kit->colourAnswers = {0x123456, -1};
    // Cleared before each choice, so each check shows that the command itself set the reload flag.
    plotState().reloadPlotData = 0;
    choose(40009);
    EXPECT_EQ(plotState().plotColours[4], 0x123456);
    EXPECT_EQ(plotState().reloadPlotData, 1);
    plotState().reloadPlotData = 0;
    choose(40009);
    EXPECT_EQ(plotState().plotColours[4], 0x123456);
    EXPECT_EQ(plotState().reloadPlotData, 1);
}

TEST(MenuCommands, LogPrintSaveAndTextSize) {
    Workspace w;
    pretendProject(w);
    // The first print dialog is cancelled and the second accepted, so exactly one text is printed.
    w.kit->printAnswers = {0, 1};
    choose(40022);   // cancelled
    choose(40022);
    ASSERT_EQ(w.kit->printedTexts.size(), 1u);
    EXPECT_EQ(w.kit->printedTexts[0].window, shellState().logWindow);
    // The print job is titled with the project's base name.
    EXPECT_EQ(w.kit->printedTexts[0].title, "quartz");
    w.kit->fileAnswers = {(w.data / "log.txt").string()};
    choose(40082);
    // The saved file holds the log's lines exactly as the backend shows them.
    EXPECT_EQ(ReadLines(w.data / "log.txt"), w.Log());
    const std::pair<int, int> sizes[] = {{40011, 8}, {40083, 10}, {40084, 12}};
    for (auto [id, points] : sizes) {
        choose(id);
        EXPECT_EQ(w.kit->windows.at(shellState().logWindow).fontPoints, points);
    }
    // Changing the log's text size leaves the main window selected.
    EXPECT_EQ(w.kit->SelectedWindow(), kit::MAIN_WINDOW);
}

TEST(MenuCommands, EditorAndPatternPlotterWithTheirFallBacks) {
    Workspace w;
    preferences().editorPath = "/usr/bin/editor";
    ProjectFiles& f = projectFiles();
    f.projectPath = "quartz.rec";
    // First round: no working copy, an empty listing name and no raw data, so none of the three
    // commands starts a program.
    f.workingCopyFile = " ";
    f.listingFile = "";
    f.rawDataPresent = 0;
    f.rawDataFile = "quartz.dat";
    for (int id : {40015, 40042, 40081}) choose(id);
    EXPECT_TRUE(w.kit->startedPrograms.empty());

    using Argv = std::vector<std::string>;
    f.workingCopyFile = "%quartz.par";
    f.listingFile = "quartz.out";
    f.rawDataPresent = 1;
    // Relative names, written into the current directory where the commands look for them.
    for (const char* name : {"%quartz.par", "quartz.out", "quartz.dat"}) WriteText(name, "x\n");
    for (int id : {40015, 40042, 40081}) choose(id);
    // The editor opens the working copy and the listing, while the raw data goes to the pattern
    // plotter.
    EXPECT_EQ(w.kit->startedPrograms,
              (std::vector<Argv>{{"/usr/bin/editor", "%quartz.par"},
                                 {"/usr/bin/editor", "quartz.out"},
                                 {"Kurvograf.exe", "quartz.dat"}}));

    // Without the plotter the editor shows the raw data; without the editor
    // the desktop's opener does.
    w.kit->startedPrograms.clear();
    // startedPrograms records each attempt, including attempts at missing programs. This shows the
    // fallback order: plotter, then editor, then the desktop opener.
    w.kit->missingPrograms = {"Kurvograf.exe", "/usr/bin/editor"};
    choose(40081);
    EXPECT_EQ(w.kit->startedPrograms, (std::vector<Argv>{{"Kurvograf.exe", "quartz.dat"},
                                                         {"/usr/bin/editor", "quartz.dat"},
                                                         {"xdg-open", "quartz.dat"}}));
}

// With neither the configured program nor the desktop's opener startable
// (the Windows defaults, no xdg-open), each command that shows a file logs
// one line naming the file and where to set the program.
TEST(MenuCommands, WhenNothingCanOpenAFileTheLogSaysWhereToSetTheProgram) {
    Workspace w;
    nameQuartzFiles();
    preferences().viewerPath = "c:\\viewer\\view.exe";
    // Writes a small CIF so that the structure command, 40045, has a file to open and fails only
    // for lack of a program.
    InstallCifWriter([](std::string_view, std::string_view cif) {
        WriteText(std::string(cif), "data_x\n");
        return 0;
    });
    for (const char* name : {"%quartz.par", "%quartz.out", "quartz.dat"}) WriteText(name, "x\n");
    w.kit->missingPrograms = {preferences().editorPath, preferences().viewerPath, "Kurvograf.exe",
                              kit::DESKTOP_OPENER};
    const size_t before = w.Log().size();
    for (int id : {40015, 40042, 40081, 40045}) choose(id);
    // Removes the stub before the checks, so it is in place only for the four commands.
    InstallCifWriter(nullptr);
    const std::string remedy = ": set the program in Settings > Preferences";
    // Only the lines logged by these four commands are compared. Each names its file and carries
    // the same remedy.
    EXPECT_EQ(std::vector<std::string>(w.Log().begin() + long(before), w.Log().end()),
              (std::vector<std::string>{"Cannot open %quartz.par" + remedy, "Cannot open %quartz.out" + remedy,
                                        "Cannot open quartz.dat" + remedy, "Cannot open %quartz.cif" + remedy}));
    EXPECT_TRUE(w.kit->boxes.empty());
}

// Log save that cannot write its file whole (no file may grow past 16 bytes,
// as on a full disk) says so and keeps the file that was there; Cancel says
// nothing.
TEST(MenuCommands, LogSaveThatCannotWriteSaysWhy) {
    Workspace w;
    pretendProject(w);
    const fs::path saved = w.data / "log.txt";
    WriteText(saved, "an older log\n");
    // A line longer than the 16-byte limit below, so the saved log cannot fit.
    WriteLogLine("A log line longer than the file may be");
    // The first answer cancels the dialog, and nothing may be logged.
    w.kit->fileAnswers = {""};
    const size_t lines = w.Log().size();
    choose(40082);
    EXPECT_EQ(w.Log().size(), lines);

    // The limit applies only inside the callback, so the check is made there and returned as 0 for
    // the expected line or 1 otherwise.
    const int result = RunWithFileSizeLimit(16, [&] {
        w.kit->fileAnswers = {saved.string()};
        choose(40082);
        return w.Log().back() == "Error writing " + saved.string() + ": File too large" ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    // The old contents survive the failed save.
    EXPECT_EQ(ReadText(saved), "an older log\n");
}

// Log save and Restore start in the project's folder.
TEST(MenuCommands, LogSaveAndRestoreStartInTheProjectFolder) {
    Workspace w;
    pretendProject(w);
    projectFiles().projectDirectory = w.data.string() + "/";
    choose(40082);
    choose(40060);
    // One file request per command, log save first, then Restore, whose start path names the
    // backup %quartz.bck in the project folder.
    ASSERT_EQ(w.kit->fileRequests.size(), 2u);
    EXPECT_EQ(fs::path(w.kit->fileRequests[0].startPath), w.data);
    EXPECT_EQ(fs::path(w.kit->fileRequests[1].startPath), w.data / "%quartz.bck");
}

// A file that is not there starts no program: each command says so, View
// output before any run with the hint to run first.
TEST(MenuCommands, AMissingFileStartsNothingAndTheLogSaysWhy) {
    Workspace w;
    nameQuartzFiles();
    preferences().editorPath = "/usr/bin/editor";
    preferences().viewerPath = "/usr/bin/viewer";
    // This writer reports success but leaves no file, so the structure command reaches its
    // missing-file check.
    InstallCifWriter([](std::string_view, std::string_view) { return 0; });   // writes nothing
    const size_t before = w.Log().size();
    for (int id : {40015, 40042, 40081, 40045}) choose(id);
    InstallCifWriter(nullptr);
    // Each command has its own hint: open the project again for the working copy, run first for
    // the listing, and choose the file for raw data.
    EXPECT_EQ(std::vector<std::string>(w.Log().begin() + long(before), w.Log().end()),
              (std::vector<std::string>{"No working copy %quartz.par: open the project again",
                                        "No listing yet: run the project first",
                                        "No raw data file quartz.dat: choose it in Edit project > Files",
                                        "Cannot open %quartz.cif: no such file"}));
    // No program was tried at all, unlike in the fallback tests above.
    EXPECT_TRUE(w.kit->startedPrograms.empty());
    EXPECT_TRUE(w.kit->boxes.empty());
}

// The desktop's opener is watched: one that exits with an error is logged
// when its end arrives through the event loop; one that exits with 0 is not.
TEST(MenuCommands, AnOpenerThatExitsWithAnErrorIsLogged) {
    Workspace w;
    projectFiles().projectPath = "quartz.rec";
    projectFiles().listingFile = "%quartz.out";
    WriteText("%quartz.out", "listing\n");
    // With the editor missing, each View output tries the editor and then the desktop opener.
    w.kit->missingPrograms = {preferences().editorPath};   // the Windows default: the opener goes
    // Exit statuses go to the started opener runs in order: 4 for the first run, 0 for the second.
    w.kit->programExitStatuses = {4, 0};
    SetProjectMenuState(1);   // the Run menu takes its messages
    const size_t before = w.Log().size();
    // Sent through the loop rather than choose, so the opener's end arrives as a message; Exit
    // then stops the loop.
    w.kit->messages = {{kit::MSG_MENU, 0, 40042}, {kit::MSG_MENU, 0, 40042}, {kit::MSG_MENU, 0, 40006}};
    RunEventLoop();
    using Argv = std::vector<std::string>;
    EXPECT_EQ(w.kit->startedPrograms, (std::vector<Argv>{{preferences().editorPath, "%quartz.out"},
                                                         {"xdg-open", "%quartz.out"},
                                                         {preferences().editorPath, "%quartz.out"},
                                                         {"xdg-open", "%quartz.out"}}));
    // Only the opener run that exited with 4 leaves a line.
    EXPECT_EQ(std::vector<std::string>(w.Log().begin() + long(before), w.Log().end()),
              (std::vector<std::string>{"Cannot open %quartz.out: xdg-open exited with status 4; "
                                        "set the program in Settings > Preferences"}));
}

// A hand-edited settings file with blanks around the editor's name still
// starts that editor.
TEST(MenuCommands, EditorNamedWithBlanksInTheSettingsFileStarts) {
    // A settings line with blanks on both sides of the value, passed to the Workspace as its
    // settings file.
    const std::vector<std::string> lines = {"EDT=  /usr/bin/editor   "};
    Workspace w(&lines);
    ProjectFiles& f = projectFiles();
    f.projectPath = "quartz.rec";
    f.workingCopyFile = "%quartz.par";
    f.listingFile = "quartz.out";
    f.rawDataPresent = 1;
    f.rawDataFile = "quartz.dat";
    // With the plotter missing, the raw data falls back to the editor. The recorded editor names
    // have no blanks, which shows the value was trimmed.
    w.kit->missingPrograms = {"Kurvograf.exe"};
    for (const char* name : {"%quartz.par", "quartz.out", "quartz.dat"}) WriteText(name, "x\n");
    for (int id : {40015, 40042, 40081}) choose(id);
    using Argv = std::vector<std::string>;
    EXPECT_EQ(w.kit->startedPrograms, (std::vector<Argv>{{"/usr/bin/editor", "%quartz.par"},
                                                         {"/usr/bin/editor", "quartz.out"},
                                                         {"Kurvograf.exe", "quartz.dat"},
                                                         {"/usr/bin/editor", "quartz.dat"}}));
}

// jpg, bmp and eps of the drawing go beside the project without a dialog;
// the screen keeps its drawing and units, printMode ends 0.
TEST(MenuCommands, SaveGraphicsWritesTheThreeFilesAndKeepsTheScreen) {
    Workspace w;
    pretendProject(w);
    drawSomething(*w.kit);
    const kit::DisplayList before = w.kit->Drawing();
    // The image, bitmap and EPS saves, named from the base name and written into the data
    // directory.
    for (int id : {40004, 40026, 40027}) choose(id);
    EXPECT_TRUE(w.kit->boxes.empty());
    EXPECT_EQ(plotState().printMode, 0);
    // The display list keeps its operations and its 1000 by 1000 user units, so exporting leaves
    // the screen as drawn.
    EXPECT_EQ(w.kit->Drawing().ops.size(), before.ops.size());
    EXPECT_FLOAT_EQ(w.kit->Drawing().units.x1, 1000.0f);
    EXPECT_FLOAT_EQ(w.kit->Drawing().units.y1, 1000.0f);
    for (const char* name : {"quartz.jpg", "quartz.bmp", "quartz.eps"})
        EXPECT_TRUE(fs::exists(w.data / name)) << name;
    // The first line of the EPS file is its header.
    EXPECT_EQ(ReadLines(w.data / "quartz.eps").at(0), "%!PS-Adobe-3.0 EPSF-3.0");

    const kit::WindowSpec& main = w.kit->windows.at(kit::MAIN_WINDOW).spec;
    // The decode and render checks need outside tools and are skipped when those are absent; the
    // files' existence was already checked above.
    if (!korvane::testing::HavePil()) GTEST_SKIP() << "/usr/bin/python3 with PIL is missing";
    for (const char* name : {"quartz.jpg", "quartz.bmp"}) {
        auto image = korvane::testing::DecodeWithPil((w.data / name).string());
        ASSERT_TRUE(image) << name;
        // Both images have the main window's pixel size.
        EXPECT_EQ(image->width, main.width) << name;
        EXPECT_EQ(image->height, main.height) << name;
    }
    if (!korvane::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is missing";
    EXPECT_TRUE(korvane::testing::RenderWithGhostscript((w.data / "quartz.eps").string()));
}

TEST(MenuCommands, FailedExportsAreLogged) {
    Workspace w;
    pretendProject(w);
    // A base name inside a directory that does not exist, so every write fails.
    projectFiles().baseName = "gone/quartz";
    for (int id : {40004, 40026, 40027}) choose(id);
    const std::vector<std::string>& log = w.Log();
    // The last three log lines, one per export, each ending in the system's error text.
    std::vector<std::string> last(log.end() - 3, log.end());
    EXPECT_EQ(last, (std::vector<std::string>{"Error writing gone/quartz.jpg: No such file or directory",
                                              "Error writing gone/quartz.bmp: No such file or directory",
                                              "Error writing gone/quartz.eps: No such file or directory"}));
    // printMode is back to 0 even after the failures.
    EXPECT_EQ(plotState().printMode, 0);
}

TEST(MenuCommands, PrintGraphicsPrintsAPageOrNothingAndRestoresTheScreen) {
    Workspace w;
    pretendProject(w);
    drawSomething(*w.kit);
    const size_t ops = w.kit->Drawing().ops.size();
    // Cancel first, then accept.
    w.kit->printAnswers = {0, 1};
    choose(40005);   // cancelled
    EXPECT_TRUE(w.kit->printedPages.empty());
    // A cancelled print leaves no hardcopy in progress.
    EXPECT_FALSE(w.kit->InHardcopy());
    choose(40005);
    ASSERT_EQ(w.kit->printedPages.size(), 1u);
    EXPECT_EQ(w.kit->printedPages[0].name, "quartz");
    EXPECT_FLOAT_EQ(w.kit->printedPages[0].page.units.x1, 180.0f);   // the page's units
    EXPECT_FLOAT_EQ(w.kit->printedPages[0].page.units.y1, 254.0f);
    EXPECT_EQ(plotState().printMode, 0);
    // After printing, the screen's display list and units are as they were before the print.
    EXPECT_EQ(w.kit->Drawing().ops.size(), ops);
    EXPECT_FLOAT_EQ(w.kit->Drawing().units.x1, 1000.0f);
}

TEST(MenuCommands, FourierMapsLeaveMouseMovesOnWhenTheDialogCloses) {
    Workspace w;
    // After the Fourier maps dialog closes, mouse-move messages must still be enabled.
    choose(40052);
    EXPECT_TRUE(kit::IsMessageTypeEnabled(kit::MSG_MOUSE_MOVE));
}
