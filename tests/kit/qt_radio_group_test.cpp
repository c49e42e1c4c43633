#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/base/shell_state.hpp"
#include "app/main_program.hpp"
#include "kit/kit.hpp"
#include "kit/qt/qt_backend.hpp"
#include "output/tables.hpp"
#include "tests/kit/qt_program.hpp"

namespace fs = std::filesystem;
using namespace korvane;

// The table options as a real Qt dialog: beta and U are one group of radio
// buttons, as the Fourier options' synthesis types are, so choosing one
// clears the other, and Update writes the choice.
TEST(QtDialogs, TableOptionsBetaAndUAreOneRadioGroup) {
    test::QtProgram program;
    {
        const fs::path dir = program.artefacts / "table_options";
        fs::create_directories(dir);
        const std::string record = "TABL          4    1    4    2";
        for (const char* name : {"t.rec", "%t.par"}) std::ofstream(dir / name) << record << "\nTITL      t\nEND\n";
        projectFiles().projectPath = (dir / "t.rec").string();
        projectFiles().workingCopyFile = (dir / "%t.par").string();

        std::string shownBeta, shownU, afterBeta, afterU;
        kit::QtWhenDialogWaits([&](int dialog) {
            shownBeta = kit::QtDialogText(dialog, 1380);
            shownU = kit::QtDialogText(dialog, 1381);
            kit::backend().SetDialogField(dialog, 1380, "1");
            afterBeta = kit::QtDialogText(dialog, 1380);
            afterU = kit::QtDialogText(dialog, 1381);
            kit::QtClickDialogButton(dialog, 1);
        });
        EditTableOptions();
        kit::QtWhenDialogWaits(nullptr);

        EXPECT_EQ(shownBeta, "0");
        EXPECT_EQ(shownU, "1");
        EXPECT_EQ(afterBeta, "1");
        EXPECT_EQ(afterU, "0");
        std::ifstream in(dir / "%t.par");
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first.substr(0, 30), "TABL          4    1    4    1");
        Shutdown();
    }
}
