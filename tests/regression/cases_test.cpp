// The cases of the regression sets as the data hold them: each set of the
// README's counts holds as many runs as its table says, every axial-split run
// has its reference, and a case's line reads back as it was written.
#include <gtest/gtest.h>

#include <map>

#include "cases.hpp"

namespace korvane::regression {
namespace {

namespace fs = std::filesystem;
// Every case, count and reference below is read from this directory, so the fixed numbers in these
// tests hold only for the data it contains.
const fs::path DATA = fs::path(KORVANE_TEST_DATA) / "data";

TEST(RegressionCases, EverySetHoldsTheRunsItsCountNames) {
    std::string error;
    // The README must name five sets; the error text goes out with the failure, so a read that
    // went wrong shows why.
    const std::map<std::string, SetCount> counts = ReadCounts(DATA / "README.md", error);
    ASSERT_EQ(counts.size(), 5u) << error;
    const std::vector<Case> cases = FindCases(DATA, DATA, error);
    std::map<std::string, int> runs;
    int references = 0;
    for (const Case& c : cases) {
        // References are counted apart and never enter runs, so each set's tally below holds only
        // the runs that are compared with the README's count.
        if (c.IsReference()) {
            ++references;
            continue;
        }
        ++runs[c.set];
        if (c.set != "axial-split") continue;
        // Only axial-split runs are asked for a reference, and each must have one whose project is
        // a regular file on disk.
        const std::optional<Case> ref = ReferenceOf(c);
        ASSERT_TRUE(ref) << c.Id();
        EXPECT_TRUE(fs::is_regular_file(ref->project)) << c.Id() << ": " << ref->project;
    }
    // runs[set] inserts a zero for a README set that has no cases, so such a set fails here
    // instead of being skipped; a set's right count may never exceed its run count.
    for (const auto& [set, count] : counts) {
        EXPECT_EQ(runs[set], count.of) << set;
        EXPECT_LE(count.right, count.of) << set;
    }
    // Six true pairs x three set-ups x two seeds, each refined from three
    // starts at two relaxations: 36 references and 216 runs.
    EXPECT_EQ(references, 36);
    EXPECT_EQ(runs["axial-split"], 216);
    // After the loop above, every README set is a key of runs, so equal sizes mean that no set
    // found on disk is missing from the README's counts.
    EXPECT_EQ(runs.size(), counts.size());
}

TEST(RegressionCases, AnAxialSplitRunsReferenceHasItsSetUpTruthAndSeed) {
    const fs::path split = DATA / "axial-split";
    struct Row {
        const char* set;
        const char* name;
        const char* reference;   // "" for none
    } rows[] = {
        {"axial-split", "mo_t20_2_below_r1.0_s1", "ref_mo_t20_2_s1"},
        {"axial-split", "k12_t60_30_swapped_r0.5_s2", "ref_k12_t60_30_s2"},
        {"axial-split", "neu_t6_4_above_r1.0_s1", "ref_neu_t6_4_s1"},
        {"axial-split", "ref_mo_t20_2_s1", ""},
        {"profiles", "r05/w_axial7", ""},
        {"axial-no-trap", "cor_s101_r0.50", ""},
    };
    for (const Row& r : rows) {
        // The project path is built under the axial-split directory for every row; a reference
        // that is found must point to its own project.rec beside it.
        const Case c{r.set, r.name, split / r.name / "project.rec"};
        const std::optional<Case> ref = ReferenceOf(c);
        if (!*r.reference) {
            EXPECT_FALSE(ref) << r.name;
            continue;
        }
        ASSERT_TRUE(ref) << r.name;
        EXPECT_EQ(ref->name, r.reference);
        EXPECT_EQ(ref->project, split / r.reference / "project.rec");
    }
}

TEST(RegressionCases, ACaseLineReadsBack) {
    struct Row {
        Case c;
        Outcome outcome;
        Verdict verdict;
    } rows[] = {
        {{"axial-split", "k12_t20_2_above_r1.0_s1", {}}, {End::CycleCount, "", 40, 3.4554, 31, ""},
         {Class::Right, "Rwp 3.4554, reference 3.4545 (+0.026 %)"}},
        {{"axial-split", "k12_t60_30_above_r1.0_s1", {}}, {End::Failed, "", 10, 0, 0, ""},
         {Class::Failed, "Singular normal matrix / Pivot failed for  PHASE  1 HWTH 2"}},
        {{"profiles", "r05/x2_transp9", {}}, {End::Converged, "", 7, 12.5, 16, ""}, {Class::Wrong, "x"}},
    };
    for (const Row& r : rows) {
        // CaseLine writes the line and ReadCaseLine parses it back; the failure text read back is
        // compared with the verdict's why, since the outcome's own failure is empty in every row.
        const std::optional<CaseLineRead> read = ReadCaseLine(CaseLine(r.c, r.outcome, r.verdict));
        ASSERT_TRUE(read) << r.c.Id();
        EXPECT_EQ(read->id, r.c.Id());
        EXPECT_EQ(read->cls, r.verdict.cls);
        EXPECT_EQ(read->outcome.end, r.outcome.end);
        EXPECT_EQ(read->outcome.cycles, r.outcome.cycles);
        EXPECT_DOUBLE_EQ(read->outcome.rwp, r.outcome.rwp);
        EXPECT_EQ(read->outcome.failure, r.verdict.why);
    }
    // An empty line, a class with no end, an unknown class and an unknown end must each be
    // refused.
    for (const char* bad : {"", "profiles/x right", "profiles/x maybe converged 1 2.0", "profiles/x right done 1 2.0"})
        EXPECT_FALSE(ReadCaseLine(bad)) << bad;
}

}  // namespace
}  // namespace korvane::regression
