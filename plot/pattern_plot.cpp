// The Rietveld plot, drawn in the order of its layers.
#include "plot/pattern_plot.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/number_text.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "plot/axes.hpp"
#include "plot/pattern_arrays.hpp"
#include "plot/pen_layer.hpp"
#include "plot/print_page.hpp"
#include "plot/stroke_font.hpp"

namespace korvane {
namespace {

// plotColours entries (1-based as the colour table numbers them).
constexpr int COLOUR_BACKGROUND = 1;
constexpr int COLOUR_TICKS = 2;
constexpr int COLOUR_SUM = 3;
constexpr int COLOUR_DIFFERENCE = 4;
constexpr int COLOUR_FRAME = 5;
constexpr int COLOUR_FIRST_PHASE = 6;
constexpr int COLOUR_OBSERVED = 16;
constexpr int TEXT_COLOUR = 0;

constexpr int BIT_OBSERVED = 1, BIT_SUM = 2, BIT_DIFFERENCE = 4, BIT_BACKGROUND = 8, BIT_TICKS = 16;
constexpr int DATE_LENGTH = 18;          // date and hours and minutes
constexpr float ZOOM_MIN_STEPS = 10.0f;     // a zoom box must be wider than this many steps
constexpr float ZOOM_MIN_COUNTS = 5.0f;     // and higher than this many counts
constexpr float TICK_ROWS_HEIGHT = 20.0f;   // all tick rows together, screen units
constexpr float TICK_TOP = -0.1f;

// The points in view and the curve being drawn, each with room for the scale slots.
struct WorkArrays {
    std::vector<float> twoTheta, observed, calculated, difference, background, phase;
    WorkArrays() {
        for (auto* v : {&twoTheta, &observed, &calculated, &difference, &background, &phase})
            v->assign(MAX_POINTS + SCALE_SLOTS, 0.0f);
    }
};

WorkArrays& work() {
    static WorkArrays w;
    return w;
}

bool bitOn(int options, int bit) {
    if (bit == BIT_TICKS) return options >= BIT_TICKS;
    return options % (2 * bit) >= bit;
}

int colour(int entry) { return plotState().plotColours[size_t(entry - 1)]; }

std::string trimmed(std::string_view text) { return std::string(TrimRight(text)); }

std::string agreementLine(const PlotState& p) {
    std::string first = "Rp =" + FormatReal(p.rpValue, 6, 2) + " Rwp =" + FormatReal(p.rwpValue, 6, 2) +
                        " GOF =" + FormatReal(p.gofValue, 6, 2) + "  RB =" + FormatReal(p.braggRValue, 6, 2);
    std::string second = FormatInteger(p.refinedParameterCount, 4, 1) + " prm." +
                         FormatInteger(p.loadedPointCount, 7, 1) + " obs.";
    return trimmed(first) + trimmed(second);
}

void drawTicks(float xMin, float xMax, float xFactor) {
    const PlotState& p = plotState();
    const PlotPatternArrays& a = plotPatternArrays();
    const float g = TICK_ROWS_HEIGHT * p.plotScaleX / static_cast<float>(std::max(p.tickRowCount, 1));
    SetPen(1, 1, colour(COLOUR_TICKS));
    float offset = 0.0f, top = TICK_TOP;
    const int count = std::clamp(p.tickCount, 0, MAX_PLOT_TICKS);
    for (int k = 0; k < count; ++k) {
        float twoTheta = a.braggPosition[size_t(k)] - offset;
        if (twoTheta >= TICK_ROW_OFFSET) {
            offset += TICK_ROW_OFFSET;
            top -= g;
            twoTheta -= TICK_ROW_OFFSET;
        }
        if (twoTheta < xMin || twoTheta > xMax) continue;
        float length = g;
        DrawVector((twoTheta - xMin) * xFactor, top, length, -90.0f);
    }
}

// The frame's size and place on screen or on a page.
void setGeometry(PlotState& p) {
    StartPlotFrame(p);
    if (p.printMode != 1) p.plotOriginY = 300.0f * p.plotScaleY;
    ShiftOrigin(p.plotOriginX, p.plotOriginY);
}

// The two-theta range asked for: a zoom box big enough, else the whole
// pattern when no view is set, else the current view.
std::pair<float, float> requestedRange(const PlotState& p) {
    if (p.zoomTwoThetaTo - p.zoomTwoThetaFrom > ZOOM_MIN_STEPS * p.twoThetaStep &&
        p.zoomCountsTo - p.zoomCountsFrom > ZOOM_MIN_COUNTS)
        return {p.zoomTwoThetaFrom, p.zoomTwoThetaTo};
    if (p.viewTwoThetaLow == 0.0f && p.viewTwoThetaHigh == 0.0f) return {p.twoThetaFirst, p.twoThetaLast};
    return {p.viewTwoThetaLow, p.viewTwoThetaHigh};
}

// Copies the points within [low, high] into the work arrays; returns their
// number, and in skipped the number of points before them.
int collectPointsInView(float low, float high, int& skipped) {
    const PlotPatternArrays& a = plotPatternArrays();
    WorkArrays& w = work();
    const int loaded = std::clamp(plotState().loadedPointCount, 0, MAX_LOADED_POINTS);
    int n = 0;
    skipped = 0;
    for (size_t i = 0; i < size_t(loaded); ++i) {
        const float x = a.patternTwoTheta[i];
        if (x < low) {
            ++skipped;
            continue;
        }
        if (x > high) break;
        const size_t k = size_t(n++);
        w.twoTheta[k] = x;
        w.observed[k] = a.patternObserved[i];
        w.calculated[k] = a.patternCalculated[i];
        w.difference[k] = a.patternObserved[i] - a.patternCalculated[i];
        w.background[k] = a.patternBackground[i];
    }
    return n;
}

struct Scales {
    float xMin, xMax, xFactor, yMin, yMax, yFactor;
};

void setSlots(std::vector<float>& v, int n, float minimum, float factor, float maximum) {
    v[size_t(n)] = minimum;
    v[size_t(n) + 1] = factor;
    v[size_t(n) + 2] = maximum;
}

// Whole degrees across, the observed counts' range up, lowered by decades
// until the background fits; the scale slots of every work array.
Scales computeScales(int n, float width, float height) {
    WorkArrays& w = work();
    Scales c{};
    ScaleData(w.observed, n, height);
    c.yMin = w.observed[size_t(n)];
    c.yMax = w.observed[size_t(n) + 2];
    ScaleData(w.twoTheta, n, width);
    c.xMin = std::trunc(w.twoTheta[size_t(n)] + 0.001f);
    c.xMax = std::trunc(w.twoTheta[size_t(n) + 2] + 0.999f);
    c.xFactor = width / (c.xMax - c.xMin);
    ScaleData(w.background, n, height);
    const float backgroundMin = w.background[size_t(n)];
    // Without a positive maximum there is no decade: steps of 1.
    const float decade =
        c.yMax > 0.0f ? std::max(1.0f, std::pow(10.0f, std::trunc(std::log10(c.yMax)) - 1.0f)) : 1.0f;
    while (c.yMin > backgroundMin) {
        c.yMin -= decade;
        if (c.yMin <= 0.0f) break;
    }
    c.yFactor = height / (c.yMax - c.yMin);
    setSlots(w.twoTheta, n, c.xMin, c.xFactor, c.xMax);
    setSlots(w.observed, n, c.yMin, c.yFactor, c.yMax);
    setSlots(w.calculated, n, c.yMin, c.yFactor, c.yMax);
    setSlots(w.difference, n, 0.0f, c.yFactor, 0.0f);
    setSlots(w.background, n, c.yMin, c.yFactor, 0.0f);
    setSlots(w.phase, n, c.yMin, c.yFactor, c.yMax);
    return c;
}

void leaveViewForTheMouse(PlotState& p, const Scales& c) {
    p.viewTwoThetaLow = c.xMin;
    p.viewTwoThetaHigh = c.xMax;
    p.viewCountsLow = c.yMin;
    p.viewCountsHigh = c.yMax;
    p.twoThetaPerUnit = (c.xMax - c.xMin) / p.frameWidth;
    p.countsPerUnit = (c.yMax - c.yMin) / p.frameHeight;
    p.tickTolerance = (c.xMax - c.xMin) * 0.2f / 100.0f;
}

// The frame round the plot and the difference band below it, both axes and
// the band's zero mark.
void drawFrameAndAxes(float W, float H, float h, float t, const Scales& c) {
    SetPen(1, 1, colour(COLOUR_FRAME));
    DrawRectangle(0.0f, -H / 3.0f, W, H + H / 3.0f, 0.0f);
    ShiftOrigin(0.0f, -H / 3.0f);
    DrawTwoThetaAxis(W, c.xMin, c.xMax, c.xFactor, t, h, "2|q");
    ShiftOrigin(0.0f, H / 3.0f);
    DrawAxis(H, c.yMin, c.yMax, c.yFactor, t, h, -270.0f, "Counts");
    DrawSymbolText(-1.5f * t, -H / 6.0f, "0", h, 90.0f, 2);
}

void drawCurves(int options, int n, int skipped, float W, float H) {
    WorkArrays& w = work();
    if (bitOn(options, BIT_OBSERVED)) {
        SetPen(1, 1, colour(COLOUR_OBSERVED));
        DrawCurve(w.twoTheta, w.observed, n);
    }
    if (bitOn(options, BIT_SUM)) {
        SetPen(1, 1, colour(COLOUR_SUM));
        DrawCurve(w.twoTheta, w.calculated, n);
    }
    if (bitOn(options, BIT_DIFFERENCE)) {
        ShiftOrigin(0.0f, -H / 6.0f);
        SetPen(1, 1, colour(COLOUR_DIFFERENCE));
        DrawCurve(w.twoTheta, w.difference, n);
        SetPen(1, 1, colour(COLOUR_FRAME));
        MoveTo(W, 0.0f);
        DrawTo(0.0f, 0.0f);
        ShiftOrigin(0.0f, H / 6.0f);
    }
    if (bitOn(options, BIT_BACKGROUND)) {
        SetPen(2, 1, colour(COLOUR_BACKGROUND));
        DrawCurve(w.twoTheta, w.background, n);
    }
    const int phases = std::min(jobControls().phaseCount, MAX_PHASES);
    if (phases <= 1) return;
    PlotPatternArrays& a = plotPatternArrays();
    for (int ph = 1; ph <= phases; ++ph) {
        if (plotState().phaseCurveFlags[size_t(ph - 1)] != 1) continue;
        for (int k = 0; k < n; ++k)
            w.phase[size_t(k)] = a.Phase(skipped + k, ph - 1) + a.patternBackground[size_t(skipped + k)];
        SetPen((2 * ph) / 6 + 1, 1, colour(COLOUR_FIRST_PHASE - 1 + ph));
        DrawCurve(w.twoTheta, w.phase, n);
    }
}

// The project name in the frame's top right corner; the date and the
// agreement values centred below the band.
void drawTexts(const PlotState& p, float W, float H, float h) {
    SetPen(1, 1, colour(COLOUR_FRAME));
    DrawSymbolText(W - h, H - h, trimmed(projectFiles().baseName), 1.2f * h, 0.0f, 5);
    SetPen(1, 1, TEXT_COLOUR);
    int justification = 6;
    DrawKitText(W / 2.0f, -H / 3.0f - 10.0f * h, FormatDateTime(DATE_LENGTH), justification);
    justification = 6;
    DrawKitText(W / 2.0f, -H / 3.0f - 13.0f * h, agreementLine(p), justification);
}

}  // namespace

void DrawPatternPlot() {
    PlotState& p = plotState();
    if (p.viewPointCount < 2 || !plotPatternArrays().IsAllocated()) return;
    setGeometry(p);
    const float h = 15.0f * p.plotScaleX, t = 10.0f * p.plotScaleX;
    const float W = p.frameWidth, H = p.frameHeight;

    const auto [low, high] = requestedRange(p);
    int skipped = 0;
    const int n = collectPointsInView(low, high, skipped);
    p.viewPointCount = n;
    if (n < 1) return;   // nothing in view: nothing to scale

    const Scales c = computeScales(n, W, H);
    leaveViewForTheMouse(p, c);
    drawFrameAndAxes(W, H, h, t, c);
    drawCurves(p.curveOptions, n, skipped, W, H);
    if (bitOn(p.curveOptions, BIT_TICKS) && p.tickCount > 0) drawTicks(c.xMin, c.xMax, c.xFactor);
    drawTexts(p, W, H, h);
}

}  // namespace korvane
