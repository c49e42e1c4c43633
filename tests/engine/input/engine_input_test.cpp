// The engine input step: listing heads of small projects against hand-worked
// listings, the job record and its checks, the title, and the failure lines
// that end the step.
#include "engine/input/engine_input.hpp"

#include <gtest/gtest.h>

#include "app/base/text_routines.hpp"
#include "run_support.hpp"

namespace korvane::engine::testing {
namespace {

// Reads a file under KORVANE_TEST_DATA/data whole and in binary mode, so line endings reach
// SplitLines as stored. If the file cannot be opened, nothing is copied and the result is an empty
// string.
std::string DataText(const std::string& name) {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The records every project needs before the records a test is about.
std::string Controls(const std::string& jobt = "    0    1    1    0    0    0    1    1") {
    return Rec("JOBT", jobt) + Rec("ELAM", "1.5406") + Rec("RLIM", "8 0 0 0 0 0 0 0") +
           Rec("RELX", "   10  0.1  1.0  1.0  1.0  1.0     10.0      0.02     100.0");
}

TEST(EngineInput, ListingHeadsMatchHandWorkedListings) {
    const char* projects[] = {"run_head_xray_refinement", "run_head_neutron_calculation",
                              "run_head_xray_spline"};
    // Each project's listing is compared with its .out file line by line after trailing blanks are
    // trimmed, and SCOPED_TRACE names the project in every failure.
    for (const char* project : projects) {
        SCOPED_TRACE(project);
        RunScene scene;
        InputResult r = RunInput(scene, DataText(std::string(project) + ".rec"));
        EXPECT_EQ(r.errorFlag, 0);
        std::vector<std::string> expected = SplitLines(DataText(std::string(project) + ".out"));
        // ASSERT returns from the whole test, so a line-count mismatch in one project also skips
        // the projects after it. The index loop below relies on the sizes being equal.
        ASSERT_EQ(r.listing.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(TrimRight(r.listing[i]), expected[i]) << "line " << i + 1;
    }
}

TEST(EngineInput, ListingHeadProjectsFillTheEngineBlocks) {
    // One scene runs the three projects in turn. The engine blocks are globals that each RunInput
    // overwrites, so every block is checked right after the run that filled it.
    RunScene scene;
    InputResult a = RunInput(scene, DataText("run_head_xray_refinement.rec"));
    EXPECT_EQ(a.refineFlag, 1);
    EXPECT_EQ(engineJob().jobType, 1);
    EXPECT_EQ(engineJob().printControl, -5);
    EXPECT_EQ(engineJob().correlationLimit, 90);
    EXPECT_EQ(parameterLimits().limitList[0], 2);
    EXPECT_EQ(parameterLimits().limitList[1], -11);
    EXPECT_FLOAT_EQ(parameterLimits().limitValue[1], 5.0f);
    EXPECT_FLOAT_EQ(instrumentSettings().rangeEnd, 100.0f);
    EXPECT_FLOAT_EQ(globalParameters().globalValue[GLOBAL_BACKGROUND_FIRST + 1], -20.0f);
    // With no scattering sets given, set k holds element k + 1, so index 25 is iron, element 26.
    EXPECT_EQ(scatteringTables().scatteringName[25], "Fe  ");  // every element a set
    EXPECT_EQ(normalEquations().rightHandSide[399], 1.0E-20f);

    InputResult b = RunInput(scene, DataText("run_head_neutron_calculation.rec"));
    const InputStepValues& v = inputStepValues();
    EXPECT_EQ(b.refineFlag, 0);
    EXPECT_EQ(engineJob().jobType, 4);
    EXPECT_EQ(v.observedDataFlag, 1);
    EXPECT_EQ(v.noDataFlag, 0);
    EXPECT_EQ(v.binningFactor, 1);
    EXPECT_EQ(engineJob().maxCycles, 1);
    EXPECT_FLOAT_EQ(globalParameters().globalValue[GLOBAL_WAVELENGTH], 1.25f);
    EXPECT_FLOAT_EQ(instrumentSettings().absorptionTable[900], 1.5f);  // stand-in table
    EXPECT_EQ(v.calibrationKind, 1);
    EXPECT_EQ(v.coefficientCount, 2);
    // The polynomial is evaluated at x = 1 instead of each coefficient being checked, so only the
    // sum c0 + c1 is held at 10.02.
    EXPECT_DOUBLE_EQ(v.polynomialCoefficients[0] + v.polynomialCoefficients[1] * 1, 10.02);

    InputResult c = RunInput(scene, DataText("run_head_xray_spline.rec"));
    EXPECT_EQ(inputStepValues().noDataFlag, 1);
    EXPECT_EQ(inputStepValues().knotCount, 3);
    EXPECT_DOUBLE_EQ(inputStepValues().splineKnots[1].secondDerivative, 0.0012);
    // formFactorCoeff[0] is the first given set. Its coefficients are compared in order, with k
    // printed on failure so a shifted coefficient shows which slot moved.
    const auto& coeff = scatteringTables().formFactorCoeff[0];
    const float expected[] = {1, 10, 2, 20, 3, 30, 4, 40, 0.5f};
    for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(coeff[k], expected[k]) << k;
    EXPECT_FLOAT_EQ(scatteringTables().fPrime[0], 0.5f);
    EXPECT_FLOAT_EQ(inputStepValues().relaxationFactors[RELAX_ATOMIC], 0.0f);
}

TEST(EngineInput, JobRecordItemsAndChecks) {
    // Each case gives the JOBT data and what should follow: the error flag, job type, refine flag,
    // observed-data and no-data flags, phase count, excluded-region count and binning factor, plus
    // a line the listing must contain.
    struct Case {
        const char* jobt;
        int errorFlag, jobType, refineFlag, observed, noData, phases, regions, binning;
        const char* jobLine;  // a line the listing must hold ("" none)
    } cases[] = {
        // Only three items: a calculation with the measured pattern.
        {"    4    1    1", 0, 3, 0, 1, 0, 1, 0, 1, " X-RAY PATTERN CALCULATION"},
        {"    1    1    0    0   -3    0    2    4", 0, 2, 1, 0, 0, 1, 0, 4,
         " NEUTRON REFINEMENTS"},
        {"    3    1    1    0    0    0    1   -2", 0, 4, 0, 0, 1, 1, 0, 1,
         " WEIGHTING SCHEME BASED ON YCALC"},
        {"    6    1    1", 1, 0, -1, 1, 0, 1, 0, 1, " Wrong JOBTYP"},  // 7 lowered to 5
        {"   -1    1    1", 1, 0, -1, 0, 0, 1, 0, 1, " Wrong JOBTYP"},
    };
    // A worked case: "    4    1    1" has only three items, yet the step succeeds with job type
    // 3, refine flag 0, observed data 1, one phase, no regions and binning 1, so absent items take
    // defaults. Job items 6 and -1 are refused with " Wrong JOBTYP", job type 0 and refine flag
    // -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobt);
        RunScene scene;
        InputResult r = RunInput(scene, Controls(c.jobt));
        EXPECT_EQ(r.errorFlag, c.errorFlag);
        if (c.errorFlag == 0) {
            EXPECT_EQ(engineJob().jobType, c.jobType);
            EXPECT_EQ(r.refineFlag, c.refineFlag);
        } else {
            // When a job item is refused, the job line ends the listing and the banner is absent,
            // so the check runs before the banner is written.
            EXPECT_EQ(r.LastLine(), c.jobLine);
            EXPECT_FALSE(r.Contains(" RIETVELD ANALYSIS PROGRAM QOLT 1"));  // no banner
        }
        // Both branches need this line, because successful runs list the job's description too.
        EXPECT_TRUE(r.Contains(c.jobLine));
        // The flags and counts are stored even when the job item is refused: "    6    1    1"
        // still records observed data 1 and one phase.
        EXPECT_EQ(inputStepValues().observedDataFlag, c.observed);
        EXPECT_EQ(inputStepValues().noDataFlag, c.noData);
        EXPECT_EQ(engineJob().phaseCount, c.phases);
        EXPECT_EQ(engineJob().excludedRegionCount, c.regions);
        EXPECT_EQ(inputStepValues().binningFactor, c.binning);
        // The log's last line carries the first five characters of the JOBT data exactly as typed,
        // "    4" for the first case, so even a refused item such as "   -1" is logged.
        const std::string item1 = std::string(c.jobt).substr(0, 5);
        EXPECT_EQ(scene.LogLines().back(), "jobtype = " + item1);
    }
}

// Asking for 12 phases and 40 excluded regions gives two warnings and the listed counts 10 and 30,
// and the step goes on with those lower counts. The thirty EXRG records therefore fill every
// region read, and none is reported missing.
TEST(EngineInput, TooManyPhasesAndRegionsWarnBeforeTheBanner) {
    RunScene scene;
    std::string records = Controls("    0    1   12    0   40    0    1    1");
    // Region i runs from 10 + i to 10.5 + i, e.g. "10 10.500000" for the first, since
    // std::to_string prints six decimals.
    for (int i = 0; i < 30; ++i)
        records += Rec("EXRG", std::to_string(10 + i) + " " + std::to_string(10.5 + i));
    InputResult r = RunInput(scene, records);
    ASSERT_GE(r.listing.size(), 5u);
    // Index 2 follows the title line and the blank line at index 1, so both warnings come before
    // the banner at index 4.
    EXPECT_EQ(r.listing[2], " Warning: Too many phases");
    EXPECT_EQ(r.listing[3], " Warning: Too many excluded regions");
    EXPECT_EQ(r.listing[4], " RIETVELD ANALYSIS PROGRAM QOLT 1");
    EXPECT_TRUE(r.Contains(" NUMBER OF PHASES           =    10"));
    EXPECT_TRUE(r.Contains(" NUMBER OF EXCLUDED REGIONS =    30"));
    EXPECT_EQ(r.errorFlag, 0);
}

TEST(EngineInput, TitleIsListedAsReadAndBoxedLeftAdjusted) {
    // With no TITL record the listing shows " UNTITLED". "   Corundum" is listed with its leading
    // blanks but boxed and stored without them. A 75-character title is cut to its first 70
    // characters in the listing, the box and the stored title.
    const std::string longTitle(75, 'T');
    struct Case {
        std::string record;
        std::string firstLine;
        std::string boxed;
    } cases[] = {
        {"", " UNTITLED", "UNTITLED"},
        {Rec("TITL", "   Corundum"), "    Corundum", "Corundum"},
        {Rec("TITL", longTitle), " " + longTitle.substr(0, 70), longTitle.substr(0, 70)},
    };
    for (const Case& c : cases) {
        RunScene scene;
        InputResult r = RunInput(scene, c.record + Controls());
        EXPECT_EQ(TrimRight(r.listing[0]), c.firstLine);
        EXPECT_EQ(r.listing[1], "");
        // The box line is " * ", then the title padded with blanks to column 73, then " *". For
        // Corundum that is 3 + 8 characters plus 62 blanks, 75 characters in all.
        std::string box = " * " + c.boxed;
        box.resize(73, ' ');
        EXPECT_TRUE(r.Contains(box + " *")) << c.boxed;
        // jobTitle is compared after trimming trailing blanks, since it may be stored padded.
        EXPECT_EQ(TrimRight(engineJob().jobTitle), c.boxed);
    }
}

// One scene serves every run. A numeric FRMT record is stored as given, while the unreadable "xy"
// leaves formatCode at 1. The profile item, second in JOBT, selects the citation: 5 lists the
// five-peak note; 7 lists the axial divergence note and not the five-peak one; 1 lists neither of
// those nor the reference line.
TEST(EngineInput, FormatRecordAndProfileCitations) {
    RunScene scene;
    RunInput(scene, Rec("FRMT", "    4") + Controls());
    EXPECT_EQ(inputStepValues().formatCode, 4);
    RunInput(scene, Rec("FRMT", "xy") + Controls());
    EXPECT_EQ(inputStepValues().formatCode, 1);

    InputResult five = RunInput(scene, Controls("    0    5    1"));
    EXPECT_TRUE(five.Contains(" ASYMMETRIC PROFILE AS A SUM OF FIVE PEAKS"));
    InputResult seven = RunInput(scene, Controls("    0    7    1"));
    EXPECT_TRUE(seven.Contains(" AXIAL DIVERGENCE CORRECTION ACCORDING TO:"));
    EXPECT_FALSE(seven.Contains(" ASYMMETRIC PROFILE AS A SUM OF FIVE PEAKS"));
    InputResult one = RunInput(scene, Controls("    0    1    1"));
    EXPECT_FALSE(one.Contains(" AXIAL DIVERGENCE CORRECTION ACCORDING TO:"));
    EXPECT_FALSE(one.Contains(" REFERENCE SHOULD BE MADE TO"));
}

// Each missing or unreadable record ends the step with its line, which is the
// last line of the listing, and the error flag.
TEST(EngineInput, FailuresEndTheStepWithTheirLine) {
    // These are the same four records as Controls, kept apart so a case can drop, damage or
    // reorder one of them.
    const std::string jobt = Rec("JOBT", "    0    1    1    0    0    0    1    1");
    const std::string elam = Rec("ELAM", "1.5406");
    const std::string rlim = Rec("RLIM", "8 0 0 0 0 0 0 0");
    const std::string relx =
        Rec("RELX", "   10  0.1  1.0  1.0  1.0  1.0     10.0      0.02     100.0");
    // A case holds only the records read up to its failure. The UTPT and DSPL cases lack RLIM and
    // RELX because the step stops at those earlier records. Other cases show required chains: a
    // nonzero CWAV needs WAVE even with ELAM present, two regions need two EXRG records, a
    // scattering set needs an ANOM record, an unknown ANOM name needs AXTB, FE with AXTB still
    // needs BXTB, and ICLT 1 needs POLY.
    struct Case {
        std::string records;
        const char* last;
    } cases[] = {
        {elam + rlim + relx, " JOBT record missing"},
        {Rec("JOBT", "one") + elam, " Error reading JOBT record: one"},
        {jobt + rlim + relx, " ELAM record missing"},
        {jobt + Rec("CWAV", "11") + elam + rlim + relx, " WAVE record missing"},
        {jobt + elam + relx, " RLIM record missing"},
        {jobt + elam + Rec("RLIM", "8 x"), " Error reading RLIM record: 8 x"},
        {jobt + elam + rlim, " RELX record missing"},
        {Rec("UTPT", "many") + jobt + elam, " Error reading UTPT record: many"},
        {jobt + Rec("DSPL", "3 x") + elam, " Error reading DSPL record: 3 x"},
        {jobt + elam + rlim + relx + Rec("DAMP", "strong"), " Error reading DAMP record: strong"},
        {jobt + elam + rlim + relx + Rec("LIMP", "1 1.0") + Rec("LIMP", "2 high"),
         " Error reading LIMP record: 2 high"},
        {jobt + elam + rlim + relx + Rec("BLOK", "1 0.5 x"), " Error reading BLOK record: 1 0.5 x"},
        {Rec("JOBT", "    0    1    1    0    2") + elam + rlim + relx + Rec("EXRG", "30 32.5"),
         " EXRG record missing"},
        {Rec("JOBT", "    0    1    1    0    0    1") + elam + rlim + relx,
         " No scattering sets given"},
        {Rec("JOBT", "    0    1    1    0    0    1") + elam + rlim + relx +
             Rec("ANOM", "Qq        0 0"),
         " AXTB missing"},
        {Rec("JOBT", "    0    1    1    0    0    1") + elam + rlim + relx +
             Rec("ANOM", "FE        0 0") + Rec("AXTB", "FE        1 2 3 4"),
         " BXTB missing"},
        {jobt + elam + rlim + relx + Rec("ZETT", "0.1 zero"), " Error reading ZETT record: 0.1 zero"},
        {jobt + elam + rlim + relx + Rec("BKGR", "1 2") + Rec("BKGR", "bg"), " Error reading BKGR record: bg"},
        {jobt + elam + rlim + relx + Rec("ICLT", "poly"), " Error reading ICLT record: poly"},
        {jobt + elam + rlim + relx + Rec("ICLT", "1"), " POLY record missing"},
    };
    // Every case starts from a fresh scene and must end with error flag 1 and its own line last,
    // after trailing blanks are trimmed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        RunScene scene;
        InputResult r = RunInput(scene, c.records);
        EXPECT_EQ(r.errorFlag, 1);
        EXPECT_EQ(TrimRight(r.LastLine()), c.last);
    }
}

TEST(EngineInput, LaterStagesRunOnlyAfterSuccess) {
    RunScene scene;
    std::vector<std::string> order;
    // The hooks append to order. readPhases sets the error flag it receives by reference, so
    // finishInput never runs: a stage's failure skips every stage after it.
    inputStageHooks().readMeasuredPattern = [&](int&) { order.push_back("pattern"); };
    inputStageHooks().readPhases = [&](int& e) {
        order.push_back("phases");
        e = 1;
    };
    inputStageHooks().finishInput = [&](int&) { order.push_back("end"); };
    InputResult r = RunInput(scene, Controls());
    EXPECT_EQ(r.errorFlag, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"pattern", "phases"}));

    order.clear();
    // JOBT 9 fails in the control stage, so although the hooks are still installed, none of them
    // is called; the later stages run only after the controls succeed.
    r = RunInput(scene, Rec("JOBT", "    9"));
    EXPECT_TRUE(order.empty());

    // A null hook is treated as a stage that is not built: the step ends with a line naming it and
    // error flag 1.
    inputStageHooks().readPhases = nullptr;  // a stage that is not built
    r = RunInput(scene, Controls());
    EXPECT_EQ(r.errorFlag, 1);
    EXPECT_EQ(r.LastLine(), " Not available in this build: phase records");
}

TEST(EngineInput, DebugModeNamesTheListingFile) {
    RunScene scene;
    // engineDebug is set on the global job block before the run. The first box then names the path
    // of the listing file in the scene.
    engineJob().engineDebug = 1;
    RunInput(scene, Controls());
    ASSERT_FALSE(scene.kit().boxes.empty());
    EXPECT_EQ(scene.kit().boxes[0].title, "List file");
    EXPECT_EQ(scene.kit().boxes[0].text, scene.path("input.out"));

    // ZeroEngineData and clearing the boxes make boxes[0] the box of the direct ReadEngineInput
    // call. That call runs with no listing open and reports LOUT as missing.
    ZeroEngineData();
    scene.kit().boxes.clear();
    int refine = 0, error = 0;
    ReadEngineInput(refine, error);  // no listing open
    EXPECT_EQ(scene.kit().boxes[0].title, "Error");
    EXPECT_EQ(scene.kit().boxes[0].text, "LOUT does not exist");
    // engineDebug lives in the global job block, so it is reset here to keep it from reaching
    // later tests.
    engineJob().engineDebug = 0;
}

}  // namespace
}  // namespace korvane::engine::testing
