// The grids and radio buttons of the editors' dialogs in the Qt back end:
// the phase dialog shows its atoms in the grid, the controls dialog its
// radio selections, and both close with their own buttons.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../editor_fixture.hpp"
#include "editors/project_editors.hpp"
#include "kit/qt/qt_backend.hpp"

namespace korvane::test {
namespace {

TEST(EditorDialogsQt, PhaseGridAndControlRadios) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "editor_qt_tests";
    static char* argv[] = {name, nullptr};
    EditorFixture f;   // its headless back end is replaced by the session's
    kit::QtSession session(argc, argv);
    f.Write({Rec("TITL", "qt"), Rec("JOBT", "    3    1    1   -1    0    1    0    1"), Rec("SPGR", "P 1"),
             Rec("XYZ", "SI1    14  0.10000  0.20000  0.30000  1.00000  0.50000  1  0  0  0"), "END"});
    std::vector<std::string> seen;
    kit::QtWhenDialogWaits([&](int dialog) {
        std::string value;
        if (kit::QtDialogTitle(dialog) == "Edit parameters and codewords") {
            kit::backend().GridCell(dialog, 1292, 1, 1, value);
            seen.push_back(value);
            kit::backend().GridCell(dialog, 1292, 1, 3, value);
            seen.push_back(value);
        } else {
            seen.push_back(kit::QtDialogText(dialog, 1047));   // Neutrons
            seen.push_back(kit::QtDialogText(dialog, 1050));   // Calculation
        }
        kit::QtClickDialogButton(dialog, 2);
    });
    EditPhase();
    EditControls();
    kit::QtWhenDialogWaits(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"SI1", "0.10000", "1", "1"}));
}

}  // namespace
}  // namespace korvane::test
