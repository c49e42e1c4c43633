// Reflection assignment: windows of the points, exclusions, the sort across
// phases and the error lines, on small hand-built reflection lists.
#include "engine/assignment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/base/shell_state.hpp"
#include "engine/engine_state.hpp"
#include "engine/axial_divergence.hpp"
#include "engine/profiles.hpp"
#include "engine/reflections.hpp"
#include "engine_fixture.hpp"
#include "kit/headless.hpp"

using namespace korvane::engine;
using namespace korvane::engine::testing;
using korvane::shellState;
namespace kit = korvane::kit;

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

// ---- windows that follow a refinement ----

namespace {

// One cubic phase (Cu K-alpha1) from `from` to `to` degrees in steps of
// 0.02, in a refinement of `cycles` cycles (more than one generates the
// reserve past the range extension), with W as given (the FWHM is its root).
void StartCubic(const char* symbol, float a, float w, float from, float to, float peakBase, int cycles) {
    RunSetup run;
    run.jobType = 1;
    run.rangeStart = from;
    run.rangeStep = 0.02f;
    run.rangeEnd = to;
    run.peakBase = peakBase;
    StartRun(run);
    engineJob().maxCycles = cycles;
    PhaseSetup phase;
    phase.symbol = symbol;
    phase.cell = {a, a, a, 90.f, 90.f, 90.f};
    phase.uvw = {0.f, 0.f, w};
    int number = 0;
    ASSERT_EQ(AddPhase(phase, number), 0);
}

// Silicon from 20 to 106.1 degrees, peak base 8.
void StartSilicon(float a, float w, int cycles = 10) { StartCubic("F d -3 m", a, w, 20.f, 106.1f, 8.f, cycles); }

// The number of the last measured point (those past it lie in the range
// extension).
int LastMeasured() {
    const PatternArrays& p = patternArrays();
    return static_cast<int>((p.dataEnd - p.dataStart) / p.dataStep + 1.5f);
}

// The windows of the measured points.
std::vector<int> Windows() {
    const PatternArrays& p = patternArrays();
    return {p.reflectionWindow.begin(), p.reflectionWindow.begin() + LastMeasured()};
}

int Listed() {
    int n = 0;
    for (int count : reflectionList().phaseReflectionCount) n += count;
    return n;
}

// The list number (1-based) of h k l of phase 1, 0 when it is not listed.
int Listed(int h, int k, int l) {
    const int code = PackReflectionCode(1, 1, h, k, l);
    for (int r = 0; r < Listed(); ++r)
        if (reflectionList().reflectionCode[r] == code) return r + 1;
    return 0;
}

bool Covers(int point, int r) {
    const int w = Window(point);
    return w != 8000 && w % 8000 <= r && r <= w / 8000;
}

}  // namespace

// Silicon's 440 reflection lies at 106.71 degrees, past the range end: with
// a FWHM of 0.1 the range extension (4 widths) ends at 106.5, with 0.2 at
// 106.9. Refined from a = 5.4309 and W = 0.01 to a = 5.4363 and W = 0.04,
// the windows, the reflections within the extension and their intensity
// factors are those the generation gives the refined values; back at the
// start values they are those of the start again, and a change within half
// a point moves nothing. A calculation, or a refinement of one cycle,
// generates nothing past the extension.
TEST(Assignment, WindowsFollowTheRefinedWidthsAndPositions) {
    ListingCapture listing;
    StartSilicon(5.4363f, 0.04f);
    int error = 0;
    AssignReflections(error);
    ASSERT_EQ(error, 0);
    const std::vector<int> refinedWindows = Windows();
    const int refinedCount = Listed();
    ASSERT_GT(Listed(0, 4, 4), 0);
    const auto refinedSlots = phaseStructure().phaseValue[0];
    std::vector<std::int32_t> refinedCodes;
    std::vector<float> refinedIntensities;
    for (int r = 0; r < refinedCount; ++r) {
        refinedCodes.push_back(reflectionList().reflectionCode[r]);
        refinedIntensities.push_back(reflectionList().reflectionData[r][REFLECTION_INTENSITY]);
    }

    StartSilicon(5.4309f, 0.01f);
    AssignReflections(error);
    ASSERT_EQ(error, 0);
    const std::vector<int> startWindows = Windows();
    const int start440 = Listed(0, 4, 4);
    ASSERT_GT(start440, 0);   // in the list, without a window
    for (int i = 1; i <= patternArrays().pointCount; ++i) EXPECT_FALSE(Covers(i, start440)) << i;
    const size_t listed = listing.Lines().size();

    phaseStructure().phaseValue[0] = refinedSlots;
    EXPECT_TRUE(FollowReflectionWindows(1));
    EXPECT_EQ(Windows(), refinedWindows);
    for (int r = 0; r < refinedCount; ++r) {
        ASSERT_EQ(reflectionList().reflectionCode[r], refinedCodes[r]) << r;
        EXPECT_NEAR(reflectionList().reflectionData[r][REFLECTION_INTENSITY], refinedIntensities[r],
                    2e-5f * refinedIntensities[r])
            << r;
    }
    EXPECT_TRUE(Covers(LastMeasured(), Listed(0, 4, 4)));
    EXPECT_FALSE(FollowReflectionWindows(2));

    phaseStructure().phaseValue[0][PHASE_U + 2] = 0.01f;
    phaseStructure().phaseValue[0][PHASE_METRIC_FIRST] = phaseStructure().phaseValue[0][PHASE_METRIC_FIRST + 1] =
        phaseStructure().phaseValue[0][PHASE_METRIC_FIRST + 2] = 1.f / (5.4309f * 5.4309f);
    EXPECT_TRUE(FollowReflectionWindows(3));
    EXPECT_EQ(Windows(), startWindows);
    EXPECT_EQ(Listed(0, 4, 4), start440);
    phaseStructure().phaseValue[0][PHASE_U + 2] = 0.01001f;   // the widest window's ends move 0.26 points
    EXPECT_FALSE(FollowReflectionWindows(4));
    EXPECT_EQ(Windows(), startWindows);
    EXPECT_EQ(listing.Lines().size(), listed);   // nothing to say

    for (int cycles : {0, 1}) {
        StartSilicon(5.4309f, 0.01f, cycles);
        AssignReflections(error);
        EXPECT_EQ(Listed(0, 4, 4), 0) << cycles;
    }
    StartSilicon(5.4309f, 0.01f);
    engineJob().jobType = 3;
    AssignReflections(error);
    EXPECT_GT(Listed(0, 4, 4), 0);
}

// A point that would lie in the windows of more than 1024 reflections as the
// widths grow (a P 1 cell of 20 Angstrom from 40 to 50 degrees, peak base 10,
// about 120 reflections a degree): the windows stay as they were, the
// listing and the log say so once, and windows that fit again follow. Peaks
// that reach past the reflections generated for the run say so once.
TEST(Assignment, WindowsKeptWhereTheyWouldPassTheBoundOrTheReflectionsGenerated) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
    ListingCapture listing;
    StartCubic("P 1", 20.f, 0.0004f, 40.f, 50.f, 10.f, 10);
    int error = 0;
    AssignReflections(error);
    ASSERT_EQ(error, 0);
    const std::vector<int> start = Windows();
    const size_t logged = kit.LogLines().size(), listed = listing.Lines().size();

    float& w = phaseStructure().phaseValue[0][PHASE_U + 2];
    w = 0.25f;   // a FWHM of 0.5: 10 degrees of reflections in a window
    EXPECT_FALSE(FollowReflectionWindows(3));
    EXPECT_FALSE(FollowReflectionWindows(4));
    EXPECT_EQ(Windows(), start);
    const std::string kept =
        " Reflection windows kept as they were: the peaks after cycle   3 would put more than 1024 reflections in"
        " the window of a point";
    const std::string reach = " The peaks of phase  1 after cycle   3 reach past  50.400 degrees, beyond the reflections"
                              " generated for this run: Update and Run again to take in those past it";
    const std::vector<std::string> said{reach, kept}, lines = listing.Lines(), log = kit.LogLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + long(listed), lines.end()), said);
    EXPECT_EQ(std::vector<std::string>(log.begin() + long(logged), log.end()), said);

    w = 0.0009f;
    EXPECT_TRUE(FollowReflectionWindows(5));
    EXPECT_NE(Windows(), start);
    EXPECT_EQ(listing.Lines().size(), listed + 2);
}

// ---- the window of every profile holds the profile it calculates ----

namespace {

// The width terms of one run of NaCl (F m -3 m) from 20 to 100 degrees, peak
// base 8, refined in 10 cycles: W of the Gaussian width, X of the Lorentzian
// width of the Voigt profiles (the mixing of the others) and the
// transparency asymmetry T; the asymmetry (profiles 4 and 5), the axial
// ratios (7) and W and the mixing of the right side (6; 0: the left's).
struct Widths {
    float a = 5.64f, w = 0.006f, x = 1.0f, transparency = 0.f;
    float asymmetry = 0.f, ratio1 = 0.f, ratio2 = 0.f, rightW = 0.f, rightX = 0.f;
};

void StartNaCl(int profile, const Widths& v) {
    RunSetup run;
    run.jobType = 1;
    run.profileFunction = profile;
    run.rangeStart = 20.f;
    run.rangeStep = 0.02f;
    run.rangeEnd = 100.f;
    run.peakBase = 8.f;
    StartRun(run);
    engineJob().maxCycles = 10;
    auto& global = globalParameters().globalValue;
    global[GLOBAL_TRANSPARENCY_ASYMMETRY] = v.transparency;
    global[GLOBAL_AXIAL_RATIO_1] = v.ratio1;
    global[GLOBAL_AXIAL_RATIO_2] = v.ratio2;
    PhaseSetup phase;
    phase.symbol = "F m -3 m";
    phase.cell = {v.a, v.a, v.a, 90.f, 90.f, 90.f};
    phase.uvw = {0.f, 0.f, v.w};
    phase.shape = {v.x, 0.f, 0.f};
    phase.rightUvw = {0.f, 0.f, v.rightW > 0.f ? v.rightW : v.w};
    phase.rightShape = {v.rightX > 0.f ? v.rightX : v.x, 0.f, 0.f};
    int number = 0;
    ASSERT_EQ(AddPhase(phase, number), 0);
    phaseStructure().phaseValue[0][PHASE_ASYMMETRY] = v.asymmetry;
    int error = 0;
    AssignReflections(error);
    ASSERT_EQ(error, 0);
}

// The measured points whose window holds the reflection at list number r.
std::vector<int> PointsOf(int r) {
    std::vector<int> points;
    for (int i = 1; i <= LastMeasured(); ++i)
        if (Covers(i, r)) points.push_back(i);
    return points;
}

}  // namespace

// Profile function 9 calculates a Voigt profile whose Gaussian width grows
// with the distance from the peak on one side (below it for a transparency
// asymmetry T > 0). With T = 0 it is profile 3, and its windows and range
// extension are profile 3's to the bit (profile 3's ignore T). With T its
// windows take the wider of its Gaussian and Lorentzian widths, whatever T
// (its size or its sign): with a Lorentzian FWHM of 1.0 to 1.6 degrees and a
// Gaussian one of 0.08 a window spans 15 degrees or more (peak base 8 on
// either side), not 1.2 (the Gaussian width alone).
TEST(Assignment, ProfileNineWindowsHoldItsLorentzianWidthAndDoNotMoveWithItsAsymmetry) {
    ListingCapture listing;
    StartNaCl(3, {});
    const std::vector<int> voigt = Windows();
    const float voigtEnd = instrumentSettings().rangeEnd;
    std::vector<float> voigtWidths;
    for (int r = 0; r < Listed(); ++r) voigtWidths.push_back(reflectionList().reflectionData[r][REFLECTION_WIDTH]);

    StartNaCl(3, {.transparency = 0.05f});
    EXPECT_EQ(Windows(), voigt);
    StartNaCl(9, {});
    EXPECT_EQ(Windows(), voigt);
    EXPECT_EQ(instrumentSettings().rangeEnd, voigtEnd);
    ASSERT_EQ(Listed(), static_cast<int>(voigtWidths.size()));
    for (int r = 0; r < Listed(); ++r)
        EXPECT_EQ(reflectionList().reflectionData[r][REFLECTION_WIDTH], voigtWidths[r]) << r;

    StartNaCl(9, {.transparency = 0.002f});
    const std::vector<int> asymmetric = Windows();
    const int r200 = Listed(0, 0, 2);
    ASSERT_GT(r200, 0);
    const std::vector<int> points = PointsOf(r200);
    ASSERT_FALSE(points.empty());
    EXPECT_GT((points.back() - points.front()) * 0.02f, 15.f);
    for (int r = 0; r < Listed(); ++r) {
        const float position = reflectionList().reflectionData[r][REFLECTION_POSITION];
        const double t = std::tan(position * M_PI / 360.0);
        const double gauss = std::sqrt(0.006), lorentz = std::sqrt(1 + t * t);   // U = V = 0, X = 1
        EXPECT_NEAR(reflectionList().reflectionData[r][REFLECTION_WIDTH], std::max(gauss, lorentz), 1e-5) << r;
    }
    for (float transparency : {-0.002f, 0.05f, -0.6f}) {
        StartNaCl(9, {.transparency = transparency});
        EXPECT_EQ(Windows(), asymmetric) << transparency;
    }
}

// Every profile's window holds the profile it calculates as far as the peak
// base reaches: at the first point outside a reflection's window on either
// side, the profile is no higher than a pseudo-Voigt of unit area with the
// mixing and width of that side at peak-base widths from its centre (twice
// that for the split profile, whose halves are scaled to meet at the peak),
// or at half of them where the profile reaches beyond its width (each of
// its terms, or rays, is held to at least half the peak base).
// The asymmetric pseudo-Voigt and Voigt (4, 5) with an asymmetry of 0.30,
// whose last term lies A cot(2 theta) below the peak; the split profile (6)
// with a right side three times wider and Lorentzian; the axial divergence
// (7) with ratios 0.08 and 0.04 on peaks of FWHM 0.03, which reach 2 phi_min
// below the peak; each drawn at three cells.
TEST(Assignment, EveryProfileWindowHoldsItsProfileToThePeakBase) {
    ListingCapture listing;
    std::mt19937 random(71);
    auto draw = [&random](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    struct Case {
        int profile;
        Widths widths;
    } cases[] = {
        {4, {.w = 0.0009f, .x = 0.5f, .asymmetry = 0.30f}},
        {4, {.w = 0.0009f, .x = 0.5f, .asymmetry = -0.30f}},
        {5, {.w = 0.0009f, .x = 0.02f, .asymmetry = 0.30f}},
        {6, {.w = 0.0016f, .x = 0.3f, .rightW = 0.0144f, .rightX = 0.9f}},
        {7, {.w = 0.0009f, .x = 0.5f, .ratio1 = 0.08f, .ratio2 = 0.04f}},
        {1, {.w = 0.0009f, .x = 0.5f}},
    };
    const float base = 8.f;
    for (const Case& c : cases)
        for (int n = 0; n < 3; ++n) {
            Widths v = c.widths;
            v.a = draw(5.5f, 5.8f);
            StartNaCl(c.profile, v);
            const PatternArrays& pattern = patternArrays();
            for (int r = 1; r <= Listed(); ++r) {
                const auto& row = reflectionList().reflectionData[r - 1];
                const float position = row[REFLECTION_POSITION];
                int first = 0, last = 0;
                for (int i = 1; i <= LastMeasured(); ++i)
                    if (Covers(i, r)) {
                        if (first == 0) first = i;
                        last = i;
                    }
                if (first <= 1 || last >= LastMeasured()) continue;
                for (int outside : {first - 1, last + 1}) {
                    const float twoTheta = pattern.twoTheta[outside - 1];
                    const bool right = twoTheta > position;
                    // The Voigt profile (5) calculates with its Gaussian width
                    // and Lorentzian coefficient; its window width is the Voigt
                    // FWHM, and a Lorentzian of that FWHM bounds its tail.
                    const bool voigt = c.profile == 5;
                    ProfileWork& work = profileWork();
                    work.profileWidth = voigt ? std::sqrt(v.w) : row[REFLECTION_WIDTH];
                    work.profileWidthRight = row[REFLECTION_WIDTH_RIGHT];
                    work.profileMixing = voigt ? v.x : row[REFLECTION_MIXING];
                    work.profileMixingRight = row[REFLECTION_MIXING_RIGHT];
                    work.profileTanTheta = std::tan(position * float(M_PI) / 360.f);
                    work.profileAsymmetry = v.asymmetry;
                    work.axialRatio1 = v.ratio1;
                    work.axialRatio2 = v.ratio2;
                    work.axialRuleRange = RANGE_OF_THE_RATIOS;
                    int error = 0;
                    const float value = EvaluateProfile(c.profile, twoTheta, position, 1.f, 1.f, error);
                    ASSERT_EQ(error, 0);
                    const bool split = c.profile == 6 && right;
                    const double H = split ? row[REFLECTION_WIDTH_RIGHT] : row[REFLECTION_WIDTH];
                    const double eta = voigt ? 1.0 : split ? row[REFLECTION_MIXING_RIGHT] : row[REFLECTION_MIXING];
                    const bool beyond = c.profile == 4 || c.profile == 5 || c.profile == 7;
                    const double held = beyond ? base / 2 : base;
                    const double z = 2 * held;   // 2 d / H at the widths held
                    const double bound =
                        (eta * 0.63661977 / (1 + z * z) + (1 - eta) * 0.93943727 * std::exp(-std::log(16.0) * held * held)) / H;
                    EXPECT_LE(value, (c.profile == 6 ? 2 : 1) * bound * 1.0001)
                        << "profile " << c.profile << " draw " << n << " reflection " << r << " at " << position
                        << (right ? " above" : " below");
                }
            }
        }
}

// Drawn cells, widths and transparency asymmetries for every profile
// function: the windows a run's values give when the run starts from them
// (the generation's widths and range extension) are those the windows
// follow to when a run moves to them from other values, and the range
// extension the run follows with ends where the generation's ends.
TEST(Assignment, EveryProfileFollowsToTheWindowsItStartsWith) {
    ListingCapture listing;
    std::mt19937 random(67);
    auto draw = [&random](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (int profile = 1; profile <= 9; ++profile)
        for (int n = 0; n < 3; ++n) {
            const Widths start{draw(5.62f, 5.66f), draw(0.004f, 0.01f), draw(0.2f, 1.0f), draw(-0.01f, 0.01f)};
            const Widths end{draw(5.62f, 5.66f), draw(0.004f, 0.01f), draw(0.2f, 1.0f),
                             n == 0 ? 0.f : draw(-0.05f, 0.05f)};
            StartNaCl(profile, end);
            const std::vector<int> fresh = Windows();
            const float freshEnd = instrumentSettings().rangeEnd;
            const auto slots = phaseStructure().phaseValue[0];
            StartNaCl(profile, start);
            phaseStructure().phaseValue[0] = slots;
            globalParameters().globalValue[GLOBAL_TRANSPARENCY_ASYMMETRY] = end.transparency;
            FollowReflectionWindows(1, true);
            EXPECT_EQ(Windows(), fresh) << "profile " << profile << " draw " << n;
            EXPECT_NEAR(ExtendedRangeEnd(1), freshEnd, 1e-4f) << "profile " << profile << " draw " << n;
        }
}
