// The drawing primitives every back end records: a display list in user units
// (move, draw, colour, line type and width, filled rectangle, text, clear).
// The Qt back end paints it; the headless back end keeps it for asserts.
#pragma once
#include <cmath>
#include <string>
#include <vector>

namespace korvane::kit {

// Pen line types.
enum LineType : int {
    LINE_SOLID = 0, LINE_DOTTED = 1, LINE_DASHED = 2, LINE_DASH_DOT = 3, LINE_DASH_DOT_DOT = 4
};

// User units of the drawing area: x0..x1 left to right, y0..y1 bottom to top.
struct UserUnits {
    float x0 = 0.0f, y0 = 0.0f, x1 = 1000.0f, y1 = 1000.0f;
};

// The drawing area as fractions of the window's client area, (0,0) top left.
struct DrawingArea {
    float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
};

enum class DrawOpKind {
    Clear, Move, Line, Colour, LineType, LineWidth, FillRectangle, Text, TextFont, TextAngle
};

struct DrawOp {
    DrawOpKind kind = DrawOpKind::Clear;
    float x = 0.0f, y = 0.0f;      // Move, Line and Text position; rectangle corner
    float x2 = 0.0f, y2 = 0.0f;    // the other rectangle corner
    int value = 0;                 // colour or line type
    float width = 0.0f;            // line width; text angle in degrees
    // TextFont: character width and height as fractions of the area's width
    // and height, in x and y.
    std::string text;
};

// What the drawing area shows: the primitives drawn since the area was last
// cleared, and how many times it was cleared (a test sees redraws by it).
struct DisplayList {
    UserUnits units;
    DrawingArea area;
    std::vector<DrawOp> ops;
    int clearCount = 0;
    float charWidthFraction = 0.01f;    // the text font in use
    float charHeightFraction = 0.02f;

    void Add(DrawOp op) { ops.push_back(std::move(op)); }
    void Clear() { ops.clear(); ++clearCount; }
};

// The text cell on a device, in its units (pixels or points): the font's
// width and height fractions are of the drawing area's extent along and
// across the text, so text turned upright, as on a page whose units are
// turned, keeps the size it has on the turned page.
struct TextCell {
    double width = 0.0, height = 0.0;
};

inline TextCell TextCellOf(float widthFraction, float heightFraction, float angleDegrees,
                           double areaWidth, double areaHeight) {
    const double turn = std::fmod(std::fabs(double{angleDegrees}), 180.0);
    const bool upright = turn > 45.0 && turn < 135.0;
    const double along = upright ? areaHeight : areaWidth, across = upright ? areaWidth : areaHeight;
    return {widthFraction * along, heightFraction * across};
}

}  // namespace korvane::kit
