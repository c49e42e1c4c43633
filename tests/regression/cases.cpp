// The cases of the regression sets and their judgement; see cases.hpp.
#include "cases.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/test_files.hpp"

namespace korvane::regression {
namespace fs = std::filesystem;
namespace {

// Every case folder of a non-example set holds its project under this fixed name.
constexpr const char* PROJECT = "project.rec";

// The case of a folder holding project.rec, or of a .rec file of the
// example set; name is its path below the set's folder.
std::optional<Case> CaseAt(const fs::path& root, const fs::path& path) {
    const fs::path relative = fs::relative(path, root);
    // Paths outside root have a relative form starting with "..", and root itself gives an empty
    // one; neither is a case.
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    // The first component below root is the set; for root/axial-split/mo_t20_2_below_r1.0_s1 the
    // set is "axial-split" and below is the case folder's name.
    const std::string set = relative.begin()->string();
    const fs::path below = fs::relative(path, root / set);
    if (set == EXAMPLE_SET) {
        if (path.extension() != ".rec" || !fs::is_regular_file(path)) return std::nullopt;
        return Case{set, below.stem().string(), path};
    }
    // below is "." for the set folder itself, which is no case; generic_string keeps nested names
    // such as "r05/x2_transp9" with forward slashes.
    if (below == "." || !fs::is_regular_file(path / PROJECT)) return std::nullopt;
    return Case{set, below.generic_string(), path / PROJECT};
}

// The relaxation of a project (RELX item 3), 1 when it gives none.
double Relaxation(const fs::path& project) {
    const std::vector<double> relx = RecordNumbers(korvane::test::ReadText(project), "RELX");
    // RELX item 3 is index 2; a record with fewer than three numbers gives the default 1.
    return relx.size() > 2 ? relx[2] : 1.0;
}

}  // namespace

fs::path ExampleData() { return fs::path(KORVANE_SOURCE_DIR) / "examples/data/SiC_Zn.gdf"; }

std::vector<Case> FindCases(const fs::path& root, const fs::path& path, std::string& error) {
    std::vector<Case> cases;
    std::error_code ec;
    // Both paths are made canonical so that CaseAt's relative comparison agrees even when root or
    // path contain ".." or links.
    const fs::path base = fs::weakly_canonical(root, ec), where = fs::weakly_canonical(path, ec);
    if (!fs::exists(where)) {
        error = "no such folder or file: " + path.string();
        return cases;
    }
    // A path that is itself a case yields just that case, with no walk below it.
    if (std::optional<Case> one = CaseAt(base, where)) return {*one};
    if (fs::is_directory(where))
        for (const auto& entry : fs::recursive_directory_iterator(where))
            if (std::optional<Case> c = CaseAt(base, entry.path())) cases.push_back(*c);
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.Id() < b.Id(); });
    if (cases.empty()) error = path.string() + " holds no case of the regression sets under " + root.string();
    return cases;
}

std::optional<Case> ReferenceOf(const Case& run) {
    // "mo_t20_2_below_r1.0_s1" gives groups "mo", "t20_2" and "s1", hence "ref_mo_t20_2_s1" in the
    // sibling folder of the set; regex_match must cover the whole name, so a ref_ name itself does
    // not match.
    static const std::regex name(R"(([a-z0-9]+)_(t[0-9]+_[0-9]+)_(above|below|swapped)_r[0-9.]+_(s[0-9]+))");
    std::smatch m;
    if (run.set != "axial-split" || !std::regex_match(run.name, m, name)) return std::nullopt;
    const std::string ref = "ref_" + m[1].str() + "_" + m[2].str() + "_" + m[4].str();
    return Case{run.set, ref, run.project.parent_path().parent_path() / ref / PROJECT};
}

std::optional<Verdict> JudgeCase(const Case& c, const Outcome& outcome, const Outcome* reference,
                                 std::string& error) {
    // The example set is judged on its outcome alone, without a truth.json.
    if (c.IsExample()) return JudgeExample(outcome);
    const fs::path truthFile = c.project.parent_path() / "truth.json";
    const std::optional<Truth> truth = ReadTruth(korvane::test::ReadText(truthFile), error);
    if (!truth) {
        error = truthFile.string() + ": " + error;
        return std::nullopt;
    }
    if (c.set == "profiles") return JudgeProfiles(*truth, outcome, Relaxation(c.project));
    if (c.set == "axial-near-zero") return JudgeNearZero(*truth, outcome);
    if (c.set == "axial-no-trap") return JudgeNoTrap(*truth, outcome);
    if (c.set == "axial-split") {
        if (c.IsReference()) return JudgeReference(*truth, outcome);
        // A split run is judged against its reference's outcome; a null reference is an error, not
        // a verdict.
        if (reference) return JudgeSplit(outcome, *reference);
        error = c.Id() + " has no reference";
        return std::nullopt;
    }
    error = "no rule for the set " + c.set;
    return std::nullopt;
}

std::string TableHeading() {
    char text[160];
    // The columns are padded to the widths CaseLine uses so heading and lines align; snprintf cuts
    // anything beyond the 160-byte buffer.
    std::snprintf(text, sizeof text, "%-44s %-6s %-9s %6s %9s  %s", "case", "class", "end", "cycles", "Rwp", "why");
    return text;
}

std::string CaseLine(const Case& c, const Outcome& outcome, const Verdict& verdict) {
    char text[160];
    std::snprintf(text, sizeof text, "%-44s %-6s %-9s %6d %9.4f  ", c.Id().c_str(), ClassName(verdict.cls),
                  EndName(outcome.end), outcome.cycles, outcome.rwp);
    // why is appended after the buffer, so it is never cut to the buffer's size.
    return text + verdict.why;
}

std::optional<CaseLineRead> ReadCaseLine(const std::string& line) {
    std::istringstream in(line);
    CaseLineRead r;
    std::string cls, end;
    // The first five fields are whitespace-separated; a line missing any of them, or with a
    // non-numeric cycles or Rwp, gives nullopt.
    if (!(in >> r.id >> cls >> end >> r.outcome.cycles >> r.outcome.rwp)) return std::nullopt;
    bool known = false;
    // Class and end are matched against the names ClassName and EndName give; an unknown word
    // gives nullopt.
    for (Class c : {Class::Right, Class::Wrong, Class::Failed})
        if (cls == ClassName(c)) r.cls = c, known = true;
    if (!known) return std::nullopt;
    known = false;
    for (End e : {End::Converged, End::CycleCount, End::Failed})
        if (end == EndName(e)) r.outcome.end = e, known = true;
    if (!known) return std::nullopt;
    // Everything after the Rwp, leading blanks skipped, becomes the failure, which is the why
    // column.
    std::getline(in >> std::ws, r.outcome.failure);
    return r;
}

std::map<std::string, SetCount> ReadCounts(const fs::path& readme, std::string& error) {
    std::map<std::string, SetCount> counts;
    std::ifstream in(readme);
    // For example, "| `profiles` | 12 | 15 | notes" gives counts["profiles"] = {12, 15}; the
    // backticks are optional and the row must close the third cell with "|".
    static const std::regex row(R"(\|\s*`?([a-z0-9-]+)`?\s*\|\s*([0-9]+)\s*\|\s*([0-9]+)\s*\|.*)");
    bool inCounts = false;
    for (std::string line; std::getline(in, line);) {
        // Each "## " heading switches sections, so only rows under exactly "## Counts" count; "###
        // " headings do not end the section.
        if (line.rfind("## ", 0) == 0) inCounts = line == "## Counts";
        std::smatch m;
        if (inCounts && std::regex_match(line, m, row))
            counts[m[1].str()] = {std::stoi(m[2].str()), std::stoi(m[3].str())};
    }
    // An empty map, whether from an unreadable file or from no matching rows, comes back with the
    // reason in error.
    if (counts.empty()) error = readme.string() + " has no table of counts under \"## Counts\"";
    return counts;
}

}  // namespace korvane::regression
