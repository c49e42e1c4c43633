// A table of synthetic refinements with both axial-divergence ratios refined
// on parameters of their own. Each pattern is calculated by the engine at
// true ratios (profile function 7) and given counting noise; it is refined
// from starts above the truth, below it and swapped, at relaxation 1.0 and
// 0.5, and each run is judged against a reference refinement of the same
// pattern from the same start with the ratios fixed at the truth. The profile
// is symmetric in the two ratios, and some splits cannot be told apart, so no
// split is asked for: a run is right when it ends (done or at its cycle
// count) with an Rwp, to the four decimals of the result record, no more
// than 0.1 % (relative) above the reference's; otherwise, or when it fails,
// it is wrong. A run with both ratios free has more freedom than the
// reference, so at the best fit it ends no higher.
// Serves the suite's table test and the study program (axial_study), which
// runs more seeds and every class.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "run_support.hpp"

namespace korvane::engine::testing::axial {

// One structure with one radiation: its phase records at the truth and at
// the start (with the codewords of the start's refined values), the pattern
// range and the parameter numbers of the two ratios.
struct SetUp {
    std::string name;
    int jobCode = 0;           // refinement: 0 X-ray, 1 neutrons (the calculation adds 2)
    std::string wavelengths;   // ELAM data
    float from = 0, step = 0, to = 0;
    float background = 0;      // the truth's flat background
    float peakBase = 10;       // RLIM item 1: the window, in full widths either side
    std::string truthPhase, startPhase;
    std::array<int, 2> ratioCodes{};
    int profile = 7;           // the profile function; the ratios take part with 7 alone
};

struct Ratios {
    double r1 = 0, r2 = 0;
};

enum class Start { Above, Below, Swapped };
enum class End { Done, CycleCount, Failed };

const char* StartName(Start s);
const char* EndName(End e);

// The set-ups of the table: spinel with Mo K-alpha1, quartz with Cu
// K-alpha1+2, rutile with neutrons of 1.594 A, spinel with neutrons of
// 1.70 A.
std::vector<SetUp> SetUps();
// The set-ups of the suite's earlier axial-divergence rows, as this table
// builds them: silicon with Cu K-alpha1, corundum with Co K-alpha1.
std::vector<SetUp> EarlierSetUps();
// The held-out set-ups, refined by hand (axial_study --held-out) and not
// tuned to: spinel with Mo K-alpha1, ZrO2 (P 21/c) with Cu K-alpha1+2,
// spinel with neutrons of 1.70 A, each start refining the peak shape and
// every atom's B as well (from 1.0); with widths, U, V and W (from U = V = 0
// and twice the true W; the truth has U 0.004 and V -0.003). And their true
// ratio pairs: shares of 7 %, 50 %, 33 %, 0, 9 % and 40 %.
std::vector<SetUp> HeldOutSetUps(bool widths = false);
std::vector<Ratios> HeldOutTruths();
// The set-ups of the profile study (axial_study --profile): forsterite
// (P b n m) with Cu K-alpha1 and corundum's aluminium site with Co K-alpha1,
// refined with profile function profile (with 7 at ratios 0.030 and 0.010,
// not refined) from startWidth times the true width; the peak shape is
// refined as well (both sides of the split profile 6).
std::vector<SetUp> ProfileSetUps(int profile, double startWidth);
// True ratio pairs: shares of the sum from 0 to 50 %, sums 0.01 to 0.09;
// the first six are the suite's.
std::vector<Ratios> Truths();
constexpr int SUITE_TRUTHS = 6;
// The starting ratios of a truth: both above it, both below it, or the
// pair swapped (and a little off).
Ratios StartRatios(const Ratios& truth, Start start);

// The cycle count of every run and the convergence limit (of the table).
constexpr int MAX_CYCLES = 40;
constexpr float CONVERGENCE_LIMIT = 0.05f;
// A run is right up to this relative excess of Rwp over its reference's.
constexpr double RWP_ALLOWANCE = 0.001;

// How one refinement ended.
struct Refinement {
    End end = End::Failed;
    int cycles = 0;
    double rwp = 0;   // the result record's Rwp (four decimals)
    Ratios ratios;
    // The run refined once more from its result (Update, then Run), when
    // asked: its cycles (-1 when not run or failed), whether it converged
    // (its listing does not say it did not), its Rwp, and the largest move of
    // a refined value in e.s.d.s of the first's.
    int againCycles = -1;
    bool againConverged = false;
    double againRwp = 0, againEsds = 0;
};

// A done run whose second run converges, however many cycles a relaxation
// below 1 takes to settle its start of up to half a written unit off, with
// every refined value within 0.1 e.s.d. of where it ended (beyond the
// rounding of the two records) and Rwp within 0.02 % (relative).
bool FixedPoint(const Refinement& run);

// One run of the table with its judgement.
struct TableRun {
    int setUp = 0, truth = 0;
    Start start = Start::Above;
    float relaxation = 1;
    unsigned seed = 0;
    Refinement refinement;
    double referenceRwp = 0;
    bool referenceDone = false;
    bool right = false;
};

// Rwp no more than RWP_ALLOWANCE above referenceRwp, both as result records
// give them (four decimals).
bool WithinFitAllowance(double rwp, double referenceRwp);

// Right when the run ended and its Rwp is within the allowance of the
// reference's.
bool Judge(const Refinement& run, double referenceRwp);

// The runs of one class (truth x set-up) counted.
struct ClassCount {
    int right = 0, wrong = 0, cycleCount = 0, failed = 0;
};

// What the table runs.
struct TableSpec {
    std::vector<SetUp> setUps;
    std::vector<Ratios> truths;
    std::vector<Start> starts{Start::Above, Start::Below, Start::Swapped};
    std::vector<float> relaxations{1.0f, 0.5f};
    std::vector<unsigned> seeds;
    std::optional<Ratios> start;   // one start for every run instead of the three
    std::string keepFiles;         // a folder the runs' records, listings and results are copied to
    bool again = false;            // each done run refined once more from its result
    float limit = CONVERGENCE_LIMIT;   // the convergence limit of every run
    bool reference = true;         // false: no reference run, and a run is right when it does not fail
};

// A scratch scene with the real element tables, in which the table's
// patterns are calculated and refined.
using TableScene = RealRunScene;

// The runs of one pattern (set-up, truth and seed): the pattern calculated
// and given noise, its reference refinement, then every start and
// relaxation the table asks for.
std::vector<TableRun> RunPattern(TableScene& scene, const TableSpec& spec, int setUp, int truth, unsigned seed);

// The counts per class, indexed [setUp][truth].
std::vector<std::vector<ClassCount>> CountClasses(const TableSpec& spec, const std::vector<TableRun>& runs);

// The name of a class (set-up and truth), and one line of a run.
std::string ClassName(const TableSpec& spec, int setUp, int truth);
std::string RunLine(const TableSpec& spec, const TableRun& run);
// How a run ended: its class, start, relaxation and seed, how it ended and
// its Rwp to the four decimals of the result record.
std::string EndLine(const TableSpec& spec, const TableRun& run);

}  // namespace korvane::engine::testing::axial
