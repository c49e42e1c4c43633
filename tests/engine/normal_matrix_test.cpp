// The normal matrix from blocks of points: the vectorised rank-k update
// against a plain double-precision sum, and one cycle's matrix of a
// two-phase pattern with shared codes and extras against the points' rows
// summed pair by pair in double; the pass that lays out each reflection once
// against every point laid out alone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "crystal/elements.hpp"
#include "engine/assignment.hpp"
#include "engine/engine_state.hpp"
#include "engine/metric.hpp"
#include "engine/point_blocks.hpp"
#include "engine/point_profile.hpp"
#include "engine/rank_update.hpp"
#include "engine/structure_factor.hpp"
#include "engine/window_layout.hpp"
#include "engine_fixture.hpp"

namespace korvane::engine {
namespace {

// Largest |a - b| / sqrt(b_ii b_jj) over the upper triangle of n codes.
double LargestScaledDifference(const std::vector<std::vector<double>>& reference, int n) {
    const auto& matrix = normalEquations().normalMatrix;
    double largest = 0.0;
    for (int a = 0; a < n; ++a)
        for (int b = a; b < n; ++b) {
            const double scale = std::sqrt(reference[a][a] * reference[b][b]);
            if (scale > 0.0)
                largest = std::max(largest, std::abs(matrix[a][b] - reference[a][b]) / scale);
        }
    return largest;
}

TEST(RankUpdate, AddsTheUpperTriangleOverTheBlocksCodes) {
    struct Case {
        const char* what;
        int m, count, firstCode, gapEvery;   // codes firstCode, firstCode + 1, ... with a gap after every gapEvery
    };
    const Case cases[] = {
        {"one code, one point", 1, 1, 0, 0},
        {"less than a panel", 13, 7, 4, 0},
        {"a panel and a bit, consecutive", PANEL_WIDTH + 3, 64, 0, 0},
        {"several panels with gaps", 3 * PANEL_WIDTH + 5, 64, 2, 7},
        {"codes up to the last one", 150, 33, MAX_REFINED_PARAMETERS - 150, 0},
        {"every code", MAX_REFINED_PARAMETERS, 64, 0, 0},
    };
    constexpr int STRIDE = 2 * MAX_REFINED_PARAMETERS;
    for (const Case& c : cases) {
        std::vector<int> codes;
        for (int code = c.firstCode; static_cast<int>(codes.size()) < c.m; ++code)
            if (c.gapEvery == 0 || (code + 1) % (c.gapEvery + 1) != 0)
                codes.push_back(code);
        ASSERT_LT(codes.back(), MAX_REFINED_PARAMETERS) << c.what;
        const int ld = (c.m + PANEL_WIDTH - 1) / PANEL_WIDTH * PANEL_WIDTH;
        std::vector<float> H(c.count * ld, 0.0f), D(c.count * ld, 0.0f);
        std::mt19937 random(c.m);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int t = 0; t < c.count; ++t)
            for (int j = 0; j < c.m; ++j) {
                D[t * ld + j] = u(random);
                H[t * ld + j] = (0.5f + 0.4f * u(random)) * D[t * ld + j];
            }
        // The matrix starts from known values, so that adding (not storing) shows.
        std::vector<float> matrix(MAX_REFINED_PARAMETERS * STRIDE);
        for (size_t e = 0; e < matrix.size(); ++e)
            matrix[e] = static_cast<float>(e % 7);
        const std::vector<float> start = matrix;
        AddUpperRankUpdate(H.data(), D.data(), c.count, ld, codes.data(), c.m, matrix.data(), STRIDE);

        std::vector<int> column(MAX_REFINED_PARAMETERS, -1);
        for (int j = 0; j < c.m; ++j)
            column[codes[j]] = j;
        for (int r = 0; r < MAX_REFINED_PARAMETERS; ++r)
            for (int s = 0; s < STRIDE; ++s) {
                const size_t e = static_cast<size_t>(r) * STRIDE + s;
                const bool inside = s < MAX_REFINED_PARAMETERS && column[r] >= 0 && column[s] >= 0 && s >= r;
                if (!inside) {
                    ASSERT_EQ(matrix[e], start[e]) << c.what << ": row " << r << ", column " << s;
                    continue;
                }
                double sum = 0.0, size = 0.0;
                for (int t = 0; t < c.count; ++t) {
                    const double term = double(H[t * ld + column[r]]) * D[t * ld + column[s]];
                    sum += term;
                    size += std::abs(term);
                }
                ASSERT_NEAR(matrix[e] - start[e], sum, 1e-5 * (size + 1.0)) << c.what << ": row " << r << ", column " << s;
            }
    }
}

float& PhaseSlot(int p, int s) { return phaseStructure().phaseValue[p][s]; }

// Gives the slot least-squares code `code` with multiplier m.
void Code(int& slotCode, float& slotCodeword, int code, float m = 1.0f) {
    slotCode = code;
    slotCodeword = m;
}

// Two phases on one pattern: a monoclinic phase with four atoms and a cubic
// one with two, codes shared within a phase (with the split profile, 6, the
// left and right widths, so every row has extras; the size parameter, which
// moves both widths), across the phases (one scale for both, phase 1's W
// with phase 2's cell) and with the pattern (zero point, background).
// Returns the number of codes.
int SetUpTwoPhases(int profile) {
    testing::RunSetup run;
    run.jobType = 1;
    run.profileFunction = profile;
    run.rangeStart = 20.0f;
    run.rangeStep = 0.02f;
    run.rangeEnd = 45.0f;
    run.peakBase = 8.0f;
    run.excludedRegions = {{30.0f, 30.5f}};   // a gap in the points
    testing::StartRun(run);
    testing::PhaseSetup monoclinic;
    monoclinic.symbol = "P 21/C";
    monoclinic.cell = {5.1f, 6.3f, 7.2f, 90.0f, 101.0f, 90.0f};
    monoclinic.uvw = {0.01f, -0.005f, 0.01f};
    monoclinic.rightUvw = {0.01f, -0.004f, 0.012f};
    monoclinic.strainSize = {0.0f, 0.02f};
    testing::PhaseSetup cubic;
    cubic.symbol = "F M 3 M";
    cubic.cell = {5.64f, 5.64f, 5.64f, 90.0f, 90.0f, 90.0f};
    int phase = 0;
    EXPECT_EQ(testing::AddPhase(monoclinic, phase), 0);
    EXPECT_EQ(testing::AddPhase(cubic, phase), 0);

    const auto& elements = crystal::elementTables();
    const int z[3] = {8, 14, 11};
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 9; ++k)
            scatteringTables().formFactorCoeff[s][k] = elements.formFactorCoefficients[z[s] - 1][k];
    AtomTable& atoms = atomTable();
    const float xyz[6][3] = {{0.11f, 0.23f, 0.31f}, {0.37f, 0.08f, 0.72f}, {0.62f, 0.41f, 0.13f},
                             {0.83f, 0.66f, 0.48f}, {0.0f, 0.0f, 0.0f},    {0.5f, 0.5f, 0.5f}};
    const int sets[6] = {1, 2, 1, 2, 3, 1};
    phaseStructure().atomCount[0] = 4;
    phaseStructure().atomCount[1] = 2;
    for (int a = 0; a < 6; ++a) {
        atoms.atomScatteringSet[a] = sets[a];
        atoms.atomValue[a] = {xyz[a][0], xyz[a][1], xyz[a][2], 0.5f, a < 4 ? 1.0f : 1.0f / 48};
        atoms.atomFlags[a] = {1, 0, 0, 0};
    }
    PhaseSlot(0, PHASE_SCALE) = 0.002f;
    PhaseSlot(1, PHASE_SCALE) = 0.004f;
    globalParameters().globalValue[GLOBAL_BACKGROUND_FIRST] = 50.0f;

    PhaseStructure& ph = phaseStructure();
    GlobalParameters& g = globalParameters();
    int code = 0;
    // One scale for both phases (the second moves half as much).
    Code(ph.phaseCode[0][PHASE_SCALE], ph.phaseCodeword[0][PHASE_SCALE], ++code);
    Code(ph.phaseCode[1][PHASE_SCALE], ph.phaseCodeword[1][PHASE_SCALE], code, 0.5f);
    // Phase 1: U with the right U, V, W, then W of phase 1 with the cell of phase 2.
    Code(ph.phaseCode[0][PHASE_U], ph.phaseCodeword[0][PHASE_U], ++code);
    Code(ph.phaseCode[0][PHASE_RIGHT_U], ph.phaseCodeword[0][PHASE_RIGHT_U], code);
    Code(ph.phaseCode[0][PHASE_U + 1], ph.phaseCodeword[0][PHASE_U + 1], ++code);
    Code(ph.phaseCode[0][PHASE_U + 2], ph.phaseCodeword[0][PHASE_U + 2], ++code);
    for (int j = 0; j < 3; ++j)
        Code(ph.phaseCode[1][PHASE_METRIC_FIRST + j], ph.phaseCodeword[1][PHASE_METRIC_FIRST + j], code);
    Code(ph.phaseCode[0][PHASE_SIZE], ph.phaseCodeword[0][PHASE_SIZE], ++code);
    Code(ph.phaseCode[0][PHASE_SHAPE_FIRST], ph.phaseCodeword[0][PHASE_SHAPE_FIRST], ++code);
    if (profile == 6)
        Code(ph.phaseCode[0][PHASE_RIGHT_SHAPE_FIRST], ph.phaseCodeword[0][PHASE_RIGHT_SHAPE_FIRST], ++code);
    for (int j : {0, 1, 2, 4})
        Code(ph.phaseCode[0][PHASE_METRIC_FIRST + j], ph.phaseCodeword[0][PHASE_METRIC_FIRST + j], ++code);
    for (int a = 0; a < 4; ++a)
        for (int s : {ATOM_X, ATOM_Y, ATOM_Z, ATOM_B})
            Code(atoms.atomCode[a][s], atoms.atomCodeword[a][s], ++code);
    // Phase 2: its overall displacement and shape, then the pattern.
    Code(ph.phaseCode[1][PHASE_OVERALL_B], ph.phaseCodeword[1][PHASE_OVERALL_B], ++code);
    Code(ph.phaseCode[1][PHASE_SHAPE_FIRST], ph.phaseCodeword[1][PHASE_SHAPE_FIRST], ++code);
    Code(g.globalCode[GLOBAL_ZERO_POINT], g.globalCodeword[GLOBAL_ZERO_POINT], ++code);
    for (int k = 0; k < 4; ++k)
        Code(g.globalCode[GLOBAL_BACKGROUND_FIRST + k], g.globalCodeword[GLOBAL_BACKGROUND_FIRST + k], ++code);
    engineJob().refinedCount = code;

    int error = 0;
    AssignReflections(error);
    EXPECT_EQ(error, 0);
    PatternArrays& pattern = patternArrays();
    for (int i = 0; i < pattern.pointCount; ++i) {
        pattern.yObs[i] = 5000.0f + 10.0f * (i % 13);
        pattern.weight[i] = 1.0f / pattern.yObs[i];
    }
    return code;
}

// The cycle's pass through the points: the background, then each point
// after the structure factors of its window. visit(i) calculates point i.
template <typename Visit>
void PassThroughPoints(Visit visit) {
    PatternArrays& pattern = patternArrays();
    RefinementStatistics& statistics = refinementStatistics();
    std::array<float, MAX_BACKGROUND_TERMS> basis{};
    for (int i = 0; i < pattern.pointCount; ++i) {
        ComputeBackgroundBasis(basis, pattern.twoTheta[i]);
        pattern.backgroundCalc[i] = 0.0f;
        for (int k = 0; k < MAX_BACKGROUND_TERMS; ++k)
            pattern.backgroundCalc[i] += globalParameters().globalValue[GLOBAL_BACKGROUND_FIRST + k] * basis[k];
    }
    int next = 1;
    for (int i = 0; i < pattern.pointCount; ++i) {
        const int window = pattern.reflectionWindow[i];
        if (window == EXCLUDED_WINDOW)
            continue;
        statistics.currentTwoTheta = pattern.twoTheta[i];
        statistics.firstReflection = window % EXCLUDED_WINDOW;
        statistics.lastReflection = (window / EXCLUDED_WINDOW) % EXCLUDED_WINDOW;
        for (int r = next; r <= statistics.lastReflection; ++r)
            ComputeStructureFactor(r);
        next = std::max(statistics.lastReflection + 1, next);
        visit(i);
    }
}

TEST(NormalMatrix, BlocksOfPointsGiveThePairByPairSumOfTheirRows) {
    // The split profile, one reflection at a time, and the pseudo-Voigt, a
    // phase's reflections at once.
    for (int profile : {6, 1}) {
        testing::ListingCapture listing;
        const int n = SetUpTwoPhases(profile);
        NormalEquations& equations = normalEquations();
        PatternArrays& pattern = patternArrays();

        // Reference: each point alone; its row is its right-hand side over w e,
        // and w J[a] J[b] is summed for every pair in double.
        std::vector<std::vector<double>> reference(n, std::vector<double>(n, 0.0));
        int pointsWithBothPhases = 0;
        PassThroughPoints([&](int i) {
            equations.rightHandSide.fill(0.0f);
            int error = 0;
            ComputePointProfile(i + 1, error);
            ASSERT_EQ(error, 0);
            float yCalc = 0.0f;
            for (int p = 0; p < 2; ++p)
                yCalc += pattern.phaseIntensity[i][p];
            pointsWithBothPhases += pattern.phaseIntensity[i][0] > 0.0f && pattern.phaseIntensity[i][1] > 0.0f;
            const double w = pattern.weight[i];
            const double e = double(pattern.yObs[i]) - pattern.backgroundCalc[i] - yCalc;
            std::vector<double> row(n);
            for (int a = 0; a < n; ++a)
                row[a] = equations.rightHandSide[a] / (w * e);
            for (int a = 0; a < n; ++a)
                for (int b = a; b < n; ++b)
                    reference[a][b] += w * row[a] * row[b];
        });
        EXPECT_GT(pointsWithBothPhases, 0);

        // The cycle's way: blocks of points, each reflection laid out once.
        for (int a = 0; a < n; ++a)
            std::fill(equations.normalMatrix[a].begin(), equations.normalMatrix[a].end(), 0.0f);
        {
            PointBlocks blocks;
            ReflectionPass pass;
            PassThroughPoints([&](int i) {
                int error = 0;
                ComputePointProfile(i + 1, error);
                ASSERT_EQ(error, 0);
            });
        }
        for (int a = 0; a < n; ++a)
            ASSERT_GT(reference[a][a], 0.0) << "profile " << profile << ": code " << a + 1 << " has no derivative";
        EXPECT_LT(LargestScaledDifference(reference, n), 1e-4) << "profile " << profile;
        // Only the upper triangle is accumulated.
        for (int a = 1; a < n; ++a)
            for (int b = 0; b < a; ++b)
                ASSERT_EQ(equations.normalMatrix[a][b], 0.0f) << a << ", " << b;
    }
}

TEST(NormalMatrix, APassLaysOutEachReflectionOnceAsEveryPointWouldAlone) {
    // Through a pass the point calculation takes each reflection from the
    // list once; its results are those of every point laid out alone.
    for (int profile : {1, 6}) {
        testing::ListingCapture listing;
        const int n = SetUpTwoPhases(profile);
        NormalEquations& equations = normalEquations();
        const PatternArrays& pattern = patternArrays();
        auto calculate = [&](bool inPass, std::vector<float>& intensities, std::vector<float>& rhs) {
            equations.rightHandSide.fill(0.0f);
            std::unique_ptr<ReflectionPass> pass = inPass ? std::make_unique<ReflectionPass>() : nullptr;
            PassThroughPoints([&](int i) {
                int error = 0;
                ComputePointProfile(i + 1, error);
                ASSERT_EQ(error, 0);
                intensities.push_back(pattern.phaseIntensity[i][0]);
                intensities.push_back(pattern.phaseIntensity[i][1]);
            });
            rhs.assign(equations.rightHandSide.begin(), equations.rightHandSide.begin() + n);
        };
        std::vector<float> alone, passed, rhsAlone, rhsPassed;
        calculate(false, alone, rhsAlone);
        calculate(true, passed, rhsPassed);
        ASSERT_EQ(alone.size(), passed.size());
        for (std::size_t k = 0; k < alone.size(); ++k)
            ASSERT_NEAR(passed[k], alone[k], 1e-6 * alone[k]) << "profile " << profile << ", point " << k / 2;
        for (int a = 0; a < n; ++a)
            EXPECT_NEAR(rhsPassed[a], rhsAlone[a], 1e-5 * std::abs(rhsAlone[a]) + 1e-6)
                << "profile " << profile << ", code " << a + 1;
    }
}

}  // namespace
}  // namespace korvane::engine
