// Engine state: the reset before each project and the coding of refinable slots.
#include "engine/engine_state.hpp"

#include <gtest/gtest.h>

using namespace korvane::engine;

TEST(EngineState, ResetClearsProjectDataAndKeepsTheListedFields) {
    AllocatePointArrays();
    AllocateWorkMatrices();
    const float* yObsStorage = patternArrays().yObs.data();
    const auto* matrixStorage = normalEquations().normalMatrix.data();

    engineJob().backgroundType = 3;
    engineJob().engineDebug = 1;
    engineJob().jobTitle = "OLD";
    engineFiles().listFileName = "old.out";
    engineFiles().listFileSlot = 90;
    patternArrays().yObs[19999] = 5;
    patternArrays().phaseIntensity[100][9] = 2;
    patternArrays().pointCount = 7;
    normalEquations().normalMatrix[399][799] = 4;
    normalEquations().derivativeWork[1023][399] = 4;
    phaseStructure().celluloseOrientation = 1;
    phaseStructure().laueClass[2] = 9;
    phaseStructure().phaseValue[9][34] = 1;
    atomTable().atomFlags[499][3] = 5;
    atomTable().atomValue[499][10] = 1;
    instrumentSettings().chebyshevStart = 10;
    instrumentSettings().chebyshevEnd = 90;
    instrumentSettings().crystallinityLimits[1] = 40;
    instrumentSettings().excludedTo[MAX_EXCLUDED_REGIONS] = 100;
    instrumentSettings().wavelength[0] = 1.54f;
    reflectionList().reflectionCode[7999] = 1;
    symmetryData().operators[9][191][11] = 0.5f;
    parameterLimits().limitList[50] = 1001;
    refinementStatistics().rwp = 12;
    refinementStatistics().maxShiftOverEsd = 0.5f;
    restraintTable().restraintRow[499][11] = 1;

    ZeroEngineData();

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
    AllocatePointArrays();
    AllocateWorkMatrices();
    EXPECT_EQ(patternArrays().yObs.data(), yObsStorage);
    EXPECT_EQ(normalEquations().normalMatrix.data(), matrixStorage);
    ReleaseWorkMatrices();
    EXPECT_TRUE(normalEquations().normalMatrix.empty());
    EXPECT_TRUE(normalEquations().derivativeWork.empty());
}

TEST(EngineState, CodewordsBecomeCodesAndMultipliers) {
    ZeroEngineData();
    struct Case { float codeword; bool global; int code; float multiplier; };
    const Case cases[] = {
        {0.f, false, 0, 0.f},
        {1.f, false, 1, 1.f},      // a parameter of its own
        {1.f, false, 2, 1.f},      // and another one
        {11.f, false, 3, 1.f},     // parameter number 1
        {11.f, false, 3, 1.f},     // shares it
        {21.5f, false, 4, 1.5f},
        {-31.f, false, 5, -1.f},
        {20.5f, false, 4, 0.5f},
        {-20.5f, false, 4, -0.5f},
        {5011.f, false, 501, 1.f}, // a tie, resolved later
        {5011.f, true, 0, 0.f},    // a global slot cannot be tied
        {4011.f, false, 0, 0.f},   // 401..500 has no meaning
        {-1.f, false, 0, 0.f},     // parameter number 0
        {5.f, false, 0, 0.f},
    };
    for (const Case& c : cases) {
        float field = c.codeword;
        int code = -1;
        CodeRefinableSlot(field, code, c.global);
        EXPECT_EQ(code, c.code) << c.codeword;
        EXPECT_NEAR(field, c.multiplier, 1e-6) << c.codeword;
    }
    EXPECT_EQ(engineJob().refinedCount, 5);

    int tie = 501;
    float multiplier = 1.f;
    EXPECT_TRUE(ResolveTiedCode(tie, multiplier));
    EXPECT_EQ(tie, 503);   // the code of parameter number 1, plus 500
    int orphan = 509;      // parameter number 9 is refined by no slot
    EXPECT_FALSE(ResolveTiedCode(orphan, multiplier));
    EXPECT_EQ(orphan, 0);
    EXPECT_EQ(multiplier, 0.f);
}

TEST(EngineState, ProjectWithoutCodewordsRefinesNothing) {
    ZeroEngineData();
    for (int s = 0; s < PHASE_SLOTS; ++s)
        CodeRefinableSlot(phaseStructure().phaseCodeword[0][s], phaseStructure().phaseCode[0][s], false);
    EXPECT_EQ(engineJob().refinedCount, 0);
}

TEST(EngineState, OccupanciesTiedAcrossSitesMoveInProportion) {
    ZeroEngineData();
    AtomTable& atoms = atomTable();
    OccupancyMemory memory;
    struct Case { float codeword; int divisor; int code; float multiplier; };
    const Case cases[] = {
        {11.f, 2, 1, 1.f},      // first use keeps its codeword's fraction
        {11.f, 4, 1, 0.5f},     // 2 / 4
        {-11.f, 1, 1, -2.f},    // sign(c) s(L) / divisor
        {21.5f, 3, 2, 1.5f},
    };
    int a = 0;
    for (const Case& c : cases) {
        atoms.atomFlags[a] = {c.divisor, 0, 0, 0};
        atoms.atomCodeword[a][ATOM_OCCUPANCY] = c.codeword;
        CodeAtomSlots(a, memory);
        EXPECT_EQ(atoms.atomCode[a][ATOM_OCCUPANCY], c.code) << a;
        EXPECT_FLOAT_EQ(atoms.atomCodeword[a][ATOM_OCCUPANCY], c.multiplier) << a;
        ++a;
    }
}

TEST(EngineState, SpecialPositionsCoupleYAndZToX) {
    struct Case { std::array<int, 4> flags; int yCode; float yMultiplier; int zCode; float zMultiplier; };
    const Case cases[] = {
        {{2, 2, 3, 4}, 1, 2.f, 1, -1.f},   // y = 2x, z = -x
        {{3, 1, 2, 5}, 2, 1.f, 2, -2.f},   // y free (x not coupled), z = -2y
        {{1, 2, 2, 2}, 2, 1.f, 3, 1.f},    // site divisor 1: no coupling
    };
    for (const Case& c : cases) {
        ZeroEngineData();
        OccupancyMemory memory;
        atomTable().atomFlags[0] = c.flags;
        for (int s = ATOM_X; s <= ATOM_Z; ++s)
            atomTable().atomCodeword[0][s] = 1.f;   // own parameters 1, 2, 3
        CodeAtomSlots(0, memory);
        const auto& codes = atomTable().atomCode[0];
        const auto& multipliers = atomTable().atomCodeword[0];
        EXPECT_EQ(codes[ATOM_Y], c.yCode);
        EXPECT_EQ(codes[ATOM_Z], c.zCode);
        EXPECT_FLOAT_EQ(multipliers[ATOM_Y], c.yMultiplier);
        EXPECT_FLOAT_EQ(multipliers[ATOM_Z], c.zMultiplier);
    }
}
