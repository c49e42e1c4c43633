// The Fourier reflection file read back through the reflection-line reader,
// the caps of its intensities, the point marks, and the pattern summary lines.
#include "engine/summary_files.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/record_fields.hpp"
#include "output_fixture.hpp"
#include "reference_data.hpp"

namespace korvane::engine::testing {
namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line == text)
            return true;
    return false;
}

// The reals of a summary line (2theta, then 12-column fields up to the marks).
std::vector<double> SummaryReals(const std::string& line, int realColumns) {
    std::vector<double> values;
    values.push_back(std::stod(line.substr(0, 7)));
    for (int c = 0; c < realColumns; ++c)
        values.push_back(std::stod(line.substr(7 + 12 * c, 12)));
    return values;
}

TEST_F(OutputRun, FourierFileReadsBackTheReflectionsTaken) {
    ASSERT_EQ(Run(), 0);
    // Reference: make_final_output_reference.py, from the hand-worked
    // intensities of output_fixture.hpp. The second-wavelength reflection,
    // the excluded one and the one beyond the reported end are absent; the
    // negative Iobs of 200 gives 0 for Fobs^2 and its e.s.d. term.
    const auto reference = ReadReference("final_output_reference.txt", "fourier");
    ASSERT_EQ(reference.size(), 6u);
    for (const std::string& line : ReadLines(File("run.fou")))
        EXPECT_EQ(line.size(), 100u) << line;

    int slot = 0;
    ASSERT_EQ(OpenFileOnFreeUnit(slot, File("run.fou"), "old"), 1);
    SlotGuard guard(slot);
    const std::array<double, 7> tolerance = {0.05, 0.05, 5e-6, 0.05, 5e-6, 5e-6, 5e-5};
    std::array<int, 4> integers{};
    std::array<float, 7> reals{};
    std::array<float, 7> lastReals{};
    for (const ReferenceLine& expected : reference) {
        ReadReflectionLine(slot, integers, reals);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(integers[i], static_cast<int>(expected.left[i])) << i;
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(reals[i], expected.right[i], tolerance[i])
                << expected.left[0] << expected.left[1] << expected.left[2] << " real " << i + 1;
        lastReals = reals;
    }
    // The end line repeats the last reflection line behind 999.
    ReadReflectionLine(slot, integers, reals);
    EXPECT_EQ(integers, (std::array<int, 4>{999, 0, 2, 2}));
    EXPECT_EQ(reals, lastReals);
    EXPECT_EQ(ReadLines(File("run.fou")).size(), 7u);
}

TEST_F(OutputRun, FourierIntensitiesAreCapped) {
    reflectionList().reflectionData[0][REFLECTION_INTENSITY] = 2e8f;
    ReflectionIntensity in;
    in.calculated = 3e17f;   // Fcalc^2 1.5e9
    in.observed = 2.5e17f;   // Fobs^2 1.25e9
    in.sigma = 0.f;
    const FourierLine line = MakeFourierLine(0, 1, in);
    EXPECT_EQ(line.reals[0], 1e9f);
    EXPECT_EQ(line.reals[3], 1e9f);
    EXPECT_EQ(line.reals[5], 1e8f);
    const auto out = listing->Lines();
    EXPECT_TRUE(Contains(out, " Observed intensty too high for output"));
    EXPECT_TRUE(Contains(out, " Calculated intensty too high for output"));
    EXPECT_TRUE(Contains(LogLines(), "Observed intensty too high for output"));
    EXPECT_TRUE(Contains(LogLines(), "Calculated intensty too high for output"));

    // Below the caps nothing is said.
    in.calculated = 1e3f;
    in.observed = 1e3f;
    const size_t before = listing->Lines().size();
    MakeFourierLine(0, 1, in);
    EXPECT_EQ(listing->Lines().size(), before);
}

TEST(SummaryMarks, TicksAndTheirSplit) {
    AllocatePointArrays();
    ZeroEngineData();
    instrumentSettings().rangeStart = 10.f;
    instrumentSettings().rangeStep = 0.25f;
    OutputFrame frame;
    frame.tickCodes.assign(10, 0);

    struct Mark { int phase; float pos; float corr; int point; };   // point 0: none
    const Mark marks[] = {
        {1, 10.15f, 0.1f, 2},     // (10.15 - 10 + 0.1) / 0.25 = 1
        {1, 10.125f, 0.f, 2},     // a half rounds away from zero; still one mark
        {3, 10.25f, 0.f, 2},      // phases 1 and 3 on one point
        {2, 10.5f, 0.f, 3},
        {2, 9.8f, 0.f, 0},        // below the first point: dropped
        {1, 12.5f, 0.f, 0},       // beyond point 10: dropped
    };
    for (const Mark& m : marks) {
        frame.angleCorrection = m.corr;
        MarkReflectionPoint(frame, m.phase, m.pos);
    }
    EXPECT_EQ(frame.tickCodes, (std::vector<int>{0, 101, 10, 0, 0, 0, 0, 0, 0, 0}));

    struct Split { int tick, phases; std::vector<int> marks; };
    const Split splits[] = {
        {1, 1, {1}},
        {0, 1, {0}},
        {101, 3, {1, 0, 1}},
        {10, 2, {0, 1}},
        {1000000001, 10, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Split& s : splits)
        EXPECT_EQ(SplitTickCode(s.tick, s.phases), s.marks) << s.tick;
}

TEST_F(OutputRun, SummaryLinesOfTheReportedPoints) {
    patternArrays().weight[4] = 0.f;   // variance floored at 1 / 1.1e-7
    engineJob().weightingScheme = 2;
    ASSERT_EQ(Run(), 0);
    const std::vector<std::string> lines = ReadLines(File("run.sum"));
    ASSERT_EQ(lines.size(), 32u);   // 10.00 to 17.75
    // 2theta, yObs, yCalc, background, the two phases, variance, two marks.
    EXPECT_EQ(lines[0], " 10.000       101.0        18.0        10.0         5.0         3.0         2.0 1 0");
    EXPECT_EQ(lines[8], " 12.000       109.0        18.0        10.0         5.0         3.0         2.0 0 1");
    EXPECT_EQ(lines[15], " 13.750       116.0        18.0        10.0         5.0         3.0         2.0 0 0");
    // Inside the region 14-15 (widened by half a step): yObs and yCalc 0,
    // background and phases kept.
    EXPECT_EQ(lines[16], " 14.000         0.0         0.0        10.0         5.0         3.0         2.0 0 0");
    EXPECT_EQ(lines[20], " 15.000         0.0         0.0        10.0         5.0         3.0         2.0 1 0");
    EXPECT_EQ(lines[21], " 15.250       122.0        18.0        10.0         5.0         3.0         2.0 0 0");
    EXPECT_EQ(lines[31], " 17.750       132.0        18.0        10.0         5.0         3.0         2.0 1 0");
    EXPECT_NEAR(SummaryReals(lines[4], 6)[6], 1.0 / 1.1e-7, 1.0);
    EXPECT_EQ(patternArrays().yObs[16], 0.f);   // kept in the array
    EXPECT_EQ(patternArrays().yObs[15], 116.f);
}

TEST_F(OutputRun, SummaryColumnsFollowPhasesAndWeighting) {
    struct Case { int phases, weighting; size_t width; };
    const Case cases[] = {
        {1, 0, 45}, {1, 1, 45}, {1, 2, 57}, {2, 0, 71}, {2, 2, 83}, {10, 0, 183}, {10, 2, 195},
    };
    for (const Case& c : cases) {
        engineJob().phaseCount = c.phases;
        engineJob().weightingScheme = c.weighting;
        int error = -1;
        WritePatternSummary(StartFinalOutput(), error);
        EXPECT_EQ(error, 0);
        const std::vector<std::string> lines = ReadLines(File("run.sum"));
        ASSERT_EQ(lines.size(), 32u) << c.phases << " " << c.weighting;
        for (const std::string& line : lines)
            EXPECT_EQ(line.size(), c.width) << c.phases << " " << c.weighting << ": " << line;
    }
}

TEST_F(OutputRun, SummaryOfAPatternCalculation) {
    // Without observed data yObs takes yCalc outside the inner excluded region.
    engineJob().jobType = 3;
    for (int i = 0; i < 40; ++i) patternArrays().yObs[i] = 0.f;
    // A calculated intensity and an observed count too high for the file.
    patternArrays().phaseIntensity[2][0] = 2e10f;
    patternArrays().yObs[3] = 3e10f;
    ASSERT_EQ(Run(), 0);
    const std::vector<std::string> lines = ReadLines(File("run.sum"));
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[1], " 10.250        18.0        18.0        10.0         5.0         3.0 0 0");
    EXPECT_EQ(lines[17], " 14.250         0.0         0.0        10.0         5.0         3.0 0 0");
    EXPECT_EQ(patternArrays().yObs[1], 18.f);
    EXPECT_EQ(patternArrays().yObs[17], 0.f);
    // Point 3: yCalc 2e10 + 13 is written as 9.9e9, and yObs = yCalc (before
    // the cap) stays above 1e10 and becomes 9.9e9 as well. Point 4: yObs 3e10.
    const auto third = SummaryReals(lines[2], 2);
    EXPECT_NEAR(third[1], 9.9e9, 1e3);
    EXPECT_NEAR(third[2], 9.9e9, 1e3);
    EXPECT_NEAR(SummaryReals(lines[3], 1)[1], 9.9e9, 1e3);
    EXPECT_EQ(patternArrays().yObs[3], 9.9e9f);
    const std::string message = "Calculated or observed intensty too high for output file";
    EXPECT_TRUE(Contains(listing->Lines(), " " + message));
    EXPECT_TRUE(Contains(LogLines(), message));
}

}  // namespace
}  // namespace korvane::engine::testing
