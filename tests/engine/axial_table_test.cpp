// The table of synthetic axial-divergence refinements (axial_table.hpp) as
// the suite runs it: each set-up with the first six truths (shares of 0,
// 7 %, 20 %, 33 %, 50 % and 40 %, sums 0.010 to 0.090), the three starts at
// relaxation 1.0 and 0.5, one noise seed: 144 runs, each judged against its
// reference refinement with the ratios fixed at the truth. At most one run
// in 20 may be wrong, and no class (set-up x truth) may have fewer right
// runs than its floor: the larger of the counts of the engine before the
// smaller ratio was kept at a tenth of the sum and of the engine that kept
// it there (with the reflection windows that follow the refinement), both
// counted in the default build with axial_study --seeds 1 --truths
// 0,1,2,3,4,5 (see axial_study.cpp).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "axial_table.hpp"
#include "tests/test_files.hpp"

namespace korvane::engine::testing::axial {
namespace {

// The right runs (of six) each class must keep, by set-up, in the order of
// Truths(): 0.012/0, 0.050/0.004, 0.064/0.016, 0.060/0.030, 0.025/0.025,
// 0.006/0.004. Before the edge rule (5a44203) spinel with Mo had 5 4 4 6 2 0,
// quartz 4 4 3 3 1 5, rutile 6 6 2 3 2 6 and spinel with neutrons
// 6 4 2 4 2 6; with it (0e70448) 6 0 6 6 3 1, 5 0 6 6 3 5, 6 6 6 6 3 6 and
// 6 6 6 6 4 6.
constexpr std::array<std::array<int, SUITE_TRUTHS>, 4> FLOORS = {{
    {6, 4, 6, 6, 3, 1},
    {5, 4, 6, 6, 3, 5},
    {6, 6, 6, 6, 3, 6},
    {6, 6, 6, 6, 4, 6},
}};

TEST(AxialTable, RatiosEndAtTheFitOfTheTruth) {
    TableSpec spec;
    spec.setUps = SetUps();
    ASSERT_EQ(spec.setUps.size(), FLOORS.size());
    const std::vector<Ratios> truths = Truths();
    spec.truths.assign(truths.begin(), truths.begin() + SUITE_TRUTHS);
    spec.seeds = {1};
    TableScene scene;
    std::vector<TableRun> runs;
    for (int s = 0; s < static_cast<int>(spec.setUps.size()); ++s)
        for (int t = 0; t < SUITE_TRUTHS; ++t) {
            const std::vector<TableRun> pattern = RunPattern(scene, spec, s, t, 1);
            ASSERT_EQ(pattern.size(), 6u) << ClassName(spec, s, t) << ": the pattern was not calculated";
            runs.insert(runs.end(), pattern.begin(), pattern.end());
        }
    std::string wrongRuns, ends;
    int wrong = 0;
    for (const TableRun& run : runs) {
        if (!run.right) {
            ++wrong;
            wrongRuns += "\n" + RunLine(spec, run);
        }
        ends += EndLine(spec, run) + "\n";
    }
    // How each run ended, for scripts/test to compare with the same table
    // run by the Release build for the processor at hand.
    korvane::test::WriteText(std::string(KORVANE_BINARY_DIR) + "/axial_table_ends.txt", ends);
    EXPECT_LE(20 * wrong, static_cast<int>(runs.size())) << wrongRuns;
    const auto counts = CountClasses(spec, runs);
    for (size_t s = 0; s < FLOORS.size(); ++s)
        for (int t = 0; t < SUITE_TRUTHS; ++t)
            EXPECT_GE(counts[s][t].right, FLOORS[s][t]) << ClassName(spec, int(s), t) << wrongRuns;
}

// A run that ends done is a fixed point: refined once more from its result
// (as Update and Run do), it converges, however many cycles a relaxation
// below 1 takes to settle its start of up to half a written unit off, with
// every refined value within 0.1 e.s.d. of where it ended (beyond the
// rounding of the records) and Rwp within 0.02 %. Silicon and corundum with shares the data tell
// apart (20 % and 33 %), and silicon with a share near zero (7 %), every
// start at relaxation 1.0 and 0.5: each run ends done, and is such a fixed
// point. (While a converged run ended on windows set up to half a point from
// those its values give, a few window ends lay a point off those a new run
// starts with: 14 of the first 24 runs were no fixed points, the second run
// moving Rwp by up to 0.09 %. Near zero all 6 were none; with the windows
// set exactly, 3 still took 3 cycles, a fit worse only by the rounding of
// its sums after a bounded step holding the second run open. The earlier
// rule, that the second run end within 2 cycles, was withdrawn: at
// relaxation 0.5 a start half a written unit off takes as many cycles as the
// halving of its shift needs to meet the limit.)
TEST(AxialTable, DoneRunsRefinedAgainEndWhereTheyEnded) {
    TableSpec spec;
    spec.setUps = EarlierSetUps();
    spec.truths = {{0.064, 0.016}, {0.060, 0.030}, {0.084, 0.006}};
    spec.again = true;
    const struct {
        int setUp, truth;
        unsigned seed;
    } patterns[] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {0, 2, 2}};
    TableScene scene;
    for (const auto& p : patterns) {
        const std::vector<TableRun> runs = RunPattern(scene, spec, p.setUp, p.truth, p.seed);
        ASSERT_EQ(runs.size(), 6u) << ClassName(spec, p.setUp, p.truth) << ": the pattern was not calculated";
        for (const TableRun& run : runs) {
            EXPECT_EQ(run.refinement.end, End::Done) << RunLine(spec, run);
            EXPECT_TRUE(FixedPoint(run.refinement)) << RunLine(spec, run);
        }
    }
}

// Held-out kinds (axial_study --held-out, 2 noise seeds of 12 counted
// here) that the engine before the windows followed the fit (6bde99c) ended
// right, each run judged against its reference as in the table above:
// spinel with Mo K-alpha1, truth 0.020/0.002, from below at relaxation 1.0
// with U, V and W refined as well (--widths): 6bde99c was right for seeds
// 8, 9 and 10; the engine that counted any rise of the fit as the pair's
// settling ended seed 9 at Rwp 3.6140 against 3.5922 (right for 4, 5 and 10
// of 12; now all but 8 and 11). ZrO2
// (P 21/c) with Cu K-alpha1+2, truth 0.060/0.030, from above at 1.0, the
// shape and the atoms' B refined: right for every seed on every engine
// since, and kept so; with U, V and W refined as well, right for all 12
// seeds on 6bde99c, and for 1 of 12 while the split waited in the first
// cycle whatever that did to the widths: held at its share, the widths took
// up the misfit (U 0.095, V -0.104, a width of zero near 57 degrees), seed
// 1 ended done at Rwp 70.3609 against 3.1308 and seed 2 failed with a
// singular matrix in cycle 10.
TEST(AxialTable, HeldOutKindsEndWhereTheEngineBeforeEndedThem) {
    const struct {
        bool widths;
        int setUp, truth;   // of HeldOutSetUps() and HeldOutTruths()
        Start start;
        unsigned seed;
    } rows[] = {{true, 0, 4, Start::Below, 9}, {false, 1, 2, Start::Above, 1}, {false, 1, 2, Start::Above, 2},
                {true, 1, 2, Start::Above, 1},  {true, 1, 2, Start::Above, 2}};
    TableScene scene;
    for (const auto& row : rows) {
        TableSpec spec;
        spec.setUps = HeldOutSetUps(row.widths);
        spec.truths = HeldOutTruths();
        spec.starts = {row.start};
        spec.relaxations = {1.0f};
        const std::vector<TableRun> runs = RunPattern(scene, spec, row.setUp, row.truth, row.seed);
        ASSERT_EQ(runs.size(), 1u) << ClassName(spec, row.setUp, row.truth) << ": the pattern was not calculated";
        EXPECT_TRUE(runs[0].right) << RunLine(spec, runs[0]);
    }
}

// At a convergence limit of 0.01 the computed shifts of a converged run are
// far above the limit where a value's e.s.d. is a few units of its single
// precision: one unit of forsterite's b (10.19 A) is 9.5e-7 A, 0.09 of its
// e.s.d., and the rounding of the sums moves the metric coefficients by
// about that, cycle after cycle. Forsterite and
// corundum refined with profile 1 from half the true width (the shape
// refined as well) end done, and refined again converge where they ended.
// (While every coefficient's shift counted whatever cell it gave,
// forsterite seed 2 took 11 cycles again and corundum seeds 1 and 2 5 and 3,
// no value moving by more than 0.04 e.s.d.)
TEST(AxialTable, RunsAtALimitOfOneHundredthRefinedAgainEndWhereTheyEnded) {
    TableSpec spec;
    spec.setUps = ProfileSetUps(1, 0.5);
    spec.truths = {{0.030, 0.010}};
    spec.start = spec.truths[0];
    spec.starts = {Start::Above};
    spec.relaxations = {1.0f};
    spec.reference = false;
    spec.limit = 0.01f;
    spec.again = true;
    const struct {
        int setUp;
        unsigned seed;
    } patterns[] = {{0, 2}, {1, 1}, {1, 2}};
    TableScene scene;
    for (const auto& p : patterns) {
        const std::vector<TableRun> runs = RunPattern(scene, spec, p.setUp, 0, p.seed);
        ASSERT_EQ(runs.size(), 1u) << ClassName(spec, p.setUp, 0) << ": the pattern was not calculated";
        EXPECT_EQ(runs[0].refinement.end, End::Done) << RunLine(spec, runs[0]);
        EXPECT_TRUE(FixedPoint(runs[0].refinement)) << RunLine(spec, runs[0]);
    }
}

}  // namespace
}  // namespace korvane::engine::testing::axial
