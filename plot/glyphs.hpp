// The stroke font's two glyph sets as constexpr stroke lists: the Latin set
// indexed by character code and the Greek set keyed by a Latin letter. Every
// number is a multiple of the glyph size: u along the baseline (0 to 0.5),
// v up (baseline 0, capitals 1, Latin small letters 0.75, Greek 0.65).
#pragma once
#include <array>
#include <span>

namespace korvane::glyphs {

// Move and Draw read u and v; Arc reads its centre, semi-axes, angles and step; Continue and Latin
// read only code.
enum class StepKind { Move, Draw, Arc, Continue, Latin };

struct GlyphStep {
    StepKind kind = StepKind::Move;
    float u = 0.0f, v = 0.0f;          // point, or the arc's centre
    float a = 0.0f, b = 0.0f;          // arc semi-axes along and across the baseline
    float from = 0.0f, to = 0.0f;      // arc angles in degrees
    float step = 0.0f;                 // arc step in degrees
    int code = 0;                      // Continue and Latin: the glyph that follows
};

constexpr GlyphStep M(float u, float v) { return {StepKind::Move, u, v}; }
constexpr GlyphStep D(float u, float v) { return {StepKind::Draw, u, v}; }
// A full circle at a 15-degree step takes 24 steps; the tables use steps of 10 to 30 degrees.
constexpr GlyphStep A(float u, float v, float a, float b, float from, float to, float step) {
    return {StepKind::Arc, u, v, a, b, from, to, step};
}
// Continue and Latin steps carry only a code; their other fields stay zero.
constexpr GlyphStep C(int code) { return {StepKind::Continue, 0, 0, 0, 0, 0, 0, 0, code}; }
constexpr GlyphStep L(int code) { return {StepKind::Latin, 0, 0, 0, 0, 0, 0, 0, code}; }

using Glyph = std::span<const GlyphStep>;
// 248 is used here only as a table slot; both it and '@' map to the degree glyph.
constexpr int DEGREE_SIGN = 248;

// ---- Latin set ----
inline constexpr GlyphStep L_QUOTE[] = {M(.15, 1), D(.15, .75), M(.35, 1), D(.35, .75)};
// Hash: two uprights leaning .05 to the right, crossed by bars at .35 and .65.
inline constexpr GlyphStep L_HASH[] = {M(.125, 0), D(.175, 1), M(.325, 0), D(.375, 1),
                                       M(0, .35), D(.5, .35), M(0, .65), D(.5, .65)};
// Percent: a full diagonal with a circle of radius .125 in each of its two corners, drawn in 12
// steps of 30 degrees.
inline constexpr GlyphStep L_PERCENT[] = {M(0, 0), D(.5, 1), A(.125, .875, .125, .125, 0, 360, 30),
                                          A(.375, .125, .125, .125, 0, 360, 30)};
inline constexpr GlyphStep L_APOSTROPHE[] = {M(.25, 1), D(.25, .75)};
// Both parentheses are half ellipses .625 high about v .5, so they span -.125 to 1.125, as the
// brackets and slashes do. Each one bulges out to u .25.
inline constexpr GlyphStep L_LPAREN[] = {A(.45, .5, .2, .625, 90, 270, 15)};
inline constexpr GlyphStep L_RPAREN[] = {A(.05, .5, .2, .625, -90, 90, 15)};
inline constexpr GlyphStep L_STAR[] = {M(.25, .2), D(.25, .8), M(.05, .35), D(.45, .65),
                                       M(.05, .65), D(.45, .35)};
inline constexpr GlyphStep L_PLUS[] = {M(.25, .2), D(.25, .8), M(0, .5), D(.5, .5)};
// Comma: a hook from .225, -.05 up to the baseline; Continue then adds the full stop's square on
// top of it.
inline constexpr GlyphStep L_COMMA[] = {M(.225, -.05), D(.25, -.05), D(.275, -.025), D(.275, 0), C('.')};
inline constexpr GlyphStep L_MINUS[] = {M(.05, .5), D(.45, .5)};
// A closed square of side .05 sitting on the baseline.
inline constexpr GlyphStep L_STOP[] = {M(.225, 0), D(.275, 0), D(.275, .05), D(.225, .05), D(.225, 0)};
inline constexpr GlyphStep L_SLASH[] = {M(0, -.125), D(.5, 1.125)};
// Zero is an ellipse that fills the whole cell, 0..0.5 by 0..1, in 36 steps of 10 degrees.
inline constexpr GlyphStep L_0[] = {A(.25, .5, .25, .5, 0, 360, 10)};
inline constexpr GlyphStep L_1[] = {M(.1, 0), D(.4, 0), M(.25, 0), D(.25, 1), D(.1, .65)};
// The move lands on the arc's -30 degree end, .25 + .25 cos(-30) = .4665 and .75 + .25 sin(-30) =
// .625, so the diagonal starts where the curve stops.
inline constexpr GlyphStep L_2[] = {A(.25, .75, .25, .25, -30, 180, 15), M(.4665f, .625f), D(0, 0), D(.5, 0)};
// Three: two circles of radius .25 stacked at .75 and .25, each missing one left-hand quarter;
// they meet at .25, .5.
inline constexpr GlyphStep L_3[] = {A(.25, .75, .25, .25, -90, 180, 15), A(.25, .25, .25, .25, -180, 90, 15)};
inline constexpr GlyphStep L_4[] = {M(.375, 0), D(.375, 1), D(0, .3), D(.5, .3)};
inline constexpr GlyphStep L_5[] = {M(.45, 1), D(.05, 1), D(.03, .55), A(.25, .3, .25, .3, -140, 120, 15)};
// Six: a closed lower bowl .6 high, with a stroke from its left side up to the top right.
inline constexpr GlyphStep L_6[] = {A(.25, .3, .25, .3, 0, 360, 15), M(.02, .38), D(.35, 1)};
inline constexpr GlyphStep L_7[] = {M(0, 1), D(.5, 1), D(.15, 0)};
// Eight draws the left halves of the 3's two circles, then continues with '3' for the remaining
// strokes.
inline constexpr GlyphStep L_8[] = {A(.25, .75, .25, .25, 90, 270, 15), A(.25, .25, .25, .25, 90, 270, 15), C('3')};
inline constexpr GlyphStep L_9[] = {A(.25, .7, .25, .3, 0, 360, 15), M(.48, .62), D(.15, 0)};
// Colon and semicolon draw the upper dot at .5, then continue with '.' or ',' for the lower mark.
inline constexpr GlyphStep L_COLON[] = {M(.225, .5), D(.275, .5), D(.275, .55), D(.225, .55), D(.225, .5), C('.')};
inline constexpr GlyphStep L_SEMICOLON[] = {M(.225, .5), D(.275, .5), D(.275, .55), D(.225, .55), D(.225, .5), C(',')};
inline constexpr GlyphStep L_EQUALS[] = {M(.05, .35), D(.45, .35), M(.05, .65), D(.45, .65)};
// The crossbar ends on the legs: at v .25 the left leg lies at u .25 times .25, which is .0625.
inline constexpr GlyphStep L_CAP_A[] = {M(0, 0), D(.25, 1), D(.5, 0), M(.0625, .25), D(.4375, .25)};
// B: an upper bowl from v .55 to 1 and a taller lower bowl from 0 to .55, both .15 deep.
inline constexpr GlyphStep L_CAP_B[] = {M(0, 0), D(0, 1), D(.35, 1), A(.35, .775, .15, .225, -90, 90, 15),
                                        M(.35, .55), D(0, .55), M(0, 0), D(.35, 0),
                                        A(.35, .275, .15, .275, -90, 90, 15)};
// C: an ellipse left open on the right between -45 and 45 degrees.
inline constexpr GlyphStep L_CAP_C[] = {A(.25, .5, .25, .5, 45, 315, 15)};
inline constexpr GlyphStep L_CAP_D[] = {M(0, 0), D(0, 1), D(.2, 1), A(.2, .5, .3, .5, -90, 90, 15), M(.2, 0), D(0, 0)};
inline constexpr GlyphStep L_CAP_E[] = {M(.5, 0), D(0, 0), D(0, 1), D(.5, 1), M(0, .5), D(.35, .5)};
inline constexpr GlyphStep L_CAP_F[] = {M(0, 0), D(0, 1), D(.5, 1), M(0, .5), D(.35, .5)};
// G adds the spur from .4 down to .1 on the right, then continues with C.
inline constexpr GlyphStep L_CAP_G[] = {M(.3, .4), D(.5, .4), D(.5, .1), C('C')};
inline constexpr GlyphStep L_CAP_H[] = {M(0, 0), D(0, 1), M(.5, 0), D(.5, 1), M(0, .5), D(.5, .5)};
inline constexpr GlyphStep L_CAP_I[] = {M(.1, 0), D(.4, 0), M(.25, 0), D(.25, 1), M(.1, 1), D(.4, 1)};
inline constexpr GlyphStep L_CAP_J[] = {M(.1, 1), D(.5, 1), M(.4, 1), D(.4, .25), A(.2, .25, .2, .25, 180, 360, 15)};
inline constexpr GlyphStep L_CAP_K[] = {M(0, 0), D(0, 1), M(.5, 1), D(0, .4), M(.15, .55), D(.5, 0)};
inline constexpr GlyphStep L_CAP_L[] = {M(0, 1), D(0, 0), D(.5, 0)};
inline constexpr GlyphStep L_CAP_M[] = {M(0, 0), D(0, 1), D(.25, .5), D(.5, 1), D(.5, 0)};
inline constexpr GlyphStep L_CAP_N[] = {M(0, 0), D(0, 1), D(.5, 0), D(.5, 1)};
// O draws exactly the -45..45 piece that C leaves open, then continues with C to close the
// ellipse. Q and R build on O and P the same way.
inline constexpr GlyphStep L_CAP_O[] = {A(.25, .5, .25, .5, -45, 45, 15), C('C')};
inline constexpr GlyphStep L_CAP_P[] = {M(0, 0), D(0, 1), D(.3, 1), A(.3, .75, .2, .25, -90, 90, 15), M(.3, .5), D(0, .5)};
inline constexpr GlyphStep L_CAP_Q[] = {M(.3, .25), D(.5, 0), C('O')};
inline constexpr GlyphStep L_CAP_R[] = {M(.25, .5), D(.5, 0), C('P')};
inline constexpr GlyphStep L_CAP_S[] = {A(.25, .75, .25, .25, 0, 270, 15), A(.25, .25, .25, .25, -180, 90, 15)};
inline constexpr GlyphStep L_CAP_T[] = {M(0, 1), D(.5, 1), M(.25, 1), D(.25, 0)};
inline constexpr GlyphStep L_CAP_U[] = {M(0, 1), D(0, .25), A(.25, .25, .25, .25, 180, 360, 15), M(.5, .25), D(.5, 1)};
inline constexpr GlyphStep L_CAP_V[] = {M(0, 1), D(.25, 0), D(.5, 1)};
inline constexpr GlyphStep L_CAP_W[] = {M(0, 1), D(.125, 0), D(.25, .6), D(.375, 0), D(.5, 1)};
inline constexpr GlyphStep L_CAP_X[] = {M(0, 0), D(.5, 1), M(0, 1), D(.5, 0)};
inline constexpr GlyphStep L_CAP_Y[] = {M(0, 1), D(.25, .5), D(.5, 1), M(.25, .5), D(.25, 0)};
inline constexpr GlyphStep L_CAP_Z[] = {M(0, 1), D(.5, 1), D(0, 0), D(.5, 0)};
inline constexpr GlyphStep L_LBRACKET[] = {M(.35, 1.125), D(.15, 1.125), D(.15, -.125), D(.35, -.125)};
inline constexpr GlyphStep L_BACKSLASH[] = {M(0, 1.125), D(.5, -.125)};
inline constexpr GlyphStep L_RBRACKET[] = {M(.15, 1.125), D(.35, 1.125), D(.35, -.125), D(.15, -.125)};
inline constexpr GlyphStep L_UNDERSCORE[] = {M(0, -.125), D(.5, -.125)};
// Small letters with bowls reuse o, an ellipse .45 wide and .75 high on the baseline. a, b, d, p
// and q differ only in where their stem runs.
inline constexpr GlyphStep L_A[] = {M(.45, .75), D(.45, 0), C('o')};
inline constexpr GlyphStep L_B[] = {M(0, 1), D(0, 0), C('o')};
inline constexpr GlyphStep L_C[] = {A(.225, .375, .225, .375, 45, 315, 15)};
inline constexpr GlyphStep L_D[] = {M(.45, 1), D(.45, 0), C('o')};
// e: a bar across the c ellipse at its centre height, .375.
inline constexpr GlyphStep L_E[] = {M(0, .375), D(.45, .375), C('c')};
inline constexpr GlyphStep L_F[] = {M(.15, 0), D(.15, .8), A(.3, .8, .15, .2, 0, 180, 15), M(0, .6), D(.35, .6)};
inline constexpr GlyphStep L_G[] = {A(.225, .45, .225, .3, 0, 360, 15), M(.45, .75), D(.45, 0),
                                    A(.225, 0, .225, .25, 180, 360, 15)};
inline constexpr GlyphStep L_H[] = {M(0, 1), D(0, 0), A(.225, .45, .225, .3, 0, 180, 15), M(.45, .45), D(.45, 0)};
inline constexpr GlyphStep L_I[] = {M(.225, 0), D(.225, .75), M(.225, .9), D(.225, .95)};
inline constexpr GlyphStep L_J[] = {M(.3, .75), D(.3, 0), A(.15, 0, .15, .2, 180, 360, 15), M(.3, .9), D(.3, .95)};
inline constexpr GlyphStep L_K[] = {M(0, 0), D(0, 1), M(.45, .75), D(0, .3), M(.15, .45), D(.45, 0)};
inline constexpr GlyphStep L_L[] = {M(.225, 0), D(.225, 1)};
// m: two arches of half-width .1125 side by side, each rising .2 above v .55.
inline constexpr GlyphStep L_M[] = {M(0, 0), D(0, .75), A(.1125f, .55, .1125f, .2, 0, 180, 15), M(.225, .55),
                                    D(.225, 0), A(.3375f, .55, .1125f, .2, 0, 180, 15), M(.45, .55), D(.45, 0)};
inline constexpr GlyphStep L_N[] = {M(0, 0), D(0, .75), A(.225, .5, .225, .25, 0, 180, 15), M(.45, .5), D(.45, 0)};
inline constexpr GlyphStep L_O[] = {A(.225, .375, .225, .375, -45, 45, 15), C('c')};
inline constexpr GlyphStep L_P[] = {M(0, .75), D(0, -.25), C('o')};
inline constexpr GlyphStep L_Q[] = {M(.45, .75), D(.45, -.25), C('o')};
inline constexpr GlyphStep L_R[] = {M(0, 0), D(0, .75), A(.25, .45, .25, .3, 60, 180, 15)};
// s: a smaller upper loop sitting on a lower one; the two meet at .225, .375.
inline constexpr GlyphStep L_S[] = {A(.225, .5625f, .2, .1875f, 0, 270, 15), A(.225, .1875f, .225, .1875f, -180, 90, 15)};
inline constexpr GlyphStep L_T[] = {M(.15, 1), D(.15, 0), D(.4, 0), M(0, .75), D(.4, .75)};
inline constexpr GlyphStep L_U[] = {M(0, .75), D(0, .25), A(.225, .25, .225, .25, 180, 360, 15), M(.45, .75), D(.45, 0)};
inline constexpr GlyphStep L_V[] = {M(0, .75), D(.225, 0), D(.45, .75)};
inline constexpr GlyphStep L_W[] = {M(0, .75), D(.1125f, 0), D(.225, .5), D(.3375f, 0), D(.45, .75)};
inline constexpr GlyphStep L_X[] = {M(0, 0), D(.45, .75), M(0, .75), D(.45, 0)};
// y: the right arm runs past the left one, down to -.25.
inline constexpr GlyphStep L_Y[] = {M(0, .75), D(.225, 0), M(.45, .75), D(.1, -.25)};
inline constexpr GlyphStep L_Z[] = {M(0, .75), D(.45, .75), D(0, 0), D(.45, 0)};
// A circle of radius .125 near the top of the cell.
inline constexpr GlyphStep L_DEGREE[] = {A(.25, .875, .125, .125, 0, 360, 30)};

// The Latin stroke list of every code; codes without a glyph get the
// underscore's, "@" the degree sign's.
constexpr std::array<Glyph, 256> makeLatinTable() {
    std::array<Glyph, 256> t{};
    // Any code not set below draws the underscore.
    for (Glyph& g : t) g = L_UNDERSCORE;
    // Space gets an empty list, so it draws nothing.
    t[' '] = Glyph{};
    t['"'] = L_QUOTE; t['#'] = L_HASH; t['%'] = L_PERCENT; t['\''] = L_APOSTROPHE;
    t['('] = L_LPAREN; t[')'] = L_RPAREN; t['*'] = L_STAR; t['+'] = L_PLUS;
    t[','] = L_COMMA; t['-'] = L_MINUS; t['.'] = L_STOP; t['/'] = L_SLASH;
    t['0'] = L_0; t['1'] = L_1; t['2'] = L_2; t['3'] = L_3; t['4'] = L_4;
    t['5'] = L_5; t['6'] = L_6; t['7'] = L_7; t['8'] = L_8; t['9'] = L_9;
    t[':'] = L_COLON; t[';'] = L_SEMICOLON; t['='] = L_EQUALS;
    t['A'] = L_CAP_A; t['B'] = L_CAP_B; t['C'] = L_CAP_C; t['D'] = L_CAP_D; t['E'] = L_CAP_E;
    t['F'] = L_CAP_F; t['G'] = L_CAP_G; t['H'] = L_CAP_H; t['I'] = L_CAP_I; t['J'] = L_CAP_J;
    t['K'] = L_CAP_K; t['L'] = L_CAP_L; t['M'] = L_CAP_M; t['N'] = L_CAP_N; t['O'] = L_CAP_O;
    t['P'] = L_CAP_P; t['Q'] = L_CAP_Q; t['R'] = L_CAP_R; t['S'] = L_CAP_S; t['T'] = L_CAP_T;
    t['U'] = L_CAP_U; t['V'] = L_CAP_V; t['W'] = L_CAP_W; t['X'] = L_CAP_X; t['Y'] = L_CAP_Y;
    t['Z'] = L_CAP_Z;
    t['['] = L_LBRACKET; t['\\'] = L_BACKSLASH; t[']'] = L_RBRACKET; t['_'] = L_UNDERSCORE;
    t['a'] = L_A; t['b'] = L_B; t['c'] = L_C; t['d'] = L_D; t['e'] = L_E; t['f'] = L_F;
    t['g'] = L_G; t['h'] = L_H; t['i'] = L_I; t['j'] = L_J; t['k'] = L_K; t['l'] = L_L;
    t['m'] = L_M; t['n'] = L_N; t['o'] = L_O; t['p'] = L_P; t['q'] = L_Q; t['r'] = L_R;
    t['s'] = L_S; t['t'] = L_T; t['u'] = L_U; t['v'] = L_V; t['w'] = L_W; t['x'] = L_X;
    t['y'] = L_Y; t['z'] = L_Z;
    t[DEGREE_SIGN] = L_DEGREE; t['@'] = L_DEGREE;
    return t;
}
// The table is built at compile time; its spans point into the inline constexpr arrays above, so
// every entry stays valid for the whole program.
inline constexpr std::array<Glyph, 256> LatinGlyphs = makeLatinTable();

// ---- Greek set, keyed by Latin letters "A" to "z" ----
inline constexpr int GREEK_FIRST_KEY = 'A';
// The key range includes the six codes between 'Z' and 'a', which the table leaves at G_LINE.
inline constexpr int GREEK_LAST_KEY = 'z';

// This is the same stroke as the Latin underscore.
inline constexpr GlyphStep G_LINE[] = {M(0, -.125), D(.5, -.125)};   // keys without a letter
// Greek capitals that look like Latin letters refer to the Latin glyph of the given code instead
// of repeating its strokes.
inline constexpr GlyphStep G_LATIN_A[] = {L('a')};
inline constexpr GlyphStep G_LATIN_B[] = {L('b')};
inline constexpr GlyphStep G_LATIN_E[] = {L('e')};
inline constexpr GlyphStep G_LATIN_H[] = {L('h')};
inline constexpr GlyphStep G_LATIN_K[] = {L('k')};
inline constexpr GlyphStep G_LATIN_M[] = {L('m')};
inline constexpr GlyphStep G_LATIN_N[] = {L('n')};
inline constexpr GlyphStep G_LATIN_O[] = {L('o')};
inline constexpr GlyphStep G_LATIN_T[] = {L('t')};
inline constexpr GlyphStep G_LATIN_Z[] = {L('z')};
inline constexpr GlyphStep G_LATIN_X[] = {L('x')};   // capital Chi
inline constexpr GlyphStep G_LATIN_P[] = {L('p')};   // capital Rho
// Capital theta: a bar from .075 to .425 at v .5, which lies inside the Latin o ellipse that
// follows.
inline constexpr GlyphStep G_CAP_THETA[] = {M(.075f, .5), D(.425f, .5), L('o')};
inline constexpr GlyphStep G_CAP_DELTA[] = {M(0, 0), D(.25, 1), D(.5, 0), D(0, 0)};
inline constexpr GlyphStep G_CAP_PHI[] = {M(.25, 0), D(.25, 1), A(.25, .5, .25, .3, 0, 360, 15)};
inline constexpr GlyphStep G_CAP_GAMMA[] = {M(0, 0), D(0, 1), D(.5, 1)};
inline constexpr GlyphStep G_CAP_IOTA[] = {M(.25, 0), D(.25, 1)};
inline constexpr GlyphStep G_CAP_LAMBDA[] = {M(0, 0), D(.25, 1), D(.5, 0)};
inline constexpr GlyphStep G_CAP_PI[] = {M(0, 0), D(0, 1), D(.5, 1), D(.5, 0)};
inline constexpr GlyphStep G_CAP_SIGMA[] = {M(.5, 1), D(0, 1), D(.25, .5), D(0, 0), D(.5, 0)};
// The arc's ends at -50 and 230 degrees fall at .41, .29 and .09, .29 (.25 plus or minus .25 cos
// 50, and .6 - .4 sin 50), which is where the two feet begin.
inline constexpr GlyphStep G_CAP_OMEGA[] = {M(0, 0), D(.15, 0), D(.09f, .29f), A(.25, .6, .25, .4, -50, 230, 15),
                                            M(.41f, .29f), D(.35, 0), D(.5, 0)};
inline constexpr GlyphStep G_CAP_XI[] = {M(0, 1), D(.5, 1), M(.1, .5), D(.4, .5), M(0, 0), D(.5, 0)};
inline constexpr GlyphStep G_CAP_PSI[] = {M(.25, 0), D(.25, 1), M(0, 1), D(0, .75),
                                          A(.25, .75, .25, .3, 180, 360, 15), M(.5, .75), D(.5, 1)};
// Capital upsilon: a stem topped by two half arches of width .25, which meet at its top, .25, .75.
inline constexpr GlyphStep G_CAP_UPSILON[] = {M(.25, 0), D(.25, .75), A(.125, .75, .125, .15, 0, 180, 15),
                                              A(.375, .75, .125, .15, 0, 180, 15)};
// Greek small letters stand .65 high, so the alpha's bowl is an ellipse .4 wide and .65 high.
inline constexpr GlyphStep G_ALPHA[] = {A(.2, .325, .2, .325, 0, 360, 15), M(.45, .65), D(.38f, .2), D(.45, 0)};
inline constexpr GlyphStep G_BETA[] = {M(0, -.125), D(0, .8), A(.2, .8, .2, .2, -90, 180, 15),
                                       A(.2, .3, .25, .3, -90, 90, 15), M(.2, 0), D(0, .1)};
inline constexpr GlyphStep G_CHI[] = {M(0, .65), D(.45, -.125), M(.45, .65), D(0, -.125)};
inline constexpr GlyphStep G_DELTA[] = {A(.225, .225, .225, .225, 0, 360, 15), M(.2, .45), D(.05, .75), D(.4, .9)};
inline constexpr GlyphStep G_EPSILON[] = {A(.25, .325, .25, .325, 45, 315, 15), M(0, .325), D(.3, .325)};
inline constexpr GlyphStep G_PHI[] = {M(.225, -.125), D(.225, .85), A(.225, .325, .225, .325, 0, 360, 15)};
inline constexpr GlyphStep G_GAMMA[] = {M(.225, -.125), D(.225, .1), A(.45, .1, .225, .55, 90, 180, 10),
                                        A(0, .1, .225, .55, 0, 90, 10)};
inline constexpr GlyphStep G_ETA[] = {M(0, .65), D(0, 0), A(.225, .4, .225, .25, 0, 180, 15), M(.45, .4), D(.45, -.125)};
inline constexpr GlyphStep G_IOTA[] = {M(.15, .65), D(.15, .1), D(.3, 0)};
inline constexpr GlyphStep G_KAPPA[] = {M(0, 0), D(0, .65), M(.4, .65), D(0, .3), D(.45, 0)};
inline constexpr GlyphStep G_LAMBDA[] = {M(0, 1), D(.45, 0), M(.225, .5), D(0, 0)};
inline constexpr GlyphStep G_MU[] = {M(0, -.125), D(0, .65), M(0, .25), A(.2, .25, .2, .25, 180, 360, 15),
                                     M(.4, .65), D(.4, .1), D(.45, 0)};
inline constexpr GlyphStep G_NU[] = {M(0, .65), D(.225, 0), D(.45, .65)};
// Omicron is the Greek small-letter circle, .45 by .65; rho and sigma continue with it.
inline constexpr GlyphStep G_OMICRON[] = {A(.225, .325, .225, .325, 0, 360, 10)};
inline constexpr GlyphStep G_PI[] = {M(0, .65), D(.45, .65), M(.1, .65), D(.1, 0), M(.35, .65), D(.35, 0)};
inline constexpr GlyphStep G_THETA[] = {M(0, .5), D(.45, .5), A(.225, .5, .225, .5, 0, 360, 10)};
// Rho's stem ends at 0, .325, the omicron's left edge; sigma's bar starts at .225, .65, the
// omicron's top.
inline constexpr GlyphStep G_RHO[] = {M(0, -.125), D(0, .325), C('o')};
inline constexpr GlyphStep G_SIGMA[] = {M(.225, .65), D(.5, .65), C('o')};
inline constexpr GlyphStep G_TAU[] = {M(0, .65), D(.45, .65), M(.225, .65), D(.225, 0)};
inline constexpr GlyphStep G_PSI[] = {M(.225, -.125), D(.225, .8), M(0, .65), D(0, .4),
                                      A(.225, .4, .225, .25, 180, 360, 15), M(.45, .4), D(.45, .65)};
// Omega: two half arches hanging from v .325, with side strokes rising to .65.
inline constexpr GlyphStep G_OMEGA[] = {A(.1125f, .325, .1125f, .325, 180, 360, 15), A(.3375f, .325, .1125f, .325, 180, 360, 15),
                                        M(0, .325), D(0, .65), M(.45, .325), D(.45, .65)};
inline constexpr GlyphStep G_XI[] = {M(.1, 1), D(.4, 1), A(.25, .8, .2, .2, 90, 270, 15),
                                     A(.25, .3, .25, .3, 90, 270, 15), M(.25, 0), D(.35, -.125)};
inline constexpr GlyphStep G_UPSILON[] = {M(0, .65), D(0, .3), A(.225, .3, .225, .3, 180, 360, 15), M(.45, .3), D(.45, .65)};
// Zeta: a top bar, a diagonal and a curve down to the baseline, ending in a short tail below it.
inline constexpr GlyphStep G_ZETA[] = {M(.05, 1), D(.45, 1), D(.05, .3), A(.25, .25, .2, .25, 180, 270, 15),
                                       M(.25, 0), D(.35, -.125)};

// Keys without a Greek letter, including j, v, J and V, draw G_LINE.
constexpr std::array<Glyph, 256> makeGreekTable() {
    std::array<Glyph, 256> t{};
    for (Glyph& g : t) g = G_LINE;
    t['A'] = G_LATIN_A; t['B'] = G_LATIN_B; t['E'] = G_LATIN_E; t['H'] = G_LATIN_H;
    t['K'] = G_LATIN_K; t['M'] = G_LATIN_M; t['N'] = G_LATIN_N; t['O'] = G_LATIN_O;
    // 'C' and 'R' key Chi and Rho, which look like Latin X and P.
    t['T'] = G_LATIN_T; t['Z'] = G_LATIN_Z; t['C'] = G_LATIN_X; t['R'] = G_LATIN_P;
    // 'Q', 'U', 'W', 'X' and 'Y' key Theta, Psi, Omega, Xi and Upsilon; the small letters below
    // use the same keys.
    t['Q'] = G_CAP_THETA; t['D'] = G_CAP_DELTA; t['F'] = G_CAP_PHI; t['G'] = G_CAP_GAMMA;
    t['I'] = G_CAP_IOTA; t['L'] = G_CAP_LAMBDA; t['P'] = G_CAP_PI; t['S'] = G_CAP_SIGMA;
    t['W'] = G_CAP_OMEGA; t['X'] = G_CAP_XI; t['U'] = G_CAP_PSI; t['Y'] = G_CAP_UPSILON;
    t['a'] = G_ALPHA; t['b'] = G_BETA; t['c'] = G_CHI; t['d'] = G_DELTA; t['e'] = G_EPSILON;
    t['f'] = G_PHI; t['g'] = G_GAMMA; t['h'] = G_ETA; t['i'] = G_IOTA; t['k'] = G_KAPPA;
    t['l'] = G_LAMBDA; t['m'] = G_MU; t['n'] = G_NU; t['o'] = G_OMICRON; t['p'] = G_PI;
    t['q'] = G_THETA; t['r'] = G_RHO; t['s'] = G_SIGMA; t['t'] = G_TAU; t['u'] = G_PSI;
    t['w'] = G_OMEGA; t['x'] = G_XI; t['y'] = G_UPSILON; t['z'] = G_ZETA;
    return t;
}
// The table is indexed by the character code of a key from 'A' to 'z'.
inline constexpr std::array<Glyph, 256> GreekGlyphs = makeGreekTable();

}  // namespace korvane::glyphs
