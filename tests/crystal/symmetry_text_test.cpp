/*
 * Tests the formatting of translation fractions and of operator triplets, the reading of triplets
 * back into operators, and the fallback for a symbol that cannot be read. ParseTriplet is a local
 * inverse of the formatter, so each text produced from the reference symbols can be checked
 * against the operator it came from. The headless kit is installed first so that problem reports
 * are collected in its box list, where UnreadableSymbolGivesP1 counts them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/space_group_operators.hpp"
#include "crystal/symmetry_text.hpp"
#include "kit/headless.hpp"

using namespace korvane;
using namespace korvane::crystal;

namespace {

// Reads a triplet such as "-x+y+1/2,x,z+1/6" back into an operator.
Operator ParseTriplet(const std::string& text) {
    // An operator holds three rows of four floats, row k at 4k..4k+3: the x, y and z coefficients,
    // then the translation.
    Operator op{};
    std::stringstream rows(text);
    std::string row;
    for (int k = 0; k < 3 && std::getline(rows, row, ','); ++k) {
        float sign = 1;
        for (size_t i = 0; i < row.size(); ++i) {
            char c = row[i];
            // The last sign seen applies to each later letter or fraction, so "x-y" gives x the
            // coefficient 1 and y the coefficient -1.
            if (c == '+') sign = 1;
            else if (c == '-') sign = -1;
            else if (c >= 'x' && c <= 'z') op[4 * k + (c - 'x')] = sign;
            else if (std::isdigit(static_cast<unsigned char>(c))) {
                // A fraction is read as exactly one digit, a slash and one digit, so "+1/6" gives
                // 1/6 and i skips past the slash and the denominator.
                op[4 * k + 3] = sign * float(c - '0') / float(row[i + 2] - '0');
                i += 2;
            }
        }
        // Negative translations are wrapped up by one, so "z-1/4" compares equal to an operator
        // holding 0.75.
        if (op[4 * k + 3] < 0) op[4 * k + 3] += 1;
    }
    return op;
}

}  // namespace

// The cases show four-character results: values near zero, such as 0.004 and -0.01, become blanks,
// and 0.245 and 0.255 snap to quarters. Values that are not sixths or quarters, such as 0.125 and
// 1/12, fall back to two decimals.
TEST(SymmetryText, Fractions) {
    struct Case { float t; const char* text; };
    const Case cases[] = {
        {0.004f, "    "}, {-0.01f, "    "}, {0.245f, "+1/4"}, {0.255f, "+1/4"}, {-0.5f, "-1/2"},
        {1.0f / 6, "+1/6"}, {1.0f / 3, "+1/3"}, {2.0f / 3, "+2/3"}, {0.75f, "+3/4"},
        {5.0f / 6, "+5/6"}, {-0.3333f, "-1/3"}, {0.125f, "+.13"}, {1.0f / 12, "+.08"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFraction(c.t), c.text) << c.t;
}

// Only the first count texts are written, and a 0.004 shift is too small to appear. A count of 0
// sets every entry to "x,y,z".
TEST(SymmetryText, OperatorTexts) {
    OperatorList ops{};
    ops[0] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    ops[1] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0};
    ops[2] = {1, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1.0f / 6};
    ops[3] = {0, -1, 0, 0, 1, -1, 0, 0, 0, 0, 1, 1.0f / 3};
    ops[4] = {-1, 0, 0, 0.5f, 0, 1, 0, 0.5f, 0, 0, -1, 0.5f};
    ops[5] = {1, 0, 0, 0.004f, 0, 1, 0, 0, 0, 0, 1, 0};
    OperatorTexts texts;
    texts.fill("untouched");
    FormatOperatorTexts(6, ops, texts);
    const char* expected[] = {"x,y,z", "-x,-y,-z", "x-y,x,z+1/6", "-y,x-y,z+1/3", "-x+1/2,y+1/2,-z+1/2", "x,y,z"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(texts[i], expected[i]);
    EXPECT_EQ(texts[6], "untouched");
    FormatOperatorTexts(0, ops, texts);
    for (const std::string& t : texts) ASSERT_EQ(t, "x,y,z");
}

// The texts of every reference symbol read back to the operators built for it.
TEST(SymmetryText, TextsReadBackToTheOperators) {
    kit::InstallHeadless();
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/../reference/space_groups.txt");
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string part; std::getline(ss, part, '|');) f.push_back(part);
        // Field 2 of each '|' row is the symbol. It is copied because both calls below rewrite
        // their symbol in place.
        std::string s = PadSymbol(f[2]), t = s;
        int count = 0;
        OperatorList ops{};
        GenerateSpaceGroupOperators(s, count, ops);
        OperatorTexts texts;
        FormatSymmetryOperators(t, texts);
        NormaliseCubicSymbol(s);
        // FormatSymmetryOperators must leave the same symbol that NormaliseCubicSymbol makes of
        // the padded input.
        ASSERT_EQ(t, s);
        for (int i = 0; i < count; ++i) {
            Operator back = ParseTriplet(texts[i]);
            for (int e = 0; e < OPERATOR_WIDTH; ++e)
                ASSERT_NEAR(back[e], ops[i][e], 1e-5) << f[2] << " op " << i << " " << texts[i];
        }
        ++checked;
    }
    // This guards against an empty or missing reference file passing with no rows checked.
    EXPECT_GT(checked, 270);
}

// An unreadable symbol is replaced by P 1, only its identity text is written, and exactly one
// problem box is raised. A lower-case cubic symbol is stored upper-cased without its minus sign
// and fills at least 192 texts.
TEST(SymmetryText, UnreadableSymbolGivesP1) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    std::string s = PadSymbol("C M C E");
    OperatorTexts texts;
    texts.fill("old");
    FormatSymmetryOperators(s, texts);
    EXPECT_EQ(s, PadSymbol("P 1"));
    EXPECT_EQ(texts[0], "x,y,z");
    EXPECT_EQ(texts[1], "old");
    ASSERT_EQ(kit.boxes.size(), 1u);
    EXPECT_EQ(kit.boxes[0].title, "Spacegroup problems (1)");
    std::string cubic = PadSymbol("f m -3 m");
    FormatSymmetryOperators(cubic, texts);
    EXPECT_EQ(cubic, PadSymbol("F M 3 M"));
    EXPECT_EQ(texts[191].empty(), false);
}

// Triplets as the operator loops of CIF files write them.
TEST(SymmetryText, TripletsAreReadBack) {
    struct Case {
        const char* text;
        Operator expected;
    } cases[] = {
        {"x,y,z", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"1/2+x,-y,z-1/4", {1, 0, 0, 0.5f, 0, -1, 0, 0, 0, 0, 1, -0.25f}},
        {"-y,x-y,2/3+z", {0, -1, 0, 0, 1, -1, 0, 0, 0, 0, 1, 2.0f / 3}},
        {"x - y, +x, z+0.5", {1, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0.5f}},
        {"-X+1/2,Y,Z", {-1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"3/4+z,1/4-x,3/4+y", {0, 0, 1, 0.75f, -1, 0, 0, 0.25f, 0, 1, 0, 0.75f}},
        {"2x,y,z", {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Operator op{};
        // Unlike ParseTriplet, this parser accepts spaces, capitals, decimals and coefficients
        // such as "2x", and it keeps a translation like -1/4 negative.
        ASSERT_TRUE(ParseOperatorText(c.text, op));
        for (int i = 0; i < OPERATOR_WIDTH; ++i) EXPECT_NEAR(op[i], c.expected[i], 1e-6) << i;
    }
    for (const char* bad : {"", "x,y", "x,y,z,x", "x,,z", "x,y,w", "x,y,1/0", "x,y,.", "x,y,+-z",
                            "'x,y,z'"}) {   // quotes belong to the row, not the triplet
        Operator op{};
        // A row count other than three, an empty row, an unknown letter, a zero denominator, a
        // lone dot, a doubled sign or quotes are each rejected.
        EXPECT_FALSE(ParseOperatorText(bad, op)) << bad;
    }
}
