// One open dialog of a template, closed when it goes out of scope: typed
// access to its fields, radio groups and grids, and its message loop. An
// empty or unreadable numeric field reads as 0. A real field or cell whose
// text is still the one its value was shown with reads back that value in
// full, not the fewer decimals of its display format.
#pragma once
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "app/base/shown_reals.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"

namespace korvane {

// Colours of grid rows (red in the low byte).
constexpr int COLOUR_WHITE = 0xFFFFFF;
constexpr int COLOUR_BLACK = 0x000000;
constexpr int COLOUR_BLUE = 0xFF0000;

class DialogFields {
public:
    DialogFields(int templateId, kit::DialogMode mode);
    ~DialogFields();
    DialogFields(const DialogFields&) = delete;
    DialogFields& operator=(const DialogFields&) = delete;

    bool IsOpen() const { return handle_ >= 0; }

    void PutText(int field, std::string_view text);
    std::string GetText(int field);
    // decimals < 0 writes the shortest text that reads back as the value;
    // otherwise fixed point with that many decimals (a field never shows
    // asterisks, so what is shown reads back).
    void PutReal(int field, float value, int decimals = -1);
    void PutReal(int field, float value, std::string_view format);   // "(f10.5)"
    float GetReal(int field);
    void PutInteger(int field, int value);
    int GetInteger(int field);
    void PutCheck(int field, bool set);
    bool GetCheck(int field);
    // Radio groups by their buttons in order: the index from 1. Put with an
    // index no button has (0) leaves every button cleared; Get gives none
    // while no button is checked (the user cannot clear them all).
    void PutRadio(std::span<const int> group, int index);
    int GetRadio(std::span<const int> group, int none = 1);
    void Enable(int field, bool enabled);

    void SetGridRows(int grid, int rows);
    // Each returns false when the kit refused the cell.
    bool PutCell(int grid, int row, int column, std::string_view text);
    bool PutCellReal(int grid, int row, int column, float value, int decimals = -1);
    bool PutCellInteger(int grid, int row, int column, int value);
    std::string GetCell(int grid, int row, int column);
    float GetCellReal(int grid, int row, int column);
    int GetCellInteger(int grid, int row, int column);
    int CurrentRow(int grid);
    void ColourRow(int grid, int row, bool highlighted);

    // The next message; expose messages are answered with a redraw of the
    // main window's plot and not handed on.
    kit::Message Next();
    // Waits for one of the closing buttons; a close request counts as Cancel.
    int WaitForButton(std::initializer_list<int> closing);
    int WaitForClose() { return WaitForButton({kit::DIALOG_OK, kit::DIALOG_CANCEL}); }

private:
    int handle_ = -1;
    ShownReals<int> shownFields_;
    ShownReals<std::tuple<int, int, int>> shownCells_;   // grid, row, column
};

// The text of a real as a field shows it (see PutReal).
std::string RealText(float value, int decimals = -1);
// A number typed into a field; 0 when it is empty or not a number.
float ParseReal(std::string_view text);
int ParseInteger(std::string_view text);

// Why a label typed into a field that holds length characters cannot stand
// in its records as typed (trailing blanks aside): it is longer than the
// field, or LabelRefusal (app/base/record_store.hpp) gives a reason; empty
// when it can. The dialogs refuse such a label with a box where it is typed,
// never cut it.
std::string TypedLabelRefusal(std::string_view typed, size_t length);

// Writes "Error " with the code in I6 to the log.
void LogKitError(int code);

}  // namespace korvane
