// Reflection generation: completeness, absences, multiplicities and positions
// of a battery of phases against cctbx, the intensity factor against the
// Lorentz-polarisation formula, the range extension and the error lines.
#include "engine/reflections.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "engine/engine_state.hpp"
#include "engine_fixture.hpp"
#include "metric_reference.hpp"

using namespace korvane::engine;
using namespace korvane::engine::testing;

namespace {

// One reference set of equivalent reflections from the battery file: its wavelength number,
// expected multiplicity and two-theta, and an edge flag. The generated fields start at zero and
// are filled by the test with what the engine produced for members of this set.
struct ReferenceSet {
    int wavelength = 1;
    int multiplicity = 0;
    double twoTheta = 0;
    // True when the fourth number of the set line is nonzero. The completeness check skips such
    // sets, so they may be generated or not.
    bool edge = false;
    int generatedMultiplicity = 0;
    int generatedMembers = 0;
};

// One "case" line and the "set" lines that follow it. A second wavelength of 0 means one
// wavelength. Each set line adds one entry to sets, and each of its index triples adds a key to
// members that points back to that set's position.
struct BatteryCase {
    std::string symbol;
    std::array<float, 6> cell{};
    std::array<float, 2> wavelength{};
    float start = 0, end = 0;
    std::vector<ReferenceSet> sets;
    std::map<std::tuple<int, int, int, int>, int> members;   // (wavelength, h, k, l) -> set
};

// Reads the battery line by line; other lines are ignored. "case " lines start a new case from
// four '|'-separated fields. "set " lines are added to the last case and are dropped if no case
// came before them. A missing file yields an empty vector, so the size assertion in the test fails
// rather than passing on no data.
std::vector<BatteryCase> ReadBattery() {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/reflection_battery.txt");
    std::vector<BatteryCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 only matches at the start, so this is a prefix test.
        if (line.rfind("case ", 0) == 0) {
            BatteryCase c;
            std::istringstream fields(line.substr(5));
            std::string cell, waves, range;
            std::getline(fields, c.symbol, '|');
            std::getline(fields, cell, '|');
            std::getline(fields, waves, '|');
            std::getline(fields, range, '|');
            std::istringstream(cell) >> c.cell[0] >> c.cell[1] >> c.cell[2] >> c.cell[3] >> c.cell[4] >> c.cell[5];
            std::istringstream(waves) >> c.wavelength[0] >> c.wavelength[1];
            std::istringstream(range) >> c.start >> c.end;
            cases.push_back(c);
        } else if (line.rfind("set ", 0) == 0 && !cases.empty()) {
            std::istringstream words(line.substr(4));
            ReferenceSet s;
            int edge = 0;
            std::string colon;
            // The word after the four header numbers is read into colon and thrown away;
            // everything after it is read as index triples.
            words >> s.wavelength >> s.multiplicity >> s.twoTheta >> edge >> colon;
            s.edge = edge != 0;
            BatteryCase& c = cases.back();
            // The index is taken before push_back, so it is the position the new set will occupy.
            const int id = static_cast<int>(c.sets.size());
            c.sets.push_back(s);
            int h, k, l;
            // Reading stops at the first word that is not an integer. If a triple also appears in
            // an earlier set, this later set wins the map entry.
            while (words >> h >> k >> l)
                c.members[{s.wavelength, h, k, l}] = id;
        }
    }
    return cases;
}

// Fills only the range and the two wavelengths; every other RunSetup field keeps its default.
RunSetup RangeRun(float start, float end, std::array<float, 2> wavelength) {
    RunSetup run;
    run.rangeStart = start;
    run.rangeEnd = end;
    run.wavelength = wavelength;
    return run;
}

}  // namespace

// For each of the 34 cases this starts a fresh run and adds the phase. Every generated reflection
// must be a listed member, lie within 3e-3 degrees of its set's two-theta, and follow positions in
// non-decreasing order. Every non-edge set must then be met at least once, with the generated
// multiplicities of its members summing to the reference multiplicity.
TEST(Reflections, BatteryIsCompleteWithoutAbsentReflectionsAndAgreesWithCctbx) {
    std::vector<BatteryCase> battery = ReadBattery();
    ASSERT_EQ(battery.size(), 34u);
    ListingCapture listing;
    for (BatteryCase& c : battery) {
        // The trace labels every failure inside the loop with the symbol and, where used, the
        // second wavelength.
        SCOPED_TRACE(c.symbol + (c.wavelength[1] != 0 ? ", two wavelengths" : ""));
        StartRun(RangeRun(c.start, c.end, c.wavelength));
        int phase = 0;
        ASSERT_EQ(AddPhase({c.symbol, c.cell}, phase), 0);
        const ReflectionList& list = reflectionList();
        const int count = list.phaseReflectionCount[0];
        int unexpected = 0;
        for (int n = 0; n < count; ++n) {
            const UnpackedReflection r = UnpackReflectionCode(list.reflectionCode[n]);
            EXPECT_EQ(r.phase, 1);
            const auto found = c.members.find({r.wavelength, r.h, r.k, r.l});
            if (found == c.members.end()) {
                // Only the first three strays are printed; the full count is still checked once
                // the case ends.
                if (unexpected++ < 3)
                    ADD_FAILURE() << "absent or out of range: " << r.h << " " << r.k << " " << r.l
                                  << " wavelength " << r.wavelength;
                continue;
            }
            ReferenceSet& set = c.sets[found->second];
            // The sum is kept rather than a single value because one set can be generated as
            // several members that each carry part of the multiplicity.
            set.generatedMultiplicity += list.reflectionMultiplicity[n];
            ++set.generatedMembers;
            EXPECT_NEAR(list.reflectionData[n][REFLECTION_POSITION], set.twoTheta, 3e-3)
                << r.h << " " << r.k << " " << r.l;
            // Each position is compared with its predecessor, which checks that the whole block is
            // sorted by two-theta.
            if (n > 0) {
                EXPECT_LE(list.reflectionData[n - 1][REFLECTION_POSITION],
                          list.reflectionData[n][REFLECTION_POSITION]);
            }
        }
        int missing = 0;
        for (const ReferenceSet& set : c.sets) {
            if (set.edge)
                continue;
            if (set.generatedMembers == 0) {
                if (missing++ < 3)
                    ADD_FAILURE() << "missing set at two-theta " << set.twoTheta;
            } else {
                EXPECT_EQ(set.generatedMultiplicity, set.multiplicity) << "set at " << set.twoTheta;
            }
        }
        EXPECT_EQ(unexpected, 0);
        EXPECT_EQ(missing, 0);
    }
}

// With monochromatorCorrection set to 1, each intensity must be half of (1 + cos^2 2θ)/(sin^2 θ
// cos θ), to 0.1 % of that value. For 100 at 2θ = 21.658: sin^2 θ = 0.03530 and cos θ = 0.98219,
// so lp = 1.8638 / 0.03467 = 53.76 and the expected intensity is 26.88.
TEST(Reflections, IntensityFactorIsTheLorentzPolarisationFactor) {
    ListingCapture listing;
    StartRun(RangeRun(10.f, 120.f, {1.5406f, 0.f}));
    instrumentSettings().monochromatorCorrection = 1.f;
    int phase = 0;
    ASSERT_EQ(AddPhase({"P M -3 M", {4.1f, 4.1f, 4.1f, 90.f, 90.f, 90.f}}, phase), 0);
    const ReflectionList& list = reflectionList();
    ASSERT_GT(list.phaseReflectionCount[0], 5);
    for (int n = 0; n < list.phaseReflectionCount[0]; ++n) {
        const auto& row = list.reflectionData[n];
        const double twoTheta = row[REFLECTION_POSITION] * M_PI / 180.0, theta = twoTheta / 2;
        const double lp = (1 + std::cos(twoTheta) * std::cos(twoTheta)) /
                          (std::sin(theta) * std::sin(theta) * std::cos(theta));
        EXPECT_NEAR(row[REFLECTION_INTENSITY], lp / 2, 1e-3 * lp);
        EXPECT_NEAR(row[REFLECTION_WIDTH], std::sqrt(0.03f), 1e-6);
        EXPECT_FLOAT_EQ(row[REFLECTION_MIXING], 0.5f);
        EXPECT_FLOAT_EQ(row[REFLECTION_ORIENTATION], 1.f);
    }
    EXPECT_TRUE(listing.Contains(" LAUE SYMMETRY M3M      WILL BE USED TO GENERATE INDICES"));
    // With no absorption set up, both absorption extremes are expected to be exactly 1.
    EXPECT_FLOAT_EQ(instrumentSettings().absorptionFactorMin, 1.f);
    EXPECT_FLOAT_EQ(instrumentSettings().absorptionFactorMax, 1.f);
}

// With peakBase 10 and U = V = 0, the width at the typed end is sqrt(W). The first phase has FWHM
// 0.2, so the end moves by 10 * 0.2 / 2 = 1 to 61. An excluded region from 60.02 to the new end is
// appended after the typed one. The second phase has FWHM 0.4, still taken at 60, so the end
// becomes 62. The same region is widened, not duplicated.
TEST(Reflections, FirstPhaseAppendsAnExcludedRegionAndLaterPhasesMoveItsEnd) {
    ListingCapture listing;
    RunSetup run = RangeRun(10.f, 60.f, {1.5406f, 0.f});
    run.peakBase = 10.f;
    run.excludedRegions = {{20.f, 21.f}};
    StartRun(run);
    int phase = 0;
    PhaseSetup narrow{"P M -3 M", {4.1f, 4.1f, 4.1f, 90.f, 90.f, 90.f}};
    narrow.uvw = {0.f, 0.f, 0.04f};                       // FWHM 0.2
    ASSERT_EQ(AddPhase(narrow, phase), 0);
    const InstrumentSettings& s = instrumentSettings();
    ASSERT_EQ(engineJob().excludedRegionCount, 2);
    // The appended region begins 0.02 above the typed end of 60.
    EXPECT_FLOAT_EQ(s.excludedFrom[1], 60.02f);
    EXPECT_NEAR(s.rangeEnd, 61.f, 1e-4);                 // 10 widths of 0.2, halved
    EXPECT_NEAR(s.excludedTo[1], 61.f, 1e-4);

    PhaseSetup wide = narrow;
    wide.uvw = {0.f, 0.f, 0.16f};                         // FWHM 0.4 at the old end
    ASSERT_EQ(AddPhase(wide, phase), 0);
    EXPECT_EQ(engineJob().excludedRegionCount, 2);
    EXPECT_NEAR(s.rangeEnd, 62.f, 1e-4);
    EXPECT_NEAR(s.excludedTo[1], 62.f, 1e-4);
    EXPECT_FLOAT_EQ(s.excludedFrom[1], 60.02f);
    // The second phase's block follows the first.
    const int first = reflectionList().phaseReflectionCount[0];
    EXPECT_EQ(UnpackReflectionCode(reflectionList().reflectionCode[first]).phase, 2);
}

// For R -3 M on hexagonal axes, every generated reflection must satisfy -h + k + l ≡ 0 (mod 3).
TEST(Reflections, RhombohedralCentringOnHexagonalAxesKeepsMinusHPlusKPlusL) {
    ListingCapture listing;
    StartRun(RangeRun(10.f, 120.f, {1.5406f, 0.f}));
    int phase = 0;
    ASSERT_EQ(AddPhase({"R -3 M", {3.0f, 3.0f, 14.0f, 90.f, 90.f, 120.f}}, phase), 0);
    const ReflectionList& list = reflectionList();
    ASSERT_GT(list.phaseReflectionCount[0], 10);
    for (int n = 0; n < list.phaseReflectionCount[0]; ++n) {
        const UnpackedReflection r = UnpackReflectionCode(list.reflectionCode[n]);
        // Adding 3 before the second modulo maps a negative remainder into 0..2. For example, -4 %
        // 3 is -1; adding 3 and taking % 3 again gives 2, which fails the check.
        EXPECT_EQ(((-r.h + r.k + r.l) % 3 + 3) % 3, 0) << r.h << " " << r.k << " " << r.l;
    }
}

// Calls ComputeMultiplicity directly on zeroed data with Laue class 7. A set met twice by the
// loops gets half its size at each member, so both visits add up to the full set.
TEST(Reflections, RhombohedralAxesMultiplicitiesShareTheSetBetweenGeneratedMembers) {
    // -3m on rhombohedral axes: the loops take h >= k >= l with h + k + l >= 0,
    // so a set with h + k + l = 0 is met twice, as (h, k, l) and (-l, -k, -h),
    // unless these coincide.
    ZeroEngineData();
    symmetryData().currentLaueClass = 7;
    struct Case { int h, k, l; float multiplicity; };
    const Case cases[] = {
        {1, 1, 1, 2.f},      // hhh and its Friedel mate
        {2, 1, 0, 12.f},     // six permutations, twice
        {1, 1, 0, 6.f},
        {2, 2, -4, 3.f},     // set of 6, met as 2 2 -4 and 4 -2 -2
        {4, -2, -2, 3.f},
        {3, -1, -2, 6.f},    // set of 12, met as 3 -1 -2 and 2 1 -3
        {1, 0, -1, 6.f},     // its own Friedel mate among the permutations
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ComputeMultiplicity(c.h, c.k, c.l), c.multiplicity) << c.h << c.k << c.l;
}

// In P -1 each vector is rounded and then replaced by whichever of itself or its opposite the
// engine keeps. The expected values imply -2.5 rounds to -3, so (-0.6, 0.4, -2.5) becomes (-1, 0,
// -3) and then (1, 0, 3). Likewise (0, -1.2, 0) becomes (0, 1, 0), and the anisotropy (0, 0, -1.4)
// becomes (0, 0, 1). In these three the first nonzero index ends up positive.
TEST(Reflections, OrientationAndAnisotropyVectorsBecomeWholeReducedIndices) {
    ListingCapture listing;
    StartRun(RangeRun(10.f, 60.f, {1.5406f, 0.f}));
    PhaseSetup setup{"P -1", {5.f, 6.f, 7.f, 80.f, 95.f, 100.f}};
    setup.orientationVectors = {-0.6f, 0.4f, -2.5f, 0.f, -1.2f, 0.f};
    setup.halfWidthAnisotropy = {0.f, 0.f, -1.4f};
    int phase = 0;
    ASSERT_EQ(AddPhase(setup, phase), 0);
    const auto& v = phaseStructure().orientationVectors[0];
    EXPECT_EQ((std::array<float, 6>{v[0], v[1], v[2], v[3], v[4], v[5]}),
              (std::array<float, 6>{1.f, 0.f, 3.f, 0.f, 1.f, 0.f}));   // Friedel mate of (-1, 0, -3)
    EXPECT_EQ(phaseStructure().halfWidthAnisotropy[0], (std::array<float, 3>{0.f, 0.f, 1.f}));
}

// The vectors of a phase on rhombohedral axes are reduced by the operations
// of those axes, to the direction the same group on hexagonal axes takes for
// the same direction (H = h - k, K = k - l, L = h + k + l): for every group
// and a grid of vectors, each reduced vector is a member of the typed one's
// set (a permutation of it or of its opposite, a cyclic one for -3), and is,
// on hexagonal axes, what the hexagonal phase reduces the typed direction to.
// A basal (2 -1 -1), (1 0 0) there, is taken as (1 1 -2), (0 1 0) there; the
// threefold axis stays. On hexagonal axes the group reduces as it did.
TEST(Reflections, VectorsOnRhombohedralAxesReduceAsOnHexagonalAxes) {
    const std::array<float, 6> rhombohedral = {4.7459f, 4.7459f, 4.7459f, 57.23f, 57.23f, 57.23f};
    const std::array<float, 6> hexagonal = {4.546f, 4.546f, 11.862f, 90.f, 90.f, 120.f};
    using V = std::array<int, 3>;
    // Converts an index triple to hexagonal axes. For example, (2, -1, -1) becomes (3, 0, 0),
    // which lies along (1 0 0).
    auto toHexagonal = [](const V& v) { return V{v[0] - v[1], v[1] - v[2], v[0] + v[1] + v[2]}; };
    // The three vectors of a phase of symbol and cell after the generation.
    auto reduced = [](const char* symbol, const std::array<float, 6>& cell, const std::array<V, 3>& typed) {
        ListingCapture listing;
        StartRun(RangeRun(10.f, 40.f, {1.5406f, 0.f}));
        PhaseSetup setup{symbol, cell};
        for (int i = 0; i < 3; ++i) {
            setup.orientationVectors[i] = float(typed[0][i]);
            setup.orientationVectors[3 + i] = float(typed[2][i]);
            setup.halfWidthAnisotropy[i] = float(typed[1][i]);
        }
        int phase = 0;
        EXPECT_EQ(AddPhase(setup, phase), 0) << symbol;
        const auto& v = phaseStructure().orientationVectors[0];
        const auto& a = phaseStructure().halfWidthAnisotropy[0];
        auto whole = [](float x) { return int(std::lround(x)); };
        return std::array<V, 3>{V{whole(v[0]), whole(v[1]), whole(v[2])}, V{whole(a[0]), whole(a[1]), whole(a[2])},
                                V{whole(v[3]), whole(v[4]), whole(v[5])}};
    };
    // True if got equals some ordering of typed, either as is or with every sign flipped. With
    // everyOrder false only the cyclic orderings 012, 120 and 201 count, since those are the ones
    // the -3 and 3 groups allow.
    auto member = [](V typed, V got, bool everyOrder) {
        std::array<int, 3> order = {0, 1, 2};
        for (int sign : {1, -1}) {
            do {
                const bool cyclic = order[1] == (order[0] + 1) % 3;
                if ((everyOrder || cyclic) && V{sign * typed[order[0]], sign * typed[order[1]],
                                                sign * typed[order[2]]} == got)
                    return true;
            } while (std::next_permutation(order.begin(), order.end()));
            order = {0, 1, 2};
        }
        return false;
    };
    // Builds the 124 nonzero vectors with indices in -2..2. They are used three at a time, so 41
    // triples are tested and the last vector is never used.
    std::vector<V> grid;
    for (int h = -2; h <= 2; ++h)
        for (int k = -2; k <= 2; ++k)
            for (int l = -2; l <= 2; ++l)
                if (h || k || l) grid.push_back({h, k, l});
    struct Pair { const char* rhombohedral; const char* hexagonal; bool everyOrder; };
    for (const Pair& p : {Pair{"R -3 M R", "R -3 M", true}, Pair{"R -3 C R", "R -3 C", true},
                          Pair{"R 3 2 R", "R 3 2", true}, Pair{"R 3 M R", "R 3 M", true},
                          Pair{"R 3 C R", "R 3 C", true}, Pair{"R -3 R", "R -3", false},
                          Pair{"R 3 R", "R 3", false}}) {
        SCOPED_TRACE(p.rhombohedral);
        for (size_t i = 0; i + 2 < grid.size(); i += 3) {
            const std::array<V, 3> typed = {grid[i], grid[i + 1], grid[i + 2]};
            const std::array<V, 3> r = reduced(p.rhombohedral, rhombohedral, typed);
            // The same three directions are given to the hexagonal-axes phase after conversion, so
            // the two reductions can be compared on hexagonal axes.
            const std::array<V, 3> h = reduced(p.hexagonal, hexagonal, {toHexagonal(typed[0]), toHexagonal(typed[1]),
                                                                       toHexagonal(typed[2])});
            for (int j = 0; j < 3; ++j) {
                EXPECT_TRUE(member(typed[j], r[j], p.everyOrder))
                    << typed[j][0] << " " << typed[j][1] << " " << typed[j][2];
                // Converting the rhombohedral result must give exactly the hexagonal result, not
                // just a parallel vector.
                EXPECT_EQ(toHexagonal(r[j]), h[j]) << typed[j][0] << " " << typed[j][1] << " " << typed[j][2];
            }
        }
        // By hand: the basal (2 -1 -1), another member of its set, and the
        // threefold axis.
        const std::array<V, 3> basal = reduced(p.rhombohedral, rhombohedral, {V{2, -1, -1}, V{1, 1, 1}, V{-1, -1, 2}});
        // Both basal inputs come back as (1, 1, -2), which is (0, 3, 0) on hexagonal axes, i.e.
        // along (0 1 0). The threefold axis (1 1 1) comes back unchanged.
        EXPECT_EQ(basal, (std::array<V, 3>{V{1, 1, -2}, V{1, 1, 1}, V{1, 1, -2}}));
    }
    {   // rounded first: (2.4 -0.6 -1.2) is (2 -1 -1)
        ListingCapture listing;
        StartRun(RangeRun(10.f, 40.f, {1.5406f, 0.f}));
        PhaseSetup setup{"R -3 M R", rhombohedral};
        // The second orientation vector (0, 1, 0) is expected to come back as (0, 0, 1), a
        // different member of its set.
        setup.orientationVectors = {2.4f, -0.6f, -1.2f, 0.f, 1.f, 0.f};
        int phase = 0;
        ASSERT_EQ(AddPhase(setup, phase), 0);
        const auto& v = phaseStructure().orientationVectors[0];
        EXPECT_EQ((std::array<float, 6>{v[0], v[1], v[2], v[3], v[4], v[5]}),
                  (std::array<float, 6>{1, 1, -2, 0, 0, 1}));
    }
    {   // hexagonal axes: (1 0 0) and (0 1 0) are one set; (0 0 1) stays
        ListingCapture listing;
        StartRun(RangeRun(10.f, 60.f, {1.5406f, 0.f}));
        PhaseSetup setup{"R -3 M", hexagonal};
        // (0, 0, -1) is expected to turn into (0, 0, 1), and the anisotropy (1, -1, 0) into (0, 1,
        // 0).
        setup.orientationVectors = {1, 0, 0, 0, 0, -1};
        setup.halfWidthAnisotropy = {1, -1, 0};
        int phase = 0;
        ASSERT_EQ(AddPhase(setup, phase), 0);
        const auto& v = phaseStructure().orientationVectors[0];
        EXPECT_EQ((std::array<float, 6>{v[0], v[1], v[2], v[3], v[4], v[5]}),
                  (std::array<float, 6>{0, 1, 0, 0, 0, 1}));
        EXPECT_EQ(phaseStructure().halfWidthAnisotropy[0], (std::array<float, 3>{0, 1, 0}));
    }
}

// Each block starts its own run and expects the failing step to report an error and its listing
// line. The capacity block also expects nothing to be counted for the phase.
TEST(Reflections, ErrorLinesEndTheStep) {
    {   // the symbol was not interpreted
        ListingCapture listing;
        StartRun(RangeRun(10.f, 60.f, {1.5406f, 0.f}));
        // A unique-axis value of 4 is above 3, which GenerateReflections rejects with the "K.GT.3"
        // line before storing anything.
        symmetryData().uniqueAxis = 4;
        int error = 0;
        GenerateReflections(1, {0.f, 0.f, 0.f}, error);
        EXPECT_EQ(error, 1);
        EXPECT_TRUE(listing.Contains("Error K.GT.3"));
        EXPECT_EQ(reflectionList().phaseReflectionCount[0], 0);
    }
    // The capacity test counts the stored entries before another reflection
    // is taken: one wavelength stops at 7999, two can fill all 8000.
    struct Case { std::array<float, 2> wavelength; int fewest, most; };
    for (const Case& c : {Case{{1.5406f, 0.f}, 7999, 7999}, Case{{1.5406f, 1.5444f}, 7999, 8000}}) {
        ListingCapture listing;
        StartRun(RangeRun(5.f, 150.f, c.wavelength));
        int phase = 0;
        // A triclinic cell of 13 to 15 Angstrom over 5 to 150 degrees gives more reflections than
        // MAX_REFLECTIONS can hold.
        EXPECT_EQ(AddPhase({"P -1", {13.f, 14.f, 15.f, 80.f, 95.f, 100.f}}, phase), 1);
        EXPECT_TRUE(listing.Contains("Too many reflections"));
        EXPECT_EQ(reflectionList().phaseReflectionCount[0], 0);   // not counted
        int stored = 0;
        // Counts the leading nonzero codes, stopping at the first zero code or at the capacity.
        while (stored < MAX_REFLECTIONS && reflectionList().reflectionCode[stored] != 0)
            ++stored;
        EXPECT_GE(stored, c.fewest);
        EXPECT_LE(stored, c.most);
    }
    {   // indices that the reflection code cannot hold
        ListingCapture listing;
        StartRun(RangeRun(10.f, 90.f, {1.5406f, 0.f}));
        int phase = 0;
        // At 90 degrees the index bound is about 2 * 300 / 1.5406 ≈ 389, which is beyond the 127 a
        // packed index can hold.
        EXPECT_EQ(AddPhase({"P -1", {300.f, 2.f, 2.f, 90.f, 90.f, 90.f}}, phase), 1);
        EXPECT_TRUE(listing.Contains("Reflection indices beyond -128..127"));
    }
    {   // an absurd edge: its index bound is no longer a number an int can hold
        ListingCapture listing;
        StartRun(RangeRun(10.f, 90.f, {1.5406f, 0.f}));
        int phase = 0;
        // An edge of 1e30 is reported with the same line as an index that is merely too large.
        EXPECT_EQ(AddPhase({"P -1", {1e30f, 2.f, 2.f, 90.f, 90.f, 90.f}}, phase), 1);
        EXPECT_TRUE(listing.Contains("Reflection indices beyond -128..127"));
    }
}

namespace {

// One operator of the committed gemmi tables: rotation and translation in 24ths.
struct TableOperator { int r[3][3]; int t[3]; };

// One space group from the table: its symbol, the Laue class number read from field 4, and its
// operators.
struct TableGroup {
    std::string symbol;
    int laue = 0;
    std::vector<TableOperator> ops;
};

// The groups of tests/reference/space_groups.txt, the first line of each symbol.
std::vector<TableGroup> ReadTableGroups() {
    std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/tests/reference/space_groups.txt");
    std::vector<TableGroup> groups;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, '|');)
            fields.push_back(f);
        if (fields.size() < 7 || (!groups.empty() && groups.back().symbol == fields[2]))
            continue;
        bool seen = false;
        for (const TableGroup& g : groups)
            seen = seen || g.symbol == fields[2];
        if (seen)
            continue;
        TableGroup g;
        g.symbol = fields[2];
        g.laue = std::stoi(fields[4]);
        std::istringstream ops(fields[6]);
        for (std::string op; std::getline(ops, op, ';');) {
            std::istringstream v(op);
            TableOperator o;
            for (auto& row : o.r)
                for (int& x : row)
                    v >> x;
            for (int& x : o.t)
                v >> x;
            g.ops.push_back(o);
        }
        groups.push_back(g);
    }
    return groups;
}

// Picks a cell whose metric fits the Laue class number. 1 is triclinic, 2 is monoclinic with a
// non-right beta, 3 is orthorhombic, 4–5 is tetragonal, 6–7 uses rhombohedral axes, and 8–12 is
// hexagonal. Any other number gets a cubic cell.
std::array<float, 6> CellFor(int laue) {
    if (laue == 1) return {5.1f, 6.2f, 7.3f, 81.f, 96.5f, 102.3f};
    if (laue == 2) return {5.1f, 6.2f, 7.3f, 90.f, 104.5f, 90.f};
    if (laue == 3) return {5.1f, 6.2f, 7.3f, 90.f, 90.f, 90.f};
    if (laue == 4 || laue == 5) return {5.3f, 5.3f, 7.1f, 90.f, 90.f, 90.f};
    if (laue == 6 || laue == 7) return {5.5f, 5.5f, 5.5f, 62.f, 62.f, 62.f};
    if (laue >= 8 && laue <= 12) return {5.2f, 5.2f, 6.9f, 90.f, 90.f, 120.f};
    return {6.1f, 6.1f, 6.1f, 90.f, 90.f, 90.f};
}

double InverseDSquared(const std::array<float, 6>& cell, const std::array<int, 3>& h) {
    return ReferenceInverseDSquared(cell, h[0], h[1], h[2]);
}

// Multiplies the index row vector by the rotation, out_j = Σ_i h_i r[i][j], which is how Miller
// indices transform.
std::array<int, 3> Times(const std::array<int, 3>& h, const TableOperator& op) {
    std::array<int, 3> out{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            out[j] += h[i] * op.r[i][j];
    return out;
}

}  // namespace

// Every symbol of the library's reference table: the generated reflections
// are exactly the sets that gemmi's operators leave present, with full
// multiplicities. Expected sets come from the committed gemmi operators and
// a double-precision d-spacing.
TEST(Reflections, EverySpaceGroupGivesCompleteSetsWithGemmiOperators) {
    const std::vector<TableGroup> groups = ReadTableGroups();
    ASSERT_GT(groups.size(), 230u);
    ListingCapture listing;
    const float start = 10.f, end = 70.f, lambda = 1.5406f;
    for (const TableGroup& group : groups) {
        SCOPED_TRACE(group.symbol);
        RunSetup run;
        run.rangeStart = start;
        run.rangeEnd = end;
        StartRun(run);
        int phase = 0;
        const std::array<float, 6> cell = CellFor(group.laue);
        ASSERT_EQ(AddPhase({group.symbol, cell}, phase), 0);

        // Expected: canonical member of each present set -> [size, generated sum].
        std::map<std::array<int, 3>, std::array<int, 2>> sets;
        std::map<std::array<int, 3>, std::array<int, 3>> canonical;
        // Since h = d*·a and |d*| ≤ 2/λ, no index can exceed 2a/λ for any cell. For the hexagonal
        // cell with c = 6.9, the box is int(8.957) + 1 = 9.
        const int box = static_cast<int>(2.0 / lambda * std::max({cell[0], cell[1], cell[2]})) + 1;
        for (int h = -box; h <= box; ++h)
            for (int k = -box; k <= box; ++k)
                for (int l = -box; l <= box; ++l) {
                    const std::array<int, 3> hkl = {h, k, l};
                    // q is sin^2 θ = λ^2/(4d^2). q <= 0 rejects 000, and q >= 1 rejects
                    // reflections beyond reach.
                    const double q = InverseDSquared(cell, hkl) * lambda * lambda / 4.0;
                    if (q <= 0 || q >= 1)
                        continue;
                    const double twoTheta = 2.0 * std::asin(std::sqrt(q)) * 180.0 / M_PI;
                    // Reflections within 0.01 degrees of either end are left out of the
                    // expectation; the engine may or may not generate them.
                    if (twoTheta < start + 0.01 || twoTheta > end - 0.01)
                        continue;
                    bool absent = false;
                    std::array<int, 3> least = hkl;
                    std::set<std::array<int, 3>> members;
                    for (const TableOperator& op : group.ops) {
                        const std::array<int, 3> image = Times(hkl, op);
                        // An operator that maps hkl onto itself with a phase h·t that is not a
                        // whole number of 24ths makes the reflection systematically absent.
                        if (image == hkl && (h * op.t[0] + k * op.t[1] + l * op.t[2]) % 24 != 0)
                            absent = true;
                        const std::array<int, 3> mate = {-image[0], -image[1], -image[2]};
                        members.insert(image);
                        members.insert(mate);
                        // std::array compares lexicographically, so the smallest image or Friedel
                        // mate serves as one shared key for the whole set.
                        least = std::min({least, image, mate});
                    }
                    if (absent)
                        continue;
                    canonical[hkl] = least;
                    // The set size counts the distinct images and their opposites; the generated
                    // sum starts at 0.
                    sets[least] = {static_cast<int>(members.size()), 0};
                }
        const ReflectionList& list = reflectionList();
        int unexpected = 0;
        for (int n = 0; n < list.phaseReflectionCount[0]; ++n) {
            const UnpackedReflection r = UnpackReflectionCode(list.reflectionCode[n]);
            const auto found = canonical.find({r.h, r.k, r.l});
            if (found == canonical.end()) {
                const double q = InverseDSquared(cell, {r.h, r.k, r.l}) * lambda * lambda / 4.0;
                const double twoTheta = 2.0 * std::asin(std::sqrt(q)) * 180.0 / M_PI;
                const bool nearEdge = twoTheta < start + 0.02 || twoTheta > end - 0.02;
                if (!nearEdge && unexpected++ < 3)
                    ADD_FAILURE() << "absent: " << r.h << " " << r.k << " " << r.l;
                continue;
            }
            sets[found->second][1] += list.reflectionMultiplicity[n];
        }
        int wrong = 0;
        for (const auto& [least, counts] : sets)
            if (counts[0] != counts[1] && wrong++ < 3)
                ADD_FAILURE() << "set of " << least[0] << " " << least[1] << " " << least[2] << ": multiplicity "
                              << counts[0] << ", generated " << counts[1];
        EXPECT_EQ(wrong + unexpected, 0);
    }
}

// The 100 reflection of a cubic cell of edge 4.1 at 1.5406 Angstrom lies at
// 21.65795 degrees (cctbx, reflection_battery.txt); its corrections by hand.
TEST(Reflections, PositionAndIntensityCorrectionsOfOneReflection) {
    const double twoTheta0 = 21.65795, theta = twoTheta0 / 2 * M_PI / 180;
    const double q = std::sin(theta) * std::sin(theta), cosTheta = std::cos(theta);
    // Returns the row of the first reflection among 100, 010 and 001. If none is found it returns
    // a static all-zero row, so the checks fail instead of reading out of range.
    auto first = []() -> const std::array<float, 7>& {
        for (int n = 0; n < reflectionList().phaseReflectionCount[0]; ++n) {
            const UnpackedReflection r = UnpackReflectionCode(reflectionList().reflectionCode[n]);
            if (r.h + r.k + r.l == 1 && r.h >= 0 && r.k >= 0 && r.l >= 0)
                return reflectionList().reflectionData[n];
        }
        static const std::array<float, 7> none{};
        return none;
    };
    ListingCapture listing;
    RunSetup run = RangeRun(10.f, 40.f, {1.5406f, 0.f});
    run.profileFunction = 6;
    PhaseSetup cubic{"P M -3 M", {4.1f, 4.1f, 4.1f, 90.f, 90.f, 90.f}};
    cubic.rightUvw = {0.f, 0.f, 0.09f};
    cubic.rightShape = {0.2f, 0.01f, 0.f};

    // StartRun resets the setup, so the shifts and polarisation settings must be set after it and
    // before AddPhase.
    StartRun(run);   // zero shifts
    globalParameters().globalValue[GLOBAL_ZERO_POINT] = 0.1f;
    globalParameters().globalValue[GLOBAL_DISPLACEMENT] = 0.2f;
    globalParameters().globalValue[GLOBAL_TRANSPARENCY] = -0.3f;
    instrumentSettings().synchrotronPolarisation = 1.f;   // polarisation M (1 - 2q)^2 / (q cos)
    instrumentSettings().monochromatorCorrection = 1.f;
    int phase = 0;
    ASSERT_EQ(AddPhase(cubic, phase), 0);
    const auto& shifted = first();
    // With cos θ = 0.98219 and sin 2θ = 0.36903: 21.65795 + 0.1 + 0.19644 - 0.11071 = 21.84368.
    const double expected = twoTheta0 + 0.1 + 0.2 * cosTheta - 0.3 * std::sin(2 * theta);
    EXPECT_NEAR(shifted[REFLECTION_POSITION], expected, 2e-3);
    // Here 1 - 2q = cos 2θ = 0.92940, so the expected value is 0.86379 / 0.03467 ≈ 24.91.
    EXPECT_NEAR(shifted[REFLECTION_INTENSITY], std::pow(1 - 2 * q, 2) / (q * cosTheta), 1e-3);
    // The right-hand width is sqrt(0.09) = 0.3. The right-hand mixing grows linearly with the
    // shifted position.
    EXPECT_NEAR(shifted[REFLECTION_WIDTH_RIGHT], 0.3f, 1e-6);
    EXPECT_NEAR(shifted[REFLECTION_MIXING_RIGHT], 0.2f + 0.01f * shifted[REFLECTION_POSITION], 1e-5);

    StartRun(run);   // cylinder absorption: the table entry nearest to 10 theta
    instrumentSettings().cylinderMuR = 1.f;
    for (int i = 0; i < ABSORPTION_TABLE_SIZE; ++i)
        instrumentSettings().absorptionTable[i] = 1.f + i;
    instrumentSettings().guinierAngle = 30.f;   // and the Guinier division
    ASSERT_EQ(AddPhase(cubic, phase), 0);
    // Table entry i holds 1 + i, and the expected entry is the one at round(10 θ). For θ = 10.829
    // that is entry 108, so a = 109. The Guinier divisor is cos(21.658 - 30) = 0.98942, giving
    // about 109 / 0.06934 / 0.98942 ≈ 1588.8.
    const double a = 1.0 + std::lround(10 * twoTheta0 / 2);
    const double guinier = std::cos((twoTheta0 - 30.0) * M_PI / 180);
    EXPECT_NEAR(first()[REFLECTION_INTENSITY], a / (2 * q * cosTheta) / guinier, 1e-3 * a / q);
    // The extremes start at 1 and 0 for each phase and follow the factors.
    EXPECT_FLOAT_EQ(instrumentSettings().absorptionFactorMin, 1.f);
    // The minimum stays at its starting value of 1 because every entry used is at least 109. The
    // maximum becomes 1 + round(189.9) = 191, from 111, the last reflection below 40 degrees.
    EXPECT_FLOAT_EQ(instrumentSettings().absorptionFactorMax, 1.f + std::lround(10 * 37.98136 / 2));

    StartRun(run);   // stacking faults shift the 111 family
    cubic.strainSize = {0.1f, 0.f};
    ASSERT_EQ(AddPhase(cubic, phase), 0);
    EXPECT_NEAR(first()[REFLECTION_POSITION], twoTheta0, 2e-3);   // 100: no shift
    for (int n = 0; n < reflectionList().phaseReflectionCount[0]; ++n) {
        const UnpackedReflection r = UnpackReflectionCode(reflectionList().reflectionCode[n]);
        if (r.h == 1 && r.k == 1 && r.l == 1) {
            const double at = 37.98136;   // 111 of the same cell
            // tan(18.9907°) = 0.34415, so the 111 shift is 0.1 * 0.34415 * 15.79441 * 0.25 ≈
            // 0.1359, putting it near 38.117.
            const double shift = 0.1 * std::tan(at / 2 * M_PI / 180) * 15.79441 * 0.25;
            EXPECT_NEAR(reflectionList().reflectionData[n][REFLECTION_POSITION], at + shift, 3e-3);
        }
    }

    // peakBase persists through run into the next StartRun. strainSize is replaced on cubic, so
    // the stacking-fault value from the previous step does not carry over.
    run.peakBase = 10.f;   // the size broadening widens both sides, and the range end
    StartRun(run);
    cubic.strainSize = {0.f, 0.002f};
    ASSERT_EQ(AddPhase(cubic, phase), 0);
    // 0.002 * 57.29578 * 1.5406 / 0.98219 ≈ 0.1797 is added to both widths. The left width becomes
    // about 0.1732 + 0.1797 = 0.3530.
    const double size = 0.002 * 57.29578 * 1.5406 / cosTheta;
    EXPECT_NEAR(first()[REFLECTION_WIDTH], std::sqrt(0.03) + size, 1e-5);
    EXPECT_NEAR(first()[REFLECTION_WIDTH_RIGHT], 0.3 + size, 1e-5);
    const double endCos = std::cos(40.0 / 2 * M_PI / 180);
    // The end is widened with the right-hand width taken at 40 degrees, where the size term is
    // 0.1765 / 0.93969 = 0.1879. That gives 40 + 10 * 0.4879 / 2 ≈ 42.44.
    EXPECT_NEAR(instrumentSettings().rangeEnd, 40.0 + 10.0 * (0.3 + 0.002 * 57.29578 * 1.5406 / endCos) / 2, 1e-4);
}
