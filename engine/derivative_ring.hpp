// Layout of the derivative ring: which logarithmic derivative of the profile
// each term of a reflection's row meets at a pattern point, which codes the
// rows of a phase can hold, and the row under construction that keeps the
// terms of different kinds of one code apart.
//
// A row holds one entry per least-squares code in derivativeWork. The terms
// of a code's slots are summed there when they are all of one kind; a code
// that slots of different kinds share (the left and right widths of the split
// profile, a width and a cell term, ...) keeps the terms of every further
// kind in the row's derivativeExtras, so that the point calculation can
// multiply each slot's term by its own factor.
#pragma once
#include <array>
#include <vector>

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

// Consecutive codes [begin, end), as code - 1.
struct CodeRun {
    int begin = 0;
    int end = 0;
};

// The codes others[begin..end) of a row layout, all of main kind kind.
struct KindGroup {
    FactorKind kind = FACTOR_ONE;
    int begin = 0;
    int end = 0;
};

// Runs of FACTOR_ONE codes at least this long are added as runs.
constexpr int LONG_RUN = 8;

// What the rows of one phase carry: the main kind of every code, and the
// codes a row of the phase can hold (those of the phase's slots, of its atoms
// and of the global slots that enter the rows), split into the long runs of
// consecutive codes whose main kind is FACTOR_ONE (the atoms, ...) and the
// other codes (code - 1), in groups of one main kind: the FACTOR_ONE codes
// outside the long runs (scales, ...), then the other kinds in their order.
// The point calculation adds the runs of the rows times the reflection's
// intensity and each group times its factor as well.
struct RowLayout {
    MainKinds kinds{};
    std::vector<CodeRun> runs;
    std::vector<int> others;
    std::vector<KindGroup> otherGroups;
};

// The layout of the rows of phase p (0-based) for n codes; worked out again
// only when a code of the phase, of its atoms or of the global slots, n or
// the profile function has changed.
const RowLayout& PhaseRowLayout(int phase, int n, int profileFunction);

// The layout the rows of phase p in the ring were written with: the last
// one PhaseRowLayout gave for the phase (codes do not change within a cycle).
const RowLayout& RingRowLayout(int phase);

// For each ring row, false when DerivativeRow::Store last wrote it without
// extras: the point calculation then need not look at its derivativeExtras.
const std::array<bool, MAX_RING_ROWS>& RingRowsWithExtras();

// The derivative row of one reflection of phase p while its terms are added.
class DerivativeRow {
public:
    DerivativeRow(int n, const RowLayout& layout);
    // Adds a term of the given kind to code (codes outside 1..n have no row
    // entry: fixed slots and ties).
    void Add(int code, FactorKind kind, float value) {
        if (code < 1 || code > n_)
            return;
        if (kind == layout_.kinds[code - 1])
            values_[code - 1] += value;
        else
            AddExtra(code, kind, value);
    }
    // Writes the row to ring row q (0-based): derivativeWork and derivativeExtras.
    void Store(int q) const;

private:
    void AddExtra(int code, FactorKind kind, float value);

    int n_;
    const RowLayout& layout_;
    std::array<float, MAX_REFINED_PARAMETERS> values_;   // entries 0..n-1 in use
    RingExtras extras_;
};

}  // namespace korvane::engine
