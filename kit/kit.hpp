// The platform layer: the one interface through which every subsystem reaches
// windows, menus, the status bar, the log window, message boxes, drawing, the
// clock, files and external programs. Two back ends implement it: Qt (kit/qt/)
// for users and a scripted recorder (kit/headless.hpp) for tests.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/drawing.hpp"
#include "kit/raster.hpp"

namespace korvane::kit {

struct DialogTemplate;

// Message types delivered by NextMessage().
enum MessageType : int {
    MSG_NONE = 0,
    MSG_KEY = 1,            // value = key code
    MSG_MENU = 2,           // value = menu item id
    MSG_MOUSE_DOWN = 4,     // value = button (1 left), x/y in drawing units
    MSG_MOUSE_UP = 5,
    MSG_MOUSE_MOVE = 6,
    MSG_EXPOSE = 7,
    MSG_RESIZE = 8,
    MSG_CLOSE_REQUEST = 9,  // window = the window asked to close
    MSG_PUSH_BUTTON = 11,   // dialogs: value = control id of the button
    MSG_FIELD_CHANGED = 12, // dialogs: value = control id of the field
    MSG_MOUSE_OTHER = 16,
    MSG_PROGRAM_ENDED = 20, // a watched program ended: value = its exit status
                            // (128 + the signal when a signal ended it), text = its last argument
    MSG_GREYED_KEY = 21,    // the accelerator key of a greyed item (or of an item in a greyed
                            // popup) was pressed: value = the item's id; its command is not given
};

constexpr int MAX_MESSAGE_TYPE = 32;

// Key codes of the cursor keys; other keys arrive as their character code.
constexpr int KEY_CURSOR_UP = 258;
constexpr int KEY_CURSOR_DOWN = 259;
constexpr int KEY_CURSOR_RIGHT = 260;
constexpr int KEY_CURSOR_LEFT = 261;

constexpr int MAIN_WINDOW = 0;

struct Message {
    int type = MSG_NONE;
    int window = 0;    // 0 is the main window
    int value = 0;
    float x = 0.0f;    // mouse position in drawing units
    float y = 0.0f;
    std::string text{};  // MSG_PROGRAM_ENDED: the file the program was given
    bool byKey = false;  // MSG_MENU: sent by the item's accelerator key
};

struct WindowSpec {
    int x = 0, y = 0, width = 0, height = 0;
    std::string title;
    int menuId = 0;    // resource id of the menu bar (and accelerator table), 0 for none
};

// The outcome of saving a text window: the file chosen (blank when the
// dialog was cancelled) and the errno of a write that failed (0 when the
// file was written whole).
struct SavedText {
    std::string name;
    int error = 0;
};

struct DateTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// The default button is OK or Yes, No for YesNoDefaultNo.
enum class BoxKind { Ok, YesNo, YesNoDefaultNo, YesNoCancel };
// What MessageBox returns.
constexpr int BOX_YES = 1;       // also OK
constexpr int BOX_NO = 0;        // also a YesNo box closed otherwise
constexpr int BOX_CANCEL = -1;   // a YesNoCancel box cancelled or closed
enum class FileDialogKind { Open, Save };
enum class DialogMode { Modal, SemiModal };
enum class HardcopyDevice { Printer, EncapsulatedPostScript };

// How a rubber band that followed the mouse ended: the end position and the
// type of the message that ended it (5 when the button was released).
struct RubberBandEnd {
    float x = 0.0f, y = 0.0f;
    int endType = MSG_NONE;
};

// What a back end provides. Window handle 0 is the main window. The drawing
// calls go to the window chosen with SelectWindow; the base class keeps a
// display list per drawing so every back end records the same primitives.
class Backend {
public:
    virtual ~Backend() = default;

    // --- windows ---
    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    // The main window with the menu bar and accelerators of spec.menuId and
    // a status bar; its client area is the drawing area.
    virtual void OpenMainWindow(const WindowSpec& spec) = 0;
    // A window that shows text and takes appended lines; returns its handle.
    virtual int OpenTextWindow(const WindowSpec& spec, int fontPoints) = 0;
    virtual void CloseWindow(int window) = 0;   // closing 0 closes every window
    virtual bool IsWindowOpen(int window) = 0;
    virtual void RaiseWindow(int window) = 0;
    // A hidden window stays open (a text window goes on taking lines) until
    // it is shown again, without taking the focus.
    virtual void SetWindowShown(int window, bool shown) = 0;
    virtual bool IsWindowShown(int window) = 0;   // open and not hidden

    // --- menus (ids of items and of whole popups) ---
    virtual void SetMenuItemEnabled(int id, bool enabled) = 0;
    virtual void SetMenuItemChecked(int id, bool checked) = 0;
    virtual void SetMenuItemText(int id, std::string_view text) = 0;

    // --- status bar ---
    virtual void SetStatusBarParts(int parts) = 0;                        // equal widths
    virtual void SetStatusBarText(int part, std::string_view text) = 0;   // part 1..n

    // --- text windows ---
    virtual void AppendTextLine(int window, std::string_view line) = 0;
    virtual void SetTextWindowFont(int window, int points) = 0;
    // Asks for the printer and prints the text; false when cancelled.
    virtual bool PrintTextWindow(int window, std::string_view title) = 0;
    // Asks for a file name, starting in directory (blank: the current
    // directory), and writes the text there whole, unless mayWrite (when
    // given) refuses the chosen name; it then says why itself.
    virtual SavedText SaveTextWindow(int window, std::string_view directory,
                                     const std::function<bool(const std::string&)>& mayWrite = nullptr) = 0;

    // --- boxes and selection dialogs ---
    // Modal box; returns BOX_YES for OK or Yes, BOX_NO for No (or a YesNo box
    // closed otherwise), BOX_CANCEL for Cancel (or a YesNoCancel box closed).
    virtual int MessageBox(BoxKind kind, std::string_view title, std::string_view text) = 0;
    // Each returns false when the user cancels; on true the choice is in the out value.
    // SelectFile and SelectDirectory take the initial name or directory in path
    // (a name that is a pattern, "*.rec", starts in the current directory:
    // DialogStartPath);
    // the filter is pairs of a description and its patterns, each followed by
    // '|' ("Project file|*.rec|"), or patterns alone ("*.exe|").
    virtual bool SelectFile(FileDialogKind kind, std::string_view title,
                            std::string_view filter, std::string& path) = 0;
    virtual bool SelectDirectory(std::string_view title, std::string& path) = 0;
    virtual bool SelectColour(int& colour) = 0;

    // --- dialogs from resource templates (filled in with the dialog resources) ---
    // Opens the dialog of a template and returns its handle, or -1.
    virtual int OpenDialog(int templateId, DialogMode mode) { return -1; }
    // Fields and grid cells by control id; false for an id the template lacks.
    virtual bool SetDialogField(int dialog, int field, std::string_view value) { return false; }
    virtual bool DialogField(int dialog, int field, std::string& value) { return false; }
    virtual bool SetGridCell(int dialog, int field, int row, int column,
                             std::string_view value) { return false; }
    virtual bool GridCell(int dialog, int field, int row, int column,
                          std::string& value) { return false; }
    virtual void SetDialogFieldEnabled(int dialog, int field, bool enabled) {}
    virtual bool DialogFieldEnabled(int dialog, int field) { return true; }
    // Grids: the number of rows shown, the row of the cell cursor (from 1;
    // -1 when there is none) and the colours of a row's text and background.
    virtual void SetGridRows(int dialog, int grid, int rows) {}
    virtual int GridRowCount(int dialog, int grid) { return 0; }
    virtual int GridCurrentRow(int dialog, int grid) { return -1; }
    virtual void SetGridRowColours(int dialog, int grid, int row, int foreground, int background) {}
    // The next push button, field change (value = the field or grid) or
    // expose of the dialog; push buttons that
    // are not OK or Cancel (1 and 2) leave the dialog open. A close request
    // means the dialog was closed with its close box. A push button other
    // than Cancel that finds an enabled field, or a grid cell, outside the
    // range its template gives is refused here: a box names the field (the
    // column and row) and its range, and the dialog stays open for the next
    // message.
    Message NextDialogMessage(int dialog);
    // The template a dialog was opened from, or nullptr.
    virtual const DialogTemplate* DialogLayout(int dialog) { return nullptr; }
    // Shows the dialog beside the main window's drawing (to its right, where
    // a drawing centred in the window leaves room) instead of centred over
    // it; asked before the dialog's first message.
    virtual void PlaceDialogBesideDrawing(int dialog) {}
    virtual void CloseDialog(int dialog) {}

    // --- messages ---
    // Blocks until a message of an enabled type is there.
    virtual Message NextMessage() = 0;
    // Follows the mouse with a rubber-band rectangle from (x, y) until a
    // button goes up or another message ends it.
    virtual RubberBandEnd TrackRubberBand(float x, float y) { return {x, y, MSG_NONE}; }

    // --- drawing (user units, the current window) ---
    virtual void SelectWindow(int window);
    // The drawing area as fractions of the client area, and its user units.
    virtual void SetDrawingArea(float x0, float y0, float x1, float y1);
    virtual void SetUserUnits(float x0, float y0, float x1, float y1);
    virtual void ClearArea();
    virtual void MoveTo(float x, float y);
    virtual void LineTo(float x, float y);
    virtual void SetColour(int colour);            // red + 256 green + 65536 blue
    virtual void SetLineType(int lineType);        // LineType values
    virtual void SetLineWidth(float width);
    virtual void FillRectangle(float x0, float y0, float x1, float y1);
    virtual void DrawText(float x, float y, std::string_view text);
    // Text in the kit font: character cell as fractions of the area's width
    // and height; the angle turns the text counter-clockwise.
    virtual void SetTextFont(float widthFraction, float heightFraction);
    virtual void SetTextAngle(float degrees);
    float CharacterWidth() const;   // in user units
    virtual void SetCursorShape(int shape) {}   // 0 the normal arrow

    // Size of the drawing area in pixels, and conversions between user units
    // and pixels counted from the area's lower left corner (a pixel's
    // fraction is dropped; back from pixels gives the pixel's centre).
    virtual void DrawingAreaPixels(int& width, int& height) = 0;
    // Size of the drawing area the drawing calls go to, in its device's
    // units: pixels on the screen, millimetres on a hardcopy page (whose
    // area lies on a page of 180 x 254 mm). With the user units it gives the
    // shape of a user unit; 0 when the area has no size.
    void TargetAreaSize(double& width, double& height);
    void UnitsToPixels(float x, float y, int& px, int& py);
    void PixelsToUnits(int px, int py, float& x, float& y);

    int SelectedWindow() const { return selectedWindow_; }
    const DisplayList& Drawing() const { return drawing_; }

    // --- hardcopy and image export ---
    // Shows the printer options; false when cancelled.
    virtual bool HardcopyOptionsDialog() { return false; }
    // From here until EndHardcopy the drawing calls build a page instead of
    // the screen's drawing, which stays as it was. The page starts with the
    // units and area set at this moment; name is the EPS file or the
    // printer's document name. False when a hardcopy is already going on.
    bool BeginHardcopy(HardcopyDevice device, std::string_view name);
    // Writes the page into the EPS file or sends it to the printer, and
    // draws on the screen again; false when that failed (true without a
    // hardcopy going on).
    bool EndHardcopy();
    bool InHardcopy() const { return hardcopy_; }
    const DisplayList& HardcopyPage() const { return page_; }
    // Saves the main window's drawing as an image of the client area's size;
    // the extension (".jpg" or ".bmp") picks the format. False on failure.
    bool SaveImage(std::string_view path);
    // The errno of the image or EPS file that the last SaveImage or
    // EndHardcopy could not write; 0 when it wrote its file or had none.
    int FileError() const { return fileError_; }
    // The main window's drawing as a raster of the client area's size.
    virtual RgbImage RenderDrawing();
    // Size of the main window's client area in pixels.
    virtual void ClientAreaPixels(int& width, int& height);

    // --- programs ---
    // Starts a program without waiting; false when it cannot be started.
    virtual bool StartProgram(const std::vector<std::string>& argv) = 0;
    // The same, and its end comes later as a MSG_PROGRAM_ENDED message. The
    // program is not stopped when this program ends.
    virtual bool StartWatchedProgram(const std::vector<std::string>& argv) { return StartProgram(argv); }

protected:
    // The dialog's next message as the user gave it, before the range check.
    virtual Message WaitDialogMessage(int dialog) { return Message{MSG_CLOSE_REQUEST, dialog}; }
    // Called after every change of the display list (the Qt back end repaints).
    virtual void DrawingChanged() {}
    // Prints a finished page; false when printing failed.
    virtual bool PrintPage(const DisplayList& page, std::string_view name) { return false; }

private:
    void Record(DrawOp op);
    DisplayList& target() { return hardcopy_ ? page_ : drawing_; }
    void changed() { if (!hardcopy_) DrawingChanged(); }
    int selectedWindow_ = MAIN_WINDOW;
    DisplayList drawing_;
    bool hardcopy_ = false;
    HardcopyDevice device_ = HardcopyDevice::Printer;
    std::string hardcopyName_;
    DisplayList page_;
    int fileError_ = 0;
};

// The lines a message box shows its text in, the same in every back end:
// the text's own lines, each broken at blanks into lines of at most
// BOX_LINE_WIDTH characters; a word longer than that (a long file name) is
// broken after its last "/" or "\\" that keeps the piece within the width,
// else at the width, so the end of a long name is never past the box's edge.
constexpr size_t BOX_LINE_WIDTH = 80;
std::vector<std::string> BoxTextLines(std::string_view text);

// The back end in use; Install replaces it (tests install a fresh headless one).
void Install(std::unique_ptr<Backend> backend);
Backend& backend();
bool IsInstalled();

// Message types are switched on and off as the program needs; types 5 and 6
// (mouse up and move) start switched off.
void EnableMessageType(int type, bool on);
bool IsMessageTypeEnabled(int type);

// The clock. A test may fix it; Now() then returns the fixed time.
DateTime Now();
void SetFixedClock(const DateTime& when);
void UseSystemClock();

// Files: true on success.
bool CopyFile(const std::string& source, const std::string& target);
bool DeleteFile(const std::string& name);

// Starts the editor or viewer of argv on its file; when that program cannot
// be started, opens the file (the last argument) with the desktop's default
// opener, whose end is watched (MSG_PROGRAM_ENDED). False when neither could
// be started.
bool StartProgramOrOpenFile(const std::vector<std::string>& argv);
constexpr const char* DESKTOP_OPENER = "xdg-open";

// Where a file dialog starts for an initial name: a name whose file part is
// a pattern ("*.rec", "dir/*.bck") starts in its directory, or in
// currentDirectory when it has none, with no name filled in; a relative name
// is taken against currentDirectory; an empty name stays empty.
std::string DialogStartPath(std::string_view initial, std::string_view currentDirectory);

}  // namespace korvane::kit
