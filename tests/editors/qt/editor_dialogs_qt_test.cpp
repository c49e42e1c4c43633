// The grids and radio buttons of the editors' dialogs in the Qt back end:
// the phase dialog shows its atoms in the grid, the controls dialog its
// radio selections, and both close with their own buttons; a symbol no
// reader takes is refused at the phase dialog's OK, which stays open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "../editor_fixture.hpp"
#include "editors/project_editors.hpp"
#include "kit/qt/qt_backend.hpp"

namespace korvane::test {
namespace {

// The editors on Qt's offscreen platform: a scratch working copy whose
// headless back end the session replaces, and the artefact directory the
// pictures go to.
class EditorDialogsQt : public ::testing::Test {
protected:
    static inline int argc = 1;
    static inline char name[] = "editor_qt_tests";
    static inline char* argv[] = {name, nullptr};

    EditorFixture f;
    kit::QtSession session{(setenv("QT_QPA_PLATFORM", "offscreen", 0), argc), argv};
    const std::filesystem::path artefacts = [] {
        std::filesystem::path dir = KORVANE_ARTEFACT_DIR;
        std::filesystem::create_directories(dir);
        return dir;
    }();
};

TEST_F(EditorDialogsQt, PhaseGridAndControlRadios) {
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

// A value the dialog has no button for, in the real Qt dialogs: FRMT 9 in
// Files, a fixed background (5) and a weighting of 3 in Controls show no
// button of their group checked, and OK writes each as read. Pictures of
// both dialogs go to the build directory's artefacts.
TEST_F(EditorDialogsQt, GroupsWithoutTheirValueShowNoButtonChecked) {
    f.Write({Rec("TITL", "qt"), Rec("JOBT", "    0    1    1    5    0    0    3    1"), Rec("FRMT", "    9"),
             Rec("PWDT", "data.epf"), "END"});
    std::map<int, std::string> shown;
    kit::QtWhenDialogWaits([&](int dialog) {
        const bool files = kit::QtDialogTitle(dialog) == "Edit files";
        const std::vector<int> radios = files ? std::vector<int>{1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030}
                                              : std::vector<int>{1065, 1066, 1068, 1069, 1070};
        for (int radio : radios) shown[radio] = kit::QtDialogText(dialog, radio);
        EXPECT_TRUE(kit::QtGrabDialog(dialog, (artefacts / (files ? "files_epf.png" : "controls_fixed_background.png")).string()));
        kit::QtClickDialogButton(dialog, 1);
    });
    EditFiles();
    EditControls();
    kit::QtWhenDialogWaits(nullptr);
    ASSERT_EQ(shown.size(), 13u);
    for (const auto& [radio, value] : shown) EXPECT_EQ(value, "0") << radio;
    EXPECT_EQ(f.Records("FRMT"), std::vector<std::string>{Rec("FRMT", "    9")});
    EXPECT_EQ(f.Records("JOBT").at(0).substr(10), "    0    1    1    5    0    0    3    1");
}

// OK with a symbol that reads as no group: the box naming SPGR and why over
// the dialog, which stays open with the symbol as typed (pictures of both in
// the artefacts); Cancel then leaves the working copy as it was.
TEST_F(EditorDialogsQt, ASymbolNoReaderTakesIsRefusedAtOkAndTheDialogStays) {
    f.Write({Rec("TITL", "qt"), Rec("JOBT", "    0    1    1   -1    0    0    1    1"), Rec("PHTI", "3C-SiC"),
             Rec("PHNA", "    1"), Rec("SPGR", "F -4 3 M  cubic SiC"), Rec("CELL", "4.3596 4.3596 4.3596 90 90 90"),
             Rec("XYZ", "Si       14 0.0      0.0      0.0      1.0      0.5       24  1  1  1"), "END"});
    const std::vector<std::string> before = f.Lines();
    int phaseDialog = -1, waits = 0;
    kit::QtWhenDialogWaits([&](int dialog) {
        phaseDialog = dialog;
        ++waits;
        kit::backend().SetDialogField(dialog, 1228, "Q 9 9");
        kit::QtClickDialogButton(dialog, 1);
    });
    std::vector<std::string> boxes;
    std::string shownUnderBox;
    bool grabbed = false;
    kit::QtWhenBoxShows([&](const std::string& title, const std::string& text) {
        boxes.push_back(title + ": " + text);
        shownUnderBox = kit::QtDialogText(phaseDialog, 1228);
        grabbed = kit::QtGrabShownBox((artefacts / "phase_symbol_refused_box.png").string()) &&
                  kit::QtGrabDialog(phaseDialog, (artefacts / "phase_symbol_refused_dialog.png").string());
        kit::QtClickDialogButton(phaseDialog, 2);
        return kit::BOX_YES;
    });
    EditPhase();
    kit::QtWhenDialogWaits(nullptr);
    kit::QtWhenBoxShows(nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"Error: SPGR Q 9 9: the symbol reads as no space group"});
    EXPECT_EQ(shownUnderBox, "Q 9 9");
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(grabbed);
    EXPECT_EQ(f.Lines(), before);
}

}  // namespace
}  // namespace korvane::test
