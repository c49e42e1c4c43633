#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/space_group_parser.hpp"
#include "crystal/symbol_format.hpp"
#include "kit/headless.hpp"

using namespace korvane::crystal;

namespace {

std::string Formatted(std::string s) {
    FormatSpaceGroupSymbol(s);
    return s;
}

std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

// Every compact symbol of the 230 types (short, and full monoclinic) comes out
// spaced as in gemmi's table, with the cubic bar 3 written as 3.
TEST(SymbolFormat, AllCompactSymbols) {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/../reference/space_groups.txt");
    std::string line;
    std::set<std::string> checked;
    while (std::getline(in, line)) {
        if (line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string part; std::getline(ss, part, '|');) f.push_back(part);
        std::string spaced = f[2];
        if (spaced.size() > 2 && spaced.substr(spaced.size() - 2) == " R") continue;   // rhombohedral axes
        std::vector<std::string> parts;
        std::stringstream words(spaced);
        for (std::string w; words >> w;) parts.push_back(w);
        std::string compact, expected;
        for (size_t i = 0; i < parts.size(); ++i) {
            compact += parts[i];
            std::string shown = (i == 2 && parts[i] == "-3") ? "3" : parts[i];
            expected += (i ? " " : "") + shown;
        }
        std::string field = compact;
        field.resize(20, ' ');
        EXPECT_EQ(Formatted(field), expected + std::string(20 - expected.size(), ' ')) << compact;
        checked.insert(compact);
    }
    EXPECT_EQ(checked.size(), 230u + 13u);   // 13 monoclinic types also in their full form
}

TEST(SymbolFormat, Examples) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"P-1", "P -1"},           {"P2/m", "P 2/M"},          {"Cmc21", "C M C 21"},
        {"I41/a", "I 41/A"},       {"P4212", "P 4 21 2"},      {"P-421c", "P -4 21 C"},
        {"P42212", "P 42 21 2"},   {"P43212", "P 43 21 2"},    {"R-3c", "R -3 C"},
        {"P3121", "P 31 2 1"},     {"P-31c", "P -3 1 C"},      {"P6122", "P 61 2 2"},
        {"P-62m", "P -6 2 M"},     {"P63cm", "P 63 C M"},      {"P213", "P 21 3"},
        {"Fd-3", "F D 3"},         {"F4132", "F 41 3 2"},      {"I-43d", "I -4 3 D"},
        {"Ia-3d", "I A 3 D"},      {"P121/c1", "P 1 21/C 1"},  {"C12/c1", "C 1 2/C 1"},
        {"P1211", "P 1 21 1"},     {"P1c1", "P 1 C 1"},        {"P1121/b", "P 1 1 21/B"},
        {"p63/mmc", "P 63/M M C"}, {"Fm3m", "F M 3 M"},        {"R-3mH", "R -3 M"},
        {"P 21/c", "P"},           {"Cmce", "C M C E"},        {"Aem2", "A"},
        {"P121m", "P 1 2M"},       {"P622", "P 6 2 2"},        {"P6222", "P 62 2 2"},
        {"  P21/c", "P 21/C"},     {"P2(1)/c", "P 21/C"},
    };
    for (const Case& c : cases) EXPECT_EQ(Trim(Formatted(c.in)), c.out) << c.in;
    // Not a lattice letter: parentheses blanked and left-adjusted only.
    EXPECT_EQ(Formatted("X21"), "X21");
    EXPECT_EQ(Formatted("H-3m"), "H-3m");
    EXPECT_EQ(Formatted(" x(1)"), "x1   ");
    EXPECT_EQ(Formatted(""), "");
    EXPECT_EQ(Formatted("    "), "    ");
}

// The standard name of each setting the generator reads is gemmi's name of
// that setting ("F d -3 m:2" written "F d -3 m :2"). The generator gives origin
// choice 2 of the 24 two-origin groups and hexagonal axes for "R 3", so the
// rows of origin choice 1 are not its settings, and the hexagonal mark is the
// readers' default, left out. Short monoclinic symbols stay short.
TEST(SymbolFormat, StandardNamesOfEverySetting) {
    korvane::kit::InstallHeadless();
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/../reference/space_groups.txt");
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        if (line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string part; std::getline(ss, part, '|');) f.push_back(part);
        std::string gemmiName = f[1], symbol = f[2];
        const size_t colon = gemmiName.find(':');
        if (colon != std::string::npos) {
            const std::string mark = gemmiName.substr(colon + 1);
            if (mark == "1") continue;
            gemmiName = gemmiName.substr(0, colon) + (mark == "H" ? "" : " :" + mark);
        }
        std::vector<std::string> full, shown;
        for (std::stringstream w(gemmiName); w >> line;) full.push_back(line);
        for (std::stringstream w(symbol); w >> line;) shown.push_back(line);
        if (full.size() == 4 && shown.size() == 2)   // "P 1 21/c 1" read as "P 21/C"
            gemmiName = full[0] + " " + (full[1] != "1" ? full[1] : full[2] != "1" ? full[2] : full[3]);
        std::string padded = PadSymbol(symbol);
        int count = 0;
        OperatorList operators{};
        GenerateSpaceGroupOperators(padded, count, operators);
        EXPECT_EQ(StandardSpaceGroupName(symbol, count, operators), gemmiName) << symbol;
        ++checked;
    }
    EXPECT_EQ(checked, 274 - 24);
    // The system's own short forms of the cubic groups, and a symbol reset to P 1.
    int count = 0;
    OperatorList operators{};
    std::string symbol = PadSymbol("F D -3 M");
    GenerateSpaceGroupOperators(symbol, count, operators);
    EXPECT_EQ(StandardSpaceGroupName("F D 3 M", count, operators), "F d -3 m :2");
    EXPECT_EQ(StandardSpaceGroupName("f m 3 m", count, operators), "F m -3 m");
    EXPECT_EQ(StandardSpaceGroupName("P 1", 1, operators), "P 1");
    // Operators without the inversion through the origin are origin choice 1.
    EXPECT_EQ(StandardSpaceGroupName("P N N N", 1, operators), "P n n n :1");
    EXPECT_EQ(StandardSpaceGroupName("   ", 0, operators), "");
}

TEST(SymbolFormat, CrystalSystem) {
    struct Case { std::array<float, 6> cell; const char* name; };
    const Case cases[] = {
        {{5, 5, 5, 90, 90, 90}, "Cubic"},        {{5, 5, 5, 80, 80, 80}, "Rhombohedral"},
        {{5, 5, 7, 90, 90, 120}, "Hexagonal"},   {{5, 5, 7, 90, 90, 90}, "Tetragonal"},
        {{5, 6, 7, 90, 100, 90}, "Monoclinic"},  {{5, 6, 7, 90, 90, 90}, "Orthorhombic"},
        {{5, 6, 7, 80, 100, 90}, "Triclinic"},   {{5, 5.0001f, 7, 90, 90, 90}, "Orthorhombic"},
        {{5, 5, 5, 90, 90, 120}, "Cubic"},       {{5, 6, 7, 80, 100, 110}, "Triclinic"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        name.resize(12, ' ');
        EXPECT_EQ(GetCrystalSystemName(c.cell), name);
    }
}
