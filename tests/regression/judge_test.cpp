// The judge of the regression sets on hand-made truths and result files: the
// JSON and truth reading, the values a result file gives under the checks'
// names, and each set's rule at and around its limits. Expected numbers are
// worked by hand in the comments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "judge.hpp"
#include "truth.hpp"

namespace korvane::regression {
namespace {

TEST(RegressionJson, ReadsValuesAndRefusesWhatIsNotJson) {
    std::string error;
    const std::optional<Json> v =
        ParseJson(R"( {"a": [1, -2.5e-3, true, null], "b": {"c": "x\"\u00e9"}, "d": false} )", error);
    ASSERT_TRUE(v) << error;
    const Json* a = v->Member("a");
    ASSERT_TRUE(a && a->kind == Json::Kind::List && a->items.size() == 4);
    EXPECT_EQ(a->items[0].number, 1);
    EXPECT_DOUBLE_EQ(a->items[1].number, -0.0025);
    EXPECT_TRUE(a->items[2].flag);
    EXPECT_EQ(a->items[3].kind, Json::Kind::Null);
    EXPECT_EQ(v->Member("b")->Member("c")->text, "x\"\xc3\xa9");
    EXPECT_EQ(v->Member("d")->kind, Json::Kind::Flag);
    // A member the object lacks gives a null pointer rather than a Null value.
    EXPECT_EQ(v->Member("e"), nullptr);

    // In turn: empty, an unclosed object, a trailing comma, a missing colon, trailing text, a
    // number with junk after it, a fraction with no digits, a lone minus, an open string, a
    // cut-off literal, an unquoted key and list items with no comma.
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "{\"a\": 1} x", "01x", "1.", "-", "\"open", "nul",
                            "{a: 1}", "[1 2]"}) {
        error.clear();
        EXPECT_FALSE(ParseJson(bad, error)) << bad;
        // A refusal must also leave a message, not just an empty result.
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(RegressionTruth, ReadsChecksTolerancesAndCounts) {
    std::string error;
    // Checks come back in the order the text lists them; null, ["rel", x] and ["abs", x] give the
    // three tolerance kinds.
    const std::optional<Truth> t = ReadTruth(R"({"case": "x", "n_points": 5301, "sum_w_y2": 2547699.0,
        "checks": {"p1.a": {"true": 5.6402, "start": 5.643, "tol": null},
                   "p1.scale": {"true": 0.015554, "start": 0.014, "tol": ["rel", 0.01]},
                   "bkg1": {"true": 320.0, "start": 288.0, "tol": ["abs", 4.0]}}})",
                                             error);
    ASSERT_TRUE(t) << error;
    ASSERT_EQ(t->checks.size(), 3u);
    EXPECT_EQ(t->checks[0].name, "p1.a");
    EXPECT_EQ(t->checks[0].tolerance.kind, Tolerance::Kind::None);
    EXPECT_EQ(t->checks[1].tolerance.kind, Tolerance::Kind::Relative);
    EXPECT_EQ(t->checks[2].tolerance.kind, Tolerance::Kind::Absolute);
    // Find returns a pointer into checks itself, not to a copy.
    EXPECT_EQ(t->Find("bkg1"), &t->checks[2]);
    // Rexp = 100 sqrt(5301 - 16) / sqrt(2547699) = 100 * 72.69800 / 1596.1513 = 4.55458 %.
    EXPECT_NEAR(t->ExpectedRwp(16), 4.55458, 5e-5);

    // Refused in turn: no checks, no n_points, a check without a true value, and a tolerance kind
    // other than rel or abs.
    for (const char* bad : {R"({"n_points": 5, "sum_w_y2": 1})", R"({"checks": {}, "sum_w_y2": 1})",
                            R"({"checks": {"a": {"tol": null}}, "n_points": 5, "sum_w_y2": 1})",
                            R"({"checks": {"a": {"true": 1, "tol": ["sd", 2]}}, "n_points": 5, "sum_w_y2": 1})"}) {
        error.clear();
        EXPECT_FALSE(ReadTruth(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(RegressionTruth, ToleranceIsRelativeOrAbsolute) {
    const Tolerance rel{Tolerance::Kind::Relative, 0.01}, abs{Tolerance::Kind::Absolute, 4.0}, none{};
    struct Case {
        const Tolerance& tol;
        double value, truth;
        bool holds;
    } cases[] = {
        {rel, 5.049, 5.0, true}, {rel, 5.051, 5.0, false}, {rel, -0.0504, -0.05, true},  // 1 % of |truth|
        {rel, 0.001, 0.0, false}, {abs, 324.0, 320.0, true}, {abs, 315.9, 320.0, false},
        {none, 5.0, 5.0, false},
    };
    // Relative 1 % of 5.0 allows 0.05, so 5.049 holds and 5.051 does not, and a true 0 allows no
    // distance at all. Absolute 4: 324 lies exactly 4 off and holds, so the bound counts as
    // inside. None holds not even an exact match, which leaves such a check to its e.s.d. alone.
    for (const Case& c : cases) EXPECT_EQ(c.tol.Holds(c.value, c.truth), c.holds) << c.value << " " << c.truth;
}

// A result file of two phases as a refinement writes one (columns as the
// engine's layouts put them).
constexpr const char* TWO_PHASES = R"(TITL      hand-made
PHTI      first
SCAL       0.15464E-01     0.000
SDSC       0.29036E-04     0.000
CELL        5.640193  5.650000  5.660000  90.00000 99.10000  90.00000
SDCE       .1434E-04 .2000E-04 .3000E-04   0.00000   0.01000   0.00000
HWTH        0.004000 -0.002000  0.003000
SDHW        0.000200  0.000300  0.000100
ASYM        1.000000  0.045000  1.000000    0
SDAS        0.000000  0.002000  0.000000
PKSH        0.350000  0.001500  0.000000
SDPK        0.010000  0.000100  0.000000
XYZ       Zr       1  0.27540  0.03950  0.20830  1.00000  0.45000  1  0  0  0
XYZ       O1       2  0.07000  0.33170  0.34470  1.00000  0.70000  1  0  0  0
SDXY      Zr          0.00010  0.00020  0.00030  0.00000  0.01000
SDXY      O1          0.00110  0.00120  0.00130  0.00000  0.05000
PHTI      second
SCAL       0.20000E-02     0.000
SDSC       0.10000E-04     0.000
CELL        4.000000  4.000000  4.000000  90.00000  90.00000  90.00000
XYZ       O1       3  0.50000  0.50000  0.50000  1.00000  1.10000 48  1  1  1
ZETT        0.009770  0.000000  0.000000  0.000140  0.000000  0.000000
AXID        0.031000  0.014000  0.131899  0.002000  0.001000  0.001878
BKGR       318.84436  -59.8845 35.432564 -13.32234  7.368584
BKGR       -2.710082       0.0       0.0       0.0       0.0
SDBK       0.3453456 0.6094102  0.541016 0.5270554  0.450961
SDBK       0.4461989       0.0       0.0       0.0       0.0
RVAL        16  5301   15    3.6388    4.9378    1.1754    0.2718    0.0000    0
)";

TEST(RegressionResult, GivesEachCheckNameItsValueAndEsd) {
    struct Case {
        const char* name;
        double value, esd;
    } cases[] = {
        {"p1.scale", 0.015464, 0.29036e-4}, {"p1.a", 5.640193, 1.434e-5}, {"p1.b", 5.65, 2e-5},
        {"p1.beta", 99.1, 0.01},            {"p1.U", 0.004, 0.0002},      {"p1.W", 0.003, 0.0001},
        {"p1.eta1", 0.0015, 0.0001},        {"p1.asym", 0.045, 0.002},     {"p1.Zr.z", 0.2083, 0.0003},
        {"p1.O1.y", 0.3317, 0.0012},        {"p1.O1.B", 0.7, 0.05},        {"p2.scale", 0.002, 1e-5},
        {"p2.O1.B", 1.1, 0},   // no SDXY: not refined
        {"zero", 0.00977, 0.00014},         {"ax1", 0.031, 0.002},         {"ax2", 0.014, 0.001},
        {"tasym", 0.131899, 0.001878},      {"bkg1", 318.84436, 0.3453456}, {"bkg6", -2.710082, 0.4461989},
        // sqrt(U tan^2 + V tan + W): at 90 degrees tan 45 = 1, sqrt(0.005) = 0.0707107; at 60
        // tan^2 30 = 1/3, sqrt(0.0013333 - 0.0011547 + 0.003) = sqrt(0.0031786) = 0.0563793.
        {"p1.FWHM@90", 0.0707107, 0}, {"p1.FWHM@60", 0.0563793, 0},
    };
    for (const Case& c : cases) {
        // Values are read from column 11 on (from column 21 for XYZ and SDXY, past the label and
        // set number). ZETT and AXID give their e.s.d.s from the same record three places on, and
        // bkg6 is the first value of the second BKGR record, since every BKGR line is joined.
        const std::optional<Value> v = ResultValue(TWO_PHASES, c.name);
        ASSERT_TRUE(v) << c.name;
        EXPECT_NEAR(v->value, c.value, 1e-7) << c.name;
        EXPECT_NEAR(v->esd, c.esd, 1e-9) << c.name;
    }
    // Unknown in turn: a third phase that does not exist, an absent atom, an unknown atom field,
    // FWHM with no angle, bkg past the ten background values, bkg0, phase 0, an empty name after
    // the phase and an unknown global name.
    for (const char* unknown : {"p3.scale", "p1.O2.x", "p1.Zr.q", "p1.FWHM", "bkg11", "bkg0", "p0.a", "p1.", "delta"})
        EXPECT_FALSE(ResultValue(TWO_PHASES, unknown)) << unknown;
    // A square width below zero has no FWHM, which no tolerance meets.
    const std::optional<Value> negative = ResultValue("PHTI      x\nHWTH      0.0 -0.01 0.001\n", "p1.FWHM@90");
    ASSERT_TRUE(negative);
    EXPECT_FALSE(DeviationOf({"p1.FWHM@90", 0.1, {Tolerance::Kind::Relative, 0.5}}, *negative).Within(3.5));
}

// A truth whose Rexp is 5 %: N = 1010, P = 10 and sum w y^2 = 400000 give
// sqrt(1000) / sqrt(400000) = sqrt(1 / 400) = 0.05. So 1.05 Rexp is Rwp 5.25;
// chi^2 = (Rwp / 5)^2 is 1.05 at Rwp 5.1235 and 1.10 at 5.2440.
Truth FiveTruth(double ax1, double ax2) {
    Truth t;
    t.points = 1010;
    t.sumWeightedSquares = 400000;
    // a and the two ratios have no tolerance, so only their e.s.d.s judge them; bkg1 may also lie
    // up to 4 off.
    t.checks = {{"p1.a", 5.0, {}}, {"bkg1", 320.0, {Tolerance::Kind::Absolute, 4.0}}, {"ax1", ax1, {}},
                {"ax2", ax2, {}}};
    return t;
}

// A run that ended with these values (e.s.d.s 0.001 of a, 1 of the
// background) and Rwp.
Outcome Ended(End end, double rwp, double a, double bkg, double ax1, double e1, double ax2, double e2) {
    char text[512];
    // The AXID line puts the ratios at places 0 and 1 and their e.s.d.s at 3 and 4, where
    // ResultValue reads them; the RVAL field holds the given Rwp to four decimals.
    std::snprintf(text, sizeof text,
                  "PHTI      one\nCELL      %.6f %.6f %.6f 90 90 90\nSDCE      0.001 0.001 0.001 0 0 0\n"
                  "AXID      %.6f %.6f 0 %.6f %.6f 0\nBKGR      %.3f 0 0 0 0\nSDBK      1.0 0 0 0 0\n"
                  "RVAL        10  1010    5    3.0000 %9.4f    1.0000    1.0000    0.0000    0\n",
                  a, a, a, ax1, ax2, e1, e2, bkg, rwp);
    Outcome o;
    o.end = end;
    o.rwp = rwp;
    // P = 10 matches the truth's Rexp of 5 %; another count would move every Rwp limit in the
    // tests below.
    o.refined = 10;
    o.cycles = 12;
    // A failed run writes no result, so each judge must decide it before it looks for values.
    o.result = end == End::Failed ? "" : text;
    if (end == End::Failed) o.failure = "Singular normal matrix";
    return o;
}

constexpr End C = End::Converged, N = End::CycleCount, F = End::Failed;

TEST(RegressionJudge, ProfilesAskConvergenceFitAndValuesAtHalfRelaxation) {
    const Truth t = FiveTruth(0.03, 0.015);
    struct Case {
        const char* what;
        Outcome run;
        double relaxation;
        Class expected;
    } cases[] = {
        {"all met", Ended(C, 5.2, 5.0034, 322, 0.031, 0.002, 0.014, 0.001), 0.5, Class::Right},
        {"a 3.6 e.s.d. off", Ended(C, 5.2, 5.0036, 320, 0.03, 0.002, 0.015, 0.001), 0.5, Class::Wrong},
        {"background 3.9 off, 3.9 e.s.d. but within 4", Ended(C, 5.2, 5.0, 323.9, 0.03, 0.002, 0.015, 0.001), 0.5,
         Class::Right},
        {"background 4.1 off", Ended(C, 5.2, 5.0, 324.1, 0.03, 0.002, 0.015, 0.001), 0.5, Class::Wrong},
        {"ratio 7 e.s.d. off", Ended(C, 5.2, 5.0, 320, 0.044, 0.002, 0.015, 0.001), 0.5, Class::Wrong},
        {"Rwp 1.052 Rexp", Ended(C, 5.26, 5.0, 320, 0.03, 0.002, 0.015, 0.001), 0.5, Class::Wrong},
        {"at its cycle count", Ended(N, 5.0, 5.0, 320, 0.03, 0.002, 0.015, 0.001), 0.5, Class::Wrong},
        {"failed", Ended(F, 0, 0, 0, 0, 0, 0, 0), 0.5, Class::Failed},
        {"relaxation 1: values only", Ended(N, 6.0, 5.0, 320, 0.03, 0.002, 0.015, 0.001), 1.0, Class::Right},
        {"relaxation 1: a value off", Ended(N, 5.0, 5.004, 320, 0.03, 0.002, 0.015, 0.001), 1.0, Class::Wrong},
        {"relaxation 1: a ratio below 0", Ended(C, 5.0, 5.0, 320, 0.03, 0.002, -0.0001, 0.01), 1.0, Class::Wrong},
    };
    // At relaxation 0.5 a run must converge with Rwp at most 5.25 and every value within 3.5
    // e.s.d.s or its tolerance: a of 5.0034 is 3.4 e.s.d.s off and passes, 5.0036 is 3.6 and
    // fails, and Rwp 5.26 fails on its own. At 1.0 an unconverged run at Rwp 6.0 is right, yet a
    // negative ratio still fails even within its e.s.d.s.
    for (const Case& c : cases) {
        const Verdict v = JudgeProfiles(t, c.run, c.relaxation);
        EXPECT_EQ(v.cls, c.expected) << c.what << ": " << v.why;
    }
}

TEST(RegressionJudge, NearZeroJudgesTheRatioSum) {
    // Truth 0.025 + 0.002 = 0.027; 5 % of it is 0.00135.
    const Truth t = FiveTruth(0.025, 0.002);
    struct Case {
        const char* what;
        Outcome run;
        Class expected;
    } cases[] = {
        {"split otherwise, sum met", Ended(C, 5.1, 5.0, 320, 0.014, 0.004, 0.013, 0.004), Class::Right},
        {"at its cycle count", Ended(N, 5.1, 5.0, 320, 0.025, 0.004, 0.002, 0.001), Class::Right},
        // 0.0284: 0.0014 off, beyond 5 % and beyond 3.5 sqrt(0.0002^2 + 0.0002^2) = 0.00099.
        {"sum off", Ended(C, 5.1, 5.0, 320, 0.0264, 0.0002, 0.002, 0.0002), Class::Wrong},
        // The same distance with e.s.d.s 0.0003: 3.5 sqrt(2) 0.0003 = 0.00148.
        {"sum within 3.5 e.s.d.", Ended(C, 5.1, 5.0, 320, 0.0264, 0.0003, 0.002, 0.0003), Class::Right},
        // 0.0283: 0.0013 off, within 5 % though 6.5 e.s.d.s.
        {"sum within 5 %", Ended(C, 5.1, 5.0, 320, 0.0263, 0.0001, 0.002, 0.0001), Class::Right},
        {"a ratio below 0", Ended(C, 5.1, 5.0, 320, 0.0271, 0.004, -0.0001, 0.004), Class::Wrong},
        {"Rwp above 1.05 Rexp", Ended(C, 5.3, 5.0, 320, 0.025, 0.004, 0.002, 0.001), Class::Wrong},
        {"another value 3.6 e.s.d. off", Ended(C, 5.1, 4.9964, 320, 0.025, 0.004, 0.002, 0.001), Class::Wrong},
        {"failed", Ended(F, 0, 0, 0, 0, 0, 0, 0), Class::Failed},
    };
    // The sum is all that is asked of the ratios: 0.014 + 0.013 meets 0.027 exactly, though each
    // lies far from its own truth, and ending at the cycle count is no failure here, unlike in
    // profiles.
    for (const Case& c : cases) {
        const Verdict v = JudgeNearZero(t, c.run);
        EXPECT_EQ(v.cls, c.expected) << c.what << ": " << v.why;
    }
}

TEST(RegressionJudge, NoTrapTakesEitherOrderOrAFitAsGoodAsTheTruth) {
    // zero checks both ratios at 0, where the 0.01 allowance applies beside 3.5 e.s.d.s; other
    // checks here are held to 3 e.s.d.s, so a value 3.2 off fails unless chi^2 rescues the run.
    const Truth t = FiveTruth(0.035, 0.012), zero = FiveTruth(0, 0);
    struct Case {
        const char* what;
        const Truth& truth;
        Outcome run;
        Class expected;
    } cases[] = {
        {"in order", t, Ended(C, 5.3, 5.0, 320, 0.036, 0.001, 0.012, 0.001), Class::Right},
        {"swapped", t, Ended(C, 5.3, 5.0, 320, 0.012, 0.001, 0.0345, 0.001), Class::Right},
        {"trapped", t, Ended(C, 5.3, 5.0, 320, 0.024, 0.001, 0.024, 0.001), Class::Wrong},
        {"trapped but chi2 1.05", t, Ended(C, 5.1230, 5.0, 320, 0.024, 0.001, 0.024, 0.001), Class::Right},
        {"another value 3.2 e.s.d. off", t, Ended(C, 5.3, 5.0032, 320, 0.035, 0.001, 0.012, 0.001), Class::Wrong},
        {"... with chi2 1.04", t, Ended(C, 5.1, 5.0032, 320, 0.035, 0.001, 0.012, 0.001), Class::Right},
        {"true zeros met by 0.009", zero, Ended(C, 5.3, 5.0, 320, 0.009, 0.001, 0.0, 0.0001), Class::Right},
        {"true zeros, 0.011 is not", zero, Ended(C, 5.3, 5.0, 320, 0.011, 0.001, 0.0, 0.0001), Class::Wrong},
        {"cycle count, chi2 1.09", t, Ended(N, 5.22, 5.0, 320, 0.035, 0.001, 0.012, 0.001), Class::Right},
        {"cycle count, chi2 1.11", t, Ended(N, 5.27, 5.0, 320, 0.035, 0.001, 0.012, 0.001), Class::Wrong},
        {"failed", t, Ended(F, 0, 0, 0, 0, 0, 0, 0), Class::Failed},
    };
    // Rwp 5.3 gives chi^2 (5.3 / 5)^2 = 1.1236, so those rows rest on the ratios alone: two ratios
    // of 0.024 lie 0.011 and 0.012 from the truths, beyond 3.5 x 0.001 in either order. Rwp 5.1230
    // gives 1.0498, a fit as good as the truth's, which makes even that run right. Rwp 5.22 gives
    // 1.0899 and 5.27 gives 1.1109, on either side of the 1.10 that a run at its cycle count
    // needs.
    for (const Case& c : cases) {
        const Verdict v = JudgeNoTrap(c.truth, c.run);
        EXPECT_EQ(v.cls, c.expected) << c.what << ": " << v.why;
    }
}

TEST(RegressionJudge, SplitRunsAreJudgedByTheirReferencesRwp) {
    // The reference's ratios carry no e.s.d.s; JudgeSplit reads only Rwp and how each run ended,
    // never the values.
    const Outcome reference = Ended(C, 2.7122, 5.0, 320, 0.06, 0, 0.03, 0);
    struct Case {
        const char* what;
        Outcome run, reference;
        Class expected;
    } cases[] = {
        // 2.7122 * 1.001 = 2.7149122.
        {"0.1 % above", Ended(C, 2.7149, 5.0, 320, 0.05, 0.01, 0.04, 0.01), reference, Class::Right},
        {"just beyond", Ended(C, 2.7150, 5.0, 320, 0.05, 0.01, 0.04, 0.01), reference, Class::Wrong},
        {"below", Ended(N, 2.7000, 5.0, 320, 0.05, 0.01, 0.04, 0.01), reference, Class::Right},
        {"at its cycle count, above", Ended(N, 2.7200, 5.0, 320, 0.05, 0.01, 0.04, 0.01), reference, Class::Wrong},
        {"failed", Ended(F, 0, 0, 0, 0, 0, 0, 0), reference, Class::Failed},
        {"reference failed", Ended(C, 2.7, 5.0, 320, 0.05, 0.01, 0.04, 0.01), Ended(F, 0, 0, 0, 0, 0, 0, 0),
         Class::Failed},
        // Exactly 0.1 %: 5.0000 * 1.001 = 5.0050.
        {"exactly 0.1 %", Ended(C, 5.0050, 5.0, 320, 0.05, 0.01, 0.04, 0.01), Ended(C, 5.0, 5, 320, 0, 0, 0, 0),
         Class::Right},
    };
    // The limit is the reference's Rwp times 1.001 plus a 1e-9 slack, so 5.0050 against 5.0 passes
    // even if the product falls just below it in binary; how the run ended matters only when it
    // failed.
    for (const Case& c : cases) {
        const Verdict v = JudgeSplit(c.run, c.reference);
        EXPECT_EQ(v.cls, c.expected) << c.what << ": " << v.why;
    }
    const Truth t = FiveTruth(0.06, 0.03);
    // With Rexp 5 %, a reference is right up to Rwp 5.25: 5.2499 passes and 5.2501 fails.
    EXPECT_EQ(JudgeReference(t, Ended(C, 5.2499, 5.0, 320, 0.06, 0, 0.03, 0)).cls, Class::Right);
    EXPECT_EQ(JudgeReference(t, Ended(C, 5.2501, 5.0, 320, 0.06, 0, 0.03, 0)).cls, Class::Wrong);
    EXPECT_EQ(JudgeReference(t, Ended(F, 0, 0, 0, 0, 0, 0, 0)).cls, Class::Failed);
}

TEST(RegressionJudge, ExampleRunsEndBelowTheirRwp) {
    // The limit is strict: 19.49 passes even at the cycle count, while 19.50 fails though it
    // converged.
    EXPECT_EQ(JudgeExample(Ended(N, 19.49, 5, 0, 0, 0, 0, 0)).cls, Class::Right);
    EXPECT_EQ(JudgeExample(Ended(C, 19.50, 5, 0, 0, 0, 0, 0)).cls, Class::Wrong);
    EXPECT_EQ(JudgeExample(Ended(F, 0, 0, 0, 0, 0, 0, 0)).cls, Class::Failed);
}

}  // namespace
}  // namespace korvane::regression
