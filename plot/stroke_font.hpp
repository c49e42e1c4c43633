// The stroke font: text drawn with the pen layer's own strokes at any height
// and angle, with nine justifications, "$" for subscripts, byte 156 for
// superscripts and "|" before a letter of the Greek set. Glyphs: glyphs.hpp.
#pragma once
#include <string_view>

namespace korvane {

constexpr unsigned char SUBSCRIPT_SWITCH = '$';
constexpr unsigned char SUPERSCRIPT_SWITCH = 156;
constexpr unsigned char GREEK_PREFIX = '|';

// Text up to its last non-blank byte at reference point (x, y) in plot units;
// height 0 or less means textHeight; justification 1..9 (others 1):
// 1 2 3 bottom, 8 9 4 middle, 7 6 5 top, left / centre / right.
void DrawSymbolText(float x, float y, std::string_view text, float height, float angle,
                    int justification);

// One glyph with its origin at (x, y), size s, turned by angle; (x, y) then
// moves on to the next character's origin, 0.75 s along the baseline.
void DrawLatinGlyph(float& x, float& y, float size, float angle, unsigned char code);
void DrawGreekGlyph(float& x, float& y, float size, float angle, unsigned char key);

// To (x0, y0) + (du, dv) turned by the angle: a draw for penCode 2 or less, else a move.
void MovePenRotated(float x0, float y0, float du, float dv, float sinA, float cosA, int penCode);

}  // namespace korvane
