// Loading the Fourier map and the map navigator.
#include "fourier/fourier_map.hpp"

#include <algorithm>

#include "app/base/command_outputs.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_read.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "fourier/map_section.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"
#include "plot/print_page.hpp"
#include "plot/redraw.hpp"

namespace korvane {
namespace {

// The three projection radio fields are RADIO_X + 0..2; selectedProjection turns field RADIO_X + p
// into projection p + 1.
constexpr int RADIO_X = 1420;   // 1420..1422: projections 1..3
constexpr int BUTTON_NEXT = 1423;
constexpr int BUTTON_PREVIOUS = 1424;
constexpr int BUTTON_PRINT = 1425;
// While printing, the user units are 180 across by 254 up; printSection switches back to the
// square PLOT_AREA_UNITS afterwards.
constexpr float PAGE_UNITS_ACROSS = 180.0f;
constexpr float PAGE_UNITS_UP = 254.0f;
constexpr int TITLE_LENGTH = 10;

constexpr const char* READ_ERROR = "Error reading Fourier plot file";

// Reads the sections after the title line into view; false on a read failure
// or a grid beyond the view's capacity (logged).
bool readSections(int slot, FourierMapView& view) {
    // The extremes start at -1000 and 1000 and are only widened by the values read. A map whose
    // values all lie above 1000 therefore keeps valueMin at 1000.
    view.valueMax = -1000;
    view.valueMin = 1000;
    int sections = 0;
    for (;;) {
        float sectionValue = 0, rmax = 0;
        if (fixed::readSlot(slot, "(2F10.5)", sectionValue, rmax) != fixed::READ_OK) {
            WriteLogLine(READ_ERROR);
            return false;
        }
        // A negative section value ends the map and counts as success. If the first header is
        // already negative, no section is stored and gridCount keeps whatever it held before.
        if (sectionValue < 0.0f) return true;
        ++sections;
        // Only the first section's header is followed by the grid line of nine reals and three
        // counts. Entries 0, 2 and 4 give the x, y and z minima, and entries 6..8 give the steps.
        if (sections == 1) {
            std::array<float, 9> grid{};
            if (fixed::readSlot(slot, "(9F10.4,3I5)", grid, view.gridCount) != fixed::READ_OK) {
                WriteLogLine(READ_ERROR);
                return false;
            }
            for (int a = 0; a < 3; ++a) {
                view.gridMinimum[a] = grid[2 * a];
                view.gridStep[a] = grid[6 + a];
            }
            // For example, rmax 2.5 gives a valueScale of 0.0025 density per stored unit.
            view.valueScale = rmax / 1000.0f;
            // Each count must lie in 1..MAX_MAP_GRID_POINTS, because value() indexes a fixed cube
            // of that edge without checking.
            for (int n : view.gridCount)
                if (n < 1 || n > MAX_MAP_GRID_POINTS) {
                    WriteLogLine("Fourier plot file refused: more than 28 grid points along an axis");
                    return false;
                }
        }
        if (sections > MAX_MAP_GRID_POINTS) {
            WriteLogLine("Fourier plot file refused: more than 28 sections");
            return false;
        }
        // Each section is ny rows of nx I4 values, read with a layout built to fit; nx 12 gives
        // "(12I4)".
        const int nx = view.gridCount[0], ny = view.gridCount[1];
        const std::string rowLayout = "(" + std::to_string(nx) + "I4)";
        std::vector<int> row(nx);
        for (int j = 1; j <= ny; ++j) {
            if (fixed::readSlot(slot, rowLayout, row) != fixed::READ_OK) {
                WriteLogLine(READ_ERROR);
                return false;
            }
            for (int i = 1; i <= nx; ++i) {
                view.value(i, j, sections) = row[i - 1];
                view.valueMax = std::max(view.valueMax, row[i - 1]);
                view.valueMin = std::min(view.valueMin, row[i - 1]);
            }
        }
    }
}

// Returns 0 when no radio field reads "1".
int selectedProjection(kit::Backend& kit, int dialog) {
    std::string text;
    for (int p = 0; p < 3; ++p)
        if (kit.DialogField(dialog, RADIO_X + p, text) && TrimRight(text) == "1") return p + 1;
    return 0;
}

void useUnits(float across, float up) {
    kit::Backend& kit = kit::backend();
    kit.SetDrawingArea(0.0f, 0.0f, 1.0f, 1.0f);
    kit.SetUserUnits(0.0f, 0.0f, across, up);
}

// printMode is 1 only for the hardcopy. EndHardcopy runs even when the options dialog is refused,
// and the screen units and mode are restored before the final redraw.
void printSection() {
    kit::Backend& kit = kit::backend();
    PlotState& plot = plotState();
    plot.printMode = 1;                                                             // 1
    useUnits(PAGE_UNITS_ACROSS, PAGE_UNITS_UP);
    if (kit.HardcopyOptionsDialog()) {                                              // 2, 3
        kit.BeginHardcopy(kit::HardcopyDevice::Printer, TrimRight(projectFiles().baseName));
        RedrawPlot(0);
    }
    kit.EndHardcopy();                                                              // 4
    useUnits(PLOT_AREA_UNITS, PLOT_AREA_UNITS);
    plot.printMode = 0;
    RedrawPlot(0);
}

}  // namespace

FourierMapView& fourierMapView() {
    static FourierMapView view;
    return view;
}

// Everything is read into the copy `loaded`, and view is replaced only at the end, so any failure
// leaves the shown map untouched.
void ReadFourierPlotFile() {
    FourierMapView& view = fourierMapView();
    const std::string name = OpenProjectOutputName(CommandOutput::FourierMap);   // 1
    int slot = 0;
    std::string why;
    const OutputOpened opened = OpenOutputToRead(ReadOutput::FourierMap, name, slot, why);
    if (opened == OutputOpened::OtherKind) {   // the map shown stays as it was
        WriteLogLine(why);
        return;
    }
    if (opened != OutputOpened::Opened) {
        WriteLogLine("Error opening plotfile ");
        return;
    }
    SlotGuard guard(slot);
    FourierMapView loaded = view;                                                   // 2
    int extra = 0;
    // The first line holds a count and the six cell values that go into mapCell.
    if (fixed::readSlot(slot, "(I5,6F10.5)", extra, loaded.mapCell) != fixed::READ_OK) {
        WriteLogLine(READ_ERROR);
        return;
    }
    std::string title;                                                              // 3
    ReadSlotLine(slot, title);
    // The title is padded with blanks or cut to exactly 10 characters.
    title.resize(TITLE_LENGTH, ' ');
    loaded.mapTitle = title;
    // The copy needs the full zeroed cube even when the shared view's array has been freed
    // (ShowFourierPlotDialog empties it on close).
    if (loaded.mapValues.size() != size_t(MAX_MAP_GRID_POINTS * MAX_MAP_GRID_POINTS * MAX_MAP_GRID_POINTS))
        loaded.mapValues.assign(MAX_MAP_GRID_POINTS * MAX_MAP_GRID_POINTS * MAX_MAP_GRID_POINTS, 0);
    if (!readSections(slot, loaded)) return;                                        // 4-8
    // A successful load always starts at projection 1, section 1.
    loaded.projection = 1;                                                          // 9
    loaded.section = 1;
    view = std::move(loaded);
}

void ShowFourierPlotDialog() {
    FourierMapView& view = fourierMapView();
    kit::Backend& kit = kit::backend();
    PlotState& plot = plotState();
    InstallFourierMapDrawer(DrawFourierMap);
    // The cube is allocated before the load, so a failed load still leaves a zeroed map to draw.
    view.mapValues.assign(MAX_MAP_GRID_POINTS * MAX_MAP_GRID_POINTS * MAX_MAP_GRID_POINTS, 0);   // 1
    ReadFourierPlotFile();
    // A negative dialog number skips the navigator, but the cube is still freed and mouse-move
    // messages are restored below.
    const int dialog = kit.OpenDialog(DIALOG_FOURIER_PLOT, kit::DialogMode::SemiModal);   // 2
    if (dialog >= 0) {
        kit.PlaceDialogBesideDrawing(dialog);   // the section stays in view
        const int shown = (view.projection >= 1 && view.projection <= 3) ? view.projection : 1;
        for (int p = 1; p <= 3; ++p) kit.SetDialogField(dialog, RADIO_X + p - 1, p == shown ? "1" : "0");
        int projectionShown = shown;
        // Each pass selects plot type 3 and redraws before waiting, so a change made by the
        // previous message is on screen at once.
        for (;;) {                                                                  // 3
            plot.plotType = 3;
            RedrawPlot(0);
            kit::Message m = kit.NextDialogMessage(dialog);
            if (m.type == kit::MSG_CLOSE_REQUEST) break;
            // A projection chosen: by its field-change message, or found changed since the last message.
            const bool radioMessage = m.type == kit::MSG_FIELD_CHANGED && m.value >= RADIO_X && m.value < RADIO_X + 3;
            // The second source catches a radio change that arrived without its own message.
            // projectionShown holds the last projection applied, so an unchanged selection does
            // not reset the section.
            const int chosen = radioMessage ? m.value - RADIO_X + 1 : selectedProjection(kit, dialog);
            if (chosen != 0 && (radioMessage || chosen != projectionShown)) {
                projectionShown = chosen;
                view.projection = chosen;
                view.section = 1;
            }
            if (m.type != kit::MSG_PUSH_BUTTON) continue;
            if (m.value == kit::DIALOG_CANCEL) break;
            // last is the grid count along the projection axis. With gridCount {12, 20, 8} and
            // projection 2, last is 20: Next from 20 wraps to 1, and Previous from 1 wraps to 20.
            const int last = view.gridCount[std::clamp(view.projection, 1, 3) - 1];
            if (m.value == BUTTON_PRINT) printSection();
            if (m.value == BUTTON_NEXT) view.section = view.section + 1 > last ? 1 : view.section + 1;
            if (m.value == BUTTON_PREVIOUS) view.section = view.section - 1 < 1 ? last : view.section - 1;
        }
        kit.CloseDialog(dialog);                                                    // 4
    }
    // The cube is freed once the navigator closes, and the normal plot type comes back.
    view.mapValues = {};
    kit::EnableMessageType(kit::MSG_MOUSE_MOVE, true);
    plot.plotType = 1;
    RedrawPlot(0);
}

}  // namespace korvane
