#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "image_check.hpp"
#include "kit/headless.hpp"
#include "kit/image_files.hpp"
#include "kit/postscript.hpp"
#include "kit/raster.hpp"
#include "tests/test_files.hpp"

using namespace korvane::kit;
using korvane::testing::Pixmap;
namespace fs = std::filesystem;

namespace {

constexpr int RED = 0x0000FF, BLUE = 0xFF0000, WHITE = 0xFFFFFF;

// A display-list primitive with the fields not given left at zero.
DrawOp op(DrawOpKind kind, float x = 0, float y = 0, float x2 = 0, float y2 = 0, int value = 0,
          float width = 0, std::string text = {}) {
    DrawOp o;
    o.kind = kind;
    o.x = x, o.y = y, o.x2 = x2, o.y2 = y2;
    o.value = value;
    o.width = width;
    o.text = std::move(text);
    return o;
}

// A directory of the test's own (tests run side by side, also from other
// builds of the same sources), removed at its end.
struct Scratch {
    fs::path dir = korvane::test::MakeScratchDirectory("korvane-kit-export-");
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Red over the lower left quarter, a blue diagonal from the top left.
void drawQuarterAndDiagonal(Backend& kit) {
    kit.SetColour(RED);
    kit.FillRectangle(0, 0, 500, 500);
    kit.SetColour(BLUE);
    kit.SetLineWidth(3);
    kit.MoveTo(0, 1000);
    kit.LineTo(1000, 0);
}

bool nearColour(int got, int want, int tolerance = 40) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(((got >> shift) & 0xFF) - ((want >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

}  // namespace

// Pixels worked by hand on a 10 x 10 client area with user units 0..10: the
// rectangle (0,0)-(5,5) covers columns 0-4 of rows 5-9 (rows count from the
// top); a dashed line runs 6 pixels on, 4 off.
TEST(Raster, RectangleLineAndDashesLandOnTheirPixels) {
    DisplayList list;
    list.units = {0, 0, 10, 10};
    list.ops = {op(DrawOpKind::Colour, 0, 0, 0, 0, RED),
                op(DrawOpKind::FillRectangle, 0, 0, 5, 5),
                op(DrawOpKind::Colour, 0, 0, 0, 0, BLUE),
                op(DrawOpKind::LineType, 0, 0, 0, 0, LINE_DASHED),
                op(DrawOpKind::Move, 0, 9.5f),
                op(DrawOpKind::Line, 9.99f, 9.5f)};
    RgbImage image = RenderDisplayList(list, 10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            int want = WHITE;
            if (y == 0) want = x < 6 ? BLUE : WHITE;
            else if (y >= 5 && x < 5) want = RED;
            EXPECT_EQ(image.At(x, y), want) << x << "," << y;
        }
    // A drawing area of the right half only: the same rectangle moves over.
    list.area = {0.5f, 0, 1, 1};
    image = RenderDisplayList(list, 10, 10);
    EXPECT_EQ(image.At(5, 9), RED);
    EXPECT_EQ(image.At(7, 5), RED);
    EXPECT_EQ(image.At(4, 9), WHITE);
}

// Lines far outside or through a point at infinity, and a rectangle much
// larger than the image: what lies in the image is drawn, nothing else.
TEST(Raster, FarAndInfiniteCoordinatesAreClipped) {
    DisplayList list;
    list.units = {0, 0, 10, 10};
    const float huge = 1e30f, inf = std::numeric_limits<float>::infinity();
    list.ops = {op(DrawOpKind::Colour, 0, 0, 0, 0, RED),
                op(DrawOpKind::FillRectangle, -huge, -huge, 2, huge),
                op(DrawOpKind::Colour, 0, 0, 0, 0, BLUE),
                op(DrawOpKind::Move, -1e6f, 5.5f),
                op(DrawOpKind::Line, 1e6f, 5.5f),
                op(DrawOpKind::Line, inf, 1.0f),
                op(DrawOpKind::Move, -huge, 9.5f),   // no precision left: only no hang
                op(DrawOpKind::Line, huge, -huge),
                op(DrawOpKind::Colour, 0, 0, 0, 0, BLUE),
                op(DrawOpKind::Text, huge, 3.0f, 0, 0, 0, 0, "far")};
    // Without the diagonal at astronomic coordinates first.
    std::vector<DrawOp> all = list.ops;
    list.ops.erase(list.ops.begin() + 6, list.ops.begin() + 8);
    RgbImage image = RenderDisplayList(list, 10, 10);
    list.ops = all;
    RenderDisplayList(list, 10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            int want = y == 4 ? BLUE : x < 2 ? RED : WHITE;
            EXPECT_EQ(image.At(x, y), want) << x << "," << y;
        }
}

// The window's drawing as JPEG and BMP, read back by PIL: the window's size,
// the colours where they were drawn (exact for BMP).
TEST(ImageExport, JpegAndBmpDecodeToTheWindowSize) {
    if (!korvane::testing::HavePil()) GTEST_SKIP() << "/usr/bin/python3 with PIL is missing";
    HeadlessBackend& kit = InstallHeadless();
    kit.OpenMainWindow({0, 0, 321, 203, "KORVANE", 0});
    kit.SetUserUnits(0, 0, 1000, 1000);
    drawQuarterAndDiagonal(kit);
    const Scratch scratch;
    const fs::path& dir = scratch.dir;
    for (const char* name : {"plot.jpg", "plot.bmp", "PLOT.JPEG"}) {
        std::string path = (dir / name).string();
        ASSERT_TRUE(kit.SaveImage(path)) << name;
        std::optional<Pixmap> p = korvane::testing::DecodeWithPil(path);
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(p->width, 321);
        EXPECT_EQ(p->height, 203);
        bool exact = fs::path(name).extension() == ".bmp";
        int tolerance = exact ? 0 : 40;
        EXPECT_TRUE(nearColour(p->At(40, 180), RED, tolerance)) << name;
        EXPECT_TRUE(nearColour(p->At(280, 30), WHITE, tolerance)) << name;
        EXPECT_TRUE(nearColour(p->At(160, 101), BLUE, tolerance)) << name;
    }
}

TEST(ImageExport, FailuresAreReported) {
    HeadlessBackend& kit = InstallHeadless();
    kit.OpenMainWindow({0, 0, 50, 40, "KORVANE", 0});
    const Scratch scratch;
    const fs::path& dir = scratch.dir;
    EXPECT_FALSE(kit.SaveImage((dir / "missing" / "plot.jpg").string()));
    EXPECT_FALSE(kit.SaveImage((dir / "missing" / "plot.bmp").string()));
    EXPECT_FALSE(kit.SaveImage((dir / "plot.png").string()));   // no such format
    EXPECT_TRUE(kit.BeginHardcopy(HardcopyDevice::EncapsulatedPostScript,
                                  (dir / "missing" / "page.eps").string()));
    EXPECT_FALSE(kit.EndHardcopy());
    EXPECT_TRUE(kit.EndHardcopy());   // none going on any more
}

// A hardcopy builds its own page; the screen keeps its drawing and units.
// The EPS page is 180 x 254 mm; its bounding box holds what is drawn, here
// the diagonal from corner to corner with its round caps of 1.5 points, so
// Ghostscript's cropped rendering has the page 1 point in from its lower
// left; the red quarter, the diagonal and the text lie where the user units
// put them.
TEST(Hardcopy, EpsPageRendersInGhostscriptAndTheScreenStays) {
    HeadlessBackend& kit = InstallHeadless();
    kit.OpenMainWindow({0, 0, 400, 300, "KORVANE", 0});
    kit.SetUserUnits(0, 0, 1000, 1000);
    kit.SetColour(BLUE);
    kit.MoveTo(0, 0);
    kit.LineTo(1000, 1000);
    const DisplayList screen = kit.Drawing();

    const Scratch scratch;
    const fs::path eps = scratch.dir / "page.eps";
    kit.SetUserUnits(0, 0, 180, 254);
    ASSERT_TRUE(kit.BeginHardcopy(HardcopyDevice::EncapsulatedPostScript, eps.string()));
    EXPECT_FALSE(kit.BeginHardcopy(HardcopyDevice::Printer, "again"));
    kit.ClearArea();
    kit.SetUserUnits(0, 0, 1000, 1000);
    drawQuarterAndDiagonal(kit);
    kit.SetColour(0);
    kit.DrawText(600, 800, "Rp (x) 12\\");
    EXPECT_EQ(kit.Drawing().ops.size(), screen.ops.size());
    ASSERT_TRUE(kit.EndHardcopy());
    EXPECT_EQ(kit.Drawing().ops.size(), screen.ops.size());
    EXPECT_EQ(kit.Drawing().clearCount, screen.clearCount);
    EXPECT_FLOAT_EQ(kit.Drawing().units.x1, 180.0f);   // as the program set it

    std::ifstream in(eps);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "%!PS-Adobe-3.0 EPSF-3.0");
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().find("%%BoundingBox: -1 -1 511 721"), std::string::npos);
    EXPECT_NE(all.str().find("(Rp \\(x\\) 12\\\\) show"), std::string::npos);

    if (!korvane::testing::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is missing";
    std::optional<Pixmap> p = korvane::testing::RenderWithGhostscript(eps.string());
    ASSERT_TRUE(p) << "Ghostscript did not render " << eps;
    EXPECT_EQ(p->width, 512);
    EXPECT_EQ(p->height, 722);
    constexpr int IN = 1;   // page point (x, y) is pixel (x + IN, 720 - y + IN)
    EXPECT_EQ(p->At(60 + IN, 660 + IN), RED);         // lower left quarter
    EXPECT_EQ(p->At(450 + IN, 100 + IN), WHITE);      // upper right, away from the text
    EXPECT_TRUE(nearColour(p->At(255 + IN, 360 + IN), BLUE, 60));   // the diagonal's middle
    bool textInked = false;                           // the text right of (600, 800)
    for (int y = 130 + IN; y < 150 + IN; ++y)
        for (int x = 306 + IN; x < 420 + IN; ++x) textInked |= p->At(x, y) != WHITE;
    EXPECT_TRUE(textInked);
}

TEST(Hardcopy, PrintedPageIsRecordedUnlessTheDialogIsCancelled) {
    HeadlessBackend& kit = InstallHeadless();
    kit.OpenMainWindow({0, 0, 400, 300, "KORVANE", 0});
    kit.printAnswers = {0};
    EXPECT_FALSE(kit.HardcopyOptionsDialog());
    EXPECT_TRUE(kit.HardcopyOptionsDialog());
    ASSERT_TRUE(kit.BeginHardcopy(HardcopyDevice::Printer, "quartz"));
    kit.MoveTo(1, 1);
    kit.LineTo(2, 2);
    EXPECT_TRUE(kit.EndHardcopy());
    ASSERT_EQ(kit.printedPages.size(), 1u);
    EXPECT_EQ(kit.printedPages[0].name, "quartz");
    EXPECT_EQ(kit.printedPages[0].page.ops.size(), 2u);
    EXPECT_TRUE(kit.Drawing().ops.empty());
    kit.printerWorks = false;
    kit.BeginHardcopy(HardcopyDevice::Printer, "quartz");
    EXPECT_FALSE(kit.EndHardcopy());
}

TEST(Headless, RubberBandFollowsMovesUntilReleaseOrAnotherMessage) {
    HeadlessBackend& kit = InstallHeadless();
    kit.messages = {{MSG_MOUSE_MOVE, 0, 0, 20, 30}, {MSG_MOUSE_UP, 0, 1, 40, 50}, {MSG_KEY, 0, 260}};
    RubberBandEnd end = kit.TrackRubberBand(10, 10);
    EXPECT_EQ(end.endType, MSG_MOUSE_UP);
    EXPECT_FLOAT_EQ(end.x, 40);
    EXPECT_FLOAT_EQ(end.y, 50);
    kit.messages.push_front({MSG_MOUSE_MOVE, 0, 0, 70, 80});
    end = kit.TrackRubberBand(10, 10);
    EXPECT_EQ(end.endType, MSG_KEY);
    EXPECT_FLOAT_EQ(end.x, 70);
    ASSERT_EQ(kit.messages.size(), 1u);   // the key is still there for the loop
    EXPECT_EQ(kit.rubberBands.size(), 2u);
}
