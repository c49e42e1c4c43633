// The symmetry operators of one phase, built from the generators that the
// space-group interpretation left in symmetryData(): closure of a general
// position under the generators, then the positions read back as operators.
#pragma once

namespace korvane::engine {

// Stores operatorCount, operators and centricFactor of phase (1-based).
// error is 1 when the generators give no group (an image on the seed, a
// repeated or missing operation, more than 192 operations); the listing then
// says why and the phase's entries stay as the reset left them.
void GeneratePhaseOperators(int phase, int& error);

}  // namespace korvane::engine
