// The Qt 6 back end. Qt events become kit messages in a queue; NextMessage
// runs the Qt event loop until one is there. Drawing is kept as the display
// list of the base class and painted from it.
#include "kit/qt/qt_backend.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QStyle>
#include <QFrame>
#include <QGuiApplication>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRubberBand>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QDir>
#include <QVBoxLayout>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "kit/atomic_file.hpp"
#include "kit/dialog_layout.hpp"
#include "kit/dialogs.hpp"
#include "kit/postscript.hpp"
#include "kit/resources.hpp"

namespace korvane::kit {
namespace {

class QtBackend;
// The one backend that post() and the Qt-prefixed functions reach. The QtBackend constructor sets
// it and its destructor clears it, so every free function below first checks it for null and does
// nothing, or returns an empty result, when no backend is installed.
QtBackend* active = nullptr;

// Converts by byte count rather than by terminator, so a view that is not null-terminated, or that
// holds embedded zero bytes, converts whole.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A menu caption as Qt shows it: the key name after a tab, right-aligned.
QString menuText(std::string_view caption) {
    // The kit marks where a caption's key name begins with MENU_KEY_SEPARATOR. Qt puts the text
    // after a tab into the shortcut column of a menu, so swapping the mark for a tab right-aligns
    // the key name.
    QString text = qs(caption);
    text.replace(QChar(MENU_KEY_SEPARATOR), QChar('\t'));
    return text;
}

// A kit colour packs red in the low byte, green in the next and blue in the third, so 0x0000FF is
// pure red. SelectColour packs a chosen colour the same way, so a colour survives the round trip.
QColor toQColor(int colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Unknown line types fall back to a solid line, matching the empty dash array the PostScript
// writer uses for them.
Qt::PenStyle penStyle(int lineType) {
    switch (lineType) {
    case LINE_DOTTED: return Qt::DotLine;
    case LINE_DASHED: return Qt::DashLine;
    case LINE_DASH_DOT: return Qt::DashDotLine;
    case LINE_DASH_DOT_DOT: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

// "Project file|*.rec|" becomes "Project file (*.rec)"; "*.exe|" stays "*.exe".
QString qtFilter(std::string_view filter) {
    // For "Project file|*.rec|" the split gives "Project file", "*.rec" and an empty part. The
    // loop below drops the empty trailing part, leaving one pair that becomes "Project file
    // (*.rec)".
    QStringList parts = qs(filter).split('|');
    while (!parts.isEmpty() && parts.last().trimmed().isEmpty()) parts.removeLast();
    // A lone part has no description to pair with, so it is passed to Qt unchanged as a bare
    // pattern.
    if (parts.size() == 1) return parts.first();
    QStringList entries;
    // The parts are taken in description/pattern pairs; with an odd count the last unpaired part
    // is skipped. Semicolons between patterns become spaces because Qt separates patterns in one
    // entry with spaces and separates entries with ";;".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return entries.join(";;");
}

// The arrow keys become the kit's cursor codes; any other key gives the first UTF-16 unit of its
// text. A key with no text, such as a lone modifier, gives 0, and keyPressEvent drops that.
int keyCode(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up: return KEY_CURSOR_UP;
    case Qt::Key_Down: return KEY_CURSOR_DOWN;
    case Qt::Key_Right: return KEY_CURSOR_RIGHT;
    case Qt::Key_Left: return KEY_CURSOR_LEFT;
    default: break;
    }
    QString text = event->text();
    return text.isEmpty() ? 0 : text.at(0).unicode();
}

// Kit button numbers: left 1, right 2, middle 3. Move events report Qt::NoButton, so they carry 0.
int mouseButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 3;
    default: return 0;
    }
}

// Declared ahead because the widget classes below post messages before QtBackend, whose queue
// post() fills, is defined.
void post(const Message& message);

// Paints a display list onto a surface of the given size: the drawing area
// at its fractions of the surface, y of the user units upwards. The screen,
// the image export and the printer all paint through here.
void PaintDisplayList(QPainter& painter, const DisplayList& list, QSizeF size) {
    // The area's corners are fractions of the surface, so the same list fills a window, an image
    // or a printed page at whatever size is passed in.
    const DrawingArea& a = list.area;
    const QRectF area(a.x0 * size.width(), a.y0 * size.height(), (a.x1 - a.x0) * size.width(),
                      (a.y1 - a.y0) * size.height());
    // Maps user units to surface pixels, flipping y because Qt's y grows downwards. With units y
    // from 0 to 10 and an area 100 pixels high, y = 10 gives fy = 1 and lands on the area's top
    // edge, while y = 0 lands on its bottom edge.
    auto toPixels = [&](float x, float y) {
        const UserUnits& u = list.units;
        double fx = (x - u.x0) / (u.x1 - u.x0), fy = (y - u.y0) / (u.y1 - u.y0);
        return QPointF(area.left() + fx * area.width(), area.bottom() - fy * area.height());
    };
    // Antialiasing stays off, so lines are drawn hard-edged at whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black);
    // The current point starts at the surface origin, so a Line before any Move starts there.
    QPointF at;
    float angle = 0.0f;
    // The character cell starts from the list's fractions; TextFont ops change it for the texts
    // that follow in list order, just as TextAngle changes the angle.
    float widthFraction = list.charWidthFraction, heightFraction = list.charHeightFraction;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const DrawOp& op : list.ops) {
        switch (op.kind) {
        case DrawOpKind::Clear: break;
        // A Move only sets the current point; nothing is drawn until a Line uses it.
        case DrawOpKind::Move: at = toPixels(op.x, op.y); break;
        case DrawOpKind::Line: {
            QPointF to = toPixels(op.x, op.y);
            // The pen is set on every line because Colour, LineType and LineWidth ops may have
            // changed it since the last one.
            painter.setPen(pen);
            painter.drawLine(at, to);
            at = to;
            break;
        }
        case DrawOpKind::Colour: pen.setColor(toQColor(op.value)); break;
        case DrawOpKind::LineType: pen.setStyle(penStyle(op.value)); break;
        // The pen width is used as given, in device pixels of the surface being painted.
        case DrawOpKind::LineWidth: pen.setWidthF(op.width); break;
        case DrawOpKind::FillRectangle:
            // The rectangle is normalized, so its two corners may come in any order. It is filled
            // with the pen's current colour, because the list has no separate fill colour.
            painter.fillRect(QRectF(toPixels(op.x, op.y), toPixels(op.x2, op.y2)).normalized(),
                             pen.color());
            break;
        case DrawOpKind::Text: {
            QPointF p = toPixels(op.x, op.y);
            const TextCell cell = TextCellOf(widthFraction, heightFraction, angle, area.width(), area.height());
            // TextCellOf sizes the cell from the drawing area in pixels. The pixel size is clamped
            // to at least 1 because Qt rejects a size of 0, which a very small area would
            // otherwise give.
            font.setPixelSize(std::max(1, static_cast<int>(cell.height)));
            painter.save();
            painter.setFont(font);
            painter.setPen(pen);
            // The painter is translated to the text origin and then rotated. The kit's angle
            // counts counterclockwise with y upwards; Qt's rotation turns clockwise on a y-down
            // surface, so the angle is negated. save and restore keep the transform from reaching
            // later ops.
            painter.translate(p);
            painter.rotate(-angle);
            painter.drawText(QPointF(0, 0), qs(op.text));
            painter.restore();
            break;
        }
        case DrawOpKind::TextFont:
            widthFraction = op.x;
            heightFraction = op.y;
            break;
        case DrawOpKind::TextAngle: angle = op.width; break;
        }
    }
}

// The drawing area: paints the display list and reports resizes and the mouse.
class DrawingWidget : public QWidget {
public:
    // Mouse tracking reports moves with no button held, which the rubber band and the program's
    // move messages rely on. The white window fill lies under whatever the display list paints.
    explicit DrawingWidget(const DisplayList& list) : list_(list) {
        setMouseTracking(true);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        setMinimumSize(100, 100);
    }

    // Pixel rectangle of the drawing area and the user-unit mapping.
    QRectF areaRect() const {
        // Recomputed from the widget's current size on each call, so it follows resizes without
        // stored state.
        const DrawingArea& a = list_.area;
        return QRectF(a.x0 * width(), a.y0 * height(), (a.x1 - a.x0) * width(),
                      (a.y1 - a.y0) * height());
    }
    QPointF toPixels(float x, float y) const {
        const UserUnits& u = list_.units;
        QRectF r = areaRect();
        // A user-unit range of zero width divides by zero here; toUnits below guards its own
        // division instead.
        double fx = (x - u.x0) / (u.x1 - u.x0), fy = (y - u.y0) / (u.y1 - u.y0);
        return QPointF(r.left() + fx * r.width(), r.bottom() - fy * r.height());
    }
    // Rounds to whole pixels for Qt's integer geometry, such as the rubber band's rectangle.
    QPoint fromUnits(float x, float y) const { return toPixels(x, y).toPoint(); }
    QPointF toUnits(QPointF p) const {
        const UserUnits& u = list_.units;
        QRectF r = areaRect();
        // An area of zero size maps every pixel to fraction 0, the user origin, rather than
        // dividing by zero. A point outside the area gives a fraction outside 0..1, so mouse
        // positions beyond the area arrive as units beyond the user range.
        double fx = r.width() > 0 ? (p.x() - r.left()) / r.width() : 0.0;
        double fy = r.height() > 0 ? (r.bottom() - p.y()) / r.height() : 0.0;
        return QPointF(u.x0 + fx * (u.x1 - u.x0), u.y0 + fy * (u.y1 - u.y0));
    }

protected:
    // Repaints the whole list each time; DrawingChanged calls update() to schedule this after the
    // list changes.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        PaintDisplayList(painter, list_, QSizeF(width(), height()));
    }
    // Only posts a message: the program reads the new size through DrawingAreaPixels and redraws
    // when it handles the message.
    void resizeEvent(QResizeEvent*) override { post({MSG_RESIZE, MAIN_WINDOW}); }
    void mousePressEvent(QMouseEvent* e) override { postMouse(MSG_MOUSE_DOWN, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { postMouse(MSG_MOUSE_UP, e); }
    void mouseMoveEvent(QMouseEvent* e) override { postMouse(MSG_MOUSE_MOVE, e); }

private:
    void postMouse(int type, QMouseEvent* e) {
        // Mouse positions reach the program in user units, not pixels.
        QPointF u = toUnits(e->position());
        post({type, MAIN_WINDOW, mouseButton(e->button()), static_cast<float>(u.x()),
              static_cast<float>(u.y())});
    }
    const DisplayList& list_;
};

// A close box asks the program (which closes the window itself); keys and
// state changes become messages.
class MainWindow : public QMainWindow {
public:
    // Set by CloseWindow just before it calls close(), so that one close goes through while every
    // other close attempt becomes a request.
    bool closing = false;
protected:
    void closeEvent(QCloseEvent* e) override {
        // Otherwise the event is ignored, so the window stays open until the program answers the
        // request by calling CloseWindow.
        if (closing) return e->accept();
        e->ignore();
        post({MSG_CLOSE_REQUEST, MAIN_WINDOW});
    }
    // Only keys with a code are posted; the base handler is not called, so Qt does no default
    // processing of these keys.
    void keyPressEvent(QKeyEvent* e) override {
        int code = keyCode(e);
        if (code != 0) post({MSG_KEY, MAIN_WINDOW, code});
    }
    void changeEvent(QEvent* e) override {
        // Restoring or maximizing the window, but not minimizing it, asks the program to redraw
        // through MSG_EXPOSE before Qt handles the change.
        if (e->type() == QEvent::WindowStateChange && !isMinimized())
            post({MSG_EXPOSE, MAIN_WINDOW});
        QMainWindow::changeEvent(e);
    }
};

class TextWindow : public QPlainTextEdit {
public:
    // Read-only: the program fills the window through AppendTextLine and the user cannot type into
    // it.
    explicit TextWindow(int handle) : handle_(handle) { setReadOnly(true); }
    bool closing = false;
protected:
    // The same request pattern as MainWindow, with this window's own handle in the message so the
    // program knows which log is to close.
    void closeEvent(QCloseEvent* e) override {
        if (closing) return e->accept();
        e->ignore();
        post({MSG_CLOSE_REQUEST, handle_});
    }
private:
    int handle_;
};

// A dialog built from its template. Push buttons and the close box become
// messages in the dialog's own queue; the program closes it.
class TemplateDialog : public QDialog {
public:
    // PlanDialogLayout fixes every control's place: a grid cell, a shared button row, or the
    // closing row at the foot. The constructor builds one widget per control, records it, and
    // wraps the grid in a scroll area above the closing row.
    TemplateDialog(const DialogTemplate& layout, QWidget* parent) : QDialog(parent), layout_(layout) {
        setWindowTitle(qs(layout.title));
        const DialogLayout plan = PlanDialogLayout(layout);
        content_ = new QWidget;
        auto* grid = new QGridLayout(content_);
        grid->setVerticalSpacing(4);
        // One gutter column is reserved between each pair of column blocks, so n blocks get n - 1
        // gutters, each at the column just past a block's own columns.
        for (int b = 0; b + 1 < plan.blocks; ++b)
            grid->setColumnMinimumWidth(b * LAYOUT_BLOCK_STRIDE + LAYOUT_BLOCK_COLUMNS, BLOCK_GUTTER);
        // The stretch goes in before any button, so the closing buttons end up right-aligned.
        auto* closing = new QHBoxLayout;
        closing->addStretch(1);
        // Button rows are keyed by their grid cell, so every control placed in the same cell joins
        // one horizontal row.
        std::map<std::pair<int, int>, QHBoxLayout*> buttonRows;
        QButtonGroup* radioGroup = nullptr;
        for (size_t i = 0; i < layout.controls.size(); ++i) {
            const DialogControl& c = layout.controls[i];
            const ControlPlace& place = plan.places[i];
            // Any control that is not a radio button ends the current group, so each run of
            // consecutive radio buttons becomes one exclusive group.
            if (c.kind != ControlKind::Radio) radioGroup = nullptr;
            if (place.captioned) {
                auto* caption = new QLabel(qs(c.caption));
                put(grid, caption, place.captionCell);
                placed_.push_back({caption, int(i), true});
            }
            QWidget* w = makeWidget(c, radioGroup);
            // Recorded together with the control's index and whether it is a caption;
            // QtDialogWidgets reports positions from this record.
            placed_.push_back({w, int(i), false});
            switch (place.placement) {
            case Placement::Cell: put(grid, w, place.cell); break;
            case Placement::ButtonRow: {
                QHBoxLayout*& row = buttonRows[{place.cell.row, place.cell.column}];
                if (!row) {
                    row = new QHBoxLayout;
                    // A new row gets a trailing stretch; the insert below puts each button before
                    // it, which keeps the buttons left-aligned and in template order.
                    row->setSpacing(BUTTON_SPACING);
                    row->addStretch(1);
                    grid->addLayout(row, place.cell.row, place.cell.column, place.cell.rowSpan,
                                    place.cell.columnSpan);
                }
                row->insertWidget(row->count() - 1, w);   // before the stretch
                break;
            }
            case Placement::ClosingRow: closing->addWidget(w); break;
            }
        }
        // The controls scroll when the dialog would not fit on the screen.
        scroll_ = new QScrollArea;
        scroll_->setWidget(content_);
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        // The minimum is the content's wanted size plus room for the scroll area's frame, capped
        // at 90% of the screen's width and 80% of its height. Content 600x900 on an available
        // 1920x1080 gives 624x864, so the controls scroll vertically.
        const QSize wanted = content_->sizeHint();
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                              : QRect(0, 0, 1280, 1024);
        scroll_->setMinimumSize(std::min(wanted.width() + 24, screen.width() * 9 / 10),
                                std::min(wanted.height() + 8, screen.height() * 8 / 10));
        auto* all = new QVBoxLayout(this);
        all->addWidget(scroll_);
        all->addLayout(closing);
    }

    // Comes from the backend's handle counter and is stamped into every message this dialog
    // queues.
    int handle = 0;
    // Set on the first WaitDialogMessage, which alone shows the dialog and calls the wait hook.
    bool waited = false;
    bool besideDrawing = false;   // shown right of the main window, not centred over it
    // The dialog's own messages, separate from the backend queue, so WaitDialogMessage returns
    // only this dialog's events while main window messages keep collecting.
    std::deque<Message> queue;

    // Check boxes and radio buttons are checked only by exactly "1"; any other value unchecks
    // them. Memo text has CRLF turned into LF. Unknown ids, labels and buttons are not among the
    // fields, so they return false.
    bool SetField(int id, std::string_view value) {
        QWidget* w = field(id);
        if (auto* edit = dynamic_cast<QLineEdit*>(w)) edit->setText(qs(value));
        else if (auto* box = dynamic_cast<QAbstractButton*>(w)) box->setChecked(value == "1");
        else if (auto* memo = dynamic_cast<QPlainTextEdit*>(w))
            memo->setPlainText(qs(value).replace("\r\n", "\n"));
        else return false;
        return true;
    }
    // A check box or radio button reads back as "1" or "0"; the memo returns its plain text.
    bool Field(int id, std::string& value) {
        QWidget* w = field(id);
        if (auto* edit = dynamic_cast<QLineEdit*>(w)) value = edit->text().toStdString();
        else if (auto* box = dynamic_cast<QAbstractButton*>(w)) value = box->isChecked() ? '1' : '0';
        else if (auto* memo = dynamic_cast<QPlainTextEdit*>(w)) value = memo->toPlainText().toStdString();
        else return false;
        return true;
    }
    // Grids: cells by row and column from 1.
    QTableWidget* Grid(int id) {
        // Only grids made by makeWidget are found; any other id gives null, which every grid
        // method checks.
        auto it = grids_.find(id);
        return it == grids_.end() ? nullptr : it->second;
    }
    // A check box column holds "1" or "0"; a text column widens to its text.
    bool SetCell(int id, int row, int column, std::string_view value) {
        // Rows and columns are 1-based. A row past the end grows the grid to that row first, but a
        // column outside the grid fails.
        QTableWidget* t = Grid(id);
        if (!t || row < 1 || column < 1 || column > t->columnCount()) return false;
        if (row > t->rowCount()) SetRows(id, row);
        QTableWidgetItem* item = Item(id, row, column);
        if (IsCheckColumn(id, column)) {
            item->setCheckState(value == "1" ? Qt::Checked : Qt::Unchecked);
            return true;
        }
        item->setText(qs(value));
        // Columns only widen, never narrow. Text 200 pixels wide plus 16 padding gives 216, which
        // replaces a column width of 150 but leaves one of 250 alone.
        const int wanted = QFontMetrics(item->font()).horizontalAdvance(item->text()) + CELL_PADDING;
        if (wanted > t->columnWidth(column - 1)) t->setColumnWidth(column - 1, wanted);
        return true;
    }
    // A grid with rows has its cell cursor in one of them, from the first
    // row on, as the dialogs expect (a row's command works without a click);
    // its check box columns show a box in every row.
    void SetRows(int id, int rows) {
        QTableWidget* t = Grid(id);
        if (!t) return;
        // A negative count clears the grid. The items made in check box columns give every row a
        // visible box, even before any cell is set.
        t->setRowCount(std::max(rows, 0));
        for (int column = 1; column <= t->columnCount(); ++column)
            if (IsCheckColumn(id, column))
                for (int row = 1; row <= t->rowCount(); ++row) Item(id, row, column);
        // Signals are blocked so placing the cursor queues no MSG_FIELD_CHANGED; the program sees
        // only changes the user makes.
        if (t->rowCount() > 0 && t->currentRow() < 0) {
            const QSignalBlocker quiet(t);
            t->setCurrentCell(0, 0);
        }
    }
    bool Cell(int id, int row, int column, std::string& value) {
        QTableWidget* t = Grid(id);
        if (!t || row < 1 || column < 1 || column > t->columnCount()) return false;
        // A cell never set has no item: it reads as "" in a text column and "0" in a check box
        // column.
        QTableWidgetItem* item = t->item(row - 1, column - 1);
        if (IsCheckColumn(id, column)) value = item && item->checkState() == Qt::Checked ? "1" : "0";
        else value = item ? item->text().toStdString() : std::string();
        return true;
    }
    // The item of a cell, made when it is missing: a check box in a check
    // box column, fixed-pitch text in a column of fixed-column text.
    QTableWidgetItem* Item(int id, int row, int column) {
        // Callers make sure the grid exists and the column lies within its columns; here the
        // columns are looked up without a bounds check.
        QTableWidget* t = Grid(id);
        QTableWidgetItem* item = t->item(row - 1, column - 1);
        if (item) return item;
        t->setItem(row - 1, column - 1, item = new QTableWidgetItem);
        const DialogControl& c = gridColumns_[id][size_t(column - 1)];
        if (c.kind == ControlKind::Check) {
            // The item has no editable flag, so the user can toggle the box but not type into the
            // cell.
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setCheckState(Qt::Unchecked);
        } else if (c.width > 0) {
            item->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        }
        return item;
    }
    // Bounds are checked here, so an out-of-range column is simply not a check box column. Note
    // that looking up an unknown grid id enters an empty column list into the map.
    bool IsCheckColumn(int id, int column) {
        const std::vector<DialogControl>& columns = gridColumns_[id];
        return column >= 1 && column <= int(columns.size()) && columns[size_t(column - 1)].kind == ControlKind::Check;
    }
    // An id that is no field counts as enabled.
    bool FieldEnabled(int id) {
        QWidget* w = field(id);
        return !w || w->isEnabled();
    }
    // Both maps are searched because ids can name an input field or a push button.
    void SetFieldEnabled(int id, bool enabled) {
        if (QWidget* w = field(id)) w->setEnabled(enabled);
        auto b = buttons_.find(id);
        if (b != buttons_.end()) b->second->setEnabled(enabled);
    }
    // Only push buttons are kept here; fields are looked up through field().
    QPushButton* Button(int id) {
        auto it = buttons_.find(id);
        return it == buttons_.end() ? nullptr : it->second;
    }

    // Escape and the close box ask the program.
    void reject() override { queue.push_back({MSG_CLOSE_REQUEST, handle}); }

    // Every widget made for the template, with the control it shows (a
    // field's caption label counts as caption of that field).
    struct PlacedWidget {
        QWidget* widget = nullptr;
        int control = 0;
        bool caption = false;
    };
    const std::vector<PlacedWidget>& Placed() const { return placed_; }
    const DialogTemplate& Template() const { return layout_; }
    QWidget* Content() const { return content_; }
    QScrollArea* Scroll() const { return scroll_; }

private:
    // The width of a text field in pixels; grids are at least this wide, and memos 100 pixels
    // wider.
    static constexpr int TEXT_FIELD_WIDTH = 320;
    static constexpr int BLOCK_GUTTER = 18;   // pixels between column blocks
    static constexpr int GRID_HEIGHT = 160;
    static constexpr int BUTTON_SPACING = 6;
    static constexpr int CELL_PADDING = 16;   // pixels around a cell's text

    static void put(QGridLayout* grid, QWidget* w, const GridCell& cell) {
        grid->addWidget(w, cell.row, cell.column, cell.rowSpan, cell.columnSpan);
    }

    // The widget of one control, its messages going to the dialog's queue.
    // Consecutive radio buttons form one exclusive group.
    QWidget* makeWidget(const DialogControl& c, QButtonGroup*& radioGroup) {
        // Every control kind that can change posts MSG_FIELD_CHANGED or MSG_PUSH_BUTTON with the
        // dialog's handle and the control's id into the dialog's queue.
        const int id = c.id;
        switch (c.kind) {
        case ControlKind::Label: return new QLabel(qs(c.caption));
        case ControlKind::Text:
        case ControlKind::Real:
        case ControlKind::Integer: {
            auto* edit = new QLineEdit;
            if (c.kind == ControlKind::Text) edit->setMinimumWidth(TEXT_FIELD_WIDTH);
            else edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(12, '0')) + 12);
            fields_[id] = edit;
            // textEdited fires only for edits the user makes, so SetField's setText queues no
            // message.
            connect(edit, &QLineEdit::textEdited, this,
                    [this, id](const QString&) { queue.push_back({MSG_FIELD_CHANGED, handle, id}); });
            return edit;
        }
        case ControlKind::Check:
        case ControlKind::Radio: {
            QAbstractButton* box = nullptr;
            if (c.kind == ControlKind::Check) {
                box = new QCheckBox(qs(c.caption));
            } else {
                if (!radioGroup) radioGroup = new QButtonGroup(this);
                box = new QRadioButton(qs(c.caption));
                radioGroup->addButton(box);
            }
            fields_[id] = box;
            reportClicks(box, id);
            return box;
        }
        case ControlKind::Grid: {
            auto* table = new QTableWidget;
            std::vector<DialogControl>& columns = gridColumns_[id];
            std::string error;
            // If the template's column description does not load, the error is logged and the grid
            // is loaded again from a bare grid control with the same id and caption, so the table
            // still gets the columns that yields.
            if (!LoadGridColumns(c, columns, error)) {
                qWarning("%s", error.c_str());
                LoadGridColumns(DialogControl{ControlKind::Grid, id, c.caption}, columns, error);
            }
            table->setColumnCount(int(columns.size()));
            table->setWordWrap(false);
            // A check box column as wide as its heading and the box; a column
            // of fixed-column text as its characters in the fixed-pitch font;
            // any other as its heading or a signed number, whichever is wider.
            const QFontMetrics metrics = table->fontMetrics();
            const QFontMetrics fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            const int box = table->style()->pixelMetric(QStyle::PM_IndicatorWidth);
            // The starting total is the table's own chrome: row header, both frame edges and a
            // vertical scroll bar. The column widths are then added to make the table's minimum
            // width.
            int total = table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth() +
                        table->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            for (int column = 0; column < int(columns.size()); ++column) {
                const QString heading = qs(columns[size_t(column)].caption);
                table->setHorizontalHeaderItem(column, new QTableWidgetItem(heading));
                const int headingWidth = metrics.horizontalAdvance(heading);
                // A column is as wide as its heading or "-0.000000", whichever is wider: heading
                // 40 and number 60 pixels give 60 + 16 padding = 76. A check box column uses the
                // heading or the box instead, and a column with a character width uses that many
                // fixed-pitch zeros, overriding both.
                int width = std::max(headingWidth, metrics.horizontalAdvance("-0.000000"));
                if (columns[size_t(column)].kind == ControlKind::Check) width = std::max(headingWidth, box);
                if (columns[size_t(column)].width > 0)
                    width = fixed.horizontalAdvance(QString(columns[size_t(column)].width, '0'));
                table->setColumnWidth(column, width + CELL_PADDING);
                total += width + CELL_PADDING;
            }
            table->setMinimumSize(std::max(TEXT_FIELD_WIDTH, total), GRID_HEIGHT);
            grids_[id] = table;
            // Moving the cell cursor, by click or by key, counts as a change of the grid field;
            // SetRows blocks this signal for its own move.
            connect(table, &QTableWidget::currentCellChanged, this,
                    [this, id](int, int, int, int) { queue.push_back({MSG_FIELD_CHANGED, handle, id}); });
            return table;
        }
        case ControlKind::Memo: {
            auto* memo = new QPlainTextEdit;
            // Read-only: the program fills the memo through SetField, and Field reads it back.
            memo->setReadOnly(true);
            memo->setMinimumSize(TEXT_FIELD_WIDTH + 100, GRID_HEIGHT);
            fields_[id] = memo;
            return memo;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(qs(c.caption));
            connect(button, &QPushButton::clicked, this,
                    [this, id] { queue.push_back({MSG_PUSH_BUTTON, handle, id}); });
            // The OK button is the default, so Enter in the dialog presses it.
            if (id == DIALOG_OK) button->setDefault(true);
            buttons_[id] = button;
            return button;
        }
        }
        // Reached only by a kind the switch does not handle; an empty widget keeps the layout's
        // cell filled.
        return new QWidget;
    }

    QWidget* field(int id) {
        auto it = fields_.find(id);
        return it == fields_.end() ? nullptr : it->second;
    }
    // Clicks of check boxes and radio buttons are field changes.
    void reportClicks(QAbstractButton* button, int id) {
        // clicked fires only for user clicks and click() calls, not for setChecked, so SetField
        // queues nothing.
        connect(button, &QAbstractButton::clicked, this,
                [this, id](bool) { queue.push_back({MSG_FIELD_CHANGED, handle, id}); });
    }
    DialogTemplate layout_;
    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::vector<PlacedWidget> placed_;
    std::map<int, QTableWidget*> grids_;
    std::map<int, std::vector<DialogControl>> gridColumns_;   // by grid id
    std::map<int, QWidget*> fields_;
    std::map<int, QPushButton*> buttons_;
};

// A function-local static holds the hook: it is empty until QtWhenDialogWaits sets it, and
// WaitDialogMessage calls it once per dialog, right after first showing it.
std::function<void(int)>& dialogWaitHook() {
    static std::function<void(int)> hook;
    return hook;
}

// Set by QtWhenBoxShows. While set, MessageBox lets it answer each box, given the box's title and
// unbroken text; it returns BOX_YES, BOX_NO or any other value for cancel.
std::function<int(const std::string&, const std::string&)>& boxShownHook() {
    static std::function<int(const std::string&, const std::string&)> hook;
    return hook;
}

struct MenuEntry {
    QAction* action = nullptr;
    // The id of the popup containing the item, followed by reachable; top-level popups hold the
    // menu resource id.
    int parent = 0;
};

class QtBackend : public Backend {
public:
    // Becomes the active backend at once, so post() and the Qt-prefixed functions reach it.
    QtBackend() { active = this; }
    ~QtBackend() override {
        active = nullptr;
        // Dialogs and text windows are deleted before the main window, their parent, so no dialog
        // is deleted twice, once through its parent and once from the map.
        for (auto& [handle, d] : dialogs_) delete d;
        for (auto& [handle, w] : textWindows_) delete w;
        delete main_;
    }

    // Main window messages, filled by post() and drained by NextMessage and TrackRubberBand;
    // dialog messages go to each dialog's own queue.
    std::deque<Message> queue;

    int ScreenWidth() override { return screen().width(); }
    int ScreenHeight() override { return screen().height(); }

    void OpenMainWindow(const WindowSpec& spec) override {
        // A new main window replaces the old one, and the menu map is cleared because its actions
        // belonged to the deleted window.
        delete main_;
        menu_.clear();
        main_ = new MainWindow;
        main_->setWindowTitle(qs(spec.title));
        // The widget paints the base class's display list by reference, so later drawing calls
        // show after DrawingChanged without any copying.
        drawing_ = new DrawingWidget(Drawing());
        main_->setCentralWidget(drawing_);
        if (spec.menuId != 0) buildMenu(spec.menuId);
        main_->statusBar();   // the status bar exists from the start
        main_->setGeometry(spec.x, spec.y, spec.width, spec.height);
        main_->show();
        mainOpen_ = true;
    }

    int OpenTextWindow(const WindowSpec& spec, int fontPoints) override {
        // Text windows and dialogs draw handles from one counter starting at 1, so a handle never
        // names both.
        int handle = nextHandle_++;
        auto* w = new TextWindow(handle);
        w->setWindowTitle(qs(spec.title));
        w->setGeometry(spec.x, spec.y, spec.width, spec.height);
        textWindows_[handle] = w;
        SetTextWindowFont(handle, fontPoints);
        w->show();
        return handle;
    }

    void CloseWindow(int window) override {
        if (window == MAIN_WINDOW) {
            // All text windows close with the main window. Their closing flags let closeEvent
            // accept, and the windows stay in the map, closed, so IsWindowOpen reports them as no
            // longer open.
            for (auto& [handle, w] : textWindows_) closeText(w);
            if (main_ && mainOpen_) {
                main_->closing = true;
                main_->close();
            }
            mainOpen_ = false;
            return;
        }
        if (TextWindow* w = text(window)) closeText(w);
    }

    bool IsWindowOpen(int window) override {
        if (window == MAIN_WINDOW) return mainOpen_;
        TextWindow* w = text(window);
        return w && !w->closing;
    }

    void SetWindowShown(int window, bool shown) override {
        QWidget* w = window == MAIN_WINDOW ? static_cast<QWidget*>(main_) : text(window);
        // Hiding or showing again at the current state does nothing. A window shown here does not
        // take the focus from the active window.
        if (!w || w->isVisible() == shown) return;
        if (!shown) return w->hide();
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->show();
    }
    bool IsWindowShown(int window) override {
        if (!IsWindowOpen(window)) return false;
        QWidget* w = window == MAIN_WINDOW ? static_cast<QWidget*>(main_) : text(window);
        return w && w->isVisible();
    }

    void RaiseWindow(int window) override {
        QWidget* w = window == MAIN_WINDOW ? static_cast<QWidget*>(main_) : text(window);
        if (!w) return;
        // activateWindow also gives it the keyboard focus, which SetWindowShown avoids.
        w->raise();
        w->activateWindow();
    }

    void SetMenuItemEnabled(int id, bool enabled) override {
        if (QAction* a = action(id)) a->setEnabled(enabled);
    }
    void SetMenuItemChecked(int id, bool checked) override {
        if (QAction* a = action(id)) {
            // Made checkable first, because Qt ignores setChecked on an action that is not
            // checkable.
            a->setCheckable(true);
            a->setChecked(checked);
        }
    }
    void SetMenuItemText(int id, std::string_view caption) override {
        if (QAction* a = action(id)) a->setText(menuText(caption));
    }

    void SetStatusBarParts(int parts) override {
        if (!main_) return;
        // The old labels are deleted, which also removes them from the status bar. Each new part
        // gets stretch 1, so all parts share the width equally.
        for (QLabel* l : statusParts_) delete l;
        statusParts_.clear();
        for (int i = 0; i < parts; ++i) {
            auto* label = new QLabel;
            label->setMinimumWidth(10);
            main_->statusBar()->addWidget(label, 1);   // equal widths
            statusParts_.push_back(label);
        }
    }
    void SetStatusBarText(int part, std::string_view line) override {
        if (part < 1 || part > static_cast<int>(statusParts_.size())) return;
        // Parts are 1-based. The repaint is immediate because the event loop may be blocked by a
        // long run, as described at LOG_PAINT_PAUSE.
        statusParts_[part - 1]->setText(qs(line));
        statusParts_[part - 1]->repaint();
    }

    void AppendTextLine(int window, std::string_view line) override {
        TextWindow* w = text(window);
        if (!w || w->closing) return;   // a closed log drops lines
        // Every line is appended; only the repaint is throttled, so skipped lines appear with the
        // next paint.
        w->appendPlainText(qs(line));
        using Clock = std::chrono::steady_clock;
        const Clock::time_point now = Clock::now();
        // On the first call lastLogPaint_ is the clock's epoch and the pause is zero, so the first
        // line always paints.
        if (now - lastLogPaint_ < logPaintPause_) return;
        w->repaint();
        lastLogPaint_ = Clock::now();
        // If a paint took 10 ms, the next pause is max(100 ms, 40 x 10 ms) = 400 ms, so painting
        // takes about 10 of every 410 ms, under 3%.
        logPaintPause_ = std::max<Clock::duration>(LOG_PAINT_PAUSE, (lastLogPaint_ - now) * LOG_PAINT_SHARE);
    }
    void SetTextWindowFont(int window, int points) override {
        TextWindow* w = text(window);
        if (!w) return;
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(points);
        w->setFont(font);
    }
    bool PrintTextWindow(int window, std::string_view title) override {
        TextWindow* w = text(window);
        if (!w) return false;
        // A new printer on each call, independent of the one kept for hardcopies; a cancelled
        // print dialog returns false.
        QPrinter printer;
        printer.setDocName(qs(title));
        QPrintDialog dialog(&printer, w);
        if (dialog.exec() != QDialog::Accepted) return false;
        w->print(&printer);
        return true;
    }
    SavedText SaveTextWindow(int window, std::string_view directory,
                             const std::function<bool(const std::string&)>& mayWrite) override {
        TextWindow* w = text(window);
        if (!w) return {};
        // An empty directory starts the file dialog in the current working directory.
        const QString start = directory.empty() ? QDir::currentPath() : qs(directory);
        SavedText saved;
        saved.name = QFileDialog::getSaveFileName(w, QString(), start).toStdString();
        // A cancelled dialog leaves the name empty and error unset, as does a name the mayWrite
        // callback refuses. The text is written whole with a final newline, and WriteWholeFile's
        // result becomes the error.
        if (!saved.name.empty() && (!mayWrite || mayWrite(saved.name)))
            saved.error = WriteWholeFile(saved.name, (w->toPlainText() + '\n').toStdString());
        return saved;
    }

    int MessageBox(BoxKind kind, std::string_view title, std::string_view message) override {
        // The lines every back end shows: a long file name is broken, not cut
        // off at the box's edge.
        const std::vector<std::string> lines = BoxTextLines(message);
        // The broken lines are joined with newlines into one plain-text message.
        std::string shown;
        for (size_t i = 0; i < lines.size(); ++i) shown += (i == 0 ? "" : "\n") + lines[i];
        QMessageBox box(kind == BoxKind::Ok ? QMessageBox::Information : QMessageBox::Question,
                        qs(title), qs(shown), QMessageBox::NoButton, main_);
        box.setTextFormat(Qt::PlainText);
        // The lines stand as broken; the label breaks none again. The box
        // itself turns word wrapping on for text wider than about 500 pixels,
        // so the label is also made as wide as its longest line: wrapped at
        // that width, it breaks no line the program did not break.
        if (auto* label = box.findChild<QLabel*>("qt_msgbox_label")) {
            label->setWordWrap(false);
            const QFontMetrics metrics(label->font());
            int longest = 0;
            for (const std::string& line : lines) longest = std::max(longest, metrics.horizontalAdvance(qs(line)));
            const int frame = label->contentsMargins().left() + label->contentsMargins().right() + 2 * label->margin();
            // The width is capped at the screen's width less 160 pixels, so a very long line still
            // lets the box fit on the screen.
            label->setMinimumWidth(std::min(longest + frame + 4, ScreenWidth() - 160));
        }
        if (kind == BoxKind::Ok) {
            box.setStandardButtons(QMessageBox::Ok);
        } else {
            QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
            if (kind == BoxKind::YesNoCancel) buttons |= QMessageBox::Cancel;
            box.setStandardButtons(buttons);
            // YesNoDefaultNo puts the default on No, every other question on Yes. Only YesNoCancel
            // makes Escape press Cancel.
            box.setDefaultButton(kind == BoxKind::YesNoDefaultNo ? QMessageBox::No : QMessageBox::Yes);
            if (kind == BoxKind::YesNoCancel) box.setEscapeButton(QMessageBox::Cancel);
        }
        if (boxShownHook()) {
            const std::string shownTitle(title), shownText(message);
            // A zero-delay timer fires once box.exec() has started its event loop, so the hook
            // sees the box shown. BOX_YES presses Ok when the box has it, otherwise Yes; BOX_NO
            // presses No; any other answer presses Cancel, and a box with no such button is
            // rejected.
            QTimer::singleShot(0, &box, [&box, shownTitle, shownText] {
                const int answer = boxShownHook()(shownTitle, shownText);
                const QMessageBox::StandardButton pressed = answer == BOX_YES
                                                                ? (box.button(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes)
                                                            : answer == BOX_NO ? QMessageBox::No
                                                                               : QMessageBox::Cancel;
                if (QAbstractButton* b = box.button(pressed)) b->click();
                else box.reject();
            });
        }
        box.exec();
        // An Ok box always answers BOX_YES, however it was closed.
        if (kind == BoxKind::Ok) return BOX_YES;
        if (box.clickedButton() == box.button(QMessageBox::Yes)) return BOX_YES;
        // In a Yes/No box everything but Yes, the close box included, answers BOX_NO; in a
        // Yes/No/Cancel box everything but Yes and No answers BOX_CANCEL.
        if (kind == BoxKind::YesNoCancel && box.clickedButton() != box.button(QMessageBox::No))
            return BOX_CANCEL;   // Cancel, Escape or the close box
        return BOX_NO;
    }

    bool SelectFile(FileDialogKind kind, std::string_view title, std::string_view filter,
                    std::string& path) override {
        // DialogStartPath takes the caller's path and falls back to the current directory; path is
        // only overwritten when a file is chosen.
        const QString initial = qs(DialogStartPath(path, QDir::currentPath().toStdString()));
        QString name = kind == FileDialogKind::Open
                           ? QFileDialog::getOpenFileName(main_, qs(title), initial, qtFilter(filter))
                           : QFileDialog::getSaveFileName(main_, qs(title), initial, qtFilter(filter));
        if (name.isEmpty()) return false;
        path = name.toStdString();
        return true;
    }
    bool SelectDirectory(std::string_view title, std::string& path) override {
        QString name = QFileDialog::getExistingDirectory(main_, qs(title), qs(path));
        if (name.isEmpty()) return false;
        path = name.toStdString();
        return true;
    }
    bool SelectColour(int& colour) override {
        // The dialog starts at black; a cancelled dialog gives an invalid colour, and colour is
        // left as it was.
        QColor c = QColorDialog::getColor(Qt::black, main_);
        if (!c.isValid()) return false;
        colour = c.red() + 256 * c.green() + 65536 * c.blue();
        return true;
    }

    int OpenDialog(int templateId, DialogMode mode) override {
        DialogTemplate layout;
        std::string error;
        if (!LoadDialogResource(templateId, layout, error)) {
            qWarning("%s", error.c_str());
            // -1 is returned for a template that cannot be loaded; the reason goes to Qt's warning
            // log.
            return -1;
        }
        int handle = nextHandle_++;
        // The dialog is built but not shown; WaitDialogMessage or QtShowDialog shows it.
        auto* d = new TemplateDialog(layout, main_);
        d->handle = handle;
        d->setModal(mode == DialogMode::Modal);
        dialogs_[handle] = d;
        return handle;
    }
    bool SetDialogField(int dialog, int field, std::string_view value) override {
        TemplateDialog* d = this->dialog(dialog);
        return d && d->SetField(field, value);
    }
    bool DialogField(int dialog, int field, std::string& value) override {
        TemplateDialog* d = this->dialog(dialog);
        return d && d->Field(field, value);
    }
    void SetDialogFieldEnabled(int dialog, int field, bool enabled) override {
        if (TemplateDialog* d = this->dialog(dialog)) d->SetFieldEnabled(field, enabled);
    }
    bool DialogFieldEnabled(int dialog, int field) override {
        TemplateDialog* d = this->dialog(dialog);
        return d && d->FieldEnabled(field);
    }
    int GridRowCount(int dialog, int grid) override {
        TemplateDialog* d = this->dialog(dialog);
        QTableWidget* t = d ? d->Grid(grid) : nullptr;
        return t ? t->rowCount() : 0;
    }
    bool SetGridCell(int dialog, int grid, int row, int column, std::string_view value) override {
        TemplateDialog* d = this->dialog(dialog);
        return d && d->SetCell(grid, row, column, value);
    }
    bool GridCell(int dialog, int grid, int row, int column, std::string& value) override {
        TemplateDialog* d = this->dialog(dialog);
        return d && d->Cell(grid, row, column, value);
    }
    void SetGridRows(int dialog, int grid, int rows) override {
        TemplateDialog* d = this->dialog(dialog);
        if (d) d->SetRows(grid, rows);
    }
    int GridCurrentRow(int dialog, int grid) override {
        TemplateDialog* d = this->dialog(dialog);
        QTableWidget* t = d ? d->Grid(grid) : nullptr;
        // Converts Qt's 0-based row to the kit's 1-based one; no current row, or no grid, gives
        // -1.
        return t && t->currentRow() >= 0 ? t->currentRow() + 1 : -1;
    }
    void SetGridRowColours(int dialog, int grid, int row, int foreground, int background) override {
        TemplateDialog* d = this->dialog(dialog);
        QTableWidget* t = d ? d->Grid(grid) : nullptr;
        if (!t || row < 1 || row > t->rowCount()) return;
        // The same colour packing as toQColor.
        auto colour = [](int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
        for (int column = 1; column <= t->columnCount(); ++column) {
            // Item makes any missing cell, so empty cells of the row are coloured too.
            QTableWidgetItem* item = d->Item(grid, row, column);
            item->setForeground(colour(foreground));
            item->setBackground(colour(background));
        }
    }
    // Shows the dialog centred over the main window the first time, then runs
    // the Qt event loop until one of its buttons or its close box is used.
    Message WaitDialogMessage(int dialog) override {
        TemplateDialog* d = this->dialog(dialog);
        // An unknown handle answers with a close request, so a caller's loop that waits for
        // closing ends.
        if (!d) return Message{MSG_CLOSE_REQUEST, dialog};
        if (!d->waited) {
            d->waited = true;
            ShowDialog(d);
            if (dialogWaitHook()) dialogWaitHook()(dialog);
        }
        // Events of every window are handled while waiting, but main window messages stay in the
        // backend queue for NextMessage.
        while (d->queue.empty())
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        Message m = d->queue.front();
        d->queue.pop_front();
        return m;
    }
    const DialogTemplate* DialogLayout(int dialog) override {
        TemplateDialog* d = this->dialog(dialog);
        return d ? &d->Template() : nullptr;
    }
    void PlaceDialogBesideDrawing(int dialog) override {
        if (TemplateDialog* d = this->dialog(dialog)) d->besideDrawing = true;
    }
    // Shows the dialog centred over the main window, or beside its drawing:
    // right of the window where the screen has room, else over the right
    // edge of the drawing; kept on the screen.
    void ShowDialog(TemplateDialog* d) {
        // Sized before its rectangle is used, so the centring below uses the final size.
        d->adjustSize();
        QWidget* over = main_ ? static_cast<QWidget*>(main_) : nullptr;
        QRect area = over ? over->geometry() : QGuiApplication::primaryScreen()->geometry();
        QPoint at = area.center() - d->rect().center();
        if (d->besideDrawing && over) {
            const QRect drawn = drawing_ ? QRect(drawing_->mapToGlobal(QPoint(0, 0)), drawing_->size()) : area;
            const QRect frame = over->frameGeometry();
            // Without a screen, the rightmost free column is taken as just wide enough for the
            // dialog, so the dialog then goes outside the window.
            const int free = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry().right()
                                                              : frame.right() + d->width();
            const int outside = frame.right() + 1 + DIALOG_GAP;
            // With the frame's right edge at 999, the dialog would start at 1004. A frame 300 wide
            // ends at 1304, within a screen whose right edge is 1919, so it goes there; otherwise
            // it covers the drawing's right edge, 4 pixels in, at the drawing's top.
            at = QPoint(outside + d->frameGeometry().width() <= free ? outside : drawn.right() - d->width() - DIALOG_GAP,
                        drawn.top());
        }
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect free = screen->availableGeometry();
            // The max keeps the upper limit from falling below the lower one for a dialog larger
            // than the screen, as std::clamp requires; such a dialog is pinned to the screen's
            // top-left corner.
            at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() - d->width())));
            at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() - d->height())));
        }
        d->move(at);
        d->show();
        // Events are handled once, so the dialog is laid out and painted before the caller goes
        // on.
        QApplication::processEvents();
    }
    void CloseDialog(int dialog) override {
        auto it = dialogs_.find(dialog);
        if (it == dialogs_.end()) return;
        it->second->hide();
        // Deletion waits for the event loop, while the handle is removed at once, so later calls
        // with it find no dialog.
        it->second->deleteLater();
        dialogs_.erase(it);
    }
    TemplateDialog* dialog(int handle) {
        auto it = dialogs_.find(handle);
        return it == dialogs_.end() ? nullptr : it->second;
    }

    Message NextMessage() override {
        for (;;) {
            while (!queue.empty()) {
                Message m = queue.front();
                queue.pop_front();
                // Messages whose type the base class has disabled are discarded, not kept for
                // later.
                if (IsMessageTypeEnabled(m.type)) return m;
            }
            // Blocks until Qt has at least one event, then handles all pending events, which may
            // post new messages.
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }

    void DrawingAreaPixels(int& width, int& height) override {
        QRectF r = drawing_ ? drawing_->areaRect() : QRectF();
        // Fractional sizes are truncated to whole pixels.
        width = static_cast<int>(r.width());
        height = static_cast<int>(r.height());
    }

    void ClientAreaPixels(int& width, int& height) override {
        width = drawing_ ? drawing_->width() : 0;
        height = drawing_ ? drawing_->height() : 0;
    }

    RgbImage RenderDrawing() override {
        int width = 0, height = 0;
        ClientAreaPixels(width, height);
        RgbImage image(width, height);
        if (width <= 0 || height <= 0) return image;
        // Painted onto white, as the screen widget is, so an exported image matches the window.
        QImage raster(width, height, QImage::Format_RGB888);
        raster.fill(Qt::white);
        {
            QPainter painter(&raster);
            PaintDisplayList(painter, Drawing(), QSizeF(width, height));
        }
        for (int y = 0; y < height; ++y) {
            const uchar* row = raster.constScanLine(y);
            // Copied row by row because QImage pads each scan line to a multiple of 4 bytes while
            // the kit image is packed: 101 pixels take 303 bytes but a 304-byte scan line.
            std::copy(row, row + 3 * width, image.pixels.begin() + static_cast<size_t>(y) * width * 3);
        }
        return image;
    }

    bool HardcopyOptionsDialog() override {
        // The printer is kept, so the choices made here hold for later PrintPage calls.
        if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer_.get(), main_);
        return dialog.exec() == QDialog::Accepted;
    }

    // The band follows the mouse in the drawing area; the release ends it and
    // is taken, any other message ends it and stays queued.
    RubberBandEnd TrackRubberBand(float x, float y) override {
        RubberBandEnd end{x, y, MSG_NONE};
        if (!drawing_) return end;
        QRubberBand band(QRubberBand::Rectangle, drawing_);
        // The rectangle keeps its starting corner fixed at the pressed point and follows the mouse
        // with its opposite corner.
        const QPoint origin = drawing_->fromUnits(x, y);
        band.setGeometry(QRect(origin, QSize()));
        band.show();
        for (;;) {
            while (!queue.empty()) {
                Message m = queue.front();
                // Moves are consumed and update both the band and the reported end point.
                if (m.type == MSG_MOUSE_MOVE) {
                    queue.pop_front();
                    end.x = m.x;
                    end.y = m.y;
                    band.setGeometry(QRect(origin, drawing_->fromUnits(m.x, m.y)).normalized());
                    continue;
                }
                // Any other message ends tracking. Only a mouse up is removed and its position
                // taken; the rest stay at the front of the queue for NextMessage.
                end.endType = m.type;
                if (m.type == MSG_MOUSE_UP) {
                    queue.pop_front();
                    end.x = m.x;
                    end.y = m.y;
                }
                // The band lives on the stack, so returning removes it from the drawing.
                return end;
            }
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }

    void SetCursorShape(int shape) override {
        // Shape 0 is the arrow; any other value gives the cross.
        if (drawing_) drawing_->setCursor(shape == 0 ? Qt::ArrowCursor : Qt::CrossCursor);
    }

    bool StartProgram(const std::vector<std::string>& argv) override {
        if (argv.empty()) return false;
        QStringList arguments;
        // argv[0] names the program and the rest are its arguments; the started program is not
        // tracked any further.
        for (size_t i = 1; i < argv.size(); ++i) arguments << QString::fromStdString(argv[i]);
        return QProcess::startDetached(QString::fromStdString(argv[0]), arguments);
    }

    // A child of this process, so its exit status can be collected; nothing
    // stops it when the program ends (it then goes on under init).
    bool StartWatchedProgram(const std::vector<std::string>& argv) override {
        if (argv.empty()) return false;
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawnp searches PATH for argv[0] and passes this process's environment. The last
        // argument is remembered as the file reported when the program ends.
        if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
        watched_.push_back({pid, argv.back()});
        if (!watchTimer_) {
            watchTimer_ = std::make_unique<QTimer>();
            QObject::connect(watchTimer_.get(), &QTimer::timeout, [this] { collectEndedPrograms(); });
        }
        // One timer polls every watched program; it is restarted on each new start and stops once
        // none is left.
        watchTimer_->start(WATCH_INTERVAL_MS);
        return true;
    }

    MainWindow* mainWindow() { return main_; }
    DrawingWidget* drawingWidget() { return drawing_; }
    TextWindow* text(int window) {
        auto it = textWindows_.find(window);
        return it == textWindows_.end() ? nullptr : it->second;
    }

protected:
    void DrawingChanged() override {
        // Schedules a repaint for the event loop rather than painting at once.
        if (drawing_) drawing_->update();
    }

    // The page's drawing area fills the printer's printable area.
    bool PrintPage(const DisplayList& page, std::string_view name) override {
        if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setDocName(qs(name));
        QPainter painter;
        if (!painter.begin(printer_.get())) return false;
        // The page keeps its proportions within the printable area.
        QSizeF paper = printer_->pageLayout().paintRectPixels(printer_->resolution()).size();
        QSizeF size(PAGE_WIDTH_MM, PAGE_HEIGHT_MM);
        // The 180 x 254 mm page is scaled to the largest size that fits. Printable area 4800 x
        // 6600 pixels: the height limits it, 6600 / 254 = 25.98 pixels per mm, giving about 4677 x
        // 6600, drawn from the painter's origin.
        size.scale(paper, Qt::KeepAspectRatio);
        PaintDisplayList(painter, page, size);
        // The result of end() is returned, so a failed print job reports false.
        return painter.end();
    }

private:
    static QSize screen() {
        QScreen* s = QGuiApplication::primaryScreen();
        // Without a screen, sizes fall back to 1280 x 1024.
        return s ? s->size() : QSize(1280, 1024);
    }

    static void closeText(TextWindow* w) {
        w->closing = true;
        w->close();
    }

    QAction* action(int id) {
        auto it = menu_.find(id);
        return it == menu_.end() ? nullptr : it->second.action;
    }

    // True when the item and every popup above it are enabled.
    bool reachable(int id) {
        // Walks up through parent ids until an id is not in the map. If item 105 sits in popup 100
        // and popup 100 is greyed, item 105 is unreachable even though its own action is enabled.
        for (auto it = menu_.find(id); it != menu_.end(); it = menu_.find(it->second.parent))
            if (!it->second.action->isEnabled()) return false;
        return true;
    }

    void addEntries(QMenu* into, const MenuNode& node) {
        for (const MenuNode& child : node.children) {
            switch (child.kind) {
            case MenuNode::Kind::Separator:
                into->addSeparator();
                break;
            case MenuNode::Kind::Popup: {
                QMenu* sub = into->addMenu(menuText(child.caption));
                // A popup is entered under its own id with its containing node's id as parent, so
                // reachable can climb through nested popups.
                menu_[child.id] = {sub->menuAction(), node.id};
                addEntries(sub, child);
                break;
            }
            case MenuNode::Kind::Item: {
                QAction* a = into->addAction(menuText(child.caption));
                int id = child.id;
                menu_[id] = {a, node.id};
                // Triggering an item posts its command to the backend queue; greyed actions do not
                // trigger.
                QObject::connect(a, &QAction::triggered, [id] { post({MSG_MENU, MAIN_WINDOW, id}); });
                break;
            }
            }
        }
    }

    void buildMenu(int menuId) {
        MenuNode root;
        std::string error;
        // A menu that cannot be loaded leaves the window without a menu bar or accelerators, and
        // the reason goes to Qt's warning log.
        if (!LoadMenuResource(menuId, root, error)) {
            qWarning("%s", error.c_str());
            return;
        }
        for (const MenuNode& popup : root.children) {
            QMenu* m = main_->menuBar()->addMenu(menuText(popup.caption));
            menu_[popup.id] = {m->menuAction(), menuId};
            addEntries(m, popup);
        }
        std::vector<Accelerator> keys;
        // Accelerators share the menu's resource id and are only loaded once the menu has loaded.
        if (!LoadAcceleratorResource(menuId, keys, error)) {
            qWarning("%s", error.c_str());
            return;
        }
        for (const Accelerator& key : keys) {
            auto* shortcut = new QShortcut(QKeySequence(qs(key.key)), main_);
            int id = key.command;
            // A greyed item's key gives no command; the program is told it was pressed.
            QObject::connect(shortcut, &QShortcut::activated, [this, id] {
                // Reachability is checked when the key is pressed, so a command under a greyed
                // popup sends MSG_GREYED_KEY even if its own item is enabled.
                post({reachable(id) ? MSG_MENU : MSG_GREYED_KEY, MAIN_WINDOW, id});
            });
        }
    }

    // A run, a synthesis or a table blocks the event loop; the log window and
    // the status bar paint themselves as their texts change, and no other
    // event is handled meanwhile. The log pauses at least LOG_PAINT_PAUSE
    // between paints, and LOG_PAINT_SHARE times as long as its last paint
    // took, so painting costs a long run a few per cent at most.
    static constexpr std::chrono::milliseconds LOG_PAINT_PAUSE{100};
    static constexpr int LOG_PAINT_SHARE = 40;
    std::chrono::steady_clock::time_point lastLogPaint_;
    std::chrono::steady_clock::duration logPaintPause_{};

    static constexpr int DIALOG_GAP = 4;   // pixels between a dialog and the drawing beside it
    MainWindow* main_ = nullptr;
    bool mainOpen_ = false;
    DrawingWidget* drawing_ = nullptr;
    std::vector<QLabel*> statusParts_;
    // Watched programs not yet ended: process id and the file they were given.
    struct WatchedProgram {
        pid_t pid;
        std::string file;
    };
    static constexpr int WATCH_INTERVAL_MS = 250;
    std::vector<WatchedProgram> watched_;
    std::unique_ptr<QTimer> watchTimer_;

    void collectEndedPrograms() {
        for (auto it = watched_.begin(); it != watched_.end();) {
            int status = 0;
            const pid_t done = ::waitpid(it->pid, &status, WNOHANG);
            if (done == 0) {
                ++it;
                continue;
            }
            Message ended{MSG_PROGRAM_ENDED, MAIN_WINDOW};
            // waitpid returns 0 while the child runs, which keeps it watched. An error reports 0,
            // a normal exit its status, and a signal 128 plus the signal number, so SIGKILL (9)
            // reports 137.
            ended.value = done < 0               ? 0
                          : WIFEXITED(status)   ? WEXITSTATUS(status)
                          : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                : 0;
            ended.text = it->file;
            post(ended);
            // Each ended child is collected and dropped from the list, so it is reported once.
            it = watched_.erase(it);
        }
        if (watched_.empty()) watchTimer_->stop();
    }

    std::map<int, TextWindow*> textWindows_;
    std::map<int, MenuEntry> menu_;
    std::map<int, TemplateDialog*> dialogs_;
    int nextHandle_ = 1;
    // Kept across calls so the settings of HardcopyOptionsDialog apply to PrintPage.
    std::unique_ptr<QPrinter> printer_;   // the printer chosen in the hardcopy options
};

void post(const Message& message) {
    // Messages posted while no backend is installed are dropped.
    if (active) active->queue.push_back(message);
}

}  // namespace

struct QtSession::Impl {
    std::unique_ptr<QApplication> application;
};

QtSession::QtSession(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
    // The QApplication must exist before any widget is made, so it is created before the backend
    // is installed.
    impl_->application = std::make_unique<QApplication>(argc, argv);
    // Qt has set the C library to the user's locale; the program reads and
    // writes its numbers with a decimal point whatever that locale's mark is.
    std::setlocale(LC_NUMERIC, "C");
    // Closing every window does not end Qt's event loop; the program ends when it chooses.
    QApplication::setQuitOnLastWindowClosed(false);
    Install(std::make_unique<QtBackend>());
}

QtSession::~QtSession() {
    // The backend goes first, while the application still exists, so its windows are destroyed
    // under a live QApplication.
    Install(nullptr);   // the windows go while Qt still runs
    impl_->application.reset();
}

// Lets code outside this file add messages to the main window queue as if Qt had produced them.
void QtPostMessage(const Message& message) { post(message); }

std::vector<std::string> QtMenuBarCaptions() {
    std::vector<std::string> captions;
    // The texts of the menu bar's top-level menus, with the key separator already turned into
    // tabs; empty without a main window.
    if (!active || !active->mainWindow()) return captions;
    for (QAction* a : active->mainWindow()->menuBar()->actions())
        captions.push_back(a->text().toStdString());
    return captions;
}

std::string QtWindowTitle(int window) {
    // A closed or hidden window gives an empty title.
    if (!active || !active->IsWindowOpen(window)) return {};
    QWidget* w = window == MAIN_WINDOW ? static_cast<QWidget*>(active->mainWindow())
                                       : active->text(window);
    return w && w->isVisible() ? w->windowTitle().toStdString() : std::string();
}

bool QtPressCloseBox(int window) {
    if (!active) return false;
    QWidget* w = window == MAIN_WINDOW ? static_cast<QWidget*>(active->mainWindow()) : active->text(window);
    if (!w) return false;
    // Goes through the window's closeEvent, so unless the program is closing it, this posts a
    // close request, as the user's click would.
    w->close();
    return true;
}

bool QtPressAccelerator(const std::string& key) {
    if (!active || !active->mainWindow()) return false;
    for (QShortcut* shortcut : active->mainWindow()->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(qs(key))) {
            // Emitting the signal runs the same handler as a key press, reachable check included.
            Q_EMIT shortcut->activated();
            return true;
        }
    return false;
}

std::string QtTextWindowText(int window) {
    TextWindow* w = active ? active->text(window) : nullptr;
    return w ? w->toPlainText().toStdString() : std::string();
}

bool QtGrabMainWindow(const std::string& pngPath) {
    if (!active || !active->mainWindow()) return false;
    // Pending events are handled first, so the grab shows the latest paint.
    QApplication::processEvents();
    return active->mainWindow()->grab().save(QString::fromStdString(pngPath), "PNG");
}

void QtWhenDialogWaits(std::function<void(int dialog)> hook) { dialogWaitHook() = std::move(hook); }

void QtWhenBoxShows(std::function<int(const std::string& title, const std::string& text)> hook) {
    boxShownHook() = std::move(hook);
}

bool QtGrabShownBox(const std::string& pngPath) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return false;
    QApplication::processEvents();
    return box->grab().save(QString::fromStdString(pngPath), "PNG");
}

std::string QtShownBoxText() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box ? box->text().toStdString() : std::string();
}

int QtShownBoxWidth() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return 0;
    QApplication::processEvents();
    return box->width();
}

int QtShownBoxRenderedLines() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    auto* label = box ? box->findChild<QLabel*>("qt_msgbox_label") : nullptr;
    if (!label) return 0;
    QApplication::processEvents();
    // The label as drawn: a line is a band of pixel rows holding ink, set off
    // from the next by rows of the background alone.
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull()) return 0;
    // The top-left pixel is taken as the background; a pixel whose grey differs from it by more
    // than 64 counts as ink.
    const int background = qGray(image.pixel(0, 0));
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x) ink = std::abs(int(row[x]) - background) > 64;
        // Counts starts of ink bands: ink rows 3 to 14, blank rows, then ink rows 19 to 30 make 2
        // lines.
        if (ink && !inBand) ++bands;
        inBand = ink;
    }
    return bands;
}

std::string QtDialogTitle(int dialog) {
    TemplateDialog* d = active ? active->dialog(dialog) : nullptr;
    // Empty unless the dialog exists and is shown.
    return d && d->isVisible() ? d->windowTitle().toStdString() : std::string();
}

std::string QtDialogText(int dialog, int field) {
    TemplateDialog* d = active ? active->dialog(dialog) : nullptr;
    std::string value;
    // An unknown dialog or field leaves the value empty.
    if (d) d->Field(field, value);
    return value;
}

bool QtGrabDialog(int dialog, const std::string& pngPath) {
    TemplateDialog* d = active ? active->dialog(dialog) : nullptr;
    if (!d) return false;
    QApplication::processEvents();
    return d->grab().save(QString::fromStdString(pngPath), "PNG");
}

bool QtShowDialog(int dialog) {
    TemplateDialog* d = active ? active->dialog(dialog) : nullptr;
    if (!d) return false;
    // Shown the same way as on the first wait, but without setting the waited flag or calling the
    // wait hook.
    active->ShowDialog(d);
    return true;
}

std::vector<QtDialogWidget> QtDialogWidgets(int dialog) {
    std::vector<QtDialogWidget> widgets;
    TemplateDialog* d = active ? active->dialog(dialog) : nullptr;
    if (!d) return widgets;
    QApplication::processEvents();
    for (const TemplateDialog::PlacedWidget& p : d->Placed()) {
        // Controls in the scrolled content are placed relative to the content widget; the closing
        // row is placed relative to the dialog and flagged as outside the content.
        const bool inContent = d->Content()->isAncestorOf(p.widget);
        const QPoint at = p.widget->mapTo(inContent ? d->Content() : static_cast<QWidget*>(d), QPoint(0, 0));
        widgets.push_back({p.control, p.caption, !inContent, at.x(), at.y(), p.widget->width(),
                           p.widget->height()});
    }
    return widgets;
}

bool QtButtonShownAtCentre(int dialog, int button) {
    TemplateDialog* d = active ? active->dialog(dialog) : nullptr;
    QPushButton* b = d ? d->Button(button) : nullptr;
    if (!b || !b->isVisible()) return false;
    // A button in the scrolled content is scrolled into view first; it counts as shown when the
    // widget at its centre is the button itself, so a covered or clipped button fails.
    if (d->Content()->isAncestorOf(b)) d->Scroll()->ensureWidgetVisible(b);
    QApplication::processEvents();
    return d->childAt(b->mapTo(d, b->rect().center())) == b;
}

bool QtGridCellIsCheckBox(int dialog, int grid, int row, int column) {
    TemplateDialog* d = active ? active->dialog(dialog) : nullptr;
    QTableWidget* t = d ? d->Grid(grid) : nullptr;
    QTableWidgetItem* item = t ? t->item(row - 1, column - 1) : nullptr;
    // True only for a cell Item made as a check box: user-checkable, not editable, and holding a
    // check state.
    return item && (item->flags() & Qt::ItemIsUserCheckable) && !(item->flags() & Qt::ItemIsEditable) &&
           item->data(Qt::CheckStateRole).isValid();
}

bool QtGridCellShowsWholeText(int dialog, int grid, int row, int column) {
    TemplateDialog* d = active ? active->dialog(dialog) : nullptr;
    QTableWidget* t = d ? d->Grid(grid) : nullptr;
    QTableWidgetItem* item = t ? t->item(row - 1, column - 1) : nullptr;
    if (!item) return false;
    QApplication::processEvents();
    const int left = t->columnViewportPosition(column - 1), width = t->columnWidth(column - 1);
    // The text must be narrower than its column, and the column must lie wholly within the visible
    // part of the table.
    return QFontMetrics(item->font()).horizontalAdvance(item->text()) < width && left >= 0 &&
           left + width <= t->viewport()->width();
}

bool QtClickDialogButton(int dialog, int button) {
    TemplateDialog* d = active ? active->dialog(dialog) : nullptr;
    QPushButton* b = d ? d->Button(button) : nullptr;
    if (!b) return false;
    // click() emits clicked, so the dialog queues the same MSG_PUSH_BUTTON as a real press.
    b->click();
    return true;
}

int QtDrawingPixel(float x, float y) {
    if (!active || !active->drawingWidget()) return -1;
    QApplication::processEvents();
    DrawingWidget* d = active->drawingWidget();
    QImage image = d->grab().toImage();
    // The grab is in device pixels, so widget coordinates are scaled by the image's device pixel
    // ratio.
    QPointF p = d->toPixels(x, y) * image.devicePixelRatio();
    QPoint at(static_cast<int>(p.x()), static_cast<int>(p.y()));
    if (!image.rect().contains(at)) return -1;
    QColor c = image.pixelColor(at);
    // Packed like the kit's colours; a point outside the grab gives -1.
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

}  // namespace korvane::kit
