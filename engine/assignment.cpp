// Reflection assignment and the reflection sort.
#include "engine/assignment.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

// Point number (1-based, possibly out of range) of a two-theta value; an
// angle that is not a number (a cell or width gone wild) lies before the
// pattern and covers no point.
int PointOf(float twoTheta) {
    const InstrumentSettings& s = instrumentSettings();
    const float at = (twoTheta - s.rangeStart) / s.rangeStep + 1.5f;
    if (std::isnan(at)) return -1;
    return static_cast<int>(std::clamp(at, -1.f, float(MAX_POINTS + 1)));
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

    std::vector<int> first(MAX_POINTS + 1, 0), last(MAX_POINTS + 1, 0);   // 1-based points
    for (int r = 1; r <= total; ++r) {
        const auto& row = list.reflectionData[r - 1];
        const float reach = s.peakBase * row[REFLECTION_WIDTH];
        const int i1 = std::max(PointOf(row[REFLECTION_POSITION] - reach), 1);
        const int i2 = std::min(PointOf(row[REFLECTION_POSITION] + reach), points);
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
        if (last[i] - first[i] >= MAX_WINDOW_REFLECTIONS) {
            WriteFailureLine(" EXCESSIVE PEAK OVERLAP");
            error = 1;
            return;
        }
    for (int i = 1; i <= points; ++i)
        pattern.reflectionWindow[i - 1] = last[i] * EXCLUDED_WINDOW + first[i];

    int covered = 0;
    for (int i = 1; i <= points && covered == 0; ++i)
        if (pattern.reflectionWindow[i - 1] != 0 && pattern.reflectionWindow[i - 1] != EXCLUDED_WINDOW)
            covered = i;
    if (covered == 0) {
        WriteFailureLine("NO REFLECTIONS FOUND");
        error = 1;
        return;
    }
    const float firstPosition = list.reflectionData[first[covered] - 1][REFLECTION_POSITION];
    if (firstPosition >= s.asymmetryLimitAngle &&
        phaseStructure().phaseCode[0][PHASE_ASYMMETRY] != 0 && job.profileFunction <= 3) {
        WriteFailureLine(" ASYMMETRY PARAMETER USAGE INVALID");
        error = 1;
    }
}

}  // namespace korvane::engine
