// The Rietveld plot, drawn in the order of its layers.
#include "plot/pattern_plot.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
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
constexpr float DATE_LENGTH = 18;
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

}  // namespace

void DrawPatternPlot() {
    PlotState& p = plotState();
    const PlotPatternArrays& a = plotPatternArrays();
    if (p.viewPointCount < 2 || !a.IsAllocated()) return;

    // Reset and geometry.
    InitPlot();
    p.plotScaleX = p.plotScaleY = 1.0f;
    if (p.printMode == 1) {
        RotateUserUnits(PRINT_ROTATION);
        p.plotScaleX = p.plotScaleY = PRINT_SCALE;
    }
    const float s = p.plotScaleX, h = 15.0f * s, t = 10.0f * s;
    p.frameWidth = 850.0f * p.plotScaleX;
    p.frameHeight = 650.0f * p.plotScaleY;
    p.plotOriginX = 100.0f * p.plotScaleX;
    p.plotOriginY = 300.0f * p.plotScaleY;
    if (p.printMode == 1) {
        p.plotOriginY = PRINT_ORIGIN_Y;
        p.frameWidth *= PRINT_WIDTH_FACTOR;
        p.frameHeight *= PRINT_HEIGHT_FACTOR;
    }
    ShiftOrigin(p.plotOriginX, p.plotOriginY);
    const float W = p.frameWidth, H = p.frameHeight;

    // Requested range.
    float L = 0.0f, R = 0.0f;
    if (p.zoomTwoThetaTo - p.zoomTwoThetaFrom > ZOOM_MIN_STEPS * p.twoThetaStep &&
        p.zoomCountsTo - p.zoomCountsFrom > ZOOM_MIN_COUNTS) {
        L = p.zoomTwoThetaFrom;
        R = p.zoomTwoThetaTo;
    } else if (p.viewTwoThetaLow == 0.0f && p.viewTwoThetaHigh == 0.0f) {
        L = p.twoThetaFirst;
        R = p.twoThetaLast;
    } else {
        L = p.viewTwoThetaLow;
        R = p.viewTwoThetaHigh;
    }

    // Points in view.
    WorkArrays& w = work();
    const int loaded = std::clamp(p.loadedPointCount, 0, MAX_LOADED_POINTS);
    int skipped = 0, n = 0;
    for (int i = 0; i < loaded; ++i) {
        const float x = a.patternTwoTheta[size_t(i)];
        if (x < L) {
            ++skipped;
            continue;
        }
        if (x > R) break;
        w.twoTheta[size_t(n)] = x;
        w.observed[size_t(n)] = a.patternObserved[size_t(i)];
        w.calculated[size_t(n)] = a.patternCalculated[size_t(i)];
        w.difference[size_t(n)] = a.patternObserved[size_t(i)] - a.patternCalculated[size_t(i)];
        w.background[size_t(n)] = a.patternBackground[size_t(i)];
        ++n;
    }
    p.viewPointCount = n;
    if (n < 1) return;   // nothing in view: nothing to scale

    // Scales.
    ScaleData(w.observed, n, H);
    float yMin = w.observed[size_t(n)];
    const float yMax = w.observed[size_t(n) + 2];
    ScaleData(w.twoTheta, n, W);
    const float xMin = std::trunc(w.twoTheta[size_t(n)] + 0.001f);
    const float xMax = std::trunc(w.twoTheta[size_t(n) + 2] + 0.999f);
    const float xFactor = W / (xMax - xMin);
    ScaleData(w.background, n, H);
    const float bMin = w.background[size_t(n)];
    const float d = yMax > 0.0f ? std::max(1.0f, std::pow(10.0f, std::trunc(std::log10(yMax)) - 1.0f)) : 1.0f;
    while (yMin > bMin) {
        yMin -= d;
        if (yMin <= 0.0f) break;
    }
    const float yFactor = H / (yMax - yMin);
    auto setSlots = [n](std::vector<float>& v, float a0, float a1, float a2) {
        v[size_t(n)] = a0;
        v[size_t(n) + 1] = a1;
        v[size_t(n) + 2] = a2;
    };
    setSlots(w.twoTheta, xMin, xFactor, xMax);
    setSlots(w.observed, yMin, yFactor, yMax);
    setSlots(w.calculated, yMin, yFactor, yMax);
    setSlots(w.difference, 0.0f, yFactor, 0.0f);
    setSlots(w.background, yMin, yFactor, 0.0f);

    // The view for the mouse.
    p.viewTwoThetaLow = xMin;
    p.viewTwoThetaHigh = xMax;
    p.viewCountsLow = yMin;
    p.viewCountsHigh = yMax;
    p.twoThetaPerUnit = (xMax - xMin) / W;
    p.countsPerUnit = (yMax - yMin) / H;
    p.tickTolerance = (xMax - xMin) * 0.2f / 100.0f;

    // Frame and axes.
    SetPen(1, 1, colour(COLOUR_FRAME));
    DrawRectangle(0.0f, -H / 3.0f, W, H + H / 3.0f, 0.0f);
    ShiftOrigin(0.0f, -H / 3.0f);
    DrawTwoThetaAxis(W, xMin, xMax, xFactor, t, h, "2|q");
    ShiftOrigin(0.0f, H / 3.0f);
    DrawAxis(H, yMin, yMax, yFactor, t, h, -270.0f, "Counts");
    DrawSymbolText(-1.5f * t, -H / 6.0f, "0", h, 90.0f, 2);

    // Curves.
    const int options = p.curveOptions;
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
    if (phases > 1) {
        setSlots(w.phase, yMin, yFactor, yMax);
        for (int ph = 1; ph <= phases; ++ph) {
            if (p.phaseCurveFlags[size_t(ph - 1)] != 1) continue;
            for (int k = 0; k < n; ++k)
                w.phase[size_t(k)] = plotPatternArrays().Phase(skipped + k, ph - 1) +
                                     a.patternBackground[size_t(skipped + k)];
            SetPen((2 * ph) / 6 + 1, 1, colour(COLOUR_FIRST_PHASE - 1 + ph));
            DrawCurve(w.twoTheta, w.phase, n);
        }
    }

    // Bragg ticks.
    if (bitOn(options, BIT_TICKS) && p.tickCount > 0) drawTicks(xMin, xMax, xFactor);

    // Texts.
    SetPen(1, 1, colour(COLOUR_FRAME));
    DrawSymbolText(W - h, H - h, trimmed(projectFiles().baseName), 1.2f * h, 0.0f, 5);
    SetPen(1, 1, TEXT_COLOUR);
    int justification = 6;
    DrawKitText(W / 2.0f, -H / 3.0f - 10.0f * h, FormatDateTime(static_cast<int>(DATE_LENGTH)), justification);
    justification = 6;
    DrawKitText(W / 2.0f, -H / 3.0f - 13.0f * h, agreementLine(p), justification);
}

}  // namespace korvane
