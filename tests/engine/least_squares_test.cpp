// Least-squares cycles: the inversion against numpy, the cell e.s.d.s against
// a finite-difference propagation, limits, oscillation damping and the cycle
// loop's edge cases on a small restrained structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/shell_state.hpp"
#include "engine/cell_esds.hpp"
#include "engine/engine_state.hpp"
#include "engine/least_squares.hpp"
#include "engine_fixture.hpp"
#include "kit/headless.hpp"
#include "reference_data.hpp"

namespace korvane::engine {
namespace {

using testing::ReadReference;
using testing::ResetEngine;

// The generator of the reference script.
struct Lcg {
    std::uint32_t state;
    double Next() {
        state = 1664525u * state + 1013904223u;
        return state / 4294967296.0 - 0.5;
    }
};

// Fills normalMatrix and rightHandSide as the reference script builds them.
void FillNormalMatrix(int seed, int n, int m, double shift) {
    Lcg g{static_cast<std::uint32_t>(seed)};
    std::vector<double> B(static_cast<size_t>(n) * m);
    for (double& v : B) v = g.Next();
    NormalEquations& normal = normalEquations();
    for (int i = 0; i < n; ++i) normal.rightHandSide[i] = static_cast<float>(g.Next());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0;
            for (int k = 0; k < m; ++k) sum += B[i * m + k] * B[j * m + k];
            normal.normalMatrix[i][j] = static_cast<float>(sum / m + (i == j ? shift : 0.0));
        }
}

// The inverse comes back in single precision from a matrix held in single
// precision: each value agrees with numpy's double inverse of the same matrix
// to about cond x 2^-24 of the largest value (a factor 8 for the summation).
TEST(InvertNormalMatrix, AgreesWithNumpyUpToConditionTimesSinglePrecision) {
    ResetEngine();
    const auto cases = ReadReference("least_squares_reference.txt", "inverse");
    ASSERT_EQ(cases.size(), 5u);
    for (const auto& c : cases) {
        const int seed = static_cast<int>(c.left[0]), n = static_cast<int>(c.left[1]);
        const int m = static_cast<int>(c.left[2]);
        FillNormalMatrix(seed, n, m, c.left[3]);
        NormalEquations& normal = normalEquations();
        normal.relaxationFactor.fill(1.0f);
        ASSERT_EQ(InvertNormalMatrix(n), 0) << "n = " << n;

        const double cond = c.right[0];
        auto block = [&](int k) { return std::vector<double>(c.right.begin() + 1 + k * n, c.right.begin() + 1 + (k + 1) * n); };
        const auto x = block(0), diag = block(1), first = block(2), last = block(3);
        auto largest = [](const std::vector<double>& v) {
            double l = 0;
            for (double e : v) l = std::max(l, std::abs(e));
            return l;
        };
        const double tol = 8 * cond * std::ldexp(1.0, -24);
        const double inverseScale = std::max(largest(diag), largest(first));
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(normal.rightHandSide[i], x[i], tol * largest(x)) << "n " << n << " x " << i;
            EXPECT_NEAR(normal.normalMatrix[i][i], diag[i], tol * inverseScale) << "n " << n << " diag " << i;
            EXPECT_NEAR(normal.normalMatrix[0][i], first[i], tol * inverseScale) << "n " << n << " row 1, " << i;
            EXPECT_NEAR(normal.normalMatrix[n - 1][i], last[i], tol * inverseScale) << "n " << n << " last row, " << i;
        }
    }
}

TEST(InvertNormalMatrix, RelaxesShiftsAndRefusesSingularMatrices) {
    ResetEngine();
    NormalEquations& normal = normalEquations();
    // n = 1: the reciprocal, and the shift times the relaxation factor.
    normal.normalMatrix[0][0] = 4.0f;
    normal.rightHandSide[0] = 2.0f;
    normal.relaxationFactor[0] = 0.5f;
    EXPECT_EQ(InvertNormalMatrix(1), 0);
    EXPECT_FLOAT_EQ(normal.normalMatrix[0][0], 0.25f);
    EXPECT_FLOAT_EQ(normal.rightHandSide[0], 0.25f);

    // Diagonal 2 x 2 with relaxation factors 0.5 and 1: the solution scaled.
    normal.normalMatrix[0] = {};
    normal.normalMatrix[1] = {};
    normal.normalMatrix[0][0] = 2.0f;
    normal.normalMatrix[1][1] = 8.0f;
    normal.rightHandSide[0] = 1.0f;
    normal.rightHandSide[1] = 4.0f;
    normal.relaxationFactor[1] = 1.0f;
    EXPECT_EQ(InvertNormalMatrix(2), 0);
    EXPECT_FLOAT_EQ(normal.rightHandSide[0], 0.25f);
    EXPECT_FLOAT_EQ(normal.rightHandSide[1], 0.5f);

    // Two equal rows: no inverse, reported instead of non-finite shifts.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) normal.normalMatrix[i][j] = (i == 2 ? 1 : i + 1) * (j + 1) + (i == j && i != 2 ? 1.0f : 0.0f);
    normal.normalMatrix[2] = normal.normalMatrix[0];
    EXPECT_EQ(InvertNormalMatrix(3), 3);   // the third parameter depends on the first
}

TEST(CellEsds, AgreeWithFiniteDifferencePropagation) {
    const auto cases = ReadReference("least_squares_reference.txt", "cell");
    ASSERT_EQ(cases.size(), 3u);
    for (const auto& c : cases) {
        CellVector cell{};
        CellMatrix V{};
        for (int i = 0; i < 6; ++i) cell[i] = static_cast<float>(c.left[1 + i]);
        int k = 7;
        for (int i = 0; i < 6; ++i)
            for (int j = i; j < 6; ++j) V[i][j] = V[j][i] = static_cast<float>(c.left[k++]);
        ConvertReciprocalCell(V, cell, 1.0f, static_cast<int>(c.left[0]));
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(cell[i], c.right[i], 2e-5 * c.right[i]) << "value " << i;
            EXPECT_NEAR(V[i][i], c.right[6 + i], 2e-3 * c.right[6 + i] + 1e-7) << "e.s.d. " << i;
        }
    }
}

TEST(CellEsds, CubicAndHexagonalPhases) {
    ResetEngine();
    engineJob().phaseCount = 1;
    PhaseStructure& phases = phaseStructure();
    // Cubic a = 4 with one shared code for A, B, C of variance 1e-8.
    const float A = 1.0f / 16.0f;
    for (int i = 0; i < 3; ++i) {
        phases.phaseValue[0][PHASE_METRIC_FIRST + i] = A;
        phases.phaseCode[0][PHASE_METRIC_FIRST + i] = 1;
        phases.phaseCodeword[0][PHASE_METRIC_FIRST + i] = 1.0f;
    }
    phases.laueClass[0] = 14;
    normalEquations().normalMatrix[0][0] = 1e-8f;
    CellMatrix V{};
    CellVector cell{};
    ComputeCellEsds(V, cell, 1);
    const float esd = 0.5f * 1e-4f * std::pow(A, -1.5f);   // |da/dA| sqrt(var)
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(cell[i], 4.0f, 1e-5f);
        EXPECT_NEAR(V[i][i], esd, 1e-3f * esd);
        EXPECT_FLOAT_EQ(cell[3 + i], 90.0f);
        EXPECT_EQ(V[3 + i][3 + i], 0.0f);
    }

    // Hexagonal axes: 90, 90, 120 and a = b whatever small deviations.
    CellVector hexagonal = {0.1300f, 0.1301f, 0.0369f, 0.00001f, -0.00002f, 0.1299f};
    CellMatrix none{};
    ConvertReciprocalCell(none, hexagonal, 1.0f, 10);
    EXPECT_FLOAT_EQ(hexagonal[0], 1.1547005f / std::sqrt(0.13f));
    EXPECT_EQ(hexagonal[0], hexagonal[1]);
    EXPECT_FLOAT_EQ(hexagonal[2], 1.0f / std::sqrt(0.0369f));
    EXPECT_EQ(hexagonal[3], 90.0f);
    EXPECT_EQ(hexagonal[4], 90.0f);
    EXPECT_EQ(hexagonal[5], 120.0f);
}

// The least eigenvalue of the reciprocal metric against numpy's eigvalsh, on
// cells (a multiple of the identity, two equal eigenvalues, a cell whose
// gamma nearly equals alpha + beta) and on coefficients that are no cell; a
// cell is what the conversion takes for one exactly when it is above zero.
TEST(CellEsds, LeastMetricEigenvalueAgreesWithNumpy) {
    const auto cases = ReadReference("least_squares_reference.txt", "least");
    ASSERT_EQ(cases.size(), 10u);
    for (const auto& c : cases) {
        std::array<double, 6> g{};
        CellVector coefficients{};
        double largest = 0;
        for (int i = 0; i < 6; ++i) {
            g[i] = c.left[i];
            coefficients[i] = static_cast<float>(c.left[i]);
            largest = std::max(largest, std::abs(g[i]));
        }
        const double least = LeastMetricEigenvalue(g);
        EXPECT_NEAR(least, c.right[0], 1e-13 * largest) << c.left[0] << " " << c.left[5];
        EXPECT_EQ(GivesACell(coefficients, 1), c.right[0] > 0) << c.left[0] << " " << c.left[5];
    }
}

TEST(LeastSquares, OscillationDamping) {
    struct Case { float previous, shift, expected; } cases[] = {
        {-0.10f, 0.11f, 0.055f},   // reversal of about the same size: halved
        {-0.10f, 0.13f, 0.13f},    // reversal beyond 1.2 times: kept
        {0.10f, -0.09f, -0.045f},  // reversal downwards: halved
        {0.10f, 0.11f, 0.11f},     // same direction: kept
        {0.0f, -0.05f, -0.05f},    // no previous shift
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(DampOscillation(c.shift, c.previous), c.expected) << c.previous;
}

TEST(LeastSquares, ClipParameterAtLimit) {
    ResetEngine();
    NormalEquations& normal = normalEquations();
    ParameterLimits& limits = parameterLimits();
    normal.refinedParameterCode[2] = 1;   // user parameter 3 is least-squares code 1
    normal.refinedParameterCode[4] = 2;
    limits.limitList = {3, -3, 3, 5};
    limits.limitValue[0] = 0.10f;         // lower limit of parameter 3
    limits.limitValue[1] = 0.90f;         // upper limit of parameter 3
    limits.limitValue[2] = 2.0f;          // upper limit of parameter 5

    // A slot with multiplier -2: shift -0.4 of least-squares shift 0.2 stops on 0.1.
    float shift = -0.4f, lsShift = 0.2f;
    ClipParameterAtLimit(1, shift, lsShift, 0.3f);
    EXPECT_FLOAT_EQ(shift, -0.2f);
    EXPECT_FLOAT_EQ(lsShift, 0.1f);
    EXPECT_EQ(limits.limitList[1], 997);   // -3 + 1000: reached
    EXPECT_EQ(limits.limitList[2], 3);     // never tested: the first entry decided

    // Code 2 reaching its upper limit exactly counts as reaching it.
    shift = 0.5f;
    lsShift = 0.5f;
    ClipParameterAtLimit(2, shift, lsShift, 1.5f);
    EXPECT_FLOAT_EQ(shift, 0.5f);
    EXPECT_EQ(limits.limitList[3], 1005);

    // Within the limits: both entries of code 1 tested (the marked one skipped).
    limits.limitList = {3, -3, 3, 5};
    shift = 0.1f;
    lsShift = 0.1f;
    ClipParameterAtLimit(1, shift, lsShift, 0.5f);
    EXPECT_FLOAT_EQ(shift, 0.1f);
    EXPECT_EQ(limits.limitList[1], 1997);
    EXPECT_EQ(limits.limitList[2], 2003);
    EXPECT_EQ(limits.limitList[3], 5);
}

// The axial ratios' shifts of a cycle: PrepareAxialRatioShifts, then the
// shift step of each ratio slot (HoldParameterAtZero). Ratio 1 on code 1,
// ratio 2 on code 2 (or on code 1 with it), every e.s.d. 0.001 (variance
// 1e-6). A shift that would take a ratio below zero stops it there, and a
// code held at zero stays there while its shift would not take it above its
// e.s.d., whatever the other ratio. An increase D of the sum s of the ratios
// goes as far as sqrt(s^2 + (2 s + 0.0001) D) - s when that is shorter, the
// shifts scaled alike (hand-worked values); a fixed code goes to 0.
TEST(LeastSquares, AxialRatiosHeldReleasedAndMovedFromZero) {
    struct Case {
        const char* what;
        float r1, r2, f2;   // the values, and ratio 2's multiplier
        int code2;          // 0: not refined
        float shift1, shift2;   // rightHandSide of codes 1 and 2
        bool held2, fixed2;     // code 2 held at zero, fixed
        float expected1, expected2;
        bool heldAfter;     // code 2 held (or stopped) at zero afterwards
        int stopLines;      // " Shift stopped at zero for" lines
    } cases[] = {
        {"held at zero beside a large ratio: stays", 0.03f, 0.0f, 1.0f, 2, 0.0f, 0.0008f, true, false, 0.03f, 0.0f,
         true, 1},
        // sqrt(0.03^2 + 0.0601 x 0.002) - 0.03
        {"held at zero beside a large ratio: released", 0.03f, 0.0f, 1.0f, 2, 0.0f, 0.002f, true, false, 0.03f,
         0.0019406f, false, 0},
        {"stopped below zero beside a large ratio", 0.03f, 0.001f, 1.0f, 2, 0.0f, -0.002f, false, false, 0.03f, 0.0f,
         true, 1},
        {"above zero, as solved", 0.03f, 0.004f, 1.0f, 2, 0.0f, -0.0005f, false, false, 0.03f, 0.0035f, false, 0},
        // sqrt(0.008^2 + 0.0161 x 0.002) - 0.008
        {"held at zero, the sum near zero: released", 0.008f, 0.0f, 1.0f, 2, 0.0f, 0.002f, true, false, 0.008f,
         0.0018082f, false, 0},
        {"an increase below the step, as solved", 0.03f, 0.0f, 1.0f, 0, 0.00005f, 0.0f, false, false, 0.03005f, 0.0f,
         false, 0},
        // sqrt(0.04 x 0.0001)
        {"one ratio from a sum of 0", 0.0f, 0.0f, 1.0f, 0, 0.04f, 0.0f, false, false, 0.002f, 0.0f, false, 0},
        // sqrt(0.0001^2 + 0.0003 x 0.05)
        {"one ratio near 0", 0.0001f, 0.0f, 1.0f, 0, 0.05f, 0.0f, false, false, 0.0038743f, 0.0f, false, 0},
        // sqrt(0.06 x 0.0001) in the proportion 1 : 0.5
        {"both on code 1 from a sum of 0", 0.0f, 0.0f, 0.5f, 1, 0.04f, 0.0f, false, false, 0.0016330f, 0.0008165f,
         false, 0},
        // The decrease of ratio 2 would stop at zero: D = 1.35 - 0.001
        // reaches 0.087763, and ratio 1 moves by 1.35 x 0.087763 / 1.349 to
        // 0.0898279; ratio 2 stops at zero.
        {"large opposite shifts", 0.002f, 0.001f, 1.0f, 2, 1.35f, -1.3f, false, false, 0.0898279f, 0.0f, true, 1},
        {"both on code 1, stopped once", 0.002f, 0.001f, 0.5f, 1, -0.005f, 0.0f, false, false, 0.0f, 0.0f, false, 1},
        {"fixed at zero", 0.03f, 0.0004f, 1.0f, 2, 0.0f, 0.01f, false, true, 0.03f, 0.0f, false, 0},
    };
    for (const Case& c : cases) {
        ResetEngine();
        testing::ListingCapture listing;
        GlobalParameters& global = globalParameters();
        NormalEquations& normal = normalEquations();
        ParameterLimits& limits = parameterLimits();
        global.globalValue[GLOBAL_AXIAL_RATIO_1] = c.r1;
        global.globalValue[GLOBAL_AXIAL_RATIO_2] = c.r2;
        global.globalCode[GLOBAL_AXIAL_RATIO_1] = 1;
        global.globalCode[GLOBAL_AXIAL_RATIO_2] = c.code2;
        global.globalCodeword[GLOBAL_AXIAL_RATIO_1] = 1.0f;
        global.globalCodeword[GLOBAL_AXIAL_RATIO_2] = c.f2;
        normal.rightHandSide[0] = c.shift1;
        normal.rightHandSide[1] = c.shift2;
        normal.normalMatrix[0][0] = normal.normalMatrix[1][1] = 1e-6f;
        limits.heldAtZero[1] = c.held2;
        limits.fixedAtZero[1] = c.fixed2;
        PrepareAxialRatioShifts(2);
        for (int slot : {GLOBAL_AXIAL_RATIO_1, GLOBAL_AXIAL_RATIO_2}) {
            const int code = global.globalCode[slot];
            if (code == 0) continue;
            float shift = normal.rightHandSide[code - 1] * global.globalCodeword[slot];
            HoldParameterAtZero(code, shift, normal.rightHandSide[code - 1], global.globalValue[slot]);
            global.globalValue[slot] += shift;
        }
        EXPECT_NEAR(global.globalValue[GLOBAL_AXIAL_RATIO_1], c.expected1, 1e-7f) << c.what;
        EXPECT_NEAR(global.globalValue[GLOBAL_AXIAL_RATIO_2], c.expected2, 1e-7f) << c.what;
        if (c.code2 == 2) {
            EXPECT_EQ(limits.heldAtZero[1] || limits.stoppedAtZero[1], c.heldAfter) << c.what;
        }
        int stopLines = 0;
        for (const std::string& line : listing.Lines()) stopLines += line.rfind(" Shift stopped at zero for  ", 0) == 0;
        EXPECT_EQ(stopLines, c.stopLines) << c.what;
    }
}

// A phase in a 10 A cubic cell whose atom 1 sits at the origin (fixed) and
// atoms 2 and 3 on the a axis; distance restraints pull them to given
// distances. The pattern points reach no reflection and fit nothing, so the
// restraints alone make the normal equations.
struct RestraintRig {
    testing::ListingCapture listing;

    RestraintRig(int refined, int maxCycles, float convergence) {
        ResetEngine();
        EngineJob& job = engineJob();
        job.jobType = 1;
        job.profileFunction = 1;
        job.phaseCount = 1;
        job.maxCycles = maxCycles;
        job.convergenceLimit = convergence;
        job.refinedCount = refined;
        job.backgroundType = 0;
        instrumentSettings().diagonalDamping = 1.0f;
        instrumentSettings().wavelength = {1.5406f, 1.5406f};
        normalEquations().relaxationFactor.fill(1.0f);

        PatternArrays& pattern = patternArrays();
        pattern.pointCount = 20;
        for (int i = 0; i < 20; ++i) {
            pattern.twoTheta[i] = 10.0f + i;
            pattern.yObs[i] = 1.0f;
            pattern.weight[i] = 1.0f;
        }
        PhaseStructure& phases = phaseStructure();
        phases.atomCount[0] = 3;
        phases.laueClass[0] = 14;
        phases.directCell[0] = {10, 10, 10, 90, 90, 90};
        for (int i = 0; i < 3; ++i) phases.phaseValue[0][PHASE_METRIC_FIRST + i] = 0.01f;
        symmetryData().operatorCount[0] = 1;
        symmetryData().operators[0][0] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        AtomTable& atoms = atomTable();
        atoms.atomName[0] = "M1";
        atoms.atomName[1] = "O1";
        atoms.atomName[2] = "O2";
        atoms.atomValue[1][ATOM_X] = 0.2f;
        atoms.atomValue[2][ATOM_X] = 0.5f;

        RestraintTable& t = restraintTable();
        t.restraintCodeLimit = refined;
        t.restraintMetric[0] = {100, 100, 100, 0, 0, 0};
        t.cumulativeAtomCount.fill(3);
    }

    // Refines x of atom (0-based) as least-squares code with user number L.
    void Refine(int atom, int code, int userNumber) {
        atomTable().atomCode[atom][ATOM_X] = code;
        atomTable().atomCodeword[atom][ATOM_X] = 1.0f;
        normalEquations().refinedParameterCode[userNumber - 1] = code;
    }

    // Restrains atoms first and second (1-based) to distance d.
    void Restrain(int first, int second, float d) {
        RestraintTable& t = restraintTable();
        const int n = t.restraintCount++;
        t.restraintDistance1[n] = d;
        t.restraintWeight1[n] = 1.0f;
        t.restraintAtoms[n] = {first * 1000000 + 555001, second * 1000000 + 555001, 0, 0, 0, 0, 0};
    }

    // Atoms 2 and 3 refined (codes 1 and 2, user parameters 7 and 2) and
    // restrained in a chain: atoms 1-2 to 1.5 A, 2-3 to 2.5 A.
    void RefineChain() {
        Refine(1, 1, 7);
        Refine(2, 2, 2);
        Restrain(1, 2, 1.5f);
        Restrain(2, 3, 2.5f);
    }

    // Atoms 2 and 3 refined (codes 1 and 2) with only their distance
    // restrained: moving both by the same amount changes nothing, so the
    // second has no pivot of its own.
    void RefineUnresolvedPair() {
        restraintTable().restraintCodeLimit = 2;
        Refine(1, 1, 1);
        Refine(2, 2, 2);
        Restrain(2, 3, 2.5f);
    }

    // Codes 1 and 2 are correlated after one cycle, decoupled after two.
    static void ExpectDecoupledInTheSecondCycle(int maxCycles) {
        const float covariance = normalEquations().normalMatrix[0][1];
        if (maxCycles == 1) {
            EXPECT_NE(covariance, 0.0f);
        } else {
            EXPECT_EQ(covariance, 0.0f);
        }
    }

    int Cycles() const {
        int n = 0;
        for (const std::string& line : listing.Lines())
            if (line.rfind(" CYCLE NUMBER =", 0) == 0) ++n;
        return n;
    }
};

TEST(LeastSquares, CycleEdgeCases) {
    struct Case {
        const char* what;
        int jobType, refined, maxCycles;
        float relaxation, convergence;
        int cycles;            // cycle blocks in the listing
        float x;               // atom 2's x afterwards
        int observations;      // -7: not computed
    } cases[] = {
        {"no cycle at all", 1, 1, 0, 1.0f, 0.0f, 0, 0.2f, -7},
        {"a pattern calculation", 3, 1, 5, 1.0f, 0.0f, 0, 0.2f, 20},
        {"one parameter: Newton step", 1, 1, 1, 1.0f, 0.0f, 1, 0.15f, 20},
        {"one parameter, relaxation 0.5", 1, 1, 1, 0.5f, 0.0f, 1, 0.175f, 20},
        {"no parameter: one cycle", 1, 0, 5, 1.0f, 0.01f, 1, 0.2f, 20},
        {"limit 0 never converges", 1, 1, 3, 1.0f, 0.0f, 3, 0.15f, 20},
        {"converged in the second cycle", 1, 1, 9, 1.0f, 0.01f, 2, 0.15f, 20},
        // From the second cycle on the shift is the rounding of the values:
        // within one unit in the last place of x, whatever its ratio to the e.s.d.
        {"shift below the resolution of x", 1, 1, 9, 1.0f, 1e-30f, 2, 0.15f, 20},
    };
    for (const auto& c : cases) {
        RestraintRig rig(c.refined, c.maxCycles, c.convergence);
        engineJob().jobType = c.jobType;
        if (c.refined) rig.Refine(1, 1, 1);
        rig.Restrain(1, 2, 1.5f);
        normalEquations().relaxationFactor[0] = c.relaxation;
        refinementStatistics().observationCount = -7;
        refinementStatistics().rp = -7;
        int error = -1;
        RunLeastSquaresCycles(error);
        EXPECT_EQ(error, 0) << c.what;
        EXPECT_EQ(rig.Cycles(), c.cycles) << c.what;
        EXPECT_NEAR(atomTable().atomValue[1][ATOM_X], c.x, 1e-6f) << c.what;
        EXPECT_EQ(refinementStatistics().observationCount, c.observations) << c.what;
        if (c.jobType > 2 || c.maxCycles == 0) {
            EXPECT_EQ(refinementStatistics().rp, -7) << c.what;
        }
        if (c.refined == 0) {
            EXPECT_EQ(refinementStatistics().maxShiftOverEsd, 0.0f) << c.what;
        }
    }
}

// Atom 2 (user parameter 7, code 1) is stopped by a lower limit in the first
// cycle and decoupled from atom 3 (code 2) in the second; the limit of atom 3
// is tested without being reached and its mark is removed again.
TEST(LeastSquares, LimitClippingAndDecoupling) {
    for (int maxCycles : {1, 2}) {
        RestraintRig rig(2, maxCycles, 0.0f);
        rig.RefineChain();
        ParameterLimits& limits = parameterLimits();
        limits.limitList[0] = 2;
        limits.limitList[1] = -7;
        limits.limitValue[0] = 0.17f;
        limits.limitList[2] = 2;
        limits.limitValue[1] = 5.0f;
        int error = -1;
        RunLeastSquaresCycles(error);
        ASSERT_EQ(error, 0);
        EXPECT_NEAR(atomTable().atomValue[1][ATOM_X], 0.17f, 1e-6f) << maxCycles;
        EXPECT_EQ(limits.limitList[1], 993) << maxCycles;     // marked once, not twice
        EXPECT_EQ(limits.limitList[2], 2002) << maxCycles;
        RestraintRig::ExpectDecoupledInTheSecondCycle(maxCycles);
    }
}

// An axial ratio of 0.03 on the code of atom 2's x, whose Newton step of
// -0.05 would take it to -0.02: the ratio stops at 0 with a listing line
// naming the parameter, the least-squares shift is shortened with it, the
// run goes on, and the next cycle decouples the code as a limit does.
TEST(LeastSquares, AxialRatioStopsAtZero) {
    for (int maxCycles : {1, 2}) {
        RestraintRig rig(2, maxCycles, 0.0f);
        rig.RefineChain();
        GlobalParameters& global = globalParameters();
        global.globalValue[GLOBAL_AXIAL_RATIO_2] = 0.03f;
        global.globalCode[GLOBAL_AXIAL_RATIO_2] = 1;
        global.globalCodeword[GLOBAL_AXIAL_RATIO_2] = 1.0f;
        int error = -1;
        RunLeastSquaresCycles(error);
        ASSERT_EQ(error, 0) << maxCycles;
        EXPECT_GE(global.globalValue[GLOBAL_AXIAL_RATIO_2], 0.0f) << maxCycles;
        EXPECT_NEAR(global.globalValue[GLOBAL_AXIAL_RATIO_2], 0.0f, 1e-6f) << maxCycles;
        EXPECT_NEAR(atomTable().atomValue[1][ATOM_X], 0.15f, 1e-6f) << maxCycles;   // moved before the ratio
        // The label of a global parameter: 8 blanks, " AXID", the index as I2, 5 blanks.
        EXPECT_TRUE(rig.listing.Contains(" Shift stopped at zero for           AXID 2     ")) << maxCycles;
        if (maxCycles == 1) {
            EXPECT_FLOAT_EQ(normalEquations().rightHandSide[0], -0.03f);   // the shift as far as 0
        }
        RestraintRig::ExpectDecoupledInTheSecondCycle(maxCycles);
    }
}

// The rig's chain with O2 at x = 0.3 and an axial ratio on each code, ratio
// 2 with multiplier -1: the Newton steps -0.05 and +0.1 take ratio 1 down by
// 0.05 and ratio 2 by 0.1. A step that leaves the smaller ratio between an
// eighth of the sum and 7/16 of it, before and after, is taken as solved,
// and a run whose convergence limit it meets ends there. Near an end of the
// share, near 0 or near an equal split, the first cycle keeps the share (the
// fit has not settled) and cannot end the run; the next takes the share half
// way to the end, where the solution would pass it. Each time the other
// parameters (here the atoms) follow the pair: the ratios and positions
// after each cycle are those of the least-squares solution with the pair
// tied at that share (tests/reference/make_axial_pair_reference.py). A pair
// that starts at an end, the smaller ratio at 0 or the two equal, starts 2 %
// of the sum off it, and its first cycle keeps that share; one that starts
// near an end but off it (as a run may have ended) keeps its own share.
struct PairRig : RestraintRig {
    PairRig(float r1, float r2, int maxCycles) : RestraintRig(2, maxCycles, 1e9f) {
        RefineChain();
        atomTable().atomValue[2][ATOM_X] = 0.3f;
        GlobalParameters& global = globalParameters();
        global.globalValue[GLOBAL_AXIAL_RATIO_1] = r1;
        global.globalValue[GLOBAL_AXIAL_RATIO_2] = r2;
        for (int slot : {GLOBAL_AXIAL_RATIO_1, GLOBAL_AXIAL_RATIO_2}) global.globalCode[slot] = slot - GLOBAL_AXIAL_RATIO_1 + 1;
        global.globalCodeword[GLOBAL_AXIAL_RATIO_1] = 1.0f;
        global.globalCodeword[GLOBAL_AXIAL_RATIO_2] = -1.0f;
    }
    // The ratios and the positions of atoms 2 and 3.
    static std::vector<double> Values() {
        const GlobalParameters& global = globalParameters();
        return {global.globalValue[GLOBAL_AXIAL_RATIO_1], global.globalValue[GLOBAL_AXIAL_RATIO_2],
                atomTable().atomValue[1][ATOM_X], atomTable().atomValue[2][ATOM_X]};
    }
};

TEST(LeastSquares, TwoRatiosStepWithinBoundsNearTheEndsOfTheirShare) {
    {
        PairRig rig(0.6f, 0.25f, 5);
        int error = -1;
        RunLeastSquaresCycles(error);
        ASSERT_EQ(error, 0);
        EXPECT_EQ(rig.Cycles(), 1);
        const std::vector<double> v = PairRig::Values();
        EXPECT_NEAR(v[0], 0.55, 1e-6);
        EXPECT_NEAR(v[1], 0.15, 1e-6);
    }
    for (const std::array<float, 3>& c : {std::array<float, 3>{0.6f, 0.0f, 0.02f},
                                          {0.3f, 0.3f, 0.48f},
                                          {0.6f, 0.006f, 0.006f / 0.606f},
                                          {0.3f, 0.29f, 0.29f / 0.59f}}) {
        PairRig rig(c[0], c[1], 1);
        int error = -1;
        RunLeastSquaresCycles(error);
        ASSERT_EQ(error, 0);
        const std::vector<double> v = PairRig::Values();
        EXPECT_NEAR(std::min(v[0], v[1]) / (v[0] + v[1]), c[2], 1e-6) << c[0] << " " << c[1];
        EXPECT_NE(v[0] + v[1], c[0] + c[1]) << c[0] << " " << c[1];
    }
    const auto cases = ReadReference("axial_pair_reference.txt", "pair");
    ASSERT_EQ(cases.size(), 2u);
    for (const auto& c : cases) {
        const float r1 = static_cast<float>(c.left[1]), r2 = static_cast<float>(c.left[2]);
        const double plain = c.right[0];
        // The solution would take the share past the bound of the second cycle.
        EXPECT_TRUE(plain < 0.0 || plain > 0.5) << c.left[0];
        for (int cycles : {1, 2}) {
            PairRig rig(r1, r2, cycles == 1 ? 1 : 5);
            int error = -1;
            RunLeastSquaresCycles(error);
            ASSERT_EQ(error, 0);
            EXPECT_EQ(rig.Cycles(), cycles) << c.left[0];
            const std::vector<double> v = PairRig::Values();
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(v[k], c.right[1 + 4 * (cycles - 1) + k], 2e-6) << "case " << c.left[0] << ", cycle "
                                                                           << cycles << ", value " << k;
        }
    }
}

// The rig's pair near the zero end of its share (0.6 and 0.006), with the
// pattern's constant background term refined as well (code 3): from 0 the
// 20 points of 1 count want it at 1, and a relaxation r takes it to r, so
// the second cycle's weighted squared differences are (1 - r)^2 times the
// first's. The first cycle keeps the share (the fit has not settled); the
// second keeps it too after a rise of 3 % or more than doubled, and takes
// it half way to zero after a rise of 1 %, within the 2 % a fit that
// settles may wander by. (While any rise counted as settling, the fit made
// worse by the first cycle's step let the second move the share.)
TEST(LeastSquares, AFitMadeWorseByMoreThanTwoPerCentIsNotSettling) {
    const float start = 0.006f / 0.606f;
    const struct {
        float rise;       // of the squares from cycle 1 to cycle 2
        float share;      // of the smaller ratio after cycle 2
    } cases[] = {{1.03f, start}, {2.25f, start}, {1.01f, 0.5f * start}};
    for (const auto& c : cases) {
        PairRig rig(0.6f, 0.006f, 2);
        engineJob().refinedCount = 3;
        restraintTable().restraintCodeLimit = 3;
        globalParameters().globalCode[GLOBAL_BACKGROUND_FIRST + 1] = 3;
        globalParameters().globalCodeword[GLOBAL_BACKGROUND_FIRST + 1] = 1.0f;
        normalEquations().refinedParameterCode[2] = 3;
        normalEquations().relaxationFactor[2] = 1.0f + std::sqrt(c.rise);
        int error = -1;
        RunLeastSquaresCycles(error);
        ASSERT_EQ(error, 0) << c.rise;
        ASSERT_EQ(rig.Cycles(), 2) << c.rise;
        const std::vector<double> v = PairRig::Values();
        EXPECT_NEAR(std::min(v[0], v[1]) / (v[0] + v[1]), c.share, 1e-6) << c.rise;
    }
}

// The rig's atom 2 restrained (code 1, weight 1000: its first shift is 15
// e.s.d.s, its second none) and the pattern's constant background term
// refined (code 2) with a relaxation r: from 0 it steps to r and then by
// r (1 - r), each time r sqrt(18) = 4.24 r of its e.s.d. (the 20 points of 1
// count, 18 degrees of freedom), so with a convergence limit of 11 the run
// converges in the second cycle at an Rwp of 100 |1 - r| % after 100 % in
// the first. How a run ends, in the listing and the log after the cycles:
// one stopped by its cycle count short of its limit says it did not
// converge and why (a limit of 0, which never stops a run early, and a
// calculation say nothing), and one that ends, converged or not, more than
// 1.2 times worse than a cycle it passed says that too; the run goes
// through either way. With the phase's W (0.5) on the background term's
// code, its codeword -1, every shift that would take the width below half
// its square is shortened to keep that half: to 0.25 / 2.3 in the first
// cycle (W and the term to 0.25) and to 0.125 / (2.3 x 0.75) = 0.0725 in the
// second, so a run stopped by its cycle count after it says that instead of
// comparing a shortened shift with the limit.
TEST(LeastSquares, HowARunEndedIsSaid) {
    struct Line {
        std::string start, end;   // the line, or its start and end around the largest shift
        float largest = 0.0f;     // the size of the largest shift/e.s.d. it states
    };
    const std::string worse = " at Rwp = 130.00 %, more than 1.2 times the 100.00 % of cycle   1: a fit"
                              " the run passed was better; check the result before using it";
    auto notConverged = [](int cycles, const char* limit, float largest) {
        return Line{" Not converged in   " + std::to_string(cycles) + " cycles: the largest shift/e.s.d. of the last cycle,",
                    ", is not below the EPS-VALUE" + std::string(limit), largest};
    };
    // The size of the background term's shift/e.s.d. in the second cycle:
    // r (1 - r) over |1 - r| / sqrt(18), negative for r above 1, and halved
    // where it reverses a first shift r of about its size (r - 1 within 0.8
    // and 1.2: r = 2.1, not 2.3). The first cycle's largest is the atom's
    // -15.
    auto second = [](float r) { return r * std::sqrt(18.0f) * (r - 1 <= 1.2f ? 0.5f : 1.0f); };
    const struct Case {
        const char* what;
        int jobType, maxCycles;
        float limit, r;
        std::vector<Line> said;   // the end lines, in order
        float width = 0.0f;       // the phase's W, moved with the background term when not 0
    } cases[] = {
        {"converged, far worse", 1, 5, 11.0f, 2.3f, {{" Converged" + worse, ""}}},
        {"converged, a little worse", 1, 5, 11.0f, 2.1f, {}},
        {"at the cycle count, far worse", 1, 2, 4.0f, 2.3f, {notConverged(2, "    4.0000", second(2.3f)), {" Ended" + worse, ""}}},
        {"at the cycle count, a little worse", 1, 2, 4.0f, 2.1f, {notConverged(2, "    4.0000", second(2.1f))}},
        {"at the cycle count, limit 0", 1, 2, 0.0f, 2.3f, {{" Ended" + worse, ""}}},
        {"at the cycle count, limit 0, a little worse", 1, 2, 0.0f, 2.1f, {}},
        {"one cycle", 1, 1, 11.0f, 2.3f, {notConverged(1, "   11.0000", 15.0f)}},
        {"a calculation", 3, 2, 4.0f, 2.3f, {}},
        {"at the cycle count, the last cycle's shifts shortened", 1, 2, 4.0f, 2.3f,
         {{" Not converged in   2 cycles: the shifts of the last cycle were shortened to 0.0725 of their length,"
           " as they would take a peak width to zero", ""}},
         0.5f},
    };
    for (const Case& c : cases) {
        kit::HeadlessBackend& kit = kit::InstallHeadless();
        shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
        RestraintRig rig(2, c.maxCycles, c.limit);
        engineJob().jobType = c.jobType;
        rig.Refine(1, 1, 1);
        rig.Restrain(1, 2, 1.5f);
        restraintTable().restraintWeight1[0] = 1000.0f;   // the atom's first shift: 15 e.s.d.s
        globalParameters().globalCode[GLOBAL_BACKGROUND_FIRST + 1] = 2;
        globalParameters().globalCodeword[GLOBAL_BACKGROUND_FIRST + 1] = 1.0f;
        normalEquations().refinedParameterCode[1] = 2;
        normalEquations().relaxationFactor[1] = c.r;
        if (c.width != 0.0f) {
            phaseStructure().phaseValue[0][PHASE_U + 2] = c.width;
            phaseStructure().phaseCode[0][PHASE_U + 2] = 2;
            phaseStructure().phaseCodeword[0][PHASE_U + 2] = -1.0f;
        }
        int error = -1;
        RunLeastSquaresCycles(error);
        shellState().logWindow = -1;
        ASSERT_EQ(error, 0) << c.what;
        if (c.width != 0.0f) {
            EXPECT_TRUE(rig.listing.Contains(" Shifts of cycle   2 shortened to 0.0725 of their length:"
                                             " they would take a peak width to zero"));
            EXPECT_NEAR(phaseStructure().phaseValue[0][PHASE_U + 2], 0.125f, 1e-5f);
        } else if (c.jobType == 1) {
            EXPECT_EQ(rig.Cycles(), std::min(c.maxCycles, 2)) << c.what;
            EXPECT_NEAR(refinementStatistics().rwp, 100.0f * (c.maxCycles == 1 ? 1.0f : c.r - 1), 1e-3f) << c.what;
        }
        // The lines of the listing and of the log that say how the run
        // ended, in their order.
        auto endLines = [](const std::vector<std::string>& lines) {
            std::vector<std::string> found;
            for (const std::string& line : lines)
                if (line.rfind(" Converged at", 0) == 0 || line.rfind(" Ended at", 0) == 0 ||
                    line.rfind(" Not converged", 0) == 0)
                    found.push_back(line);
            return found;
        };
        for (const auto& [where, lines] : {std::pair{"listing", endLines(rig.listing.Lines())},
                                           std::pair{"log", endLines(kit.LogLines())}}) {
            ASSERT_EQ(lines.size(), c.said.size()) << c.what << ", " << where;
            for (size_t k = 0; k < lines.size(); ++k) {
                const Line& said = c.said[k];
                if (said.end.empty()) {
                    EXPECT_EQ(lines[k], said.start) << c.what << ", " << where;
                } else {
                    EXPECT_EQ(lines[k].rfind(said.start, 0), 0u) << c.what << ", " << where << ": " << lines[k];
                    ASSERT_TRUE(lines[k].size() == said.start.size() + 12 + said.end.size() &&
                                lines[k].compare(lines[k].size() - said.end.size(), said.end.size(), said.end) == 0)
                        << c.what << ", " << where << ": " << lines[k];
                    // Its size, with no sign: the limit is met by the size.
                    const std::string value = lines[k].substr(said.start.size(), 12);
                    EXPECT_EQ(value.find('-'), value.find("E-")) << c.what << ", " << where << ": " << lines[k];
                    EXPECT_NEAR(std::stof(value), said.largest, 0.01f * said.largest)
                        << c.what << ", " << where << ": " << lines[k];
                }
            }
        }
    }
}

// The rig's run of HowARunEndedIsSaid at relaxation 1, one cycle: the
// background term's shift is 1 (from 0 to the 20 points of 1 count), and
// the metric coefficients A..F of a phase ride on its code with codewords of
// their own, each moved by its codeword times the share of the shifts taken.
// Shifts that would take a cell to none (the least eigenvalue of its
// reciprocal metric to zero or below) are shortened alike to the share that
// leaves that least eigenvalue at half of what it is, hand-worked here: for
// A = B = C = 0.01 and a shift d of each, 0.005 / |d|; for an F shifted by d
// beside them, (0.01 - |F| / 2) at half, so |F| = 0.01, 0.01 / |d|. A fall by
// nine tenths that stays a cell is not shortened; of two cells, or a cell
// and a width (W = 0.5 shifted by -1: 0.25), the shorter share is taken and
// named. A cell that is none before the shifts ends the run before any
// record is rewritten, whether a refined code or a tie moves it.
TEST(LeastSquares, ShiftsThatWouldTakeACellToNoneAreShortened) {
    using Metric = std::array<float, 6>;
    const Metric cubic = {0.01f, 0.01f, 0.01f, 0, 0, 0};
    const struct Case {
        const char* what;
        Metric start, codewords;      // of phase 1
        Metric second, secondWords;   // of phase 2, when its codewords are not all 0
        float width;                  // W's codeword, 0: not refined
        double share;                 // 0: the run ends
        const char* reason;
        int code = 2;                 // of phase 1's coefficients: 2, or a tie (above 400)
    } cases[] = {
        {"A, B, C taken to -0.01", cubic, {-0.02f, -0.02f, -0.02f, 0, 0, 0}, {}, {}, 0, 0.25, "the cell of phase 1 to none"},
        {"A, B, C falling by nine tenths", cubic, {-0.009f, -0.009f, -0.009f, 0, 0, 0}, {}, {}, 0, 1.0, ""},
        {"F taken past 2 sqrt(A B)", cubic, {0, 0, 0, 0, 0, 0.04f}, {}, {}, 0, 0.25, "the cell of phase 1 to none"},
        {"F taken negative past 2 sqrt(A B)", cubic, {0, 0, 0, 0, 0, -0.05f}, {}, {}, 0, 0.2, "the cell of phase 1 to none"},
        {"the second phase's cell taken to none", cubic, {-0.006f, -0.006f, -0.006f, 0, 0, 0},
         {0.02f, 0.02f, 0.02f, 0, 0, 0}, {-0.04f, -0.04f, -0.04f, 0, 0, 0}, 0, 0.25, "the cell of phase 2 to none"},
        {"a width's share the shorter", cubic, {-0.012f, -0.012f, -0.012f, 0, 0, 0}, {}, {}, -1, 0.25,
         "a peak width to zero"},
        {"a cell's share the shorter", cubic, {-0.04f, -0.04f, -0.04f, 0, 0, 0}, {}, {}, -1, 0.125,
         "the cell of phase 1 to none"},
        {"a cell none before the shifts", {0.01f, 0.01f, 0.01f, 0, 0, 0.03f}, {0, 0, 0, 0, 0, 0.001f}, {}, {}, 0, 0.0,
         ""},
        {"a cell none before the shifts, its F tied", {0.01f, 0.01f, 0.01f, 0, 0, 0.03f}, {0, 0, 0, 0, 0, 1}, {}, {}, 0,
         0.0, "", 401},
    };
    for (const Case& c : cases) {
        kit::HeadlessBackend& kit = kit::InstallHeadless();
        shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
        RestraintRig rig(2, 1, 4.0f);
        rig.Refine(1, 1, 1);
        rig.Restrain(1, 2, 1.5f);
        restraintTable().restraintWeight1[0] = 1000.0f;
        GlobalParameters& global = globalParameters();
        global.globalCode[GLOBAL_BACKGROUND_FIRST + 1] = 2;
        global.globalCodeword[GLOBAL_BACKGROUND_FIRST + 1] = 1.0f;
        normalEquations().refinedParameterCode[1] = 2;
        PhaseStructure& phases = phaseStructure();
        const bool two = c.secondWords != Metric{};
        if (two) {
            engineJob().phaseCount = 2;
            phases.laueClass[1] = 1;
            phases.directCell[1] = {10, 10, 10, 90, 90, 90};
            symmetryData().operatorCount[1] = 1;
            symmetryData().operators[1][0] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        }
        for (int p = 0; p < (two ? 2 : 1); ++p) {
            phases.laueClass[p] = 1;
            for (int k = 0; k < 6; ++k) {
                const int slot = PHASE_METRIC_FIRST + k;
                phases.phaseValue[p][slot] = (p == 0 ? c.start : c.second)[k];
                const float f = (p == 0 ? c.codewords : c.secondWords)[k];
                phases.phaseCode[p][slot] = f == 0 ? 0 : p == 0 ? c.code : 2;
                phases.phaseCodeword[p][slot] = f;
            }
        }
        if (c.width != 0) {
            phases.phaseValue[0][PHASE_U + 2] = 0.5f;
            phases.phaseCode[0][PHASE_U + 2] = 2;
            phases.phaseCodeword[0][PHASE_U + 2] = c.width;
        }
        int error = -1;
        RunLeastSquaresCycles(error);
        shellState().logWindow = -1;
        const std::vector<std::string> listing = rig.listing.Lines(), log = kit.LogLines();
        auto count = [](const std::vector<std::string>& lines, const std::string& text) {
            return std::count(lines.begin(), lines.end(), text);
        };
        if (c.share == 0.0) {
            const std::string stop = " Shifts of cycle   1 would leave the cell of phase 1 no cell, and it is none"
                                     " before them; the run ends, the parameter file is not updated";
            EXPECT_EQ(error, 1) << c.what;
            EXPECT_EQ(count(listing, stop), 1) << c.what;
            EXPECT_EQ(count(runFailure().lines, stop), 1) << c.what;
            EXPECT_EQ(rig.Cycles(), 0) << c.what;   // no record rewritten
            for (int k = 0; k < 6; ++k) EXPECT_EQ(phases.phaseValue[0][PHASE_METRIC_FIRST + k], c.start[k]) << c.what;
            continue;
        }
        ASSERT_EQ(error, 0) << c.what;
        EXPECT_NEAR(global.globalValue[GLOBAL_BACKGROUND_FIRST + 1], c.share, 1e-6) << c.what;
        for (int p = 0; p < (two ? 2 : 1); ++p)
            for (int k = 0; k < 6; ++k)
                EXPECT_NEAR(phases.phaseValue[p][PHASE_METRIC_FIRST + k],
                            (p == 0 ? c.start : c.second)[k] + c.share * (p == 0 ? c.codewords : c.secondWords)[k],
                            1e-8)
                    << c.what << ", phase " << p + 1 << ", coefficient " << k;
        if (c.width != 0) {
            EXPECT_NEAR(phases.phaseValue[0][PHASE_U + 2], 0.5 - c.share, 1e-6) << c.what;
        }
        const std::string share = fixed::formatLine("(F7.4)", static_cast<float>(c.share));
        const std::string cycle = " Shifts of cycle   1 shortened to" + share + " of their length: they would take " +
                                  std::string(c.reason),
                          end = " Not converged in   1 cycles: the shifts of the last cycle were shortened to" + share +
                                " of their length, as they would take " + std::string(c.reason);
        const bool shortened = c.share < 1.0;
        EXPECT_EQ(count(listing, cycle), shortened ? 1 : 0) << c.what;
        EXPECT_EQ(count(listing, end), shortened ? 1 : 0) << c.what;
        EXPECT_EQ(count(log, end), shortened ? 1 : 0) << c.what;
        // Not shortened: the listing says nothing of it.
        if (!shortened) {
            for (const std::string& line : listing)
                EXPECT_EQ(line.find("shortened"), std::string::npos) << c.what << ": " << line;
        }
    }
}

// Both ratios of the rig's chain refined from 0 on codes of their own (each
// with multiplier 1): ratio 1's step of -0.05 stops it at zero, ratio 2
// rises along the curve near zero, and ratio 1, held there while its shift
// stays within its e.s.d., ends at zero beside ratio 2, which the listing
// and the log say at the end.
TEST(LeastSquares, ARatioEndingAtZeroBesideTheOtherIsNamed) {
    const std::string atZero = " AXID 1 ends at zero beside AXID 2: the two axial-divergence ratios could not be told"
                               " apart there; refine them from another start, at a smaller relaxation or on one"
                               " parameter";
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
    PairRig rig(0.0f, 0.0f, 3);
    globalParameters().globalCodeword[GLOBAL_AXIAL_RATIO_2] = 1.0f;
    engineJob().convergenceLimit = 0.0f;
    int error = -1;
    RunLeastSquaresCycles(error);
    shellState().logWindow = -1;
    ASSERT_EQ(error, 0);
    EXPECT_EQ(globalParameters().globalValue[GLOBAL_AXIAL_RATIO_1], 0.0f);
    EXPECT_GT(globalParameters().globalValue[GLOBAL_AXIAL_RATIO_2], 0.0f);
    EXPECT_TRUE(rig.listing.Contains(atZero));
    EXPECT_NE(std::find(kit.LogLines().begin(), kit.LogLines().end(), atZero), kit.LogLines().end());
}

// The rig's unresolved pair: O1 and O2's x (codes 1 and 2) cannot both be
// solved for. With an axial ratio on each code (whose label then names the
// code) the equations cannot be solved as they are. Two ratios with a sum
// move at their share, tied, and the cycles go on with nothing fixed; two
// ratios at zero (no share) are both fixed at zero for the rest of the run,
// named in the listing and the log.
TEST(LeastSquares, UnsolvableEquationsMoveTwoRatiosAtTheirShare) {
    struct Case {
        const char* what;
        float r1, r2;
        std::vector<std::string> fixed;
    } cases[] = {
        {"a sum near zero", 0.004f, 0.001f, {}},
        {"a larger sum", 0.04f, 0.01f, {}},
        {"both ratios at zero", 0.0f, 0.0f, {"         AXID 1     ", "         AXID 2     "}},
    };
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
    for (const Case& c : cases) {
        RestraintRig rig(2, 2, 0.0f);
        rig.RefineUnresolvedPair();
        GlobalParameters& global = globalParameters();
        global.globalValue[GLOBAL_AXIAL_RATIO_1] = c.r1;
        global.globalValue[GLOBAL_AXIAL_RATIO_2] = c.r2;
        for (int slot : {GLOBAL_AXIAL_RATIO_1, GLOBAL_AXIAL_RATIO_2}) {
            global.globalCode[slot] = slot - GLOBAL_AXIAL_RATIO_1 + 1;
            global.globalCodeword[slot] = 1.0f;
        }
        const size_t logged0 = kit.LogLines().size();
        int error = -1;
        RunLeastSquaresCycles(error);
        EXPECT_EQ(error, 0) << c.what;
        EXPECT_EQ(rig.Cycles(), 2) << c.what;
        const float r1 = global.globalValue[GLOBAL_AXIAL_RATIO_1], r2 = global.globalValue[GLOBAL_AXIAL_RATIO_2];
        EXPECT_TRUE(std::isfinite(r1) && std::isfinite(r2)) << c.what;
        if (c.fixed.empty()) {
            EXPECT_NEAR(r2 / (r1 + r2), c.r2 / (c.r1 + c.r2), 1e-6) << c.what;
            EXPECT_NE(r1 + r2, c.r1 + c.r2) << c.what;
        } else {
            EXPECT_EQ(r1, 0.0f) << c.what;
            EXPECT_EQ(r2, 0.0f) << c.what;
        }
        std::vector<std::string> listed;
        for (const std::string& line : rig.listing.Lines())
            if (line.rfind(" Fixed at zero", 0) == 0) listed.push_back(line);
        std::vector<std::string> expected;
        for (const std::string& label : c.fixed) expected.push_back(" Fixed at zero for the rest of the run  " + label);
        EXPECT_EQ(listed, expected) << c.what;
        const std::vector<std::string> log(kit.LogLines().begin() + long(logged0), kit.LogLines().end());
        for (const std::string& line : expected)
            EXPECT_NE(std::find(log.begin(), log.end(), line.substr(0, line.find_last_not_of(' ') + 1)), log.end())
                << c.what;
        EXPECT_FALSE(rig.listing.Contains(" ends at zero beside ")) << c.what;
    }
    shellState().logWindow = -1;
}

// The log line of the largest shift: the Newton step -0.05 of the rig over
// its e.s.d. sqrt(chi^2 / 100) with chi^2 = 20 / 19.
TEST(LeastSquares, LogsTheLargestShift) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
    RestraintRig rig(1, 1, 0.0f);
    rig.Refine(1, 1, 1);
    rig.Restrain(1, 2, 1.5f);
    int error = -1;
    RunLeastSquaresCycles(error);
    shellState().logWindow = -1;
    ASSERT_EQ(error, 0);
    EXPECT_NEAR(refinementStatistics().maxShiftOverEsd, -0.05f / std::sqrt(20.0f / 19 / 100), 1e-5f);
    const auto& log = kit.LogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), " Max. shift/e.s.d.: -0.4873E+00 (PHASE  1 XYZ  1 O1   )  Average:   0.4873E+00");
}

// Each failure names its parameters by their cycle-listing labels; the
// matrix failures say so in the log as well.
TEST(LeastSquares, FailuresEndTheRunBeforeAnyRecord) {
    struct Case {
        const char* what;
        std::function<void(RestraintRig&)> setUp;
        std::vector<std::string> lines;
        bool logged;
    } cases[] = {
        {"no derivative", [](RestraintRig& rig) { rig.Refine(1, 1, 1); },
         {" Zero derivative for  PHASE  1 XYZ  1 O1  "}, false},
        {"too few observations",
         [](RestraintRig& rig) {
             rig.Refine(1, 1, 1);
             rig.Restrain(1, 2, 1.5f);
             patternArrays().pointCount = 1;
         },
         {" Too few observations:       1 for   1 refined parameters"}, false},
        {"singular matrix",
         [](RestraintRig& rig) {
             engineJob().refinedCount = 2;
             rig.RefineUnresolvedPair();
         },
         {" Singular normal matrix: the refined parameters are not independent",
          " Pivot failed for  PHASE  1 XYZ  1 O2  "},
         true},
        // The same with an axial ratio on a further parameter: fixing it
        // at zero solves nothing, and the run fails as without it.
        {"singular matrix, a ratio elsewhere",
         [](RestraintRig& rig) {
             engineJob().refinedCount = 3;
             rig.RefineUnresolvedPair();
             GlobalParameters& global = globalParameters();
             for (int slot : {GLOBAL_BACKGROUND_FIRST, GLOBAL_AXIAL_RATIO_2}) {
                 global.globalCode[slot] = 3;
                 global.globalCodeword[slot] = 1.0f;
             }
             global.globalValue[GLOBAL_AXIAL_RATIO_2] = 0.01f;
         },
         {" Singular normal matrix: the refined parameters are not independent",
          " Pivot failed for  PHASE  1 XYZ  1 O2  "},
         true},
        // The count enters the right-hand side of the background coefficient
        // only: O1 is restrained, not fitted.
        {"count not a number",
         [](RestraintRig& rig) {
             rig.Refine(1, 1, 1);
             rig.Restrain(1, 2, 1.5f);
             engineJob().refinedCount = 2;   // the first background coefficient
             globalParameters().globalCode[GLOBAL_BACKGROUND_FIRST] = 2;
             globalParameters().globalCodeword[GLOBAL_BACKGROUND_FIRST] = 1.0f;
             patternArrays().yObs[5] = std::nanf("");
         },
         {" Normal equations hold values that are not finite for           BKGR 1     "}, true},
        {"count not a number, a ratio refined",
         [](RestraintRig& rig) {
             rig.Refine(1, 1, 1);
             rig.Restrain(1, 2, 1.5f);
             engineJob().refinedCount = 2;
             GlobalParameters& global = globalParameters();
             global.globalCode[GLOBAL_BACKGROUND_FIRST] = 2;
             global.globalCodeword[GLOBAL_BACKGROUND_FIRST] = 1.0f;
             global.globalCode[GLOBAL_AXIAL_RATIO_1] = 1;
             global.globalCodeword[GLOBAL_AXIAL_RATIO_1] = 1.0f;
             global.globalValue[GLOBAL_AXIAL_RATIO_1] = 0.01f;
             patternArrays().yObs[5] = std::nanf("");
         },
         {" Normal equations hold values that are not finite for           BKGR 1     "}, true},
        // A weight the point calculation skips still enters chi^2.
        {"weight not a number",
         [](RestraintRig& rig) {
             rig.Refine(1, 1, 1);
             rig.Restrain(1, 2, 1.5f);
             patternArrays().weight[5] = std::nanf("");
         },
         {" Shift not finite for  PHASE  1 XYZ  1 O1  "}, false},
    };
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
    auto trimmed = [](std::string line) { return line.erase(line.find_last_not_of(' ') + 1); };
    for (const auto& c : cases) {
        const size_t logged0 = kit.LogLines().size();
        RestraintRig rig(1, 3, 0.0f);
        c.setUp(rig);
        int error = 0;
        RunLeastSquaresCycles(error);
        EXPECT_EQ(error, 1) << c.what;
        std::vector<std::string> listed = rig.listing.Lines();
        listed.erase(listed.begin(), listed.end() - std::min(listed.size(), c.lines.size()));
        EXPECT_EQ(listed, c.lines) << c.what;
        std::vector<std::string> expectedLog;
        for (const std::string& line : c.lines) expectedLog.push_back(trimmed(line));
        const std::vector<std::string> log(kit.LogLines().begin() + long(logged0), kit.LogLines().end());
        const bool logged = std::search(log.begin(), log.end(), expectedLog.begin(), expectedLog.end()) != log.end();
        EXPECT_EQ(logged, c.logged) << c.what;
        EXPECT_EQ(rig.Cycles(), 0) << c.what;
        EXPECT_FLOAT_EQ(atomTable().atomValue[1][ATOM_X], 0.2f) << c.what;
    }
    shellState().logWindow = -1;
}

}  // namespace
}  // namespace korvane::engine
