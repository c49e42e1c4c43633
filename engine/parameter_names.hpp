// Names of least-squares parameters for the listing (20-character labels such
// as "PHASE  1 SCAL 1     ") and the lookup of a tie's master value by code.
#pragma once
#include <string>

namespace korvane::engine {

constexpr int PARAMETER_LABEL_LENGTH = 20;

// The label of least-squares parameter code: the first slot carrying the code
// (globals, then phase by phase its slots and its atoms) names it. A code that
// no slot carries gives 20 blanks.
std::string GetParameterLabel(int code);

// factor times the current value of the master of tie code (500 plus the
// master's least-squares number), searched in phase slots 1-23 of all ten
// phases, then in all 500 atoms. Without a master: the warning line in the
// listing and 0.
float GetParameterByCode(int code, float factor);

}  // namespace korvane::engine
