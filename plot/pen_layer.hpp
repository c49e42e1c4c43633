// The pen-plotter layer under every plot: a pen that moves or draws strokes in
// plot units, a shiftable origin and a drawing factor, mapped onto the kit's
// user units of the current drawing area. Composite strokes (vector, mapped
// curve, rectangle, elliptical arc, kit-font text) are built on MoveTo/DrawTo.
#pragma once
#include <span>
#include <string_view>

namespace korvane {

// A coordinate equal to this keeps the pen's current coordinate on its axis.
constexpr float KEEP_COORDINATE = 9999.0f;
constexpr float DEGREES_PER_RADIAN = 57.29578f;

struct PenPlotState {
    float deviceScale = 1.0f;    // kit user units per plot unit, before the factor
    float plotFactor = 1.0f;     // overall drawing factor
    float verticalFactor = 1.0f; // and that of y alone
    float originX = 0.0f;        // plot origin, in plot units
    float originY = 0.0f;
    float penX = 0.0f;           // last pen position, in kit user units
    float penY = 0.0f;
    float textHeight = 15.0f;    // default text height in plot units
    float defaultLength = 10.0f; // default vector and tick length in plot units
    int textColour = 1;          // colour of stroke-font text
    int penColour = 1;           // colour the layer records for the pen
    int textMode = 0;            // stored, read by no drawing operation
};
PenPlotState& penPlotState();   // the program's one instance

// Resets every field of the state and selects 24-bit colour numbers.
void InitPlot();
// Style 1..5 selects kit line types 0, 2, 1, 3, 4 (others 0); a width above 0
// sets the kit's width; the colour is red + 256 green + 65536 blue.
void SetPen(int style, int width, int colour);
// The style, width and colour of the last SetPen (1, 1, 0 before any), so a
// caller that switches the pen for a while can put it back.
struct PenSettings {
    int style = 1, width = 1, colour = 0;
};
PenSettings CurrentPen();
// Each argument sets its default, or receives the current one when it carries
// no value (height <= 0, colour < 0, length == 0, mode < 0).
void SetTextDefaults(float& height, int& colour, float& length, int& mode);
void ShiftOrigin(float dx, float dy);
// A factor above 0 scales the drawing about the origin; otherwise a query.
void SetPlotFactor(float& factor);
// A factor above 0 scales later y coordinates alone about the origin.
void SetVerticalFactor(float factor);
// The device length of one user unit along x over that of one along y, in
// the turned units (1 when the area has no size): with this vertical factor
// a length has the same size drawn along x or y.
float UserUnitShape();
void GetPenPosition(float& x, float& y);
void MoveTo(float x, float y);
void DrawTo(float x, float y);
// A length of 0 becomes defaultLength and is written back.
void DrawVector(float x, float y, float& length, float angle);
// Polyline through n points; x[n], x[n + 1] (and y likewise) are the offset
// and the plot units per data unit of each axis, as ScaleData leaves them.
void DrawCurve(std::span<const float> x, std::span<const float> y, int n);
void DrawRectangle(float x, float y, float width, float height, float angle);
// Elliptical arc from..to degrees (counter-clockwise from the smaller), turned
// by angle; a negative step draws it dashed, a zero step solid in 5 degrees.
void DrawArc(float xc, float yc, float a, float b, float from, float to, float angle, float step);
// Text in the kit's font placed by justification 1..9 (others become 1, written back).
void DrawKitText(float x, float y, std::string_view text, int& justification);

// Turns the kit's user units by 0, 90, 180 or 270 degrees counter-clockwise:
// the unit ranges stay, the picture is laid across the area turned. Printing
// uses 270 for a landscape page; RedrawPlot turns them back to 0.
void RotateUserUnits(int degrees);
int UserUnitsRotation();

}  // namespace korvane
