// Placement of a dialog template's controls on a grid, shared by the back
// ends that draw dialogs: a caption beside its field, refinement codes and
// flags beside their value, a label between two fields on their row, a
// button beside the field it serves (and a check box beside that button) or
// in a row of buttons, radio buttons without a heading in rows of four,
// headings in the column block of the rows they head, long dialogs flowing
// into column blocks, the closing buttons in a row below.
#pragma once
#include <vector>

#include "kit/dialogs.hpp"

namespace korvane::kit {

constexpr int LAYOUT_VALUE_COLUMNS = 3;    // fields side by side on one row
// Columns of a block: caption, the value columns, a button column and a
// column for a check box beside the button.
constexpr int LAYOUT_BUTTON_COLUMN = 1 + LAYOUT_VALUE_COLUMNS;
constexpr int LAYOUT_BLOCK_COLUMNS = LAYOUT_VALUE_COLUMNS + 3;
constexpr int LAYOUT_BLOCK_STRIDE = LAYOUT_BLOCK_COLUMNS + 1;   // and an empty gutter
constexpr int LAYOUT_BLOCK_ROWS = 22;      // rows of one column block
constexpr int LAYOUT_WIDE_ROWS = 7;        // rows a grid or memo takes
constexpr int LAYOUT_BUTTONS_PER_ROW = 4;   // also radio buttons without a heading

struct GridCell {
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
};

enum class Placement {
    Cell,        // the control fills its cell
    ButtonRow,   // buttons side by side in one cell, in template order
    ClosingRow,  // the dialog's closing buttons below the grid
};

struct ControlPlace {
    Placement placement = Placement::Cell;
    GridCell cell;
    // A text, real or integer field with a caption: the caption's cell.
    bool captioned = false;
    GridCell captionCell;
};

struct DialogLayout {
    std::vector<ControlPlace> places;   // one per template control, in order
    int blocks = 1;                     // column blocks side by side
};

// The closing row holds the OK button and the buttons after it; a dialog
// without OK closes with its last run of buttons when that holds Cancel
// ("Update", "Cancel"). Rows that start with a heading or a grid and hold no
// field, at the end of a dialog of several blocks, span all blocks below them.
DialogLayout PlanDialogLayout(const DialogTemplate& dialog);

}  // namespace korvane::kit
