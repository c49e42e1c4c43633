#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/base/shell_state.hpp"
#include "app/main_program.hpp"
#include "app/settings.hpp"
#include "kit/qt/qt_backend.hpp"
#include "tests/kit/qt_program.hpp"

namespace fs = std::filesystem;
using namespace korvane;

// Preferences and About as real Qt dialogs on the offscreen platform: their
// captions and fields, a picture of each in the build directory's artefacts,
// and closing them with their own buttons.
TEST(QtDialogs, PreferencesAndAboutOpenWithTheirCaptions) {
    test::QtProgram program;
    const fs::path& artefacts = program.artefacts;
    {
        struct Seen { std::string title, field; bool grabbed; };
        std::vector<Seen> seen;
        kit::QtWhenDialogWaits([&](int dialog) {
            std::string title = kit::QtDialogTitle(dialog);
            bool about = title == "About KORVAN";
            fs::path png = artefacts / (about ? "about_dialog.png" : "preferences_dialog.png");
            bool grabbed = kit::QtGrabDialog(dialog, png.string()) && fs::file_size(png) > 1000;
            seen.push_back({title, kit::QtDialogText(dialog, about ? 1001 : 1426), grabbed});
            kit::QtClickDialogButton(dialog, about ? 1 : 2);
        });
        const std::string iniBefore = preferences().iniPath;
        ShowPreferencesDialog();
        ShowAboutDialog();
        kit::QtWhenDialogWaits(nullptr);

        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].title, "Preferences");
        EXPECT_EQ(seen[0].field, preferences().editorPath);
        EXPECT_TRUE(seen[0].grabbed);
        EXPECT_EQ(seen[1].title, "About KORVAN");
        EXPECT_EQ(seen[1].field.rfind("KORVANE ", 0), 0u);
        EXPECT_NE(seen[1].field.find("\nRietveld refinement framework\n"), std::string::npos);
        EXPECT_TRUE(seen[1].grabbed);
        Shutdown();
    }
}

// A grid's cell cursor stands on its first row as soon as it has rows, so a
// command on the current row (the phase editor's Edit) works without a click.
TEST(QtDialogs, GridCursorStartsOnTheFirstRow) {
    test::QtProgram program;
    kit::Backend& kit = kit::backend();
    for (bool bySize : {true, false}) {
        const int d = kit.OpenDialog(108, kit::DialogMode::Modal);   // Atom types: grid 1139
        ASSERT_GE(d, 0);
        EXPECT_EQ(kit.GridCurrentRow(d, 1139), -1);
        if (bySize) kit.SetGridRows(d, 1139, 3);
        else kit.SetGridCell(d, 1139, 2, 1, "O");
        EXPECT_EQ(kit.GridCurrentRow(d, 1139), 1) << bySize;
        kit.CloseDialog(d);
    }
    Shutdown();
}

// The range check under Qt: Update with a summation limit outside -2.0 to
// 2.0 shows the box naming the field and its range (a picture of it in the
// artefacts), the dialog stays up, and Update after the value is put right
// goes through.
TEST(QtDialogs, AValueOutsideItsRangeIsRefusedAndTheDialogStays) {
    test::QtProgram program;
    kit::Backend& kit = kit::backend();
    const int d = kit.OpenDialog(129, kit::DialogMode::SemiModal);
    ASSERT_GE(d, 0);
    kit.SetDialogField(d, 1413, "2.01");
    std::vector<std::string> boxes;
    bool dialogShownUnderBox = false, grabbed = false;
    kit::QtWhenDialogWaits([](int dialog) { kit::QtClickDialogButton(dialog, 1418); });
    kit::QtWhenBoxShows([&](const std::string& title, const std::string& text) {
        boxes.push_back(title + ": " + text);
        dialogShownUnderBox = kit::QtDialogTitle(d) == "Fourier calculation options";
        const fs::path png = program.artefacts / "range_box.png";
        grabbed = kit::QtGrabShownBox(png.string()) && fs::file_size(png) > 1000;
        kit::backend().SetDialogField(d, 1413, "1.0");
        kit::QtClickDialogButton(d, 1418);
        return kit::BOX_YES;
    });
    const kit::Message m = kit.NextDialogMessage(d);
    kit::QtWhenDialogWaits(nullptr);
    kit::QtWhenBoxShows(nullptr);
    EXPECT_EQ(m.type, kit::MSG_PUSH_BUTTON);
    EXPECT_EQ(m.value, 1418);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error: Maximum x must be a number from -2.0 to 2.0"}));
    EXPECT_TRUE(dialogShownUnderBox);
    EXPECT_TRUE(grabbed);
    EXPECT_EQ(kit::QtDialogText(d, 1413), "1.0");
    kit.CloseDialog(d);
    Shutdown();
}

// Under Qt too, a grid cell outside its column's range refuses OK with the
// box naming the column and the row (a picture of it in the artefacts), and
// a disabled field outside its range is not checked.
TEST(QtDialogs, AGridCellOutsideItsRangeIsRefused) {
    test::QtProgram program;
    kit::Backend& kit = kit::backend();
    const int d = kit.OpenDialog(108, kit::DialogMode::SemiModal);
    ASSERT_GE(d, 0);
    kit.SetGridRows(d, 1139, 20);
    kit.SetGridCell(d, 1139, 2, 1, "Zn");
    kit.SetGridCell(d, 1139, 2, 2, "-100.5");
    std::vector<std::string> boxes;
    bool grabbed = false;
    kit::QtWhenDialogWaits([](int dialog) { kit::QtClickDialogButton(dialog, 1); });
    kit::QtWhenBoxShows([&](const std::string& title, const std::string& text) {
        boxes.push_back(title + ": " + text);
        const fs::path png = program.artefacts / "grid_range_box.png";
        grabbed = kit::QtGrabShownBox(png.string()) && fs::file_size(png) > 1000;
        kit::backend().SetGridCell(d, 1139, 2, 2, "-10.5");
        kit::QtClickDialogButton(d, 1);
        return kit::BOX_YES;
    });
    const kit::Message m = kit.NextDialogMessage(d);
    kit::QtWhenDialogWaits(nullptr);
    kit::QtWhenBoxShows(nullptr);
    EXPECT_EQ(m.value, 1);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error: f' in row 2 must be a number from -99.99999 to 999.99999"}));
    EXPECT_TRUE(grabbed);
    kit.CloseDialog(d);

    const int controls = kit.OpenDialog(104, kit::DialogMode::SemiModal);
    kit.SetDialogField(controls, 1087, "1");
    kit.SetDialogField(controls, 1063, "400");
    kit.SetDialogFieldEnabled(controls, 1063, false);
    kit::QtWhenDialogWaits([](int dialog) { kit::QtClickDialogButton(dialog, 1); });
    int shown = 0;
    kit::QtWhenBoxShows([&](const std::string&, const std::string&) { ++shown; return kit::BOX_YES; });
    EXPECT_EQ(kit.NextDialogMessage(controls).value, 1);
    kit::QtWhenDialogWaits(nullptr);
    kit::QtWhenBoxShows(nullptr);
    EXPECT_EQ(shown, 0);
    kit.CloseDialog(controls);
    Shutdown();
}

// A box naming a long file shows it broken into the kit's lines, after its
// folders, in a box narrower than the screen, so that the end of its text
// ("over 256 characters with its folder") is in sight (a picture of it in
// the artefacts).
TEST(QtDialogs, ALongNameWrapsInTheBox) {
    test::QtProgram program;
    std::string name = "/srv/shared";
    while (name.size() < 280) name += "/measurements-of-the-second-campaign";
    const std::string text = "PWPR names " + name + "/p.par, over 256 characters with its folder; %p.par is used instead";
    std::string shown;
    int width = 0;
    bool grabbed = false;
    kit::QtWhenBoxShows([&](const std::string&, const std::string&) {
        shown = kit::QtShownBoxText();
        width = kit::QtShownBoxWidth();
        const fs::path png = program.artefacts / "long_name_box.png";
        grabbed = kit::QtGrabShownBox(png.string()) && fs::file_size(png) > 1000;
        return kit::BOX_YES;
    });
    kit::backend().MessageBox(kit::BoxKind::Ok, "Error", text);
    kit::QtWhenBoxShows(nullptr);
    std::vector<std::string> lines;
    for (size_t begin = 0, end; begin <= shown.size(); begin = end + 1) {
        end = std::min(shown.find('\n', begin), shown.size());
        lines.push_back(shown.substr(begin, end - begin));
    }
    EXPECT_EQ(lines, kit::BoxTextLines(text));
    EXPECT_GT(lines.size(), 3u);
    EXPECT_GT(width, 0);
    EXPECT_LT(width, kit::backend().ScreenWidth());
    EXPECT_TRUE(grabbed);
    Shutdown();
}


// A box's lines break only where the program breaks them: the label the Qt
// box draws holds as many lines as the kit gives the text, for the program's
// longest questions and a refusal naming a long file (pictures of each in the
// artefacts).
TEST(QtDialogs, ABoxDrawsTheLinesTheProgramBreaks) {
    test::QtProgram program;
    std::string folder = "/srv/shared";
    while (folder.size() < 200) folder += "/measurements-of-the-second-campaign";
    const struct { const char* picture; std::string text; } cases[] = {
        {"pending_changes_box.png",
         "example.rec has changes in its working copy %example.par that are not in the project file.\n"
         "Yes: update the project with them, then run it.\n"
         "No: run the project as last updated; its results replace the changes.\n"
         "Cancel: do not run the project."},
        {"outside_edit_box.png",
         "example.rec has been changed outside the program since the program last read or wrote it; "
         "its working copy %example.par does not hold those changes.\n"
         "Yes: update the project with them, replacing the changes made outside the program, then run it.\n"
         "No: run the project as changed outside the program; its results replace the changes.\n"
         "Cancel: do not run the project."},
        {"long_refusal_box.png",
         "Save as would destroy " + folder + "/other.rec, which holds a project; choose another name, "
         "or remove the old project first. Nothing is written, and the project that was open stays open."},
    };
    for (const auto& c : cases) {
        int drawn = -1;
        bool grabbed = false;
        kit::QtWhenBoxShows([&](const std::string&, const std::string&) {
            drawn = kit::QtShownBoxRenderedLines();
            const fs::path png = program.artefacts / c.picture;
            grabbed = kit::QtGrabShownBox(png.string()) && fs::file_size(png) > 1000;
            return kit::BOX_YES;
        });
        kit::backend().MessageBox(kit::BoxKind::YesNoCancel, "Update project", c.text);
        kit::QtWhenBoxShows(nullptr);
        const std::vector<std::string> lines = kit::BoxTextLines(c.text);
        EXPECT_GT(lines.size(), 3u) << c.picture;
        EXPECT_EQ(drawn, int(lines.size())) << c.picture;
        EXPECT_TRUE(grabbed) << c.picture;
    }
    Shutdown();
}
