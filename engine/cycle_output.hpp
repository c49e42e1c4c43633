// Second half of a least-squares cycle: the shifts applied within their limits,
// e.s.d.s of every slot, the cell from the refined metric, ties reset, chi^2,
// the cycle's listing block, its log lines and the parameter-block rewrite.
#pragma once

namespace korvane::engine {

// Applies rightHandSide (times each slot's multiplier) to every refined slot
// and writes cycle's block; normalMatrix holds the variance-covariance matrix.
void ApplyShiftsAndWriteCycle(int cycle);

}  // namespace korvane::engine
