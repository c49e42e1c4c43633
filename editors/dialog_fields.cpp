// Typed access to a dialog's fields through the kit.
#include "editors/dialog_fields.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "plot/redraw.hpp"

namespace korvane {

std::string RealText(float value, int decimals) {
    if (decimals < 0) return ShortestRealText(value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, double(value));
    return ShownRealText(value, buffer);
}

// Commas count as decimal points, leading blanks are skipped and strtod ignores trailing text, so
// "1,000" reads as 1.0; text with no number, or an infinite or NaN result, gives 0.
float ParseReal(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == ',') c = '.';
    const char* begin = s.c_str();
    while (*begin == ' ') ++begin;
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(v)) return 0.0f;
    return static_cast<float>(v);
}

int ParseInteger(std::string_view text) {
    float v = ParseReal(text);
    // lround rounds halves away from zero, so "2.5" gives 3 and "-2.5" gives -3.
    return static_cast<int>(std::lround(v));
}

std::string TypedLabelRefusal(std::string_view typed, size_t length) {
    // Trailing blanks do not count toward the length but leading ones do; an empty return means
    // the label is accepted.
    const std::string_view label = TrimRight(typed);
    if (label.size() > length)
        return "\"" + std::string(label) + "\" is longer than the " + std::to_string(length) +
               " characters its field holds";
    return LabelRefusal(label);
}

void LogKitError(int code) { WriteLogLine("Error " + fixed::formatLine("(I6)", code)); }

// handle_ stays negative if the dialog fails to open; the destructor then closes nothing and Next
// reports a close request.
DialogFields::DialogFields(int templateId, kit::DialogMode mode)
    : handle_(kit::backend().OpenDialog(templateId, mode)) {}

DialogFields::~DialogFields() {
    if (handle_ >= 0) kit::backend().CloseDialog(handle_);
}

void DialogFields::PutText(int field, std::string_view text) {
    // Forgetting the entry first keeps a plain text from being matched later against a real shown
    // earlier.
    shownFields_.Forget(field);
    kit::backend().SetDialogField(handle_, field, text);
}

std::string DialogFields::GetText(int field) {
    std::string value;
    kit::backend().DialogField(handle_, field, value);
    return value;
}

void DialogFields::PutReal(int field, float value, int decimals) {
    const std::string text = RealText(value, decimals);
    PutText(field, text);
    // Put must follow PutText, because PutText forgets the field's entry.
    shownFields_.Put(field, text, value);
}

void DialogFields::PutReal(int field, float value, std::string_view format) {
    size_t point = format.find('.');
    // The digits after the first '.' give the decimals, so "F10.3" gives 3; a format with no point
    // gives -1, the shortest text.
    int decimals = point == std::string_view::npos ? -1 : std::atoi(std::string(format.substr(point + 1)).c_str());
    PutReal(field, value, decimals);
}

float DialogFields::GetReal(int field) {
    const std::string text = GetText(field);
    // An unchanged text returns the exact value that was put; any other text is parsed.
    return shownFields_.Kept(field, text).value_or(ParseReal(text));
}

void DialogFields::PutInteger(int field, int value) { PutText(field, std::to_string(value)); }

int DialogFields::GetInteger(int field) { return ParseInteger(GetText(field)); }

void DialogFields::PutCheck(int field, bool set) { PutText(field, set ? "1" : "0"); }

// Only the exact text "1" counts as checked.
bool DialogFields::GetCheck(int field) { return GetText(field) == "1"; }

void DialogFields::PutRadio(std::span<const int> group, int index) {
    // index is 1-based; 0 or an index past the group clears every button.
    for (size_t k = 0; k < group.size(); ++k) PutCheck(group[k], int(k) + 1 == index);
}

int DialogFields::GetRadio(std::span<const int> group, int none) {
    for (size_t k = 0; k < group.size(); ++k)
        if (GetCheck(group[k])) return int(k) + 1;
    // The first checked member in group order wins; none is returned when nothing is checked.
    return none;
}

void DialogFields::Enable(int field, bool enabled) {
    kit::backend().SetDialogFieldEnabled(handle_, field, enabled);
}

void DialogFields::SetGridRows(int grid, int rows) { kit::backend().SetGridRows(handle_, grid, rows); }

bool DialogFields::PutCell(int grid, int row, int column, std::string_view text) {
    shownCells_.Forget({grid, row, column});
    return kit::backend().SetGridCell(handle_, grid, row, column, text);
}

bool DialogFields::PutCellReal(int grid, int row, int column, float value, int decimals) {
    const std::string text = RealText(value, decimals);
    const bool ok = PutCell(grid, row, column, text);
    // The shown text is recorded even when the kit refused the cell; the refusal is still
    // returned.
    shownCells_.Put({grid, row, column}, text, value);
    return ok;
}

bool DialogFields::PutCellInteger(int grid, int row, int column, int value) {
    // Going through PutCell forgets any real recorded earlier for this cell.
    return PutCell(grid, row, column, std::to_string(value));
}

std::string DialogFields::GetCell(int grid, int row, int column) {
    std::string value;
    kit::backend().GridCell(handle_, grid, row, column, value);
    return value;
}

float DialogFields::GetCellReal(int grid, int row, int column) {
    const std::string text = GetCell(grid, row, column);
    return shownCells_.Kept({grid, row, column}, text).value_or(ParseReal(text));
}

int DialogFields::GetCellInteger(int grid, int row, int column) {
    return ParseInteger(GetCell(grid, row, column));
}

int DialogFields::CurrentRow(int grid) { return kit::backend().GridCurrentRow(handle_, grid); }

void DialogFields::ColourRow(int grid, int row, bool highlighted) {
    // Rows below 1 are ignored, for example when the grid reports no current row.
    if (row < 1) return;
    if (highlighted) kit::backend().SetGridRowColours(handle_, grid, row, COLOUR_WHITE, COLOUR_BLUE);
    else kit::backend().SetGridRowColours(handle_, grid, row, COLOUR_BLACK, COLOUR_WHITE);
}

kit::Message DialogFields::Next() {
    // A dialog that failed to open behaves as already closed, so the message loops end at once.
    if (handle_ < 0) return kit::Message{kit::MSG_CLOSE_REQUEST, handle_};
    return NextDialogMessageRedrawing(handle_);
}

int DialogFields::WaitForButton(std::initializer_list<int> closing) {
    for (;;) {
        kit::Message m = Next();
        // A close request counts as Cancel, and buttons not in closing are ignored.
        if (m.type == kit::MSG_CLOSE_REQUEST) return kit::DIALOG_CANCEL;
        if (m.type != kit::MSG_PUSH_BUTTON) continue;
        for (int b : closing)
            if (m.value == b) return b;
    }
}

}  // namespace korvane
