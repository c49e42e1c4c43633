// Cutting, interpolating and framing a section of the Fourier map.
#include "fourier/map_section.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "fourier/contours.hpp"
#include "fourier/fourier_map.hpp"
#include "kit/kit.hpp"
#include "plot/axes.hpp"
#include "plot/pen_layer.hpp"
#include "plot/print_page.hpp"
#include "plot/stroke_font.hpp"

namespace korvane {
namespace {

// Levels allowed when choosing the interval from the whole map's range. The section's own range is
// later limited by MAX_CONTOUR_LEVELS instead.
constexpr int MAX_LEVELS_BEFORE_DOUBLING = 20;
// Colours are 24-bit with red in the low byte, as in ContourLevels.
constexpr int GREEN = 0x00FF00;   // zero level
constexpr int BLUE = 0xFF0000;    // positive levels
constexpr int RED = 0x0000FF;     // negative levels
constexpr int STYLE_SOLID = 1, STYLE_DOTTED = 2, STYLE_DASHED = 3;
constexpr std::array<const char*, 3> AXIS_LETTERS = {"X", "Y", "Z"};

// The level interval reduced to one significant digit.
float oneSignificantDigit(float interval) {
    // s counts the steps that lift l above 0, so the exponent is floor(log10) for any interval.
    // For 0.037, l = -1.43, -0.43, then 0.57, giving s = 2 and exponent -2. The mantissa
    // round(10^0.57) = round(3.7) = 4, so the result is 0.04. For 230 the result is 2 × 10^2 =
    // 200.
    float l = std::log10(interval);
    int s = 0;
    while (l <= 0.0f) {
        l += 1.0f;
        ++s;
    }
    const int exponent = static_cast<int>(l) - s;
    const float mantissa = std::round(std::pow(10.0f, l - std::floor(l)));
    return mantissa * std::pow(10.0f, static_cast<float>(exponent));
}

void countLevels(float scale, int maxValue, int minValue, float interval, int& positive, int& negative) {
    // Levels are counted from the scaled extremes: positive levels interval, 2 × interval and so
    // on up to the maximum, and negative levels likewise down to the minimum. A maximum below zero
    // gives no positive levels.
    positive = std::max(0, static_cast<int>(scale * static_cast<float>(maxValue) / interval));
    negative = std::max(0, static_cast<int>(-scale * static_cast<float>(minValue) / interval));
}

// The midpoint along one axis of new count n, with a(k) the value at index k.
template <class Value>
float midpoint(int k, int n, Value a) {
    // After a pass, the original points sit at odd indices, so k ± 1 and k ± 3 are originals. The
    // interior case is the cubic midpoint (-1, 9, 9, -1) / 16. Next to an edge, a quadratic
    // through three originals gives (3, 6, -1) / 8.
    if (n < 5) return (a(k - 1) + a(k + 1)) / 2.0f;   // two map points: a straight line
    if (k == 2) return (3.0f * a(1) + 6.0f * a(3) - a(5)) / 8.0f;
    if (k == n - 1) return (3.0f * a(n) + 6.0f * a(n - 2) - a(n - 4)) / 8.0f;
    return (9.0f * (a(k - 1) + a(k + 1)) - a(k - 3) - a(k + 3)) / 16.0f;
}

std::string fixedText(std::string_view layout, float value) { return fixed::formatLine(layout, value); }

void label(float x, float y, const std::string& text, float height, int justification) {
    DrawSymbolText(x, y, text, height, 0.0f, justification);
}

std::string axisNumber(float value) {
    int decimals = 3;
    return FormatAxisNumber(value, decimals, 12);
}

// The lower left corner, from the plot origin, of a frame of width w and
// height h: centred in the drawing area as far as the room aw x ah for it
// allows (which starts 5 text heights right of the origin and 2.5 below it,
// leaving the labels their space).
std::pair<float, float> centredFrame(float w, float h, float aw, float ah) {
    const MapSection& s = mapSection();
    const PenPlotState& pen = penPlotState();
    kit::Backend& kit = kit::backend();
    const kit::UserUnits& u = kit.InHardcopy() ? kit.HardcopyPage().units : kit.Drawing().units;
    const float left = 5.0f * s.textHeight, top = -2.5f * s.textHeight;
    const float root = std::sqrt(s.unitShape);
    // Centring works in plot units, with the x extent scaled by sqrt(unitShape) and the y extent
    // by 1 / sqrt(unitShape).
    const float x = 0.5f * (u.x0 + u.x1) * root - pen.originX - 0.5f * w;
    const float y = 0.5f * (u.y0 + u.y1) / root - pen.originY - 0.5f * h;
    // Each coordinate is clamped into the room. If the frame is larger than the room, the max wins
    // and the frame is pinned to the left edge or the bottom of the room.
    return {std::max(left, std::min(x, left + aw - w)), std::max(top - ah, std::min(y, top - h))};
}

}  // namespace

MapSection& mapSection() {
    static MapSection section;
    return section;
}

ContourLevels& contourLevels() {
    static ContourLevels levels;
    return levels;
}

void PrepareMapSection() {
    MapSection& s = mapSection();
    ContourLevels& levels = contourLevels();
    FourierMapView& view = fourierMapView();
    // Every call requests exactly one interpolation pass, whatever the value was before.
    s.NINTE = 1;                                                                    // 1
    s.cosAngle = view.mapCell[3 + s.sectionAxis];
    // Clamped at 0 so that a cosine a rounding error beyond ±1 cannot give the square root of a
    // negative number.
    s.sinAngle = std::sqrt(std::max(0.0f, 1.0f - s.cosAngle * s.cosAngle));

    // The first interval is a twentieth of the whole map's scaled value range.
    float interval = view.valueScale * static_cast<float>(view.valueMax - view.valueMin) / 20.0f;   // 3
    // A flat map (or none) gives no interval: one unit of the stored values serves.
    if (!(interval > 0.0f) || !std::isfinite(interval)) interval = view.valueScale > 0.0f ? view.valueScale : 1.0f;
    interval = oneSignificantDigit(interval);                                       // 4
    int positive = 0, negative = 0;                                                 // 5
    countLevels(view.valueScale, view.valueMax, view.valueMin, interval, positive, negative);
    // Doubling keeps the interval's one significant digit doubled, for example 0.04, then 0.08,
    // then 0.16.
    while (positive + negative + 1 > MAX_LEVELS_BEFORE_DOUBLING) {
        interval *= 2.0f;
        countLevels(view.valueScale, view.valueMax, view.valueMin, interval, positive, negative);
    }

    // valueMax and valueMin of the shared view are overwritten with this section's stored
    // extremes. A later call therefore starts its interval from the previous section's range.
    view.valueMax = -1000;                                                          // 6
    view.valueMin = 1000;
    const int nx = view.gridCount[0], ny = view.gridCount[1], nz = view.gridCount[2];
    const int p = std::clamp(view.projection, 1, 3);
    s.sectionCount = p == 1 ? nx : p == 2 ? ny : nz;
    // Stepping the section index past either end wraps to the other end.
    if (s.sectionIndex < 1) s.sectionIndex = s.sectionCount;
    if (s.sectionIndex > s.sectionCount) s.sectionIndex = 1;
    s.horizontalCount = p == 1 ? ny : p == 2 ? nz : nx;                            // 7
    s.verticalCount = p == 1 ? nz : p == 2 ? nx : ny;
    s.horizontalStep = view.gridStep[s.horizontalAxis];
    s.verticalStep = view.gridStep[s.verticalAxis];
    s.horizontalMinimum = view.gridMinimum[s.horizontalAxis];
    s.verticalMinimum = view.gridMinimum[s.verticalAxis];
    s.sectionCoordinate = view.gridMinimum[s.sectionAxis] +
                          static_cast<float>(s.sectionIndex - 1) * view.gridStep[s.sectionAxis];
    const int k = s.sectionIndex;
    for (int v = 1; v <= s.verticalCount; ++v)
        for (int h = 1; h <= s.horizontalCount; ++h) {
            // view.value is read as (x, y, z). Projection 1 cuts across x with y horizontal and z
            // vertical, projection 2 across y, and projection 3 across z.
            const int stored = p == 1 ? view.value(k, h, v) : p == 2 ? view.value(v, k, h) : view.value(h, v, k);
            s.value(h, v) = view.valueScale * static_cast<float>(stored);
            view.valueMax = std::max(view.valueMax, stored);
            view.valueMin = std::min(view.valueMin, stored);
        }

    countLevels(view.valueScale, view.valueMax, view.valueMin, interval, positive, negative);   // 8
    // This recounts with the section's extremes. They lie within the whole map's range, so
    // doubling here is needed only when more than 40 levels remain.
    while (positive + negative + 1 > MAX_CONTOUR_LEVELS) {   // the arrays hold 40 levels
        interval *= 2.0f;
        countLevels(view.valueScale, view.valueMax, view.valueMin, interval, positive, negative);
    }
    levels.levelInterval = interval;
    levels.levelCount = positive + negative + 1;
    int n = 0;                                                                      // 9
    // Level 0 comes first, then positive levels in ascending order, then negative levels in
    // descending order. n ends equal to levelCount.
    levels.levelValue[n] = 0.0f;
    levels.levelColour[n] = GREEN;
    levels.levelPen[n++] = STYLE_DOTTED;
    for (int i = 1; i <= positive; ++i, ++n) {
        levels.levelValue[n] = interval * static_cast<float>(i);
        levels.levelColour[n] = BLUE;
        levels.levelPen[n] = STYLE_SOLID;
    }
    for (int i = 1; i <= negative; ++i, ++n) {
        levels.levelValue[n] = -interval * static_cast<float>(i);
        levels.levelColour[n] = RED;
        levels.levelPen[n] = STYLE_DASHED;
    }
}

float InterpolateAlongRows(int i, int j) {
    MapSection& s = mapSection();
    return midpoint(i, s.horizontalCount, [&](int k) { return s.value(k, j); });
}

float InterpolateAlongColumns(int i, int j) {
    MapSection& s = mapSection();
    return midpoint(j, s.verticalCount, [&](int k) { return s.value(i, k); });
}

void InterpolateSection() {
    MapSection& s = mapSection();
    // m is at most -0.000001, so value - m + 1 is at least 1 and each logarithm is defined and
    // non-negative. For a minimum of -3, m = -3 and the minimum maps to log(1) = 0.
    float m = -0.000001f;                                                           // 1
    for (int v = 1; v <= s.verticalCount; ++v)
        for (int h = 1; h <= s.horizontalCount; ++h) m = std::min(m, s.value(h, v));
    for (int v = 1; v <= s.verticalCount; ++v)
        for (int h = 1; h <= s.horizontalCount; ++h) s.value(h, v) = std::log(s.value(h, v) - m + 1.0f);
    for (int pass = 0; pass < s.NINTE; ++pass) {                                    // 2
        const int nh = 2 * s.horizontalCount - 1, nv = 2 * s.verticalCount - 1;
        // When a doubled grid would not fit, the pass is abandoned with the counts unchanged and
        // NINTE set to 0. DrawMapFrame then scales by 2^0.
        if (nh > MAX_SECTION_POINTS || nv > MAX_SECTION_POINTS) {
            WriteLogLine("Array too small for interpolation");
            WriteLogLine("NINTE reset to 0");
            s.NINTE = 0;
            break;
        }
        // The originals are spread to odd indices from the far end first. Each target index 2h - 1
        // is at least h, so no original is overwritten before it is moved.
        for (int v = s.verticalCount; v >= 1; --v)
            for (int h = s.horizontalCount; h >= 1; --h) s.value(2 * h - 1, 2 * v - 1) = s.value(h, v);
        s.horizontalCount = nh;
        s.verticalCount = nv;
        // The order matters: even rows of odd columns first, then odd rows of even columns. The
        // centre points then average row and column midpoints that read the even-row values filled
        // by the first loop.
        for (int v = 2; v <= nv; v += 2)
            for (int h = 1; h <= nh; h += 2) s.value(h, v) = InterpolateAlongColumns(h, v);
        for (int v = 1; v <= nv; v += 2)
            for (int h = 2; h <= nh; h += 2) s.value(h, v) = InterpolateAlongRows(h, v);
        for (int v = 2; v <= nv; v += 2)
            for (int h = 2; h <= nh; h += 2)
                s.value(h, v) = (InterpolateAlongRows(h, v) + InterpolateAlongColumns(h, v)) / 2.0f;
    }
    for (int v = 1; v <= s.verticalCount; ++v)                                      // 3
        for (int h = 1; h <= s.horizontalCount; ++h) s.value(h, v) = std::exp(s.value(h, v)) + m - 1.0f;
}

void DrawMapFrame(int& error) {
    MapSection& s = mapSection();
    const FourierMapView& view = fourierMapView();
    const PlotState& plot = plotState();
    error = 0;
    s.tenthsHorizontal = 10 * (s.horizontalCount - 1);                              // 1
    s.tenthsVertical = 10 * (s.verticalCount - 1);
    // After a pass, count - 1 is twice the number of original intervals. Dividing by 2^NINTE
    // restores the true extent. For example, 10 points at step 0.05 become 19 points, and 0.05 ×
    // 18 / 2 = 0.45 cell edges.
    const float p = std::pow(2.0f, static_cast<float>(s.NINTE));
    if (s.tenthsHorizontal <= 0 || s.tenthsVertical <= 0 || s.sinAngle <= 0.0f) {
        error = 1;   // a section of one point along an axis has no extent to draw
        return;
    }
    // V is the frame's height on the page, scaled by the sine of the angle between the plotted
    // axes. S is the sideways shift of the top edge, so the frame is a parallelogram of total
    // width |S| + H.
    const float V = s.verticalStep * static_cast<float>(s.verticalCount - 1) * view.mapCell[s.verticalAxis] *   // 2
                    s.sinAngle / p;
    const float H = s.horizontalStep * static_cast<float>(s.horizontalCount - 1) * view.mapCell[s.horizontalAxis] / p;
    const float S = s.cosAngle * V / s.sinAngle;
    const float W = std::fabs(S) + H;
    // Each grid interval spans 10 tenths. The vertical length is taken along the slanted edge, V /
    // sinAngle.
    s.lengthPerTenthHorizontal = H / static_cast<float>(s.tenthsHorizontal);       // 3
    s.lengthPerTenthVertical = (V / s.sinAngle) / static_cast<float>(s.tenthsVertical);
    // The room in plot units, which have one length along both axes.
    const float root = std::sqrt(s.unitShape);
    // The frame's size is converted to plot units, and six text heights are kept back for the
    // labels.
    const float aw = plot.frameWidth * root - 6.0f * s.textHeight;                  // 4
    const float ah = plot.frameHeight / root - 6.0f * s.textHeight;
    if (!(V > 0.0f) || !(W > 0.0f) || !(aw > 0.0f) || !(ah > 0.0f)) {
        error = 1;
        return;
    }
    // The single factor f fits the whole parallelogram into the room while keeping the section's
    // true shape.
    float f = std::min(ah / V, aw / W);
    const auto [x0, y0] = centredFrame(W * f, V * f, aw, ah);                       // 5
    // With an obtuse angle, S is negative and the top-left corner lies left of the frame's origin.
    // Shifting right by -S × f keeps the whole frame inside the box chosen by centredFrame.
    ShiftOrigin(x0 - (S < 0.0f ? S * f : 0.0f), y0);
    SetPlotFactor(f);
    // The pair encodes the two plotted axes as two digits. Only the six ordered pairs of distinct
    // axes pass.
    const int pair = 10 * (s.horizontalAxis + 1) + (s.verticalAxis + 1);            // 6
    if (pair != 12 && pair != 23 && pair != 31 && pair != 21 && pair != 13 && pair != 32) {
        WriteLogLine("Coordinate error");
        error = 1;
        return;
    }
    SetPen(1, 1, 0);                                                                // 7
    // c is a text height divided by f, so the text keeps its size on the page whatever f is.
    const float c = s.textHeight / f;
    MoveTo(0.0f, 0.0f);                                                             // 8
    DrawTo(H, 0.0f);
    DrawTo(S + H, V);
    DrawTo(S, V);
    DrawTo(0.0f, 0.0f);
    // These are the coordinates at the far ends, found by the same 2^NINTE division as H and V.
    const float hMax = s.horizontalMinimum + s.horizontalStep * static_cast<float>(s.horizontalCount - 1) / p;   // 9
    const float vMax = s.verticalMinimum + s.verticalStep * static_cast<float>(s.verticalCount - 1) / p;
    label(0.0f, -1.75f * c, axisNumber(s.horizontalMinimum), c, 1);
    label(H, -1.75f * c, axisNumber(hMax), c, 3);
    label(-c, 0.0f, axisNumber(s.verticalMinimum), c, 3);
    label(S - c, V - c, axisNumber(vMax), c, 3);
    label(0.5f * H, -2.25f * c, AXIS_LETTERS[s.horizontalAxis], c, 2);
    label(0.5f * S - c, 0.5f * V, AXIS_LETTERS[s.verticalAxis], c, 4);
    label(0.5f * H + S, V + c, std::string(AXIS_LETTERS[s.sectionAxis]) + " =" + fixedText("(F6.3)", s.sectionCoordinate),
          c, 2);
    label(-4.0f * c, -4.5f * c, view.mapTitle, c, 1);
    // This reports the interval chosen by PrepareMapSection.
    label(H, -4.5f * c, "LEVELS AT" + fixedText("(F6.3)", contourLevels().levelInterval), c, 3);
    SetPen(1, 1, 0);                                                                // 10
}

void DrawFourierMap() {
    MapSection& s = mapSection();
    FourierMapView& view = fourierMapView();
    PlotState& plot = plotState();
    kit::Backend& kit = kit::backend();
    const int p = std::clamp(view.projection, 1, 3);                                // 1
    // The axis choice matches the cut in PrepareMapSection: projection 1 draws y across and z up,
    // with x as the section axis.
    s.horizontalAxis = p == 1 ? 1 : p == 2 ? 2 : 0;
    s.verticalAxis = p == 1 ? 2 : p == 2 ? 0 : 1;
    s.sectionAxis = p == 1 ? 0 : p == 2 ? 1 : 2;
    s.sectionIndex = view.section;
    // Colours are cleared before the plot is initialised, so no earlier section's levels carry
    // over.
    contourLevels().levelColour.fill(0);                                            // 2
    InitPlot();
    float fx = 1.0f, fy = 1.0f;                                                     // 3
    // Print mode rotates the page and scales every layout length by PRINT_SCALE.
    if (plot.printMode == 1) {
        RotateUserUnits(PRINT_ROTATION);
        fx = fy = PRINT_SCALE;
    }
    plot.plotScaleX = fx;
    plot.plotScaleY = fy;
    plot.frameWidth = 900.0f * fx;                                                  // 4
    plot.frameHeight = 850.0f * fy;
    plot.plotOriginX = 70.0f * fx;
    plot.plotOriginY = 950.0f * fy;
    if (plot.printMode == 1) {
        plot.plotOriginY = PRINT_ORIGIN_Y;
        plot.frameWidth *= PRINT_WIDTH_FACTOR;
        plot.frameHeight *= PRINT_HEIGHT_FACTOR;
    }
    int px = 0, py = 0;                                                             // 5
    kit.UnitsToPixels(999.0f, 999.0f, px, py);
    WriteLogLine(fixed::formatLine("('pixels: ',2I6)", px, py));
    // From here on a plot unit has one length along x and y: the page layout
    // keeps its proportions and the section its true shape.
    s.unitShape = UserUnitShape();
    // A user unit is sqrt(unitShape) plot units wide and 1 / sqrt(unitShape) high. The origin
    // below is converted by the same factors.
    const float root = std::sqrt(s.unitShape);
    float across = 1.0f / root;
    SetPlotFactor(across);
    SetVerticalFactor(s.unitShape);
    ShiftOrigin(plot.plotOriginX * root, plot.plotOriginY / root);                  // 6
    s.textHeight = 15.0f * fx;
    // The page is still set up when no map is loaded, but nothing is cut or drawn.
    if (view.mapValues.empty() || view.gridCount[0] < 1 || view.gridCount[1] < 1 || view.gridCount[2] < 1)
        return;   // no map loaded
    // PrepareMapSection sets NINTE to 1, so one interpolation pass follows unless the grid is too
    // large. Contours are drawn only when the frame could be placed.
    PrepareMapSection();                                                            // 7
    if (s.NINTE > 0) InterpolateSection();
    int error = 0;
    DrawMapFrame(error);
    if (error == 0) DrawContours();
}

}  // namespace korvane
