// Profile agreement factors of a cycle (Rp, Rwp, Rp without background), the
// Durbin-Watson statistics and the e.s.d. multiplier line for serially
// correlated residuals.
#pragma once

namespace korvane::engine {

// Compares yObs with backgroundCalc plus the phase intensities over the points
// that take part (not excluded; with a fixed background, reached by a
// reflection), fills the sums and factors of RefinementStatistics and writes
// the e.s.d. multiplier to the listing. A zero denominator gives 0.
void ComputeAgreementFactors();

// The weighted sum of squared differences of the calculated pattern from
// yObs over the points that take part, as ComputeAgreementFactors forms it.
float WeightedSquaredDifferences();

}  // namespace korvane::engine
