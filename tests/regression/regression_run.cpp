// Runs cases of the refinement regression sets through the engine and prints
// a line for each with its class (right, wrong, failed), how it ended, its
// cycles, its Rwp and why, then the count of each set against the least count
// of the README's table.
//
//   regression_run [--keep] [--results DIR] PATH...
//       runs every case under each PATH (the data folder, a set's folder, a
//       case's folder); an axial-split run takes its reference's outcome from
//       DIR when a run since the last build left it there, else runs it too.
//       With --results each case's line is written to DIR/<set>/<case>.line;
//       --keep keeps each run's scratch folder.
//   regression_run --judge SET --results DIR
//       reads the lines of every case of SET from DIR (written since the
//       last build) and fails when one is missing, when the set holds fewer
//       right runs than its count, or (axial-split) when a reference does not
//       reach 1.05 Rexp. The table of the set is printed and written to
//       DIR/<set>.table.
//
// Exit status: 0, 1 when a judged set is short of its count, 2 when a case
// could not be run or judged at all, 77 when every case was skipped.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "case_run.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvane::regression;

constexpr int SHORT_OF_COUNT = 1;
constexpr int HARNESS_ERROR = 2;
constexpr int SKIPPED = 77;   // ctest's SKIP_RETURN_CODE

const fs::path DATA_ROOT = KORVANE_REGRESSION_DATA;

fs::path LineFile(const fs::path& results, const Case& c) { return results / (c.Id() + ".line"); }

// The line a case test left in results, when it was written after this
// program was built (an older one belongs to another engine).
std::optional<std::string> FreshLine(const fs::path& results, const Case& c) {
    const fs::path file = LineFile(results, c);
    std::error_code ec;
    const auto written = fs::last_write_time(file, ec);
    if (ec || written < fs::last_write_time("/proc/self/exe", ec) || ec) return std::nullopt;
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    return line;
}

struct Tally {
    int right = 0, wrong = 0, failed = 0, references = 0, referencesRight = 0;
    std::vector<std::string> lines;
};

void Count(Tally& t, const Case& c, Class cls) {
    if (c.IsReference()) {
        ++t.references;
        t.referencesRight += cls == Class::Right;
        return;
    }
    ++(cls == Class::Right ? t.right : cls == Class::Wrong ? t.wrong : t.failed);
}

// "axial-split: 206 right, 8 wrong, 2 failed of 216 (count 206)".
std::string TallyLine(const std::string& set, const Tally& t, const std::map<std::string, SetCount>& counts) {
    std::string s = set + ": " + std::to_string(t.right) + " right, " + std::to_string(t.wrong) + " wrong, " +
                    std::to_string(t.failed) + " failed of " + std::to_string(t.right + t.wrong + t.failed);
    if (const auto it = counts.find(set); it != counts.end())
        s += " (count " + std::to_string(it->second.right) + " of " + std::to_string(it->second.of) + ")";
    if (t.references > 0)
        s += "; references " + std::to_string(t.referencesRight) + " of " + std::to_string(t.references) +
             " within 1.05 Rexp";
    return s;
}

// Runs cases and reports each: its line printed (and written to the
// results folder when there is one) and counted.
class CaseRunner {
public:
    CaseRunner(const fs::path& results, bool keep) : results_(results), keep_(keep) {}

    // Runs c, after its reference when it is an axial-split run and its
    // reference has not been run (a reference whose test left a fresh line
    // in the results folder is taken from there). False when c was skipped
    // or could not be run or judged.
    bool Report(const Case& c) {
        if (outcomes_.count(c.Id())) return true;
        const Outcome* reference = nullptr;
        if (const std::optional<Case> ref = ReferenceOf(c)) {
            const std::optional<std::string> line = results_.empty() ? std::nullopt : FreshLine(results_, *ref);
            if (const std::optional<CaseLineRead> read = line ? ReadCaseLine(*line) : std::nullopt)
                outcomes_.emplace(ref->Id(), read->outcome);
            else if (!Report(*ref))
                return false;
            reference = &outcomes_.at(ref->Id());
        }
        if (!results_.empty()) fs::remove(LineFile(results_, c));
        const CaseRun run = RunCase(c, keep_);
        if (!run.skipped.empty()) {
            std::printf("%-44s skipped: %s\n", c.Id().c_str(), run.skipped.c_str());
            ++skipped;
            return false;
        }
        std::string error = run.harnessError;
        const std::optional<Verdict> verdict =
            error.empty() ? JudgeCase(c, run.outcome, reference, error) : std::nullopt;
        if (!verdict) {
            std::fprintf(stderr, "regression_run: %s: %s\n", c.Id().c_str(), error.c_str());
            status = HARNESS_ERROR;
            return false;
        }
        const std::string line = CaseLine(c, run.outcome, *verdict);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        Count(tallies[c.set], c, verdict->cls);
        if (!results_.empty()) {
            fs::create_directories(LineFile(results_, c).parent_path());
            std::ofstream(LineFile(results_, c)) << line << "\n";
        }
        outcomes_.emplace(c.Id(), run.outcome);
        return true;
    }

    std::map<std::string, Tally> tallies;
    int status = 0, skipped = 0;

private:
    fs::path results_;
    bool keep_;
    std::map<std::string, Outcome> outcomes_;   // by case id
};

int RunCases(const std::vector<fs::path>& paths, const fs::path& results, bool keep) {
    std::vector<Case> cases;
    for (const fs::path& p : paths) {
        std::string error;
        const std::vector<Case> found = FindCases(DATA_ROOT, p, error);
        if (found.empty()) {
            std::fprintf(stderr, "regression_run: %s\n", error.c_str());
            return HARNESS_ERROR;
        }
        cases.insert(cases.end(), found.begin(), found.end());
    }
    std::string error;
    const std::map<std::string, SetCount> counts = ReadCounts(DATA_ROOT / "README.md", error);
    std::printf("%s\n", TableHeading().c_str());
    CaseRunner runner(results, keep);
    for (const Case& c : cases) runner.Report(c);
    if (cases.size() > 1)
        for (const auto& [set, tally] : runner.tallies) std::printf("%s\n", TallyLine(set, tally, counts).c_str());
    if (runner.status == 0 && runner.skipped == static_cast<int>(cases.size())) return SKIPPED;
    return runner.status;
}

int JudgeSet(const std::string& set, const fs::path& results) {
    std::string error;
    const std::vector<Case> cases = FindCases(DATA_ROOT, DATA_ROOT / set, error);
    const std::map<std::string, SetCount> counts = ReadCounts(DATA_ROOT / "README.md", error);
    if (cases.empty() || counts.empty()) {
        std::fprintf(stderr, "regression_run: %s\n", error.c_str());
        return HARNESS_ERROR;
    }
    const auto count = counts.find(set);
    if (count == counts.end()) {
        std::fprintf(stderr, "regression_run: the README's counts name no set %s\n", set.c_str());
        return HARNESS_ERROR;
    }
    fs::create_directories(results);
    if (set == EXAMPLE_SET && !fs::exists(ExampleData())) {
        const std::string text = set + ": skipped, the example's data are absent: run scripts/fetch-example-data";
        std::printf("%s\n", text.c_str());
        std::ofstream(results / (set + ".table")) << text << "\n";
        return SKIPPED;
    }
    // The table goes to the output and to <set>.table beside the lines, to
    // be compared with that of another build or commit.
    std::vector<std::string> table{TableHeading()};
    Tally tally;
    int missing = 0;
    for (const Case& c : cases) {
        const std::optional<std::string> line = FreshLine(results, c);
        const std::optional<CaseLineRead> read = line ? ReadCaseLine(*line) : std::nullopt;
        if (!read) {
            char text[128];
            std::snprintf(text, sizeof text, "%-44s no line written since the last build", c.Id().c_str());
            table.push_back(text);
            ++missing;
            continue;
        }
        table.push_back(*line);
        Count(tally, c, read->cls);
    }
    const int runs = tally.right + tally.wrong + tally.failed + missing;
    table.push_back(TallyLine(set, tally, counts));
    int status = 0;
    auto say = [&](const std::string& text, bool fails) {
        table.push_back(text);
        if (fails) status = SHORT_OF_COUNT;
    };
    if (missing > 0)
        say("FAIL: " + std::to_string(missing) + " cases have no line: run them first (ctest -L regression." + set +
                ")",
            true);
    if (runs != count->second.of)
        say("FAIL: the set holds " + std::to_string(runs) + " runs, the README's counts say " +
                std::to_string(count->second.of),
            true);
    if (tally.right < count->second.right)
        say("FAIL: " + std::to_string(tally.right) + " right, fewer than the count " +
                std::to_string(count->second.right),
            true);
    else if (tally.right > count->second.right)
        say("note: " + std::to_string(tally.right) + " right, more than the count " +
                std::to_string(count->second.right) + ": raise it in " + (DATA_ROOT / "README.md").string(),
            false);
    if (tally.referencesRight < tally.references)
        say("FAIL: " + std::to_string(tally.references - tally.referencesRight) + " references do not reach 1.05 Rexp",
            true);
    std::ofstream file(results / (set + ".table"));
    for (const std::string& line : table) {
        std::printf("%s\n", line.c_str());
        file << line << "\n";
    }
    return status;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: regression_run [--keep] [--results DIR] PATH...\n"
                 "       regression_run --judge SET --results DIR\n"
                 "PATH: %s, one of its set folders or a case folder\n",
                 DATA_ROOT.c_str());
    return HARNESS_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> paths;
    fs::path results;
    std::string judge;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep") {
            keep = true;
        } else if (arg == "--results" && i + 1 < argc) {
            results = argv[++i];
        } else if (arg == "--judge" && i + 1 < argc) {
            judge = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else {
            paths.emplace_back(arg);
        }
    }
    if (!judge.empty()) return results.empty() || !paths.empty() ? Usage() : JudgeSet(judge, results);
    if (paths.empty()) return Usage();
    return RunCases(paths, results, keep);
}
