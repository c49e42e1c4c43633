// The tail of each phase (scattering sets, reflections weighted by their
// multiplicity, operators) and the end of the input step (restraints, global
// codes, the count line, reset values, unused sets cleared).
#include "engine/input/input_end.hpp"

#include <gtest/gtest.h>

#include "app/base/text_routines.hpp"
#include "engine_fixture.hpp"
#include "phase_support.hpp"

namespace korvane::engine::testing {
namespace {

std::string Phase(const std::string& symbol, const std::string& cell, const std::vector<std::string>& atoms) {
    std::string s = Rec("PHNA", std::to_string(atoms.size())) + Rec("SPGR", symbol) + Rec("CELL", cell);
    for (const auto& a : atoms) s += Rec("XYZ", a);
    return s;
}

std::vector<std::string> LinesAfter(const InputResult& r, const std::string& heading, size_t count,
                                    size_t occurrence = 0) {
    auto it = r.listing.begin();
    for (size_t k = 0; k <= occurrence; ++k) {
        it = std::find(k == 0 ? it : it + 1, r.listing.end(), heading);
        if (it == r.listing.end()) return {};
    }
    std::vector<std::string> lines;
    for (size_t i = 1; i <= count && it + i < r.listing.end(); ++i) lines.emplace_back(TrimRight(*(it + i)));
    return lines;
}

TEST(InputEnd, ScatteringSetsInUseAreListedPerPhase) {
    RunScene scene;
    // Sets are the elements (JOBT item 6 = 0): C is set 6, O set 8, Fe set 26.
    InputResult r = RunPhaseInput(
        scene, ControlRecords("0 1 2 0 0 0 1 1") +
                   Phase("P 1", "3 4 5 90 90 90", {"C1      6 0 0 0 1 0.5 1 0 0 0", "Fe1    26 0 0 0 1 0.5 1 0 0 0"}) +
                   Phase("P 1", "3 4 5 90 90 90", {"O1      8 0 0 0 1 0.5 1 0 0 0"}));
    ASSERT_EQ(r.errorFlag, 0);
    // Stand-in coefficients of element z are z + k/10, f' = -z/10, f'' = z/100.
    const std::vector<std::string> carbonThenIron = {
        "",
        " C         6.100000  6.200000  6.300000  6.400000  6.500000  6.600000",
        "           6.700000  6.800000  6.900000   ANOM =  -0.600000  0.060000",
        "           Atomic weight =    12.0110",
        " Fe       26.100000 26.200001 26.299999 26.400000 26.500000 26.600000",
        "          26.700001 26.799999 26.900000   ANOM =  -2.600000  0.260000",
        "           Atomic weight =    55.8470",
        ""};
    EXPECT_EQ(LinesAfter(r, " X-RAY FORM FACTORS", 8), carbonThenIron);
    // Phase 2 lists sets 6, 8 and 26.
    const auto second = LinesAfter(r, " X-RAY FORM FACTORS", 11, 1);
    ASSERT_EQ(second.size(), 11u);
    EXPECT_EQ(second[4].substr(0, 4), " O  ");
    EXPECT_EQ(second[7].substr(0, 4), " Fe ");

    // After the step the sets that no atom uses are cleared; names stay.
    const ScatteringTables& t = scatteringTables();
    EXPECT_FLOAT_EQ(t.formFactorCoeff[5][0], 6.1f);
    EXPECT_FLOAT_EQ(t.formFactorCoeff[6][8], 0.f);
    EXPECT_FLOAT_EQ(t.fPrime[6], 0.f);
    EXPECT_FLOAT_EQ(t.fDoublePrime[6], 0.f);
    EXPECT_EQ(t.scatteringName[6], "N   ");
}

TEST(InputEnd, NeutronSetsAndNonElementNames) {
    RunScene scene;
    InputResult r = RunPhaseInput(
        scene, ControlRecords("1 1 1 0 0 0 1 1") + Phase("P 1", "3 4 5 90 90 90", {"Fe1    26 0 0 0 1 0.5 1 0 0 0"}));
    ASSERT_EQ(r.errorFlag, 0);
    EXPECT_EQ(LinesAfter(r, " NEUTRON SCATTERING LENGTHS", 3),
              (std::vector<std::string>{"", " Fe     =  0.026000", ""}));

    // A set given by ANOM whose name is no element: atomic weight 0.
    RunScene second;
    InputResult x = RunPhaseInput(
        second, ControlRecords("0 1 1 0 0 2 1 1") + Rec("ANOM", "Xx        0.1 0.2") + Rec("AXTB", "Xx 1 2 3 4") +
                    Rec("BXTB", "Xx 5 6 7 8") + Rec("CXTB", "Xx 9") + Rec("ANOM", "Fe        0 0") +
                    Phase("P 1", "3 4 5 90 90 90", {"X1      1 0 0 0 1 0.5 1 0 0 0"}));
    ASSERT_EQ(x.errorFlag, 0) << x.LastLine();
    const auto lines = LinesAfter(x, " X-RAY FORM FACTORS", 4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "           Atomic weight =     0.0000");
    // Set 2 (Fe) is used by no atom: its numbers are cleared.
    EXPECT_FLOAT_EQ(scatteringTables().formFactorCoeff[1][0], 0.f);
    EXPECT_EQ(scatteringTables().scatteringName[1], "Fe  ");
}

TEST(InputEnd, ReflectionsWeightedByMultiplicityAndOperatorsListed) {
    // The generator alone (as the engine fixture calls it) against the step.
    RunSetup setup;
    setup.rangeStart = 10.f;
    setup.rangeStep = 0.02f;
    setup.rangeEnd = 100.f;
    setup.wavelength = {1.5406f, 0.f};
    setup.jobType = 1;
    PhaseSetup cubic{"P m -3 m", {4.f, 4.f, 4.f, 90.f, 90.f, 90.f}};
    std::vector<float> bare;
    std::vector<int> multiplicity;
    {
        ListingCapture listing;
        StartRun(setup);
        int phase = 0;
        ASSERT_EQ(AddPhase(cubic, phase), 0);
        for (int r = 0; r < reflectionList().phaseReflectionCount[0]; ++r) {
            bare.push_back(reflectionList().reflectionData[r][REFLECTION_INTENSITY]);
            multiplicity.push_back(reflectionList().reflectionMultiplicity[r]);
        }
    }
    RunScene scene;
    InputResult r = RunPhaseInput(scene, ControlRecords() +
                                             Phase("P m -3 m", "4 4 4 90 90 90", {"Fe1    26 0 0 0 1 0.5 48 0 0 0"}));
    ASSERT_EQ(r.errorFlag, 0);
    ASSERT_EQ(reflectionList().phaseReflectionCount[0], static_cast<int>(bare.size()));
    ASSERT_FALSE(bare.empty());
    EXPECT_TRUE(std::find(multiplicity.begin(), multiplicity.end(), 6) != multiplicity.end());
    for (size_t k = 0; k < bare.size(); ++k)
        EXPECT_FLOAT_EQ(reflectionList().reflectionData[k][REFLECTION_INTENSITY], bare[k] * multiplicity[k]);

    RunScene triclinic;
    InputResult t = RunPhaseInput(triclinic, ControlRecords() + Phase("P -1", "3 4 5 80 85 95", {}));
    ASSERT_EQ(t.errorFlag, 0);
    EXPECT_EQ(LinesAfter(t, "Symmetry operators:", 3),
              (std::vector<std::string>{"", "  'x,y,z'", "  '-x,-y,-z'"}));
    EXPECT_EQ(*(std::find(t.listing.begin(), t.listing.end(), "Symmetry operators:") - 1), "");
}

TEST(InputEnd, GlobalSlotsAreNumberedLast) {
    RunScene scene;
    InputResult r = RunPhaseInput(
        scene, ControlRecords("0 1 1 0 0 0 1 1", "10 0.1 1 1 0.5 0.25 10 0.02 100") + Rec("CZET", "1.0 5011 0") +
                   Rec("CBKG", "0 31") + Phase("P 1", "3 4 5 90 90 90", {"A1      6 0.1 0 0 1 0.5 1 0 0 0"}) +
                   Rec("CXYZ", "11") + Rec("CHWT", "0 0 31"));
    ASSERT_EQ(r.errorFlag, 0);
    const GlobalParameters& g = globalParameters();
    EXPECT_EQ(atomTable().atomCode[0][ATOM_X], 1);
    EXPECT_EQ(phaseStructure().phaseCode[0][PHASE_U + 2], 2);
    EXPECT_EQ(g.globalCode[GLOBAL_ZERO_POINT], 3);
    EXPECT_EQ(g.globalCode[GLOBAL_DISPLACEMENT], 0);   // no reset on a global slot
    EXPECT_FLOAT_EQ(g.globalCodeword[GLOBAL_DISPLACEMENT], 0.f);
    // W and the second background term share number 3; the background slot
    // is numbered last, so the index keeps the factor of other parameters.
    EXPECT_EQ(g.globalCode[GLOBAL_BACKGROUND_FIRST + 1], 2);
    EXPECT_FLOAT_EQ(normalEquations().relaxationFactor[2 - 1], 0.25f);
    EXPECT_EQ(engineJob().refinedCount, 3);
    EXPECT_EQ(scene.LogLines().back(), "   3 PARAMETERS WILL BE REFINED");
}

TEST(InputEnd, CountLineOnlyForRefinementsAndNotAfterFailedRestraints) {
    struct Case {
        std::string jobt, extra;
        int errorFlag;
        const char* lastLog;
    } cases[] = {
        {"0 1 1 0 0 0 1 1", "", 0, "   0 PARAMETERS WILL BE REFINED"},
        {"2 1 1 0 0 0 1 1", Rec("CZET", "11"), 0, "jobtype =     2"},
        {"0 1 1 0 0 0 1 1", Rec("WRES", "abc"), 1, "jobtype =     0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobt + c.extra);
        RunScene scene;
        InputResult r = RunPhaseInput(scene, ControlRecords(c.jobt) + c.extra + Phase("P 1", "3 4 5 90 90 90", {}));
        EXPECT_EQ(r.errorFlag, c.errorFlag);
        EXPECT_EQ(scene.LogLines().back(), c.lastLog);
    }
    // A calculation still numbers the global slots.
    EXPECT_EQ(globalParameters().globalCode[GLOBAL_ZERO_POINT], 0);
    RunScene scene;
    RunPhaseInput(scene, ControlRecords("2 1 1 0 0 0 1 1") + Rec("CZET", "11") + Phase("P 1", "3 4 5 90 90 90", {}));
    EXPECT_EQ(globalParameters().globalCode[GLOBAL_ZERO_POINT], 1);
}

}  // namespace
}  // namespace korvane::engine::testing
