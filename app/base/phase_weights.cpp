// Reading the PHMW record.
#include "app/base/phase_weights.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvane {

// Reads the four PHMW values as reals through ReadRecordWith. Any result other than Read returns
// at once and leaves weights untouched, so a missing record keeps the caller's values.
RecordRead ReadPhaseWeights(PhaseWeights& weights) {
    std::array<float, 4> v{};
    const RecordRead r = ReadRecordWith("PHMW", [&](const std::string& data) { return ReadRealValues(data, v); });
    if (r != RecordRead::Read) return r;
    constexpr float COUNT_LIMIT = 1.0e9f;   // inside the int range; a run writes at most 192
    // Clamping before rounding turns a value such as 3e10 into 1e9 rather than overflowing the int
    // conversion.
    weights = {static_cast<int>(std::lround(std::clamp(v[0], -COUNT_LIMIT, COUNT_LIMIT))), v[1], v[2], v[3]};
    return r;
}

bool HoldsRunSums(const PhaseWeights& weights) { return weights.cellMass > 0.0f; }

std::optional<PhaseWeights> ReadRunSums(RecordRead* read) {
    PhaseWeights weights;
    const RecordRead r = ReadPhaseWeights(weights);
    if (read) *read = r;
    if (r != RecordRead::Read || !HoldsRunSums(weights)) return std::nullopt;
    return weights;
}

}  // namespace korvane
