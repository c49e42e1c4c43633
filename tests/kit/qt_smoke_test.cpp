#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/main_program.hpp"
#include "editors/dialog_fields.hpp"
#include "kit/qt/qt_backend.hpp"
#include "tests/kit/qt_program.hpp"

namespace fs = std::filesystem;
using namespace korvane;

// The real Qt windows on Qt's offscreen platform: start-up, the menu bar as
// Qt shows it, a picture of the main window, and Exit through the Qt loop.
TEST(QtBackend, MainAndLogWindowMenuBarPictureAndExit) {
    test::QtProgram program;
    const fs::path& artefacts = program.artefacts;
    {
        EXPECT_EQ(kit::QtWindowTitle(kit::MAIN_WINDOW), "KORVANE");
        EXPECT_EQ(kit::QtWindowTitle(shellState().logWindow), "KORVANE Log");
        EXPECT_EQ(kit::QtMenuBarCaptions(),
                  (std::vector<std::string>{"&File", "Settings", "Edit project", "Run", "Plot",
                                            "Fourier", "Output"}));

        // Red over the lower left quarter of the user units: y grows upwards.
        kit::Backend& kit = kit::backend();
        kit.SetColour(0x0000FF);
        kit.FillRectangle(0, 0, 500, 500);
        kit.SetColour(0xFF0000);
        kit.MoveTo(0, 1000);
        kit.LineTo(1000, 0);
        EXPECT_EQ(kit::QtDrawingPixel(250, 250), 0x0000FF);
        EXPECT_EQ(kit::QtDrawingPixel(750, 750), 0xFFFFFF);
        fs::path png = artefacts / "main_window.png";
        EXPECT_TRUE(kit::QtGrabMainWindow(png.string()));
        EXPECT_GT(fs::file_size(png), 1000u);

        kit::QtPostMessage({kit::MSG_MENU, kit::MAIN_WINDOW, 40006});
        RunEventLoop();
        EXPECT_EQ(shellState().quitRequested, 1);
        EXPECT_TRUE(kit.IsWindowOpen(kit::MAIN_WINDOW));
        Shutdown();
        EXPECT_FALSE(kit.IsWindowOpen(kit::MAIN_WINDOW));
        EXPECT_FALSE(kit.IsWindowOpen(shellState().logWindow));
    }
}

// The log window's close box hides the window; the next log line shows it
// again with that line, and the program goes on.
TEST(QtBackend, LogWindowCloseBoxHidesItUntilTheNextLine) {
    test::QtProgram program;
    kit::Backend& kit = kit::backend();
    const int log = shellState().logWindow;
    ASSERT_TRUE(kit::QtPressCloseBox(log));
    // The close request is queued behind whatever the start-up queued.
    for (int i = 0; i < 100 && kit.IsWindowShown(log); ++i) HandleMessage(kit.NextMessage(), DefaultMessageHandlers());
    EXPECT_FALSE(kit.IsWindowShown(log));
    EXPECT_TRUE(kit.IsWindowOpen(log));
    EXPECT_EQ(kit::QtWindowTitle(log), "");
    EXPECT_EQ(shellState().quitRequested, 0);

    WriteLogLine("Refinement interupted");
    EXPECT_TRUE(kit.IsWindowShown(log));
    EXPECT_EQ(kit::QtWindowTitle(log), "KORVANE Log");
    const std::string text = kit::QtTextWindowText(log);
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "Refinement interupted");
    Shutdown();
    EXPECT_FALSE(kit.IsWindowOpen(log));
}

// Started without a project, the project menus are greyed: their keys give
// no command, but say, as the commands do, that no project is open.
TEST(QtBackend, KeysOfTheGreyedProjectMenusSayNoProjectIsOpen) {
    test::QtProgram program;
    kit::Backend& kit = kit::backend();
    const int log = shellState().logWindow;
    for (const auto& [key, line] : {std::pair{"Ctrl+T", "Tables: no project is open"},
                                    std::pair{"F6", "Controls: no project is open"},
                                    std::pair{"Ctrl+U", "Error updating project: no project is open"},
                                    std::pair{"Ctrl+B", "Error backing up project: no project is open"}}) {
        ASSERT_TRUE(kit::QtPressAccelerator(key)) << key;
        // The key's message is queued behind whatever the start-up queued,
        // and before a mark that ends the wait.
        constexpr int MARK = 4711;
        kit::QtPostMessage({kit::MSG_NONE, kit::MAIN_WINDOW, MARK});
        for (kit::Message m = kit.NextMessage(); !(m.type == kit::MSG_NONE && m.value == MARK); m = kit.NextMessage())
            HandleMessage(m, DefaultMessageHandlers());
        const std::string text = kit::QtTextWindowText(log);
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), line) << key;
    }
    Shutdown();
}

// Qt takes the user's locale at start-up; the program's numbers keep their
// point under one whose decimal mark is a comma (a dialog's 1.50 read back
// as 1 would cut every value an OK writes).
TEST(QtBackend, NumbersKeepTheirPointUnderACommaLocale) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated";
    std::setlocale(LC_ALL, "C");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    {
        test::QtProgram program;
        EXPECT_EQ(RealText(1.5f, 2), "1.50");
        EXPECT_FLOAT_EQ(ParseReal("2.75"), 2.75f);
        float value = 0.0f;
        EXPECT_TRUE(ReadBlankOrReal(" 0.125", value));
        EXPECT_FLOAT_EQ(value, 0.125f);
        Shutdown();
    }
    unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C");
}
