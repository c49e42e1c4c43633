// Layout of the derivative ring: which logarithmic derivative of the profile
// each term of a reflection's row meets at a pattern point, and the row under
// construction that keeps the terms of different kinds of one code apart.
//
// A row holds one entry per least-squares code in derivativeWork. The terms
// of a code's slots are summed there when they are all of one kind; a code
// that slots of different kinds share (the left and right widths of the split
// profile, a width and a cell term, ...) keeps the terms of every further
// kind in the row's derivativeExtras, so that the point calculation can
// multiply each slot's term by its own factor.
#pragma once
#include <array>

#include "engine/engine_state.hpp"

namespace korvane::engine {

// The kind of a phase slot and of a global slot (0-based); atom slots are all
// FACTOR_ONE. The transparency asymmetry (global slot 31) acts only with
// profile functions 8 and 9; with the others its term meets factor 1.
FactorKind PhaseSlotKind(int slot);
FactorKind GlobalSlotKind(int slot, int profileFunction);

// Codes 1..n (element code - 1): the kind of each code's main entry in the
// rows of phase p (0-based), the first kind among the phase's slots and the
// global slots that carry the code; FACTOR_ONE for a code that only atoms
// carry or none of these slots.
using MainKinds = std::array<FactorKind, MAX_REFINED_PARAMETERS>;
const MainKinds& MainFactorKinds(int phase, int n, int profileFunction);

// The derivative row of one reflection of phase p while its terms are added.
class DerivativeRow {
public:
    DerivativeRow(int n, const MainKinds& mainKinds);
    // Adds a term of the given kind to code (codes outside 1..n have no row
    // entry: fixed slots and ties).
    void Add(int code, FactorKind kind, float value);
    // Writes the row to ring row q (0-based): derivativeWork and derivativeExtras.
    void Store(int q) const;

private:
    int n_;
    const MainKinds& mainKinds_;
    std::array<float, MAX_REFINED_PARAMETERS> values_{};
    RingExtras extras_;
};

}  // namespace korvane::engine
