// The stroke font: measuring and placing a text, then each glyph's strokes.
#include "plot/stroke_font.hpp"

#include <cmath>

#include "plot/glyphs.hpp"
#include "plot/pen_layer.hpp"

namespace korvane {
namespace {

// A glyph of size h advances 0.75 h, so m glyphs measure (0.75 m - 0.25) h, the gap after the last
// left out.
constexpr float CELL = 0.75f;            // character advance per size
constexpr float SMALL = 0.8f;            // size of sub- and superscripts
constexpr float SMALL_SHIFT = 0.05f;     // centres the small glyph in its cell
constexpr float SUBSCRIPT_DROP = 0.4f;
constexpr float SUPERSCRIPT_RISE = 0.6f;
// MovePenRotated draws for codes up to 2 and moves above.
constexpr int PEN_DRAW = 2;
constexpr int PEN_MOVE = 3;

using glyphs::Glyph;
using glyphs::StepKind;

// Draws a glyph's steps scaled by s and turned about (x, y) without advancing; Continue runs a
// glyph of the same alphabet at the same origin, Latin draws on a copy of it, so its advance is
// dropped.
void runGlyph(Glyph glyph, bool greek, float x, float y, float s, float angle, float cosA, float sinA) {
    for (const glyphs::GlyphStep& g : glyph) {
        switch (g.kind) {
        case StepKind::Move:
            MovePenRotated(x, y, g.u * s, g.v * s, sinA, cosA, PEN_MOVE);
            break;
        case StepKind::Draw:
            MovePenRotated(x, y, g.u * s, g.v * s, sinA, cosA, PEN_DRAW);
            break;
        case StepKind::Arc:
            // The arc centre is turned like the strokes and the arc takes the text angle, so arcs
            // rotate with the glyph.
            DrawArc(x + s * (g.u * cosA - g.v * sinA), y + s * (g.u * sinA + g.v * cosA), s * g.a, s * g.b,
                    g.from, g.to, angle, g.step);
            break;
        case StepKind::Continue:
            runGlyph((greek ? glyphs::GreekGlyphs : glyphs::LatinGlyphs)[g.code], greek, x, y, s, angle,
                     cosA, sinA);
            break;
        case StepKind::Latin: {
            float lx = x, ly = y;
            DrawLatinGlyph(lx, ly, s, angle, static_cast<unsigned char>(g.code));
            break;
        }
        }
    }
}

void drawGlyph(Glyph glyph, bool greek, float& x, float& y, float size, float angle) {
    const float cosA = std::cos(angle / DEGREES_PER_RADIAN), sinA = std::sin(angle / DEGREES_PER_RADIAN);
    runGlyph(glyph, greek, x, y, size, angle, cosA, sinA);
    // The advance follows the angle: at 90 degrees a size 10 glyph moves the origin 7.5 up.
    x += CELL * size * cosA;
    y += CELL * size * sinA;
}

}  // namespace

void MovePenRotated(float x0, float y0, float du, float dv, float sinA, float cosA, int penCode) {
    const float x = x0 + cosA * du - sinA * dv, y = y0 + sinA * du + cosA * dv;
    if (penCode <= PEN_DRAW) DrawTo(x, y); else MoveTo(x, y);
}

void DrawLatinGlyph(float& x, float& y, float size, float angle, unsigned char code) {
    drawGlyph(glyphs::LatinGlyphs[code], false, x, y, size, angle);
}

void DrawGreekGlyph(float& x, float& y, float size, float angle, unsigned char key) {
    drawGlyph(glyphs::GreekGlyphs[key], true, x, y, size, angle);
}

void DrawSymbolText(float x, float y, std::string_view text, float height, float angle,
                    int justification) {
    const PenPlotState& pen = penPlotState();
    const float h = height > 0.0f ? height : pen.textHeight;
    const float cosA = std::cos(angle / DEGREES_PER_RADIAN), sinA = std::sin(angle / DEGREES_PER_RADIAN);
    // An out-of-range justification becomes 1 here but, unlike DrawKitText, is not passed back.
    if (justification < 1 || justification > 9) justification = 1;
    MoveTo(x, y);
    float px = 0.0f, py = 0.0f;
    GetPenPosition(px, py);

    const size_t last = text.find_last_not_of(' ');
    const size_t n = last == std::string_view::npos ? 0 : last + 1;
    // A blank text draws nothing; the pen has still moved to (x, y).
    if (n == 0) return;
    // The pen changes only when the text colour differs from penColour, and CurrentPen's settings
    // are put back at the end.
    const bool switchColour = pen.textColour != pen.penColour;
    const PenSettings before = CurrentPen();
    if (switchColour) SetPen(1, -1, pen.textColour);

    // Measure.
    int m = 0;
    bool subscript = false, superscript = false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Switches and Greek prefixes take no width; one switch anywhere marks the whole text for
        // placement.
        if (c == SUBSCRIPT_SWITCH) subscript = true;
        else if (c == SUPERSCRIPT_SWITCH) superscript = true;
        else if (c != GREEK_PREFIX) ++m;
    }
    const float length = (CELL * static_cast<float>(m) - 0.25f) * h;

    // Place.
    float du = 0.0f, dv = 0.0f;
    switch (justification) {
    case 2: case 6: case 9: du = -length / 2.0f; break;
    case 3: case 4: case 5: du = -length; break;
    default: break;
    }
    // Justifications 1..3 sit on the point, raised 0.4 h with a subscript; 4, 8, 9 centre it in
    // height; the rest hang below it, 0.4 h further with a superscript.
    switch (justification) {
    case 1: case 2: case 3: dv = subscript ? SUBSCRIPT_DROP * h : 0.0f; break;
    case 4: case 8: case 9: dv = -0.5f * h; break;
    default: dv = -h - (superscript ? SUBSCRIPT_DROP * h : 0.0f); break;
    }
    float ox = px + du * cosA - dv * sinA, oy = py + du * sinA + dv * cosA;
    MoveTo(ox, oy);

    // Draw.
    auto shift = [&](float u, float v) {
        ox += u * cosA - v * sinA;
        oy += u * sinA + v * cosA;
    };
    float s = h;
    int subscriptCount = 0, superscriptCount = 0;
    bool greekPending = false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == SUBSCRIPT_SWITCH) {
            // A subscript switch toggles: the first shrinks to 0.8 h and shifts 0.05 h on and 0.4
            // h down, the next undoes both; at h 10, size 8 and shift (0.5, -4). Superscripts rise
            // 0.6 h instead.
            const bool on = subscriptCount++ % 2 == 0;
            s = on ? SMALL * h : h;
            shift(on ? SMALL_SHIFT * h : -SMALL_SHIFT * h, on ? -SUBSCRIPT_DROP * h : SUBSCRIPT_DROP * h);
        } else if (c == SUPERSCRIPT_SWITCH) {
            const bool on = superscriptCount++ % 2 == 0;
            s = on ? SMALL * h : h;
            shift(on ? SMALL_SHIFT * h : -SMALL_SHIFT * h, on ? SUPERSCRIPT_RISE * h : -SUPERSCRIPT_RISE * h);
        } else if (c == GREEK_PREFIX && !greekPending) {
            // The prefix makes only the next character Greek; a second prefix right after it is
            // drawn as the Greek glyph it keys.
            greekPending = true;
        } else {
            if (greekPending) DrawGreekGlyph(ox, oy, s, angle, c);
            else DrawLatinGlyph(ox, oy, s, angle, c);
            greekPending = false;
            // A small glyph advanced only 0.75 s, so the rest of a full cell is added: 0.75 * (10
            // - 8) = 1.5 at h 10, keeping full-size spacing.
            if (s != h) shift(CELL * (h - s), 0.0f);
        }
    }
    if (switchColour) SetPen(before.style, before.width, before.colour);
}

}  // namespace korvane
