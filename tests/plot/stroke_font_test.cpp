// The stroke font: placement by justification, sub- and superscripts, the
// Greek prefix, glyph fallbacks, and glyphs that scale and turn as a whole.
#include "plot/stroke_font.hpp"

#include <cmath>

#include "plot/glyphs.hpp"
#include "plot_fixture.hpp"

namespace korvane::test {
namespace {

using StrokeFont = PlotTest;

// The character origins a text is drawn from: each glyph's strokes are
// recorded by drawing it alone at the origin and comparing.
std::vector<Point> glyphAt(kit::HeadlessBackend& kit, unsigned char code, bool greek, float x, float y,
                           float size, float angle) {
    kit.ClearArea();
    if (greek) DrawGreekGlyph(x, y, size, angle, code);
    else DrawLatinGlyph(x, y, size, angle, code);
    return Strokes(kit.Drawing());
}

// True when the points of b start with those of a (the text drew that glyph there).
bool containsRun(const std::vector<Point>& text, const std::vector<Point>& glyph) {
    if (glyph.empty()) return true;
    for (size_t i = 0; i + glyph.size() <= text.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < glyph.size() && same; ++k)
            same = std::fabs(text[i + k].x - glyph[k].x) < 1e-3 && std::fabs(text[i + k].y - glyph[k].y) < 1e-3 &&
                   text[i + k].draw == glyph[k].draw;
        if (same) return true;
    }
    return false;
}

std::vector<Point> textStrokes(kit::HeadlessBackend& kit, std::string_view text, float x, float y, float h,
                               float angle, int justification) {
    kit.ClearArea();
    DrawSymbolText(x, y, text, h, angle, justification);
    return Strokes(kit.Drawing());
}

TEST_F(StrokeFont, PlacesTheExamplesTexts) {
    struct Glyph { unsigned char code; bool greek; float x, y, size; };
    struct Case { std::string text; int justification; float angle; std::vector<Glyph> glyphs; } cases[] = {
        // m = 2, L = 12.5: centred about x = 100.
        {"2|q", 2, 0, {{'2', false, 93.75f, 200, 10}, {'q', true, 101.25f, 200, 10}}},
        // Raised by the subscript's drop; B small at (108, 200); C back at full size.
        {"A$B$C", 1, 0, {{'A', false, 100, 204, 10}, {'B', false, 108, 200, 8}, {'C', false, 115, 204, 10}}},
        {"A$B$C", 3, 0, {{'A', false, 80, 204, 10}, {'B', false, 88, 200, 8}, {'C', false, 95, 204, 10}}},
        // Top left with a superscript: the baseline at 186, the small glyph at 192.
        {"A\x9c" "B", 7, 0, {{'A', false, 100, 186, 10}, {'B', false, 108, 192, 8}}},
        // Centred, turned upward: starts at (105, 190).
        {"A B", 9, 90, {{'A', false, 105, 190, 10}, {'B', false, 105, 205, 10}}},
    };
    for (const Case& c : cases) {
        const std::vector<Point> drawn = textStrokes(*kit, c.text, 100, 200, 10, c.angle, c.justification);
        for (const Glyph& g : c.glyphs) {
            const std::vector<Point> glyph = glyphAt(*kit, g.code, g.greek, g.x, g.y, g.size, c.angle);
            EXPECT_TRUE(containsRun(drawn, glyph)) << c.text << " j" << c.justification << " glyph " << g.code;
        }
    }
}

TEST_F(StrokeFont, BlankTextDrawsNothingAndKeepsThePen) {
    SetPen(3, 2, 0xFF);
    MoveTo(5, 6);
    for (std::string_view text : {"", "    "}) {
        kit->ClearArea();
        DrawSymbolText(KEEP_COORDINATE, 50, text, 10, 0, 1);
        const std::vector<Point> p = Drawn();
        ASSERT_EQ(p.size(), 1u);   // the move to the reference point only
        EXPECT_FLOAT_EQ(p[0].x, 5);
        EXPECT_FLOAT_EQ(p[0].y, 50);
        EXPECT_EQ(CountOps(kit->Drawing(), kit::DrawOpKind::Colour), 0);
    }
}

TEST_F(StrokeFont, JustificationAndHeightFallBack) {
    // Outside 1..9 draws as 1; height 0 or less draws at textHeight (15).
    const std::vector<Point> reference = textStrokes(*kit, "AB", 50, 60, 15, 0, 1);
    for (int j : {0, 10})
        for (float h : {0.0f, -4.0f}) {
            EXPECT_TRUE(containsRun(textStrokes(*kit, "AB  ", 50, 60, h, 0, j), reference)) << j << " " << h;
        }
    // Leading and inner blanks take a cell each.
    const std::vector<Point> b = glyphAt(*kit, 'B', false, 50 + 2 * 0.75f * 10, 60, 10, 0);
    EXPECT_TRUE(containsRun(textStrokes(*kit, "  B", 50, 60, 10, 0, 1), b));
}

TEST_F(StrokeFont, CodesWithoutGlyphDrawTheUnderscore) {
    const std::vector<Point> underscore = glyphAt(*kit, '_', false, 0, 0, 10, 0);
    for (unsigned char c : {'!', '?', '{', '~', '\x05', '\xf9', '\xff'})
        EXPECT_TRUE(containsRun(glyphAt(*kit, c, false, 0, 0, 10, 0), underscore)) << int(c);
    for (unsigned char key : {'J', 'V', 'j', 'v', '^', '\x20'})
        EXPECT_TRUE(containsRun(glyphAt(*kit, key, true, 0, 0, 10, 0), underscore)) << key;
    // "@" is the degree sign; the origin moves on by one cell.
    float x = 0, y = 0;
    kit->ClearArea();
    DrawLatinGlyph(x, y, 10, 0, '@');
    EXPECT_TRUE(containsRun(Drawn(), glyphAt(*kit, glyphs::DEGREE_SIGN, false, 0, 0, 10, 0)));
    EXPECT_FLOAT_EQ(x, 7.5f);
}

TEST_F(StrokeFont, GlyphsScaleAndTurnAboutTheirOrigin) {
    const float angle = 30, c = std::cos(angle / DEGREES_PER_RADIAN), s = std::sin(angle / DEGREES_PER_RADIAN);
    for (unsigned char code : {'A', '0', '%', 'g', 'Q', '8', ';'}) {
        const std::vector<Point> unit = glyphAt(*kit, code, false, 0, 0, 1, 0);
        const std::vector<Point> big = glyphAt(*kit, code, false, 10, 20, 12, angle);
        ASSERT_EQ(unit.size(), big.size()) << code;
        for (size_t i = 0; i < unit.size(); ++i) {
            EXPECT_NEAR(big[i].x, 10 + 12 * (unit[i].x * c - unit[i].y * s), 1e-3) << code << i;
            EXPECT_NEAR(big[i].y, 20 + 12 * (unit[i].x * s + unit[i].y * c), 1e-3) << code << i;
        }
    }
    // The pen ends at the last point of "A", not at the next origin.
    float x = 100, y = 100;
    DrawLatinGlyph(x, y, 8, 0, 'A');
    float px = 0, py = 0;
    GetPenPosition(px, py);
    EXPECT_NEAR(px, 100 + 0.4375f * 8, 1e-4);
    EXPECT_NEAR(py, 100 + 0.25f * 8, 1e-4);
}

TEST_F(StrokeFont, CompositeGlyphsDrawTheGlyphTheyContinueWith) {
    struct Case { unsigned char code, part; bool greek; } cases[] = {
        {',', '.', false}, {':', '.', false}, {'8', '3', false}, {'G', 'C', false}, {'O', 'C', false},
        {'Q', 'O', false}, {'R', 'P', false}, {'o', 'c', false}, {'e', 'c', false}, {'b', 'o', false},
        {'d', 'o', false}, {'p', 'o', false}, {'q', 'o', false}, {'r', 'o', true}, {'s', 'o', true},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(containsRun(glyphAt(*kit, c.code, c.greek, 3, 4, 10, 0), glyphAt(*kit, c.part, c.greek, 3, 4, 10, 0)))
            << c.code;
    // Greek keys that draw a Latin small letter, and capital Theta's Latin "o".
    for (auto [key, latin] : {std::pair{'A', 'a'}, {'C', 'x'}, {'R', 'p'}, {'Z', 'z'}, {'Q', 'o'}})
        EXPECT_TRUE(containsRun(glyphAt(*kit, key, true, 0, 0, 10, 0), glyphAt(*kit, latin, false, 0, 0, 10, 0))) << key;
}

TEST_F(StrokeFont, TextColourIsUsedAndThePenPutBack) {
    SetPen(2, 3, 0x00FF00);
    penPlotState().textColour = 0x0000FF;
    DrawSymbolText(0, 0, "A", 10, 0, 1);
    const auto& ops = kit->Drawing().ops;
    std::vector<int> colours;
    for (const kit::DrawOp& op : ops)
        if (op.kind == kit::DrawOpKind::Colour) colours.push_back(op.value);
    EXPECT_EQ(colours, (std::vector<int>{0x00FF00, 0x0000FF, 0x00FF00}));
    EXPECT_EQ(CurrentPen().style, 2);
    EXPECT_EQ(CurrentPen().width, 3);
}

// Every glyph stays on its grid (u 0..0.5, v -0.25..1.125), begins without a
// stroke from the previous glyph, and the 83 Latin codes with a glyph of
// their own do not fall back to the underscore.
TEST_F(StrokeFont, GlyphTablesStayOnTheirGrid) {
    const std::string own = " \"#%'()*+,-./0123456789:;=ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]_abcdefghijklmnopqrstuvwxyz\xf8";
    ASSERT_EQ(own.size(), 83u);
    const std::vector<Point> underscore = glyphAt(*kit, '_', false, 0, 0, 1, 0);
    for (unsigned char c : own) {
        const std::vector<Point> p = glyphAt(*kit, c, false, 0, 0, 1, 0);
        if (c != '_') {
            EXPECT_FALSE(containsRun(p, underscore) && p.size() == underscore.size()) << int(c);
        }
        if (c != ' ') {
            EXPECT_FALSE(glyphs::LatinGlyphs[c].empty()) << int(c);
        }
    }
    for (int greek = 0; greek < 2; ++greek)
        for (int c = 0; c < 256; ++c) {
            const glyphs::Glyph g = (greek ? glyphs::GreekGlyphs : glyphs::LatinGlyphs)[size_t(c)];
            if (!g.empty()) {
                EXPECT_NE(g.front().kind, glyphs::StepKind::Draw) << greek << " " << c;
            }
            for (const Point& q : glyphAt(*kit, static_cast<unsigned char>(c), greek == 1, 0, 0, 1, 0)) {
                EXPECT_TRUE(q.x > -1e-4 && q.x < 0.5001f) << greek << " " << c << " u " << q.x;
                EXPECT_TRUE(q.y > -0.2501f && q.y < 1.1251f) << greek << " " << c << " v " << q.y;
            }
        }
}

}  // namespace
}  // namespace korvane::test
