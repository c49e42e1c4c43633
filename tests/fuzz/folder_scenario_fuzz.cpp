// Fuzz target: a scenario of a user's folder (tests/app/folder_scenario.hpp)
// chosen by the input's bytes: projects whose output names are drawn from the
// folder's names, and commands of this program and a second one. The target
// aborts, printing the scenario (written out as well), when a file holds what no command may have
// written (a project, a backup or a file of the user's), unless the fault is
// one that waits for its mend (WAITING_FAULTS).
#include <cstdio>
#include <cstdlib>

#include "tests/app/folder_scenario.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane::test::scenario;
    Choices choices(std::span<const uint8_t>(data, size));
    const Scenario scenario = Generate(choices);
    const std::string fault = Play(scenario);
    if (fault.empty() || !WaitsFor(fault).empty()) return 0;   // none, or one that waits for its mend
    std::fprintf(stderr, "%s\n%swritten out (a file of tests/app/data/scenarios):\n%s", fault.c_str(),
                 Describe(scenario).c_str(), WriteOut(scenario).c_str());
    std::abort();
}
