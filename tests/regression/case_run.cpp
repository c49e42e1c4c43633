// The cases of the regression sets and their runs; see case_run.hpp.
#include "case_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/base/shell_state.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/run_driver.hpp"
#include "kit/headless.hpp"

extern char** environ;

namespace korvane::regression {
namespace fs = std::filesystem;
namespace {

constexpr const char* EXAMPLE_SET = "axial-near-zero-example";
constexpr const char* PROJECT = "project.rec";
constexpr const char* PACKED_PATTERN = "pattern.xy.xz";
constexpr const char* PATTERN = "pattern.xy";
constexpr const char* CYCLE_LINE = " CYCLE NUMBER";

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The numbers of the first record of key in a record text.
std::vector<double> RecordNumbers(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::istringstream in(line.size() > 10 ? line.substr(10) : "");
        std::vector<double> values;
        for (double v; in >> v;) values.push_back(v);
        return values;
    }
    return {};
}

// The case of a folder holding project.rec, or of a .rec file of the
// example set; name is its path below the set's folder.
std::optional<Case> CaseAt(const fs::path& root, const fs::path& path) {
    const fs::path relative = fs::relative(path, root);
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    const std::string set = relative.begin()->string();
    const fs::path below = fs::relative(path, root / set);
    if (set == EXAMPLE_SET) {
        if (path.extension() != ".rec" || !fs::is_regular_file(path)) return std::nullopt;
        return Case{set, below.stem().string(), path};
    }
    if (below == "." || !fs::is_regular_file(path / PROJECT)) return std::nullopt;
    return Case{set, below.generic_string(), path / PROJECT};
}

// Runs xz to unpack packed into plain; "" or why it could not.
std::string Unpack(const fs::path& packed, const fs::path& plain) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = "xz", decompress = "-dc", end = "--", file = packed.string();
    char* argv[] = {program.data(), decompress.data(), end.data(), file.data(), nullptr};
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, "xz", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return "xz cannot be started (the Debian package xz-utils): it unpacks the patterns";
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return "xz was lost";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "xz could not unpack " + packed.string();
    return "";
}

// The headless kit with its log window, once per process, as the benchmarks
// run a project.
void InstallHeadlessKit() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
}

// A new empty folder under the system's temporary one.
fs::path ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "korvane-regression-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// The relaxation of a project (RELX item 3), 1 when it gives none.
double Relaxation(const fs::path& project) {
    const std::vector<double> relx = RecordNumbers(ReadFile(project), "RELX");
    return relx.size() > 2 ? relx[2] : 1.0;
}

// Runs the project file in folder and reads how it ended.
Outcome RunProjectIn(const fs::path& folder, const std::string& projectFile) {
    InstallHeadlessKit();
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    const int failed = engine::RunEngine(0, (folder / projectFile).string());
    fs::current_path(previous);

    Outcome o;
    const std::string stem = fs::path(projectFile).stem().string();
    std::istringstream listing(ReadFile(folder / ("%" + stem + ".out")));
    for (std::string line; std::getline(listing, line);) o.cycles += line.rfind(CYCLE_LINE, 0) == 0;
    const fs::path result = folder / ("%" + stem + ".par");
    if (!failed && fs::exists(result)) o.result = ReadFile(result);
    const std::vector<double> rval = RecordNumbers(o.result, "RVAL");
    if (failed || rval.size() < 5) {
        for (const std::string& line : engine::runFailure().lines) {
            std::string text = line;
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            if (!text.empty()) o.failure += (o.failure.empty() ? "" : " / ") + text;
        }
        if (o.failure.empty()) o.failure = failed ? "the run failed" : "no result records";
        return o;
    }
    o.refined = static_cast<int>(rval[0]);
    o.rwp = rval[4];
    // The cycles stop early only when the run converged; at its cycle count
    // it converged when the last shifts met the limit.
    const engine::EngineJob& job = engine::engineJob();
    const bool converged = o.cycles < job.maxCycles ||
                           std::fabs(engine::refinementStatistics().maxShiftOverEsd) < job.convergenceLimit;
    o.end = converged ? End::Converged : End::CycleCount;
    return o;
}

const char* EndWord(End end) {
    switch (end) {
    case End::Converged: return "converged";
    case End::CycleCount: return "maxcycles";
    case End::Failed: return "failed";
    }
    return "";
}

}  // namespace

fs::path ExampleData() { return fs::path(KORVANE_SOURCE_DIR) / "examples/data/SiC_Zn.gdf"; }

std::vector<Case> FindCases(const fs::path& root, const fs::path& path, std::string& error) {
    std::vector<Case> cases;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec), where = fs::weakly_canonical(path, ec);
    if (!fs::exists(where)) {
        error = "no such folder or file: " + path.string();
        return cases;
    }
    if (std::optional<Case> one = CaseAt(base, where)) return {*one};
    if (fs::is_directory(where))
        for (const auto& entry : fs::recursive_directory_iterator(where))
            if (std::optional<Case> c = CaseAt(base, entry.path())) cases.push_back(*c);
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.Id() < b.Id(); });
    if (cases.empty()) error = path.string() + " holds no case of the regression sets under " + root.string();
    return cases;
}

std::optional<Case> ReferenceOf(const Case& run) {
    static const std::regex name(R"(([a-z0-9]+)_(t[0-9]+_[0-9]+)_(above|below|swapped)_r[0-9.]+_(s[0-9]+))");
    std::smatch m;
    if (run.set != "axial-split" || !std::regex_match(run.name, m, name)) return std::nullopt;
    const std::string ref = "ref_" + m[1].str() + "_" + m[2].str() + "_" + m[4].str();
    return Case{run.set, ref, run.project.parent_path().parent_path() / ref / PROJECT};
}

CaseRun RunCase(const Case& c, bool keep) {
    CaseRun run;
    const bool example = c.set == EXAMPLE_SET;
    if (example && !fs::exists(ExampleData())) {
        run.skipped = "the example's data are absent: run scripts/fetch-example-data";
        return run;
    }
    const fs::path folder = ScratchFolder();
    if (folder.empty()) {
        run.harnessError = "no scratch folder";
        return run;
    }
    const std::string projectFile = c.project.filename().string();
    std::error_code ec;
    fs::copy_file(c.project, folder / projectFile, ec);
    if (!ec && example) {
        fs::create_directories(folder / "data", ec);
        if (!ec) fs::copy_file(ExampleData(), folder / "data" / ExampleData().filename(), ec);
    }
    if (ec) run.harnessError = "cannot fill " + folder.string() + ": " + ec.message();
    if (!example && run.harnessError.empty())
        run.harnessError = Unpack(c.project.parent_path() / PACKED_PATTERN, folder / PATTERN);
    if (run.harnessError.empty()) run.outcome = RunProjectIn(folder, projectFile);
    if (keep)
        std::printf("%s: files kept in %s\n", c.Id().c_str(), folder.c_str());
    else
        fs::remove_all(folder, ec);
    return run;
}

std::optional<Verdict> JudgeCase(const Case& c, const Outcome& outcome, const Outcome* reference,
                                 std::string& error) {
    if (c.set == EXAMPLE_SET) return JudgeExample(outcome);
    const fs::path truthFile = c.project.parent_path() / "truth.json";
    const std::optional<Truth> truth = ReadTruth(ReadFile(truthFile), error);
    if (!truth) {
        error = truthFile.string() + ": " + error;
        return std::nullopt;
    }
    if (c.set == "profiles") return JudgeProfiles(*truth, outcome, Relaxation(c.project));
    if (c.set == "axial-near-zero") return JudgeNearZero(*truth, outcome);
    if (c.set == "axial-no-trap") return JudgeNoTrap(*truth, outcome);
    if (c.set == "axial-split") {
        if (c.IsReference()) return JudgeReference(*truth, outcome);
        if (reference) return JudgeSplit(outcome, *reference);
        error = c.Id() + " has no reference";
        return std::nullopt;
    }
    error = "no rule for the set " + c.set;
    return std::nullopt;
}

std::string TableHeading() {
    char text[160];
    std::snprintf(text, sizeof text, "%-44s %-6s %-9s %6s %9s  %s", "case", "class", "end", "cycles", "Rwp", "why");
    return text;
}

std::string CaseLine(const Case& c, const Outcome& outcome, const Verdict& verdict) {
    char text[160];
    std::snprintf(text, sizeof text, "%-44s %-6s %-9s %6d %9.4f  ", c.Id().c_str(), ClassName(verdict.cls),
                  EndWord(outcome.end), outcome.cycles, outcome.rwp);
    return text + verdict.why;
}

std::optional<CaseLineRead> ReadCaseLine(const std::string& line) {
    std::istringstream in(line);
    CaseLineRead r;
    std::string cls, end;
    if (!(in >> r.id >> cls >> end >> r.outcome.cycles >> r.outcome.rwp)) return std::nullopt;
    const std::pair<const char*, Class> classes[] = {{"right", Class::Right}, {"wrong", Class::Wrong}, {"failed", Class::Failed}};
    const std::pair<const char*, End> ends[] = {{"converged", End::Converged}, {"maxcycles", End::CycleCount}, {"failed", End::Failed}};
    bool known = false;
    for (const auto& [word, value] : classes)
        if (cls == word) r.cls = value, known = true;
    if (!known) return std::nullopt;
    known = false;
    for (const auto& [word, value] : ends)
        if (end == word) r.outcome.end = value, known = true;
    if (!known) return std::nullopt;
    std::getline(in >> std::ws, r.outcome.failure);
    return r;
}

std::map<std::string, SetCount> ReadCounts(const fs::path& readme, std::string& error) {
    std::map<std::string, SetCount> counts;
    std::ifstream in(readme);
    static const std::regex row(R"(\|\s*`?([a-z0-9-]+)`?\s*\|\s*([0-9]+)\s*\|\s*([0-9]+)\s*\|.*)");
    bool inCounts = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inCounts = line == "## Counts";
        std::smatch m;
        if (inCounts && std::regex_match(line, m, row))
            counts[m[1].str()] = {std::stoi(m[2].str()), std::stoi(m[3].str())};
    }
    if (counts.empty()) error = readme.string() + " has no table of counts under \"## Counts\"";
    return counts;
}

}  // namespace korvane::regression
