// The Qt 6 back end: the main window with menu bar, accelerators, status bar
// and drawing area, text windows, boxes and selection dialogs. This header
// shows no Qt types, so the program and the tests need no Qt headers.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit.hpp"

namespace korvane::kit {

// Starts Qt and installs the Qt back end for its lifetime; the back end and
// its windows go before Qt itself stops.
class QtSession {
public:
    QtSession(int& argc, char** argv);
    ~QtSession();
    QtSession(const QtSession&) = delete;
    QtSession& operator=(const QtSession&) = delete;
private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// For tests and tools running under a QtSession.
// Queues a message as if it came from the windows.
void QtPostMessage(const Message& message);
// The captions of the main window's menu bar, as Qt shows them.
std::vector<std::string> QtMenuBarCaptions();
// The title of a window, empty when it is not open or hidden.
std::string QtWindowTitle(int window);
// Closes a window as its close box does (a close event); false when there is
// no such window.
bool QtPressCloseBox(int window);
// Presses an accelerator key of the main window ("Ctrl+T") as Qt takes it
// when the window is active: its shortcut is activated. False when the
// window has no such key.
bool QtPressAccelerator(const std::string& key);
// The text a text window holds, empty for none.
std::string QtTextWindowText(int window);
// Renders the main window into a PNG file.
bool QtGrabMainWindow(const std::string& pngPath);
// The colour (red + 256 green + 65536 blue) shown at a point of the drawing
// area given in user units, or -1.
int QtDrawingPixel(float x, float y);

// Dialogs from templates: hook is called once for each dialog when it is
// first shown and the program waits for its buttons (a test looks at it and
// presses a button there).
void QtWhenDialogWaits(std::function<void(int dialog)> hook);
// Message boxes: hook is called with the title and text of each box once it
// is shown, and the box is answered with what it returns (BOX_YES for OK).
void QtWhenBoxShows(std::function<int(const std::string& title, const std::string& text)> hook);
// Renders the box being shown into a PNG file; false when none is shown.
bool QtGrabShownBox(const std::string& pngPath);
// The text of the box being shown as it shows it, and its width in pixels
// (0 when none is shown).
std::string QtShownBoxText();
int QtShownBoxWidth();
// The number of lines the box being shown draws its text in, counted on its
// rendered label (0 when none is shown).
int QtShownBoxRenderedLines();
// The caption of a shown dialog, empty when it is not shown.
std::string QtDialogTitle(int dialog);
// The text of a field as the dialog shows it.
std::string QtDialogText(int dialog, int field);
bool QtGrabDialog(int dialog, const std::string& pngPath);
// Clicks a push button of the dialog; false when it has none with that id.
bool QtClickDialogButton(int dialog, int button);

// Shows a dialog opened with OpenDialog as NextDialogMessage does, without
// waiting for its buttons; false for an unknown handle.
bool QtShowDialog(int dialog);
// A widget of a shown dialog: the template control it shows (the index in
// the template's controls; a field's caption label is marked) and its
// rectangle in pixels: in the scrolled content's coordinates, or in the
// dialog's for the closing row's buttons below the content.
struct QtDialogWidget {
    int control = 0;
    bool caption = false;
    bool closingRow = false;
    int x = 0, y = 0, width = 0, height = 0;
};
std::vector<QtDialogWidget> QtDialogWidgets(int dialog);
// Scrolls a push button into view and tells whether the widget under its
// centre is that button (not one stacked over it).
bool QtButtonShownAtCentre(int dialog, int button);
// A grid cell (row and column from 1) of a shown dialog: whether it is a
// check box the user ticks (not a text to type), and whether its whole text
// is in view, in its column and the grid, without scrolling.
bool QtGridCellIsCheckBox(int dialog, int grid, int row, int column);
bool QtGridCellShowsWholeText(int dialog, int grid, int row, int column);

}  // namespace korvane::kit
