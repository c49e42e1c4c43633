// The software rasteriser: Bresenham lines stamped with a square pen, dash
// patterns counted in pixels along the line.
#include "kit/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

namespace korvane::kit {

// Writes the pixel at byte offset (y * width + x) * 3 in red, green, blue order, so colour 255
// sets red to 255 and leaves green and blue 0; points off the image are dropped, which lets the
// pen and text code stamp past the edges.
void RgbImage::Set(int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = colour & 0xFF;
    p[1] = (colour >> 8) & 0xFF;
    p[2] = (colour >> 16) & 0xFF;
}

// Rebuilds the colour from the three bytes as red + 256 green + 65536 blue, the inverse of Set; -1
// marks a point off the image.
int RgbImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    return p[0] + 256 * p[1] + 65536 * p[2];
}

namespace {

// On and off runs in pixels of each line type; solid has none.
constexpr int DOTTED[] = {1, 2};
// Even entries are on runs and odd entries off runs: DASHED repeats every 10 pixels, drawing
// pixels 0 to 5 and skipping 6 to 9.
constexpr int DASHED[] = {6, 4};
constexpr int DASH_DOT[] = {6, 3, 1, 3};
constexpr int DASH_DOT_DOT[] = {6, 3, 1, 3, 1, 3};

// Any other line type, LINE_SOLID among them, gets an empty pattern, which DashOn reads as always
// drawn.
std::span<const int> dashPattern(int lineType) {
    switch (lineType) {
    case LINE_DOTTED: return DOTTED;
    case LINE_DASHED: return DASHED;
    case LINE_DASH_DOT: return DASH_DOT;
    case LINE_DASH_DOT_DOT: return DASH_DOT_DOT;
    default: return {};
    }
}

class Rasteriser {
public:
    // Turns the drawing area's fractions into pixels: x0 0.1 and x1 0.9 on a 500-pixel image give
    // left_ 50 and areaWidth_ 400.
    Rasteriser(const DisplayList& list, RgbImage& image) : list_(list), image_(image) {
        const DrawingArea& a = list.area;
        left_ = a.x0 * image.width;
        top_ = a.y0 * image.height;
        areaWidth_ = (a.x1 - a.x0) * image.width;
        areaHeight_ = (a.y1 - a.y0) * image.height;
        widthFraction_ = list.charWidthFraction;
        heightFraction_ = list.charHeightFraction;
    }

    // Operations apply in list order and share the pen position, colour, line type, width, font
    // and angle, so each one depends on those before it.
    void Run() {
        for (const DrawOp& op : list_.ops) Apply(op);
    }

private:
    void Apply(const DrawOp& op) {
        switch (op.kind) {
        // Nothing to erase: the image starts white from the RgbImage constructor.
        case DrawOpKind::Clear: break;
        case DrawOpKind::Move: at_ = ToPixels(op.x, op.y); break;
        case DrawOpKind::Line: {
            Point to = ToPixels(op.x, op.y);
            // The pen moves to the unclipped end point, so the next Line continues from where this
            // one was aimed even when clipping shortened it.
            Line(at_, to);
            at_ = to;
            break;
        }
        case DrawOpKind::Colour: colour_ = op.value; break;
        // Changing the line type restarts the pattern at its first on run; otherwise the dash
        // position carries across segments, so a polyline's dashes run on without a break.
        case DrawOpKind::LineType: lineType_ = op.value; dashPosition_ = 0; break;
        // The width is rounded half away from zero and held to at least 1: 0.4 gives 1, 2.5 gives
        // 3.
        case DrawOpKind::LineWidth: penWidth_ = std::max(1, static_cast<int>(std::lround(op.width))); break;
        case DrawOpKind::FillRectangle: Fill(ToPixels(op.x, op.y), ToPixels(op.x2, op.y2)); break;
        case DrawOpKind::Text: Text(ToPixels(op.x, op.y), op.text); break;
        case DrawOpKind::TextFont:
            widthFraction_ = op.x;
            heightFraction_ = op.y;
            break;
        case DrawOpKind::TextAngle: angle_ = op.width; break;
        }
    }

    struct Point { double x = 0.0, y = 0.0; };

    // Maps user units linearly onto the area and flips y because image rows run down: with y0 0
    // and y1 100, y 25 gives fy 0.25 and lands three quarters of the way down the area.
    Point ToPixels(float x, float y) const {
        const UserUnits& u = list_.units;
        double fx = (double{x} - u.x0) / (double{u.x1} - u.x0);
        double fy = (double{y} - u.y0) / (double{u.y1} - u.y0);
        return {left_ + fx * areaWidth_, top_ + (1.0 - fy) * areaHeight_};
    }

    // A square of penWidth_ pixels whose offset half centres odd widths on the point; width 2
    // gives half 0, so the square covers the point and the pixels right of and below it.
    void Stamp(int x, int y) {
        int half = (penWidth_ - 1) / 2;
        for (int dy = 0; dy < penWidth_; ++dy)
            for (int dx = 0; dx < penWidth_; ++dx) image_.Set(x - half + dx, y - half + dy, colour_);
    }

    // True when the pixel at the current dash position is drawn.
    bool DashOn() {
        // Each call moves one pixel along the pattern, off pixels included. In DASH_DOT, with
        // period 13, position 7 leaves 1 after the 6-pixel run, below the 3-pixel gap, so it is
        // off; position 9 leaves 0 in the 1-pixel dot, so it is on.
        std::span<const int> pattern = dashPattern(lineType_);
        if (pattern.empty()) return true;
        int period = 0;
        for (int run : pattern) period += run;
        int at = dashPosition_++ % period;
        for (size_t i = 0; i < pattern.size(); ++i) {
            if (at < pattern[i]) return i % 2 == 0;
            at -= pattern[i];
        }
        return true;
    }

    // Liang-Barsky: the part of the segment within the image and a pen's
    // width around it; false when nothing of it is there.
    bool Clip(Point& from, Point& to) const {
        // The margin lets a pen centred just beyond an edge still stamp the part of its square
        // that falls inside.
        const double margin = penWidth_ + 1.0;
        const double xmin = -margin, ymin = -margin;
        const double xmax = image_.width + margin, ymax = image_.height + margin;
        // Points from an empty unit range or far overflow are non-finite and would poison the
        // arithmetic below, so such a segment draws nothing.
        if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
            !std::isfinite(to.y))
            return false;
        double t0 = 0.0, t1 = 1.0;
        const double dx = to.x - from.x, dy = to.y - from.y;
        const double p[] = {-dx, dx, -dy, dy};
        const double q[] = {from.x - xmin, xmax - from.x, from.y - ymin, ymax - from.y};
        for (int i = 0; i < 4; ++i) {
            // A segment parallel to this edge lies wholly inside or wholly outside it; outside
            // means nothing to draw.
            if (p[i] == 0.0) {
                if (q[i] < 0.0) return false;
                continue;
            }
            double r = q[i] / p[i];
            // Negative p means the segment enters through this edge, raising the start parameter;
            // positive means it leaves, lowering the end.
            if (p[i] < 0.0) t0 = std::max(t0, r);
            else t1 = std::min(t1, r);
            if (t0 > t1) return false;
        }
        // Held to the box as well: with coordinates of astronomic size the
        // arithmetic above loses its precision, never the bound of the loop.
        auto inBox = [&](double x, double y) {
            return Point{std::clamp(x, xmin, xmax), std::clamp(y, ymin, ymax)};
        };
        Point a = inBox(from.x + t0 * dx, from.y + t0 * dy);
        Point b = inBox(from.x + t1 * dx, from.y + t1 * dy);
        from = a;
        to = b;
        return true;
    }

    void Line(Point from, Point to) {
        if (!Clip(from, to)) return;
        // Integer Bresenham: from (0,0) to (3,1) the error steps stamp (0,0), (1,0), (2,1) and
        // (3,1).
        int x0 = static_cast<int>(std::floor(from.x)), y0 = static_cast<int>(std::floor(from.y));
        int x1 = static_cast<int>(std::floor(to.x)), y1 = static_cast<int>(std::floor(to.y));
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            // Both end points are stamped, so a zero-length line still stamps one pen square; each
            // pixel of the path advances the dash position.
            if (DashOn()) Stamp(x0, y0);
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * error;
            if (e2 >= dy) { error += dy; x0 += sx; }
            if (e2 <= dx) { error += dx; y0 += sy; }
        }
    }

    // A coordinate held to the image (a pixel beyond each edge), so that far
    // or infinite points convert safely.
    static int held(double v, int size) {
        // NaN maps to -1; clamping before the cast keeps huge or infinite values within int range,
        // and Set drops the pixel-wide overshoot at each edge.
        if (std::isnan(v)) return -1;
        return static_cast<int>(std::clamp(v, -1.0, size + 1.0));
    }

    void Fill(Point a, Point b) {
        // Floor of the low side and ceiling of the high side, the end exclusive: x from 2.3 to 5.7
        // fills columns 2 to 5.
        int x0 = held(std::floor(std::min(a.x, b.x)), image_.width);
        int x1 = held(std::ceil(std::max(a.x, b.x)), image_.width);
        int y0 = held(std::floor(std::min(a.y, b.y)), image_.height);
        int y1 = held(std::ceil(std::max(a.y, b.y)), image_.height);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) image_.Set(x, y, colour_);
    }

    // Each character that is not a blank becomes a block over most of its
    // cell, the cells following the text angle from the baseline point.
    void Text(Point at, const std::string& text) {
        // The negated test also skips NaN coordinates, since every comparison with NaN is false.
        const double far = 4.0 * (image_.width + image_.height) + 1.0;
        if (!(std::fabs(at.x) < far && std::fabs(at.y) < far)) return;
        // The angle is in degrees counter-clockwise; uy is negated because image rows run down.
        const double radians = angle_ * 3.14159265358979 / 180.0;
        const double ux = std::cos(radians), uy = -std::sin(radians);   // along the text
        const double vx = -uy, vy = ux;                                  // down the cell
        const TextCell cell = TextCellOf(widthFraction_, heightFraction_, angle_, areaWidth_, areaHeight_);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ') continue;
            // Samples the middle 70 percent of each cell in steps of half a pixel, so blocks have
            // no holes; the cell size is held to at least 1 to keep the step finite, and up is
            // subtracted to rise above the baseline.
            for (double s = 0.15; s < 0.85; s += 0.5 / std::max(cell.width, 1.0))
                for (double t = 0.15; t < 0.85; t += 0.5 / std::max(cell.height, 1.0)) {
                    double along = (i + s) * cell.width, up = t * cell.height;
                    image_.Set(static_cast<int>(at.x + along * ux - up * vx),
                               static_cast<int>(at.y + along * uy - up * vy), colour_);
                }
        }
    }

    const DisplayList& list_;
    RgbImage& image_;
    double left_ = 0, top_ = 0, areaWidth_ = 0, areaHeight_ = 0;
    Point at_;
    int colour_ = 0;
    int lineType_ = LINE_SOLID;
    int dashPosition_ = 0;
    int penWidth_ = 1;
    float widthFraction_ = 0, heightFraction_ = 0;
    float angle_ = 0.0f;
};

}  // namespace

// Negative sizes give an empty image; the image starts white and the operations draw over it.
RgbImage RenderDisplayList(const DisplayList& list, int width, int height) {
    RgbImage image(std::max(width, 0), std::max(height, 0));
    Rasteriser(list, image).Run();
    return image;
}

}  // namespace korvane::kit
