// The judge of the refinement regression sets: how a run ended, the values
// its result file gives under the names of a truth's checks, and the rule of
// each set (data/README.md, "right when") that makes it right, wrong or
// failed. Nothing here runs the engine; case_run.hpp does.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "truth.hpp"

namespace korvane::regression {

enum class End { Converged, CycleCount, Failed };
enum class Class { Right, Wrong, Failed };

const char* EndName(End end);       // "converged", "maxcycles" (at its cycle count), "failed"
const char* ClassName(Class c);     // "right", "wrong", "failed"

// A refined value and its e.s.d. as a result file writes them (an e.s.d. of 0:
// not refined, or a value derived from others, which only its tolerance judges).
struct Value {
    double value = 0, esd = 0;
};

// The value a result file (the parameter file a refinement writes) gives for
// a check name: "pN.scale", "pN.a" to "pN.gamma", "pN.U", "pN.V", "pN.W",
// "pN.eta0", "pN.eta1", "pN.asym", "pN.<atom>.x|y|z|B", "pN.FWHM@<2theta>"
// (from U, V and W: sqrt(U tan^2 + V tan + W) at that angle), "zero",
// "tasym" (the transparency), "ax1", "ax2" (the axial ratios), "bkg<k>".
// nullopt for a name it does not know or a record the file lacks.
std::optional<Value> ResultValue(std::string_view result, std::string_view name);

// The numbers of the first record of key (four letters) in a record text
// such as a project or a result file, split at blanks as the record lookup
// joins them, up to the first field that is no number.
std::vector<double> RecordNumbers(std::string_view text, std::string_view key);

// How one run ended.
struct Outcome {
    End end = End::Failed;
    std::string failure;   // why it failed, as the run said
    int cycles = 0;
    double rwp = 0;        // per cent, the result file's RVAL (four decimals)
    int refined = 0;       // P, refined parameters (RVAL)
    std::string result;    // the result file's text ("" when the run wrote none)
};

struct Verdict {
    Class cls = Class::Failed;
    std::string why;   // the numbers the class rests on
};

// Where a value lies from its truth: its distance in e.s.d.s (infinite for
// an e.s.d. of 0) and whether the tolerance holds it.
struct Deviation {
    double esds = 0;
    bool inTolerance = false;
    bool Within(double limit) const { return inTolerance || esds <= limit; }
};
Deviation DeviationOf(const Check& check, const Value& v);

// profiles: converged, Rwp at most 1.05 Rexp and every check within 3.5
// e.s.d.s or its tolerance; at relaxation 1.0 only the values count. No axial
// ratio may be negative.
Verdict JudgeProfiles(const Truth& truth, const Outcome& run, double relaxation);
// axial-near-zero: ended without failing, no ratio negative, the ratio sum
// within 3.5 e.s.d.s or 5 % of the truth's, every other check within 3.5
// e.s.d.s or its tolerance, Rwp at most 1.05 Rexp.
Verdict JudgeNearZero(const Truth& truth, const Outcome& run);
// axial-near-zero-example: ended without failing with Rwp below 19.5 %.
Verdict JudgeExample(const Outcome& run);
// axial-no-trap: the ratios within 3.5 e.s.d.s of the truth's in either
// order (a true 0 also at most 0.01) and every other check within 3 e.s.d.s
// or its tolerance; or chi^2 = (Rwp / Rexp)^2 at most 1.05. A run that ended
// at its cycle count needs chi^2 at most 1.10 besides.
Verdict JudgeNoTrap(const Truth& truth, const Outcome& run);
// axial-split: ended (converged or at its cycle count) with Rwp no more than
// 0.1 % (relative) above its reference's; a reference that failed leaves the
// run failed.
Verdict JudgeSplit(const Outcome& run, const Outcome& reference);
// An axial-split reference: ended with Rwp at most 1.05 Rexp.
Verdict JudgeReference(const Truth& truth, const Outcome& reference);

}  // namespace korvane::regression
