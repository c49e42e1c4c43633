// Runs a project through the refinement engine with the headless back end (no
// display) and prints the number of cycles and the time per cycle. Without an
// argument it runs the example project (scripts/fetch-example-data first).
// The points are the pattern's own (as the summary reports them); a run of
// no cycle computes no R factor, and none is printed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/base/shell_state.hpp"
#include "engine/engine_state.hpp"
#include "engine/final_output.hpp"
#include "engine/input/run_driver.hpp"
#include "kit/headless.hpp"

namespace {

constexpr const char* CYCLE_LINE = " CYCLE NUMBER =";

int CountCycles(const std::vector<std::string>& log) {
    int cycles = 0;
    for (const std::string& line : log)
        if (line.rfind(CYCLE_LINE, 0) == 0) ++cycles;
    return cycles;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace korvane;
    const fs::path project = fs::absolute(argc > 1 ? fs::path(argv[1])
                                                   : fs::path(KORVANE_SOURCE_DIR) / "examples/example.rec");
    if (!fs::exists(project)) {
        std::fprintf(stderr, "no project %s\n", project.c_str());
        return 2;
    }
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
    fs::current_path(project.parent_path());   // the run's temporary file goes there

    const auto start = std::chrono::steady_clock::now();
    const int failed = engine::RunEngine(0, project.string());
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();

    const int cycles = CountCycles(kit.LogLines());
    std::printf("project: %s\n", project.c_str());
    std::printf("result: %s\n", failed ? "failed (see the listing)" : "done");
    std::printf("points: %d\n", engine::ReportedPointCount());
    std::printf("refined parameters: %d\n", engine::engineJob().refinedCount);
    std::printf("cycles: %d\n", cycles);
    std::printf("total time: %.3f s\n", seconds);
    if (cycles > 0) {
        std::printf("time per cycle: %.1f ms\n", 1000.0 * seconds / cycles);
        std::printf("Rwp: %.2f %%\n", engine::refinementStatistics().rwp);
    }
    return failed;
}
