// Generated scenarios of a user's folder (tests/app/folder_scenario.hpp),
// from fixed seeds: after every step each project, backup and file of the
// user's holds what the model of the commands allows. A failing seed is
// shown with the smallest scenario that still meets its fault.
// By hand: KORVANE_SCENARIO_SEEDS=first-last runs other seeds (and not the
// found ones);
// KORVANE_SCENARIO_INPUTS=folder writes each seed's scenario there as an
// input of the fuzz target (tests/fuzz/folder_scenario_fuzz.cpp);
// KORVANE_SCENARIO_TRACE=1 prints each step's boxes and log lines and the
// folder after it, for each seed's scenario and the smallest one of a fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/app/folder_scenario.hpp"

namespace korvane::test::scenario {
namespace {

constexpr uint32_t FIRST_SEED = 1, LAST_SEED = 150;

std::pair<uint32_t, uint32_t> Seeds() {
    const char* range = std::getenv("KORVANE_SCENARIO_SEEDS");
    if (!range) return {FIRST_SEED, LAST_SEED};
    const std::string text = range;
    const size_t dash = text.find('-');
    const uint32_t first = uint32_t(std::stoul(text.substr(0, dash)));
    return {first, dash == std::string::npos ? first : uint32_t(std::stoul(text.substr(dash + 1)))};
}

// Seeds beyond the fixed range that met faults once, played every time: an
// output name typed with blanks before it that names the project file
// (1121, 1471, 2743, 3470, 4055, 4231); a raw-data report over a file at the
// summary's name that holds no summary (3849, 3903, 5210).
constexpr uint32_t FOUND_SEEDS[] = {1121, 1471, 2743, 3470, 4055, 4231, 3849, 3903, 5210};

TEST(FolderScenarios, EveryFileHoldsWhatTheModelAllows) {
    const auto [first, last] = Seeds();
    std::vector<uint32_t> seeds;
    for (uint32_t seed = first; seed <= last; ++seed) seeds.push_back(seed);
    if (!std::getenv("KORVANE_SCENARIO_SEEDS")) seeds.insert(seeds.end(), std::begin(FOUND_SEEDS), std::end(FOUND_SEEDS));
    std::set<std::string> shown;   // each fault made smallest once
    for (uint32_t seed : seeds) {
        Choices choices(seed);
        const Scenario scenario = Generate(choices);
        if (const char* inputs = std::getenv("KORVANE_SCENARIO_INPUTS"))
            WriteText(fs::path(inputs) / ("seed" + std::to_string(seed)),
                      std::string(choices.Made().begin(), choices.Made().end()));
        const bool trace = std::getenv("KORVANE_SCENARIO_TRACE") != nullptr;
        const std::string fault = Play(scenario, trace);
        if (fault.empty()) continue;
        if (!shown.insert(FaultKind(fault)).second) {
            ADD_FAILURE() << "seed " << seed << ": " << fault;
            continue;
        }
        const Scenario smallest = Minimise(scenario, fault);
        ADD_FAILURE() << "seed " << seed << ": " << fault << "\n" << Describe(scenario)
                      << "smallest scenario with this fault (" << Play(smallest, trace) << "):\n" << Describe(smallest);
    }
}

}  // namespace
}  // namespace korvane::test::scenario
