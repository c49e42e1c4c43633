// Synthetic patterns of the whole-run tests: the pattern a calculation job
// left in the engine, counting noise from a fixed seed, and the pattern
// written as a gdf file the runs read.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "engine/engine_state.hpp"
#include "run_support.hpp"

namespace korvane::engine::testing {

struct Pattern {
    std::vector<float> twoTheta, counts;
};

// The calculated pattern of the last calculation job: the points of its
// grid, background and every phase.
inline Pattern PatternOfTheCalculation() {
    Pattern p;
    const PatternArrays& a = patternArrays();
    for (int i = 0; i < a.pointCount; ++i) {
        float y = a.backgroundCalc[i];
        for (int ph = 0; ph < engineJob().phaseCount; ++ph) y += a.phaseIntensity[i][ph];
        p.twoTheta.push_back(a.twoTheta[i]);
        p.counts.push_back(y);
    }
    return p;
}

// Poisson-like counting noise (normal with variance y) from a fixed seed.
inline void AddNoise(Pattern& p, unsigned seed) {
    constexpr double PI = 3.14159265358979323846;
    std::mt19937 generator(seed);
    auto uniform = [&] { return (generator() + 0.5) / 4294967296.0; };
    for (float& y : p.counts) {
        const double z = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * PI * uniform());
        y = static_cast<float>(std::max(0.0, std::round(y + std::sqrt(std::max(y, 1.f)) * z)));
    }
}

// The pattern as a gdf file (point i lies at start + (i - 1) step).
inline void WriteGdf(RunScene& scene, const std::string& name, const Pattern& p) {
    const float step = p.twoTheta[1] - p.twoTheta[0];
    std::ostringstream s;
    for (int i = 0; i < 9; ++i) s << "test pattern\n";
    s << "<endc>\n";
    s << fixed::format("(F10.4/F10.4/F10.4)", p.twoTheta[0], p.twoTheta.back(), step);
    s << "\n\n\n";
    for (float y : p.counts) s << fixed::format("(I8)", static_cast<long long>(y));
    scene.Write(name, s.str());
}

}  // namespace korvane::engine::testing
