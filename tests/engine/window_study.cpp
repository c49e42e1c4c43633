// By-hand study of the window table (window_table.hpp): the cases asked for,
// as many seeds as asked, the patterns shared out over worker processes.
// Prints every run with its judgement, then the count of wrong runs.
//
//   window_study [--seeds N] [--first-seed S] [--jobs J] [--keep folder] CASE...
//
// A CASE is 9:T:BASE (profile 9 with transparency asymmetry T at peak base
// BASE), 4, 6 or 7 (the other profiles at their extremes, at peak base 20;
// 4:BASE, 6:BASE, 7:BASE at another), tails4, tails6, tails7 or tails1
// (those and the symmetric pseudo-Voigt of their Lorentzian fraction on
// Cu3Au, calculated with windows of 60 widths and refined at 20, from the
// truth at relaxation 0.5), or all9 (T 0.1, 0.3 and 0.6 at peak bases 8, 10,
// 15, 18, 20 and 25). --keep copies each run's records, listing and result into
// the folder (one sub-folder a pattern).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "window_table.hpp"

using namespace korvane::engine::testing::windows;

namespace {

struct Job {
    ProfileCase profileCase;
    bool tails = false;
    unsigned seed = 1;
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> items;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, separator);) items.push_back(item);
    return items;
}

bool AddCases(const std::string& spec, std::vector<Job>& jobs) {
    const std::vector<std::string> f = Split(spec, ':');
    if (f.empty()) return false;
    const std::string kind = f[0];
    const float base = f.size() > 1 ? std::stof(f.back()) : 20.f;
    if (kind == "all9") {
        for (double t : {0.1, 0.3, 0.6})
            for (float b : {8.f, 10.f, 15.f, 18.f, 20.f, 25.f}) jobs.push_back({TransparencyCase(t, b)});
    } else if (kind == "9" && f.size() == 3) {
        jobs.push_back({TransparencyCase(std::stod(f[1]), base)});
    } else if (kind == "4") {
        jobs.push_back({AsymmetryCase(base)});
    } else if (kind == "6") {
        jobs.push_back({SplitCase(base)});
    } else if (kind == "7") {
        jobs.push_back({AxialCase(base)});
    } else if (kind == "tails1") {
        jobs.push_back({Tails(SymmetricCase()), true});
    } else if (kind == "tails4") {
        jobs.push_back({Tails(AsymmetryCase()), true});
    } else if (kind == "tails6") {
        jobs.push_back({Tails(SplitCase()), true});
    } else if (kind == "tails7") {
        jobs.push_back({Tails(AxialCase()), true});
    } else {
        return false;
    }
    return true;
}

// The runs of one pattern with their judgements, as lines; the count of
// wrong runs is added to wrong.
std::string RunJob(TableScene& scene, const Job& job, const std::string& keep, int& wrong) {
    std::string dir;
    if (!keep.empty()) {
        char name[160];
        std::snprintf(name, sizeof name, "%s/p%d_b%g_t%g_s%u%s", keep.c_str(), job.profileCase.profile,
                      job.profileCase.peakBase, job.profileCase.transparency, job.seed, job.tails ? "_tails" : "");
        dir = name;
        std::filesystem::create_directories(dir);
    }
    std::string lines;
    if (job.tails) {
        const PatternRuns p = RunCase(scene, job.profileCase, job.seed, {Start::Truth}, {0.5f}, dir);
        for (const Run& run : p.runs) {
            const std::string verdict = JudgeTails(run);
            wrong += !verdict.empty();
            lines += RunLine(p, run, verdict) + "\n";
        }
        return lines;
    }
    const PatternRuns p = RunCase(scene, job.profileCase, job.seed, {Start::Truth, Start::Half, Start::Twice},
                                  {0.5f, 1.0f}, dir);
    for (const Run& run : p.runs) {
        const Run* truth = nullptr;
        for (const Run& t : p.runs)
            if (t.start == Start::Truth && t.relaxation == run.relaxation) truth = &t;
        const std::string verdict =
            run.start == Start::Truth ? JudgeFromTruth(run) : truth ? JudgeAgainst(run, *truth) : "no truth run";
        wrong += !verdict.empty();
        lines += RunLine(p, run, verdict) + "\n";
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 1, jobs = 1;
    unsigned firstSeed = 1;
    std::string keep;
    std::vector<Job> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--seeds" || a == "--first-seed" || a == "--jobs" || a == "--keep") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (a == "--seeds") seeds = std::stoi(value);
            if (a == "--first-seed") firstSeed = static_cast<unsigned>(std::stoul(value));
            if (a == "--jobs") jobs = std::max(1, std::stoi(value));
            if (a == "--keep") keep = std::filesystem::absolute(value).string();
        } else if (!AddCases(a, cases)) {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    std::vector<Job> all;
    for (const Job& c : cases)
        for (int s = 0; s < seeds; ++s) {
            Job j = c;
            j.seed = firstSeed + static_cast<unsigned>(s);
            all.push_back(j);
        }
    std::vector<pid_t> workers;
    std::vector<int> pipes;
    for (int w = 0; w < jobs; ++w) {
        int fd[2];
        if (pipe(fd) != 0) return 1;
        const pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid > 0) {
            close(fd[1]);
            workers.push_back(pid);
            pipes.push_back(fd[0]);
            continue;
        }
        close(fd[0]);
        int wrong = 0;
        {
            TableScene scene;
            for (size_t k = static_cast<size_t>(w); k < all.size(); k += static_cast<size_t>(jobs)) {
                const std::string lines = RunJob(scene, all[k], keep, wrong);
                std::fputs(lines.c_str(), stdout);
                std::fflush(stdout);
            }
        }
        const std::string count = std::to_string(wrong);
        if (write(fd[1], count.c_str(), count.size()) < 0) std::_Exit(1);
        std::_Exit(0);
    }
    int wrong = 0;
    for (size_t w = 0; w < workers.size(); ++w) {
        char text[32] = {};
        if (read(pipes[w], text, sizeof text - 1) > 0) wrong += std::atoi(text);
        waitpid(workers[w], nullptr, 0);
    }
    std::printf("patterns %zu, wrong runs %d\n", all.size(), wrong);
    return 0;
}
