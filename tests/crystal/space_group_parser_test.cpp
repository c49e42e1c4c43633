/*
 * Tests the space-group parser and the operator builder. ParseSpaceGroup gives an error code, Laue
 * class, unique axis and generator codes. GenerateSpaceGroupOperators takes a padded symbol by
 * reference, builds its operators and, on failure, rewrites the symbol to "P 1" after one box. The
 * headless backend records that box, so tests clear kit.boxes before each call.
 * BuildOperatorsFromGenerators works on the library's shared symlibOperators() state, while
 * BuildOperatorList fills a PositionSet the caller owns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crystal/space_group_operators.hpp"
#include "crystal/space_group_parser.hpp"
#include "kit/headless.hpp"

using namespace korvane;
using namespace korvane::crystal;

namespace {

// Copies only the first generatorCount codes, so the unused tail of generatorCodes stays out of
// the comparison; "P 1" gives an empty vector.
std::vector<int> Codes(const SpaceGroupParse& p) {
    return std::vector<int>(p.generatorCodes.begin(), p.generatorCodes.begin() + p.generatorCount);
}

}  // namespace

// The generator lists, Laue classes and operator counts of the reference symbols.
TEST(SpaceGroupParser, ReferenceSymbols) {
    kit::InstallHeadless();
    // count is the number of operators built with lattice centring included, e.g. "F M -3 M" gives
    // 48 point operations times 4 centrings = 192.
    struct Case { const char* symbol; int laue; int axis; std::vector<int> codes; int count; };
    const Case cases[] = {
        {"P 1", 1, 0, {}, 1},
        {"P -1", 1, 0, {290}, 2},
        {"P 21/C", 2, 2, {834, 608}, 4},
        {"P 1 1 21/B", 2, 3, {610, 832}, 4},
        {"P 21 21 21", 3, 0, {356, 834}, 4},
        {"P N M A", 3, 0, {582, 96, 772}, 8},
        {"C M C A", 3, 0, {68, 2, 608, 772}, 16},
        {"F D D D", 3, 0, {576, 516, 1154, 1064, 392}, 32},
        {"F D D 2", 3, 0, {576, 516, 1162, 1192}, 16},
        {"I 41", 4, 0, {580, 1107, 34}, 8},
        {"I 41/A", 4, 0, {580, 1183, 550, 772}, 16},
        {"P 4/N", 4, 0, {23, 102, 324}, 8},
        {"P 42/N", 4, 0, {595, 102, 324}, 8},
        {"P 4 21 2", 5, 0, {87, 34, 273}, 8},
        {"P 4/N B M", 5, 0, {23, 102, 324, 66}, 16},
        {"I 41/A M D", 5, 0, {580, 1695, 550, 772, 2}, 32},
        {"I -4 2 D", 5, 0, {580, 275, 34, 1105}, 16},
        {"P 31 2 1", 9, 0, {8200, 273}, 6},
        {"P 31 1 2", 10, 0, {8200, 4403}, 6},
        {"P 61 2 2", 12, 0, {8200, 2321, 546}, 12},
        {"P 6/M C C", 12, 0, {8196, 34, 256, 563}, 24},
        {"P 63/M M C", 12, 0, {8196, 546, 768, 51}, 24},
        {"R 3", 8, 0, {8192, 8196}, 9},
        {"R -3 C", 9, 0, {8192, 8196, 290, 563}, 36},
        {"R 3 C R", 7, 0, {16384, 597}, 6},
        {"P 21 3", 13, 0, {16384, 356, 834}, 12},
        {"P A -3", 13, 0, {16384, 772, 70, 608}, 24},
        {"I A -3 D", 14, 0, {580, 16384, 772, 70, 608, 1177}, 96},
        {"F D -3 M", 14, 0, {576, 516, 16384, 1154, 1064, 392, 17}, 192},
        {"I -4 3 D", 14, 0, {580, 16384, 356, 834, 1177}, 48},
        {"P 43 3 2", 14, 0, {16384, 1695, 356, 834}, 24},
        {"F M -3 M", 14, 0, {576, 516, 16384, 256, 2, 32, 17}, 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        SpaceGroupParse p = ParseSpaceGroup(c.symbol);
        EXPECT_EQ(p.error, 0);
        EXPECT_EQ(int(p.laueClass), c.laue);
        EXPECT_EQ(p.uniqueAxis, c.axis);
        EXPECT_EQ(Codes(p), c.codes);
        // GenerateSpaceGroupOperators works on the padded field and may rewrite it, so it gets its
        // own copy rather than c.symbol.
        std::string symbol = PadSymbol(c.symbol);
        int count = 0;
        OperatorList ops{};
        GenerateSpaceGroupOperators(symbol, count, ops);
        EXPECT_EQ(count, c.count);
    }
}

// Blanks, full monoclinic forms, hexagonal and rhombohedral axes, the cubic
// rewrite and the column-20 rule.
TEST(SpaceGroupParser, SymbolForms) {
    // An error of 1 does not stop the parse: "P 21/C?" still yields the P 21/C generators and Laue
    // class, with the stray text reported apart.
    struct Case { const char* symbol; int error; int laue; int axis; std::vector<int> codes; };
    const Case cases[] = {
        {" P 21/C", 0, 2, 2, {834, 608}},
        {"P   21/C", 0, 2, 2, {834, 608}},
        {"P 1 21/C 1", 0, 2, 2, {834, 608}},
        {"P 2/M 1 1", 0, 2, 1, {288, 2}},                   // (x, -y, -z), (-x, y, z)
        {"R 3 H", 0, 8, 0, {8192, 8196}},
        {"R 3 R", 0, 6, 0, {16384}},
        {"F M -3 M", 0, 14, 0, {576, 516, 16384, 256, 2, 32, 17}},
        {"f m -3 m", 0, 14, 0, {576, 516, 16384, 256, 2, 32, 17}},
        {"FD-3M", 0, 2, 2, {576, 516, 32}},                  // read as the short "F M"
        {"P 1 21/C          1", 0, 2, 2, {834, 608}},      // "1" in column 19
        {"P 21/C?", 1, 2, 2, {834, 608}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        SpaceGroupParse p = ParseSpaceGroup(c.symbol);
        EXPECT_EQ(p.error, c.error);
        EXPECT_EQ(int(p.laueClass), c.laue);
        EXPECT_EQ(p.uniqueAxis, c.axis);
        EXPECT_EQ(Codes(p), c.codes);
    }
    // badCharacters holds the text that was not read, here just the "?".
    EXPECT_EQ(ParseSpaceGroup("P 21/C?").badCharacters, "?");
}

// Symbols the parser rejects: unique axis 4, and the library falls back to
// "P 1" with the first box.
TEST(SpaceGroupParser, RejectedSymbolsFallBackToP1) {
    // Keeps the backend so the boxes raised by each fallback can be inspected.
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    const char* rejected[] = {
        "C M C E",              // E is outside the alphabet, then an empty field
        "P 4/M -3 2/M",         // a minus away from the first direction
        "P 1 21/C           1", // the "1" in column 20 closes no field
        "P 4 R 2",              // must end, not hang
        "X 21/C",
        "P",
        "",
        "P 3 M M",
        "P 2 2 3",
    };
    for (const char* symbol : rejected) {
        SCOPED_TRACE(symbol);
        SpaceGroupParse p = ParseSpaceGroup(symbol);
        EXPECT_EQ(p.error, PARSE_REJECTED);
        // Every rejected symbol in the list reports unique axis 4, whatever its lattice letter.
        EXPECT_EQ(p.uniqueAxis, 4);
        std::string s = PadSymbol(symbol);
        int count = -1;
        OperatorList ops{};
        // Cleared per symbol so the size check counts only this call's box.
        kit.boxes.clear();
        GenerateSpaceGroupOperators(s, count, ops);
        // Parse failures reset the field to padded "P 1" with one operator and the "(1)" box,
        // telling them apart from the building failures below.
        EXPECT_EQ(s, PadSymbol("P 1"));
        EXPECT_EQ(count, 1);
        ASSERT_EQ(kit.boxes.size(), 1u);
        EXPECT_EQ(kit.boxes[0].title, "Spacegroup problems (1)");
        EXPECT_EQ(kit.boxes[0].text, "Reset to P 1");
    }
}

// Full symbols whose generators give no group: refused at the building step
// with the second box, never more than 192 operators, never an open set.
TEST(SpaceGroupOperators, GeneratorsThatGiveNoGroupFallBack) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    // These parse, but their generators do not close into a group; the building step raises the
    // "(2)" box instead of the parse step's "(1)".
    for (const char* symbol : {"P 4/M 21/B 2/M", "P 21/B 21/C 21/A", "F 2/D 2/D 2/D", "P 4/M 2/M 2/M"}) {
        SCOPED_TRACE(symbol);
        std::string s = PadSymbol(symbol);
        int count = -1;
        OperatorList ops{};
        kit.boxes.clear();
        GenerateSpaceGroupOperators(s, count, ops);
        EXPECT_EQ(s, PadSymbol("P 1"));
        EXPECT_EQ(count, 1);
        ASSERT_EQ(kit.boxes.size(), 1u);
        EXPECT_EQ(kit.boxes[0].title, "Spacegroup problems (2)");
    }
    // An image on the seed: the previous operators stay.
    std::string good = PadSymbol("P -1");
    int count = 0;
    OperatorList ops{};
    GenerateSpaceGroupOperators(good, count, ops);
    // Writes the library's shared generator list directly, 0 ending it; the failed build leaves
    // operatorCount at 2, the P -1 result built just above.
    symlibOperators().generatorCodes = {290, 290, 0};
    int error = 0;
    BuildOperatorsFromGenerators(error);
    EXPECT_EQ(error, BUILD_NOT_A_GROUP);
    EXPECT_EQ(symlibOperators().operatorCount, 2);
    // Nine threefolds would need 3^9 positions: refused before the 193rd.
    symlibOperators().generatorCodes = {8196, 8196, 8196, 8196, 8196, 8196, 8196, 8196, 0};
    BuildOperatorsFromGenerators(error);
    EXPECT_EQ(error, BUILD_NOT_A_GROUP);
    EXPECT_LE(symlibOperators().nextPosition - 1, MAX_OPERATORS);
}

// Fixes the operator order and layout: each row holds three rotation entries then its translation
// (entries 3, 7, 11), so the second operator is the screw with y and z shifted by 1/2.
TEST(SpaceGroupOperators, OrderAndLayoutOfP21c) {
    kit::InstallHeadless();
    std::string s = PadSymbol("P 21/C");
    int count = 0;
    OperatorList ops{};
    GenerateSpaceGroupOperators(s, count, ops);
    ASSERT_EQ(count, 4);
    const Operator expected[4] = {
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
        {-1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, -1, 0.5f},
        {1, 0, 0, 0, 0, -1, 0, 0.5f, 0, 0, 1, 0.5f},
        {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0},
    };
    for (int i = 0; i < 4; ++i)
        for (int e = 0; e < OPERATOR_WIDTH; ++e) EXPECT_FLOAT_EQ(ops[i][e], expected[i][e]) << i << " " << e;
}

TEST(SpaceGroupParser, NormaliseCubicSymbol) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"F M -3 M", "F M 3 M"}, {"p n -3 n", "P N 3 N"}, {"I A -3 D", "I A 3 D"},
        {"F D -3", "F D 3"},     {"P -4 3 M", "P -4 3 M"}, {"FM-3M", "FM-3M"},
        {"P 4/M -3 2/M", "P 4/M -3 2/M"},
    };
    for (const Case& c : cases) {
        std::string s = PadSymbol(c.in);
        // The result is compared padded, so the rewrite keeps the field width; "p n -3 n" also
        // comes back upper-cased.
        NormaliseCubicSymbol(s);
        EXPECT_EQ(s, PadSymbol(c.out)) << c.in;
    }
}

TEST(SpaceGroupOperators, SymmCard) {
    // The card writes each row as a coordinate term plus its translation as a fraction: row (0, 1,
    // 0, 0.5) becomes "Y+1/2", each term followed by a comma.
    Operator op = {-1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, -1, 0.5f};
    EXPECT_EQ(FormatSymmCard(op), "SYMM      -X, Y+1/2,-Z+1/2,");
}

// The engine builds on its own position set: the library's block is untouched.
TEST(SpaceGroupOperators, BuildOnOwnPositionSet) {
    kit::InstallHeadless();
    std::string p1 = PadSymbol("P 1");
    int count = 0;
    OperatorList ops{};
    GenerateSpaceGroupOperators(p1, count, ops);
    PositionSet positions;
    OperatorList own{};
    int ownCount = 0;
    // R -3 C's generators give 36 operators on the caller's set, and its nextPosition of 37 is the
    // count plus one. The library's block still holds the single P 1 operator with nextPosition 2.
    EXPECT_EQ(BuildOperatorList({8192, 8196, 290, 563, 0}, positions, ownCount, own), 0);
    EXPECT_EQ(ownCount, 36);
    EXPECT_EQ(positions.nextPosition, 37);
    EXPECT_EQ(symlibOperators().operatorCount, 1);
    EXPECT_EQ(symlibOperators().nextPosition, 2);
    // A refused build on the same set leaves ownCount at the earlier 36.
    EXPECT_EQ(BuildOperatorList({290, 290, 0}, positions, ownCount, own), BUILD_NOT_A_GROUP);
    EXPECT_EQ(ownCount, 36);
}
