#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/dialog_layout.hpp"
#include "kit/dialogs.hpp"

using namespace korvane::kit;

namespace {

DialogTemplate Make(std::vector<DialogControl> controls) {
    DialogTemplate t;
    t.controls = std::move(controls);
    return t;
}

std::set<int> ClosingIds(const DialogTemplate& t, const DialogLayout& layout) {
    std::set<int> ids;
    for (size_t i = 0; i < t.controls.size(); ++i)
        if (layout.places[i].placement == Placement::ClosingRow) ids.insert(t.controls[i].id);
    return ids;
}

using K = ControlKind;
constexpr int BUTTON_COLUMN = LAYOUT_BUTTON_COLUMN;

}  // namespace

// The closing row takes OK and what follows it; without OK, the last run of
// buttons when it holds Cancel. A button after a field stays beside it, one
// after a grid stays under the grid.
TEST(DialogLayout, ClosingRowAndButtonsThatServeAField) {
    struct Case {
        const char* name;
        std::vector<DialogControl> controls;
        std::set<int> closing;
    };
    const Case cases[] = {
        {"browse before OK", {{K::Text, 10, "File"}, {K::Button, 11, "Browse"}, {K::Button, 1, "OK"},
                              {K::Button, 2, "Cancel"}}, {1, 2}},
        {"run buttons", {{K::Real, 10, "a"}, {K::Button, 1, "OK"}, {K::Button, 36, "Refine"},
                         {K::Button, 2, "Cancel"}}, {1, 36, 2}},
        {"update and cancel", {{K::Real, 10, "z"}, {K::Button, 18, "Update"}, {K::Button, 2, "Cancel"}},
         {18, 2}},
        {"grid button", {{K::Grid, 10, "Code"}, {K::Button, 50, "Delete"}, {K::Button, 1, "OK"}}, {1}},
        {"no closing buttons", {{K::Text, 10, "File"}, {K::Button, 11, "Browse"}}, {}},
    };
    for (const Case& c : cases) {
        const DialogTemplate t = Make(c.controls);
        const DialogLayout layout = PlanDialogLayout(t);
        EXPECT_EQ(ClosingIds(t, layout), c.closing) << c.name;
    }
    const DialogTemplate browse = Make(cases[0].controls);
    const DialogLayout layout = PlanDialogLayout(browse);
    EXPECT_EQ(layout.places[1].placement, Placement::Cell);
    EXPECT_EQ(layout.places[1].cell.row, layout.places[0].cell.row);
    EXPECT_EQ(layout.places[1].cell.column, BUTTON_COLUMN);
    EXPECT_EQ(PlanDialogLayout(Make(cases[3].controls)).places[1].placement, Placement::ButtonRow);
}

// A refinement code and flag stand on their value's row; a label before a
// caption-less field is its caption; a heading opens the block of its rows.
TEST(DialogLayout, RowsCaptionsAndHeadings) {
    std::vector<DialogControl> controls = {{K::Real, 10, "Scale"}, {K::Real, 11, ""}, {K::Check, 12, ""},
                                           {K::Label, -1, "Vector"}, {K::Real, 13, ""}, {K::Real, 14, ""}};
    for (int i = 0; i < 12; ++i) controls.push_back({K::Integer, 100 + i, "n" + std::to_string(i)});
    controls.push_back({K::Label, -1, "Section"});
    controls.push_back({K::Real, 20, "first"});
    const DialogTemplate t = Make(controls);
    const DialogLayout layout = PlanDialogLayout(t);
    const auto& p = layout.places;

    EXPECT_TRUE(p[0].captioned);
    EXPECT_EQ(p[0].captionCell.column, 0);
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(p[size_t(i)].cell.row, 0) << i;
        EXPECT_EQ(p[size_t(i)].cell.column, 1 + i) << i;
    }
    EXPECT_EQ(p[3].cell.row, 1);   // the label captions the fields after it
    EXPECT_EQ(p[3].cell.column, 0);
    EXPECT_EQ(p[4].cell.row, 1);
    EXPECT_EQ(p[5].cell.column, 2);

    // The heading comes after two thirds of a block: it opens the next one
    // and its field stands under it there.
    ASSERT_EQ(layout.blocks, 2);
    const ControlPlace& heading = p[p.size() - 2];
    const ControlPlace& field = p.back();
    EXPECT_EQ(heading.cell.column, LAYOUT_BLOCK_STRIDE);
    EXPECT_EQ(heading.cell.row, 0);
    EXPECT_EQ(field.captionCell.column, LAYOUT_BLOCK_STRIDE);
    EXPECT_EQ(field.cell.row, 1);
}

// The phase editor: the atom grid with its heading and buttons runs under
// all blocks, its eight buttons in two rows, the run buttons in the closing row.
TEST(DialogLayout, PhaseEditorAtomTableSpansTheDialog) {
    DialogTemplate phase;
    std::string error;
    ASSERT_TRUE(LoadDialogResource(113, phase, error)) << error;
    const DialogLayout layout = PlanDialogLayout(phase);
    ASSERT_GT(layout.blocks, 1);
    auto place = [&](int id) { return layout.places[size_t(phase.Find(id) - phase.controls.data())]; };
    const int fullWidth = (layout.blocks - 1) * LAYOUT_BLOCK_STRIDE + LAYOUT_BLOCK_COLUMNS;
    EXPECT_EQ(place(1292).cell.column, 0);
    EXPECT_EQ(place(1292).cell.columnSpan, fullWidth);
    std::set<std::pair<int, int>> buttonRows;
    for (int id : {1306, 1307, 1308, 1309, 1303, 1304, 1305, 1310}) {
        EXPECT_EQ(place(id).placement, Placement::ButtonRow) << id;
        buttonRows.insert({place(id).cell.row, place(id).cell.column});
    }
    EXPECT_EQ(buttonRows.size(), 2u);
    EXPECT_EQ(ClosingIds(phase, layout), (std::set<int>{1, 1036, 1035, 1037, 2}));
}

// Files, Crystallinity and Add phase as their templates describe them, and
// the dialogs whose like-looking controls must keep their rows: radio buttons
// without a heading in rows of four (under a heading one a row), a "Def."
// box beside its field's Browse (a box after a box's "Colour" button on a row
// of its own), the "-" of a range between its fields (a worded label
// captions its field), a field after a radio group on a row of its own.
TEST(DialogLayout, FilesCrystallinityAndAddPhaseRows) {
    std::map<int, DialogTemplate> t;
    std::map<int, DialogLayout> layouts;
    for (int id : {101, 111, 119, 123, 132}) {
        std::string error;
        ASSERT_TRUE(LoadDialogResource(id, t[id], error)) << error;
        layouts[id] = PlanDialogLayout(t[id]);
    }
    auto place = [&](int dialog, int id) {   // labels included
        const std::vector<DialogControl>& c = t[dialog].controls;
        const auto at = std::find_if(c.begin(), c.end(), [&](const DialogControl& d) { return d.id == id; });
        EXPECT_NE(at, c.end()) << id;
        return at == c.end() ? ControlPlace{} : layouts[dialog].places[size_t(at - c.begin())];
    };
    auto cell = [&](int dialog, int id) { return place(dialog, id).cell; };
    auto caption = [&](int dialog, int id) { return place(dialog, id).captionCell; };
    // Files: gdf txt udf xrdml / xy dat uxd cif below the title.
    const int title = caption(101, 1012).row;
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(cell(101, 1023 + k).row, title + 1 + k / 4) << k;
        EXPECT_EQ(cell(101, 1023 + k).column, k % 4) << k;
    }
    for (auto [field, browse, def] : {std::array{1016, 1041, 1031}, {1017, 1042, 1032}, {1018, 1043, 1033},
                                      {1019, 1044, 1034}}) {
        EXPECT_EQ(cell(101, browse).row, cell(101, field).row) << field;
        EXPECT_EQ(cell(101, def).row, cell(101, field).row) << field;
        EXPECT_EQ(cell(101, browse).column, LAYOUT_BUTTON_COLUMN);
        EXPECT_EQ(cell(101, def).column, LAYOUT_BUTTON_COLUMN + 1);
    }
    EXPECT_EQ(cell(111, 1142).row, cell(111, 1386).row + 1);   // "Difference curve" after "Colour"
    EXPECT_EQ(cell(111, 1142).column, 0);
    // Crystallinity: limit - limit on one row; the results under their own captions.
    EXPECT_EQ(cell(123, 1003).row, cell(123, 1364).row);
    EXPECT_EQ(cell(123, 1365).row, cell(123, 1364).row);
    EXPECT_EQ((std::array{cell(123, 1364).column, cell(123, 1003).column, cell(123, 1365).column}),
              (std::array{1, 2, 3}));
    EXPECT_EQ(cell(123, 1368).row, cell(123, 1366).row + 1);
    EXPECT_EQ(cell(123, 1006).column, 0);
    // Add phase: the file field and its Browse under the three sources.
    for (int radio : {1334, 1335, 1336}) EXPECT_EQ(cell(119, radio).column, 0) << radio;
    EXPECT_EQ(cell(119, 1337).row, cell(119, 1336).row + 1);
    EXPECT_EQ(cell(119, 1338).row, cell(119, 1337).row);
    // The navigator's projections stay one above the other under their heading.
    EXPECT_EQ(cell(132, 1421).row, cell(132, 1420).row + 1);
    EXPECT_EQ(cell(132, 1421).column, 0);
}
