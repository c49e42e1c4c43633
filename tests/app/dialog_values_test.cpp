// What the dialogs show of the records: a non-zero value in a real field or
// cell reads back to at least three significant digits of what the record
// holds (a scale of 2.5e-7 is not shown as 0.0000002), a value the field's
// own form shows exactly stays in that form, codewords as they always were;
// and a label typed longer than its field is refused with a box where it is
// typed, never cut.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/shell_state.hpp"
#include "app/settings.hpp"
#include "editors/crystallinity.hpp"
#include "editors/project_editors.hpp"
#include "fourier/fourier_options.hpp"
#include "output/distances.hpp"
#include "project_scene.hpp"

namespace korvane::test {
namespace {

constexpr int PHASE_DIALOG = 113, PHASE_GRID = 1292, EDIT_ATOM_DIALOG = 114, ADD_ATOM_DIALOG = 117;
constexpr int CONTROLS_DIALOG = 104, ATOM_TYPES_DIALOG = 108, ATOM_TYPES_GRID = 1139;

// The example with the first record of each key replaced by the line given
// for it, or, for a key the example lacks, that line after the record that
// begins with `after`.
std::vector<std::string> ExampleWith(const std::vector<std::string>& records, const std::string& after = "TITL") {
    std::vector<std::string> lines = ExampleLines();
    for (const std::string& record : records) {
        const auto same = std::find_if(lines.begin(), lines.end(),
                                       [&](const std::string& l) { return l.compare(0, 4, record, 0, 4) == 0; });
        if (same != lines.end()) {
            *same = record;
            continue;
        }
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(after, 0) == 0; });
        lines.insert(at + 1, record);
    }
    return lines;
}

void editPhase(int p) {
    uiRequest().editPhaseNumber = p;
    EditPhase();
}

// One value shown: a field (grid 0) or a grid cell of a dialog, after the
// command ran with the script that closes its dialogs without a change.
struct Shown {
    const char* what;
    std::vector<std::string> lines;
    std::function<void(kit::HeadlessBackend&)> script;
    std::function<void()> command;
    int dialog, field;
    int grid, row, column;
    const char* text;   // worked by hand from the record's value
};

TEST(DialogValues, ARealFieldShowsWhatItsRecordHolds) {
    const auto closePhase = [](kit::HeadlessBackend& k) { k.ScriptDialog(PHASE_DIALOG).Press(2); };
    const auto phase1 = [] { editPhase(1); };
    const std::string siliconXyz = "XYZ       Si       14 0.0      0.0      0.0      0.333333 0.5       24  0  0  0";
    const std::vector<Shown> rows = {
        // seven decimals give 0.0000002: one digit, 20 % off
        {"a scale of 2.5e-7", ExampleWith({Rec("SCAL", "0.25E-06  0.0")}), closePhase, phase1, PHASE_DIALOG, 1229, 0,
         0, 0, "2.5e-07"},
        {"a scale of 0.001, exact in seven decimals", ExampleWith({Rec("SCAL", "0.1000E-02")}), closePhase, phase1,
         PHASE_DIALOG, 1229, 0, 0, 0, "0.0010000"},
        {"a scale codeword", ExampleWith({}), closePhase, phase1, PHASE_DIALOG, 1230, 0, 0, 0, "91.00"},
        {"a cell edge of 150 A", ExampleWith({Rec("CELL", "150.0 150.0 150.0 90.0 90.0 90.0")}), closePhase, phase1,
         PHASE_DIALOG, 1242, 0, 0, 0, "150.00000"},
        {"an occupancy of 1/3 in the grid", ExampleWith({siliconXyz}), closePhase, phase1, PHASE_DIALOG, 0, PHASE_GRID,
         1, 6, "0.33333"},
        // five decimals give 0.00001
        {"a beta11 of 1.2e-5 in the grid", ExampleWith({Rec("BETA", "Si        0.000012 0.0 0.0 0.0 0.0 0.0")}, "XYZ       Si"),
         closePhase, phase1, PHASE_DIALOG, 0, PHASE_GRID, 1, 13, "0.000012"},
        {"a beta11 of 1.2e-5 in the atom dialog",
         ExampleWith({Rec("BETA", "Si        0.000012 0.0 0.0 0.0 0.0 0.0")}, "XYZ       Si"),
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(PHASE_DIALOG).SelectRow(PHASE_GRID, 1).Press(1306).Press(2);
             k.ScriptDialog(EDIT_ATOM_DIALOG).Press(2);
         },
         phase1, EDIT_ATOM_DIALOG, 1316, 0, 0, 0, "0.000012"},
        // two decimals give 0.01, twice the limit
        {"a convergence limit of 0.005", ExampleWith({Rec("RELX", "   20 0.005 1.0 1.0 1.0 1.0 20.0 0.02 100.0")}),
         [](kit::HeadlessBackend& k) { k.ScriptDialog(CONTROLS_DIALOG).Press(2); }, EditControls, CONTROLS_DIALOG, 1075,
         0, 0, 0, "0.005"},
        // four decimals give 0.0000
        {"a zero point of 1.5e-5", ExampleWith({Rec("ZETT", "0.000015 0.0 0.0")}),
         [](kit::HeadlessBackend& k) { k.ScriptDialog(112).Press(2); }, EditGlobals, 112, 1156, 0, 0, 0, "0.000015"},
        {"a background term of 1e-9", ExampleWith({Rec("BKGR", "30.0 1.0E-9 0.0 0.0 0.0")}),
         [](kit::HeadlessBackend& k) { k.ScriptDialog(112).Press(2); }, EditGlobals, 112, 1174, 0, 0, 0, "1e-09"},
        // F12.4 gives 0.0000
        {"a crystallinity of 4e-5 %", ExampleWith({Rec("CRYS", "20.0 30.0 0.00004 55.5")}, "PWDT"),
         [](kit::HeadlessBackend& k) { k.ScriptDialog(DIALOG_CRYSTALLINITY).Press(2); }, EditCrystallinity,
         DIALOG_CRYSTALLINITY, 1366, 0, 0, 0, "0.00004"},
        {"crystallinity limits, exact in four decimals", ExampleWith({Rec("CRYS", "20.0 30.25 0.0 0.0")}, "PWDT"),
         [](kit::HeadlessBackend& k) { k.ScriptDialog(DIALOG_CRYSTALLINITY).Press(2); }, EditCrystallinity,
         DIALOG_CRYSTALLINITY, 1365, 0, 0, 0, "30.2500"},
        // f5.2 gives asterisks for 100.00
        {"a largest distance of 100 A", ExampleWith({Rec("DIST", "100.0 2.0 0.0 0.0 2")}),
         [](kit::HeadlessBackend& k) { k.ScriptDialog(DIALOG_DISTANCE_OPTIONS).Press(2); }, EditDistanceOptions,
         DIALOG_DISTANCE_OPTIONS, 1373, 0, 0, 0, "100"},
        {"a largest distance of 3.12345 A, three digits in f5.2", ExampleWith({Rec("DIST", "3.12345 2.0 0.0 0.0 2")}),
         [](kit::HeadlessBackend& k) { k.ScriptDialog(DIALOG_DISTANCE_OPTIONS).Press(2); }, EditDistanceOptions,
         DIALOG_DISTANCE_OPTIONS, 1373, 0, 0, 0, " 3.12"},
        // F6.3 gives 0.000, F6.0 asterisks
        {"a sigma cut-off of 0.0004", ExampleWith({Rec("FORD", "    6  500    0      999.      2.00      0.00    0.0004")}),
         [](kit::HeadlessBackend& k) { k.ScriptDialog(129).Press(2); }, EditFourierOptions, 129, 1410, 0, 0, 0,
         "0.0004"},
        {"an F(000) of 1234567", ExampleWith({Rec("FORD", "    6  500    0  1234567.      2.00      0.00     -2.00")}),
         [](kit::HeadlessBackend& k) { k.ScriptDialog(129).Press(2); }, EditFourierOptions, 129, 1411, 0, 0, 0,
         "1234567"},
        {"levels and limits as always", ExampleWith({Rec("FORD", "    6  500    0      999.      2.00      0.00     -2.00")}),
         [](kit::HeadlessBackend& k) { k.ScriptDialog(129).Press(2); }, EditFourierOptions, 129, 1410, 0, 0, 0,
         "-2.000"},
    };
    for (const Shown& row : rows) {
        SCOPED_TRACE(row.what);
        ProjectScene scene(row.lines);
        row.script(*scene.kit);
        row.command();
        EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
        const kit::RecordedDialog* d = scene.kit->LastDialog(row.dialog);
        ASSERT_NE(d, nullptr);
        if (row.grid == 0) EXPECT_EQ(d->shown.at(row.field), row.text);
        else EXPECT_EQ(d->grids.at(row.grid).Cell(row.row, row.column), row.text);
    }

    // The preferences: a minimum width of 1e-7 (F12.5 gives .00000).
    ProjectScene scene(ExampleLines());
    preferences().minU = 1.0e-7f;
    scene.kit->ScriptDialog(DIALOG_PREFERENCES).Press(2);
    ShowPreferencesDialog();
    const kit::RecordedDialog* d = scene.kit->LastDialog(DIALOG_PREFERENCES);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->shown.at(1432), "1e-07");
}

// A label or atom-type symbol typed longer than its field: a box names it
// where it is typed, the dialog stays open for it and, closed with Cancel,
// writes nothing. One that fits is written whole.
TEST(DialogValues, ALabelTooLongForItsFieldIsRefusedWhereTyped) {
    struct Row {
        const char* what;
        std::function<void(kit::HeadlessBackend&)> script;
        std::function<void()> command;
        const char* box;
    } rows[] = {
        {"five characters in the phase grid",
         [](kit::HeadlessBackend& k) { k.ScriptDialog(PHASE_DIALOG).Cell(PHASE_GRID, 1, 1, "Si123").Press(1).Press(2); },
         [] { editPhase(1); }, "Atom in row 1: \"Si123\" is longer than the 4 characters its field holds"},
        {"five characters in the atom dialog",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(PHASE_DIALOG).SelectRow(PHASE_GRID, 1).Press(1306).Press(2);
             k.ScriptDialog(EDIT_ATOM_DIALOG).Set(1053, "Si123").Press(1).Press(2);
         },
         [] { editPhase(1); }, "Label: \"Si123\" is longer than the 4 characters its field holds"},
        {"five characters for a new atom",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(PHASE_DIALOG).Press(1307).Press(2);
             k.ScriptDialog(ADD_ATOM_DIALOG).Set(1062, "O1234").Press(1).Press(2);
         },
         [] { editPhase(1); }, "Label: \"O1234\" is longer than the 4 characters its field holds"},
        {"an ion as an atom type",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(CONTROLS_DIALOG).Press(1092).Press(2);
             k.ScriptDialog(ATOM_TYPES_DIALOG).Cell(ATOM_TYPES_GRID, 1, 1, "Fe3+").Press(1).Press(2);
         },
         EditControls, "Atom type in row 1: \"Fe3+\" is longer than the 2 characters its field holds"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ProjectScene scene(ExampleLines());
        const std::string before = ReadText(scene.WorkingCopy());
        row.script(*scene.kit);
        row.command();
        EXPECT_TRUE(scene.kit->dialogScripts.empty()) << "a dialog closed before its script ended";
        ASSERT_EQ(scene.kit->boxes.size(), 1u);
        EXPECT_EQ(scene.kit->boxes[0].title, "Error");
        EXPECT_EQ(scene.kit->boxes[0].text, row.box);
        EXPECT_EQ(ReadText(scene.WorkingCopy()), before);
    }

    ProjectScene scene(ExampleLines());
    scene.kit->ScriptDialog(PHASE_DIALOG).Cell(PHASE_GRID, 1, 1, "Si12").Press(1);
    editPhase(1);
    EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
    bool written = false;
    for (const std::string& line : ReadLines(scene.WorkingCopy())) written = written || line.rfind("XYZ       Si12 ", 0) == 0;
    EXPECT_TRUE(written);
}

}  // namespace
}  // namespace korvane::test
