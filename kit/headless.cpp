// The scripted back end used by tests, benchmarks and CI.
#include "kit/headless.hpp"

#include <algorithm>
#include <filesystem>

#include "kit/atomic_file.hpp"

namespace korvane::kit {
namespace {

// Pops the front of a script queue into answer and returns true; with the queue empty it returns
// false and leaves answer untouched, so each caller presets the default first (1 for print
// dialogs, BOX_NO for a YesNoDefaultNo box).
template <typename T>
bool takeAnswer(std::deque<T>& answers, T& answer) {
    if (answers.empty()) return false;
    answer = answers.front();
    answers.pop_front();
    return true;
}

// Walks the menu tree depth first and enters every non-separator child under its parent's id, so
// top-level popups get the menu id itself as parent. An id met twice keeps one entry, whose parent
// and text the later node sets.
void recordMenu(const MenuNode& node, int parent, std::map<int, MenuItemState>& menu) {
    for (const MenuNode& child : node.children) {
        if (child.kind == MenuNode::Kind::Separator) continue;
        MenuItemState& state = menu[child.id];
        state.parent = parent;
        state.isPopup = child.kind == MenuNode::Kind::Popup;
        state.text = child.caption;
        recordMenu(child, child.id, menu);
    }
}

}  // namespace

// Clears menu, bar and accelerators before loading, so reopening with another menu leaves nothing
// of the old one; a zero menu id, or a menu resource that fails (reason in resourceError), leaves
// all three empty.
void HeadlessBackend::OpenMainWindow(const WindowSpec& spec) {
    RecordedWindow& w = windows[MAIN_WINDOW];
    w.spec = spec;
    w.open = true;
    menu.clear();
    menuBar.clear();
    accelerators.clear();
    if (spec.menuId == 0) return;
    MenuNode root;
    if (!LoadMenuResource(spec.menuId, root, resourceError)) return;
    recordMenu(root, spec.menuId, menu);
    // Takes the caption of every top-level child in order, with no separator check.
    for (const MenuNode& popup : root.children) menuBar.push_back(popup.caption);
    // The accelerator table is read under the same id as the menu, and only once the menu has
    // loaded.
    LoadAcceleratorResource(spec.menuId, accelerators, resourceError);
}

// Text windows and dialogs draw handles from the one counter, starting at 1, so they never share a
// handle.
int HeadlessBackend::OpenTextWindow(const WindowSpec& spec, int fontPoints) {
    int handle = nextHandle_++;
    RecordedWindow& w = windows[handle];
    w.spec = spec;
    w.open = true;
    w.isText = true;
    w.fontPoints = fontPoints;
    return handle;
}

void HeadlessBackend::CloseWindow(int window) {
    // Every call is recorded first, even for an unknown handle.
    closedWindows.push_back(window);
    auto it = windows.find(window);
    if (it == windows.end()) return;
    it->second.open = false;
    if (window == MAIN_WINDOW)   // closing the main window closes its children
        for (auto& [handle, w] : windows) w.open = false;
}

bool HeadlessBackend::IsWindowOpen(int window) {
    auto it = windows.find(window);
    return it != windows.end() && it->second.open;
}

void HeadlessBackend::SetWindowShown(int window, bool shown) {
    auto it = windows.find(window);
    if (it != windows.end()) it->second.hidden = !shown;
}

bool HeadlessBackend::IsWindowShown(int window) {
    // IsWindowOpen runs first, so windows[window] only reaches an existing entry and never inserts
    // one.
    return IsWindowOpen(window) && !windows[window].hidden;
}

void HeadlessBackend::SetMenuItemEnabled(int id, bool enabled) {
    auto it = menu.find(id);
    if (it != menu.end()) it->second.enabled = enabled;
}

void HeadlessBackend::SetMenuItemChecked(int id, bool checked) {
    auto it = menu.find(id);
    if (it != menu.end()) it->second.checked = checked;
}

void HeadlessBackend::SetMenuItemText(int id, std::string_view text) {
    auto it = menu.find(id);
    if (it != menu.end()) it->second.text = std::string(text);
}

// Climbs from the item through its parents while each id is in menu and returns false at the first
// disabled one. A top-level popup's parent is the menu id, whose lookup normally misses and ends
// the walk. Example: item 205 in popup 200 under menu 100 checks 205, then 200, then stops at 100.
bool HeadlessBackend::IsMenuItemReachable(int id) const {
    for (auto it = menu.find(id); it != menu.end(); it = menu.find(it->second.parent))
        if (!it->second.enabled) return false;
    return menu.count(id) == 1;
}

bool HeadlessBackend::QueueAcceleratorKey(std::string_view key) {
    // The first key in table order wins; byKey is set so NextMessage can turn a greyed item's key
    // into MSG_GREYED_KEY.
    for (const Accelerator& a : accelerators)
        if (a.key == key) {
            messages.push_back(Message{MSG_MENU, MAIN_WINDOW, a.command, 0.0f, 0.0f, {}, true});
            return true;
        }
    return false;
}

// A negative count gives no slots while statusBarParts keeps the raw value; any resize discards
// the earlier texts.
void HeadlessBackend::SetStatusBarParts(int parts) {
    statusBarParts = parts;
    statusBar.assign(parts > 0 ? parts : 0, std::string());
}

void HeadlessBackend::SetStatusBarText(int part, std::string_view text) {
    // Parts count from 1; a part outside 1..size is ignored.
    if (part >= 1 && part <= static_cast<int>(statusBar.size()))
        statusBar[part - 1] = std::string(text);
}

void HeadlessBackend::AppendTextLine(int window, std::string_view line) {
    auto it = windows.find(window);
    if (it == windows.end() || !it->second.open) return;   // a closed log drops lines
    it->second.lines.emplace_back(line);
}

void HeadlessBackend::SetTextWindowFont(int window, int points) {
    auto it = windows.find(window);
    if (it != windows.end() && it->second.isText) it->second.fontPoints = points;
}

bool HeadlessBackend::PrintTextWindow(int window, std::string_view title) {
    auto it = windows.find(window);
    if (it == windows.end() || !it->second.open) return false;
    // With no queued answer the text prints; any queued answer other than 1 cancels.
    int answer = 1;
    takeAnswer(printAnswers, answer);
    if (answer != 1) return false;
    // The lines are copied as they stand now, so later appends don't reach the printed record.
    printedTexts.push_back({window, std::string(title), it->second.lines});
    return true;
}

// The request is recorded before any check, with the directory as initialName. An unknown window,
// or no queued answer, gives an empty SavedText. An empty name (cancel), or a name mayWrite
// refuses, comes back with no file written.
SavedText HeadlessBackend::SaveTextWindow(int window, std::string_view directory,
                                          const std::function<bool(const std::string&)>& mayWrite) {
    auto it = windows.find(window);
    std::error_code ec;
    const std::string start = directory.empty() ? std::filesystem::current_path(ec).string() : std::string(directory);
    fileRequests.push_back({FileDialogKind::Save, std::string(), std::string(), std::string(directory), start});
    SavedText saved;
    if (it == windows.end() || !takeAnswer(fileAnswers, saved.name)) return {};
    if (saved.name.empty() || (mayWrite && !mayWrite(saved.name))) return saved;
    std::string text;
    // Each line ends with '\n', the last included.
    for (const std::string& line : it->second.lines) (text += line) += '\n';
    saved.error = WriteWholeFile(saved.name, text);
    return saved;
}

int HeadlessBackend::MessageBox(BoxKind kind, std::string_view title, std::string_view text) {
    // The box is recorded and the hook runs before any answer is taken, so the hook sees the box
    // as shown.
    boxes.push_back({kind, std::string(title), std::string(text), BoxTextLines(text)});
    if (whileBoxShown) whileBoxShown(boxes.back());
    // Ok boxes take nothing from boxAnswers, so that queue serves only question boxes.
    if (kind == BoxKind::Ok) return BOX_YES;
    int answer = kind == BoxKind::YesNoDefaultNo ? BOX_NO : BOX_YES;   // no answer queued: the default button
    takeAnswer(boxAnswers, answer);
    return answer;
}

bool HeadlessBackend::SelectFile(FileDialogKind kind, std::string_view title,
                                 std::string_view filter, std::string& path) {
    std::error_code ec;
    // The path is recorded as it came in, and the start path is DialogStartPath of it in the
    // current directory.
    fileRequests.push_back({kind, std::string(title), std::string(filter), path,
                            DialogStartPath(path, std::filesystem::current_path(ec).string())});
    std::string answer;
    // No answer or an empty one cancels and leaves path unchanged.
    if (!takeAnswer(fileAnswers, answer) || answer.empty()) return false;
    path = answer;
    return true;
}

bool HeadlessBackend::SelectDirectory(std::string_view title, std::string& path) {
    // Directory requests record no start path.
    directoryRequests.push_back({FileDialogKind::Open, std::string(title), std::string(), path, std::string()});
    std::string answer;
    if (!takeAnswer(directoryAnswers, answer) || answer.empty()) return false;
    path = answer;
    return true;
}

bool HeadlessBackend::SelectColour(int& colour) {
    int answer = -1;
    // Any negative answer cancels, not only -1.
    if (!takeAnswer(colourAnswers, answer) || answer < 0) return false;
    colour = answer;
    return true;
}

int HeadlessBackend::OpenDialog(int templateId, DialogMode mode) {
    // The hook runs even when the template then fails to load.
    if (whenDialogOpens) whenDialogOpens(templateId);
    RecordedDialog d;
    // A failing resource returns -1 with the reason in resourceError; no script is taken and no
    // handle is used.
    if (!LoadDialogResource(templateId, d.layout, resourceError)) return -1;
    d.mode = mode;
    for (const DialogControl& c : d.layout.controls) {
        if (c.kind == ControlKind::Grid && !LoadGridColumns(c, d.grids[c.id].columns, resourceError)) return -1;
        // Only value-holding controls get a field, starting as ""; grids keep their cells in grids
        // instead.
        if (c.kind != ControlKind::Label && c.kind != ControlKind::Button && c.kind != ControlKind::Grid)
            d.fields[c.id] = "";
    }
    if (!dialogScripts.empty()) {
        // A script is taken only when its template matches. On a mismatch the script stays queued
        // for a later dialog, and this one gets no steps, so its first wait returns a close
        // request.
        if (dialogScripts.front().templateId == templateId) {
            d.steps.assign(dialogScripts.front().steps.begin(), dialogScripts.front().steps.end());
            dialogScripts.pop_front();
        } else {
            dialogErrors.push_back("dialog " + std::to_string(templateId) + " opened, the script is for " +
                                   std::to_string(dialogScripts.front().templateId));
        }
    }
    int handle = nextHandle_++;
    dialogs[handle] = std::move(d);
    return handle;
}

bool HeadlessBackend::SetDialogField(int dialog, int field, std::string_view value) {
    auto it = dialogs.find(dialog);
    if (it == dialogs.end() || !it->second.layout.HasField(field)) {
        dialogErrors.push_back("no field " + std::to_string(field) + " in dialog " + std::to_string(dialog));
        return false;
    }
    RecordedDialog& d = it->second;
    // A radio button set clears the others of its group.
    if (value == "1")
        for (int other : d.layout.RadioGroup(field)) d.fields[other] = "0";
    d.fields[field] = std::string(value);
    return true;
}

void HeadlessBackend::SetDialogFieldEnabled(int dialog, int field, bool enabled) {
    auto it = dialogs.find(dialog);
    // Any id is recorded, even one the layout lacks; IsEnabled treats ids never set as enabled.
    if (it != dialogs.end()) it->second.enabled[field] = enabled;
}

bool HeadlessBackend::DialogFieldEnabled(int dialog, int field) {
    auto it = dialogs.find(dialog);
    return it != dialogs.end() && it->second.IsEnabled(field);
}

int HeadlessBackend::GridRowCount(int dialog, int grid) {
    auto it = dialogs.find(dialog);
    // Unlike grid(), an unknown dialog or grid logs no error here and counts 0 rows.
    if (it == dialogs.end() || !it->second.layout.HasGrid(grid)) return 0;
    return it->second.grids[grid].rows;
}

bool HeadlessBackend::DialogField(int dialog, int field, std::string& value) {
    auto it = dialogs.find(dialog);
    if (it == dialogs.end() || !it->second.layout.HasField(field)) {
        dialogErrors.push_back("no field " + std::to_string(field) + " in dialog " + std::to_string(dialog));
        return false;
    }
    // operator[] is safe here: OpenDialog made an entry for every field HasField accepts.
    value = it->second.fields[field];
    return true;
}


// Logs an error for an unknown dialog or grid; otherwise the entry OpenDialog made for the grid is
// returned.
RecordedGrid* HeadlessBackend::grid(int dialog, int grid) {
    auto it = dialogs.find(dialog);
    if (it == dialogs.end() || !it->second.layout.HasGrid(grid)) {
        dialogErrors.push_back("no grid " + std::to_string(grid) + " in dialog " + std::to_string(dialog));
        return nullptr;
    }
    return &it->second.grids[grid];
}

bool HeadlessBackend::SetGridCell(int dialog, int grid, int row, int column, std::string_view value) {
    RecordedGrid* g = this->grid(dialog, grid);
    // Rows are only checked to be at least 1, not against the row count, so a cell beyond the last
    // row is still stored.
    if (!g || row < 1 || column < 1 || column > int(g->columns.size())) return false;
    // A check-box column stores only "1" or "0": "yes" or "" becomes "0".
    g->cells[{row, column}] = g->IsCheckColumn(column) ? (value == "1" ? "1" : "0") : std::string(value);
    return true;
}

bool HeadlessBackend::GridCell(int dialog, int grid, int row, int column, std::string& value) {
    RecordedGrid* g = this->grid(dialog, grid);
    if (!g || row < 1 || column < 1 || column > int(g->columns.size())) return false;
    // An unset cell reads "" in a text column and "0" in a check-box column.
    value = g->Cell(row, column);
    return true;
}

void HeadlessBackend::SetGridRows(int dialog, int grid, int rows) {
    // The row count is stored as given, unchecked.
    if (RecordedGrid* g = this->grid(dialog, grid)) g->rows = rows;
}

int HeadlessBackend::GridCurrentRow(int dialog, int grid) {
    RecordedGrid* g = this->grid(dialog, grid);
    return g ? g->currentRow : -1;
}

void HeadlessBackend::SetGridRowColours(int dialog, int grid, int row, int foreground, int background) {
    // Colours are kept by row number, unchecked against the grid's rows.
    if (RecordedGrid* g = this->grid(dialog, grid)) g->rowColours[row] = {foreground, background};
}

const DialogTemplate* HeadlessBackend::DialogLayout(int dialog) {
    auto it = dialogs.find(dialog);
    return it == dialogs.end() ? nullptr : &it->second.layout;
}

Message HeadlessBackend::WaitDialogMessage(int dialog) {
    auto it = dialogs.find(dialog);
    if (it == dialogs.end()) return Message{MSG_CLOSE_REQUEST, dialog};
    RecordedDialog& d = it->second;
    // The first wait snapshots the fields into shown, so a test can compare what the dialog opened
    // with against what the script left.
    if (!d.waited) {
        d.shown = d.fields;
        d.waited = true;
    }
    // Steps that yield no message (cells, plain field sets, refused steps) are consumed in turn
    // until one yields a message or the script runs out.
    while (!d.steps.empty()) {
        DialogStep step = d.steps.front();
        d.steps.pop_front();
        switch (step.kind) {
        case StepKind::Expose:
            return Message{MSG_EXPOSE, dialog};
        case StepKind::Cell:
            SetGridCell(dialog, step.field, step.row, step.column, step.value);
            continue;
        case StepKind::SelectRow:
            if (RecordedGrid* g = grid(dialog, step.field)) {
                g->currentRow = step.row;
                return Message{MSG_FIELD_CHANGED, dialog, step.field};
            }
            continue;
        case StepKind::Change:
            // A disabled field refuses a Change step: the step is dropped with an error and no
            // message is sent.
            if (!d.IsEnabled(step.field)) {
                dialogErrors.push_back("field " + std::to_string(step.field) + " is disabled");
                continue;
            }
            // A refused set has already logged its error; the loop moves on.
            if (SetDialogField(dialog, step.field, step.value))
                return Message{MSG_FIELD_CHANGED, dialog, step.field};
            continue;
        case StepKind::Plain:
            break;
        }
        // A plain field step sets the value with no message and no enabled check.
        if (step.field != 0) {
            SetDialogField(dialog, step.field, step.value);
            continue;
        }
        // Unknown and disabled buttons are logged and skipped, so the script continues with its
        // next step.
        if (!d.layout.HasButton(step.button)) {
            dialogErrors.push_back("no button " + std::to_string(step.button) + " in dialog " +
                                   std::to_string(d.layout.id));
            continue;
        }
        if (!d.IsEnabled(step.button)) {
            dialogErrors.push_back("button " + std::to_string(step.button) + " is disabled");
            continue;
        }
        d.pressed.push_back(step.button);
        return Message{MSG_PUSH_BUTTON, dialog, step.button};
    }
    // An exhausted or absent script ends like the close box.
    return Message{MSG_CLOSE_REQUEST, dialog};
}

void HeadlessBackend::PlaceDialogBesideDrawing(int dialog) {
    auto it = dialogs.find(dialog);
    if (it != dialogs.end()) it->second.besideDrawing = true;
}

void HeadlessBackend::CloseDialog(int dialog) {
    auto it = dialogs.find(dialog);
    if (it != dialogs.end()) it->second.open = false;
}

const RecordedDialog* HeadlessBackend::LastDialog(int templateId) const {
    const RecordedDialog* last = nullptr;
    // Handles rise with each opening, so the last match is the most recently opened dialog, closed
    // or not.
    for (const auto& [handle, d] : dialogs)
        if (d.layout.id == templateId) last = &d;
    return last;
}

Message HeadlessBackend::NextMessage() {
    Message m;
    while (takeAnswer(messages, m)) {
        // Message types not enabled are dropped silently.
        if (!IsMessageTypeEnabled(m.type)) continue;
        // A greyed item cannot be chosen, neither by mouse nor by its key;
        // its key comes as a key of a greyed item.
        if (m.type == MSG_MENU && menu.count(m.value) && !IsMenuItemReachable(m.value)) {
            droppedMenuMessages.push_back(m.value);
            // A greyed item's key turns into MSG_GREYED_KEY; a greyed click is dropped and the
            // loop goes on.
            if (m.byKey) return Message{MSG_GREYED_KEY, MAIN_WINDOW, m.value};
            continue;
        }
        return m;
    }
    // The script has run out: ask the main window to close so loops end.
    return Message{MSG_CLOSE_REQUEST, MAIN_WINDOW, 0, 0.0f, 0.0f};
}

void HeadlessBackend::DrawingAreaPixels(int& width, int& height) {
    auto it = windows.find(MAIN_WINDOW);
    const DrawingArea& a = Drawing().area;
    int w = it == windows.end() ? 0 : it->second.spec.width;
    int h = it == windows.end() ? 0 : it->second.spec.height;
    // Truncates: an 800×600 window with an area from 0 to 0.5 across and 0 to 1 down gives
    // 400×600. Without a main window both are 0.
    width = static_cast<int>((a.x1 - a.x0) * w);
    height = static_cast<int>((a.y1 - a.y0) * h);
}

// Returns the window's size directly, unlike the base version, which divides the drawing pixels by
// the area's fractions.
void HeadlessBackend::ClientAreaPixels(int& width, int& height) {
    auto it = windows.find(MAIN_WINDOW);
    width = it == windows.end() ? 0 : it->second.spec.width;
    height = it == windows.end() ? 0 : it->second.spec.height;
}

RubberBandEnd HeadlessBackend::TrackRubberBand(float x, float y) {
    // With nothing queued, the band ends where it began, with MSG_NONE.
    RubberBandEnd end{x, y, MSG_NONE};
    while (!messages.empty()) {
        const Message& m = messages.front();
        if (m.type == MSG_MOUSE_MOVE) {
            end.x = m.x;
            end.y = m.y;
            messages.pop_front();
            continue;
        }
        // Moves to (10,20) then (30,40), then a mouse-up at (35,45), end at (35,45). A key message
        // instead ends the band at (30,40) with its type and stays queued.
        end.endType = m.type;
        if (m.type == MSG_MOUSE_UP) {
            end.x = m.x;
            end.y = m.y;
            messages.pop_front();
        }
        break;
    }
    rubberBands.push_back({x, y, end});
    return end;
}

bool HeadlessBackend::HardcopyOptionsDialog() {
    int answer = 1;
    // This takes from the same printAnswers queue as PrintTextWindow, so answers are consumed in
    // the order of both calls.
    takeAnswer(printAnswers, answer);
    return answer == 1;
}

bool HeadlessBackend::PrintPage(const DisplayList& page, std::string_view name) {
    // A failing printer records no page.
    if (!printerWorks) return false;
    printedPages.push_back({std::string(name), page});
    return true;
}

bool HeadlessBackend::StartProgram(const std::vector<std::string>& argv) {
    // Every attempt is recorded, an empty argv included; argv[0] must match a missing entry
    // exactly.
    startedPrograms.push_back(argv);
    if (argv.empty()) return false;
    bool missing = std::find(missingPrograms.begin(), missingPrograms.end(), argv[0]) !=
                   missingPrograms.end();
    return programsStart && !missing;
}

bool HeadlessBackend::StartWatchedProgram(const std::vector<std::string>& argv) {
    if (!StartProgram(argv)) return false;
    int status = 0;
    if (takeAnswer(programExitStatuses, status)) {
        Message ended{MSG_PROGRAM_ENDED, MAIN_WINDOW, status};
        ended.text = argv.back();
        // Pushed to the front, the end message comes next, before anything already queued.
        // argv.back() is reached only after StartProgram has refused an empty argv.
        messages.push_front(ended);
    }
    return true;
}

const std::vector<std::string>& HeadlessBackend::LogLines() const {
    static const std::vector<std::string> none;
    // The first text window by handle, open or closed; with none, a static empty vector is
    // returned, so the reference never dangles.
    for (const auto& [handle, w] : windows)
        if (w.isText) return w.lines;
    return none;
}

HeadlessBackend& InstallHeadless() {
    auto b = std::make_unique<HeadlessBackend>();
    // The reference is taken before ownership passes to Install.
    HeadlessBackend& ref = *b;
    Install(std::move(b));
    return ref;
}

}  // namespace korvane::kit
