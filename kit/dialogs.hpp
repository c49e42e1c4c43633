// Dialog templates: data files "dialog_<id>.txt" in resources/ read by both
// back ends, one control a line with its kind, control id and caption; and
// the check of the fields' ranges that both back ends make.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::kit {

// Push buttons 1 and 2 close a dialog (OK and Cancel); every other push
// button leaves it open.
constexpr int DIALOG_OK = 1;
constexpr int DIALOG_CANCEL = 2;

enum class ControlKind {
    Label,     // static text, no value
    Text,      // one-line text field
    Real,      // one-line field holding a real number
    Integer,   // one-line field holding an integer
    Check,     // check box: value "1" or "0"
    Memo,      // read-only text of several lines separated by "\r\n"
    Button,    // push button
    Radio,     // radio button: value "1" or "0"; consecutive ones form a group
    Grid,      // table of cells; the caption holds the column headings, "|"-separated
};

struct DialogControl {
    ControlKind kind = ControlKind::Label;
    int id = 0;
    std::string caption;
    int columnTemplate = 0;   // a grid: the template whose controls are its columns
    int width = 0;            // a column: characters of fixed-column text, 0 for free
    // A real or integer field with a range takes only numbers from low to
    // high, both included; the texts are the limits as the resource gives
    // them, for the box that refuses a value.
    bool ranged = false;
    double low = 0.0, high = 0.0;
    std::string lowText{}, highText{};
    std::string name{};       // names the field in that box (else its caption does)
};

struct DialogTemplate {
    int id = 0;
    std::string title;
    std::vector<DialogControl> controls;

    const DialogControl* Find(int controlId) const;
    // True for a control that holds a value (not a label or a button).
    bool HasField(int controlId) const;
    bool HasButton(int controlId) const;
    bool HasGrid(int controlId) const;
    // The radio buttons of the group that holds controlId (consecutive radio
    // controls of the template), or none.
    std::vector<int> RadioGroup(int controlId) const;
};

// Reads dialog id from the resource directory; false (with a reason in
// error) when the file is missing or malformed. After its caption a grid may
// name its column template ("columns 118"), a column its width in characters
// ("width 103"), and a real or integer field its range ("range -2.0 2.0")
// and the name the range box gives it ("name \"Upper limit\"").
bool LoadDialogResource(int id, DialogTemplate& dialog, std::string& error);

// The check made when a push button other than Cancel is pressed: the text
// of the box that refuses the first ranged field whose text (read by
// fieldText; false for a field not to check) is no number within its range,
// or else the first cell of a grid column with a range (its column template
// gives it; read by cellText, rows from 1 until it gives false), empty when
// every one is. A blank field or cell counts as 0, as the dialogs read it.
std::string RangeRefusal(
    const DialogTemplate& dialog, const std::function<bool(int field, std::string& text)>& fieldText,
    const std::function<bool(int grid, int row, int column, std::string& text)>& cellText = {});
constexpr const char* RANGE_BOX_TITLE = "Error";

// The columns of a grid: the controls of its column template, one column
// each (a check box column holds "1" or "0"), or, without a template, text
// columns headed by the "|"-separated parts of its caption.
bool LoadGridColumns(const DialogControl& grid, std::vector<DialogControl>& columns, std::string& error);

}  // namespace korvane::kit
