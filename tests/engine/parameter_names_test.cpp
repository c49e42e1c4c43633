// Parameter labels by least-squares code and the master value behind a tie.
#include <gtest/gtest.h>

#include "engine/engine_state.hpp"
#include "engine/parameter_names.hpp"
#include "engine_fixture.hpp"

namespace korvane::engine {
namespace {

void ResetWithPhases(int count) {
    ZeroEngineData();
    engineJob().phaseCount = count;
}

TEST(ParameterNames, LabelsOfEverySlotKind) {
    ResetWithPhases(10);
    GlobalParameters& g = globalParameters();
    PhaseStructure& p = phaseStructure();
    AtomTable& a = atomTable();
    p.atomCount[0] = 2;
    p.atomCount[1] = 1;
    a.atomName[0] = "O1";
    a.atomName[1] = "Si2";
    a.atomName[2] = "CA";
    g.globalCode[GLOBAL_DISPLACEMENT] = 1;
    g.globalCode[GLOBAL_BACKGROUND_FIRST + 24] = 2;
    g.globalCode[GLOBAL_WAVELENGTH] = 3;
    p.phaseCode[0][PHASE_SCALE] = 4;
    p.phaseCode[9][PHASE_METRIC_FIRST] = 5;
    p.phaseCode[0][PHASE_ORIENTATION_2] = 6;
    p.phaseCode[0][PHASE_ASYMMETRY] = 7;
    p.phaseCode[1][PHASE_SIZE] = 8;
    a.atomCode[0][ATOM_OCCUPANCY] = 9;
    a.atomCode[1][ATOM_B] = 10;
    a.atomCode[2][ATOM_BETA_FIRST + 5] = 11;
    // Shared codes are named by their first slot: a global before a phase
    // slot, phase 1's atoms before phase 2's slots.
    g.globalCode[GLOBAL_ZERO_POINT] = 12;
    p.phaseCode[0][PHASE_OVERALL_B] = 12;
    a.atomCode[1][ATOM_Y] = 13;
    p.phaseCode[1][PHASE_SCALE] = 13;

    struct Case { int code; const char* label; } cases[] = {
        {1, "         ZETT 2     "},
        {2, "         BKGR25     "},
        {3, "         AXID 4     "},
        {4, "PHASE  1 SCAL 1     "},
        {5, "PHASE 10 CELL 1     "},
        {6, "PHASE  1 ASYM 3     "},
        {7, "PHASE  1 ASYM 2     "},
        {8, "PHASE  2 HWTH 8     "},
        {9, "PHASE  1 XYZ  4 O1  "},
        {10, "PHASE  1 XYZ  5 Si2 "},
        {11, "PHASE  2 BETA 6 CA  "},
        {12, "         ZETT 1     "},
        {13, "PHASE  1 XYZ  2 Si2 "},
        {99, "                    "},
    };
    for (const auto& c : cases) EXPECT_EQ(GetParameterLabel(c.code), c.label) << c.code;
}

TEST(ParameterNames, TiedValuesComeFromTheirMaster) {
    testing::ListingCapture listing;
    ResetWithPhases(1);
    PhaseStructure& p = phaseStructure();
    AtomTable& a = atomTable();
    p.phaseCode[2][PHASE_U] = 3;          // a phase beyond phaseCount still counts
    p.phaseValue[2][PHASE_U] = 0.5f;
    a.atomCode[7][ATOM_Z] = 4;
    a.atomValue[7][ATOM_Z] = 0.25f;
    p.phaseCode[0][PHASE_SIZE] = 5;       // STSZ slots are not searched
    p.phaseValue[0][PHASE_SIZE] = 9.0f;
    globalParameters().globalCode[GLOBAL_ZERO_POINT] = 6;   // nor is the global table

    EXPECT_FLOAT_EQ(GetParameterByCode(503, -2.0f), -1.0f);
    EXPECT_FLOAT_EQ(GetParameterByCode(504, 1.0f), 0.25f);
    EXPECT_EQ(GetParameterByCode(505, 1.0f), 0.0f);
    EXPECT_EQ(GetParameterByCode(506, 1.0f), 0.0f);
    // A master number of 0 would otherwise match every fixed slot.
    EXPECT_EQ(GetParameterByCode(500, 1.0f), 0.0f);
    EXPECT_TRUE(listing.Contains("  *** WARNING    Reset did not work 505 ***"));
    EXPECT_TRUE(listing.Contains("  *** WARNING    Reset did not work 500 ***"));
}

}  // namespace
}  // namespace korvane::engine
