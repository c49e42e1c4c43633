// Fuzz target: a whole engine run (RunEngine, as bench/run_engine_bench runs
// it) on a fuzzed project and measured pattern. The input is the project
// file, then a line "@@@@", then the pattern file. The project's file-name
// records are replaced by the target's own: the pattern, and after the first
// byte's choice the same file as background and weights. The first byte also
// lets the run go through at most one or two least-squares cycles, so that a
// slow input is a slow engine, not a long refinement.
#include <algorithm>
#include <string>
#include <string_view>

#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/run_driver.hpp"
#include "engine/least_squares.hpp"
#include "fuzz_support.hpp"

using namespace korvane;
using namespace korvane::engine;

namespace {

constexpr std::string_view SEPARATOR = "\n@@@@\n";
constexpr int WITH_BACKGROUND = 1;   // option bits of the first byte
constexpr int WITH_WEIGHTS = 2;
constexpr int TWO_CYCLES = 4;

// The project's lines without file-name records (keys "PW..", any case), so
// that the run reads and writes only the target's files.
std::string WithoutFileNames(std::string_view project) {
    std::string kept;
    size_t start = 0;
    while (start < project.size()) {
        size_t end = project.find('\n', start);
        if (end == std::string_view::npos) end = project.size();
        const std::string_view line = project.substr(start, end - start);
        std::string key(line.substr(0, std::min<size_t>(2, line.size())));
        UpperCaseText(key);
        if (key != "PW") kept.append(line).push_back('\n');
        start = end + 1;
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::HeadlessKit();
    std::filesystem::current_path(fuzz::ScratchDirectory());   // where the temporary file goes
    const int options = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = text.find(SEPARATOR);
    const std::string_view project = text.substr(0, split);
    const std::string_view pattern =
        split == std::string_view::npos ? std::string_view() : text.substr(split + SEPARATOR.size());

    const std::string patternPath =
        fuzz::WriteInput("pattern", reinterpret_cast<const uint8_t*>(pattern.data()), pattern.size());
    std::string records = "PWDT      " + patternPath + "\n";
    if (options & WITH_BACKGROUND) records += "PWBG      " + patternPath + "\n";
    if (options & WITH_WEIGHTS) records += "PWWG      " + patternPath + "\n";
    records += WithoutFileNames(project);
    const std::string projectPath =
        fuzz::WriteInput("p.rec", reinterpret_cast<const uint8_t*>(records.data()), records.size());

    const int cycles = (options & TWO_CYCLES) ? 2 : 1;
    engineSteps().runLeastSquaresCycles = [cycles](int& errorFlag) {
        engineJob().maxCycles = std::min(engineJob().maxCycles, cycles);
        RunLeastSquaresCycles(errorFlag);
    };
    RunEngine(0, projectPath);
    return 0;
}
