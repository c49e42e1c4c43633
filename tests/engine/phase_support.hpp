// Helpers of the phase, codeword and end-of-input tests: the
// control records every project needs, and the input step with the phase
// stages installed.
#pragma once
#include <string>

#include "engine/input/input_end.hpp"
#include "engine/input/phase_input.hpp"
#include "run_support.hpp"

namespace korvane::engine::testing {

// JOBT, ELAM, RLIM and RELX of a one-phase X-ray refinement with profile
// function 1 over 10-100 degrees, unless jobt and relx say otherwise.
inline std::string ControlRecords(const std::string& jobt = "0 1 1 0 0 0 1 1",
                                  const std::string& relx = "10 0.1 1.0 1.0 1.0 1.0 10.0 0.02 100.0") {
    return Rec("JOBT", jobt) + Rec("ELAM", "1.5406") + Rec("RLIM", "8 0 0 0 0 0 0 0") +
           Rec("RELX", relx);
}

// The input step with the phase loop and the end of the step installed and
// no measured pattern.
inline InputResult RunPhaseInput(RunScene& scene, const std::string& records) {
    InputStageHooks& hooks = inputStageHooks();
    hooks.readMeasuredPattern = [](int&) {};
    hooks.readPhases = ReadPhases;
    hooks.finishInput = FinishInput;
    return RunInput(scene, records);
}

}  // namespace korvane::engine::testing
