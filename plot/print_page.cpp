// The start of a plot's frame on screen or on a page.
#include "plot/print_page.hpp"

#include "app/base/shell_state.hpp"
#include "plot/pen_layer.hpp"

namespace korvane {

void StartPlotFrame(PlotState& p) {
    InitPlot();
    p.plotScaleX = p.plotScaleY = 1.0f;
    if (p.printMode == 1) {
        RotateUserUnits(PRINT_ROTATION);
        p.plotScaleX = p.plotScaleY = PRINT_SCALE;
    }
    p.frameWidth = 850.0f * p.plotScaleX;
    p.frameHeight = 650.0f * p.plotScaleY;
    p.plotOriginX = 100.0f * p.plotScaleX;
    if (p.printMode == 1) {
        p.plotOriginY = PRINT_ORIGIN_Y;
        p.frameWidth *= PRINT_WIDTH_FACTOR;
        p.frameHeight *= PRINT_HEIGHT_FACTOR;
    }
}

}  // namespace korvane
