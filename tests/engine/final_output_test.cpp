// Final output: reported end and angle correction, reflection tables with
// Bragg R, listing modes, correlations, the order of the result records and
// the runs that end because an output file cannot be opened.
#include "engine/final_output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/record_fields.hpp"
#include "engine/assignment.hpp"
#include "engine/least_squares.hpp"
#include "output_fixture.hpp"
#include "reference_data.hpp"

namespace korvane::engine::testing {
namespace {

// For a string that is blank or empty, find_last_not_of gives npos, and npos + 1 wraps to 0, so
// everything is erased. For example, "ab  " becomes "ab".
std::string TrimRight(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The expected listing lines below are written without trailing blanks, so the captured lines are
// trimmed before comparing.
std::vector<std::string> Trimmed(std::vector<std::string> lines) {
    for (auto& line : lines) line = TrimRight(line);
    return lines;
}

// Lines of the listing from the first that equals first, count of them.
std::vector<std::string> Block(const std::vector<std::string>& lines, const std::string& first,
                               size_t count) {
    // Returns nothing when first is missing. Near the end of the listing the block is cut short,
    // so it then fails to equal a longer expected block.
    auto at = std::find(lines.begin(), lines.end(), first);
    if (at == lines.end())
        return {};
    return std::vector<std::string>(at, at + std::min<size_t>(count, lines.end() - at));
}

// rfind from position 0 matches only at the start, so this counts lines that begin with prefix.
size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Each reference row is taken by index in the same order as the cases. The size ASSERT stops the
// test before a mismatch could pair a case with the wrong row.
TEST(FinalOutputFrame, ReportedEndPointCountAndCorrection) {
    // Reference: make_final_output_reference.py. The first case ends at the
    // last excluded region (18.0 - 0.25); the others have no excluded region
    // and keep the end of the range.
    struct Case { float step, end; std::vector<std::array<float, 2>> regions; float reportedEnd; int points; };
    const std::vector<Case> cases = {
        {0.25f, 20.f, {{12.f, 13.f}, {18.f, 20.25f}}, 17.75f, 32},
        {0.05f, 20.f, {}, 20.f, 201},
        {0.02f, 125.f, {}, 125.f, 6001},
    };
    const auto reference = ReadReference("final_output_reference.txt", "correction");
    ASSERT_EQ(reference.size(), cases.size());
    // The point arrays are allocated once. ZeroEngineData in each case clears the previous case's
    // settings and excluded regions but keeps that storage.
    AllocatePointArrays();
    for (size_t c = 0; c < cases.size(); ++c) {
        ZeroEngineData();
        const auto& g = reference[c].left;
        // The left columns give the zero point, displacement, transparency and range start.
        // right[0] is the expected angle correction, checked within 2e-6.
        globalParameters().globalValue[GLOBAL_ZERO_POINT] = static_cast<float>(g[0]);
        globalParameters().globalValue[GLOBAL_DISPLACEMENT] = static_cast<float>(g[1]);
        globalParameters().globalValue[GLOBAL_TRANSPARENCY] = static_cast<float>(g[2]);
        InstrumentSettings& s = instrumentSettings();
        s.rangeStart = static_cast<float>(g[3]);
        s.rangeStep = cases[c].step;
        s.rangeEnd = cases[c].end;
        engineJob().excludedRegionCount = static_cast<int>(cases[c].regions.size());
        for (size_t q = 0; q < cases[c].regions.size(); ++q) {
            s.excludedFrom[q] = cases[c].regions[q][0];
            s.excludedTo[q] = cases[c].regions[q][1];
        }
        // StartFinalOutput also reads printControl; the list step and maximum are checked further
        // down.
        engineJob().printControl = 25;
        const OutputFrame frame = StartFinalOutput();
        EXPECT_FLOAT_EQ(s.rangeEnd, cases[c].reportedEnd) << c;
        EXPECT_EQ(patternArrays().pointCount, cases[c].points) << c;
        EXPECT_EQ(frame.tickCodes.size(), static_cast<size_t>(cases[c].points)) << c;
        EXPECT_NEAR(frame.angleCorrection, reference[c].right[0], 2e-6) << c;
    }

    // A last region far beyond the range, or before it, keeps the count
    // inside the point table.
    struct Far { float from; int points; };
    // These cases run without a reset. The range is set again in each case because
    // StartFinalOutput can change rangeEnd, and only region 0 is rewritten. A region starting at
    // 1e30 or at infinity caps the count at MAX_POINTS, while -1e30 gives 0 points.
    for (const Far f : {Far{1e30f, MAX_POINTS}, Far{-1e30f, 0}, Far{HUGE_VALF, MAX_POINTS}}) {
        InstrumentSettings& s = instrumentSettings();
        s.rangeStart = 10.f;
        s.rangeStep = 0.01f;
        s.rangeEnd = 20.f;
        engineJob().excludedRegionCount = 1;
        s.excludedFrom[0] = f.from;
        s.excludedTo[0] = HUGE_VALF;
        const OutputFrame frame = StartFinalOutput();
        EXPECT_EQ(patternArrays().pointCount, f.points) << f.from;
        EXPECT_EQ(frame.tickCodes.size(), static_cast<size_t>(f.points)) << f.from;
    }

    // A positive print control of 25 lists at step 1 up to 25 reflections. A negative value of -3
    // lists every third reflection with no limit, and 1 lists just one.
    struct Mode { int printControl, step, maximum; };
    for (const Mode m : {Mode{25, 1, 25}, Mode{-3, 3, UNLIMITED_LISTING}, Mode{1, 1, 1}}) {
        engineJob().printControl = m.printControl;
        const OutputFrame frame = StartFinalOutput();
        EXPECT_EQ(frame.listStep, m.step) << m.printControl;
        EXPECT_EQ(frame.listMaximum, m.maximum) << m.printControl;
    }
}

// R = 100 * |diff| / observed. For example, 1210 / 990 gives 122.22 and 100 / 200 gives 50. In the
// capped case, 20 / 1 would give 2000 but is capped at 999.99.
TEST(FinalOutputFrame, BraggRCases) {
    struct Case { float observed, absDifference, r; };
    const Case cases[] = {
        {990.f, 1210.f, 122.22222f},
        {200.f, 100.f, 50.f},
        {0.f, 30.f, 100.f},          // no observed intensity: |diff| is the denominator
        {0.f, 0.f, 0.f},             // nothing taken: 0 rather than 0 / 0
        {1.f, 20.f, 999.99f},        // capped
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ComputeBraggR(c.observed, c.absDifference), c.r) << c.observed << " " << c.absDifference;
}

// Statistics and limits are set before Run, so they reach the RVAL, CIF1 and CRYS records.
TEST_F(OutputRun, TablesBraggRAndResultRecords) {
    RefinementStatistics& st = refinementStatistics();
    st.rp = 12.5f;
    st.rwp = 15.25f;
    st.chi2 = 2.f;
    st.restraintSumAbsDifference = 0.5f;
    st.restraintSumTarget = 10.f;
    restraintTable().restraintCount = 4;
    st.maxShiftOverEsd = -0.012f;
    st.averageShiftOverEsd = 0.004f;
    instrumentSettings().absorptionFactorMin = 0.85f;
    instrumentSettings().absorptionFactorMax = 1.f;
    instrumentSettings().crystallinityLimits = {11.f, 13.f, 0.f, 0.f};

    EXPECT_EQ(Run(), 0);

    const std::vector<std::string> out = Trimmed(listing->Lines());
    // Phase 1's Bragg R comes from its rows: |DIFF| sums to 700+100+140+220+50 = 1210 and COBS to
    // 300+300+60-20+350 = 990, which gives 122.22. For phase 2 the sums are 100 and 200, which
    // gives 50.00.
    const std::vector<std::string> phase1 = {
        " PHASE  1: Corundum",
        "",
        "   NO   H   K   L       HW   SHAPE   POSN     ICALC      COBS     DIFF    ESD",
        "",
        "    1   1   0   0    0.200   0.500  10.000     1000.      300.    -700.    20.",
        "    2   1   1   0    0.200   0.500  11.000      400.      300.    -100.    10.",
        "    3   1   1   0*   0.200   0.500  11.030      200.       60.    -140.     5.",
        "    4   2   0   0    0.200   0.500  15.000      200.      -20.    -220.     5.",
        "    5   2   1   0    0.200   0.500  17.750      300.      350.      50.    20.",
        "",
        " DERIVED BRAGG R-FACTOR = 122.22",
    };
    EXPECT_EQ(Block(out, phase1[0], phase1.size()), phase1);
    const std::vector<std::string> phase2 = {
        " PHASE  2: Quartz",
        "",
        "   NO   H   K   L       HW   SHAPE   POSN     ICALC      COBS     DIFF    ESD",
        "",
        "    1   1   0   0    0.200   0.500  12.000      100.        0.    -100.     0.",
        "    2   0   0   2    0.200   0.500  16.000      200.      200.       0.    10.",
        "",
        " DERIVED BRAGG R-FACTOR =  50.00",
    };
    EXPECT_EQ(Block(out, phase2[0], phase2.size()), phase2);
    // The empty profile sum of the 12-degree reflection was set to 1e6.
    EXPECT_EQ(reflectionList().reflectionProfileSum[3], 1e6f);

    // The log window also gets each phase's Bragg R, without the word DERIVED.
    std::vector<std::string> log = LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), " BRAGG R-FACTOR = 122.22"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), " BRAGG R-FACTOR =  50.00"), log.end());

    // Behind the parameter block: RVAL per phase (differing only in n and
    // Bragg R), CIF1, CIF2, CRYS.
    const std::vector<std::string> records = ParameterLines();
    // In RVAL, the field after the point count (32) is each phase's reflection count (5 and 2),
    // followed by Rp, Rwp, chi2 and that phase's Bragg R. The 5.0000 equals 0.5 / 10 * 100 from
    // the restraint sums, and 4 is the restraint count. CIF1 carries -0.012, 0.004, 0.85 and 1.0
    // as set above; CRYS carries the limits 11 and 13.
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[1], "SCAL       0.25000E+01     0.000");
    EXPECT_EQ(records[2], "RVAL         3    32    5   12.5000   15.2500    2.0000  122.2222    5.0000    4");
    EXPECT_EQ(records[3], "RVAL         3    32    2   12.5000   15.2500    2.0000   50.0000    5.0000    4");
    EXPECT_EQ(records[4], "CIF1          -0.012     0.004     0.850     1.000");
    EXPECT_EQ(records[5], "CIF2         9.50000  20.50000   0.25000  10.00000  17.75000   0.25000");
    EXPECT_EQ(records[6].substr(0, 30), "CRYS           11.00     13.00");
}

TEST_F(OutputRun, VoigtTableShowsRecomputedWidth) {
    // U = V = 0, W = 0.01 and no Lorentzian part: the Voigt width is the
    // Gaussian sqrt(W) = 0.1 whatever the angle.
    engineJob().profileFunction = 3;
    // Sets W, the third of U, V, W, for phase 1.
    phaseStructure().phaseValue[0][PHASE_U + 2] = 0.01f;
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> out = Trimmed(listing->Lines());
    const std::vector<std::string> expected = {
        "   NO      H   K   L       HW   POSN     ICALC      COBS     DIFF     ESD",
        "",
        "    1      1   0   0    0.100  10.000     1000.      300.    -700.    20.0",
        "    2      1   1   0    0.100  11.000      400.      300.    -100.    10.0",
        "    3      1   1   0*   0.100  11.030      200.       60.    -140.     5.0",
    };
    EXPECT_EQ(Block(out, expected[0], expected.size()), expected);
}

TEST_F(OutputRun, ListingModeLimitsTheTableNotTheCount) {
    // 160 reflections of phase 1 between 10 and 17.95, no excluded region,
    // phase 2 without reflections.
    auto fill = [] {
        // The fixture's reflections are replaced: every phase count is cleared, and only phase 1
        // gets 160 entries, at positions 10.00 to 17.95 in steps of 0.05.
        engineJob().excludedRegionCount = 0;
        ReflectionList& list = reflectionList();
        list.phaseReflectionCount = {};
        for (int r = 0; r < 160; ++r) {
            list.reflectionCode[r] = PackReflectionCode(1, 1, 1 + r % 7, r % 5, 0);
            list.reflectionData[r][REFLECTION_POSITION] = 10.f + 0.05f * static_cast<float>(r);
            list.reflectionData[r][REFLECTION_INTENSITY] = 1.f;
            list.reflectionProfileSum[r] = 1.f;
        }
        list.phaseReflectionCount[0] = 160;
    };

    // With -3, rows 1, 4, ..., 157, 160 are listed, which is 54 rows (1 + 3k up to 160), under two
    // headings. With 25, rows 1 to 25 are listed under one heading.
    struct Case { int printControl; size_t lines, headings; std::vector<std::string> numbers; };
    const Case cases[] = {
        {25, 25, 1, {"    1", "   25"}},
        {-3, 54, 2, {"    1", "    4", "  151", "  160"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh fixture, and fill then overwrites its reflections.
        TearDown();
        SetUp();
        fill();
        engineJob().printControl = c.printControl;
        ASSERT_EQ(Run(), 0);
        const std::vector<std::string> out = listing->Lines();
        std::vector<std::string> table;
        // Table rows are the 78-character lines with a digit in column 5, the last place of the
        // right-aligned NO field.
        for (const std::string& l : out)
            if (l.size() == 78 && std::isdigit(static_cast<unsigned char>(l[4])))
                table.push_back(l);
        EXPECT_EQ(table.size(), c.lines) << c.printControl;
        EXPECT_EQ(CountPrefix(out, " PHASE  1:"), c.headings) << c.printControl;
        // The blanks after the number make the prefix match the whole NO field, and each listed
        // number must occur exactly once.
        for (const std::string& n : c.numbers)
            EXPECT_EQ(CountPrefix(table, n + "   "), 1u) << c.printControl << " " << n;
        const std::vector<std::string> records = ParameterLines();
        ASSERT_GE(records.size(), 4u);
        // n counts every reflection taken; phase 2 has none: n 0 and Bragg R 0.
        EXPECT_EQ(records[2].substr(20, 5), "  160") << c.printControl;
        EXPECT_EQ(records[3].substr(20, 5), "    0") << c.printControl;
        EXPECT_EQ(records[3].substr(55, 10), "    0.0000") << c.printControl;
    }
}

TEST_F(OutputRun, CorrelationsAtOrAboveTheLimit) {
    // Parameters: 1 the scale of phase 1, 2 the zero point, 3 the first cell
    // coefficient of phase 1. Variances 4, 9, 1; the covariances give +90 %
    // (listed), -95 % (below the signed limit) and 89 % (below it).
    auto& m = normalEquations().normalMatrix;
    struct Case { int jobType; bool listed; };
    for (const Case c : {Case{1, true}, Case{3, false}}) {
        TearDown();
        SetUp();
        // The codes 1, 2 and 3 select rows 0, 1 and 2 of the normal matrix.
        phaseStructure().phaseCode[0][PHASE_SCALE] = 1;
        globalParameters().globalCode[GLOBAL_ZERO_POINT] = 2;
        phaseStructure().phaseCode[0][PHASE_METRIC_FIRST] = 3;
        engineJob().jobType = c.jobType;
        m[0][0] = 4.f; m[1][1] = 9.f; m[2][2] = 1.f;
        m[0][1] = m[1][0] = 5.4f;
        m[0][2] = m[2][0] = -1.9f;
        m[1][2] = m[2][1] = 2.67f;
        ASSERT_EQ(Run(), 0);
        const std::vector<std::string> out = Trimmed(listing->Lines());
        const std::vector<std::string> expected = {
            " CORRELATIONS LARGER THAN 90 %",
            "",
            "   90 BETWEEN   PHASE  1 SCAL 1      AND               ZETT 1",
            "",
            " PHASE  1: Corundum",
        };
        // Only job type 1 writes the correlation block. -95 is never listed in either job type.
        if (c.listed)
            EXPECT_EQ(Block(out, expected[0], expected.size()), expected);
        else
            EXPECT_EQ(CountPrefix(out, " CORRELATIONS"), 0u);
        EXPECT_EQ(CountPrefix(out, "  -95"), 0u);
    }
}

TEST_F(OutputRun, OutputFileThatCannotBeOpenedEndsTheRun) {
    struct Case { bool fourier; const char* message; size_t records; };
    const Case cases[] = {
        // Only the correlations are written: no RVAL, no summary.
        {true, " Error opening Fourier file", 2},
        // Tables, Fourier file, RVAL, CIF1, CIF2, but no summary and no CRYS.
        {false, " Error opening pattern summary file", 6},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Crystallinity limits are set so that a missing CRYS record shows the run stopped before
        // writing it.
        instrumentSettings().crystallinityLimits = {11.f, 13.f, 0.f, 0.f};
        // The path lies inside a directory that does not exist, so opening that one output file
        // fails.
        const std::string missing = File("no-such-directory/run.out");
        (c.fourier ? engineFiles().fourierFileName : engineFiles().summaryFileName) = missing;
        EXPECT_EQ(Run(), 1) << c.message;
        const std::vector<std::string> out = listing->Lines();
        EXPECT_NE(std::find(out.begin(), out.end(), c.message), out.end());
        EXPECT_EQ(ParameterLines().size(), c.records) << c.message;
        // The Fourier file exists only in the summary case, where opening it succeeded. In both
        // cases, every slot except the listing slot must be closed after the failure.
        EXPECT_EQ(std::filesystem::exists(File("run.fou")), !c.fourier) << c.message;
        EXPECT_FALSE(std::filesystem::exists(File("run.sum"))) << c.message;
        for (int slot = LOWEST_FILE_SLOT; slot <= HIGHEST_FILE_SLOT; ++slot) {
            if (slot != engineFiles().listFileSlot) {
                EXPECT_FALSE(IsSlotOpen(slot)) << slot;
            }
        }
    }
}

}  // namespace
}  // namespace korvane::engine::testing

namespace korvane::engine::testing {
namespace {

// A face-centred cubic phase with one atom (form factor 10) calculated through
// the generation, assignment and cycle steps, then written out.
TEST(FinalOutputEndToEnd, CalculatedPatternGivesConsistentFiles) {
    // Gives the engine a headless log window to write to during the run.
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    shellState().logWindow = kit.OpenTextWindow({}, 10);
    ListingCapture listing;
    // The directory is named by process id, so test processes running at the same time do not
    // share files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("korvane-output-e2e-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    RunSetup run;
    run.jobType = 3;
    run.rangeStart = 20.f;
    run.rangeStep = 0.02f;
    run.rangeEnd = 60.f;
    // peakBase 4 extends the range that is calculated, yet the reported end stays at 60.
    run.peakBase = 4.f;
    StartRun(run);
    EngineFiles& files = engineFiles();
    files.fourierFileName = (dir / "fcc.fou").string();
    files.summaryFileName = (dir / "fcc.sum").string();
    int parameterSlot = 0;
    // The test opens the parameter file itself and writes a SCAL line first. The run then appends
    // RVAL, CIF1 and CIF2, which makes the four records checked at the end.
    ASSERT_EQ(OpenFileOnFreeUnit(parameterSlot, (dir / "par.tmp").string(), "unknown"), 1);
    files.parameterFileSlot = parameterSlot;
    WriteSlotLine(parameterSlot, "SCAL       0.10000E+01     0.000");
    phaseStructure().atomCount[0] = 1;
    atomTable().atomName[0] = "M1";
    atomTable().atomScatteringSet[0] = 1;
    atomTable().atomValue[0][ATOM_OCCUPANCY] = 1.f;
    atomTable().atomFlags[0][0] = 1;
    scatteringTables().formFactorCoeff[0][8] = 10.f;

    PhaseSetup phase;
    phase.symbol = "F M 3 M";
    phase.cell = {5.64f, 5.64f, 5.64f, 90.f, 90.f, 90.f};
    int number = 0;
    // Steps run in this order: phase input, reflection assignment, cycles, output. Each one's
    // error is checked before the next step runs.
    ASSERT_EQ(AddPhase(phase, number), 0);
    int error = 0;
    AssignReflections(error);
    ASSERT_EQ(error, 0);
    RunLeastSquaresCycles(error);
    ASSERT_EQ(error, 0);
    WriteFinalOutput(error);
    ASSERT_EQ(error, 0);
    // Closed before par.tmp is read back at the end.
    CloseSlot(parameterSlot);

    // The reported pattern ends where the range extension begins.
    EXPECT_FLOAT_EQ(instrumentSettings().rangeEnd, 60.f);
    // 40 / 0.02 + 1 = 2001 points.
    ASSERT_EQ(patternArrays().pointCount, 2001);

    // Fourier file: the first-wavelength reflections inside the range, in list
    // order, with Fcalc^2 = F^2 s / step and the position read back.
    const ReflectionList& list = reflectionList();
    int slot = 0;
    ASSERT_EQ(OpenFileOnFreeUnit(slot, files.fourierFileName, "old"), 1);
    int lines = 0, taken = 0;
    std::array<int, 4> integers{};
    std::array<float, 7> reals{};
    // taken counts every reflection inside 20-60 for the RVAL check. Only wavelength-1 reflections
    // have a Fourier line to read.
    for (int r = 0; r < list.phaseReflectionCount[0]; ++r) {
        const UnpackedReflection u = UnpackReflectionCode(list.reflectionCode[r]);
        const float pos = list.reflectionData[r][REFLECTION_POSITION];
        if (pos < 20.f || pos > 60.f)
            continue;
        ++taken;
        if (u.wavelength != 1)
            continue;
        ReadReflectionLine(slot, integers, reals);
        ++lines;
        EXPECT_EQ(integers, (std::array<int, 4>{u.h, u.k, u.l, 1})) << r;
        EXPECT_NEAR(reals[6], pos, 5e-5) << r;
        // Checked against the sine of the position divided by 114.59156, over the run's default
        // wavelength 1.5406.
        EXPECT_NEAR(reals[2], std::sin(pos / 114.59156) / 1.5406, 5e-6) << r;
        // The tolerance is 0.05 absolute plus one part in a million.
        EXPECT_NEAR(reals[3], list.reflectionFSquared[r] / 0.02f, 0.05 + 1e-6 * reals[3]) << r;
    }
    EXPECT_GT(lines, 3);
    // After the last reflection, a line whose first integer is 999 ends the list.
    ReadReflectionLine(slot, integers, reals);
    EXPECT_EQ(integers[0], 999);
    CloseSlot(slot);
    for (const std::string& line : ReadLines(files.fourierFileName))
        EXPECT_EQ(line.size(), 100u);

    // Summary: one 45-column line per reported point; a calculation has the
    // observed counts of the test grid (100) and yCalc from the arrays.
    const std::vector<std::string> summary = ReadLines(files.summaryFileName);
    ASSERT_EQ(summary.size(), 2001u);
    // Every 97th point is sampled, from 0 up to 1940.
    for (size_t i = 0; i < summary.size(); i += 97) {
        ASSERT_EQ(summary[i].size(), 45u) << i;
        const PatternArrays& p = patternArrays();
        const double yCalc = p.phaseIntensity[i][0] + p.backgroundCalc[i];
        // Columns 20-31 hold yCalc, the phase-1 intensity plus background. The first 7 columns
        // hold the angle 20 + 0.02 i.
        EXPECT_NEAR(std::stod(summary[i].substr(19, 12)), yCalc, 0.05 + 1e-6 * yCalc) << i;
        EXPECT_NEAR(std::stod(summary[i].substr(0, 7)), 20.0 + 0.02 * i, 5e-4) << i;
    }

    const std::vector<std::string> records = ReadLines((dir / "par.tmp").string());
    ASSERT_EQ(records.size(), 4u);
    // The first 25 columns of RVAL are rebuilt with the same fixed format, from 0, 2001 points and
    // the taken count.
    EXPECT_EQ(records[1].substr(0, 25), fixed::formatLine("('RVAL      ',I4,I6,I5)", 0, 2001, taken));
    EXPECT_EQ(records[2].substr(0, 4), "CIF1");
    EXPECT_EQ(records[3].substr(0, 4), "CIF2");
    std::error_code ec;
    // The error_code overload is used so that a failed removal does not throw at the end of the
    // test.
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace korvane::engine::testing
