// By-hand study of the axial-divergence table (axial_table.hpp): every class,
// as many seeds as asked, the patterns shared out over worker processes.
// Prints, per class (set-up x truth), the runs right and wrong, those that
// ended at the cycle count and those that failed, then the totals.
//
//   axial_study [--seeds N] [--first-seed S] [--jobs J] [--runs] [--wrong]
//               [--setups 0,2] [--earlier | --held-out [--widths]]
//               [--truths 1,4 | --pairs 0.035/0.012,0/0]
//               [--starts above,below,swapped | --start 0.024/0.006]
//               [--relaxations 1.0,0.5] [--keep folder] [--again] [--limit 0.01]
//   axial_study --profile P [--start-width 0.5] [--seeds N] [--limit 0.01] [--again]
//
// --runs prints every run, --wrong every wrong one; --earlier takes the
// set-ups of the suite's earlier rows (silicon, corundum) instead of the
// table's, --held-out the held-out set-ups and truths (spinel with Mo,
// ZrO2 with Cu, spinel with neutrons; with --seeds 2, 216 runs), with
// --widths refining U, V and W from twice the true width as well; --pairs
// true ratio pairs of one's own, --start one start for every run; --keep
// copies each run's records (.rec) and listing (.out), and
// each pattern with its reference's (s<set-up>_t<truth>_reference_seed<n>:
// the records read the pattern as axial.gdf), into the folder. The suite's
// table is --seeds 1 --truths 0,1,2,3,4,5; the study's, --seeds 4. --again
// refines each done run once more from its result (as Update and Run do)
// and counts the done runs that are fixed points: the second run converges,
// every refined value within 0.1 e.s.d., Rwp within 0.02 %. The
// floor of a class is the larger of its right runs on two builds. --limit
// sets every run's convergence limit (0.05 by default). --profile runs the
// profile study instead: forsterite and corundum refined with profile
// function P (with 7, the ratios fixed at 0.030 and 0.010) from
// --start-width times the true width (1.25 by default), the peak shape
// refined as well, at relaxation 1.0 with no reference run.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "axial_table.hpp"
#include "tests/test_files.hpp"

using namespace korvane::engine::testing::axial;

namespace {

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) items.push_back(item);
    return items;
}

Ratios ParsePair(const std::string& text) {
    const size_t slash = text.find('/');
    return {std::stod(text.substr(0, slash)), std::stod(text.substr(slash + 1))};
}

template <class T>
std::vector<T> Pick(const std::vector<T>& all, const std::string& indices) {
    std::vector<T> picked;
    for (const std::string& i : SplitList(indices)) picked.push_back(all.at(std::stoul(i)));
    return picked;
}

struct Options {
    TableSpec spec;
    int jobs = 1;
    bool allRuns = false, wrongRuns = false;
};

// The options from the command line; false (with a message) when one is not
// understood.
bool ReadOptions(int argc, char** argv, Options& o) {
    int seeds = 4;
    unsigned firstSeed = 1;
    bool earlier = false, heldOut = false, widths = false;
    int profile = 0;
    double startWidth = 1.25;
    std::string setUps, truths;
    TableSpec& spec = o.spec;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool flag = a == "--runs" || a == "--wrong" || a == "--earlier" || a == "--again" ||
                          a == "--held-out" || a == "--widths";
        if (!flag && i + 1 >= argc) {
            std::fprintf(stderr, "%s wants a value\n", a.c_str());
            return false;
        }
        const std::string value = flag ? "" : argv[++i];
        if (a == "--runs") {
            o.allRuns = true;
        } else if (a == "--wrong") {
            o.wrongRuns = true;
        } else if (a == "--again") {
            spec.again = true;
        } else if (a == "--earlier") {
            earlier = true;
        } else if (a == "--held-out") {
            heldOut = true;
        } else if (a == "--widths") {
            widths = true;
        } else if (a == "--seeds") {
            seeds = std::stoi(value);
        } else if (a == "--first-seed") {
            firstSeed = static_cast<unsigned>(std::stoul(value));
        } else if (a == "--jobs") {
            o.jobs = std::max(1, std::stoi(value));
        } else if (a == "--setups") {
            setUps = value;
        } else if (a == "--truths") {
            truths = value;
        } else if (a == "--pairs") {
            for (const std::string& pair : SplitList(value)) spec.truths.push_back(ParsePair(pair));
        } else if (a == "--start") {
            spec.start = ParsePair(value);
            spec.starts = {Start::Above};
        } else if (a == "--starts") {
            spec.starts.clear();
            for (const std::string& s : SplitList(value))
                spec.starts.push_back(s == "above" ? Start::Above : s == "below" ? Start::Below : Start::Swapped);
        } else if (a == "--relaxations") {
            spec.relaxations.clear();
            for (const std::string& s : SplitList(value)) spec.relaxations.push_back(std::stof(s));
        } else if (a == "--limit") {
            spec.limit = std::stof(value);
        } else if (a == "--profile") {
            profile = std::stoi(value);
        } else if (a == "--start-width") {
            startWidth = std::stod(value);
        } else if (a == "--keep") {
            spec.keepFiles = value;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return false;
        }
    }
    spec.setUps = earlier ? EarlierSetUps() : heldOut ? HeldOutSetUps(widths) : SetUps();
    if (profile > 0) {
        spec.setUps = ProfileSetUps(profile, startWidth);
        spec.truths = {{0.030, 0.010}};
        spec.start = spec.truths[0];
        spec.starts = {Start::Above};
        spec.relaxations = {1.0f};
        spec.reference = false;
    }
    if (!setUps.empty()) spec.setUps = Pick(spec.setUps, setUps);
    const std::vector<Ratios> all = heldOut ? HeldOutTruths() : Truths();
    if (spec.truths.empty()) spec.truths = truths.empty() ? all : Pick(all, truths);
    for (int k = 0; k < seeds; ++k) spec.seeds.push_back(firstSeed + static_cast<unsigned>(k));
    return true;
}

// A run as one line of numbers, and back.
std::string Serialise(const TableRun& r) {
    std::ostringstream s;
    s.precision(10);
    s << r.setUp << ' ' << r.truth << ' ' << static_cast<int>(r.start) << ' ' << r.relaxation << ' ' << r.seed << ' '
      << static_cast<int>(r.refinement.end) << ' ' << r.refinement.cycles << ' ' << r.refinement.rwp << ' '
      << r.refinement.ratios.r1 << ' ' << r.refinement.ratios.r2 << ' ' << r.referenceRwp << ' '
      << r.referenceDone << ' ' << r.right << ' ' << r.refinement.againCycles << ' ' << r.refinement.againConverged << ' '
      << r.refinement.againRwp << ' ' << r.refinement.againEsds;
    return s.str();
}

TableRun Deserialise(const std::string& line) {
    std::istringstream s(line);
    TableRun r;
    int start = 0, end = 0;
    s >> r.setUp >> r.truth >> start >> r.relaxation >> r.seed >> end >> r.refinement.cycles >> r.refinement.rwp >>
        r.refinement.ratios.r1 >> r.refinement.ratios.r2 >> r.referenceRwp >> r.referenceDone >> r.right >> r.refinement.againCycles >>
        r.refinement.againConverged >> r.refinement.againRwp >> r.refinement.againEsds;
    r.start = static_cast<Start>(start);
    r.refinement.end = static_cast<End>(end);
    return r;
}

// Every pattern the table asks for, shared out round the workers (processes
// of their own: the engine's state is the process's); each writes its runs to
// a file of its own in dir, read back here.
std::vector<TableRun> RunShared(const TableSpec& spec, int jobs, const std::filesystem::path& dir) {
    std::vector<std::tuple<int, int, unsigned>> patterns;
    for (size_t s = 0; s < spec.setUps.size(); ++s)
        for (size_t t = 0; t < spec.truths.size(); ++t)
            for (unsigned seed : spec.seeds) patterns.emplace_back(int(s), int(t), seed);
    std::vector<pid_t> workers;
    for (int w = 0; w < jobs; ++w) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            break;
        }
        if (pid > 0) {
            workers.push_back(pid);
            continue;
        }
        std::string lines;
        {
            TableScene scene;
            for (size_t p = static_cast<size_t>(w); p < patterns.size(); p += static_cast<size_t>(jobs)) {
                const auto [s, t, seed] = patterns[p];
                for (const TableRun& run : RunPattern(scene, spec, s, t, seed)) lines += Serialise(run) + "\n";
            }
        }
        korvane::test::WriteText(dir / ("runs" + std::to_string(w)), lines);
        std::_Exit(0);
    }
    for (pid_t pid : workers) waitpid(pid, nullptr, 0);
    std::vector<TableRun> runs;
    for (size_t w = 0; w < workers.size(); ++w)
        for (const std::string& line : korvane::test::ReadLines(dir / ("runs" + std::to_string(w))))
            runs.push_back(Deserialise(line));
    return runs;
}

void PrintClasses(const TableSpec& spec, const std::vector<TableRun>& runs) {
    const auto counts = CountClasses(spec, runs);
    ClassCount total;
    std::printf("%-28s %5s %5s %6s %6s\n", "class", "right", "wrong", "cycles", "failed");
    for (size_t s = 0; s < counts.size(); ++s)
        for (size_t t = 0; t < counts[s].size(); ++t) {
            const ClassCount& c = counts[s][t];
            std::printf("%-28s %5d %5d %6d %6d\n", ClassName(spec, int(s), int(t)).c_str(), c.right, c.wrong,
                        c.cycleCount, c.failed);
            total.right += c.right;
            total.wrong += c.wrong;
            total.cycleCount += c.cycleCount;
            total.failed += c.failed;
        }
    std::printf("%-28s %5d %5d %6d %6d\n", "all", total.right, total.wrong, total.cycleCount, total.failed);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ReadOptions(argc, argv, o)) return 2;
    const auto started = std::chrono::steady_clock::now();
    const std::filesystem::path dir = korvane::test::MakeScratchDirectory("korvane-axial-study-");
    std::vector<TableRun> runs = RunShared(o.spec, o.jobs, dir);
    std::filesystem::remove_all(dir);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::sort(runs.begin(), runs.end(), [](const TableRun& a, const TableRun& b) {
        return std::make_tuple(a.setUp, a.truth, a.start, -a.relaxation, a.seed) <
               std::make_tuple(b.setUp, b.truth, b.start, -b.relaxation, b.seed);
    });
    for (const TableRun& run : runs)
        if (o.allRuns || (o.wrongRuns && !run.right)) std::printf("%s\n", RunLine(o.spec, run).c_str());
    PrintClasses(o.spec, runs);
    int wrong = 0, referencesNotDone = 0, done = 0, fixed = 0, nearEnd = 0, fixedNearEnd = 0;
    for (const TableRun& run : runs) {
        wrong += !run.right;
        referencesNotDone += !run.referenceDone;
        done += run.refinement.end == End::Done;
        fixed += FixedPoint(run.refinement);
        // Two ratios near an end of their share are the documented exception.
        const Ratios& r = run.refinement.ratios;
        const double sum = r.r1 + r.r2, share = sum > 0 ? std::min(r.r1, r.r2) / sum : 0.0;
        const bool end = run.refinement.end == End::Done && (share < 0.125 || share > 0.4375);
        nearEnd += end;
        fixedNearEnd += end && FixedPoint(run.refinement);
    }
    if (o.spec.again)
        std::printf("done runs %d, fixed points %d; with the ratios' share away from its ends %d, fixed points %d\n",
                    done, fixed, done - nearEnd, fixed - fixedNearEnd);
    std::printf("runs %zu, wrong %.1f %%, references not done %d, %.1f s with %d workers\n", runs.size(),
                runs.empty() ? 0.0 : 100.0 * wrong / double(runs.size()), referencesNotDone, seconds, o.jobs);
    return 0;
}
