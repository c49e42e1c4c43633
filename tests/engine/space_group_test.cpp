// The engine's interpretation of space-group symbols and the phase operators:
// listing lines, generator lists, and the operators against the library's.
#include "engine/space_group.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "crystal/space_group_operators.hpp"
#include "engine/absences.hpp"
#include "engine/engine_state.hpp"
#include "engine/phase_operators.hpp"
#include "engine_fixture.hpp"
#include "kit/headless.hpp"

using namespace korvane::engine;
using namespace korvane::engine::testing;

namespace {

// Pads or truncates text to 20 columns, the width at which symbols are compared and echoed, so "
// THE SPACE GROUP IS " plus a padded symbol matches the listing line exactly.
std::string Padded(const std::string& text) {
    std::string s = text;
    s.resize(20, ' ');
    return s;
}

// Copies the packed generator codes into a vector so a whole list can be compared against a brace
// list; the tests expect eight entries, with unused ones 0.
std::vector<int> Generators() {
    const auto& codes = symmetryData().packedOperators;
    return std::vector<int>(codes.begin(), codes.end());
}

// Interprets symbol, decodes its generators and builds the operators of phase 1.
int BuildPhaseOne(const std::string& symbol) {
    // Interpretation can rewrite the symbol it is given ("F M -3 M" comes back as "F M 3 M"), so
    // it gets a padded copy.
    std::string copy = Padded(symbol);
    InterpretSpaceGroup(copy);
    DecodeGenerators();
    int error = 0;
    // Phase 1 fills slot 0 of operatorCount, operators and centricFactor; error becomes 1 when the
    // generators do not close into a group.
    GeneratePhaseOperators(1, error);
    return error;
}

}  // namespace

TEST(SpaceGroup, InterpretationWritesItsListingLinesAndGenerators) {
    ZeroEngineData();
    {
        ListingCapture listing;
        std::string symbol = Padded("P 21/C");
        InterpretSpaceGroup(symbol);
        const std::string heading = " THE SPACE GROUP IS " + Padded("P 21/C");
        // The heading is listed twice, once as read and once after interpretation; for P 21/C the
        // two are the same.
        EXPECT_EQ(listing.Lines(), (std::vector<std::string>{heading, heading}));
        EXPECT_EQ(symmetryData().currentLaueClass, 2);
        EXPECT_EQ(symmetryData().uniqueAxis, 2);
        EXPECT_EQ(Generators(), (std::vector<int>{834, 608, 0, 0, 0, 0, 0, 0}));
    }
    {
        ListingCapture listing;
        std::string symbol = Padded("F M -3 M");
        InterpretSpaceGroup(symbol);
        EXPECT_EQ(symbol, Padded("F M 3 M"));
        EXPECT_EQ(listing.Lines(), (std::vector<std::string>{" THE SPACE GROUP IS " + Padded("F M -3 M"),
                                                              " THE SPACE GROUP IS " + Padded("F M 3 M")}));
        EXPECT_EQ(symmetryData().currentLaueClass, 14);
        EXPECT_EQ(Generators(), (std::vector<int>{576, 516, 16384, 256, 2, 32, 17, 0}));
    }
    {
        ListingCapture listing;
        // A trailing unknown character only adds a warning; the generators match those of plain P
        // 21/C.
        std::string symbol = Padded("P 21/C?");
        InterpretSpaceGroup(symbol);
        EXPECT_TRUE(listing.Contains(" *** WARNING  UNINTERPRETED SPACE GROUP SYMBOL ?"));
        EXPECT_EQ(symmetryData().uniqueAxis, 2);
        EXPECT_EQ(Generators(), (std::vector<int>{834, 608, 0, 0, 0, 0, 0, 0}));
    }
}

TEST(SpaceGroup, RejectedSymbolListsItsErrorsAndKeepsNoEarlierCodes) {
    ZeroEngineData();
    ListingCapture listing;
    std::string earlier = Padded("F M -3 M");
    InterpretSpaceGroup(earlier);
    std::string symbol = Padded("C M C E");
    InterpretSpaceGroup(symbol);
    const std::vector<std::string> lines = listing.Lines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], " *** WARNING  UNINTERPRETED SPACE GROUP SYMBOL E");
    EXPECT_EQ(lines[5], " ***** DID YOU TYPE THIS RECORD CORRECTLY?");
    EXPECT_EQ(lines[6], "       ERRORS OF SOME SORT WERE DETECTED.");
    EXPECT_EQ(lines[7], "       THE RECORD WAS READ AS: " + Padded("C M C E"));
    EXPECT_EQ(symmetryData().uniqueAxis, 4);
    // 16384 is in F M -3 M's generator list, so finding it here would mean the rejected symbol
    // kept the earlier codes.
    for (int code : Generators())
        EXPECT_NE(code, 16384) << "a code of the earlier symbol was kept";

    // The input step then stops at the metric.
    StartRun(RunSetup{});
    int phase = 0;
    EXPECT_EQ(AddPhase({"C M C E", {5.f, 6.f, 7.f, 90.f, 90.f, 90.f}}, phase), 1);
    EXPECT_TRUE(listing.Contains("Error K.GT.3"));
}

TEST(PhaseOperators, HandWorkedGroups) {
    ZeroEngineData();
    ListingCapture listing;
    // Each operator is three rows of rotation entries with the translation fourth, so the identity
    // is {1,0,0,0, 0,1,0,0, 0,0,1,0}.
    ASSERT_EQ(BuildPhaseOne("P 1"), 0);
    EXPECT_EQ(symmetryData().operatorCount[0], 1);
    EXPECT_EQ(symmetryData().centricFactor[0], 1);
    EXPECT_EQ(symmetryData().operators[0][0],
              (std::array<float, 12>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));

    ASSERT_EQ(BuildPhaseOne("P -1"), 0);
    EXPECT_EQ(symmetryData().operatorCount[0], 2);
    // centricFactor is 2 for a group with an inversion and 1 otherwise.
    EXPECT_EQ(symmetryData().centricFactor[0], 2);
    EXPECT_EQ(symmetryData().operators[0][1],
              (std::array<float, 12>{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0}));

    ASSERT_EQ(BuildPhaseOne("P 21/C"), 0);
    // The second row reads -x, y+1/2, -z+1/2: the 0.5 entries are the translations of the screw
    // axis and glide.
    const std::array<std::array<float, 12>, 4> p21c = {{
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
        {-1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, -1, 0.5f},
        {1, 0, 0, 0, 0, -1, 0, 0.5f, 0, 0, 1, 0.5f},
        {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0},
    }};
    ASSERT_EQ(symmetryData().operatorCount[0], 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(symmetryData().operators[0][i], p21c[i]) << i;
    EXPECT_EQ(symmetryData().centricFactor[0], 2);

    // The counts include lattice centring: 48 point operations times 4 for F, 12 times 3 for R,
    // and 24 for primitive P 63/M M C.
    const std::pair<const char*, int> counts[] = {{"F M -3 M", 192}, {"R -3 C", 36}, {"P 63/M M C", 24}};
    for (const auto& [symbol, count] : counts) {
        ASSERT_EQ(BuildPhaseOne(symbol), 0) << symbol;
        EXPECT_EQ(symmetryData().operatorCount[0], count) << symbol;
    }
}

TEST(PhaseOperators, GeneratorsThatGiveNoGroupEndTheRun) {
    ZeroEngineData();
    {   // a repeated operation: its second image falls on the seed
        ListingCapture listing;
        // The same code twice: the generation finds an image equal to the seed and reports
        // operator 0.
        symmetryData().packedOperators = {256, 256, 0};
        DecodeGenerators();
        int error = 0;
        GeneratePhaseOperators(1, error);
        EXPECT_EQ(error, 1);
        EXPECT_EQ(listing.Lines(), (std::vector<std::string>{" SYMMETRY OPERATOR          0 IS WRONG",
                                                             "Wrong symmetry operator"}));
        // A failed generation leaves no operators, so no partial group is used later.
        EXPECT_EQ(symmetryData().operatorCount[0], 0);
    }
    // Full symbols whose generator lists do not close into a group.
    for (const char* symbol : {"P 4/M 21/B 2/M", "P 21/B 21/C 21/A", "F 2/D 2/D 2/D", "P 4/M 2/M 2/M"}) {
        ListingCapture listing;
        EXPECT_EQ(BuildPhaseOne(symbol), 1) << symbol;
        EXPECT_TRUE(listing.Contains("Wrong symmetry operator")) << symbol;
        EXPECT_EQ(symmetryData().operatorCount[0], 0) << symbol;
    }
}

TEST(PhaseOperators, SameOperatorsAsTheLibraryForEverySymbol) {
    korvane::kit::InstallHeadless();
    std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/tests/reference/space_groups.txt");
    ASSERT_TRUE(in.good());
    ListingCapture listing;
    std::string line;
    int symbols = 0;
    // Blank lines and lines starting with '#' are skipped; each record is number|setting|symbol,
    // and only the third field is interpreted.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string number, setting, symbol;
        std::getline(fields, number, '|');
        std::getline(fields, setting, '|');
        std::getline(fields, symbol, '|');
        // Zeroed for each symbol so nothing of the previous group reaches the next build.
        ZeroEngineData();
        ASSERT_EQ(BuildPhaseOne(symbol), 0) << symbol;
        std::string librarySymbol = Padded(symbol);
        int count = 0;
        korvane::crystal::OperatorList ops{};
        korvane::crystal::GenerateSpaceGroupOperators(librarySymbol, count, ops);
        // Counts must match first, so the comparison below never reads past the library's
        // operators.
        ASSERT_EQ(symmetryData().operatorCount[0], count) << symbol;
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(symmetryData().operators[0][i], ops[i]) << symbol << " operator " << i + 1;
        ++symbols;
    }
    // More than 230 symbols means at least one group appears in more than one setting.
    EXPECT_GT(symbols, 230);
}
