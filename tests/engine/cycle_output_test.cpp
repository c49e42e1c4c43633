// The second half of a cycle: shifts within limits, shared and tied slots,
// the cell from the refined metric, small refined background coefficients kept, chi^2
// and the exact lines of the cycle's listing block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/base/shell_state.hpp"
#include "engine/cycle_output.hpp"
#include "engine/engine_state.hpp"
#include "engine_fixture.hpp"
#include "kit/headless.hpp"

namespace korvane::engine {
namespace {

// Least-squares parameter code with shift and e.s.d.
void SetCode(int code, float shift, float esd) {
    normalEquations().rightHandSide[code - 1] = shift;
    normalEquations().normalMatrix[code - 1][code - 1] = esd * esd;
}

void Refine(int& code, float& codeword, int c, float multiplier = 1.0f) {
    code = c;
    codeword = multiplier;
}

// One phase with atom O1 and a second phase without atoms, cubic a = 4.
void SetUpCycle(int profile) {
    testing::ResetEngine();
    EngineJob& job = engineJob();
    job.phaseCount = 2;
    job.profileFunction = profile;
    job.backgroundType = 0;
    job.refinedCount = 10;
    instrumentSettings().wavelength = {1.5f, 1.5f};

    PhaseStructure& phases = phaseStructure();
    phases.phaseTitle[0] = "first phase";
    phases.phaseTitle[1] = "second phase";
    phases.atomCount = {1, 0};
    phases.laueClass = {14, 14};
    for (int p = 0; p < 2; ++p) {
        phases.directCell[p] = {4.0f, 4.0f, 4.0f, 90, 90, 90};
        for (int i = 0; i < 3; ++i) phases.phaseValue[p][PHASE_METRIC_FIRST + i] = 0.0625f;
    }
    phases.directCell[0][1] = 4.01f;   // b: not refined, kept as printed

    AtomTable& atoms = atomTable();
    atoms.atomName[0] = "O1";
    atoms.atomValue[0] = {0.1f, 0.2f, 0.3f, 0.5f, 1.0f};
    atoms.atomFlags[0] = {1, 0, 0, 0};
    Refine(atoms.atomCode[0][ATOM_X], atoms.atomCodeword[0][ATOM_X], 1);
    Refine(atoms.atomCode[0][ATOM_Y], atoms.atomCodeword[0][ATOM_Y], 2);
    Refine(atoms.atomCode[0][ATOM_Z], atoms.atomCodeword[0][ATOM_Z], 2, -1.0f);   // shared, opposite
    Refine(atoms.atomCode[0][ATOM_OCCUPANCY], atoms.atomCodeword[0][ATOM_OCCUPANCY], 3);
    Refine(atoms.atomCode[0][ATOM_BETA_FIRST], atoms.atomCodeword[0][ATOM_BETA_FIRST], 502, 2.0f);   // tied to y
    SetCode(1, 0.001f, 0.001f);     // ratio 1
    SetCode(2, 0.15f, 0.001f);      // ratio 150: printed 99.99
    SetCode(3, 0.0f, 0.01f);        // refined, no shift

    auto& v = phases.phaseValue[0];
    auto& code = phases.phaseCode[0];
    auto& codeword = phases.phaseCodeword[0];
    v[PHASE_SCALE] = 0.01f;
    Refine(code[PHASE_SCALE], codeword[PHASE_SCALE], 4);
    SetCode(4, 0.0001f, 0.0001f);
    v[PHASE_OVERALL_B] = 1.0f;
    Refine(code[PHASE_OVERALL_B], codeword[PHASE_OVERALL_B], 5);
    SetCode(5, -0.5f, 0.1f);        // stopped by the lower limit 0.8
    // A and C share code 6 and pass an upper limit, which cell slots ignore.
    Refine(code[PHASE_METRIC_FIRST], codeword[PHASE_METRIC_FIRST], 6);
    Refine(code[PHASE_METRIC_FIRST + 2], codeword[PHASE_METRIC_FIRST + 2], 6);
    SetCode(6, 0.001f, 1e-4f);
    v[PHASE_SHAPE_FIRST] = 0.1f;
    Refine(code[PHASE_SHAPE_FIRST], codeword[PHASE_SHAPE_FIRST], 7);
    SetCode(7, 0.0f, 0.01f);
    normalEquations().refinedParameterCode[4] = 5;
    normalEquations().refinedParameterCode[5] = 6;
    ParameterLimits& limits = parameterLimits();
    limits.limitList = {2, -5, 6};
    limits.limitValue = {0.8f, 0.063f};

    GlobalParameters& g = globalParameters();
    g.globalValue[GLOBAL_WAVELENGTH] = 1.5f;
    Refine(g.globalCode[GLOBAL_WAVELENGTH], g.globalCodeword[GLOBAL_WAVELENGTH], 8);
    SetCode(8, 0.03125f, 0.001f);
    g.globalValue[GLOBAL_BACKGROUND_FIRST] = 0.05f;      // refined, ends at 0.07: kept
    Refine(g.globalCode[GLOBAL_BACKGROUND_FIRST], g.globalCodeword[GLOBAL_BACKGROUND_FIRST], 9);
    SetCode(9, 0.02f, 0.01f);
    g.globalValue[GLOBAL_BACKGROUND_FIRST + 1] = 0.07f;  // not refined

    RefinementStatistics& st = refinementStatistics();
    st.observationCount = 11;   // refinedCount + 1: chi^2 is the residual sum
    st.sumWeightedDifferenceSquared = 12.5f;
    st.sumWeightedObservedSquared = 1000.0f;
    st.rp = 5.0f;
    st.rwp = 6.0f;
    st.rpNoBackground = 7.0f;
    st.durbinWatson = 1.95f;
    st.weightedDurbinWatson = 1.9f;
}

bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line == text) return true;
    return false;
}

int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) ++n;
    return n;
}

TEST(CycleOutput, ShiftsAndListingOfOneCycle) {
    testing::ListingCapture listing;
    SetUpCycle(1);
    ApplyShiftsAndWriteCycle(3);
    const auto lines = listing.Lines();
    const std::string continuation(33, ' ');

    // Header, phase heading, and atom lines before the tie is reset.
    EXPECT_EQ(lines[0], " " + std::string(74, '+'));
    EXPECT_EQ(lines[2], " CYCLE NUMBER =  3");
    EXPECT_TRUE(Has(lines, " #### PHASE  1: first phase" + std::string(59, ' ')));
    EXPECT_TRUE(Has(lines, " ATOM       X     S/D     Y     S/D     Z     S/D     B    S/D    G     S/D"));
    EXPECT_TRUE(Has(lines, " O1     0.10100  1.00 0.35000 99.99 0.15000-99.99   0.50  0.00  1.000  0.00"));
    EXPECT_TRUE(Has(lines, " O1     0.00000  0.00 0.00000  0.00 0.00000  0.00"));
    EXPECT_TRUE(Has(lines, "           B11    S/D    B22    S/D    B33    S/D"));
    EXPECT_FLOAT_EQ(atomTable().atomValue[0][ATOM_BETA_FIRST], 0.7f);   // 2 x the new y
    // The second phase has its headings and no atom lines.
    EXPECT_TRUE(Has(lines, " #### PHASE  2: second phase" + std::string(58, ' ')));
    EXPECT_EQ(CountPrefix(lines, " O1 "), 2);

    // Phase parameters: scale, overall B on its limit with the shortened
    // ratio, a and c from the shifted metric, b kept.
    EXPECT_TRUE(Has(lines, " OVERALL SCALE FACTOR            =   0.0101000    1.00"));
    EXPECT_TRUE(Has(lines, " OVERALL TEMP. FACTOR            =     0.80000   -2.00"));
    EXPECT_FLOAT_EQ(normalEquations().rightHandSide[4], -0.2f);
    EXPECT_EQ(parameterLimits().limitList[1], 995);
    EXPECT_EQ(parameterLimits().limitList[2], 6);   // cell slots never meet limits
    EXPECT_FLOAT_EQ(phaseStructure().phaseValue[0][PHASE_METRIC_FIRST], 0.0635f);
    EXPECT_TRUE(Has(lines, " CELL PARAMETERS                 =     3.96838  -10.12"));
    EXPECT_TRUE(Has(lines, continuation + "=     4.01000    0.00"));
    EXPECT_TRUE(Has(lines, continuation + "=     3.96838  -10.12"));
    EXPECT_TRUE(Has(lines, continuation + "=    90.00000    0.00"));
    EXPECT_FLOAT_EQ(phaseStructure().directCell[0][1], 4.01f);
    EXPECT_TRUE(Has(lines, " PEAK SHAPE PARAMETERS           =     0.10000    0.00"));
    EXPECT_TRUE(Has(lines, " SIZE                            =     0.00000    0.00"));
    EXPECT_EQ(CountPrefix(lines, " VOIGT"), 0);

    // Globals: wavelength; a refined background coefficient keeps a small value.
    EXPECT_TRUE(Has(lines, " Wavelength                      =   1.5312500   31.25"));
    EXPECT_EQ(instrumentSettings().wavelength[0], globalParameters().globalValue[GLOBAL_WAVELENGTH]);
    EXPECT_EQ(instrumentSettings().wavelength[1], globalParameters().globalValue[GLOBAL_WAVELENGTH]);
    EXPECT_TRUE(Has(lines, "TRANPARENCY ASYMMETRY            =     0.00000    0.00"));
    EXPECT_TRUE(Has(lines, " BACKGROUND PARAMETERS           =         0.1    2.00"));
    EXPECT_FLOAT_EQ(globalParameters().globalValue[GLOBAL_BACKGROUND_FIRST], 0.07f);
    EXPECT_FLOAT_EQ(globalParameters().globalValue[GLOBAL_BACKGROUND_FIRST + 1], 0.07f);
    EXPECT_EQ(CountPrefix(lines, std::string(34, ' ')), 24);
    EXPECT_EQ(CountPrefix(lines, " Background scaling factor"), 0);

    // Residuals: chi^2 with one degree of freedom, no restraint line.
    EXPECT_FLOAT_EQ(refinementStatistics().chi2, 12.5f);
    EXPECT_TRUE(Has(lines, " Rp =  5.00   Rwp =  6.00  CHI2 = 12.50   Rp (-Background) =  7.00"));
    EXPECT_EQ(CountPrefix(lines, " RESTRAINTS"), 0);
    EXPECT_EQ(lines.back(), " DURBIN-WATSON D STATISTICS :   UNWEIGHTED =   1.950   WEIGHTED =   1.900");
}

TEST(CycleOutput, VoigtLinesRestraintsAndCaps) {
    testing::ListingCapture listing;
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
    SetUpCycle(3);
    RefinementStatistics& st = refinementStatistics();
    st.restraintSumAbsDifference = 0.1f;
    st.restraintSumTarget = 2.0f;
    st.restraintSumWeightedDifferenceSquared = 0.04f;
    st.restraintSumWeightedTargetSquared = 4.0f;
    st.sumWeightedDifferenceSquared = 20000.0f;   // chi^2 capped
    ApplyShiftsAndWriteCycle(1);
    const auto lines = listing.Lines();
    const std::string continuation(33, ' ');
    EXPECT_TRUE(Has(lines, " VOIGT PEAK WIDTH/SHAPE :"));
    EXPECT_TRUE(Has(lines, " LORENTZIAN COMPONENT PARAMETERS =     0.10000    0.01"));   // value, e.s.d.
    EXPECT_EQ(CountPrefix(lines, " SIZE"), 0);
    EXPECT_EQ(CountPrefix(lines, " HALFWIDTH"), 0);
    // The particle size uses the wavelength from before the cycle.
    EXPECT_TRUE(Has(lines, " EQUIVALENT PARTICLE SIZE OF    859.(  86.) A"));
    EXPECT_EQ(CountPrefix(lines, std::string(26, ' ') + "BY"), 0);
    EXPECT_FLOAT_EQ(st.chi2, 999.99f);
    EXPECT_TRUE(Has(lines, " RESTRAINTS RESIDUALS : R =  5.00   Rw = 10.00   Rw(comb) =446.32"));
    // The log: cycle, residuals and restraints.
    shellState().logWindow = -1;
    const std::vector<std::string> log = kit.LogLines();
    const std::vector<std::string> expected = {
        " CYCLE NUMBER =  1", " Rp =  5.00   Rwp =  6.00  CHI2 =999.99   Rp (-Background) =  7.00",
        " RESTRAINTS RESIDUALS : R =  5.00   Rw = 10.00   Rw(comb) =446.32"};
    EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace korvane::engine
