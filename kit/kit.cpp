// Back-end selection, message-type switches, the clock, file operations and
// the range check of dialog fields, which are the same for every back end.
#include "kit/kit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "kit/dialogs.hpp"

namespace korvane::kit {
namespace {

// Holds the installed back end. It is null until Install, and as a function-local static it is
// built on first use.
std::unique_ptr<Backend>& current() {
    static std::unique_ptr<Backend> instance;
    return instance;
}

// Every type is delivered except mouse up and move until the program asks.
std::array<bool, MAX_MESSAGE_TYPE + 1> defaultEnabledTypes() {
    // Indexed by the type number, so types 0 to MAX_MESSAGE_TYPE each have a switch.
    std::array<bool, MAX_MESSAGE_TYPE + 1> enabled{};
    enabled.fill(true);
    enabled[MSG_MOUSE_UP] = false;
    enabled[MSG_MOUSE_MOVE] = false;
    return enabled;
}

std::array<bool, MAX_MESSAGE_TYPE + 1>& enabledTypes() {
    // The switches last for the whole program, and Install puts them back to the defaults.
    static std::array<bool, MAX_MESSAGE_TYPE + 1> enabled = defaultEnabledTypes();
    return enabled;
}

// Empty means Now() reads the system clock; SetFixedClock fills it.
std::optional<DateTime>& fixedClock() {
    static std::optional<DateTime> when;
    return when;
}

}  // namespace

void Install(std::unique_ptr<Backend> backend) {
    current() = std::move(backend);
    // A freshly installed back end, as in a test, starts with mouse up and move off, whatever
    // earlier code enabled.
    enabledTypes() = defaultEnabledTypes();
}

Backend& backend() {
    // Any kit call made before Install throws here instead of dereferencing null.
    if (!current()) throw std::logic_error("no kit back end installed");
    return *current();
}

bool IsInstalled() { return current() != nullptr; }

void EnableMessageType(int type, bool on) {
    if (type >= 0 && type <= MAX_MESSAGE_TYPE) enabledTypes()[type] = on;
}

bool IsMessageTypeEnabled(int type) {
    // A type outside the table counts as enabled, so it is never filtered out.
    return type >= 0 && type <= MAX_MESSAGE_TYPE ? enabledTypes()[type] : true;
}

DateTime Now() {
    if (fixedClock()) return *fixedClock();
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour, local.tm_min, local.tm_sec};
}

void SetFixedClock(const DateTime& when) { fixedClock() = when; }
void UseSystemClock() { fixedClock().reset(); }

namespace {

// Breaks one line of a box's text into lines of at most BOX_LINE_WIDTH.
void AddBoxLines(std::string_view line, std::vector<std::string>& lines) {
    // The count before this line shows whether the line produced anything, so an empty input line
    // can still give one empty box line.
    const size_t before = lines.size();
    std::string current;
    auto flush = [&] {
        if (!current.empty()) lines.push_back(std::move(current));
        current.clear();
    };
    size_t at = 0;
    while (at < line.size()) {
        const size_t blank = line.find(' ', at);
        // Two blanks in a row give an empty word, which adds one blank to the current line.
        std::string_view word = line.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at);
        at = blank == std::string_view::npos ? line.size() : blank + 1;
        // A word joins the current line only if the line, one blank and the word fit together: a
        // 75-character line and a 4-character word make 80, which fits.
        if (!current.empty() && current.size() + 1 + word.size() <= BOX_LINE_WIDTH) {
            current += ' ';
            current += word;
            continue;
        }
        flush();
        while (word.size() > BOX_LINE_WIDTH) {   // a long name: broken after a separator
            const size_t separator = word.substr(0, BOX_LINE_WIDTH).find_last_of("/\\");
            // The piece ends just after the last separator within the first 80 characters. With no
            // separator, or one only at position 0, the piece is cut at 80 characters.
            const size_t piece = separator != std::string_view::npos && separator > 0 ? separator + 1 : BOX_LINE_WIDTH;
            lines.emplace_back(word.substr(0, piece));
            word.remove_prefix(piece);
        }
        // The remainder, at most BOX_LINE_WIDTH characters, starts the next line.
        current = word;
    }
    flush();
    if (lines.size() == before) lines.emplace_back();   // an empty line stays one
}

}  // namespace

std::vector<std::string> BoxTextLines(std::string_view text) {
    std::vector<std::string> lines;
    // Each '\n' ends one line, so text ending in a newline gives a final empty line.
    for (size_t begin = 0;;) {
        const size_t end = text.find('\n', begin);
        AddBoxLines(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin), lines);
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    return lines;
}

bool CopyFile(const std::string& source, const std::string& target) {
    std::error_code ec;
    // An existing target is overwritten, and failure is reported through ec instead of an
    // exception.
    std::filesystem::copy_file(source, target,
                               std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

bool DeleteFile(const std::string& name) {
    std::error_code ec;
    // remove returns false when nothing was there, so deleting a missing file counts as failure.
    return std::filesystem::remove(name, ec) && !ec;
}

}  // namespace korvane::kit

namespace korvane::kit {

// Only the main window has a drawing area; drawing into another window is dropped.
void Backend::SelectWindow(int window) { selectedWindow_ = window; }

void Backend::SetDrawingArea(float x0, float y0, float x1, float y1) {
    // Calls for other windows return before target() chooses between the page and the screen
    // drawing, and changed() repaints only when no hardcopy is going on.
    if (selectedWindow_ != MAIN_WINDOW) return;
    target().area = {x0, y0, x1, y1};
    changed();
}

void Backend::SetUserUnits(float x0, float y0, float x1, float y1) {
    if (selectedWindow_ != MAIN_WINDOW) return;
    target().units = {x0, y0, x1, y1};
    changed();
}

void Backend::ClearArea() {
    if (selectedWindow_ != MAIN_WINDOW) return;
    target().Clear();
    changed();
}

void Backend::Record(DrawOp op) {
    if (selectedWindow_ != MAIN_WINDOW) return;
    target().Add(std::move(op));
    changed();
}

namespace {
// Builds an op of the given kind with the position fields set and every other field left at its
// default.
DrawOp makeOp(DrawOpKind kind, float x = 0.0f, float y = 0.0f, float x2 = 0.0f, float y2 = 0.0f) {
    DrawOp op;
    op.kind = kind;
    op.x = x;
    op.y = y;
    op.x2 = x2;
    op.y2 = y2;
    return op;
}
}  // namespace

void Backend::MoveTo(float x, float y) { Record(makeOp(DrawOpKind::Move, x, y)); }
void Backend::LineTo(float x, float y) { Record(makeOp(DrawOpKind::Line, x, y)); }

void Backend::SetColour(int colour) {
    DrawOp op = makeOp(DrawOpKind::Colour);
    op.value = colour;
    Record(op);
}

void Backend::SetLineType(int lineType) {
    DrawOp op = makeOp(DrawOpKind::LineType);
    op.value = lineType;
    Record(op);
}

void Backend::SetLineWidth(float width) {
    DrawOp op = makeOp(DrawOpKind::LineWidth);
    op.width = width;
    Record(op);
}

void Backend::FillRectangle(float x0, float y0, float x1, float y1) {
    Record(makeOp(DrawOpKind::FillRectangle, x0, y0, x1, y1));
}

void Backend::DrawText(float x, float y, std::string_view text) {
    DrawOp op = makeOp(DrawOpKind::Text, x, y);
    op.text = std::string(text);
    Record(op);
}

void Backend::SetTextFont(float widthFraction, float heightFraction) {
    // The window check is repeated here because the font is written straight into target(), not
    // through Record.
    if (selectedWindow_ != MAIN_WINDOW) return;
    // The fractions are kept on the display list so CharacterWidth can read them without scanning
    // the ops; the op also records them, in x and y.
    target().charWidthFraction = widthFraction;
    target().charHeightFraction = heightFraction;
    Record(makeOp(DrawOpKind::TextFont, widthFraction, heightFraction));
}

void Backend::SetTextAngle(float degrees) {
    DrawOp op = makeOp(DrawOpKind::TextAngle);
    // The angle in degrees travels in the op's width field.
    op.width = degrees;
    Record(op);
}

float Backend::CharacterWidth() const {
    // During a hardcopy the page's font and units are used: a width fraction of 0.01 over units
    // 0..200 gives 2 user units.
    const DisplayList& d = hardcopy_ ? page_ : drawing_;
    return d.charWidthFraction * (d.units.x1 - d.units.x0);
}

void Backend::UnitsToPixels(float x, float y, int& px, int& py) {
    int width = 0, height = 0;
    DrawingAreaPixels(width, height);
    // The conversion always uses the screen drawing's units, even during a hardcopy. With units
    // 0..100 and a width of 640, x = 50 gives 320; floor rounds negative values downward too.
    const UserUnits& u = drawing_.units;
    px = static_cast<int>(std::floor((x - u.x0) / (u.x1 - u.x0) * width));
    py = static_cast<int>(std::floor((y - u.y0) / (u.y1 - u.y0) * height));
}

void Backend::PixelsToUnits(int px, int py, float& x, float& y) {
    int width = 0, height = 0;
    DrawingAreaPixels(width, height);
    const UserUnits& u = drawing_.units;
    // max keeps an area of zero size from dividing by zero, and the 0.5 gives the pixel's centre:
    // pixel 320 of 640 over units 0..100 gives 50.08.
    x = u.x0 + (px + 0.5f) / std::max(width, 1) * (u.x1 - u.x0);
    y = u.y0 + (py + 0.5f) / std::max(height, 1) * (u.y1 - u.y0);
}

Message Backend::NextDialogMessage(int dialog) {
    for (;;) {
        const Message m = WaitDialogMessage(dialog);
        // Only push buttons other than Cancel are range-checked; every other message passes
        // through unchanged.
        if (m.type != MSG_PUSH_BUTTON || m.value == DIALOG_CANCEL) return m;
        const DialogTemplate* layout = DialogLayout(dialog);
        if (!layout) return m;
        const std::string refusal = RangeRefusal(
            *layout,
            [&](int field, std::string& text) {
                // A field that is disabled, or that cannot be read, reports false and so is not
                // checked.
                return DialogFieldEnabled(dialog, field) && DialogField(dialog, field, text);
            },
            [&](int grid, int row, int column, std::string& text) {
                // Only rows up to the grid's shown count are checked.
                return row <= GridRowCount(dialog, grid) && GridCell(dialog, grid, row, column, text);
            });
        if (refusal.empty()) return m;
        // After the box is closed, the loop waits for the dialog's next message, and the dialog
        // stays open.
        MessageBox(BoxKind::Ok, RANGE_BOX_TITLE, refusal);
    }
}

bool StartProgramOrOpenFile(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // argv is tried as given first; the fallback needs at least a program and a file, so it takes
    // two arguments.
    if (backend().StartProgram(argv)) return true;
    if (argv.size() < 2) return false;
    return backend().StartWatchedProgram({DESKTOP_OPENER, argv.back()});
}

std::string DialogStartPath(std::string_view initial, std::string_view currentDirectory) {
    namespace fs = std::filesystem;
    if (initial.empty()) return std::string();
    fs::path path{std::string(initial)};
    if (path.is_relative() && !currentDirectory.empty()) path = fs::path(std::string(currentDirectory)) / path;
    const std::string name = path.filename().string();
    if (!name.empty() && name.front() == '*') path = path.parent_path();
    // lexically_normal removes "." and ".." parts without touching the file system.
    return path.lexically_normal().string();
}

}  // namespace korvane::kit
