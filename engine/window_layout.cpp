// Windows laid out for the point calculation; see window_layout.hpp.
#include "engine/window_layout.hpp"

#include <algorithm>
#include <vector>

#include "engine/structure_factor.hpp"

namespace korvane::engine {
namespace {

// The state of a pass: where each phase's places start and, for every list
// index i, how many reflections of each phase come before it.
struct Pass {
    bool active = false;
    int count = 0;                                     // reflections in the list
    int laidOut = 0;                                   // list indices below this are laid out
    std::array<int, MAX_PHASES> start{};
    std::vector<std::array<int, MAX_PHASES>> before;   // [i][p], i = 0..count
};

Pass& pass() {
    static Pass p;
    return p;
}

ReflectionLayout& layout() {
    static ReflectionLayout l;
    return l;
}

// Phase (0-based) of the reflection at list index i.
int PhaseOf(int i) {
    return std::clamp(DecodeReflection(reflectionList().reflectionCode[i]).phase - 1, 0, MAX_PHASES - 1);
}

// Puts the reflection at list index i, of phase p, at place s.
void Place(ReflectionLayout& l, int s, int i, int p) {
    const ReflectionList& list = reflectionList();
    const auto& data = list.reflectionData[i];
    l.reflection[s] = i;
    l.ringRow[s] = RingRow(i + 1);
    l.position[s] = data[REFLECTION_POSITION];
    l.width[s] = data[REFLECTION_WIDTH];
    l.mixing[s] = data[REFLECTION_MIXING];
    l.intensity[s] = data[REFLECTION_INTENSITY];
    l.scale[s] = phaseStructure().phaseValue[p][PHASE_SCALE];
    l.fSquared[s] = list.reflectionFSquared[i];
}

void StartPass(Pass& ps) {
    const ReflectionList& list = reflectionList();
    int count = 0;
    for (int p = 0; p < MAX_PHASES; ++p)
        count += list.phaseReflectionCount[p];
    ps.count = std::clamp(count, 0, MAX_REFLECTIONS);
    ps.laidOut = 0;
    ps.before.assign(ps.count + 1, {});
    for (int i = 0; i < ps.count; ++i) {
        ps.before[i + 1] = ps.before[i];
        ++ps.before[i + 1][PhaseOf(i)];
    }
    int next = 0;
    for (int p = 0; p < MAX_PHASES; ++p) {
        ps.start[p] = next;
        next += ps.before[ps.count][p] + WINDOW_PADDING;
    }
}

// Within a pass: the reflections up to last laid out at their places.
Window WindowInPass(Pass& ps, int first, int last) {
    ReflectionLayout& l = layout();
    last = std::min(last, ps.count);
    for (; ps.laidOut < last; ++ps.laidOut) {
        const int i = ps.laidOut, p = PhaseOf(i);
        Place(l, ps.start[p] + ps.before[i][p], i, p);
    }
    const int before = std::min(first - 1, last);
    Window w;
    w.layout = &l;
    for (int p = 0; p < MAX_PHASES; ++p) {
        w.begin[p] = ps.start[p] + ps.before[before][p];
        w.end[p] = std::max(ps.start[p] + ps.before[last][p], w.begin[p]);
        if (w.end[p] > w.begin[p])
            w.phasesPresent |= 1u << p;
    }
    return w;
}

// Outside a pass: the window alone, from place 0.
Window WindowAlone(int first, int last) {
    ReflectionLayout& l = layout();
    last = std::min(last, MAX_REFLECTIONS);
    std::array<int, MAX_PHASES> count{};
    for (int i = first - 1; i < last; ++i)
        ++count[PhaseOf(i)];
    Window w;
    w.layout = &l;
    int next = 0;
    for (int p = 0; p < MAX_PHASES; ++p) {
        w.begin[p] = w.end[p] = next;
        if (count[p] > 0) {
            w.phasesPresent |= 1u << p;
            next += count[p] + WINDOW_PADDING;
        }
    }
    for (int i = first - 1; i < last; ++i) {
        const int p = PhaseOf(i);
        Place(l, w.end[p]++, i, p);
    }
    return w;
}

}  // namespace

Window LayOutWindow(int first, int last) {
    if (first < 1 || last < first)
        return {&layout(), 0, {}, {}};
    Pass& ps = pass();
    return ps.active ? WindowInPass(ps, first, last) : WindowAlone(first, last);
}

ReflectionPass::ReflectionPass() {
    StartPass(pass());
    pass().active = true;
}

ReflectionPass::~ReflectionPass() { pass().active = false; }

}  // namespace korvane::engine
