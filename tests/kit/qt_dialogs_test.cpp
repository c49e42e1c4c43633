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
