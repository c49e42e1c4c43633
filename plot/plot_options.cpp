// The Plot options command and its dialog: curves, phases and colours of the
// pattern plot.
#include <array>
#include <string>

#include "app/base/fixed_format.hpp"
#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"
#include "plot/plot_commands.hpp"
#include "plot/redraw.hpp"

namespace korvane {
namespace {

constexpr int DIALOG_PLOT_OPTIONS = 111;
constexpr int CHECK_RAW_DATA = 1141;
constexpr int CHECK_DIFFERENCE = 1142;
constexpr int CHECK_BACKGROUND = 1143;
constexpr int CHECK_BRAGG = 1144;
constexpr int CHECK_SUM = 1145;          // phase p has check box CHECK_SUM + p
constexpr int BUTTON_FIRST_COLOUR = 1386;
constexpr int BUTTON_LAST_COLOUR = 1400;
constexpr int BUTTON_SUM_COLOUR = 1390;  // phase p has colour button BUTTON_SUM_COLOUR + p
constexpr int EDITED_COLOURS = 15;
// plotColours entries (1-based) of the colour buttons 1386..1400 in order.
constexpr std::array<int, EDITED_COLOURS> BUTTON_COLOUR_ENTRY = {16, 4, 1, 2, 3, 6, 7, 8, 9, 10,
                                                                 11, 12, 13, 14, 15};

// A curve check box and its bit; the ticked bits add up to curveOptions.
struct CurveBox {
    int check, bit;
};
constexpr std::array<CurveBox, 5> CURVE_BOXES = {{{CHECK_RAW_DATA, 1}, {CHECK_SUM, 2},
                                                  {CHECK_DIFFERENCE, 4}, {CHECK_BACKGROUND, 8},
                                                  {CHECK_BRAGG, 16}}};

// Bits 1..8 are read by remainder: 13 ticks 1, 4 and 8, since 13 % 2 = 1, 13 % 8 = 5 and 13 % 16 =
// 13 reach their bits but 13 % 4 = 1 does not; any value from 16 ticks bit 16.
bool ticked(int options, int bit) { return bit == 16 ? options >= 16 : options % (2 * bit) >= bit; }

// JOBT into the job controls, the defaults without one; false (reported)
// when it cannot be read.
bool readJobControls() {
    JobControls& j = jobControls();
    const RecordRead read = ReadRecord("JOBT", "(8i5)", j.jobCode, j.profileCode, j.phaseCount, j.backgroundType,
                                       j.excludedRegionCount, j.scatteringSetCount, j.weightingType, j.refineEvery);
    // Only a missing record takes the defaults below; any result other than Read or Missing
    // returns false.
    if (read != RecordRead::Missing) return read == RecordRead::Read;
    j.jobCode = 0; j.profileCode = 1; j.phaseCount = 1; j.backgroundType = -1;
    j.excludedRegionCount = 0; j.scatteringSetCount = 0; j.weightingType = 0; j.refineEvery = 1;
    return true;
}

}  // namespace

void ShowPlotOptionsDialog() {
    UiRequest& ui = uiRequest();
    PlotState& p = plotState();
    ui.dialogExitCode = 0;
    std::array<int, EDITED_COLOURS> colours{};
    // Edited in a copy so Cancel leaves plotColours as they were; button 1386 edits entry 16, 1388
    // entry 1.
    for (int i = 0; i < EDITED_COLOURS; ++i) colours[size_t(i)] = p.plotColours[size_t(BUTTON_COLOUR_ENTRY[size_t(i)] - 1)];

    kit::Backend& kit = kit::backend();
    const int dialog = kit.OpenDialog(DIALOG_PLOT_OPTIONS, kit::DialogMode::Modal);
    // A dialog that fails to open leaves dialogExitCode 0, which callers read as Cancel.
    if (dialog < 0) return;
    for (const CurveBox& box : CURVE_BOXES)
        kit.SetDialogField(dialog, box.check, ticked(p.curveOptions, box.bit) ? "1" : "0");
    const int phaseCount = jobControls().phaseCount;
    std::array<bool, MAX_PHASES> enabled{};
    for (int ph = 1; ph <= MAX_PHASES; ++ph) {
        // Phase boxes are offered only with two or more phases and only up to phaseCount; the
        // others show unticked and cannot be changed.
        enabled[size_t(ph - 1)] = ph <= phaseCount && phaseCount >= 2;
        const bool on = enabled[size_t(ph - 1)] && p.phaseCurveFlags[size_t(ph - 1)] >= 1;
        kit.SetDialogField(dialog, CHECK_SUM + ph, on ? "1" : "0");
        if (!enabled[size_t(ph - 1)]) {
            kit.SetDialogFieldEnabled(dialog, CHECK_SUM + ph, false);
            kit.SetDialogFieldEnabled(dialog, BUTTON_SUM_COLOUR + ph, false);
        }
    }

    int chosen = 0;   // the colour dialog starts from the last colour chosen here
    for (bool open = true; open;) {
        const kit::Message m = kit.NextDialogMessage(dialog);
        if (m.type == kit::MSG_CLOSE_REQUEST) break;   // closed with its close box: as Cancel
        // Field changes are not tracked; the ticks are read from the dialog after OK.
        if (m.type != kit::MSG_PUSH_BUTTON) continue;
        if (m.value == kit::DIALOG_CANCEL) {
            ui.dialogExitCode = 0;
            open = false;
        } else if (m.value == kit::DIALOG_OK) {
            ui.dialogExitCode = 1;
            open = false;
        } else if (m.value >= BUTTON_FIRST_COLOUR && m.value <= BUTTON_LAST_COLOUR) {
            // The button's offset from 1386 indexes the copy in BUTTON_COLOUR_ENTRY order; a
            // cancelled choice changes nothing.
            if (kit.SelectColour(chosen)) colours[size_t(m.value - BUTTON_FIRST_COLOUR)] = chosen;
        }
    }

    if (ui.dialogExitCode == 1) {
        auto isTicked = [&](int field) {
            std::string value;
            return kit.DialogField(dialog, field, value) && value == "1";
        };
        // Rebuilt from the boxes alone: raw data and background ticked give 1 + 8 = 9.
        p.curveOptions = 0;
        for (const CurveBox& box : CURVE_BOXES)
            if (isTicked(box.check)) p.curveOptions += box.bit;
        for (int ph = 1; ph <= MAX_PHASES; ++ph)
            if (enabled[size_t(ph - 1)]) p.phaseCurveFlags[size_t(ph - 1)] = isTicked(CHECK_SUM + ph) ? 1 : 0;
        for (int i = 0; i < EDITED_COLOURS; ++i)
            p.plotColours[size_t(BUTTON_COLOUR_ENTRY[size_t(i)] - 1)] = colours[size_t(i)];
    }
    kit.CloseDialog(dialog);
}

void EditPlotOptions() {
    // A result below 1 counts as failure to load the working copy.
    if (LoadProjectRecords(TrimRight(projectFiles().workingCopyFile)) < 1) {
        WriteLogLine(" Error opening project file ");
        return;
    }
    const bool read = readJobControls();
    // Freed before the dialog opens, whether JOBT was read or not.
    FreeProjectRecords();
    if (!read) return;
    ShowPlotOptionsDialog();
    if (uiRequest().dialogExitCode == 1) {
        // Set before the redraw; RedrawPlot(0) keeps the current zoom.
        plotState().reloadPlotData = 1;
        RedrawPlot(0);
    }
}

}  // namespace korvane
