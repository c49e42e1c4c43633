#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crystal/space_group_operators.hpp"
#include "crystal/space_group_parser.hpp"
#include "kit/headless.hpp"

using namespace korvane;
using namespace korvane::crystal;

namespace {

std::vector<int> Codes(const SpaceGroupParse& p) {
    return std::vector<int>(p.generatorCodes.begin(), p.generatorCodes.begin() + p.generatorCount);
}

}  // namespace

// The generator lists, Laue classes and operator counts of the reference symbols.
TEST(SpaceGroupParser, ReferenceSymbols) {
    kit::InstallHeadless();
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
        std::string symbol = PadSymbol(c.symbol);
        int count = 0;
        OperatorList ops{};
        GenerateSpaceGroupOperators(symbol, count, ops);
        EXPECT_EQ(count, c.count);
    }
}
