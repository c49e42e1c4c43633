// The scripted back end: no display. A test queues the messages and the
// answers of boxes and selection dialogs; everything the program shows
// (windows, menu states, status bar, log lines, boxes, drawing, started
// programs) is recorded for asserts.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/kit.hpp"
#include "kit/resources.hpp"

namespace korvane::kit {

struct RecordedBox {
    BoxKind kind;
    std::string title;
    std::string text;
    std::vector<std::string> lines;   // the text as the box shows it (BoxTextLines)
};

struct RecordedWindow {
    WindowSpec spec;
    bool open = false;
    bool hidden = false;
    bool isText = false;
    int fontPoints = 0;
    std::vector<std::string> lines;   // text windows
};

struct MenuItemState {
    int parent = 0;         // id of the popup holding it (the menu id for the bar)
    bool isPopup = false;
    bool enabled = true;
    bool checked = false;
    std::string text;
};

struct PrintedText {
    int window = 0;
    std::string title;
    std::vector<std::string> lines;
};

// A file or directory selection the program asked for.
struct SelectionRequest {
    FileDialogKind kind = FileDialogKind::Open;   // Open for directories
    std::string title;
    std::string filter;
    std::string initialName;
    std::string startPath;   // where a real dialog starts: DialogStartPath in the current directory
};

// What the user does in one dialog: steps in order, each setting a field
// (field != 0) or pressing a push button; with a kind, changing a field with
// a field-changed message, filling a grid cell, moving a grid's cell cursor
// to a row (a field-changed message of the grid) or an expose message.
enum class StepKind { Plain, Change, Cell, SelectRow, Expose };

struct DialogStep {
    int field = 0;
    std::string value;
    int button = 0;
    StepKind kind = StepKind::Plain;
    int row = 0, column = 0;
};

struct DialogScript {
    int templateId = 0;
    std::vector<DialogStep> steps;
    DialogScript& Set(int field, std::string value) {
        steps.push_back({field, std::move(value), 0});
        return *this;
    }
    DialogScript& Press(int button) {
        steps.push_back({0, {}, button});
        return *this;
    }
    // A radio button or check box clicked, or a text typed, with its message.
    DialogScript& Change(int field, std::string value) {
        steps.push_back({field, std::move(value), 0, StepKind::Change});
        return *this;
    }
    DialogScript& Cell(int grid, int row, int column, std::string value) {
        steps.push_back({grid, std::move(value), 0, StepKind::Cell, row, column});
        return *this;
    }
    DialogScript& SelectRow(int grid, int row) {
        steps.push_back({grid, {}, 0, StepKind::SelectRow, row});
        return *this;
    }
    DialogScript& Expose() {
        steps.push_back({0, {}, 0, StepKind::Expose});
        return *this;
    }
};

// A grid of a recorded dialog: cells by (row, column) from 1. A check box
// column holds "1" or "0" in every row, as the Qt grid shows it.
struct RecordedGrid {
    int rows = 0;
    int currentRow = 1;
    std::vector<DialogControl> columns;   // from the grid's column template
    std::map<std::pair<int, int>, std::string> cells;
    std::map<int, std::pair<int, int>> rowColours;   // row -> (foreground, background)
    bool IsCheckColumn(int column) const {
        return column >= 1 && column <= int(columns.size()) && columns[size_t(column - 1)].kind == ControlKind::Check;
    }
    std::string Cell(int row, int column) const {
        auto it = cells.find({row, column});
        if (it != cells.end()) return it->second;
        return IsCheckColumn(column) ? "0" : std::string();
    }
};

struct RecordedDialog {
    DialogTemplate layout;
    DialogMode mode = DialogMode::Modal;
    bool open = true;
    std::map<int, std::string> fields;   // current values by control id
    std::map<int, std::string> shown;    // the values when the dialog first waited
    bool waited = false;
    std::vector<int> pressed;            // push buttons in order
    std::map<int, bool> enabled;         // fields and buttons the program set; others enabled
    std::map<int, RecordedGrid> grids;   // by grid id
    bool besideDrawing = false;          // placed beside the drawing, not over it
    bool IsEnabled(int id) const {
        auto it = enabled.find(id);
        return it == enabled.end() || it->second;
    }
    std::deque<DialogStep> steps;        // what is left of its script
};

// A page sent to the printer, with its document name.
struct PrintedPage {
    std::string name;
    DisplayList page;
};

// A rubber band the program let the mouse drag: where it began and how it ended.
struct RecordedRubberBand {
    float x = 0.0f, y = 0.0f;
    RubberBandEnd end;
};

class HeadlessBackend : public Backend {
public:
    // --- script ---
    std::deque<Message> messages;      // delivered in order; when empty NextMessage
                                       // returns a close request of the main window
    std::deque<int> boxAnswers;        // answers of YesNo, YesNoDefaultNo and YesNoCancel
                                       // boxes (BOX_YES, BOX_NO, BOX_CANCEL); default the
                                       // default button (BOX_NO for YesNoDefaultNo, else BOX_YES)
    // Called with each message box as it is shown, before it is answered: what
    // happens meanwhile (another program at work, say).
    std::function<void(const RecordedBox&)> whileBoxShown;
    // Called with each dialog's template id as it opens, before its script
    // runs: what the files held then, say.
    std::function<void(int templateId)> whenDialogOpens;
    std::deque<std::string> fileAnswers;       // SelectFile and SaveTextWindow; "" cancels
    std::deque<std::string> directoryAnswers;  // SelectDirectory; "" cancels
    std::deque<int> colourAnswers;             // SelectColour; -1 cancels
    std::deque<int> printAnswers;              // print dialogs (text and hardcopy):
                                               // 1 print, 0 cancel; default 1
    bool printerWorks = true;                  // what printing a page reports
    // Scripts of the dialogs in the order they open; a dialog without a
    // script (or whose script has run out) is closed with its close box.
    std::deque<DialogScript> dialogScripts;
    DialogScript& ScriptDialog(int templateId) {
        dialogScripts.push_back({templateId, {}});
        return dialogScripts.back();
    }
    int screenWidth = 1280, screenHeight = 1024;
    bool programsStart = true;         // what StartProgram reports
    std::vector<std::string> missingPrograms;  // programs that cannot be started
    // Exit statuses that the watched programs play in the order they start:
    // each started one takes the next and its MSG_PROGRAM_ENDED is queued
    // first in messages; without one a watched program never ends.
    std::deque<int> programExitStatuses;

    // Queues the menu message that an accelerator key of the main window's
    // table sends (a MSG_GREYED_KEY when its item is greyed as it is taken);
    // false when the table has no such key.
    bool QueueAcceleratorKey(std::string_view key);

    // --- record ---
    std::map<int, RecordedWindow> windows;
    std::map<int, MenuItemState> menu;         // every item and popup of the menu bar
    std::vector<std::string> menuBar;          // captions of the top-level popups
    std::vector<Accelerator> accelerators;
    std::vector<RecordedBox> boxes;
    std::vector<std::string> statusBar = std::vector<std::string>(5);
    int statusBarParts = 0;
    std::vector<std::vector<std::string>> startedPrograms;
    std::vector<PrintedText> printedTexts;
    std::vector<PrintedPage> printedPages;
    std::vector<RecordedRubberBand> rubberBands;
    int cursorShape = 0;
    std::vector<int> droppedMenuMessages;      // menu messages of greyed items
    std::vector<int> closedWindows;            // every CloseWindow call in order
    int raisedWindow = -1;
    std::string resourceError;                 // why the menu could not be read
    std::vector<SelectionRequest> fileRequests;        // every SelectFile and SaveTextWindow
                                                       // (its directory as initialName) in order
    std::vector<SelectionRequest> directoryRequests;   // every SelectDirectory in order
    std::map<int, RecordedDialog> dialogs;     // by handle, in the order of opening
    std::vector<std::string> dialogErrors;     // unknown ids, scripts for another dialog

    // The last dialog opened from a template, or nullptr.
    const RecordedDialog* LastDialog(int templateId) const;

    // --- Backend ---
    int ScreenWidth() override { return screenWidth; }
    int ScreenHeight() override { return screenHeight; }
    void OpenMainWindow(const WindowSpec& spec) override;
    int OpenTextWindow(const WindowSpec& spec, int fontPoints) override;
    void CloseWindow(int window) override;
    bool IsWindowOpen(int window) override;
    void RaiseWindow(int window) override { raisedWindow = window; }
    void SetWindowShown(int window, bool shown) override;
    bool IsWindowShown(int window) override;
    void SetMenuItemEnabled(int id, bool enabled) override;
    void SetMenuItemChecked(int id, bool checked) override;
    void SetMenuItemText(int id, std::string_view text) override;
    void SetStatusBarParts(int parts) override;
    void SetStatusBarText(int part, std::string_view text) override;
    void AppendTextLine(int window, std::string_view line) override;
    void SetTextWindowFont(int window, int points) override;
    bool PrintTextWindow(int window, std::string_view title) override;
    SavedText SaveTextWindow(int window, std::string_view directory,
                             const std::function<bool(const std::string&)>& mayWrite = nullptr) override;
    int MessageBox(BoxKind kind, std::string_view title, std::string_view text) override;
    bool SelectFile(FileDialogKind kind, std::string_view title, std::string_view filter,
                    std::string& path) override;
    bool SelectDirectory(std::string_view title, std::string& path) override;
    bool SelectColour(int& colour) override;
    int OpenDialog(int templateId, DialogMode mode) override;
    bool SetDialogField(int dialog, int field, std::string_view value) override;
    void SetDialogFieldEnabled(int dialog, int field, bool enabled) override;
    bool DialogFieldEnabled(int dialog, int field) override;
    int GridRowCount(int dialog, int grid) override;
    bool DialogField(int dialog, int field, std::string& value) override;
    bool SetGridCell(int dialog, int grid, int row, int column, std::string_view value) override;
    bool GridCell(int dialog, int grid, int row, int column, std::string& value) override;
    void SetGridRows(int dialog, int grid, int rows) override;
    int GridCurrentRow(int dialog, int grid) override;
    void SetGridRowColours(int dialog, int grid, int row, int foreground, int background) override;
    const DialogTemplate* DialogLayout(int dialog) override;
    void PlaceDialogBesideDrawing(int dialog) override;
    void CloseDialog(int dialog) override;
    Message NextMessage() override;
    // The main window's size times the drawing area's fractions.
    void DrawingAreaPixels(int& width, int& height) override;
    // The main window's size.
    void ClientAreaPixels(int& width, int& height) override;
    // Takes the script's messages: moves follow the band, a button release
    // ends it (and is taken), any other message ends it and stays queued.
    RubberBandEnd TrackRubberBand(float x, float y) override;
    void SetCursorShape(int shape) override { cursorShape = shape; }
    bool HardcopyOptionsDialog() override;
    bool StartProgram(const std::vector<std::string>& argv) override;
    bool StartWatchedProgram(const std::vector<std::string>& argv) override;

    // Lines of the first text window (the log), or empty.
    const std::vector<std::string>& LogLines() const;
    // True when the item and every popup above it are enabled.
    bool IsMenuItemReachable(int id) const;

protected:
    Message WaitDialogMessage(int dialog) override;
    bool PrintPage(const DisplayList& page, std::string_view name) override;

private:
    RecordedGrid* grid(int dialog, int grid);
    int nextHandle_ = 1;
};

// Installs a fresh headless back end and returns it.
HeadlessBackend& InstallHeadless();

}  // namespace korvane::kit
