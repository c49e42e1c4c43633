#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/laue_class.hpp"
#include "crystal/space_group_operators.hpp"
#include "crystal/space_group_parser.hpp"
#include "kit/headless.hpp"

using namespace korvane;
using namespace korvane::crystal;

namespace {

// One setting of a space-group type from the reference made with gemmi.
struct Setting {
    int number = 0;
    std::string name, symbol;
    int laue16 = 0, laue14 = 0, count = 0;
    std::set<std::string> ops;   // nine rotation entries, three translations in 24ths
};

std::vector<Setting> ReadReference() {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/../reference/space_groups.txt");
    std::vector<Setting> settings;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string part; std::getline(ss, part, '|');) f.push_back(part);
        Setting s{std::stoi(f[0]), f[1], f[2], std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), {}};
        std::stringstream ops(f[6]);
        for (std::string op; std::getline(ops, op, ';');) s.ops.insert(op);
        settings.push_back(s);
    }
    return settings;
}

std::set<std::string> OperatorSet(int count, const OperatorList& ops) {
    std::set<std::string> out;
    for (int i = 0; i < count; ++i) {
        std::string text;
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) text += std::to_string(int(std::lround(ops[i][4 * k + c]))) + " ";
        for (int k = 0; k < 3; ++k) {
            int t = int(std::lround(ops[i][4 * k + 3] * 24.0f)) % 24;
            text += std::to_string(t) + (k < 2 ? " " : "");
        }
        out.insert(text);
    }
    return out;
}

// The rotations of a setting, nine whole numbers each, row by row.
std::vector<std::array<int, 9>> Rotations(const Setting& s) {
    std::vector<std::array<int, 9>> rotations;
    for (const std::string& op : s.ops) {
        std::array<int, 9> r{};
        std::stringstream in(op);
        for (int& v : r) in >> v;
        rotations.push_back(r);
    }
    return rotations;
}

// The indices equivalent to (h k l) under the rotations, Friedel mates included.
std::set<std::array<int, 3>> Orbit(const std::vector<std::array<int, 9>>& rotations, int h, int k, int l) {
    std::set<std::array<int, 3>> orbit;
    for (const auto& r : rotations) {   // (h k l) times R
        std::array<int, 3> e = {h * r[0] + k * r[3] + l * r[6], h * r[1] + k * r[4] + l * r[7],
                                h * r[2] + k * r[5] + l * r[8]};
        orbit.insert(e);
        orbit.insert({-e[0], -e[1], -e[2]});
    }
    return orbit;
}

}  // namespace

// Every one of the 230 types, written as the spaced short symbol (and the full
// symbol for the monoclinic ones, rhombohedral axes as "R 3 R"), gives the
// operator set of gemmi's table. Where a type has two origin choices the parser
// yields origin choice 2 (the centre of symmetry at the origin) for all 24 of
// them; the choice-1 set must then differ.
TEST(SpaceGroupReference, OperatorsOfAll230Types) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    const std::set<int> twoOrigins = {48,  50,  59,  68,  70,  85,  86,  88,  125, 126, 129, 130,
                                      133, 134, 137, 138, 141, 142, 201, 203, 222, 224, 227, 228};
    std::vector<Setting> settings = ReadReference();
    ASSERT_EQ(settings.size(), 274u);
    std::set<int> seen;
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name + " as " + s.symbol);
        seen.insert(s.number);
        std::string symbol = PadSymbol(s.symbol);
        SpaceGroupParse parse = ParseSpaceGroup(symbol);
        EXPECT_EQ(parse.error, PARSE_OK);
        EXPECT_EQ(int(parse.laueClass), s.laue14);
        int count = 0;
        OperatorList ops{};
        kit.boxes.clear();
        GenerateSpaceGroupOperators(symbol, count, ops);
        EXPECT_TRUE(kit.boxes.empty());
        bool originOne = s.name.size() > 2 && s.name.substr(s.name.size() - 2) == ":1";
        if (twoOrigins.count(s.number) && originOne) {
            EXPECT_NE(OperatorSet(count, ops), s.ops);
            continue;
        }
        EXPECT_EQ(count, s.count);
        EXPECT_EQ(OperatorSet(count, ops), s.ops);
    }
    EXPECT_EQ(seen.size(), 230u);
}

// The library's Laue class of every type (hexagonal axes for R) agrees with
// gemmi's; the multiplicity and the reduction of indices agree with the orbit of
// (h, k, l) under gemmi's rotations with Friedel mates.
TEST(SpaceGroupReference, LaueClassMultiplicityAndReduction) {
    for (const Setting& s : ReadReference()) {
        if (s.laue16 == 0) continue;
        SCOPED_TRACE(s.name + " as " + s.symbol);
        std::string symbol = PadSymbol(s.symbol);
        int code = int(GetLaueClass(symbol));
        EXPECT_EQ(code, s.laue16);
        const std::vector<std::array<int, 9>> rotations = Rotations(s);
        for (int h = -3; h <= 3; ++h)
            for (int k = -3; k <= 3; ++k)
                for (int l = -2; l <= 2; ++l) {
                    const std::set<std::array<int, 3>> orbit = Orbit(rotations, h, k, l);
                    ASSERT_EQ(GetReflectionMultiplicity(h, k, l, code), int(orbit.size()))
                        << h << " " << k << " " << l;
                    std::set<std::array<int, 3>> reduced;
                    for (auto e : orbit) {
                        ReduceHkl(e[0], e[1], e[2], code);
                        reduced.insert(e);
                    }
                    ASSERT_EQ(reduced.size(), 1u) << h << " " << k << " " << l;
                    ASSERT_TRUE(orbit.count(*reduced.begin())) << h << " " << k << " " << l;
                }
    }
}

// On rhombohedral axes (the :R settings, whose indices the library's codes do
// not take) the reduction of indices maps every member of the orbit of
// (h, k, l) under gemmi's rotations with Friedel mates to one member.
TEST(SpaceGroupReference, ReductionOnRhombohedralAxes) {
    int settings = 0;
    for (const Setting& s : ReadReference()) {
        if (s.laue14 != 6 && s.laue14 != 7) continue;
        ++settings;
        SCOPED_TRACE(s.name + " as " + s.symbol);
        const RhombohedralLaue group = s.laue14 == 7 ? RhombohedralLaue::Bar3M : RhombohedralLaue::Bar3;
        const std::vector<std::array<int, 9>> rotations = Rotations(s);
        for (int h = -4; h <= 4; ++h)
            for (int k = -4; k <= 4; ++k)
                for (int l = -4; l <= 4; ++l) {
                    const std::set<std::array<int, 3>> orbit = Orbit(rotations, h, k, l);
                    std::set<std::array<int, 3>> reduced;
                    for (auto e : orbit) {
                        ReduceHklRhombohedralAxes(e[0], e[1], e[2], group);
                        reduced.insert(e);
                    }
                    ASSERT_EQ(reduced.size(), 1u) << h << " " << k << " " << l;
                    const std::array<int, 3> e = *reduced.begin();
                    ASSERT_TRUE(orbit.count(e)) << h << " " << k << " " << l;
                }
    }
    EXPECT_EQ(settings, 7);   // R 3, R -3, R 3 2, R 3 m, R 3 c, R -3 m, R -3 c
}
