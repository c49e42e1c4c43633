// The cases of the refinement regression sets (data/, one folder per case
// with project.rec, pattern.xy.xz and truth.json; the example's projects as
// .rec files), the rule that judges each, the line that shows a case's class,
// and the counts each set must hold (the table under "## Counts" of
// data/README.md). Running a case is case_run.hpp's.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "judge.hpp"

namespace korvane::regression {

// The set of the example's projects, which read the example's data.
inline constexpr const char* EXAMPLE_SET = "axial-near-zero-example";

struct Case {
    std::string set;                 // "axial-split"
    std::string name;                // "mo_t20_2_below_r1.0_s1", "r05/x2_transp9", "ax_con"
    std::filesystem::path project;   // the project file it runs
    std::string Id() const { return set + "/" + name; }
    bool IsReference() const { return set == "axial-split" && name.rfind("ref_", 0) == 0; }
    bool IsExample() const { return set == EXAMPLE_SET; }
};

// The cases under path, in name order: the data root (every set), a set's
// folder, a case's folder or one project file of the example set. Empty,
// with the reason in error, when path holds none.
std::vector<Case> FindCases(const std::filesystem::path& root, const std::filesystem::path& path, std::string& error);

// The reference of an axial-split run: ref_<set-up>_<truth>_<seed> for
// <set-up>_<truth>_<start>_r<relaxation>_<seed>; nullopt for any other case.
std::optional<Case> ReferenceOf(const Case& run);

// The case's class by its set's rule; an axial-split run needs its
// reference's outcome. nullopt with the reason in error when the case's
// truth cannot be read or its set is unknown.
std::optional<Verdict> JudgeCase(const Case& c, const Outcome& outcome, const Outcome* reference, std::string& error);

// The line of a case: its id, class, end, cycles, Rwp and why.
std::string CaseLine(const Case& c, const Outcome& outcome, const Verdict& verdict);
std::string TableHeading();

// A case line read back: its class, and as much of the outcome as the line
// holds (end, cycles, Rwp, and why as the failure).
struct CaseLineRead {
    std::string id;
    Class cls = Class::Failed;
    Outcome outcome;
};
std::optional<CaseLineRead> ReadCaseLine(const std::string& line);

// The least number of right runs of each set and its number of cases, from
// the table under "## Counts" of the README at root.
struct SetCount {
    int right = 0, of = 0;
};
std::map<std::string, SetCount> ReadCounts(const std::filesystem::path& readme, std::string& error);

// Where the example's measured pattern is (scripts/fetch-example-data).
std::filesystem::path ExampleData();

}  // namespace korvane::regression
