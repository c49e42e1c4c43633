#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/base/shell_state.hpp"
#include "app/main_program.hpp"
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

        kit::QtPostMessage({kit::MSG_CLOSE_REQUEST, shellState().logWindow});
        kit::QtPostMessage({kit::MSG_MENU, kit::MAIN_WINDOW, 40006});
        RunEventLoop();
        EXPECT_EQ(shellState().quitRequested, 1);
        EXPECT_FALSE(kit.IsWindowOpen(shellState().logWindow));
        EXPECT_TRUE(kit.IsWindowOpen(kit::MAIN_WINDOW));
        Shutdown();
        EXPECT_FALSE(kit.IsWindowOpen(kit::MAIN_WINDOW));
    }
}
