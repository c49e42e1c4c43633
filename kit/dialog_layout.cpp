// Dialog placement in three steps: the controls grouped into rows, the rows
// flowed into column blocks, each row's controls given their cells.
#include "kit/dialog_layout.hpp"

#include <algorithm>
#include <cctype>

namespace korvane::kit {
namespace {

enum class RowKind { Heading, Line, Wide, Buttons, Choices };

// One row of the dialog. A line row has a caption column (a label, a check
// box or radio button, or the caption of its first field), up to
// LAYOUT_VALUE_COLUMNS values (fields, caption-less check boxes and a label
// between two fields), one button and a check box beside it; the other kinds
// hold their controls in members (a choices row: radio buttons in the caption
// and value columns).
struct Row {
    RowKind kind = RowKind::Line;
    int caption = -1;
    std::vector<int> values;
    int button = -1;
    std::vector<int> members;
    int flag = -1;

    int Height() const { return kind == RowKind::Wide ? LAYOUT_WIDE_ROWS : 1; }
};

bool isField(ControlKind kind) {
    return kind == ControlKind::Text || kind == ControlKind::Real || kind == ControlKind::Integer;
}

// A caption without letters or digits: a dash, a slash or the like.
bool isSign(const std::string& caption) {
    return !caption.empty() &&
           std::none_of(caption.begin(), caption.end(), [](unsigned char ch) { return std::isalnum(ch); });
}

// Index of the first control of the closing row; controls.size() for none.
size_t closingRowStart(const std::vector<DialogControl>& controls) {
    size_t run = controls.size();
    while (run > 0 && controls[run - 1].kind == ControlKind::Button) --run;
    bool cancel = false;
    for (size_t i = run; i < controls.size(); ++i) {
        if (controls[i].id == DIALOG_OK) return i;
        cancel = cancel || controls[i].id == DIALOG_CANCEL;
    }
    return cancel ? run : controls.size();
}

class RowBuilder {
public:
    explicit RowBuilder(const std::vector<DialogControl>& controls) : controls_(controls) {}

    std::vector<Row> Build(size_t end) {
        for (size_t i = 0; i < end; ++i) Add(int(i), i + 1 < end ? &controls_[i + 1] : nullptr);
        return std::move(rows_);
    }

private:
    void Add(int i, const DialogControl* next) {
        const DialogControl& c = controls_[size_t(i)];
        const bool bare = c.caption.empty();
        switch (c.kind) {
        case ControlKind::Label:
            // A label before a caption-less field is that field's caption; a
            // sign (the "-" of a range) after a field on a row with room for
            // both stands between them.
            if (next && isField(next->kind) && next->caption.empty()) {
                Row* line = openLine();
                if (isSign(c.caption) && line && !line->values.empty() &&
                    line->values.size() + 2 <= size_t(LAYOUT_VALUE_COLUMNS))
                    line->values.push_back(i);
                else
                    startLine(i, {});
            } else {
                rows_.push_back(Row{RowKind::Heading, -1, {}, -1, {i}});
            }
            break;
        case ControlKind::Text:
        case ControlKind::Real:
        case ControlKind::Integer:
            if (bare && openLine()) openLine()->values.push_back(i);
            else startLine(bare ? -1 : i, {i});
            break;
        case ControlKind::Check:
            // A caption-less check box after a value is its refinement flag;
            // a check box after a field's button stands beside the button.
            if (bare && openLine() && !openLine()->values.empty()) openLine()->values.push_back(i);
            else if (!bare && buttonLine()) buttonLine()->flag = i;
            else if (bare) startLine(-1, {i});
            else startLine(i, {});
            break;
        case ControlKind::Radio:
            if (headed(i)) startLine(i, {});
            else addChoice(i);
            break;
        case ControlKind::Grid:
        case ControlKind::Memo: rows_.push_back(Row{RowKind::Wide, -1, {}, -1, {i}}); break;
        case ControlKind::Button: addButton(i); break;
        }
    }

    void startLine(int caption, std::vector<int> values) {
        rows_.push_back(Row{RowKind::Line, caption, std::move(values), -1, {}});
    }

    // The last row when it is a line that can take another value (a radio
    // button's line takes none: what follows serves the whole group).
    Row* openLine() {
        if (rows_.empty()) return nullptr;
        Row& r = rows_.back();
        const bool radio = r.caption >= 0 && controls_[size_t(r.caption)].kind == ControlKind::Radio;
        const bool open = r.kind == RowKind::Line && r.button < 0 && !radio &&
                          int(r.values.size()) < LAYOUT_VALUE_COLUMNS;
        return open ? &r : nullptr;
    }

    // The last row when it is a field's line ending in its button, with no
    // check box beside the button yet.
    Row* buttonLine() {
        if (rows_.empty()) return nullptr;
        Row& r = rows_.back();
        return r.kind == RowKind::Line && !r.values.empty() && r.button >= 0 && r.flag < 0 ? &r : nullptr;
    }

    // True when the group of radio buttons holding i follows a heading (its
    // group box): such a group stands one button a row.
    bool headed(int i) const {
        while (i > 0 && controls_[size_t(i - 1)].kind == ControlKind::Radio) --i;
        return i > 0 && controls_[size_t(i - 1)].kind == ControlKind::Label;
    }

    // Radio buttons without a heading fill rows of LAYOUT_BUTTONS_PER_ROW.
    void addChoice(int i) {
        const bool sameGroup = i > 0 && controls_[size_t(i - 1)].kind == ControlKind::Radio;
        if (sameGroup && !rows_.empty() && rows_.back().kind == RowKind::Choices &&
            int(rows_.back().members.size()) < LAYOUT_BUTTONS_PER_ROW)
            rows_.back().members.push_back(i);
        else
            rows_.push_back(Row{RowKind::Choices, -1, {}, -1, {i}});
    }

    // Beside the line just laid out, else in a row of buttons.
    void addButton(int i) {
        Row* last = rows_.empty() ? nullptr : &rows_.back();
        if (last && last->kind == RowKind::Line && last->button < 0) {
            last->button = i;
        } else if (last && last->kind == RowKind::Buttons &&
                   int(last->members.size()) < LAYOUT_BUTTONS_PER_ROW) {
            last->members.push_back(i);
        } else {
            rows_.push_back(Row{RowKind::Buttons, -1, {}, -1, {i}});
        }
    }

    const std::vector<DialogControl>& controls_;
    std::vector<Row> rows_;
};

// First row of the part that spans all blocks: the trailing rows without a
// line, from a heading or wide row on, holding a wide row; rows.size() for none.
size_t spanningTailStart(const std::vector<Row>& rows) {
    size_t start = rows.size();
    bool wide = false;
    for (size_t k = rows.size(); k > 0 && rows[k - 1].kind != RowKind::Line; --k) {
        wide = wide || rows[k - 1].kind == RowKind::Wide;
        if (rows[k - 1].kind != RowKind::Buttons && wide) start = k - 1;
    }
    return start;
}

// The block and first grid row of each row, filled a block at a time; a
// heading opens a new block when two thirds of the current one are used or
// when the row after it would not fit.
struct Flow {
    std::vector<int> block, row;
    int blocks = 1, height = 0;
};

Flow flowRows(const std::vector<Row>& rows, size_t end) {
    Flow f;
    int used = 0, current = 0;
    for (size_t k = 0; k < end; ++k) {
        const int h = rows[k].Height();
        bool full = used > 0 && used + h > LAYOUT_BLOCK_ROWS;
        if (rows[k].kind == RowKind::Heading && used > 0) {
            const int next = k + 1 < end ? rows[k + 1].Height() : 0;
            full = full || used >= LAYOUT_BLOCK_ROWS * 2 / 3 || used + h + next > LAYOUT_BLOCK_ROWS;
        }
        if (full) {
            ++current;
            used = 0;
        }
        f.block.push_back(current);
        f.row.push_back(used);
        used += h;
        f.height = std::max(f.height, used);
    }
    f.blocks = current + 1;
    return f;
}

void placeRow(const Row& r, int top, int left, int span, DialogLayout& layout) {
    auto at = [&](int i) -> ControlPlace& { return layout.places[size_t(i)]; };
    switch (r.kind) {
    case RowKind::Heading: at(r.members[0]).cell = {top, left, 1, span}; break;
    case RowKind::Wide: at(r.members[0]).cell = {top, left, LAYOUT_WIDE_ROWS, span}; break;
    case RowKind::Buttons:
        for (int i : r.members) {
            at(i).placement = Placement::ButtonRow;
            at(i).cell = {top, left, 1, span};
        }
        break;
    case RowKind::Choices:
        for (size_t k = 0; k < r.members.size(); ++k) at(r.members[k]).cell = {top, left + int(k), 1, 1};
        break;
    case RowKind::Line: {
        const bool fieldCaption = !r.values.empty() && r.caption == r.values[0];
        if (fieldCaption) {
            at(r.caption).captioned = true;
            at(r.caption).captionCell = {top, left, 1, 1};
        } else if (r.caption >= 0) {
            // A check box or radio button with nothing beside it takes the value columns too.
            at(r.caption).cell = {top, left, 1, r.values.empty() ? 1 + LAYOUT_VALUE_COLUMNS : 1};
        }
        const int count = int(r.values.size());
        for (int v = 0; v < count; ++v) {
            // The last value runs on to the button column.
            const int columns = v + 1 == count ? LAYOUT_VALUE_COLUMNS - v : 1;
            at(r.values[size_t(v)]).cell = {top, left + 1 + v, 1, columns};
        }
        if (r.button >= 0) at(r.button).cell = {top, left + LAYOUT_BUTTON_COLUMN, 1, 1};
        if (r.flag >= 0) at(r.flag).cell = {top, left + LAYOUT_BUTTON_COLUMN + 1, 1, 1};
        break;
    }
    }
}

}  // namespace

DialogLayout PlanDialogLayout(const DialogTemplate& dialog) {
    const std::vector<DialogControl>& controls = dialog.controls;
    DialogLayout layout;
    layout.places.resize(controls.size());
    const size_t closing = closingRowStart(controls);
    for (size_t i = closing; i < controls.size(); ++i) layout.places[i].placement = Placement::ClosingRow;

    const std::vector<Row> rows = RowBuilder(controls).Build(closing);
    size_t tail = spanningTailStart(rows);
    Flow flow = flowRows(rows, tail);
    if (flow.blocks == 1) {   // one block: the tail stays in it
        tail = rows.size();
        flow = flowRows(rows, tail);
    }
    layout.blocks = flow.blocks;
    for (size_t k = 0; k < tail; ++k)
        placeRow(rows[k], flow.row[k], flow.block[k] * LAYOUT_BLOCK_STRIDE, LAYOUT_BLOCK_COLUMNS, layout);
    const int fullWidth = (flow.blocks - 1) * LAYOUT_BLOCK_STRIDE + LAYOUT_BLOCK_COLUMNS;
    for (size_t k = tail, top = size_t(flow.height); k < rows.size(); top += size_t(rows[k].Height()), ++k)
        placeRow(rows[k], int(top), 0, fullWidth, layout);
    return layout;
}

}  // namespace korvane::kit
