// Layout of the derivative ring; see derivative_ring.hpp.
#include "engine/derivative_ring.hpp"

#include <algorithm>

namespace korvane::engine {

// Range tests for the grouped slots run first, then the single slots. For example, slot 18
// (PHASE_RIGHT_U + 1) gives FACTOR_WIDTH_RIGHT, slot 8 lies in the metric run 5..10 and gives
// FACTOR_POSITION_CELL, and slot 0 (scale) falls through to FACTOR_ONE.
FactorKind PhaseSlotKind(int slot) {
    if (slot >= PHASE_U && slot < PHASE_U + 3)
        return FACTOR_WIDTH;
    if (slot >= PHASE_RIGHT_U && slot < PHASE_RIGHT_U + 3)
        return FACTOR_WIDTH_RIGHT;
    if (slot >= PHASE_METRIC_FIRST && slot < PHASE_METRIC_FIRST + 6)
        return FACTOR_POSITION_CELL;
    if (slot >= PHASE_SHAPE_FIRST && slot < PHASE_SHAPE_FIRST + 3)
        return FACTOR_MIXING;
    if (slot >= PHASE_RIGHT_SHAPE_FIRST && slot < PHASE_RIGHT_SHAPE_FIRST + 3)
        return FACTOR_MIXING_RIGHT;
    switch (slot) {
    case PHASE_ASYMMETRY: return FACTOR_ASYMMETRY;
    case PHASE_FAULT_PROBABILITY: return FACTOR_POSITION;
    case PHASE_SIZE: return FACTOR_WIDTH;
    default: return FACTOR_ONE;   // scale, overall displacement, orientation
    }
}

// The kind of global slot 30 depends on the profile function. With function 8 or 9 it meets the
// transparency-asymmetry factor; with any other function its term is summed like an intensity
// term.
FactorKind GlobalSlotKind(int slot, int profileFunction) {
    switch (slot) {
    case GLOBAL_ZERO_POINT:
    case GLOBAL_DISPLACEMENT:
    case GLOBAL_TRANSPARENCY: return FACTOR_POINT_SHIFT;
    case GLOBAL_AXIAL_RATIO_1: return FACTOR_AXIAL_1;
    case GLOBAL_AXIAL_RATIO_2: return FACTOR_AXIAL_2;
    case GLOBAL_TRANSPARENCY_ASYMMETRY:
        return profileFunction == 8 || profileFunction == 9 ? FACTOR_TRANSPARENCY_ASYMMETRY : FACTOR_ONE;
    case GLOBAL_WAVELENGTH: return FACTOR_POSITION_CELL;
    default: return FACTOR_ONE;   // the background terms enter at the point, not through the ring
    }
}

namespace {

// The background terms enter at the point, not through the rows.
bool GlobalSlotInRows(int slot) {
    // Background coefficients occupy elements 3..27 and are excluded, as is the background scale
    // at 32. For example, slot 10 gives false and slot 28 (axial ratio) gives true.
    const bool background = slot >= GLOBAL_BACKGROUND_FIRST && slot < GLOBAL_BACKGROUND_FIRST + MAX_BACKGROUND_TERMS;
    return !background && slot != GLOBAL_BACKGROUND_SCALE;
}

// The layout of one phase with the codes it was worked out from; every point
// of a cycle shares it.
struct LayoutTable {
    bool valid = false;
    int n = 0;
    int profileFunction = 0;
    std::array<int, PHASE_SLOTS> phaseCode{};
    std::array<int, GLOBAL_SLOTS> globalCode{};
    std::vector<std::array<int, ATOM_SLOTS>> atomCode;
    RowLayout layout;
};

// Only the first kind set for a code is kept. Codes outside 1..n (fixed slots, ties) are ignored.
// A later slot of another kind that shares the code has its terms routed to the row's extras by
// DerivativeRow::Add.
void SetFirstKind(MainKinds& kinds, std::array<bool, MAX_REFINED_PARAMETERS>& set, int code, int n,
                  FactorKind kind) {
    if (code < 1 || code > n || set[code - 1])
        return;
    kinds[code - 1] = kind;
    set[code - 1] = true;
}

// Slots of kind FACTOR_ONE never set a kind, so a code stays FACTOR_ONE unless some non-one slot
// carries it. Phase slots are scanned before global slots, so a code shared by a phase width and
// the wavelength gets main kind FACTOR_WIDTH.
void WorkOutKinds(LayoutTable& table) {
    MainKinds& kinds = table.layout.kinds;
    kinds.fill(FACTOR_ONE);
    std::array<bool, MAX_REFINED_PARAMETERS> set{};
    for (int s = 0; s < PHASE_SLOTS; ++s)
        if (PhaseSlotKind(s) != FACTOR_ONE)
            SetFirstKind(kinds, set, table.phaseCode[s], table.n, PhaseSlotKind(s));
    for (int s = 0; s < GLOBAL_SLOTS; ++s)
        if (GlobalSlotKind(s, table.profileFunction) != FACTOR_ONE)
            SetFirstKind(kinds, set, table.globalCode[s], table.n, GlobalSlotKind(s, table.profileFunction));
}

// The codes the phase's rows can hold: the long runs of main kind
// FACTOR_ONE, and the others kind by kind (the codes of main kind
// FACTOR_ONE outside the long runs first).
void WorkOutRuns(LayoutTable& table) {
    // n is capped at the array size so that the indices into carried and kinds stay in range.
    const int n = std::min(table.n, MAX_REFINED_PARAMETERS);
    std::array<bool, MAX_REFINED_PARAMETERS> carried{};
    auto carry = [&](int code) {
        if (code >= 1 && code <= n)
            carried[code - 1] = true;
    };
    // Every phase slot is carried, including the FACTOR_ONE ones; only global slots are filtered.
    for (int code : table.phaseCode)
        carry(code);
    for (int s = 0; s < GLOBAL_SLOTS; ++s)
        if (GlobalSlotInRows(s))
            carry(table.globalCode[s]);
    for (const auto& atom : table.atomCode)
        for (int code : atom)
            carry(code);
    RowLayout& layout = table.layout;
    std::vector<CodeRun> runs;
    // Builds maximal runs of consecutive carried codes whose main kind is FACTOR_ONE. Codes of any
    // other kind, or codes not carried, break a run.
    for (int k = 0; k < n; ++k) {
        if (!carried[k] || layout.kinds[k] != FACTOR_ONE)
            continue;
        // The previous run ends exactly at k, so k extends it instead of starting a new one.
        if (!runs.empty() && runs.back().end == k)
            runs.back().end = k + 1;
        else
            runs.push_back({k, k + 1});
    }
    // The table is reused from call to call, so the previous layout's lists must be emptied first.
    layout.runs.clear();
    layout.others.clear();
    layout.otherGroups.clear();
    // For example, k = 2..11 carried and of kind FACTOR_ONE form one run of 10, which is at least
    // LONG_RUN and is kept. A run k = 15..16 has length 2, so its codes go to others.
    for (const CodeRun& run : runs)
        if (run.end - run.begin >= LONG_RUN)
            layout.runs.push_back(run);
        else
            for (int k = run.begin; k < run.end; ++k)
                layout.others.push_back(k);
    // The short FACTOR_ONE codes collected above make up the first group, spanning others[0,
    // size).
    if (!layout.others.empty())
        layout.otherGroups.push_back({FACTOR_ONE, 0, static_cast<int>(layout.others.size())});
    // Each remaining kind, in enum order, appends its carried codes and gets a group whose bounds
    // index others. For example, 2 short FACTOR_ONE codes followed by 3 width codes give the
    // groups {ONE,0,2} and {WIDTH,2,5}.
    for (int kind = FACTOR_ONE + 1; kind < FACTOR_KINDS; ++kind) {
        const int begin = static_cast<int>(layout.others.size());
        for (int k = 0; k < n; ++k)
            if (carried[k] && layout.kinds[k] == kind)
                layout.others.push_back(k);
        const int end = static_cast<int>(layout.others.size());
        if (end > begin)
            layout.otherGroups.push_back({static_cast<FactorKind>(kind), begin, end});
    }
}

// Whether each ring row was stored with extras; true until a row is first
// stored, so that rows written otherwise are read in full.
std::array<bool, MAX_RING_ROWS>& rowsWithExtras() {
    // Every flag starts true, so a ring row that Store never wrote is read with its extras.
    static std::array<bool, MAX_RING_ROWS> flags = [] {
        std::array<bool, MAX_RING_ROWS> all;
        all.fill(true);
        return all;
    }();
    return flags;
}

// One cached layout per phase, kept between calls and cycles.
std::array<LayoutTable, MAX_PHASES>& layoutTables() {
    static std::array<LayoutTable, MAX_PHASES> tables;
    return tables;
}

}  // namespace

// The layout is recomputed only when n, the profile function, the phase codes, the global codes or
// the phase's atom codes differ from the cached copies; otherwise the cached layout is returned.
const RowLayout& PhaseRowLayout(int phase, int n, int profileFunction) {
    LayoutTable& table = layoutTables()[phase];
    const PhaseStructure& phases = phaseStructure();
    const auto& phaseCode = phases.phaseCode[phase];
    const auto& globalCode = globalParameters().globalCode;
    // Both ends of the atom slice are clamped to MAX_ATOMS, so the slice stays inside atomCode
    // even when atom counts overrun it.
    const int first = std::min(FirstAtomOfPhase(phase), MAX_ATOMS);
    const int last = std::min(first + phases.atomCount[phase], MAX_ATOMS);
    const auto& atomCode = atomTable().atomCode;
    // The sizes are compared first, so std::equal only reads a range as long as the cached one.
    const bool atomsSame = table.atomCode.size() == static_cast<size_t>(last - first) &&
                           std::equal(table.atomCode.begin(), table.atomCode.end(), atomCode.begin() + first);
    if (table.valid && table.n == n && table.profileFunction == profileFunction && table.phaseCode == phaseCode &&
        table.globalCode == globalCode && atomsSame)
        return table.layout;
    // The new key is stored before the work-out. WorkOutKinds must run before WorkOutRuns, because
    // the runs and groups are split by the kinds it sets.
    table.valid = true;
    table.n = n;
    table.profileFunction = profileFunction;
    table.phaseCode = phaseCode;
    table.globalCode = globalCode;
    table.atomCode.assign(atomCode.begin() + first, atomCode.begin() + last);
    WorkOutKinds(table);
    WorkOutRuns(table);
    return table.layout;
}

// Returns whatever the last PhaseRowLayout call left without checking valid; before any call this
// is an empty default layout.
const RowLayout& RingRowLayout(int phase) { return layoutTables()[phase].layout; }

const std::array<bool, MAX_RING_ROWS>& RingRowsWithExtras() { return rowsWithExtras(); }

// n is clamped to 0..MAX_REFINED_PARAMETERS, and only the first n_ values are zeroed; Add never
// touches values past n_.
DerivativeRow::DerivativeRow(int n, const RowLayout& layout)
    : n_(std::clamp(n, 0, MAX_REFINED_PARAMETERS)), layout_(layout) {
    std::fill(values_.begin(), values_.begin() + n_, 0.0f);
}

// Terms with the same code and kind are merged into one entry, so the count grows only with
// distinct (code, kind) pairs.
void DerivativeRow::AddExtra(int code, FactorKind kind, float value) {
    for (int e = 0; e < extras_.count; ++e) {
        RingExtra& extra = extras_.entries[e];
        if (extra.code == code && extra.kind == kind) {
            extra.value += value;
            return;
        }
    }
    // Room is certain: every further entry has a phase or global slot of its
    // own (MAX_RING_EXTRAS).
    if (extras_.count < MAX_RING_EXTRAS)
        extras_.entries[extras_.count++] = {code, kind, value};
}

// Copies only the first n_ values into derivativeWork[q]; later entries keep their old contents.
// derivativeWork and derivativeExtras must already have their rows (AllocateWorkMatrices). The
// flag records whether the point calculation must read the extras.
void DerivativeRow::Store(int q) const {
    NormalEquations& equations = normalEquations();
    std::copy(values_.begin(), values_.begin() + n_, equations.derivativeWork[q].begin());
    RingExtras& extras = equations.derivativeExtras[q];
    extras.count = extras_.count;
    std::copy(extras_.entries.begin(), extras_.entries.begin() + extras_.count, extras.entries.begin());
    rowsWithExtras()[q] = extras_.count > 0;
}

}  // namespace korvane::engine
