#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kit/dialogs.hpp"
#include "kit/headless.hpp"
#include "kit/resources.hpp"

namespace fs = std::filesystem;

using namespace korvane::kit;

TEST(DialogResources, TemplatesOfPreferencesAndAbout) {
    DialogTemplate prefs;
    std::string error;
    ASSERT_TRUE(LoadDialogResource(133, prefs, error)) << error;
    EXPECT_EQ(prefs.title, "Preferences");
    for (int field : {1426, 1427, 1428, 1432, 1433, 1434}) EXPECT_TRUE(prefs.HasField(field)) << field;
    for (int button : {1, 2, 1429, 1430, 1431}) EXPECT_TRUE(prefs.HasButton(button)) << button;
    EXPECT_EQ(prefs.Find(1432)->kind, ControlKind::Real);
    EXPECT_EQ(prefs.Find(1)->caption, "Update");
    EXPECT_FALSE(prefs.HasField(1429));
    EXPECT_FALSE(prefs.HasField(-1));   // labels hold no value

    DialogTemplate about;
    ASSERT_TRUE(LoadDialogResource(102, about, error)) << error;
    EXPECT_EQ(about.title, "About KORVAN");
    EXPECT_EQ(about.Find(1001)->kind, ControlKind::Memo);
    EXPECT_FALSE(LoadDialogResource(9999, about, error));
    EXPECT_NE(error.find("dialog_9999"), std::string::npos);
}

TEST(HeadlessDialogs, ScriptedFieldsButtonsAndRejectedIds) {
    HeadlessBackend& kit = InstallHeadless();
    kit.ScriptDialog(133).Set(1426, "typed").Set(4242, "x").Press(1429).Press(77).Press(1);
    kit.ScriptDialog(102);   // no steps: closed with its close box

    int d = kit.OpenDialog(133, DialogMode::Modal);
    ASSERT_GE(d, 0);
    EXPECT_TRUE(kit.SetDialogField(d, 1427, "shown"));
    EXPECT_FALSE(kit.SetDialogField(d, 1429, "a button"));
    Message m = kit.NextDialogMessage(d);
    EXPECT_EQ((std::array{m.type, m.window, m.value}), (std::array{int(MSG_PUSH_BUTTON), d, 1429}));
    std::string value;
    EXPECT_TRUE(kit.DialogField(d, 1426, value));
    EXPECT_EQ(value, "typed");
    m = kit.NextDialogMessage(d);   // the unknown button 77 is skipped
    EXPECT_EQ(m.value, 1);
    EXPECT_EQ(kit.NextDialogMessage(d).type, MSG_CLOSE_REQUEST);   // the script has run out
    kit.CloseDialog(d);
    const RecordedDialog& r = kit.dialogs.at(d);
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.shown.at(1427), "shown");
    EXPECT_EQ(r.shown.at(1426), "");
    EXPECT_EQ(r.pressed, (std::vector<int>{1429, 1}));
    EXPECT_EQ(kit.dialogErrors.size(), 3u);   // field 1429, field 4242, button 77

    // A dialog opened out of turn keeps the script for the one it belongs to.
    kit.dialogErrors.clear();
    kit.ScriptDialog(133);   // the scripts are now 102, then 133
    int other = kit.OpenDialog(133, DialogMode::Modal);
    EXPECT_EQ(kit.dialogErrors.size(), 1u);
    EXPECT_EQ(kit.dialogScripts.size(), 2u);
    EXPECT_EQ(kit.NextDialogMessage(other).type, MSG_CLOSE_REQUEST);
    EXPECT_EQ(kit.OpenDialog(9999, DialogMode::Modal), -1);
}

TEST(HeadlessSelection, RequestsAreRecordedAndCancelIsFalse) {
    HeadlessBackend& kit = InstallHeadless();
    kit.fileAnswers = {"/x/a.rec", ""};
    std::string path = "*.rec";
    EXPECT_TRUE(kit.SelectFile(FileDialogKind::Open, "Open pattern file", "Project file|*.rec|", path));
    EXPECT_EQ(path, "/x/a.rec");
    path = "/x/a.rec";
    EXPECT_FALSE(kit.SelectFile(FileDialogKind::Save, "Save project as", "Project file|*.rec|", path));
    ASSERT_EQ(kit.fileRequests.size(), 2u);
    EXPECT_EQ(kit.fileRequests[0].initialName, "*.rec");
    EXPECT_EQ(kit.fileRequests[1].kind, FileDialogKind::Save);
    EXPECT_EQ(kit.fileRequests[1].initialName, "/x/a.rec");
    EXPECT_EQ(kit.fileRequests[1].filter, "Project file|*.rec|");
}

// A grid's columns are the controls of its column template, headed as its
// caption says; a template line with an option that is not its kind's is
// refused.
TEST(DialogResources, GridsTakeTheirColumnsFromTheirTemplates) {
    std::string error;
    for (int id : {105, 108, 110, 113, 120, 130}) {
        DialogTemplate t;
        ASSERT_TRUE(LoadDialogResource(id, t, error)) << error;
        for (const DialogControl& c : t.controls) {
            if (c.kind != ControlKind::Grid) continue;
            EXPECT_NE(c.columnTemplate, 0) << c.id;
            std::vector<DialogControl> columns;
            ASSERT_TRUE(LoadGridColumns(c, columns, error)) << error;
            std::string headings;
            for (const DialogControl& column : columns) headings += (headings.empty() ? "" : "|") + column.caption;
            EXPECT_EQ(headings, c.caption) << c.id;
        }
    }
    DialogTemplate restraints;
    ASSERT_TRUE(LoadDialogResource(120, restraints, error)) << error;
    std::vector<DialogControl> ligands, lines;
    ASSERT_TRUE(LoadGridColumns(*restraints.Find(1349), ligands, error));
    ASSERT_TRUE(LoadGridColumns(*restraints.Find(1351), lines, error));
    ASSERT_EQ(ligands.size(), 4u);
    EXPECT_EQ(ligands[3].kind, ControlKind::Check);
    EXPECT_EQ(lines.at(0).width, 103);   // a whole restraint line

    const fs::path dir = fs::temp_directory_path() / ("korvane-dialogs-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    SetResourceDirectory(dir.string());
    for (const char* line : {"text 1 \"A\" columns 3", "grid 1 \"A\" width", "grid 1 \"A\" rows 3"}) {
        std::ofstream(dir / "dialog_7.txt") << "dialog 7 \"x\"\n" << line << "\n";
        DialogTemplate t;
        EXPECT_FALSE(LoadDialogResource(7, t, error)) << line;
    }
    std::ofstream(dir / "dialog_7.txt") << "dialog 7 \"x\"\ngrid 1 \"A|B\"\n";
    DialogTemplate plain;
    ASSERT_TRUE(LoadDialogResource(7, plain, error)) << error;
    std::vector<DialogControl> columns;
    ASSERT_TRUE(LoadGridColumns(plain.controls[0], columns, error));
    ASSERT_EQ(columns.size(), 2u);   // no template: text columns from the caption
    EXPECT_EQ(columns[1].caption, "B");
    EXPECT_EQ(columns[1].kind, ControlKind::Text);
    fs::remove_all(dir);
    SetResourceDirectory("");
}

// A check box column holds "1" or "0" in every row, also before anything is
// put there, as the Qt grid shows its boxes; cells beyond the columns refused.
TEST(HeadlessDialogs, CheckBoxColumnsHoldOneOrZero) {
    HeadlessBackend& kit = InstallHeadless();
    const int d = kit.OpenDialog(120, DialogMode::SemiModal);
    ASSERT_GE(d, 0);
    kit.SetGridRows(d, 1349, 3);
    EXPECT_TRUE(kit.SetGridCell(d, 1349, 1, 4, "1"));
    EXPECT_TRUE(kit.SetGridCell(d, 1349, 2, 4, "yes"));
    EXPECT_TRUE(kit.SetGridCell(d, 1349, 1, 1, "C1"));
    std::string value;
    for (auto [row, expected] : {std::pair{1, "1"}, {2, "0"}, {3, "0"}}) {
        EXPECT_TRUE(kit.GridCell(d, 1349, row, 4, value));
        EXPECT_EQ(value, expected) << row;
    }
    EXPECT_TRUE(kit.GridCell(d, 1349, 3, 1, value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(kit.SetGridCell(d, 1349, 1, 5, "1"));
    EXPECT_FALSE(kit.GridCell(d, 1351, 1, 2, value));
}

// The ranges of the dialog templates hold for both back ends: a push button
// other than Cancel is refused while a ranged field holds no number within
// its range, with a box that names the field and its range, and the dialog
// stays open (the next press, after the value is put right, is delivered).
// A blank field reads as 0.
TEST(HeadlessDialogs, RangedFieldsRefuseValuesOutsideTheirRange) {
    struct Case {
        int dialog, field, button;
        const char* value;
        const char* box;   // empty when the value is taken
    } cases[] = {
        {129, 1412, 1418, "-2.0", ""},
        {129, 1413, 1418, "2.0", ""},
        {129, 1414, 1418, " 1.5 ", ""},
        {129, 1412, 1418, "-2.01", "Minimum x must be a number from -2.0 to 2.0"},
        {129, 1413, 1418, "2.01", "Maximum x must be a number from -2.0 to 2.0"},
        {129, 1417, 1418, "100000", "Maximum z must be a number from -2.0 to 2.0"},
        {129, 1415, 1418, "1,5", "Maximum y must be a number from -2.0 to 2.0"},
        {129, 1416, 1418, "nan", "Minimum z must be a number from -2.0 to 2.0"},
        {123, 1364, 1, "0", ""},
        {123, 1365, 1, "180", ""},
        {123, 1365, 1, "", ""},
        {123, 1364, 1, "-1", "Lower calculation limit must be a number from 0.0 to 180.0"},
        {123, 1365, 1, "181", "Upper calculation limit must be a number from 0.0 to 180.0"},
        {123, 1365, 1367, "181", "Upper calculation limit must be a number from 0.0 to 180.0"},   // Calculate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.value);
        HeadlessBackend& kit = InstallHeadless();
        kit.ScriptDialog(c.dialog).Set(c.field, c.value).Press(c.button).Set(c.field, "1.0").Press(c.button);
        const int d = kit.OpenDialog(c.dialog, DialogMode::SemiModal);
        ASSERT_GE(d, 0);
        const Message m = kit.NextDialogMessage(d);
        EXPECT_EQ(m.type, MSG_PUSH_BUTTON);
        EXPECT_EQ(m.value, c.button);
        std::string value;
        kit.DialogField(d, c.field, value);
        if (*c.box == '\0') {
            EXPECT_TRUE(kit.boxes.empty());
            EXPECT_EQ(value, c.value);   // taken as typed
        } else {
            ASSERT_EQ(kit.boxes.size(), 1u);
            EXPECT_EQ(kit.boxes[0].title, "Error");
            EXPECT_EQ(kit.boxes[0].text, c.box);
            EXPECT_EQ(value, "1.0");   // the second press, after the value was put right
            EXPECT_EQ(kit.dialogs.at(d).pressed, (std::vector<int>{c.button, c.button}));
        }
    }
    // Cancel and the close box leave whatever the fields hold.
    HeadlessBackend& kit = InstallHeadless();
    kit.ScriptDialog(129).Set(1413, "100000").Press(2);
    const int d = kit.OpenDialog(129, DialogMode::SemiModal);
    EXPECT_EQ(kit.NextDialogMessage(d).value, 2);
    EXPECT_EQ(kit.NextDialogMessage(d).type, MSG_CLOSE_REQUEST);
    EXPECT_TRUE(kit.boxes.empty());
}

// A grid column whose template gives a range refuses a cell outside it,
// naming the column and the row; rows the grid does not show are not read.
// A disabled field is not checked: the user could not put it right.
TEST(HeadlessDialogs, RangedGridCellsAndDisabledFields) {
    HeadlessBackend& kit = InstallHeadless();
    kit.ScriptDialog(108).Cell(1139, 2, 2, "-100.5").Press(1).Cell(1139, 2, 2, "-99.5").Press(1);
    int d = kit.OpenDialog(108, DialogMode::SemiModal);
    kit.SetGridRows(d, 1139, 20);
    kit.SetGridCell(d, 1139, 21, 3, "5000");   // beyond the rows shown
    EXPECT_EQ(kit.NextDialogMessage(d).value, 1);
    ASSERT_EQ(kit.boxes.size(), 1u);
    EXPECT_EQ(kit.boxes[0].text, "f' in row 2 must be a number from -99.99999 to 999.99999");
    EXPECT_EQ(kit.dialogs.at(d).pressed, (std::vector<int>{1, 1}));

    kit.boxes.clear();
    kit.ScriptDialog(104).Press(1);
    d = kit.OpenDialog(104, DialogMode::SemiModal);
    kit.SetDialogField(d, 1087, "1");
    kit.SetDialogField(d, 1063, "400");   // the asymmetry limit, disabled
    kit.SetDialogFieldEnabled(d, 1063, false);
    EXPECT_EQ(kit.NextDialogMessage(d).value, 1);
    EXPECT_TRUE(kit.boxes.empty());
}

// A range or name is an option of a real or integer field only, and a range
// has two numbers, the lower first.
TEST(DialogResources, RangesBelongToNumericFields) {
    std::string error;
    DialogTemplate options;
    ASSERT_TRUE(LoadDialogResource(129, options, error)) << error;
    for (int field = 1412; field <= 1417; ++field) {
        const DialogControl* c = options.Find(field);
        ASSERT_TRUE(c && c->ranged) << field;
        EXPECT_EQ(c->low, -2.0);
        EXPECT_EQ(c->high, 2.0);
    }
    EXPECT_EQ(options.Find(1411)->high, 9999999.0);   // F(000), an F10.0 field of FORD

    const fs::path dir = fs::temp_directory_path() / ("korvane-ranges-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    SetResourceDirectory(dir.string());
    for (const char* line : {"label 1 \"A\" range 0 1", "text 1 \"A\" range 0 1", "real 1 \"A\" range 2 1",
                             "real 1 \"A\" range 0", "real 1 \"A\" range 0 x", "real 1 \"A\" range 0 1e999",
                             "button 1 \"A\" name \"n\"", "integer 1 \"A\" name n"}) {
        std::ofstream(dir / "dialog_7.txt") << "dialog 7 \"x\"\n" << line << "\n";
        DialogTemplate t;
        EXPECT_FALSE(LoadDialogResource(7, t, error)) << line;
    }
    std::ofstream(dir / "dialog_7.txt") << "dialog 7 \"x\"\ninteger 1 \"\" range -5 5 name \"Level\"\n";
    DialogTemplate t;
    ASSERT_TRUE(LoadDialogResource(7, t, error)) << error;
    auto refusal = [&](const std::string& text) {
        return RangeRefusal(t, [&](int, std::string& value) {
            value = text;
            return true;
        });
    };
    EXPECT_EQ(refusal("5"), "");
    EXPECT_EQ(refusal("2.5"), "Level must be a whole number from -5 to 5");
    EXPECT_EQ(refusal("6"), "Level must be a whole number from -5 to 5");
    fs::remove_all(dir);
    SetResourceDirectory("");
}
