// Pseudo-Voigt profiles of a whole window; see window_profiles.hpp.
#include "engine/window_profiles.hpp"

#include "engine/pseudo_voigt.hpp"
#include "engine/vector_math.hpp"

namespace korvane::engine {
namespace {

// exp(-z^2), 0 from GAUSS_UNDERFLOW on, without a branch.
float VectorGaussian(float zSquared) {
    const float value = ExpFloat(-zSquared);
    // ExpFloat is evaluated for every argument and its result is then dropped by a select instead
    // of a branch, so the loop stays branch-free. ExpFloat clamps its argument, so even a very
    // large zSquared gives a finite value before it is replaced by 0.
    return zSquared < pseudo_voigt::GAUSS_UNDERFLOW ? value : 0.0f;
}

}  // namespace

void EvaluatePseudoVoigtWindow(int count, float twoTheta, const float* __restrict position,
                               const float* __restrict width, const float* __restrict mixing,
                               float* __restrict value, float* __restrict derivWidth,
                               float* __restrict derivMixing, float* __restrict derivPosition) {
    for (int j = 0; j < count; ++j) {
        // Each reflection's offset is the point minus its peak position, and the Gaussian passed
        // in is the branch-free one above.
        const PseudoVoigtTerms t = PseudoVoigtWith(twoTheta - position[j], width[j], mixing[j], VectorGaussian);
        value[j] = t.value;
        derivWidth[j] = t.derivWidth;
        derivMixing[j] = t.derivMixing;
        derivPosition[j] = t.derivPosition;
    }
}

}  // namespace korvane::engine
