// Engine state: the reset before each project and the coding of refinable slots.
#include "engine/engine_state.hpp"

#include <gtest/gtest.h>

using namespace korvane::engine;

// A value is set in each engine block before a single ZeroEngineData call. The test then checks
// which fields are cleared and which are kept: the debug flag, listing slot, Laue class, atom
// flags, Chebyshev range, crystallinity limits and largest shift/e.s.d. are kept.
TEST(EngineState, ResetClearsProjectDataAndKeepsTheListedFields) {
    // Allocation comes first so the high indices written below are valid. The two data pointers
    // are recorded so the test can check later that zeroing and re-allocating keep the same
    // storage.
    AllocatePointArrays();
    AllocateWorkMatrices();
    const float* yObsStorage = patternArrays().yObs.data();
    const auto* matrixStorage = normalEquations().normalMatrix.data();

    engineJob().backgroundType = 3;
    engineJob().engineDebug = 1;
    engineJob().jobTitle = "OLD";
    engineFiles().listFileName = "old.out";
    engineFiles().listFileSlot = 90;
    // The values are written at high indices, so the check covers clearing well beyond the start
    // of each array.
    patternArrays().yObs[19999] = 5;
    patternArrays().phaseIntensity[100][9] = 2;
    patternArrays().pointCount = 7;
    normalEquations().normalMatrix[399][799] = 4;
    normalEquations().derivativeWork[1023][399] = 4;
    normalEquations().derivativeExtras[1023].count = 3;
    phaseStructure().celluloseOrientation = 1;
    phaseStructure().laueClass[2] = 9;
    phaseStructure().phaseValue[9][34] = 1;
    atomTable().atomFlags[499][3] = 5;
    atomTable().atomValue[499][10] = 1;
    instrumentSettings().chebyshevStart = 10;
    instrumentSettings().chebyshevEnd = 90;
    instrumentSettings().crystallinityLimits[1] = 40;
    // The entry at index MAX_EXCLUDED_REGIONS must be cleared as well.
    instrumentSettings().excludedTo[MAX_EXCLUDED_REGIONS] = 100;
    instrumentSettings().wavelength[0] = 1.54f;
    reflectionList().reflectionCode[7999] = 1;
    symmetryData().operators[9][191][11] = 0.5f;
    parameterLimits().limitList[50] = 1001;
    refinementStatistics().rwp = 12;
    refinementStatistics().maxShiftOverEsd = 0.5f;
    restraintTable().restraintRow[499][11] = 1;

    ZeroEngineData();

    // The background type resets to -1, not 0.
    EXPECT_EQ(engineJob().backgroundType, -1);
    EXPECT_EQ(engineJob().engineDebug, 1);
    EXPECT_EQ(engineJob().jobTitle, "");
    EXPECT_EQ(engineFiles().listFileName, "");
    EXPECT_EQ(engineFiles().listFileSlot, 90);
    EXPECT_EQ(patternArrays().yObs[19999], 0);
    EXPECT_EQ(patternArrays().phaseIntensity[100][9], 0);
    EXPECT_EQ(patternArrays().pointCount, 0);
    EXPECT_EQ(normalEquations().normalMatrix[399][799], 0);
    EXPECT_EQ(normalEquations().derivativeWork[1023][399], 0);
    EXPECT_EQ(normalEquations().derivativeExtras[1023].count, 0);
    EXPECT_EQ(phaseStructure().celluloseOrientation, 0);
    EXPECT_EQ(phaseStructure().laueClass[2], 9);
    EXPECT_EQ(phaseStructure().phaseValue[9][34], 0);
    EXPECT_EQ(atomTable().atomFlags[499][3], 5);
    EXPECT_EQ(atomTable().atomValue[499][10], 0);
    EXPECT_EQ(instrumentSettings().chebyshevStart, 10);
    EXPECT_EQ(instrumentSettings().chebyshevEnd, 90);
    EXPECT_EQ(instrumentSettings().crystallinityLimits[1], 40);
    EXPECT_EQ(instrumentSettings().excludedTo[MAX_EXCLUDED_REGIONS], 0);
    EXPECT_EQ(instrumentSettings().wavelength[0], 0);
    EXPECT_EQ(reflectionList().reflectionCode[7999], 0);
    EXPECT_EQ(symmetryData().operators[9][191][11], 0);
    EXPECT_EQ(parameterLimits().limitList[50], 0);
    EXPECT_EQ(refinementStatistics().rwp, 0);
    EXPECT_EQ(refinementStatistics().maxShiftOverEsd, 0.5f);
    EXPECT_EQ(restraintTable().restraintRow[499][11], 0);

    // The storage of the point arrays and of the work matrices is reused.
    EXPECT_EQ(patternArrays().yObs.data(), yObsStorage);
    // Allocating again after a reset keeps the existing buffers, as the pointer checks show.
    // ReleaseWorkMatrices empties all three work arrays.
    AllocatePointArrays();
    AllocateWorkMatrices();
    EXPECT_EQ(patternArrays().yObs.data(), yObsStorage);
    EXPECT_EQ(normalEquations().normalMatrix.data(), matrixStorage);
    ReleaseWorkMatrices();
    EXPECT_TRUE(normalEquations().normalMatrix.empty());
    EXPECT_TRUE(normalEquations().derivativeWork.empty());
    EXPECT_TRUE(normalEquations().derivativeExtras.empty());
}

