// The plot redraw dispatcher.
#include "plot/redraw.hpp"

#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "kit/kit.hpp"
#include "plot/pattern_plot.hpp"
#include "plot/peak_width_plot.hpp"
#include "plot/pen_layer.hpp"

namespace korvane {
namespace {

constexpr int PATTERN_PLOT = 1;
constexpr int PEAK_WIDTH_PLOT = 2;
constexpr int FOURIER_MAP = 3;

FourierMapDrawer fourierMapDrawer = nullptr;

}  // namespace

kit::Message NextDialogMessageRedrawing(int dialog) {
    for (;;) {
        kit::Message m = kit::backend().NextDialogMessage(dialog);
        if (m.type != kit::MSG_EXPOSE) return m;
        // The zoom is kept, so the plot behind the dialog comes back as it was, and the loop waits
        // for the next message.
        RedrawPlot(0);
    }
}

void InstallFourierMapDrawer(FourierMapDrawer drawer) { fourierMapDrawer = drawer; }

void RedrawPlot(int resetZoom) {
    // With no project path nothing is drawn and the zoom fields are left alone.
    if (TrimmedLength(projectFiles().projectPath) == 0) return;
    PlotState& p = plotState();
    // Type 0 or below returns before the zoom reset, so resetZoom has no effect then.
    if (p.plotType <= 0) return;
    kit::Backend& kit = kit::backend();
    kit.SelectWindow(shellState().mainWindow);
    if (resetZoom == 1) {
        p.viewTwoThetaLow = p.viewTwoThetaHigh = 0.0f;
        p.zoomTwoThetaFrom = p.zoomTwoThetaTo = 0.0f;
        p.viewCountsLow = p.viewCountsHigh = 0.0f;
        p.zoomCountsFrom = p.zoomCountsTo = 0.0f;
    }
    // A type above 3 still has its zoom cleared, but the area is not cleared.
    if (p.plotType < PATTERN_PLOT || p.plotType > FOURIER_MAP) return;
    RotateUserUnits(0);   // each plot turns the units itself for a page
    // Each drawer starts on an empty area.
    kit.ClearArea();
    switch (p.plotType) {
    case PATTERN_PLOT: DrawPatternPlot(); break;
    case PEAK_WIDTH_PLOT: DrawPeakWidthPlot(); break;
    default:
        if (fourierMapDrawer) fourierMapDrawer();
        break;
    }
}

}  // namespace korvane
