#include "app/base/phase_vectors.hpp"

#include <algorithm>

namespace korvane {
namespace {

using Vectors = std::array<float, PHNA_VECTOR_VALUES>;

bool IsZero(std::span<const float, 3> v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

// The vectors a run takes from the nine values of a record.
Vectors Completed(Vectors v) {
    CompletePhaseVectors(std::span(v).subspan<0, 3>(), std::span(v).subspan<3, 3>(), std::span(v).subspan<6, 3>());
    return v;
}

}  // namespace

void CompletePhaseVectors(std::span<float, 3> first, std::span<float, 3> size, std::span<float, 3> second) {
    if (IsZero(first)) first[2] = 1;
    if (IsZero(second)) second[1] = 1;
    if (IsZero(size)) std::copy(first.begin(), first.end(), size.begin());
}

Vectors RecordedPhaseVectors(std::span<const float, PHNA_VECTOR_VALUES> given,
                             std::span<const float, PHNA_VECTOR_VALUES> read) {
    Vectors written, held;
    std::copy(given.begin(), given.end(), written.begin());
    std::copy(read.begin(), read.end(), held.begin());
    const Vectors shown = Completed(held), taken = Completed(written);
    // A vector given as it was shown takes the values read, as long as the
    // run takes every vector as given (a size vector of three zeros follows
    // vector 1, which may have changed).
    for (const size_t at : {size_t(0), size_t(3), size_t(6)}) {
        if (!std::equal(given.begin() + at, given.begin() + at + 3, shown.begin() + at)) continue;
        Vectors tried = written;
        std::copy_n(read.begin() + at, 3, tried.begin() + at);
        if (Completed(tried) == taken) written = tried;
    }
    return written;
}

}  // namespace korvane
