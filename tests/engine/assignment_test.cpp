// Reflection assignment: windows of the points, exclusions, the sort across
// phases and the error lines, on small hand-built reflection lists.
#include "engine/assignment.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine_state.hpp"
#include "engine/reflections.hpp"
#include "engine_fixture.hpp"

using namespace korvane::engine;
using namespace korvane::engine::testing;

namespace {

// Range 10 to 11 degrees in steps of 0.1 (11 points), peak base 1.
void StartSmallRun(int phases) {
    RunSetup run;
    run.rangeStart = 10.f;
    run.rangeStep = 0.1f;
    run.rangeEnd = 11.f;
    StartRun(run);
    engineJob().phaseCount = phases;
    instrumentSettings().peakBase = 1.f;
}

// Appends a reflection of phase at position with width; returns its code.
int AddReflection(int phase, float position, float width, int h) {
    ReflectionList& list = reflectionList();
    int n = 0;
    for (int p = 0; p < MAX_PHASES; ++p)
        n += list.phaseReflectionCount[p];
    list.reflectionCode[n] = PackReflectionCode(phase, 1, h, 0, 0);
    list.reflectionData[n] = {width, position, 1.f, 0.5f, 0.f, 0.f, 1.f};
    list.reflectionMultiplicity[n] = h;
    ++list.phaseReflectionCount[phase - 1];
    return list.reflectionCode[n];
}

int Window(int point) { return patternArrays().reflectionWindow[point - 1]; }
int Code(int first, int last) { return last * 8000 + first; }

}  // namespace

TEST(Assignment, WindowsCoverThePeakBasesAndExclusionsWin) {
    StartSmallRun(1);
    ListingCapture listing;
    AddReflection(1, 9.72f, 0.1f, 1);     // below the range: upper end 9.82 misses point 1
    AddReflection(1, 9.88f, 0.1f, 2);     // upper end 9.98 rounds to point 1
    AddReflection(1, 10.31f, 0.1f, 3);    // points 3..5
    AddReflection(1, 10.46f, 0.1f, 4);    // points 5..7
    AddReflection(1, 11.6f, 0.1f, 5);     // entirely above the range: nowhere
    engineJob().excludedRegionCount = 2;
    instrumentSettings().excludedFrom[0] = 10.66f;   // points 8..9
    instrumentSettings().excludedTo[0] = 10.82f;
    instrumentSettings().excludedFrom[1] = 10.78f;   // overlapping: points 9..10
    instrumentSettings().excludedTo[1] = 10.92f;
    int error = -1;
    AssignReflections(error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(patternArrays().pointCount, 11);
    const int expected[11] = {Code(2, 2), 0, Code(3, 3), Code(3, 3), Code(3, 4), Code(4, 4), Code(4, 4),
                              8000, 8000, 8000, 0};
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(Window(i), expected[i - 1]) << "point " << i;
}

TEST(Assignment, RegionReachingTheEndStopsTheLaterRegions) {
    StartSmallRun(1);
    ListingCapture listing;
    AddReflection(1, 10.2f, 0.05f, 1);
    AddReflection(1, 10.5f, 0.05f, 2);
    engineJob().excludedRegionCount = 2;
    instrumentSettings().excludedFrom[0] = 10.86f;
    instrumentSettings().excludedTo[0] = 12.f;       // to the end
    instrumentSettings().excludedFrom[1] = 10.46f;   // never applied
    instrumentSettings().excludedTo[1] = 10.54f;
    int error = 0;
    AssignReflections(error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Window(6), Code(2, 2));
    EXPECT_EQ(Window(10), 8000);
    EXPECT_EQ(Window(11), 8000);
}

TEST(Assignment, PointsBeyondTheDataAreAddedWithUnitCounts) {
    StartSmallRun(1);
    ListingCapture listing;
    patternArrays().pointCount = 8;
    AddReflection(1, 10.3f, 0.05f, 1);
    int error = 0;
    AssignReflections(error);
    EXPECT_EQ(patternArrays().pointCount, 11);
    EXPECT_FLOAT_EQ(patternArrays().yObs[7], 100.f);
    for (int i = 8; i < 11; ++i) {
        EXPECT_FLOAT_EQ(patternArrays().yObs[i], 1.f);
        EXPECT_FLOAT_EQ(patternArrays().backgroundCalc[i], 1.f);
    }
}

TEST(Assignment, ReflectionsOfAllPhasesAreSortedTogetherKeepingEqualPositionsInOrder) {
    StartSmallRun(2);
    ListingCapture listing;
    const int a = AddReflection(1, 10.2f, 0.05f, 1);
    const int b = AddReflection(1, 10.6f, 0.05f, 2);
    const int c = AddReflection(2, 10.4f, 0.05f, 3);
    const int d = AddReflection(2, 10.2f, 0.05f, 4);   // same position as a, later in the list
    reflectionList().reflectionData[2][REFLECTION_INTENSITY] = 7.f;
    int error = 0;
    AssignReflections(error);
    ASSERT_EQ(error, 0);
    const ReflectionList& list = reflectionList();
    const int order[4] = {a, d, c, b};
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(list.reflectionCode[n], order[n]) << n;
    EXPECT_EQ(list.reflectionMultiplicity[2], 3);             // moves with its reflection
    EXPECT_FLOAT_EQ(list.reflectionData[2][REFLECTION_INTENSITY], 7.f);
    EXPECT_EQ(list.phaseReflectionCount[0], 2);               // counts per phase kept
    EXPECT_EQ(list.phaseReflectionCount[1], 2);
    EXPECT_EQ(Window(3), Code(1, 2));
}

// Positions or widths that are not numbers (a degenerate cell gives them)
// place a reflection on no point instead of turning NaN into a point number.
TEST(Assignment, ReflectionsWithoutANumberCoverNoPoint) {
    const float nan = std::nanf("");
    struct Case { float position, width; };
    for (const Case& c : {Case{nan, 0.05f}, Case{10.5f, nan}, Case{nan, nan}}) {
        StartSmallRun(1);
        ListingCapture listing;
        AddReflection(1, c.position, c.width, 1);
        int error = 0;
        AssignReflections(error);
        EXPECT_EQ(error, 1) << c.position << " " << c.width;
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{"NO REFLECTIONS FOUND"});
        for (int i = 1; i <= 11; ++i) EXPECT_EQ(Window(i), 0) << "point " << i;
    }
    StartSmallRun(1);   // the one good reflection still gets its points
    ListingCapture listing;
    AddReflection(1, nan, 0.05f, 1);
    AddReflection(1, 10.5f, 0.05f, 2);
    int error = 0;
    AssignReflections(error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Window(6), Code(2, 2));
}

TEST(Assignment, ErrorLinesEndTheRun) {
    {
        StartSmallRun(1);
        ListingCapture listing;
        for (int r = 0; r < MAX_WINDOW_REFLECTIONS + 1; ++r)
            AddReflection(1, 10.5f, 0.05f, 1);
        int error = 0;
        AssignReflections(error);
        EXPECT_EQ(error, 1);
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{" EXCESSIVE PEAK OVERLAP"});
    }
    {   // 1024 reflections are still allowed
        StartSmallRun(1);
        ListingCapture listing;
        for (int r = 0; r < MAX_WINDOW_REFLECTIONS; ++r)
            AddReflection(1, 10.5f, 0.05f, 1);
        int error = 0;
        AssignReflections(error);
        EXPECT_EQ(error, 0);
    }
    {   // every covered point excluded
        StartSmallRun(1);
        ListingCapture listing;
        AddReflection(1, 10.5f, 0.05f, 1);
        engineJob().excludedRegionCount = 1;
        instrumentSettings().excludedFrom[0] = 10.3f;
        instrumentSettings().excludedTo[0] = 10.7f;
        int error = 0;
        AssignReflections(error);
        EXPECT_EQ(error, 1);
        EXPECT_EQ(listing.Lines(), std::vector<std::string>{"NO REFLECTIONS FOUND"});
    }
    struct Case { float limit; int code; int profile; int error; };
    const Case cases[] = {
        {10.4f, 1, 1, 1},    // refined asymmetry, first reflection above the limit
        {10.6f, 1, 1, 0},    // a reflection below the limit
        {10.4f, 0, 1, 0},    // asymmetry not refined
        {10.4f, 1, 4, 0},    // profile without that asymmetry
    };
    for (const Case& c : cases) {
        StartSmallRun(1);
        ListingCapture listing;
        AddReflection(1, 10.5f, 0.05f, 1);
        instrumentSettings().asymmetryLimitAngle = c.limit;
        phaseStructure().phaseCode[0][PHASE_ASYMMETRY] = c.code;
        engineJob().profileFunction = c.profile;
        int error = 0;
        AssignReflections(error);
        EXPECT_EQ(error, c.error) << c.limit << " " << c.code << " " << c.profile;
        EXPECT_EQ(listing.Contains(" ASYMMETRY PARAMETER USAGE INVALID"), c.error == 1);
    }
}
