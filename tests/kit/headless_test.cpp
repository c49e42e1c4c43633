#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "kit/headless.hpp"

using namespace korvane::kit;

namespace {

HeadlessBackend& withMainMenu() {
    HeadlessBackend& kit = InstallHeadless();
    kit.OpenMainWindow({20, 20, 800, 400, "KORVANE", 30001});
    return kit;
}

}  // namespace

// A greyed item's key gives no command: it comes as the key of a greyed
// item, which the program may answer.
TEST(Headless, GreyedItemsAndPopupsCannotBeChosen) {
    HeadlessBackend& kit = withMainMenu();
    ASSERT_TRUE(kit.resourceError.empty()) << kit.resourceError;
    kit.SetMenuItemEnabled(40041, false);   // Run > Run greyed
    kit.SetMenuItemEnabled(40036, false);   // the whole More phases popup greyed
    ASSERT_TRUE(kit.QueueAcceleratorKey("Shift+F5"));   // Phase 5, inside More phases
    EXPECT_FALSE(kit.QueueAcceleratorKey("Ctrl+Q"));
    kit.messages.push_back({MSG_MENU, 0, 40041});
    kit.messages.push_back({MSG_MENU, 0, 40042});
    Message m = kit.NextMessage();
    EXPECT_EQ(m.type, MSG_GREYED_KEY);
    EXPECT_EQ(m.value, 40061);
    m = kit.NextMessage();
    EXPECT_EQ(m.type, MSG_MENU);
    EXPECT_EQ(m.value, 40042);
    EXPECT_EQ(kit.droppedMenuMessages, (std::vector<int>{40061, 40041}));
    kit.SetMenuItemEnabled(40036, true);
    kit.QueueAcceleratorKey("Shift+F5");
    EXPECT_EQ(kit.NextMessage().value, 40061);
}

TEST(Headless, MenuStatesAndTextAreRecorded) {
    HeadlessBackend& kit = withMainMenu();
    kit.SetMenuItemChecked(40013, true);
    kit.SetMenuItemText(40018, "/data/quartz.rec");
    EXPECT_TRUE(kit.menu.at(40013).checked);
    EXPECT_EQ(kit.menu.at(40018).text, "/data/quartz.rec");
    EXPECT_EQ(kit.menu.at(40037).parent, 40036);
    EXPECT_EQ(kit.menuBar.size(), 7u);
}

TEST(Headless, SwitchedOffMessageTypesAreNotDelivered) {
    HeadlessBackend& kit = InstallHeadless();
    EXPECT_FALSE(IsMessageTypeEnabled(MSG_MOUSE_MOVE));   // off until the program asks
    EXPECT_FALSE(IsMessageTypeEnabled(MSG_MOUSE_UP));
    kit.messages = {{MSG_MOUSE_MOVE, 0, 0, 1, 2}, {MSG_MOUSE_UP, 0, 1}, {MSG_KEY, 0, 260}};
    EXPECT_EQ(kit.NextMessage().type, MSG_KEY);
    EnableMessageType(MSG_MOUSE_MOVE, true);
    kit.messages = {{MSG_MOUSE_MOVE, 0, 0, 1, 2}};
    Message m = kit.NextMessage();
    EXPECT_EQ(m.type, MSG_MOUSE_MOVE);
    EXPECT_FLOAT_EQ(m.y, 2.0f);
    // An empty script asks the main window to close, so loops end.
    EXPECT_EQ(kit.NextMessage().type, MSG_CLOSE_REQUEST);
}

TEST(Headless, DrawingGoesToTheMainWindowOnly) {
    HeadlessBackend& kit = withMainMenu();
    kit.SetUserUnits(0, 0, 1000, 1000);
    kit.SetColour(255);
    kit.MoveTo(10, 20);
    kit.LineTo(30, 40);
    kit.SelectWindow(3);
    kit.LineTo(50, 60);   // the log window has no drawing area
    kit.SelectWindow(MAIN_WINDOW);
    kit.DrawText(5, 5, "Rp");
    const DisplayList& d = kit.Drawing();
    ASSERT_EQ(d.ops.size(), 4u);
    EXPECT_EQ(d.ops[0].value, 255);
    EXPECT_EQ(d.ops[2].kind, DrawOpKind::Line);
    EXPECT_FLOAT_EQ(d.ops[2].y, 40.0f);
    EXPECT_EQ(d.ops[3].text, "Rp");
    kit.ClearArea();
    EXPECT_TRUE(kit.Drawing().ops.empty());
    EXPECT_EQ(kit.Drawing().clearCount, 1);
}

TEST(Headless, ProgramThatCannotStartFallsBackToTheDesktopOpener) {
    struct Case {
        std::vector<std::string> argv;
        std::vector<std::string> missing;
        bool started;
        std::vector<std::vector<std::string>> attempts;
    };
    const Case cases[] = {
        {{"gedit", "a.par"}, {}, true, {{"gedit", "a.par"}}},
        {{"c:\\windows\\notepad.exe", "a b.par"}, {"c:\\windows\\notepad.exe"}, true,
         {{"c:\\windows\\notepad.exe", "a b.par"}, {"xdg-open", "a b.par"}}},
        {{"viewer", "x.cif"}, {"viewer", "xdg-open"}, false,
         {{"viewer", "x.cif"}, {"xdg-open", "x.cif"}}},
        {{"viewer"}, {"viewer"}, false, {{"viewer"}}},
    };
    for (const Case& c : cases) {
        HeadlessBackend& kit = InstallHeadless();
        kit.missingPrograms = c.missing;
        EXPECT_EQ(StartProgramOrOpenFile(c.argv), c.started) << c.argv[0];
        EXPECT_EQ(kit.startedPrograms, c.attempts) << c.argv[0];
    }
}

// A watched program plays its exit status: the end comes as the next message.
TEST(Headless, AWatchedProgramEndsWithItsScriptedStatus) {
    HeadlessBackend& kit = InstallHeadless();
    kit.messages = {{MSG_KEY, 0, 'x'}};
    kit.programExitStatuses = {3};
    EXPECT_TRUE(kit.StartWatchedProgram({"xdg-open", "a.out"}));
    EXPECT_TRUE(kit.StartWatchedProgram({"xdg-open", "b.out"}));   // no status left: never ends
    const Message ended = kit.NextMessage();
    EXPECT_EQ(ended.type, MSG_PROGRAM_ENDED);
    EXPECT_EQ(ended.value, 3);
    EXPECT_EQ(ended.text, "a.out");
    EXPECT_EQ(kit.NextMessage().type, MSG_KEY);
    kit.missingPrograms = {"xdg-open"};
    EXPECT_FALSE(kit.StartWatchedProgram({"xdg-open", "c.out"}));
}

// Where a file dialog starts: a pattern starts in its folder (the current
// one when it names none), a name is taken against the current folder.
// The lines a box shows its text in, in every back end: at most 80
// characters, broken at blanks, a long name after its last folder separator
// that fits (else at 80), the text's own lines kept (an empty one too).
TEST(Kit, BoxTextLinesBreakLongNamesWithinTheWidth) {
    const std::string folders = "/srv/shared/measurements-of-the-second-campaign/sample-17/";
    const std::string unbroken(100, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"Error reading recfile", {"Error reading recfile"}},
        {"", {""}},
        {"first\n\nthird", {"first", "", "third"}},
        {"PWPR names " + folders + folders + "p.par, over 256 characters with its folder",
         {"PWPR names", folders + "/srv/shared/", "measurements-of-the-second-campaign/sample-17/p.par, over 256 characters with",
          "its folder"}},
        {unbroken + " ends", {std::string(80, 'x'), std::string(20, 'x') + " ends"}},
        {"a\\windows\\path " + std::string(85, 'y'), {"a\\windows\\path", std::string(80, 'y'), "yyyyy"}},
    };
    for (const Case& c : cases) EXPECT_EQ(BoxTextLines(c.text), c.lines) << c.text;
    HeadlessBackend& kit = InstallHeadless();
    kit.MessageBox(BoxKind::Ok, "Error", cases[3].text);
    EXPECT_EQ(kit.boxes.back().lines, cases[3].lines);
}

TEST(Kit, DialogStartPath) {
    struct Case { const char* initial; const char* current; const char* start; } cases[] = {
        {"*.rec", "/data/proj", "/data/proj"},
        {"*.bck", "", ""},
        {"/data/proj/*.gdf", "/elsewhere", "/data/proj"},
        {"/data/proj/%quartz.bck", "/elsewhere", "/data/proj/%quartz.bck"},
        {"%quartz.bck", "/data/proj", "/data/proj/%quartz.bck"},
        {"sub/../x.rec", "/data", "/data/x.rec"},
        {"", "/data", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DialogStartPath(c.initial, c.current), c.start) << c.initial;
}

TEST(Headless, LogWindowPrintSaveAndFont) {
    HeadlessBackend& kit = InstallHeadless();
    int log = kit.OpenTextWindow({20, 500, 800, 200, "KORVANE Log", 0}, 10);
    kit.AppendTextLine(log, "one");
    kit.AppendTextLine(log, "two");
    kit.SetTextWindowFont(log, 12);
    EXPECT_EQ(kit.windows.at(log).fontPoints, 12);
    kit.printAnswers = {0, 1};
    EXPECT_FALSE(kit.PrintTextWindow(log, "quartz"));   // cancelled
    EXPECT_TRUE(kit.PrintTextWindow(log, "quartz"));
    ASSERT_EQ(kit.printedTexts.size(), 1u);
    EXPECT_EQ(kit.printedTexts[0].lines, kit.LogLines());
    std::string saved = testing::TempDir() + "korvane-log.txt";
    kit.fileAnswers = {"", saved};
    EXPECT_EQ(kit.SaveTextWindow(log, "").name, "");        // no name chosen
    const SavedText written = kit.SaveTextWindow(log, "");
    EXPECT_EQ(written.name, saved);
    EXPECT_EQ(written.error, 0);
    std::ifstream in(saved);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all, "one\ntwo\n");
    std::remove(saved.c_str());
}

TEST(Headless, PixelConversionsAndCharacterWidth) {
    HeadlessBackend& kit = withMainMenu();   // 800 x 400 pixels
    kit.SetDrawingArea(0.0f, 0.0f, 1.0f, 1.0f);
    kit.SetUserUnits(0, 0, 1000, 1000);
    struct Case { float x, y; int px, py; } cases[] = {
        {0, 0, 0, 0}, {500, 500, 400, 200}, {999.9f, 2.4f, 799, 0}, {1.26f, 2.6f, 1, 1},
    };
    for (const Case& c : cases) {
        int px = -1, py = -1;
        kit.UnitsToPixels(c.x, c.y, px, py);
        EXPECT_EQ(px, c.px) << c.x;
        EXPECT_EQ(py, c.py) << c.y;
    }
    float x = 0, y = 0;
    kit.PixelsToUnits(0, 200, x, y);   // the centre of the pixel
    EXPECT_FLOAT_EQ(x, 0.625f);
    EXPECT_FLOAT_EQ(y, 501.25f);
    // A character cell 1.5 x 15 / 2000 of the width: 11.25 of 1000 units.
    kit.SetTextFont(1.5f * 15 / 2000, 1.5f * 15 / 1000);
    EXPECT_FLOAT_EQ(kit.CharacterWidth(), 11.25f);
    kit.SetUserUnits(0, 0, 180, 254);
    EXPECT_FLOAT_EQ(kit.CharacterWidth(), 2.025f);
}
