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
// Each class is a test of its own (AxialTable/AxialTableClass...), so that
// ctest runs them side by side; each writes its runs into a piece file of
// the build folder, and AxialTable.RatiosEndAtTheFitOfTheTruth, which ctest
// runs after all of them (tests/engine/CMakeLists.txt), counts the wrong
// runs of the whole table and writes how every run ended, in the table's
// order, for scripts/test to compare with the same table run by the Release
// build for the processor at hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <iterator>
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
constexpr int CLASSES = int(FLOORS.size()) * SUITE_TRUTHS;

TableSpec SuiteSpec() {
    TableSpec spec;
    spec.setUps = SetUps();
    const std::vector<Ratios> truths = Truths();
    spec.truths.assign(truths.begin(), truths.begin() + SUITE_TRUTHS);
    spec.seeds = {1};
    return spec;
}

// The piece file of a class: one line per run, "right" or "wrong", a tab,
// how it ended (EndLine), a tab, the whole run (RunLine).
std::filesystem::path PieceFile(int setUp, int truth) {
    return std::filesystem::path(KORVANE_BINARY_DIR) / "axial_table_pieces" /
           ("setUp" + std::to_string(setUp) + "_truth" + std::to_string(truth) + ".txt");
}

// Runs one class, writes its piece file and checks its floor.
void RunClass(int setUp, int truth) {
    const TableSpec spec = SuiteSpec();
    ASSERT_EQ(spec.setUps.size(), FLOORS.size());
    TableScene scene;
    const std::vector<TableRun> runs = RunPattern(scene, spec, setUp, truth, 1);
    ASSERT_EQ(runs.size(), 6u) << ClassName(spec, setUp, truth) << ": the pattern was not calculated";
    std::string piece, wrongRuns;
    int right = 0;
    for (const TableRun& run : runs) {
        piece += std::string(run.right ? "right" : "wrong") + "\t" + EndLine(spec, run) + "\t" + RunLine(spec, run) + "\n";
        if (run.right) ++right;
        else wrongRuns += "\n" + RunLine(spec, run);
    }
    korvane::test::WriteText(PieceFile(setUp, truth), piece);
    EXPECT_GE(right, FLOORS[size_t(setUp)][size_t(truth)]) << ClassName(spec, setUp, truth) << wrongRuns;
}

class AxialTableClass : public ::testing::TestWithParam<int> {};

TEST_P(AxialTableClass, RightRunsKeepTheirFloor) {
    RunClass(GetParam() / SUITE_TRUTHS, GetParam() % SUITE_TRUTHS);
}

INSTANTIATE_TEST_SUITE_P(AxialTable, AxialTableClass, ::testing::Range(0, CLASSES),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "setUp" + std::to_string(info.param / SUITE_TRUTHS) + "_truth" +
                                    std::to_string(info.param % SUITE_TRUTHS);
                         });

// Whether a piece file was written by this program as it is (not by an
// earlier build of it).
bool Fresh(const std::filesystem::path& piece) {
    struct stat file {}, program {};
    return ::stat(piece.c_str(), &file) == 0 && ::stat("/proc/self/exe", &program) == 0 &&
           (file.st_mtim.tv_sec > program.st_mtim.tv_sec ||
            (file.st_mtim.tv_sec == program.st_mtim.tv_sec && file.st_mtim.tv_nsec >= program.st_mtim.tv_nsec));
}

// The whole table from its pieces (a class whose piece is missing or older
// than this program, as when the program runs by itself, is run here), each
// piece taken once: it is removed once read.
TEST(AxialTable, RatiosEndAtTheFitOfTheTruth) {
    const TableSpec spec = SuiteSpec();
    std::string wrongRuns, ends;
    int runs = 0, wrong = 0;
    for (int s = 0; s < int(FLOORS.size()); ++s)
        for (int t = 0; t < SUITE_TRUTHS; ++t) {
            const std::filesystem::path piece = PieceFile(s, t);
            if (!Fresh(piece)) RunClass(s, t);
            const std::vector<std::string> lines = korvane::test::ReadLines(piece);
            ASSERT_EQ(lines.size(), 6u) << piece << ": not every run of " << ClassName(spec, s, t) << " was written";
            for (const std::string& line : lines) {
                const size_t first = line.find('\t'), second = line.find('\t', first + 1);
                ASSERT_NE(second, std::string::npos) << piece << ": " << line;
                ++runs;
                if (line.compare(0, first, "right") != 0) {
                    ++wrong;
                    wrongRuns += "\n" + line.substr(second + 1);
                }
                ends += line.substr(first + 1, second - first - 1) + "\n";
            }
            std::filesystem::remove(piece);
        }
    // How each run ended, for scripts/test to compare with the same table
    // run by the Release build for the processor at hand.
    korvane::test::WriteText(std::string(KORVANE_BINARY_DIR) + "/axial_table_ends.txt", ends);
    EXPECT_EQ(runs, CLASSES * 6);
    EXPECT_LE(20 * wrong, runs) << wrongRuns;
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
// One pattern each, run side by side.
struct AgainPattern {
    int setUp, truth;
    unsigned seed;
};
constexpr AgainPattern AGAIN_PATTERNS[] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {0, 2, 2}};

class DoneRunRefinedAgain : public ::testing::TestWithParam<int> {};

TEST_P(DoneRunRefinedAgain, EndsWhereItEnded) {
    TableSpec spec;
    spec.setUps = EarlierSetUps();
    spec.truths = {{0.064, 0.016}, {0.060, 0.030}, {0.084, 0.006}};
    spec.again = true;
    const AgainPattern& p = AGAIN_PATTERNS[GetParam()];
    TableScene scene;
    const std::vector<TableRun> runs = RunPattern(scene, spec, p.setUp, p.truth, p.seed);
    ASSERT_EQ(runs.size(), 6u) << ClassName(spec, p.setUp, p.truth) << ": the pattern was not calculated";
    for (const TableRun& run : runs) {
        EXPECT_EQ(run.refinement.end, End::Done) << RunLine(spec, run);
        EXPECT_TRUE(FixedPoint(run.refinement)) << RunLine(spec, run);
    }
}

INSTANTIATE_TEST_SUITE_P(AxialTable, DoneRunRefinedAgain, ::testing::Range(0, int(std::size(AGAIN_PATTERNS))));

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
// One row each, run side by side.
struct HeldOutRow {
    bool widths;
    int setUp, truth;   // of HeldOutSetUps() and HeldOutTruths()
    Start start;
    unsigned seed;
};
constexpr HeldOutRow HELD_OUT_ROWS[] = {{true, 0, 4, Start::Below, 9}, {false, 1, 2, Start::Above, 1},
                                        {false, 1, 2, Start::Above, 2}, {true, 1, 2, Start::Above, 1},
                                        {true, 1, 2, Start::Above, 2}};

class HeldOutKind : public ::testing::TestWithParam<int> {};

TEST_P(HeldOutKind, EndsWhereTheEngineBeforeEndedIt) {
    const HeldOutRow& row = HELD_OUT_ROWS[GetParam()];
    TableScene scene;
    TableSpec spec;
    spec.setUps = HeldOutSetUps(row.widths);
    spec.truths = HeldOutTruths();
    spec.starts = {row.start};
    spec.relaxations = {1.0f};
    const std::vector<TableRun> runs = RunPattern(scene, spec, row.setUp, row.truth, row.seed);
    ASSERT_EQ(runs.size(), 1u) << ClassName(spec, row.setUp, row.truth) << ": the pattern was not calculated";
    EXPECT_TRUE(runs[0].right) << RunLine(spec, runs[0]);
}

INSTANTIATE_TEST_SUITE_P(AxialTable, HeldOutKind, ::testing::Range(0, int(std::size(HELD_OUT_ROWS))));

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
