/*
 * Checks the Laue-class lookup from padded space-group symbols, the reduction of h k l to one
 * representative per class, reflection multiplicities, the packing of h k l into one integer, and
 * the folding of coordinates into the unit cell. Laue classes are passed as plain integer codes,
 * with 0 to 17 exercised. Symbols go through PadSymbol before GetLaueClass reads them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "crystal/laue_class.hpp"
#include "crystal/space_group_parser.hpp"

using namespace korvane::crystal;

TEST(LaueClass, SpacedSymbols) {
    struct Case { const char* symbol; int code; };
    // Only the spaced form with an upper-case lattice letter is recognised, though later letters
    // may be capitals ("F M 3 M"). Anything else, including an empty symbol, gives code 1. For
    // monoclinic groups the axis of the twofold picks the code: 2 for a, 3 for b, 4 for c.
    const Case cases[] = {
        {"P 1", 1}, {"P -1", 1}, {"P 2/m", 3}, {"P 21/c", 3}, {"C 2/c", 3}, {"P 1 21/c 1", 3},
        {"P 21/b 1 1", 2}, {"P 1 1 21/b", 4}, {"P n m a", 5}, {"P 21 21 21", 5}, {"C m c 21", 5},
        {"P 2 2 2", 5}, {"P 4/m", 11}, {"I 41/a", 11}, {"P 42/n", 11}, {"I 41/a m d", 12},
        {"P -4 2 m", 12}, {"P 4 2 2", 12}, {"P 4/n 2/b 2/m", 12}, {"P -3", 6}, {"P 3", 6},
        {"R -3", 7}, {"P -3 m 1", 8}, {"P 31 2 1", 8}, {"P -3 1 m", 9}, {"P 3 1 2", 9},
        {"R -3 m", 10}, {"R 3 c", 10}, {"R 3 2", 10}, {"P 6/m", 13}, {"P 6", 13},
        {"P 63/m m c", 14}, {"P 6 2 2", 14}, {"P -6 m 2", 14}, {"P m -3", 15}, {"P 2 3", 15},
        {"P 21 3", 15}, {"F d -3 m", 16}, {"I a -3 d", 16}, {"P 4 3 2", 16}, {"F 41 3 2", 16},
        {"F M 3 M", 16},
        // not in the spaced form
        {"P21/c", 1}, {"P  21/c", 1}, {"p -3", 1}, {"H -3 m", 1}, {"", 1},
    };
    for (const Case& c : cases) {
        std::string s = PadSymbol(c.symbol);
        EXPECT_EQ(int(GetLaueClass(s)), c.code) << c.symbol;
    }
    // PadSymbol drops leading blanks, so the shifted symbol becomes identical to the unshifted
    // one.
    std::string shifted = PadSymbol("  P 21/c");
    EXPECT_EQ(GetLaueClass(shifted), LaueCode::MonoclinicB);
    EXPECT_EQ(shifted, PadSymbol("P 21/c"));
}

TEST(LaueClass, ReduceHklExamples) {
    struct Case { int code; std::array<int, 3> in, out; };
    // For code 1 the first nonzero index is made positive: (-1, 2, -3) becomes (1, -2, 3) and (0,
    // -2, 5) becomes (0, 2, -5). Codes 0 and 17 behave the same way. Code 15 allows only cyclic
    // orders, so (3, 2, 1) stays as it is, while code 16 sorts signs and order freely.
    const Case cases[] = {
        {1, {-1, 2, -3}, {1, -2, 3}}, {1, {0, -2, 5}, {0, 2, -5}}, {6, {2, -3, 1}, {1, 2, 1}},
        {11, {-2, -3, 1}, {3, -2, 1}}, {13, {1, -3, 2}, {2, 1, 2}}, {14, {2, -5, 1}, {2, 3, 1}},
        {15, {3, 1, 2}, {1, 2, 3}},    {15, {3, 2, 1}, {3, 2, 1}},  {16, {-3, 2, 5}, {2, 3, 5}},
        {0, {-1, 2, -3}, {1, -2, 3}},  {17, {0, 0, -4}, {0, 0, 4}}, {5, {-1, -2, -3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        int h = c.in[0], k = c.in[1], l = c.in[2];
        ReduceHkl(h, k, l, c.code);
        EXPECT_EQ((std::array<int, 3>{h, k, l}), c.out) << "code " << c.code;
    }
    // (0, 0, 0) must come back unchanged under every code.
    for (int code = 0; code <= 17; ++code) {
        int h = 0, k = 0, l = 0;
        ReduceHkl(h, k, l, code);
        EXPECT_EQ(h | k | l, 0) << code;
    }
}

// On rhombohedral axes the threefold axis is (1 1 1): -3 permutes the indices
// cyclically, -3m in every order, both with the inversion. A direction takes
// the member of its set that hexagonal axes take (H = h - k, K = k - l,
// L = h + k + l): (2 -1 -1) is (3 0 0) there, reduced to (0 3 0), which is
// (1 1 -2); (0 1 -1) is (-1 2 0), reduced to (1 1 0) by -3m and to (1 1 0)
// by -3, which is (1 0 -1); a basal direction stays in the basal plane.
TEST(LaueClass, ReduceHklOnRhombohedralAxes) {
    using G = RhombohedralLaue;
    struct Case { G group; std::array<int, 3> in, out; };
    // Under Bar3, (1, 2, 3) is left unchanged but (1, 3, 2) becomes (3, 2, 1). Bar3M maps both to
    // (3, 2, 1).
    const Case cases[] = {
        {G::Bar3M, {2, -1, -1}, {1, 1, -2}}, {G::Bar3M, {1, 1, -2}, {1, 1, -2}},
        {G::Bar3M, {-1, 2, -1}, {1, 1, -2}}, {G::Bar3M, {-2, 1, 1}, {1, 1, -2}},
        {G::Bar3M, {1, 1, 1}, {1, 1, 1}},    {G::Bar3M, {-1, -1, -1}, {1, 1, 1}},
        {G::Bar3M, {1, 0, 0}, {0, 0, 1}},    {G::Bar3M, {1, 2, 3}, {3, 2, 1}},
        {G::Bar3M, {0, 1, -1}, {1, 0, -1}},  {G::Bar3M, {0, 0, 0}, {0, 0, 0}},
        {G::Bar3, {2, -1, -1}, {1, 1, -2}},  {G::Bar3, {-1, -1, 2}, {1, 1, -2}},
        {G::Bar3, {1, 2, 3}, {1, 2, 3}},     {G::Bar3, {1, 3, 2}, {3, 2, 1}},
        {G::Bar3, {-3, -2, -1}, {3, 2, 1}},  {G::Bar3, {0, 1, -1}, {1, 0, -1}},
        {G::Bar3, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        int h = c.in[0], k = c.in[1], l = c.in[2];
        ReduceHklRhombohedralAxes(h, k, l, c.group);
        EXPECT_EQ((std::array<int, 3>{h, k, l}), c.out)
            << (c.group == G::Bar3M ? "-3m " : "-3 ") << c.in[0] << " " << c.in[1] << " " << c.in[2];
    }
}

TEST(LaueClass, Multiplicity) {
    struct Case { int code; int h, k, l; int m; };
    // Counts include Friedel mates, so code 1 gives 2. For code 16 a general reflection gives 48,
    // (1 0 0) gives 6 and (1 1 1) gives 8. For code 12, l = 0 or h = k halves 16 to 8.
    const Case cases[] = {
        {1, 1, 2, 3, 2},   {2, 1, 2, 3, 4},   {5, 1, 2, 3, 8},   {6, 1, 2, 3, 6},   {8, 1, 2, 3, 12},
        {11, 1, 2, 3, 8},  {12, 2, 1, 3, 16}, {12, 2, 1, 0, 8},  {12, 2, 2, 3, 8},  {13, 1, 2, 3, 12},
        {14, 1, 2, 3, 24}, {15, 1, 2, 3, 24}, {16, 1, 2, 3, 48}, {16, 1, 0, 0, 6},  {16, 1, 1, 1, 8},
        {7, 0, 0, 2, 2},   {14, 0, 0, 2, 2},  {0, 0, 0, 1, 2},   {17, 1, 2, 3, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetReflectionMultiplicity(c.h, c.k, c.l, c.code), c.m)
            << c.code << ": " << c.h << " " << c.k << " " << c.l;
}

TEST(LaueClass, PackedIndices) {
    EXPECT_EQ(PackHkl(0, 0, 0), 4020100);
    // The round trip must hold at both ends of the range, -100 and 99.
    for (auto [h, k, l] : {std::array<int, 3>{-100, -100, -100}, {99, 99, 99}, {-3, 7, -12}, {1, -1, 0}}) {
        int a, b, c;
        UnpackHkl(a, b, c, PackHkl(h, k, l));
        EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{h, k, l}));
    }
}

TEST(LaueClass, ReduceToUnitCell) {
    struct Case { float in, out; };
    // Each coordinate ends in [0, 1). -1e-9 gives 0 rather than a float that rounds to 1. Huge
    // floats such as 1e30 are whole numbers, so they give 0.
    const Case cases[] = {{3.25f, 0.25f}, {-0.25f, 0.75f}, {1.0f, 0.0f}, {-1e-9f, 0.0f},
                          {0.5f, 0.5f},   {-7.5f, 0.5f},   {1e30f, 0.0f}, {-3e20f, 0.0f}};
    for (const Case& c : cases) {
        float x = c.in, y = c.in, z = c.in;
        ReduceToUnitCell(x, y, z);
        EXPECT_EQ(x, c.out) << c.in;
    }
    float x = INFINITY, y = NAN, z = -INFINITY;
    ReduceToUnitCell(x, y, z);   // ends, and gives a value in the cell
    // Values in the cell are not negative, so a sum of zero means all three come back as 0.
    EXPECT_EQ(x + y + z, 0.0f);
}
