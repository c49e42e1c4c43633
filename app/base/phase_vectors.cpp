#include "app/base/phase_vectors.hpp"

#include <algorithm>

namespace korvane {
namespace {

bool IsZero(std::span<const float, 3> v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

}  // namespace

void CompletePhaseVectors(std::span<float, 3> first, std::span<float, 3> size, std::span<float, 3> second) {
    if (IsZero(first)) first[2] = 1;
    if (IsZero(second)) second[1] = 1;
    if (IsZero(size)) std::copy(first.begin(), first.end(), size.begin());
}

}  // namespace korvane
