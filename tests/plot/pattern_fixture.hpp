// A small refined project for the pattern plot's tests: a working copy with
// JOBT and RVAL, a five-point pattern summary of two phases and a reflection
// file with one tick row per phase.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/shell_state.hpp"
#include "plot_fixture.hpp"

namespace korvane::test {

struct SummaryPoint {
    float twoTheta, observed, calculated, background;
    std::vector<float> phases;
};

// A line as the run writes the summary: 2-theta, yObs, yCalc, background
// and each phase's intensity, then a tick mark (I2) per phase.
inline std::string SummaryLine(const SummaryPoint& p) {
    std::string line = fixed::formatLine("(f7.3,3f12.1)", p.twoTheta, p.observed, p.calculated, p.background);
    for (float v : p.phases) line += fixed::formatLine("(f12.1)", v);
    for (size_t k = 0; k < std::max<size_t>(p.phases.size(), 1); ++k) line += " 0";
    return line;
}

// h, k, l and the two-theta in the seventh real, in the run's layout of the
// reflection file.
inline std::string ReflectionLine(int h, int k, int l, float twoTheta) {
    return fixed::formatLine("(4i4,2f12.1,f12.5,f12.1,2f12.5,f12.4)", h, k, l, 1, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f,
                             twoTheta);
}

inline const std::vector<SummaryPoint> DEMO_POINTS = {
    {10.0f, 100, 110, 50, {40, 20}},   {10.5f, 400, 380, 50, {250, 80}}, {11.0f, 1200, 1150, 50, {900, 200}},
    {11.5f, 300, 320, 50, {200, 70}},  {12.0f, 150, 140, 50, {60, 30}},
};

// Phase 1 at 10.2, 11.1 and 11.9 degrees; phase 2 starts lower, at 10.4.
inline const std::vector<std::string> DEMO_REFLECTIONS = {
    ReflectionLine(1, 0, 0, 10.2f), ReflectionLine(1, 1, 0, 11.1f), ReflectionLine(-100, -1, 2, 11.9f),
    ReflectionLine(0, 0, 1, 10.4f), ReflectionLine(0, 1, 1, 11.6f),
};

inline std::vector<std::string> DemoRecords(const std::string& jobt = "    0    1    2    -1   0    1    0    1",
                                            const std::string& rval = "  12  4500  33      8.50     11.25      1.30      4.40      0.50    7") {
    std::vector<std::string> lines = {Rec("TITL", "Demo")};
    if (!jobt.empty()) lines.push_back(Rec("JOBT", jobt));
    if (!rval.empty()) lines.push_back(Rec("RVAL", rval));
    lines.push_back("END");
    return lines;
}

// Writes the three files and names them in ProjectFiles as an opened project would.
inline void WriteDemoProject(const std::vector<std::string>& records = DemoRecords(),
                             const std::vector<SummaryPoint>& points = DEMO_POINTS,
                             const std::vector<std::string>& reflections = DEMO_REFLECTIONS) {
    WriteLines("%demo.par", records);
    std::vector<std::string> summary;
    for (const SummaryPoint& p : points) summary.push_back(SummaryLine(p));
    WriteLines("%demo.sum", summary);
    WriteLines("%demo.fou", reflections);
    ProjectFiles& f = projectFiles();
    f.projectPath = "demo.rec";
    f.projectKind = 0;
    f.baseName = "demo";
    f.workingCopyFile = "%demo.par";
    f.summaryFile = "%demo.sum";
    f.fourierFile = "%demo.fou";
    PlotState& s = plotState();
    s.curveOptions = 29;
    s.phaseCurveFlags.fill(1);
}

}  // namespace korvane::test
