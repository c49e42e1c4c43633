// The reflections of a point's window laid out for the point calculation:
// one array per quantity, indexed by place, the reflections of each phase
// in list order and the phases one after the other, each followed by a gap
// of WINDOW_PADDING places (so that a loop over one phase's reflections may
// run on to a whole number of vectors without reaching the next phase).
// While a ReflectionPass lives every reflection is laid out once, at the
// first point whose window holds it; otherwise each window afresh.
#pragma once
#include <array>

#include "engine/engine_state.hpp"

namespace korvane::engine {

// Loops over a phase's places may run on to a multiple of this many.
constexpr int WINDOW_PADDING = 16;
constexpr int LAYOUT_ROOM = MAX_REFLECTIONS + (MAX_PHASES + 1) * WINDOW_PADDING;

struct ReflectionLayout {
    // From the reflection list, the phase and the ring.
    std::array<int, LAYOUT_ROOM> reflection;   // index in the list (r - 1)
    std::array<int, LAYOUT_ROOM> ringRow;
    std::array<float, LAYOUT_ROOM> position;   // reflectionData column 2
    std::array<float, LAYOUT_ROOM> width;      // column 1
    std::array<float, LAYOUT_ROOM> mixing;     // column 4
    std::array<float, LAYOUT_ROOM> intensity;  // column 3
    std::array<float, LAYOUT_ROOM> scale;      // of the reflection's phase
    std::array<float, LAYOUT_ROOM> fSquared;   // reflectionFSquared
    // What the point calculation works out at the places of its window.
    std::array<float, LAYOUT_ROOM> P;          // profile value
    std::array<float, LAYOUT_ROOM> Y;          // intensity per unit |F|^2
    std::array<std::array<float, LAYOUT_ROOM>, FACTOR_KINDS> factor;   // [kind][place]
};

// The places of one point's window: those of phase p (0-based) are
// begin[p] .. end[p] - 1 (none when equal).
struct Window {
    ReflectionLayout* layout = nullptr;
    unsigned phasesPresent = 0;   // bit p for phase p
    std::array<int, MAX_PHASES> begin{}, end{};
};

// The window of reflections first..last (1-based; first 0: none), laid out
// where it is not yet.
Window LayOutWindow(int first, int last);

// While an object of this kind lives, a reflection's quantities are taken
// from the list once, at the first point whose window holds it. The cycle
// driver holds one over its pass through the points: there a reflection's
// values change only when its structure factor is computed, before that
// first point, and the phases' scales not at all.
class ReflectionPass {
public:
    ReflectionPass();
    ~ReflectionPass();
    ReflectionPass(const ReflectionPass&) = delete;
    ReflectionPass& operator=(const ReflectionPass&) = delete;
};

}  // namespace korvane::engine
