#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/kit.hpp"
#include "kit/qt/qt_backend.hpp"
#include "kit/resources.hpp"
#include "tests/kit/qt_program.hpp"

namespace fs = std::filesystem;
using namespace korvane;
using kit::ControlKind;

namespace {

// Qt on the offscreen platform with a screen of 1600 x 1000 pixels, the size
// the dialogs are made for.
struct LargeScreenSession {
    fs::path artefacts = test::ArtefactDirectory();
    fs::path config = [this] {
        fs::path file = artefacts / "offscreen_1600x1000.json";
        std::ofstream(file) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1600,)"
                               R"( "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        return file;
    }();
    std::string platform = "offscreen:configfile=" + config.string();
    int argc = 3;
    std::string name = "kit_qt_tests", option = "-platform";
    char* argv[4] = {name.data(), option.data(), platform.data(), nullptr};
    kit::QtSession session{argc, argv};
};

std::vector<int> TemplateIds() {
    std::vector<int> ids;
    const std::regex pattern("dialog_([0-9]+)\\.txt");
    for (const auto& entry : fs::directory_iterator(kit::ResourceDirectory())) {
        std::smatch m;
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, m, pattern)) ids.push_back(std::stoi(m[1]));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool Overlap(const kit::QtDialogWidget& a, const kit::QtDialogWidget& b) {
    return a.closingRow == b.closingRow && a.x < b.x + b.width && b.x < a.x + a.width &&
           a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string Describe(const kit::DialogTemplate& t, const kit::QtDialogWidget& w) {
    const kit::DialogControl& c = t.controls[size_t(w.control)];
    return std::to_string(c.id) + (w.caption ? " caption" : "") + " \"" + c.caption + "\"";
}

// The widget that starts a control's place: its caption when it has one.
const kit::QtDialogWidget* FirstWidget(const std::vector<kit::QtDialogWidget>& widgets, int control) {
    const kit::QtDialogWidget* found = nullptr;
    for (const kit::QtDialogWidget& w : widgets)
        if (w.control == control && (!found || w.caption)) found = &w;
    return found;
}

bool IsField(ControlKind kind) {
    return kind == ControlKind::Text || kind == ControlKind::Real || kind == ControlKind::Integer;
}

constexpr int CAPTION_GAP = 20;   // pixels at most between a caption and its field

// What a user meets in every dialog: each push button is on top where it is
// drawn, no caption overprints another caption or a field, a heading stands
// in the column block of the controls after it, and a label that captions a
// field stands just left of it on its row.
void CheckPlacement(const kit::DialogTemplate& t, int d) {
    for (const kit::DialogControl& c : t.controls) {
        if (c.kind != ControlKind::Button) continue;
        EXPECT_TRUE(kit::QtButtonShownAtCentre(d, c.id)) << "button " << c.id << " " << c.caption;
    }

    const std::vector<kit::QtDialogWidget> widgets = kit::QtDialogWidgets(d);
    for (size_t i = 0; i < widgets.size(); ++i)
        for (size_t j = i + 1; j < widgets.size(); ++j) {
            EXPECT_FALSE(Overlap(widgets[i], widgets[j]))
                << Describe(t, widgets[i]) << " overlaps " << Describe(t, widgets[j]);
        }

    for (size_t i = 0; i + 1 < t.controls.size(); ++i) {
        if (t.controls[i].kind != ControlKind::Label) continue;
        const kit::QtDialogWidget* label = FirstWidget(widgets, int(i));
        const kit::QtDialogWidget* next = FirstWidget(widgets, int(i + 1));
        ASSERT_TRUE(label && next);
        if (next->closingRow) continue;
        const kit::DialogControl& after = t.controls[i + 1];
        if (IsField(after.kind) && after.caption.empty()) {
            EXPECT_TRUE(next->y < label->y + label->height && label->y < next->y + next->height &&
                        next->x >= label->x + label->width && next->x < label->x + label->width + CAPTION_GAP)
                << "label " << t.controls[i].caption << " is not beside its field " << after.id;
        } else {
            EXPECT_TRUE(next->y >= label->y + label->height && next->x >= label->x &&
                        next->x < label->x + label->width)
                << "heading " << t.controls[i].caption << " is not over control " << after.id;
        }
    }
}

}  // namespace

// Every dialog template built as the real Qt dialog; pictures of the phase
// editor, Controls, Globals, Files, Crystallinity, Add phase and the Fourier
// map navigator are left in the build directory's artefacts.
TEST(QtDialogLayout, EveryTemplatePlacesEachControlWhereItCanBeUsed) {
    LargeScreenSession qt;
    const std::map<int, std::string> pictures = {{113, "phase_editor"}, {104, "controls_editor"},
                                                 {112, "globals_editor"}, {101, "files_editor"},
                                                 {123, "crystallinity"}, {119, "add_phase"},
                                                 {132, "fourier_navigator"}};
    const std::vector<int> ids = TemplateIds();
    ASSERT_GE(ids.size(), 30u);
    kit::Backend& kit = kit::backend();
    for (int id : ids) {
        SCOPED_TRACE("dialog " + std::to_string(id));
        kit::DialogTemplate t;
        std::string error;
        ASSERT_TRUE(kit::LoadDialogResource(id, t, error)) << error;
        const int d = kit.OpenDialog(id, kit::DialogMode::Modal);
        ASSERT_GE(d, 0);
        ASSERT_TRUE(kit::QtShowDialog(d));
        CheckPlacement(t, d);
        if (auto p = pictures.find(id); p != pictures.end()) {
            const fs::path png = qt.artefacts / (p->second + ".png");
            EXPECT_TRUE(kit::QtGrabDialog(d, png.string()));
        }
        kit.CloseDialog(d);
    }
}

// The restraint set-up with a search and a line in it: the "Ch" column is a
// check box in every row listed, ticked and read back as "1" or "0", and a
// restraint line is shown whole in "Restraints coding". Its picture is left
// in the artefacts.
TEST(QtDialogLayout, RestraintSetUpTicksLigandsAndShowsWholeLines) {
    LargeScreenSession qt;
    kit::Backend& kit = kit::backend();
    const int d = kit.OpenDialog(120, kit::DialogMode::SemiModal);
    ASSERT_GE(d, 0);
    kit.SetGridRows(d, 1347, 2);
    kit.SetGridCell(d, 1347, 1, 1, "Si");
    kit.SetGridCell(d, 1347, 2, 1, "C");
    kit.SetGridRows(d, 1349, 4);
    const char* codes[] = {"445004", "445064", "454004", "544004"};
    for (int r = 1; r <= 4; ++r) {
        kit.SetGridCell(d, 1349, r, 1, "C");
        kit.SetGridCell(d, 1349, r, 2, "1.89");
        kit.SetGridCell(d, 1349, r, 3, codes[r - 1]);
    }
    kit.SetGridCell(d, 1349, 2, 4, "1");
    const std::string line = "Si     10000   1.89  C     445004  C     445064  C     454004  C     544004"
                             "             0             0";
    kit.SetGridRows(d, 1351, 1);
    kit.SetGridCell(d, 1351, 1, 1, line);
    ASSERT_TRUE(kit::QtShowDialog(d));
    for (int r = 1; r <= 4; ++r) {
        EXPECT_TRUE(kit::QtGridCellIsCheckBox(d, 1349, r, 4)) << r;
        EXPECT_FALSE(kit::QtGridCellIsCheckBox(d, 1349, r, 3)) << r;
        std::string ticked;
        EXPECT_TRUE(kit.GridCell(d, 1349, r, 4, ticked));
        EXPECT_EQ(ticked, r == 2 ? "1" : "0") << r;
    }
    EXPECT_TRUE(kit::QtGridCellShowsWholeText(d, 1351, 1, 1));
    std::string shown;
    EXPECT_TRUE(kit.GridCell(d, 1351, 1, 1, shown));
    EXPECT_EQ(shown, line);
    kit::DialogTemplate t;
    std::string error;
    ASSERT_TRUE(kit::LoadDialogResource(120, t, error)) << error;
    CheckPlacement(t, d);
    EXPECT_TRUE(kit::QtGrabDialog(d, (qt.artefacts / "restraint_setup.png").string()));
    kit.CloseDialog(d);
}
