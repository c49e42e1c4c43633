// Reflection assignment, the windows following a refinement, and the
// reflection sort.
#include "engine/assignment.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "engine/engine_state.hpp"
#include "engine/reflections.hpp"

namespace korvane::engine {
namespace {

// The point coordinate (1-based, before truncation) of a two-theta value.
float PointCoordinate(float twoTheta) {
    const InstrumentSettings& s = instrumentSettings();
    return (twoTheta - s.rangeStart) / s.rangeStep + 1.5f;
}

// The point number (possibly out of range) of a point coordinate; one that is
// not a number (a cell or width gone wild) lies before the pattern and covers
// no point.
int Truncated(float at) {
    if (std::isnan(at)) return -1;
    return static_cast<int>(std::clamp(at, -1.f, float(MAX_POINTS + 1)));
}

int PointOf(float twoTheta) { return Truncated(PointCoordinate(twoTheta)); }

// Where a reflection's peak base begins and ends, in point coordinates, and
// whether it has a window at all.
struct Span {
    float low = 0, high = 0;
    bool active = true;
};

Span SpanOf(float position, const WindowReach& reach, bool active) {
    return {PointCoordinate(position - reach.below), PointCoordinate(position + reach.above), active};
}

// Steps 4 to 7 on the spans of the list's entries in list order: the window
// code of each of the points; false when a point would lie in the windows of
// more than MAX_WINDOW_REFLECTIONS reflections.
bool WindowCodes(const std::vector<Span>& spans, int points, std::vector<int>& codes) {
    const InstrumentSettings& s = instrumentSettings();
    const EngineJob& job = engineJob();
    std::vector<int> first(MAX_POINTS + 1, 0), last(MAX_POINTS + 1, 0);   // 1-based points
    for (int r = 1; r <= static_cast<int>(spans.size()); ++r) {
        const Span& span = spans[r - 1];
        if (!span.active)
            continue;
        const int i1 = std::max(Truncated(span.low), 1);
        const int i2 = std::min(Truncated(span.high), points);
        for (int i = i1; i <= i2; ++i) {
            last[i] = r;
            if (first[i] == 0)
                first[i] = r;
        }
    }
    for (int e = 0; e < job.excludedRegionCount && e < EXCLUDED_REGION_ROOM; ++e) {
        if (s.excludedTo[e] <= s.rangeStart)
            continue;
        const int i1 = std::max(PointOf(s.excludedFrom[e]), 1);
        const int i2 = std::min(PointOf(s.excludedTo[e]), points);
        for (int i = i1; i <= i2; ++i) {
            last[i] = 1;
            first[i] = 0;
        }
        if (i2 == points)
            break;
    }
    for (int i = 1; i <= points; ++i)
        if (last[i] - first[i] >= MAX_WINDOW_REFLECTIONS)
            return false;
    codes.assign(points, 0);
    for (int i = 1; i <= points; ++i)
        codes[i - 1] = last[i] * EXCLUDED_WINDOW + first[i];
    return true;
}

int ListedReflections() {
    int total = 0;
    for (int count : reflectionList().phaseReflectionCount)
        total += count;
    return std::clamp(total, 0, MAX_REFLECTIONS);
}

// The reserve past the range extension joins the list behind its other
// reflections, in the order of the positions the range is tested with, as
// far as the list has room; where the first that finds none lies, the
// reflections of every phase end (generatedTo).
void AppendReserve() {
    WindowBasis& basis = windowBasis();
    ReflectionList& list = reflectionList();
    std::vector<int> order(basis.reserveCode.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&basis](int a, int b) {
        return basis.reserveRangePosition[a] < basis.reserveRangePosition[b];
    });
    int total = ListedReflections();
    for (int r : order) {
        if (total >= MAX_REFLECTIONS) {
            const float cut = std::nextafter(basis.reserveRangePosition[r], -std::numeric_limits<float>::infinity());
            for (int p = 0; p < MAX_PHASES; ++p)
                basis.generatedTo[p] = std::max(basis.extensionEnd[p], std::min(basis.generatedTo[p], cut));
            break;
        }
        const int phase = UnpackReflectionCode(basis.reserveCode[r]).phase;
        list.reflectionCode[total] = basis.reserveCode[r];
        list.reflectionData[total] = basis.reserveData[r];
        list.reflectionMultiplicity[total] = basis.reserveMultiplicity[r];
        ++list.phaseReflectionCount[std::clamp(phase, 1, MAX_PHASES) - 1];
        ++total;
    }
    basis.reserveCode.clear();
    basis.reserveData.clear();
    basis.reserveMultiplicity.clear();
    basis.reserveRangePosition.clear();
}

// The spans the windows were set from, kept for the run to compare with.
void KeepSpans(const std::vector<Span>& spans) {
    WindowBasis& basis = windowBasis();
    basis.windowLow.resize(spans.size());
    basis.windowHigh.resize(spans.size());
    basis.active.resize(spans.size());
    for (size_t r = 0; r < spans.size(); ++r) {
        basis.windowLow[r] = spans[r].low;
        basis.windowHigh[r] = spans[r].high;
        basis.active[r] = spans[r].active;
    }
}

// An intensity factor is worked out again once it has moved by this share:
// finer movements (the single-precision steps of a converged cell) leave it.
constexpr float INTENSITY_SLACK = 1e-5f;

// The intensity factor of list entry r follows its Bragg angle (the cell and
// the wavelength): column 3 of its reflectionData, worked out with the factor
// kept in WindowBasis, is worked out again with the factor now.
void FollowIntensityFactor(int r, const ReflectionPlace& place) {
    float& kept = windowBasis().intensityFactor[r];
    if (!place.exists || kept == 0.f || std::abs(place.intensityFactor / kept - 1.f) < INTENSITY_SLACK) return;
    reflectionList().reflectionData[r][REFLECTION_INTENSITY] *= place.intensityFactor / kept;
    kept = place.intensityFactor;
}

// A window moves with its peak once an end of its peak base has moved by
// this many points since the windows were set, and a reflection past the
// range extension of its phase gains or loses its window once its position
// lies this many points beyond the extension's end: finer movements leave
// the windows as they are while the run goes on. A run that converges does
// not end on them: small movements add up over cycles, and windows a
// fraction of a point off those of its values would give a new run from its
// result another function to fit (one point more or less at the ends of a
// few windows moved Rwp by 0.1 %).
constexpr float WINDOW_SLACK = 0.5f;
// At convergence the windows are set exactly, but they count as moved (the
// run goes on for one more cycle) only where an end, or a reflection's place
// within the range extension, moved by more than this many points: the
// values a run writes (and a new run from its result starts from) are
// rounded to their written digits, which moves the ends by about a
// thousandth of a point, and an end that lay within that of a point's
// boundary took the new run another cycle for windows that hardly differ.
constexpr float EXACT_SLACK = 0.01f;

// Whether a reflection keeps (or gains) its window; exactly, as the range
// extension of a new run would take it in.
bool StaysActive(bool active, float pointsWithin, bool exact) {
    if (exact) return pointsWithin >= 0.f;
    return active ? pointsWithin > -WINDOW_SLACK : pointsWithin > WINDOW_SLACK;
}

// Rearranges entries 0..order.size()-1 of a by the permutation order.
template <typename Array>
void Permute(Array& a, const std::vector<int>& order) {
    std::vector<typename Array::value_type> copy(a.begin(), a.begin() + static_cast<long>(order.size()));
    for (size_t i = 0; i < order.size(); ++i)
        a[i] = copy[static_cast<size_t>(order[i])];
}

void PermuteList(const std::vector<int>& order) {
    ReflectionList& list = reflectionList();
    Permute(list.reflectionCode, order);
    Permute(list.reflectionData, order);
    Permute(list.reflectionMultiplicity, order);
    Permute(list.reflectionFSquared, order);
    Permute(list.reflectionPhaseAngle, order);
}

// Once a run, in the listing and the log.
void SayOnce(bool& said, const std::string& line) {
    if (said) return;
    said = true;
    WriteListingLine(line);
    WriteLogLine(line);
}

// The range end of each phase's extension with the widths now; a phase
// whose extension reaches past the reflections generated for it says so.
std::array<float, MAX_PHASES> ExtensionEnds(int cycle) {
    WindowBasis& basis = windowBasis();
    std::array<float, MAX_PHASES> ends;
    ends.fill(std::numeric_limits<float>::infinity());
    if (!basis.extended) return ends;
    const int phases = std::clamp(engineJob().phaseCount, 1, MAX_PHASES);
    for (int p = 0; p < phases; ++p) {
        ends[p] = ExtendedRangeEnd(p + 1);
        if (ends[p] > basis.generatedTo[p])
            SayOnce(basis.reachSaid,
                    fixed::formatLine("(' The peaks of phase',I3,' after cycle',I4,' reach past',F8.3,"
                                      "' degrees, beyond the reflections generated for this run: Update and Run"
                                      " again to take in those past it')",
                                      p + 1, cycle, basis.generatedTo[p]));
    }
    return ends;
}

}  // namespace

void SortReflections(int phase) {
    ReflectionList& list = reflectionList();
    int offset = 0;
    for (int p = 0; p < phase - 1; ++p)
        offset += list.phaseReflectionCount[p];
    const int m = list.phaseReflectionCount[phase - 1];
    if (m < 2)
        return;
    std::vector<float> key(m);
    std::vector<int> order(m);
    for (int i = 0; i < m; ++i)
        key[i] = list.reflectionData[offset + i][REFLECTION_POSITION];
    std::iota(order.begin(), order.end(), 0);
    for (int pass = 0; pass < MAX_SORT_PASSES; ++pass) {
        bool swapped = false;
        for (int start = 0; start < 2; ++start)
            for (int i = start; i + 1 < m; i += 2)
                if (key[i + 1] < key[i]) {
                    std::swap(key[i], key[i + 1]);
                    std::swap(order[i], order[i + 1]);
                    swapped = true;
                }
        if (!swapped)
            break;
    }
    std::vector<std::int32_t> codes(m);
    std::vector<std::array<float, 7>> data(m);
    std::vector<int> multiplicity(m);
    for (int i = 0; i < m; ++i) {
        codes[i] = list.reflectionCode[offset + order[i]];
        data[i] = list.reflectionData[offset + order[i]];
        multiplicity[i] = list.reflectionMultiplicity[offset + order[i]];
    }
    std::copy(codes.begin(), codes.end(), list.reflectionCode.begin() + offset);
    std::copy(data.begin(), data.end(), list.reflectionData.begin() + offset);
    std::copy(multiplicity.begin(), multiplicity.end(), list.reflectionMultiplicity.begin() + offset);
}

void AssignReflections(int& error) {
    error = 0;
    const InstrumentSettings& s = instrumentSettings();
    const EngineJob& job = engineJob();
    PatternArrays& pattern = patternArrays();
    ReflectionList& list = reflectionList();

    const int points = std::clamp(PointOf(s.rangeEnd), 0, MAX_POINTS);
    for (int i = pattern.pointCount; i < points; ++i) {
        pattern.yObs[i] = 1.f;
        pattern.backgroundCalc[i] = 1.f;
    }
    pattern.pointCount = points;

    const int phases = std::clamp(job.phaseCount, 1, MAX_PHASES);
    int total = 0;
    for (int p = 0; p < phases; ++p)
        total += list.phaseReflectionCount[p];
    if (phases > 1) {
        const auto saved = list.phaseReflectionCount;
        std::fill(list.phaseReflectionCount.begin(), list.phaseReflectionCount.end(), 0);
        list.phaseReflectionCount[0] = total;
        SortReflections(1);
        list.phaseReflectionCount = saved;
    }
    // The reserve has no windows yet: behind the others it lies in none.
    AppendReserve();
    std::vector<Span> spans;
    for (int r = 0; r < ListedReflections(); ++r) {
        const auto& row = list.reflectionData[r];
        spans.push_back(SpanOf(row[REFLECTION_POSITION], GeneratedWindowReach(r), r < total));
    }

    std::vector<int> codes;
    if (!WindowCodes(spans, points, codes)) {
        WriteFailureLine(" EXCESSIVE PEAK OVERLAP");
        error = 1;
        return;
    }
    std::copy(codes.begin(), codes.end(), pattern.reflectionWindow.begin());
    KeepSpans(spans);
    WindowBasis& basis = windowBasis();
    basis.intensityFactor.resize(spans.size());
    for (size_t r = 0; r < spans.size(); ++r)
        basis.intensityFactor[r] = PlaceListEntry(static_cast<int>(r)).intensityFactor;

    int covered = 0;
    for (int i = 1; i <= points && covered == 0; ++i)
        if (pattern.reflectionWindow[i - 1] != 0 && pattern.reflectionWindow[i - 1] != EXCLUDED_WINDOW)
            covered = i;
    if (covered == 0) {
        WriteFailureLine("NO REFLECTIONS FOUND");
        error = 1;
        return;
    }
    const int first = pattern.reflectionWindow[covered - 1] % EXCLUDED_WINDOW;
    const float firstPosition = list.reflectionData[first - 1][REFLECTION_POSITION];
    if (firstPosition >= s.asymmetryLimitAngle &&
        phaseStructure().phaseCode[0][PHASE_ASYMMETRY] != 0 && job.profileFunction <= 3) {
        WriteFailureLine(" ASYMMETRY PARAMETER USAGE INVALID");
        error = 1;
    }
}

bool FollowReflectionWindows(int cycle, bool exact) {
    WindowBasis& basis = windowBasis();
    const int total = ListedReflections();
    if (total == 0 || basis.active.size() != static_cast<size_t>(total) ||
        basis.intensityFactor.size() != static_cast<size_t>(total))
        return false;
    const std::array<float, MAX_PHASES> ends = ExtensionEnds(cycle);
    const float step = instrumentSettings().rangeStep;
    const float slack = exact ? EXACT_SLACK : WINDOW_SLACK;

    std::vector<Span> spans(total);
    std::vector<float> key(total);
    bool moved = false;
    ReflectionList& list = reflectionList();
    for (int r = 0; r < total; ++r) {
        const ReflectionPlace place = PlaceListEntry(r);
        FollowIntensityFactor(r, place);
        const int phase = std::clamp(UnpackReflectionCode(list.reflectionCode[r]).phase, 1, MAX_PHASES);
        const float within = (ends[phase - 1] - place.rangePosition) / step;
        const bool active = place.exists && StaysActive(basis.active[r], within, exact);
        spans[r] = SpanOf(place.position, place.reach, active);
        key[r] = place.exists ? place.position : std::numeric_limits<float>::infinity();
        if (active != static_cast<bool>(basis.active[r]))
            moved = moved || !exact || std::abs(within) > slack;
        else if (active && !(std::abs(spans[r].low - basis.windowLow[r]) < slack &&
                             std::abs(spans[r].high - basis.windowHigh[r]) < slack))
            moved = true;
    }
    if (!moved && !exact)
        return false;

    // The reflections with windows first, in order of position (equal ones
    // keep their order), then those without.
    std::vector<int> order(total);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (spans[a].active != spans[b].active) return spans[a].active;
        return key[a] < key[b];
    });
    std::vector<Span> ordered(total);
    for (int r = 0; r < total; ++r)
        ordered[r] = spans[order[r]];
    PatternArrays& pattern = patternArrays();
    std::vector<int> codes;
    if (!WindowCodes(ordered, pattern.pointCount, codes)) {
        SayOnce(basis.boundSaid,
                fixed::formatLine("(' Reflection windows kept as they were: the peaks after cycle',I4,"
                                  "' would put more than 1024 reflections in the window of a point')",
                                  cycle));
        return false;
    }
    bool changed = !std::equal(codes.begin(), codes.end(), pattern.reflectionWindow.begin());
    for (int r = 0; r < total && !changed; ++r)
        changed = order[r] != r;
    PermuteList(order);
    Permute(basis.intensityFactor, order);
    std::copy(codes.begin(), codes.end(), pattern.reflectionWindow.begin());
    KeepSpans(ordered);
    return changed && moved;
}

}  // namespace korvane::engine
