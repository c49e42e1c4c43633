// Test run for the final output: the engine blocks filled as after the last
// cycle of a small two-phase refinement, a headless log, a captured listing
// and the output files in a scratch directory.
//
// Range 10..20 in steps of 0.25 with the excluded regions 14-15 and
// 18-20.25, so the reported pattern ends at 17.75 (32 points). Phase 1 has
// scale 2.5 and phase 2 scale 5, so Icalc = F^2 c3 s / 0.25 is 10 F^2 c3 for
// phase 1 and 20 F^2 c3 for phase 2. The reflections, in two-theta order, and
// their intensities worked out by hand (Iobs = obs c3 s / (0.25 profile),
// sigma = sqrt(var) c3 s / (0.25 profile)):
//
//   phase w  hkl    pos    c3  F^2  obs var prof |  Icalc  Iobs sigma  taken
//   1     1  1 0 0  10.00  2   50   30  4   2    |  1000   300  20     yes (range start)
//   1     1  1 1 0  11.00  1   40   90  9   3    |   400   300  10     yes
//   1     2  1 1 0  11.03  0.5 40   12  1   1    |   200    60   5     yes (second wavelength)
//   2     1  1 0 0  12.00  1    5    0  0   0    |   100     0   0     yes (profile sum 0 -> 1e6)
//   1     1  1 1 1  14.50  1   10   10  1   1    |                     no (excluded 14-15)
//   1     1  2 0 0  15.00  1   20   -4  1   2    |   200   -20   5     yes (on the border)
//   2     1  0 0 2  16.00  1   10   20  1   2    |   200   200  10     yes
//   1     1  2 1 0  17.75  1   30   35  4   1    |   300   350  20     yes (reported end)
//   1     1  2 1 1  19.00  1   10   10  1   1    |                     no (beyond the end)
//
// Phase 1: n = 5, sum Iobs = 990, sum |diff| = 700+100+140+220+50 = 1210,
// Bragg R = 122.22. Phase 2: n = 2, sum Iobs = 200, sum |diff| = 100, R = 50.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/shell_state.hpp"
#include "engine/engine_state.hpp"
#include "engine/final_output.hpp"
#include "engine/reflections.hpp"
#include "engine_fixture.hpp"
#include "kit/headless.hpp"
#include "tests/test_files.hpp"

namespace korvane::engine::testing {

struct FixtureReflection {
    int phase, wavelength, h, k, l;
    float pos, c3, fSquared, obs, var, profile, angle;
};

inline const std::vector<FixtureReflection>& FixtureReflections() {
    static const std::vector<FixtureReflection> list = {
        {1, 1, 1, 0, 0, 10.00f, 2.0f, 50, 30, 4, 2, 0.5f},
        {1, 1, 1, 1, 0, 11.00f, 1.0f, 40, 90, 9, 3, 1.0f},
        {1, 2, 1, 1, 0, 11.03f, 0.5f, 40, 12, 1, 1, 1.0f},
        {2, 1, 1, 0, 0, 12.00f, 1.0f, 5, 0, 0, 0, 0.0f},
        {1, 1, 1, 1, 1, 14.50f, 1.0f, 10, 10, 1, 1, 0.0f},
        {1, 1, 2, 0, 0, 15.00f, 1.0f, 20, -4, 1, 2, 3.0f},
        {2, 1, 0, 0, 2, 16.00f, 1.0f, 10, 20, 1, 2, 2.0f},
        {1, 1, 2, 1, 0, 17.75f, 1.0f, 30, 35, 4, 1, 0.25f},
        {1, 1, 2, 1, 1, 19.00f, 1.0f, 10, 10, 1, 1, 0.0f},
    };
    return list;
}

using korvane::test::ReadLines;

class OutputRun : public ::testing::Test {
protected:
    std::filesystem::path dir;
    kit::HeadlessBackend* kit = nullptr;
    std::optional<ListingCapture> listing;
    int parameterSlot = 0;

    void SetUp() override {
        dir = korvane::test::MakeScratchDirectory("korvane-output-");
        kit = &kit::InstallHeadless();
        shellState().logWindow = kit->OpenTextWindow({}, 10);
        listing.reset();
        listing.emplace();

        ResetEngine();
        instrumentSettings().crystallinityLimits = {};
        EngineFiles& files = engineFiles();
        files.fourierFileName = File("run.fou");
        files.summaryFileName = File("run.sum");
        files.temporaryFileName = File("par.tmp");
        ASSERT_EQ(OpenFileOnFreeUnit(parameterSlot, files.temporaryFileName, "unknown"), 1);
        files.parameterFileSlot = parameterSlot;
        WriteSlotLine(parameterSlot, "TITL      Two phases");
        WriteSlotLine(parameterSlot, "SCAL       0.25000E+01     0.000");

        EngineJob& job = engineJob();
        job.jobType = 1;
        job.profileFunction = 1;
        job.phaseCount = 2;
        job.printControl = 25;
        job.correlationLimit = 90;
        job.refinedCount = 3;
        job.weightingScheme = 0;
        job.excludedRegionCount = 2;

        InstrumentSettings& s = instrumentSettings();
        s.rangeStart = 10.f;
        s.rangeStep = 0.25f;
        s.rangeEnd = 20.f;
        s.wavelength = {1.5406f, 1.5444f};
        s.excludedFrom[0] = 14.f;
        s.excludedTo[0] = 15.f;
        s.excludedFrom[1] = 18.f;
        s.excludedTo[1] = 20.25f;

        PhaseStructure& ph = phaseStructure();
        ph.phaseValue[0][PHASE_SCALE] = 2.5f;
        ph.phaseValue[1][PHASE_SCALE] = 5.f;
        ph.phaseTitle[0] = "Corundum";
        ph.phaseTitle[1] = "Quartz";

        ReflectionList& list = reflectionList();
        int r = 0;
        for (const FixtureReflection& f : FixtureReflections()) {
            list.reflectionCode[r] = PackReflectionCode(f.phase, f.wavelength, f.h, f.k, f.l);
            list.reflectionData[r][REFLECTION_WIDTH] = 0.2f;
            list.reflectionData[r][REFLECTION_POSITION] = f.pos;
            list.reflectionData[r][REFLECTION_INTENSITY] = f.c3;
            list.reflectionData[r][REFLECTION_MIXING] = 0.5f;
            list.reflectionFSquared[r] = f.fSquared;
            list.reflectionObsSum[r] = f.obs;
            list.reflectionVarSum[r] = f.var;
            list.reflectionProfileSum[r] = f.profile;
            list.reflectionPhaseAngle[r] = f.angle;
            ++list.phaseReflectionCount[f.phase - 1];
            ++r;
        }

        // Points: yObs 100 + i, background 10, phase intensities 5 and 3,
        // weight 0.5 (variance 2).
        PatternArrays& points = patternArrays();
        for (int i = 0; i < 40; ++i) {
            points.yObs[i] = 100.f + static_cast<float>(i + 1);
            points.backgroundCalc[i] = 10.f;
            points.phaseIntensity[i][0] = 5.f;
            points.phaseIntensity[i][1] = 3.f;
            points.weight[i] = 0.5f;
        }
        points.dataStart = 9.5f;
        points.dataEnd = 20.5f;
        points.dataStep = 0.25f;
    }

    void TearDown() override {
        if (IsSlotOpen(parameterSlot))
            CloseSlot(parameterSlot);
        engineFiles().parameterFileSlot = 0;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string File(const std::string& name) const { return (dir / name).string(); }

    // Runs the final output and closes the parameter file as the driver does.
    int Run() {
        int error = -1;
        WriteFinalOutput(error);
        CloseSlot(parameterSlot);
        return error;
    }

    std::vector<std::string> ParameterLines() const { return ReadLines(File("par.tmp")); }
    const std::vector<std::string>& LogLines() const { return kit->LogLines(); }
};

}  // namespace korvane::engine::testing
