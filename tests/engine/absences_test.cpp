// Generator decoding and systematic absences: hand-worked generators and the
// 230 space-group types against gemmi.
#include "engine/absences.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "engine/engine_state.hpp"
#include "engine/space_group.hpp"
#include "engine_fixture.hpp"

using namespace korvane::engine;
using namespace korvane::engine::testing;

namespace {

// The codes fill packedOperators from slot 0 in the order given, and the Laue class is set before
// DecodeGenerators reads both.
void UseGenerators(std::initializer_list<int> codes, int laue) {
    ZeroEngineData();
    SymmetryData& sym = symmetryData();
    int i = 0;
    for (int c : codes)
        sym.packedOperators[i++] = c;
    sym.currentLaueClass = laue;
    DecodeGenerators();
}

}  // namespace

TEST(Absences, DecodingGivesFieldsPointGroupAndCentricity) {
    // P 21/c: two generator codes must decode to a point group of four rotation codes, the last of
    // them the inversion, and acentricFlag 0.
    UseGenerators({834, 608}, 2);    // P 21/C
    const SymmetryData& sym = symmetryData();
    ASSERT_EQ(sym.generatorCount, 2);
    // 834: -x, y + 1/2, -z + 1/2
    EXPECT_EQ(sym.generatorTable[0], (GeneratorRow{0, 2, 0, 0, 1, 1, 1}));
    ASSERT_EQ(sym.pointGroupCodeCount, 4);
    EXPECT_EQ(sym.pointGroupCodes[1], 258);   // rotation part of -x, y, -z
    EXPECT_EQ(sym.pointGroupCodes[3], INVERSION_ROTATION_CODE);
    EXPECT_EQ(sym.acentricFlag, 0);

    // The code listed first (16384) must end up in the last generator row, since row 2 starts with
    // 1 and row 0 with 0; the group's twelve point-group codes and acentricFlag 1 are checked with
    // it.
    UseGenerators({16384, 356, 834}, 13);   // P 21 3: the diagonal threefold goes last
    EXPECT_EQ(symmetryData().generatorTable[2][0], 1);
    EXPECT_EQ(symmetryData().generatorTable[0][0], 0);
    EXPECT_EQ(symmetryData().pointGroupCodeCount, 12);
    EXPECT_EQ(symmetryData().acentricFlag, 1);

    UseGenerators({8192, 8196}, 8);         // R 3
    EXPECT_EQ(symmetryData().generatorTable[0][0], 3);
    EXPECT_EQ(symmetryData().generatorTable[1], (GeneratorRow{2, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(symmetryData().pointGroupCodeCount, 9);
}

TEST(Absences, ScrewAxesGlidesAndCentringsOnHandWorkedReflections) {
    struct Case { std::vector<int> codes; int laue; int h, k, l; bool absent; };
    const Case cases[] = {
        {{546}, 2, 0, 0, 3, true},     // -x, -y, z + 1/2: 00l with l odd
        {{546}, 2, 0, 0, 4, false},
        {{546}, 2, 1, 0, 3, false},    // only 00l is fixed by the axis
        {{544}, 2, 2, 0, 1, true},     // x, -y, z + 1/2: h0l with l odd
        {{544}, 2, 2, 0, 2, false},
        {{544}, 2, 2, 1, 1, false},
        {{8192}, 8, 1, 0, 0, true},    // h - k - l not a multiple of 3
        {{8192}, 8, 2, 1, 1, false},
        {{8192}, 8, 1, 1, 2, true},
        {{}, 1, 1, 2, 3, false},       // P 1 never
        {{290}, 1, 0, 0, 1, false},    // centrosymmetric: hkl and -h-k-l are one
        {{68}, 3, 1, 0, 0, true},      // C centring
        {{68}, 3, 1, 1, 0, false},
    };
    // Each case starts again from ZeroEngineData, so no generator of an earlier case stays in the
    // packed list.
    for (const Case& c : cases) {
        ZeroEngineData();
        for (size_t i = 0; i < c.codes.size(); ++i)
            symmetryData().packedOperators[i] = c.codes[i];
        symmetryData().currentLaueClass = c.laue;
        DecodeGenerators();
        EXPECT_EQ(IsSystematicallyAbsent(c.h, c.k, c.l), c.absent)
            << c.codes.size() << " codes, " << c.h << " " << c.k << " " << c.l;
    }
}

TEST(Absences, AgreeWithGemmiForAll230SpaceGroupTypes) {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/absences_230.txt");
    ASSERT_TRUE(in.good());
    ListingCapture listing;
    std::string line;
    int groups = 0;
    while (std::getline(in, line)) {
        // Lines of the reference file are "number|symbol|bits"; empty lines and lines starting
        // with '#' are skipped.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string number, symbol, bits;
        std::getline(fields, number, '|');
        std::getline(fields, symbol, '|');
        std::getline(fields, bits, '|');
        ZeroEngineData();
        std::string copy = symbol;
        InterpretSpaceGroup(copy);
        // A uniqueAxis of 4 or more fails the symbol here, before any reflection is compared.
        ASSERT_LT(symmetryData().uniqueAxis, 4) << symbol;
        DecodeGenerators();
        int index = 0, wrong = 0;
        std::string first;
        // The 17 x 17 x 17 = 4913 reflections are numbered with l running fastest, the same order
        // the bits were written in.
        for (int h = -8; h <= 8; ++h)
            for (int k = -8; k <= 8; ++k)
                for (int l = -8; l <= 8; ++l, ++index) {
                    // Each hex digit holds four reflections, the first in its top bit: index 6
                    // reads digit 1 and shifts it right by 3 - 2 = 1.
                    const int digit = std::stoi(bits.substr(index / 4, 1), nullptr, 16);
                    const bool expected = (digit >> (3 - index % 4)) & 1;
                    // Because of wrong++ == 0, only the first mismatch is kept for the message,
                    // while every mismatch is still counted.
                    if (IsSystematicallyAbsent(h, k, l) != expected && wrong++ == 0)
                        first = std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l);
                }
        EXPECT_EQ(wrong, 0) << number << " " << symbol << ", first at " << first;
        ++groups;
    }
    // Every line that is not skipped counts as one group, so the file must hold exactly 230 of
    // them.
    EXPECT_EQ(groups, 230);
}
