// The PostScript writer: lines are collected into paths and stroked when
// something else comes, text is set in Courier at the cell height, and the
// bounding box grows with every stroke, rectangle and text drawn.
#include "kit/postscript.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "kit/atomic_file.hpp"

namespace korvane::kit {
namespace {

constexpr float MIN_LINE_WIDTH_PT = 0.3f;
constexpr float POINTS_PER_PEN_WIDTH = 0.5f;   // a pen of width 1 is half a point wide

// Courier's glyph box in ems (its FontBBox is -23 -250 715 805, every
// character 600 wide): the ink of a text lies within these from its origin.
constexpr double COURIER_ADVANCE = 0.6;
constexpr double COURIER_LEFT = -0.023, COURIER_RIGHT = 0.715;
constexpr double COURIER_BOTTOM = -0.25, COURIER_TOP = 0.805;

std::string dashArray(int lineType) {
    switch (lineType) {
    case LINE_DOTTED: return "[1 2] 0";
    case LINE_DASHED: return "[6 3] 0";
    case LINE_DASH_DOT: return "[6 2 1 2] 0";
    case LINE_DASH_DOT_DOT: return "[6 2 1 2 1 2] 0";
    default: return "[] 0";
    }
}

// A PostScript string: parentheses and backslashes escaped, bytes outside
// printable ASCII as octal escapes.
std::string psString(std::string_view text) {
    std::string out = "(";
    for (unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c > 126) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + ")";
}

// The smallest rectangle around everything drawn, in points.
struct Extent {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;

    void Add(double x, double y, double margin = 0.0) {
        if (empty) {
            x0 = x1 = x;
            y0 = y1 = y;
            empty = false;
        }
        x0 = std::min(x0, x - margin);
        y0 = std::min(y0, y - margin);
        x1 = std::max(x1, x + margin);
        y1 = std::max(y1, y + margin);
    }
};

class Writer {
public:
    Writer(const DisplayList& page, std::ostream& out) : page_(page), out_(out) {
        const float width = PAGE_WIDTH_MM * POINTS_PER_MM, height = PAGE_HEIGHT_MM * POINTS_PER_MM;
        const DrawingArea& a = page.area;
        left_ = a.x0 * width;
        bottom_ = (1.0f - a.y1) * height;
        areaWidth_ = (a.x1 - a.x0) * width;
        areaHeight_ = (a.y1 - a.y0) * height;
        widthFraction_ = page.charWidthFraction;
        heightFraction_ = page.charHeightFraction;
    }

    // Writes the page's operators; the extent of what they draw follows.
    Extent Body() {
        out_ << "0 setgray [] 0 setdash " << MIN_LINE_WIDTH_PT << " setlinewidth\n"
             << "1 setlinecap 1 setlinejoin\n";
        for (const DrawOp& op : page_.ops) Apply(op);
        Stroke();
        return extent_;
    }

private:
    void Apply(const DrawOp& op) {
        if (op.kind != DrawOpKind::Line && op.kind != DrawOpKind::Move) Stroke();
        switch (op.kind) {
        case DrawOpKind::Clear: break;
        case DrawOpKind::Move:
            Stroke();
            atX_ = X(op.x);
            atY_ = Y(op.y);
            break;
        case DrawOpKind::Line:
            if (!inPath_) out_ << atX_ << ' ' << atY_ << " moveto\n";
            inPath_ = true;
            extent_.Add(atX_, atY_, lineWidth_ / 2);
            atX_ = X(op.x);
            atY_ = Y(op.y);
            extent_.Add(atX_, atY_, lineWidth_ / 2);
            out_ << atX_ << ' ' << atY_ << " lineto\n";
            break;
        case DrawOpKind::Colour:
            out_ << (op.value & 0xFF) / 255.0 << ' ' << ((op.value >> 8) & 0xFF) / 255.0 << ' '
                 << ((op.value >> 16) & 0xFF) / 255.0 << " setrgbcolor\n";
            break;
        case DrawOpKind::LineType: out_ << dashArray(op.value) << " setdash\n"; break;
        case DrawOpKind::LineWidth:
            lineWidth_ = std::fmax(MIN_LINE_WIDTH_PT, op.width * POINTS_PER_PEN_WIDTH);
            out_ << lineWidth_ << " setlinewidth\n";
            break;
        case DrawOpKind::FillRectangle: {
            float x0 = std::fmin(X(op.x), X(op.x2)), y0 = std::fmin(Y(op.y), Y(op.y2));
            out_ << x0 << ' ' << y0 << ' ' << std::fabs(X(op.x2) - X(op.x)) << ' '
                 << std::fabs(Y(op.y2) - Y(op.y)) << " rectfill\n";
            extent_.Add(X(op.x), Y(op.y));
            extent_.Add(X(op.x2), Y(op.y2));
            break;
        }
        case DrawOpKind::Text: Text(X(op.x), Y(op.y), op.text); break;
        case DrawOpKind::TextFont:
            widthFraction_ = op.x;
            heightFraction_ = op.y;
            break;
        case DrawOpKind::TextAngle: angle_ = op.width; break;
        }
    }

    // Courier at the height of the text cell, which the angle measures
    // across the text.
    void Text(float x, float y, const std::string& text) {
        const double size =
            TextCellOf(widthFraction_, heightFraction_, angle_, areaWidth_, areaHeight_).height;
        out_ << "gsave " << x << ' ' << y << " translate " << angle_ << " rotate /Courier findfont "
             << size << " scalefont setfont 0 0 moveto " << psString(text) << " show grestore\n";
        const size_t inked = text.find_last_not_of(' ');
        if (inked == std::string::npos) return;
        const double right = COURIER_ADVANCE * double(inked) + COURIER_RIGHT;
        const double radians = angle_ / 57.29578, c = std::cos(radians), s = std::sin(radians);
        for (double u : {COURIER_LEFT, right})
            for (double v : {COURIER_BOTTOM, COURIER_TOP})
                extent_.Add(x + size * (u * c - v * s), y + size * (u * s + v * c));
    }

    void Stroke() {
        if (inPath_) out_ << "stroke\n";
        inPath_ = false;
    }

    // Points on the page; a coordinate that does not map (units of no
    // extent) goes to the page's corner rather than into the file as "nan".
    float X(float x) const {
        const UserUnits& u = page_.units;
        return finite(left_ + (x - u.x0) / (u.x1 - u.x0) * areaWidth_);
    }
    float Y(float y) const {
        const UserUnits& u = page_.units;
        return finite(bottom_ + (y - u.y0) / (u.y1 - u.y0) * areaHeight_);
    }
    static float finite(float v) {
        constexpr float LIMIT = 1.0e6f;
        return std::isfinite(v) ? std::clamp(v, -LIMIT, LIMIT) : 0.0f;
    }

    const DisplayList& page_;
    std::ostream& out_;
    float left_ = 0, bottom_ = 0, areaWidth_ = 0, areaHeight_ = 0;
    float atX_ = 0, atY_ = 0;
    bool inPath_ = false;
    float lineWidth_ = MIN_LINE_WIDTH_PT;
    float widthFraction_ = 0, heightFraction_ = 0;
    float angle_ = 0;
    Extent extent_;
};

}  // namespace

int WriteEpsFile(const std::string& path, const DisplayList& page, std::string_view title) {
    auto whole = [](double points) { return static_cast<long>(points); };
    std::ostringstream body;
    body.setf(std::ios::fixed);
    body.precision(2);
    Extent drawn = Writer(page, body).Body();
    if (drawn.empty) {   // an empty page keeps the page as its box
        drawn.Add(0.0, 0.0);
        drawn.Add(PAGE_WIDTH_MM * POINTS_PER_MM, PAGE_HEIGHT_MM * POINTS_PER_MM);
    }

    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    out << "%!PS-Adobe-3.0 EPSF-3.0\n"
        << "%%BoundingBox: " << whole(std::floor(drawn.x0)) << ' ' << whole(std::floor(drawn.y0)) << ' '
        << whole(std::ceil(drawn.x1)) << ' ' << whole(std::ceil(drawn.y1)) << '\n'
        << "%%HiResBoundingBox: " << drawn.x0 << ' ' << drawn.y0 << ' ' << drawn.x1 << ' ' << drawn.y1 << '\n'
        << "%%Title: " << title << '\n'
        << "%%Creator: KORVANE\n"
        << "%%Pages: 1\n"
        << "%%EndComments\n"
        << "%%Page: 1 1\n"
        << "gsave\n"
        << body.str()
        << "grestore\n"
        << "showpage\n"
        << "%%EOF\n";
    return WriteWholeFile(path, out.str());
}

}  // namespace korvane::kit
