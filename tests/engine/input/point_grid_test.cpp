// The measured-pattern hand-off: calculation grids, range checks, calibration
// and range selection, binning, weights, the grid extension, the pattern line
// and the starting background.
#include "engine/input/point_grid.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/input/engine_input.hpp"
#include "engine/engine_state.hpp"
#include "engine/formats/pattern_reader.hpp"
#include "engine_fixture.hpp"
#include "kit/headless.hpp"
#include "pattern_files.hpp"
#include "run_support.hpp"

namespace korvane::engine {
namespace {

const std::string kData = std::string(KORVANE_TEST_DATA) + "/data/";

class PointGrid : public ::testing::Test {
protected:
    void SetUp() override {
        kit_ = &kit::InstallHeadless();
        testing::ResetEngineForPattern();
        inputStepValues() = InputStepValues{};
        engineJob().backgroundType = 0;
    }

    static void SetRange(float start, float step, float end) {
        InstrumentSettings& s = instrumentSettings();
        s.rangeStart = start;
        s.rangeStep = step;
        s.rangeEnd = end;
    }

    // A measured pattern as a reader leaves it: point i (1-based) has count
    // i, variance 4 and background 2i.
    static void FillPattern(int n) {
        PatternArrays& p = patternArrays();
        p.pointCount = n;
        for (int i = 0; i < n; ++i) {
            p.yObs[i] = static_cast<float>(i + 1);
            p.weight[i] = 4.f;
            p.backgroundObs[i] = 2.f * static_cast<float>(i + 1);
        }
    }

    static int Lay(float scanStart, float scanStep) {
        int error = 0;
        LayPointGrid(true, scanStart, scanStep, error);
        return error;
    }

    kit::HeadlessBackend* kit_ = nullptr;
    testing::ListingCapture listing_;
    testing::ScratchDirectory scratch_;
};

TEST_F(PointGrid, CalculationWithoutDataOverTheRange) {
    engineJob().jobType = 3;
    SetRange(10.f, 0.02f, 100.f);
    inputStepValues().noDataFlag = 1;
    int error = 0;
    BuildPointGrid(error);
    ASSERT_EQ(error, 0);
    // 4501 positions; the first lies one step above the range start.
    const PatternArrays& p = patternArrays();
    ASSERT_EQ(p.pointCount, 4500);
    EXPECT_FLOAT_EQ(p.twoTheta[0], 10.02f);
    EXPECT_FLOAT_EQ(p.twoTheta[4499], 100.f);
    EXPECT_NEAR(p.pointWidth[0], 0.02f, 1e-5);
    EXPECT_EQ(p.weight[0], 1.f);
    EXPECT_EQ(listing_.Lines(), (std::vector<std::string>{
                                    "", " STARTING RAW DATA INPUT", "", " ENDING RAW DATA INPUT", "",
                                    " PATTERN FROM 10.0200 TO 100.0000 0.02000 DEGREES"}));
    // The extension runs to point 5400 and no further.
    EXPECT_NEAR(p.twoTheta[5399], 118.f, 0.01);
    EXPECT_NEAR(p.pointWidth[5399], 0.02f, 1e-5);
    EXPECT_EQ(p.twoTheta[5400], 0.f);
    EXPECT_EQ(p.yObs[4500], 0.f);
    const InstrumentSettings& s = instrumentSettings();
    EXPECT_FLOAT_EQ(s.rangeStart, 10.02f);
    EXPECT_FLOAT_EQ(s.rangeEnd, 100.f);
    EXPECT_NEAR(s.rangeStep, 0.02f, 1e-6);
}

TEST_F(PointGrid, CalculationGridsThatCannotBeLaidOut) {
    struct Case { float start, step, end; std::string_view line; } cases[] = {
        {10.f, 0.f, 100.f, kBadCalculationStep},
        {10.f, -0.02f, 100.f, kBadCalculationStep},
        {0.f, 0.02f, 500.f, kTooManyCalculationPoints},   // 25001 positions
        {10.f, 0.02f, 10.02f, kTooFewPoints},             // one point inside the range
        {10.f, 0.02f, 9.f, kTooFewPoints},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        engineJob().jobType = 4;
        SetRange(c.start, c.step, c.end);
        inputStepValues().noDataFlag = 1;
        int error = 0;
        BuildPointGrid(error);
        EXPECT_EQ(error, 1) << c.line;
        EXPECT_EQ(listing.Lines().back(), c.line);
    }
}

TEST_F(PointGrid, ExtensionStopsAtTheGridLimit) {
    engineJob().jobType = 3;
    SetRange(10.f, 0.01f, 209.89f);   // 19990 positions, the most a calculation may have
    inputStepValues().noDataFlag = 1;
    int error = 0;
    BuildPointGrid(error);
    ASSERT_EQ(error, 0);
    const PatternArrays& p = patternArrays();
    EXPECT_EQ(p.pointCount, 19989);
    EXPECT_GT(p.twoTheta[MAX_GRID_POINTS - 1], p.twoTheta[19988]);
    EXPECT_EQ(p.twoTheta[MAX_GRID_POINTS], 0.f);
}

TEST_F(PointGrid, RangeBeyondBothEndsOfTheScanIsReset) {
    std::vector<int> counts;
    for (int i = 1; i <= 101; ++i)
        counts.push_back(i);
    engineFiles().rawDataFileName =
        scratch_.Write("scan.gdf", testing::GdfText("5", "7", "0.02", testing::CountLines(counts)));
    engineJob().jobType = 1;
    engineJob().weightingScheme = 1;
    SetRange(3.f, 0.02f, 120.f);
    int error = 0;
    BuildPointGrid(error);
    ASSERT_EQ(error, 0);
    const std::vector<std::string> lines = listing_.Lines();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "", " STARTING RAW DATA INPUT", "", " ENDING RAW DATA INPUT",
                         " Pattern start .gt. refinement start. Reset",
                         " Pattern end .lt. refinement end. Reset", "",
                         " PATTERN FROM  5.0000 TO   7.0000 0.02000 DEGREES"}));
    // Scan points 1 to 101 at 5 + 0.02 (i - 1): every count stays.
    const PatternArrays& p = patternArrays();
    ASSERT_EQ(p.pointCount, 101);
    EXPECT_EQ(p.yObs[0], 1.f);
    EXPECT_FLOAT_EQ(p.twoTheta[0], 5.f);
    EXPECT_EQ(p.yObs[100], 101.f);
    EXPECT_FLOAT_EQ(p.weight[100], 1.f / 101.f);
    EXPECT_FLOAT_EQ(p.twoTheta[100], 7.f);
}

TEST_F(PointGrid, WeightsAndBackgroundFilesReachTheEngine) {
    EngineFiles& files = engineFiles();
    files.rawDataFileName = kData + "pattern_main.gdf";
    files.weightFileName = kData + "pattern_weights.gdf";
    files.backgroundFileName = kData + "pattern_background.gdf";
    files.backgroundFileSlot = 12;
    engineJob().jobType = 2;
    engineJob().weightingScheme = 2;
    GlobalParameters& g = globalParameters();
    g.globalValue[GLOBAL_BACKGROUND_FIRST + 1] = 5.f;   // the constant term
    g.globalValue[GLOBAL_BACKGROUND_SCALE] = 0.5f;
    SetRange(10.f, 0.02f, 10.09f);
    int error = 0;
    BuildPointGrid(error);
    ASSERT_EQ(error, 0);
    // The background file's scan (10.02, 0.02) places point i at
    // 10.02 + 0.02 (i - 1); the five weights end the pattern at 10.10.
    const PatternArrays& p = patternArrays();
    ASSERT_EQ(p.pointCount, 4);
    const float counts[] = {100, 400, 0, 2500};
    const float weights[] = {1.f / 110, 1.f / 390, 0.1f, 1.f / 2400};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.yObs[i], counts[i]);
        EXPECT_FLOAT_EQ(p.weight[i], weights[i]);
        EXPECT_EQ(p.backgroundObs[i], 20.f * (i + 1));
        EXPECT_FLOAT_EQ(p.backgroundCalc[i], 5.f + 10.f * (i + 1));
        EXPECT_FLOAT_EQ(p.twoTheta[i], 10.02f + 0.02f * i);
    }
    EXPECT_EQ(engineJob().weightingScheme, 2);
    EXPECT_TRUE(listing_.Contains(" Pattern start .gt. refinement start. Reset"));
}

TEST_F(PointGrid, AutoDivergencePatternReachesTheEngine) {
    // As a format with the correction leaves the pattern: counts and
    // variances corrected from the scan start and step.
    FillPattern(10);
    PatternArrays& p = patternArrays();
    for (int i = 0; i < 10; ++i)
        p.yObs[i] = p.weight[i] = 100.f;
    ApplyAutoDivergence(20.f, 0.5f, true, false);
    SetRange(20.f, 0.5f, 30.f);
    ASSERT_EQ(Lay(20.f, 0.5f), 0);
    ASSERT_EQ(p.pointCount, 10);   // point i at 20 + 0.5 (i - 1)
    for (int k = 0; k < 10; ++k) {
        const float f = AutoDivergenceFactor(20.f + 0.5f * k);
        EXPECT_FLOAT_EQ(p.yObs[k], 100.f * f);
        EXPECT_FLOAT_EQ(p.weight[k], 1.f / (100.f * f * f * f));
    }
}

TEST_F(PointGrid, BinningAveragesOnlyThePointsThatExist) {
    FillPattern(1010);
    SetRange(10.f, 0.02f, 30.f);   // keeps scan points 1 to 1001
    inputStepValues().binningFactor = 2;
    ASSERT_EQ(Lay(10.f, 0.02f), 0);
    const PatternArrays& p = patternArrays();
    ASSERT_EQ(p.pointCount, 501);
    // Group 2 holds points 3 and 4 (at 10.04 and 10.06).
    EXPECT_FLOAT_EQ(p.yObs[1], 3.5f);
    EXPECT_FLOAT_EQ(p.weight[1], 0.5f);             // variance (4 + 4) / 2^2
    EXPECT_FLOAT_EQ(p.backgroundObs[1], 7.f);
    EXPECT_NEAR(p.pointWidth[1], 0.04f, 1e-5);
    EXPECT_NEAR(p.twoTheta[1], 10.05f, 1e-4);
    // The last group is point 1001 alone.
    EXPECT_FLOAT_EQ(p.yObs[500], 1001.f);
    EXPECT_FLOAT_EQ(p.weight[500], 0.25f);
    EXPECT_FLOAT_EQ(p.backgroundObs[500], 2002.f);
    EXPECT_NEAR(p.pointWidth[500], 0.02f, 1e-5);
    EXPECT_NEAR(p.twoTheta[500], 30.f, 1e-4);
    EXPECT_NEAR(instrumentSettings().rangeEnd, 30.f, 1e-4);
}

TEST_F(PointGrid, VariancesBecomeWeights) {
    const float variances[] = {0.5f, 1.f, 0.f, -3.f, 400.f, 2.f};
    const float weights[] = {1.f, 1.f, 1.f, 1.f, 0.0025f, 0.5f};
    FillPattern(7);   // points at 10 to 16; the range check ends the range at 16
    for (int i = 0; i < 6; ++i)
        patternArrays().weight[i] = variances[i];
    SetRange(10.f, 1.f, 100.f);
    ASSERT_EQ(Lay(10.f, 1.f), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(patternArrays().weight[i], weights[i]) << variances[i];
}

TEST_F(PointGrid, BackgroundTypeChoosesTheLineAndTheBasis) {
    struct Case { int type; bool line; float calc; } cases[] = {
        // Coefficients 3 and 2 on the first two basis values, at 2-theta 20
        // in the Chebyshev interval 10 to 30 (x = 0): T0 = 1, T1 = 0.
        {-1, true, 3.f},
        {-2, false, 3.f},
        // Power series: 3 / 20 + 2.
        {0, false, 2.15f},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        engineJob().backgroundType = c.type;
        globalParameters().globalValue[GLOBAL_BACKGROUND_FIRST] = 3.f;
        globalParameters().globalValue[GLOBAL_BACKGROUND_FIRST + 1] = 2.f;
        FillPattern(25);
        SetRange(10.f, 1.f, 30.f);
        ASSERT_EQ(Lay(10.f, 1.f), 0);
        // Point 11 lies at 10 + 10 = 20 degrees.
        EXPECT_FLOAT_EQ(patternArrays().backgroundCalc[10], c.calc) << c.type;
        EXPECT_EQ(listing.Contains(" CHEBYSHEV POLYNOMIALS WILL BE SCALED TO THE INTERVAL  10.00 -  30.00"),
                  c.line)
            << c.type;
        EXPECT_EQ(instrumentSettings().chebyshevStart, 10.f);
        EXPECT_EQ(instrumentSettings().chebyshevEnd, 30.f);
    }
}

TEST_F(PointGrid, CrystallinityLimitsAreClippedToTheRange) {
    struct Case { float low, high, lowAfter, highAfter; } cases[] = {
        {0.f, 0.f, 0.f, 0.f},
        {2.f, 200.f, 5.f, 90.f},
        {20.f, 40.f, 20.f, 40.f},
    };
    for (const Case& c : cases) {
        testing::ResetEngineForPattern();
        instrumentSettings().crystallinityLimits = {c.low, c.high, 7.f, 8.f};
        FillPattern(200);
        SetRange(5.f, 1.f, 90.f);
        ASSERT_EQ(Lay(4.f, 1.f), 0);
        const auto& limits = instrumentSettings().crystallinityLimits;
        EXPECT_EQ(limits[0], c.lowAfter);
        EXPECT_EQ(limits[1], c.highAfter);
        EXPECT_EQ(limits[2], 7.f);
    }
}

TEST_F(PointGrid, TwoColumnFormatsKeepTheirMeasuredAngles) {
    const float measured[] = {10.00f, 10.02f, 10.04f, 10.10f, 10.12f, 10.14f};
    FillPattern(6);
    for (int i = 0; i < 6; ++i)
        patternArrays().twoTheta[i] = measured[i];
    SetRange(10.f, 0.028f, 10.07f);
    inputStepValues().formatCode = 2;
    // Selection by start + step (i - 1) with the reader's start 10.00 and
    // step 0.028: 10.000, 10.028, 10.056 stay, 10.084 is past the end.
    ASSERT_EQ(Lay(10.f, 0.028f), 0);
    const PatternArrays& p = patternArrays();
    ASSERT_EQ(p.pointCount, 3);
    EXPECT_EQ(p.twoTheta[0], 10.00f);
    EXPECT_EQ(p.twoTheta[2], 10.04f);
    EXPECT_NEAR(p.pointWidth[0], 0.02f, 1e-5);
}

// One row of format_angles.txt: the angle and count of every point of a
// file, as xylib reads it (or, for gdf and epf, as the file gives them).
struct AngleRow {
    std::string file;
    int code = 0;
    std::vector<double> angles, counts;
};

std::vector<AngleRow> AngleRows() {
    std::vector<AngleRow> rows;
    for (const std::string& line : testing::ReferenceLines("format_angles.txt")) {
        std::istringstream fields(line);
        AngleRow r;
        std::string source;
        fields >> r.file >> r.code >> source;
        for (double angle, count; fields >> angle >> count;) {
            r.angles.push_back(angle);
            r.counts.push_back(count);
        }
        rows.push_back(r);
    }
    return rows;
}

// The same five counts at the same angles in every format: each point keeps
// the angle it was measured at, and both end points lie on the range limits.
TEST_F(PointGrid, EveryFormatPlacesItsPointsAtTheirMeasuredAngles) {
    const std::vector<AngleRow> rows = AngleRows();
    ASSERT_EQ(rows.size(), 9u);
    for (const AngleRow& r : rows) {
        testing::ResetEngineForPattern();
        testing::ListingCapture listing;
        engineFiles().rawDataFileName = kData + r.file;
        engineJob().jobType = 1;
        engineJob().weightingScheme = 1;
        inputStepValues().formatCode = r.code;
        SetRange(12.34f, 0.05f, 12.54f);
        int error = 0;
        BuildPointGrid(error);
        ASSERT_EQ(error, 0) << r.file;
        const PatternArrays& p = patternArrays();
        ASSERT_EQ(p.pointCount, 5) << r.file;
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(p.twoTheta[i], r.angles[i], 1e-4) << r.file << " point " << i + 1;
            EXPECT_EQ(p.yObs[i], r.counts[i]) << r.file << " point " << i + 1;
        }
        EXPECT_FALSE(listing.Contains(" Pattern start .gt. refinement start. Reset")) << r.file;
        EXPECT_TRUE(kit_->boxes.empty()) << r.file;
    }
}

TEST_F(PointGrid, PolynomialAndSplineCalibration) {
    FillPattern(40);
    SetRange(10.f, 0.5f, 20.f);
    InputStepValues& v = inputStepValues();
    v.calibrationKind = 1;
    v.polynomialCoefficients = {9.0, 0.5, 0.001};
    v.coefficientCount = 3;
    ASSERT_EQ(Lay(0.f, 0.f), 0);
    // Point i at 9 + 0.5 i + 0.001 i^2: i = 2 (10.004) to i = 21 (19.941).
    PatternArrays& p = patternArrays();
    ASSERT_EQ(p.pointCount, 20);
    EXPECT_FLOAT_EQ(p.twoTheta[0], 10.004f);
    EXPECT_FLOAT_EQ(p.twoTheta[19], 19.941f);
    EXPECT_EQ(p.yObs[0], 2.f);
    // The range check takes the first two terms as if the calibration were
    // linear: it ends at 9 + 0.5 x 39, beyond the range; no reset.
    EXPECT_FALSE(listing_.Contains(" Pattern end .lt. refinement end. Reset"));

    FillPattern(40);
    SetRange(10.f, 0.5f, 20.f);
    v.calibrationKind = -1;
    v.splineKnots[0] = {0.0, 1.0, 0.0};   // 2-theta = nominal + 1
    v.splineKnots[1] = {100.0, 101.0, 0.0};
    v.knotCount = 2;
    ASSERT_EQ(Lay(0.f, 0.f), 0);
    // Nominal angle of point i: 10 + 0.5 (i - 1); calibrated 11 to 20.
    ASSERT_EQ(p.pointCount, 19);
    EXPECT_FLOAT_EQ(p.twoTheta[0], 11.f);
    EXPECT_FLOAT_EQ(p.twoTheta[18], 20.f);

    testing::ListingCapture listing;
    FillPattern(40);
    v.knotCount = 1;
    EXPECT_EQ(Lay(0.f, 0.f), 1);
    EXPECT_EQ(listing.Lines().back(), kTooFewKnots);
}

TEST_F(PointGrid, SinglePointAfterSelectionEndsTheRun) {
    FillPattern(10);
    SetRange(10.5f, 1.f, 11.5f);
    EXPECT_EQ(Lay(10.f, 1.f), 1);   // only 11 inside
    EXPECT_EQ(listing_.Lines().back(), kTooFewPoints);
}

// Scans whose points do not span an interval: a zero scan step (a pattern
// file whose angles all repeat) would scale the Chebyshev background and the
// range step by a zero width.
TEST_F(PointGrid, ScanWithoutSpanEndsTheRun) {
    struct Case {
        float scanStep;
        int points;
    };
    for (const Case& c : {Case{0.f, 10}, Case{0.f, 2}, Case{1e-30f, 5}}) {
        testing::ListingCapture listing;
        FillPattern(c.points);
        SetRange(10.f, 1.f, 30.f);
        EXPECT_EQ(Lay(20.f, c.scanStep), 1) << c.scanStep << " " << c.points;
        ASSERT_FALSE(listing.Lines().empty());
        EXPECT_EQ(listing.Lines().back(), kTooFewPoints);
    }
}

TEST_F(PointGrid, FailedOrEmptyReadsEndTheRun) {
    engineJob().jobType = 1;
    engineFiles().rawDataFileName = scratch_.Write("empty.gdf", testing::GdfText("10", "20", "0.02", {"", ""}));
    int error = 0;
    BuildPointGrid(error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(listing_.Lines().back(), kEmptyPattern);

    testing::ResetEngineForPattern();
    engineJob().jobType = 3;
    inputStepValues().observedDataFlag = 1;   // a calculation that reads its data
    inputStepValues().formatCode = 10;
    error = 0;
    BuildPointGrid(error);
    EXPECT_EQ(error, 1);
    ASSERT_EQ(kit_->boxes.size(), 1u);
    EXPECT_EQ(kit_->boxes[0].text, kInvalidFormat);
}

TEST_F(PointGrid, DebugBoxAndReflectionCounts) {
    EngineJob& job = engineJob();
    job.engineDebug = 1;
    job.phaseCount = 2;
    reflectionList().phaseReflectionCount = {5, 6, 7};
    FillPattern(20);
    SetRange(10.f, 1.f, 20.f);
    EXPECT_EQ(Lay(9.f, 1.f), 0);
    job.engineDebug = 0;
    ASSERT_EQ(kit_->boxes.size(), 1u);
    EXPECT_EQ(kit_->boxes[0].title, "Progress");
    EXPECT_EQ(kit_->boxes[0].text, "Data input done");
    EXPECT_EQ(reflectionList().phaseReflectionCount[0], 0);
    EXPECT_EQ(reflectionList().phaseReflectionCount[1], 0);
    EXPECT_EQ(reflectionList().phaseReflectionCount[2], 7);
}

// The input step's records reach the hand-off: FRMT, the JOBT weighting
// scheme and binning factor, the RELX range.
TEST(PointGridInput, ProjectRecordsReachThePointGrid) {
    testing::RunScene scene;
    auto record = [](std::string key, const std::string& data) {
        key.resize(10, ' ');
        return key + data + "\n";
    };
    const std::string records =
        record("FRMT", "    1") + record("JOBT", "    0    1    1    0    0    0    2    2") +
        record("ELAM", "1.5406") + record("RLIM", "8 0 0 0 0 0 0 0") +
        record("RELX", "   10  0.1  1.0  1.0  1.0  1.0     10.0      0.02     10.08");
    inputStageHooks().readMeasuredPattern = [](int& errorFlag) {
        // Named by the run-files step before the input step runs.
        engineFiles().rawDataFileName = kData + "pattern_main.gdf";
        engineFiles().weightFileName = kData + "pattern_weights.gdf";
        BuildPointGrid(errorFlag);
    };
    const testing::InputResult r = testing::RunInput(scene, records);
    ASSERT_EQ(r.errorFlag, 0) << r.LastLine();
    EXPECT_TRUE(r.Contains(" Pattern start .gt. refinement start. Reset"));
    // The weights file's scan (10.01, 0.02) keeps 10.01, 10.03, 10.05 and
    // 10.07; binning by 2 leaves two points.
    const PatternArrays& p = patternArrays();
    ASSERT_EQ(p.pointCount, 2);
    EXPECT_FLOAT_EQ(p.yObs[0], 250.f);
    EXPECT_FLOAT_EQ(p.weight[0], 1.f / 125.f);    // variance (110 + 390) / 2^2
    EXPECT_NEAR(p.twoTheta[0], 10.02f, 1e-4);
    EXPECT_FLOAT_EQ(p.yObs[1], 1250.f);
    EXPECT_FLOAT_EQ(p.weight[1], 1.f / 602.5f);   // (10 + 2400) / 2^2
    EXPECT_NEAR(p.twoTheta[1], 10.06f, 1e-4);
    EXPECT_EQ(engineJob().weightingScheme, 2);
}

}  // namespace
}  // namespace korvane::engine
