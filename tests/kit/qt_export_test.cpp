#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kit/qt/qt_backend.hpp"
#include "tests/kit/image_check.hpp"

namespace fs = std::filesystem;
using namespace korvane;

namespace {

constexpr int RED = 0x0000FF;

// The Qt back end on the offscreen platform with a main window and no menu.
struct Session {
    static inline int argc = 1;
    static inline char name[] = "kit_qt_tests";
    static inline char* argv[] = {name, nullptr};
    Session() : session((setenv("QT_QPA_PLATFORM", "offscreen", 0), argc), argv) {
        kit::backend().OpenMainWindow({0, 0, 420, 300, "KORVANE", 0});
        kit::backend().SetUserUnits(0, 0, 1000, 1000);
    }
    kit::QtSession session;
};

}  // namespace

// The Qt painter renders the drawing for the image files: the client area's
// size, red over the lower left quarter, white above right.
TEST(QtExport, JpegAndBmpOfTheDrawingArea) {
    Session s;
    kit::Backend& kit = kit::backend();
    kit.SetColour(RED);
    kit.FillRectangle(0, 0, 500, 500);
    int width = 0, height = 0;
    kit.ClientAreaPixels(width, height);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);

    fs::path dir = fs::path(KORVANE_ARTEFACT_DIR);
    fs::create_directories(dir);
    for (const char* name : {"qt_drawing.jpg", "qt_drawing.bmp"}) {
        std::string path = (dir / name).string();
        ASSERT_TRUE(kit.SaveImage(path)) << name;
        if (!korvane::testing::HavePil()) GTEST_SKIP() << "/usr/bin/python3 with PIL is missing";
        auto image = korvane::testing::DecodeWithPil(path);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->width, width);
        EXPECT_EQ(image->height, height);
        int red = image->At(width / 4, height * 3 / 4), white = image->At(width * 3 / 4, height / 4);
        EXPECT_LT(std::abs((red & 0xFF) - 255) + ((red >> 8) & 0xFF), 60) << name;
        EXPECT_GT(white & 0xFF, 200) << name;
        EXPECT_GT((white >> 16) & 0xFF, 200) << name;
    }
}

// The band follows posted moves and ends with the release, which it takes;
// a key ends it and stays queued.
TEST(QtExport, RubberBandEndsWithTheRelease) {
    Session s;
    // What showing the window queued goes first.
    kit::QtPostMessage({kit::MSG_MOUSE_OTHER, 0, -1});
    while (kit::backend().NextMessage().value != -1) {}
    kit::QtPostMessage({kit::MSG_MOUSE_MOVE, 0, 0, 300, 300});
    kit::QtPostMessage({kit::MSG_MOUSE_UP, 0, 1, 400, 350});
    kit::RubberBandEnd end = kit::backend().TrackRubberBand(100, 100);
    EXPECT_EQ(end.endType, kit::MSG_MOUSE_UP);
    EXPECT_FLOAT_EQ(end.x, 400);
    EXPECT_FLOAT_EQ(end.y, 350);
    kit::QtPostMessage({kit::MSG_KEY, 0, 260});
    end = kit::backend().TrackRubberBand(100, 100);
    EXPECT_EQ(end.endType, kit::MSG_KEY);
    kit::Message next = kit::backend().NextMessage();
    EXPECT_EQ(next.type, kit::MSG_KEY);
}
