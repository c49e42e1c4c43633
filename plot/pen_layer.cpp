// The pen-plotter layer: plot units to kit user units, and the composite
// strokes built on the pen's moves and draws.
#include "plot/pen_layer.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "kit/kit.hpp"

namespace korvane {
namespace {

// Indexed by style - 1 after SetPen checks 1..5: style 2 gives kit line type 2, style 3 gives 1,
// any other style 0.
constexpr int PEN_STYLE_LINE_TYPES[] = {0, 2, 1, 3, 4};   // styles 1..5
// DrawKitText passes 1.5 times the text height over these divisors to SetTextFont: the default
// height 15 gives 0.01125 wide and 0.0225 high.
constexpr float KIT_FONT_WIDTH_DIVISOR = 2000.0f;          // of the area's width
constexpr float KIT_FONT_HEIGHT_DIVISOR = 1000.0f;         // of the area's height
constexpr float KIT_FONT_CELL = 1.5f;                      // cell height per text height

// Kept in 0..359 by RotateUserUnits and left alone by InitPlot, so a page's 270 lasts until
// RotateUserUnits is called again.
int unitsRotation = 0;
PenSettings lastPen;

float radians(float degrees) { return degrees / DEGREES_PER_RADIAN; }

// The kit point of a point in the turned user units.
void turn(float& x, float& y) {
    if (unitsRotation == 0) return;
    kit::Backend& kit = kit::backend();
    // The hardcopy page's ranges while a hardcopy is running, otherwise the drawing's, so the same
    // turn serves screen and paper.
    const kit::UserUnits& u = kit.InHardcopy() ? kit.HardcopyPage().units : kit.Drawing().units;
    // The point becomes fractions 0..1 of the ranges, is turned inside the unit square and mapped
    // back: at 90, (0.25, 0) lands at (1, 0.25).
    const float fx = (x - u.x0) / (u.x1 - u.x0), fy = (y - u.y0) / (u.y1 - u.y0);
    float px = fx, py = fy;
    switch (unitsRotation) {
    case 90: px = 1.0f - fy; py = fx; break;
    case 180: px = 1.0f - fx; py = 1.0f - fy; break;
    case 270: px = fy; py = 1.0f - fx; break;
    default: break;
    }
    x = u.x0 + px * (u.x1 - u.x0);
    y = u.y0 + py * (u.y1 - u.y0);
}

void kitMove(float x, float y) {
    turn(x, y);
    kit::backend().MoveTo(x, y);
}

void kitLine(float x, float y) {
    turn(x, y);
    kit::backend().LineTo(x, y);
}

// The kit point of (x, y) in plot units; KEEP_COORDINATE keeps the pen's.
void kitPoint(float x, float y, float& kx, float& ky) {
    const PenPlotState& p = penPlotState();
    // Adds the origin, then multiplies by plotFactor * deviceScale (y also by verticalFactor):
    // origin x 100, factor 0.5, x 20 gives 60; KEEP_COORDINATE takes the stored kit coordinate as
    // it is.
    const float scale = p.plotFactor * p.deviceScale;
    kx = x == KEEP_COORDINATE ? p.penX : scale * (p.originX + x);
    ky = y == KEEP_COORDINATE ? p.penY : scale * p.verticalFactor * (p.originY + y);
}

}  // namespace

PenPlotState& penPlotState() {
    static PenPlotState state;
    return state;
}

void InitPlot() {
    penPlotState() = PenPlotState{};
    // Colour numbers are always 24-bit in this kit.
}

void SetPen(int style, int width, int colour) {
    kit::Backend& kit = kit::backend();
    kit.SetLineType(style >= 1 && style <= 5 ? PEN_STYLE_LINE_TYPES[style - 1] : 0);
    if (width > 0) kit.SetLineWidth(static_cast<float>(width));
    kit.SetColour(colour);
    lastPen.style = style;
    // The width is recorded only when positive, as in the kit call above, so CurrentPen returns
    // the width in force; DrawSymbolText passes -1 to keep it.
    if (width > 0) lastPen.width = width;
    lastPen.colour = colour;
}

PenSettings CurrentPen() { return lastPen; }

void SetTextDefaults(float& height, int& colour, float& length, int& mode) {
    PenPlotState& p = penPlotState();
    if (height > 0.0f) p.textHeight = height; else height = p.textHeight;
    if (colour >= 0) p.textColour = colour; else colour = p.textColour;
    if (length != 0.0f) p.defaultLength = length; else length = p.defaultLength;
    if (mode >= 0) p.textMode = mode; else mode = p.textMode;
}

void ShiftOrigin(float dx, float dy) {
    PenPlotState& p = penPlotState();
    p.originX += dx;
    p.originY += dy;
}

void SetPlotFactor(float& factor) {
    PenPlotState& p = penPlotState();
    if (factor <= 0.0f) {
        factor = p.plotFactor;
        return;
    }
    // The origin is divided as the factor is multiplied, so its kit point scale * originX stays
    // and the drawing scales about it.
    p.originX /= factor;
    p.originY /= factor;
    p.plotFactor *= factor;
}

void SetVerticalFactor(float factor) {
    PenPlotState& p = penPlotState();
    if (factor <= 0.0f) return;
    p.originY /= factor;
    p.verticalFactor *= factor;
}

float UserUnitShape() {
    kit::Backend& kit = kit::backend();
    const kit::UserUnits& u = kit.InHardcopy() ? kit.HardcopyPage().units : kit.Drawing().units;
    double width = 0.0, height = 0.0;
    kit.TargetAreaSize(width, height);
    if (unitsRotation == 90 || unitsRotation == 270) std::swap(width, height);   // turned x runs up the device
    // Device units per user unit along each axis; a part that is not positive, as with an area of
    // no size, gives 1.
    const double alongX = width / double(u.x1 - u.x0), alongY = height / double(u.y1 - u.y0);
    return alongX > 0.0 && alongY > 0.0 ? float(alongX / alongY) : 1.0f;
}

void GetPenPosition(float& x, float& y) {
    const PenPlotState& p = penPlotState();
    x = p.penX / p.plotFactor / p.deviceScale - p.originX;
    y = p.penY / p.plotFactor / p.deviceScale / p.verticalFactor - p.originY;
}

void MoveTo(float x, float y) {
    PenPlotState& p = penPlotState();
    // kitPoint writes straight into penX and penY, so the stored pen is the unturned point; only
    // kitMove and kitLine turn it.
    kitPoint(x, y, p.penX, p.penY);
    kitMove(p.penX, p.penY);
}

void DrawTo(float x, float y) {
    PenPlotState& p = penPlotState();
    kitPoint(x, y, p.penX, p.penY);
    kitLine(p.penX, p.penY);
}

void DrawVector(float x, float y, float& length, float angle) {
    if (length == 0.0f) length = penPlotState().defaultLength;
    MoveTo(x, y);
    DrawTo(x + length * std::cos(radians(angle)), y + length * std::sin(radians(angle)));
}

void DrawCurve(std::span<const float> x, std::span<const float> y, int n) {
    const int count = n < 1 ? 0 : n;
    // The offset and factor follow the n points, so each span holds n + 2 values: points 10 and 20
    // with offset 10 and factor 2 are drawn at 0 and 20.
    const float x0 = x[count], xf = x[count + 1], y0 = y[count], yf = y[count + 1];
    MoveTo((x[0] - x0) * xf, (y[0] - y0) * yf);
    for (int i = 0; i < count; ++i) DrawTo((x[i] - x0) * xf, (y[i] - y0) * yf);
}

void DrawRectangle(float x, float y, float width, float height, float angle) {
    const float c = std::cos(radians(angle)), s = std::sin(radians(angle));
    MoveTo(x, y);
    DrawTo(x + width * c, y + width * s);
    DrawTo(x + width * c - height * s, y + width * s + height * c);
    DrawTo(x - height * s, y + height * c);
    DrawTo(x, y);
}

void DrawArc(float xc, float yc, float a, float b, float from, float to, float angle, float step) {
    MoveTo(xc, yc);
    float cx = 0.0f, cy = 0.0f;
    // Reading the pen back gives the centre in plot units with any KEEP_COORDINATE resolved.
    GetPenPosition(cx, cy);
    const float c = std::cos(radians(angle)), s = std::sin(radians(angle));
    float lower = from, upper = to;
    if (to < from) std::swap(lower, upper);
    if (to == from) {
        lower = 0.0f;
        upper = 360.0f;
    }
    const bool dashed = step < 0.0f;
    // n points cover the span with both ends and the step is evened so the last lands on upper:
    // span 90 with step 7 gives n 13 and step 7.5; a step above the span gives n 2.
    step = step == 0.0f ? 5.0f : std::fabs(step);
    const float span = upper - lower;
    if (step > span) step = 0.999999f * span;
    const int n = static_cast<int>(span / step + 1.0f);
    step = span / static_cast<float>(n - 1);
    float t = lower;
    for (int i = 1; i <= n; ++i, t += step) {
        const float u = a * std::cos(radians(t)), v = b * std::sin(radians(t));
        const float px = cx + u * c - v * s, py = cy + u * s + v * c;
        if (dashed) {
            // Odd points move and even ones draw, so every other segment shows.
            if (i % 2 == 1) MoveTo(px, py); else DrawTo(px, py);
        } else {
            if (i == 1) MoveTo(px, py);
            DrawTo(px, py);
        }
    }
}

void DrawKitText(float x, float y, std::string_view text, int& justification) {
    MoveTo(x, y);
    const PenPlotState& p = penPlotState();
    float kx = p.penX, ky = p.penY;
    kit::Backend& kit = kit::backend();
    kit.SetTextFont(KIT_FONT_CELL * p.textHeight / KIT_FONT_WIDTH_DIVISOR,
                    KIT_FONT_CELL * p.textHeight / KIT_FONT_HEIGHT_DIVISOR);
    kit.SetTextAngle(static_cast<float>(unitsRotation));
    const float w = kit.CharacterWidth();
    // Counts up to the last non-blank, so trailing blanks do not shift the text; for an all-blank
    // text npos + 1 wraps to 0.
    const float n = static_cast<float>(std::string_view(text).find_last_not_of(' ') + 1);
    if (justification < 1 || justification > 9) justification = 1;
    // Justifications 1..3 raise the point by two text heights and 4, 8, 9 by one; then 2, 6, 9
    // centre the text on it and 3, 4, 5 end it there.
    switch (justification) {
    case 4: case 8: case 9: ky += p.textHeight; break;
    case 1: case 2: case 3: ky += 2.0f * p.textHeight; break;
    default: break;
    }
    switch (justification) {
    case 2: case 6: case 9: kx -= 0.5f * w * n; break;
    case 3: case 4: case 5: kx -= w * n; break;
    default: break;
    }
    // Turned here because DrawText does not pass through kitMove; the text angle above follows the
    // same rotation.
    turn(kx, ky);
    kit.DrawText(kx, ky, text);
}

// The double remainder keeps negative input in range: -90 becomes 270, 450 becomes 90.
void RotateUserUnits(int degrees) { unitsRotation = ((degrees % 360) + 360) % 360; }
int UserUnitsRotation() { return unitsRotation; }

}  // namespace korvane
