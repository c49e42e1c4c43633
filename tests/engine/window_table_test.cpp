// The window table (window_table.hpp): whole runs on patterns the engine
// calculates itself, for the profiles whose windows were cut or moved with
// what they refine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_table.hpp"

namespace korvane::engine::testing::windows {
namespace {

// The runs of one pattern judged: from the truth against the truth, from
// half and twice the widths against the run from the truth at the same
// relaxation. A run named in corners (start and relaxation) may end
// otherwise, but then it may not end converged: where the profile's formula
// gives no fit to reach from there, the run says so rather than ending done
// at a wrong one.
struct Corner {
    Start start;
    float relaxation;
};

void ExpectRight(const PatternRuns& p, const std::vector<Corner>& corners = {}) {
    ASSERT_EQ(p.runs.size(), 6u) << p.profileCase.name;
    for (const Run& run : p.runs) {
        const Run* truth = nullptr;
        for (const Run& t : p.runs)
            if (t.start == Start::Truth && t.relaxation == run.relaxation) truth = &t;
        ASSERT_NE(truth, nullptr);
        const std::string verdict = run.start == Start::Truth ? JudgeFromTruth(run) : JudgeAgainst(run, *truth);
        bool corner = false;
        for (const Corner& c : corners) corner = corner || (c.start == run.start && c.relaxation == run.relaxation);
        if (corner)
            EXPECT_TRUE(verdict.empty() || !run.converged) << RunLine(p, run, verdict);
        else
            EXPECT_EQ(verdict, "") << RunLine(p, run, verdict);
    }
}

// Profile 9 with a transparency asymmetry at the peak bases where its runs
// drifted: with T = 0.3 at peak bases 18, 20 and 25 and T = 0.6 at 20 a run
// from the truth moved C by 0.1 to 0.27 e.s.d. a cycle and ended 40 cycles
// later 4 to 5 e.s.d. off, and those from half and twice the widths ended
// tens of e.s.d. away; T = 0.1 at 8 and T = 0.6 at 25 are the table's
// extremes. Each now ends where its run from the truth ends, and that run
// at the truth.
TEST(WindowTable, ProfileNineAtItsCornersEndsWhereTheTruthsRunEnds) {
    TableScene scene;
    const struct {
        double transparency;
        float peakBase;
    } rows[] = {{0.3, 18}, {0.3, 20}, {0.3, 25}, {0.6, 20}, {0.1, 8}, {0.6, 25}};
    for (const auto& row : rows) ExpectRight(RunCase(scene, TransparencyCase(row.transparency, row.peakBase), 1));
}

// The other profiles at their extremes, at peak base 20: the asymmetric
// pseudo-Voigt with an asymmetry of 0.30, the split profile with a right
// side three times wider and Lorentzian (etaR 0.9), the axial divergence
// with ratios 0.08 and 0.04 on peaks of FWHM 0.03. From twice the widths at
// relaxation 1.0 the split profile's first steps take the right side's
// mixing past 1 (to 2.3) where the fit stays at 2.3 times Rexp: that run ends
// at its cycle count.
// Each profile a test of its own, run side by side.
class OtherProfile : public ::testing::TestWithParam<int> {};

TEST_P(OtherProfile, AtItsExtremesEndsWhereTheTruthsRunEnds) {
    TableScene scene;
    switch (GetParam()) {
    case 0: ExpectRight(RunCase(scene, AsymmetryCase(), 1)); break;
    case 1: ExpectRight(RunCase(scene, SplitCase(), 1), {{Start::Twice, 1.0f}}); break;
    default: ExpectRight(RunCase(scene, AxialCase(), 1));
    }
}

std::string OtherProfileName(const ::testing::TestParamInfo<int>& info) {
    return info.param == 0 ? "Asymmetry" : info.param == 1 ? "Split" : "Axial";
}

INSTANTIATE_TEST_SUITE_P(WindowTable, OtherProfile, ::testing::Range(0, 3), OtherProfileName);

// Patterns whose peaks reach beyond 20 widths of their narrower side,
// calculated with windows of 60 widths and refined at peak base 20: a window
// measured on the wider side (the asymmetry's last term, the right side's
// width, the axial range) holds what the pattern has, and the fit reaches
// the counting expectation with every background term at its truth, as the
// symmetric pseudo-Voigt of the same Lorentzian fraction does. (Measured on
// the left side's width alone they ended at 1.42, 1.06 and 1.42 Rexp with
// the first background term 6.5, 9.6 and 13.7 e.s.d. high.)
TEST(WindowTable, WindowsHoldTheTailsAPatternHas) {
    TableScene scene;
    for (const ProfileCase& c : {AsymmetryCase(), SplitCase(), AxialCase(), SymmetricCase()}) {
        const PatternRuns p = RunCase(scene, Tails(c), 1, {Start::Truth}, {0.5f});
        ASSERT_EQ(p.runs.size(), 1u);
        EXPECT_EQ(JudgeTails(p.runs[0]), "") << RunLine(p, p.runs[0], JudgeTails(p.runs[0]));
    }
}

}  // namespace
}  // namespace korvane::engine::testing::windows
