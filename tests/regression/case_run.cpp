// One case of the regression sets run through the engine; see case_run.hpp.
#include "case_run.hpp"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/base/shell_state.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/run_driver.hpp"
#include "kit/headless.hpp"
#include "tests/test_files.hpp"
#include "tests/unpack_xz.hpp"

namespace korvane::regression {
namespace fs = std::filesystem;
namespace {

// RunCase unpacks the case's pattern.xy.xz, found next to its project file, into the scratch
// folder under the plain name pattern.xy.
constexpr const char* PACKED_PATTERN = "pattern.xy.xz";
constexpr const char* PATTERN = "pattern.xy";
// Cycles are counted as listing lines that begin with this text, leading blank included; rfind at
// position 0 is a prefix test.
constexpr const char* CYCLE_LINE = " CYCLE NUMBER";

// The headless kit with its log window, once per process, as the benchmarks
// run a project.
void InstallHeadlessKit() {
    // The static flag makes the headless kit and its log window be set up once per process; every
    // later call returns at once.
    static bool installed = false;
    if (installed) return;
    installed = true;
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
}

// A new empty folder under the system's temporary one.
fs::path ScratchFolder() {
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer and creates the folder, so
    // the edited string is the new folder's path; on failure the empty path returned makes RunCase
    // report "no scratch folder".
    std::string pattern = (fs::temp_directory_path() / "korvane-regression-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// Runs the project file in folder and reads how it ended.
Outcome RunProjectIn(const fs::path& folder, const std::string& projectFile) {
    InstallHeadlessKit();
    const fs::path previous = fs::current_path();
    // The engine runs with the case folder as its current directory so the names it writes land
    // there; the caller's directory is put back right after.
    fs::current_path(folder);
    const int failed = engine::RunEngine(0, (folder / projectFile).string());
    fs::current_path(previous);

    Outcome o;
    const std::string stem = fs::path(projectFile).stem().string();
    // The engine's listing and result are named from the project's stem with a leading %, so
    // project.rec gives %project.out and %project.par.
    std::istringstream listing(korvane::test::ReadText(folder / ("%" + stem + ".out")));
    for (std::string line; std::getline(listing, line);) o.cycles += line.rfind(CYCLE_LINE, 0) == 0;
    const fs::path result = folder / ("%" + stem + ".par");
    // The result is read only when the run did not fail and the file exists; otherwise o.result
    // stays empty.
    if (!failed && fs::exists(result)) o.result = korvane::test::ReadText(result);
    const std::vector<double> rval = RecordNumbers(o.result, "RVAL");
    // Success needs an RVAL record of at least five numbers: item 0 is taken as the refined count
    // and item 4 as Rwp.
    if (failed || rval.size() < 5) {
        for (const std::string& line : engine::runFailure().lines) {
            std::string text = line;
            // Each failure line is trimmed of blanks at both ends, blank lines are dropped, and
            // the rest are joined with " / "; for example, "  Bad cell  " and "   " give "Bad
            // cell".
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            if (!text.empty()) o.failure += (o.failure.empty() ? "" : " / ") + text;
        }
        // With no failure text, the reason says whether the engine reported failure or only the
        // RVAL record was missing or short.
        if (o.failure.empty()) o.failure = failed ? "the run failed" : "no result records";
        return o;
    }
    o.refined = static_cast<int>(rval[0]);
    o.rwp = rval[4];
    // The cycles stop early only when the run converged; at its cycle count
    // it converged when the last shifts met the limit.
    const engine::EngineJob& job = engine::engineJob();
    // Fewer cycles than maxCycles counts as converged; a run that used every cycle converges only
    // when the absolute last max shift over esd is below the limit.
    const bool converged = o.cycles < job.maxCycles ||
                           std::fabs(engine::refinementStatistics().maxShiftOverEsd) < job.convergenceLimit;
    o.end = converged ? End::Converged : End::CycleCount;
    return o;
}

}  // namespace

CaseRun RunCase(const Case& c, bool keep) {
    CaseRun run;
    const bool example = c.IsExample();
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
        run.harnessError = korvane::test::UnpackXz(c.project.parent_path() / PACKED_PATTERN, folder / PATTERN);
    if (run.harnessError.empty()) run.outcome = RunProjectIn(folder, projectFile);
    if (keep)
        std::printf("%s: files kept in %s\n", c.Id().c_str(), folder.c_str());
    else
        fs::remove_all(folder, ec);
    return run;
}

}  // namespace korvane::regression
