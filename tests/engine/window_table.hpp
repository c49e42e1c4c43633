// A table of synthetic refinements of the profiles at their extremes, for
// the reflection windows: each pattern is calculated by the engine at a
// truth (with the windows of a peak base of its own) and given counting
// noise, then refined at the case's peak base from the truth and from half
// and twice the true widths (the peak shape 30 % off), at relaxation 0.5
// and 1.0. A window holds the profile it calculates when the run from the
// truth converges within FROM_TRUTH_CYCLES cycles with every refined value
// within TRUTH_ESDS e.s.d.s of the truth, and the runs from the other starts
// converge to the values of that run (within SAME_ESDS e.s.d.s, Rwp within
// SAME_RWP relative); at relaxation 1.0 only the values count.
// Serves the suite's table test and the study program (window_study).
#pragma once

#include <string>
#include <vector>

#include "run_support.hpp"

namespace korvane::engine::testing::windows {

constexpr int MAX_CYCLES = 40;
constexpr int FROM_TRUTH_CYCLES = 20;
constexpr float CONVERGENCE_LIMIT = 0.01f;
constexpr double TRUTH_ESDS = 3.5;
constexpr double SAME_ESDS = 0.2;
constexpr double SAME_RWP = 0.0002;
// The calculation of a tails case (Tails): windows of this many widths, on
// Cu3Au with highest peaks of about 13000 counts over a background of 200
// (37000 for the symmetric pseudo-Voigt, whose peaks are narrower).
constexpr float WIDE_BASE = 60;
constexpr double TAILS_SCALE = 0.003;
// A fit at the counting expectation: Rwp at most this times Rexp.
constexpr double REXP_ALLOWANCE = 1.05;

// The phases of the table: tenorite CuO (C 2/c) and auricupride Cu3Au
// (P m -3 m, whose first lines lie at low angles).
enum class Phase { Tenorite, Auricupride };

// One profile at one extreme: a phase with Cu K-alpha1 from 20 to 100
// degrees and a three-term background, calculated with profile function
// profile at its truth and refined at peakBase.
struct ProfileCase {
    std::string name;
    Phase phase = Phase::Tenorite;
    int profile = 9;
    float peakBase = 20;            // RLIM item 1 of the refinements
    float calculationBase = 0;      // of the calculation (0: peakBase)
    std::vector<double> hwth;       // U V W (and the right side's, profile 6)
    std::vector<double> pksh;       // the peak shape (and the right side's, profile 6)
    double asymmetry = 0;           // ASYM item 2 (profiles 1-5)
    double ratio1 = 0, ratio2 = 0;  // AXID items 1 and 2 (profile 7)
    double transparency = 0;        // AXID item 3 (profiles 8, 9)
    double scale = 0.05;            // CuO: highest peaks of about 20000 counts over a background of about 200
};

// The cases of item 1 (profile 9 with a transparency asymmetry at a peak
// base) and of the other profiles at their extremes.
ProfileCase TransparencyCase(double transparency, float peakBase);
ProfileCase AsymmetryCase(float peakBase = 20);       // profile 4, asymmetry 0.30
ProfileCase SplitCase(float peakBase = 20);           // profile 6, right side 3 x wider, etaR 0.9
ProfileCase AxialCase(float peakBase = 20);           // profile 7, 0.08/0.04 on FWHM 0.03
ProfileCase SymmetricCase(float peakBase = 20);       // profile 1, the others' Lorentzian fraction
// The case on Cu3Au, calculated with windows of WIDE_BASE widths (refined at
// its peak base).
ProfileCase Tails(ProfileCase c);

enum class Start { Truth, Half, Twice };
const char* StartName(Start s);

// One refined value of a result: where it lies from the truth in e.s.d.s.
struct Value {
    std::string name;
    double value = 0, esd = 0, truth = 0;
    double Esds() const { return esd > 0 ? (value - truth) / esd : 1e9; }
};

// How one refinement ended.
struct Run {
    Start start = Start::Truth;
    float relaxation = 1;
    bool failed = true, converged = false;
    int cycles = 0;
    double rwp = 0, chi2 = 0;
    std::vector<Value> values;
    std::string result;     // the result file's text
    // Against the truth: the value furthest off (in e.s.d.s).
    const Value* Furthest() const;
};

struct PatternRuns {
    ProfileCase profileCase;
    unsigned seed = 0;
    std::vector<Run> runs;   // the starts, each at 0.5 and 1.0
};

// A scratch scene with the real element tables.
using TableScene = RealRunScene;

// The case's pattern calculated and given noise (seed), then refined from
// each start at each relaxation; files are copied to keep (a folder) when
// given.
PatternRuns RunCase(TableScene& scene, const ProfileCase& c, unsigned seed,
                    const std::vector<Start>& starts = {Start::Truth, Start::Half, Start::Twice},
                    const std::vector<float>& relaxations = {0.5f, 1.0f}, const std::string& keep = "");

// The judgements of item 1: what is wrong with a run ("" when right). The
// run from the truth at the same relaxation is fromTruth.
std::string JudgeFromTruth(const Run& run);
std::string JudgeAgainst(const Run& run, const Run& fromTruth);
// Of a tails case: converged, Rwp at most REXP_ALLOWANCE Rexp and every
// background term within TRUTH_ESDS e.s.d.s.
std::string JudgeTails(const Run& run);

// One line of a run, with its judgement.
std::string RunLine(const PatternRuns& p, const Run& run, const std::string& verdict);

}  // namespace korvane::engine::testing::windows
