// Mouse readout, rubber-band zoom and arrow-key pan and zoom. Drawing units
// become data units through the frame origin and the data per unit that the
// last pattern drawing left in PlotState.
#include "app/mouse_zoom.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "kit/kit.hpp"
#include "plot/pattern_arrays.hpp"
#include "plot/redraw.hpp"

namespace korvane {
namespace {

constexpr const char* READOUT_LAYOUT = "(A,F7.2,A,F10.0)";
constexpr const char* READOUT_LAYOUT_LABEL = "(A,F7.2,A,F10.0,3X,A11)";
constexpr int ARROW_CURSOR = 0;
constexpr int PATTERN_PLOT = 1;   // plotType of the pattern plot

// A label as its 11-character field holds it, blank-padded on the right.
std::string label(const std::string& text) {
    std::string field = text.substr(0, TICK_LABEL_LENGTH);
    field.resize(TICK_LABEL_LENGTH, ' ');
    return field;
}

float toTwoTheta(float x) {
    const PlotState& p = plotState();
    return (x - p.plotOriginX) * p.twoThetaPerUnit + p.viewTwoThetaLow;
}

float toIntensity(float y) {
    const PlotState& p = plotState();
    return (y - p.plotOriginY) * p.countsPerUnit + p.viewCountsLow;
}

// The readout holds inside the shown two-theta range and from a third of the
// intensity range below the frame up to its top.
bool insideReadout(float t, float i) {
    const PlotState& p = plotState();
    float low = p.viewCountsLow - (p.viewCountsHigh - p.viewCountsLow) / 3.0f;
    return t >= p.viewTwoThetaLow && t <= p.viewTwoThetaHigh && i >= low && i <= p.viewCountsHigh;
}

void showReadout(float x, float y) {
    float t = toTwoTheta(x), i = toIntensity(y);
    if (!insideReadout(t, i)) return;
    SetStatusBarText(1, PlotReadoutText(t, i));
    kit::backend().SelectWindow(shellState().mainWindow);
}

// The corner of a press or a band's end, held within the shown window.
std::pair<float, float> zoomCorner(float x, float y) {
    const PlotState& p = plotState();
    return {std::clamp(toTwoTheta(x), std::min(p.viewTwoThetaLow, p.viewTwoThetaHigh),
                       std::max(p.viewTwoThetaLow, p.viewTwoThetaHigh)),
            std::clamp(toIntensity(y), std::min(p.viewCountsLow, p.viewCountsHigh),
                       std::max(p.viewCountsLow, p.viewCountsHigh))};
}

void dragRubberBand(float x, float y) {
    PlotState& p = plotState();
    kit::Backend& kit = kit::backend();
    std::tie(p.zoomTwoThetaFrom, p.zoomCountsFrom) = zoomCorner(x, y);
    kit.SetColour(RUBBER_BAND_COLOUR);
    kit::RubberBandEnd end = kit.TrackRubberBand(x, y);
    if (end.endType == kit::MSG_MOUSE_UP) {
        std::tie(p.zoomTwoThetaTo, p.zoomCountsTo) = zoomCorner(end.x, end.y);
        if (p.zoomTwoThetaFrom > p.zoomTwoThetaTo) std::swap(p.zoomTwoThetaFrom, p.zoomTwoThetaTo);
        if (p.zoomCountsFrom > p.zoomCountsTo) std::swap(p.zoomCountsFrom, p.zoomCountsTo);
    }
    kit.SetCursorShape(ARROW_CURSOR);
    kit.SetColour(PEN_BLACK);
    RedrawPlot(0);
}

}  // namespace

std::string PlotReadoutText(float twoTheta, float intensity) {
    const PlotState& p = plotState();
    const PlotPatternArrays& ticks = plotPatternArrays();
    const int count = std::clamp(p.tickCount, 0, MAX_PLOT_TICKS);
    std::string text;
    for (int k = 0; k < count && text.empty(); ++k)
        if (std::fabs(twoTheta - ticks.braggPosition[k]) < p.tickTolerance)
            text = fixed::formatLine(READOUT_LAYOUT_LABEL, "2Th", twoTheta, "  Int ", intensity,
                                     label(ticks.braggLabel[k]));
    if (text.empty()) text = fixed::formatLine(READOUT_LAYOUT, "2Th", twoTheta, "  Int ", intensity);
    if (text.size() > READOUT_LENGTH) text.resize(READOUT_LENGTH);
    return text;
}

void HandleMouseMessage(int type, int button, float x, float y) {
    // The readout and the zoom work on the pattern plot's frame only.
    if (plotState().plotType != PATTERN_PLOT) return;
    if (type == kit::MSG_MOUSE_MOVE)
        showReadout(x, y);
    else if (type == kit::MSG_MOUSE_DOWN && button == 1)
        dragRubberBand(x, y);
}

void HandleArrowKey(int key) {
    PlotState& p = plotState();
    const float low = p.viewTwoThetaLow, high = p.viewTwoThetaHigh, w = high - low;
    switch (key) {
    case kit::KEY_CURSOR_LEFT: p.viewTwoThetaHigh = low; p.viewTwoThetaLow = low - w; break;
    case kit::KEY_CURSOR_RIGHT: p.viewTwoThetaLow = high; p.viewTwoThetaHigh = high + w; break;
    case kit::KEY_CURSOR_UP: p.viewTwoThetaLow = low - 0.5f * w; p.viewTwoThetaHigh = high + 0.5f * w; break;
    case kit::KEY_CURSOR_DOWN: p.viewTwoThetaLow = low + 0.25f * w; p.viewTwoThetaHigh = high - 0.25f * w; break;
    default: return;
    }
    p.viewTwoThetaLow = std::max(p.viewTwoThetaLow, p.twoThetaFirst);
    p.viewTwoThetaHigh = std::min(p.viewTwoThetaHigh, p.twoThetaLast);
    // A pan past either end of the data shows the whole range.
    if (key == kit::KEY_CURSOR_LEFT && p.viewTwoThetaHigh <= p.twoThetaFirst)
        p.viewTwoThetaHigh = p.twoThetaLast;
    if (key == kit::KEY_CURSOR_RIGHT && p.viewTwoThetaLow >= p.twoThetaLast)
        p.viewTwoThetaLow = p.twoThetaFirst;
    p.zoomTwoThetaFrom = p.zoomTwoThetaTo = 0.0f;
    p.viewCountsLow = p.viewCountsHigh = 0.0f;
    RedrawPlot(0);
}

}  // namespace korvane
