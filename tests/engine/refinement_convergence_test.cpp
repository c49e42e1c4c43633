// A whole refinement: a synthetic one-phase pattern (a calculation job of the
// engine plus Poisson noise) refined from a perturbed start converges to the
// true values, and the e.s.d.s agree with the scatter of repeated refinements.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "crystal/elements.hpp"
#include "engine/assignment.hpp"
#include "engine/engine_state.hpp"
#include "engine/least_squares.hpp"
#include "engine_fixture.hpp"

namespace korvane::engine {
namespace {

// The refined parameters: value slot, true value and perturbed start.
struct Parameter {
    const char* name;
    float* value;
    float truth;
    float start;
};

float& PhaseSlot(int s) { return phaseStructure().phaseValue[0][s]; }
float& GlobalSlot(int s) { return globalParameters().globalValue[s]; }
int& PhaseCode(int s) { return phaseStructure().phaseCode[0][s]; }
int& GlobalCode(int s) { return globalParameters().globalCode[s]; }

// NaCl (F m -3 m, a = 5.64) from 20 to 100 degrees with a Chebyshev
// background; returns the true pattern.
std::vector<float> CalculateTruePattern() {
    testing::RunSetup run;
    run.jobType = 3;
    run.profileFunction = 1;
    run.rangeStart = 20.f;
    run.rangeEnd = 100.f;
    run.rangeStep = 0.02f;
    run.peakBase = 12.f;
    testing::StartRun(run);
    testing::PhaseSetup phase;
    phase.symbol = "F M 3 M";
    phase.cell = {5.64f, 5.64f, 5.64f, 90.f, 90.f, 90.f};
    phase.uvw = {0.004f, -0.002f, 0.006f};
    int number = 0;
    EXPECT_EQ(testing::AddPhase(phase, number), 0);

    const auto& elements = crystal::elementTables();
    ScatteringTables& sets = scatteringTables();
    const int z[2] = {11, 17};
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 9; ++k) sets.formFactorCoeff[s][k] = elements.formFactorCoefficients[z[s] - 1][k];
    phaseStructure().atomCount[0] = 2;
    AtomTable& atoms = atomTable();
    atoms.atomName[0] = "Na";
    atoms.atomName[1] = "Cl";
    atoms.atomScatteringSet = {1, 2};
    atoms.atomValue[0] = {0.f, 0.f, 0.f, 0.f, 1.f / 48};
    atoms.atomValue[1] = {0.5f, 0.5f, 0.5f, 0.f, 1.f / 48};
    PhaseSlot(PHASE_SCALE) = 0.5f;
    PhaseSlot(PHASE_OVERALL_B) = 1.2f;
    GlobalSlot(GLOBAL_BACKGROUND_FIRST) = 60.f;
    GlobalSlot(GLOBAL_BACKGROUND_FIRST + 1) = -10.f;

    int error = 0;
    AssignReflections(error);
    EXPECT_EQ(error, 0);
    engineJob().maxCycles = 1;
    RunLeastSquaresCycles(error);
    EXPECT_EQ(error, 0);
    const PatternArrays& pattern = patternArrays();
    std::vector<float> truth(pattern.pointCount);
    for (int i = 0; i < pattern.pointCount; ++i)
        truth[i] = pattern.backgroundCalc[i] + pattern.phaseIntensity[i][0];
    return truth;
}

std::vector<Parameter> Parameters() {
    return {
        {"scale", &PhaseSlot(PHASE_SCALE), 0.5f, 0.56f},
        {"overall B", &PhaseSlot(PHASE_OVERALL_B), 1.2f, 0.8f},
        {"W", &PhaseSlot(PHASE_U + 2), 0.006f, 0.0075f},
        {"A", &PhaseSlot(PHASE_METRIC_FIRST), 1 / (5.64f * 5.64f), 1 / (5.645f * 5.645f)},
        {"zero point", &GlobalSlot(GLOBAL_ZERO_POINT), 0.0f, 0.015f},
        {"background 1", &GlobalSlot(GLOBAL_BACKGROUND_FIRST), 60.f, 55.f},
        {"background 2", &GlobalSlot(GLOBAL_BACKGROUND_FIRST + 1), -10.f, -7.f},
    };
}

// Codes the seven parameters (the three metric slots share one code).
void CodeParameters() {
    int* codes[] = {&PhaseCode(PHASE_SCALE), &PhaseCode(PHASE_OVERALL_B), &PhaseCode(PHASE_U + 2),
                    &PhaseCode(PHASE_METRIC_FIRST), &GlobalCode(GLOBAL_ZERO_POINT),
                    &GlobalCode(GLOBAL_BACKGROUND_FIRST), &GlobalCode(GLOBAL_BACKGROUND_FIRST + 1)};
    for (int c = 0; c < 7; ++c) *codes[c] = c + 1;
    PhaseCode(PHASE_METRIC_FIRST + 1) = PhaseCode(PHASE_METRIC_FIRST + 2) = 4;
    for (int s = 0; s < 3; ++s) phaseStructure().phaseCodeword[0][PHASE_METRIC_FIRST + s] = 1.f;
    for (int s : {PHASE_SCALE, PHASE_OVERALL_B, PHASE_U + 2}) phaseStructure().phaseCodeword[0][s] = 1.f;
    for (int s : {GLOBAL_ZERO_POINT, GLOBAL_BACKGROUND_FIRST, GLOBAL_BACKGROUND_FIRST + 1})
        globalParameters().globalCodeword[s] = 1.f;
    for (int c = 0; c < 7; ++c) {
        normalEquations().refinedParameterCode[c] = c + 1;
        normalEquations().relaxationFactor[c] = 1.f;
    }
    engineJob().refinedCount = 7;
}

struct Outcome {
    std::vector<float> value, esd;
    float maxShiftOverEsd;
};

// Refines a noisy copy of truth (seed) from the perturbed start.
Outcome Refine(const std::vector<float>& truth, unsigned seed) {
    std::mt19937 random(seed);
    PatternArrays& pattern = patternArrays();
    for (size_t i = 0; i < truth.size(); ++i) {
        pattern.yObs[i] = 0.f;   // points outside the range stay empty
        if (truth[i] <= 0) continue;
        std::poisson_distribution<int> counts(truth[i]);
        pattern.yObs[i] = static_cast<float>(counts(random));
        // Weights from the true variance: 1 / yObs would bias low counts.
        pattern.weight[i] = truth[i] > 0 ? 1.f / truth[i] : 0.f;
    }
    auto parameters = Parameters();
    for (const Parameter& p : parameters) *p.value = p.start;
    for (int s = 1; s < 3; ++s) PhaseSlot(PHASE_METRIC_FIRST + s) = PhaseSlot(PHASE_METRIC_FIRST);
    EngineJob& job = engineJob();
    job.jobType = 1;
    job.maxCycles = 30;
    job.convergenceLimit = 0.01f;
    CodeParameters();
    int error = 0;
    RunLeastSquaresCycles(error);
    EXPECT_EQ(error, 0);
    Outcome out;
    for (size_t c = 0; c < parameters.size(); ++c) {
        out.value.push_back(*parameters[c].value);
        out.esd.push_back(std::sqrt(std::abs(normalEquations().normalMatrix[c][c])));
    }
    out.maxShiftOverEsd = refinementStatistics().maxShiftOverEsd;
    return out;
}

TEST(Refinement, ConvergesToTheTruthWithHonestEsds) {
    const std::vector<float> truth = CalculateTruePattern();
    ASSERT_GT(truth.size(), 3000u);
    const auto parameters = Parameters();
    const int n = static_cast<int>(parameters.size());

    const Outcome first = Refine(truth, 1);

    // Converged: in single precision the last shifts of this pattern stay
    // at a few hundredths of their e.s.d.s (the cell and the zero point move
    // together), however the sums are ordered.
    EXPECT_LT(std::abs(first.maxShiftOverEsd), 0.05f);
    for (int c = 0; c < n; ++c)
        EXPECT_NEAR(first.value[c], parameters[c].truth, 3 * first.esd[c]) << parameters[c].name;

    // Scatter of repeated refinements against the mean e.s.d.
    constexpr int REPEATS = 100;   // the scatter to about 7 per cent
    std::vector<double> sum(n), sumSquares(n), esd(n);
    for (unsigned seed = 2; seed < 2 + REPEATS; ++seed) {
        const Outcome o = Refine(truth, seed);
        for (int c = 0; c < n; ++c) {
            sum[c] += o.value[c];
            sumSquares[c] += double(o.value[c]) * o.value[c];
            esd[c] += o.esd[c] / REPEATS;
        }
    }
    for (int c = 0; c < n; ++c) {
        const double mean = sum[c] / REPEATS;
        const double scatter = std::sqrt((sumSquares[c] - REPEATS * mean * mean) / (REPEATS - 1));
        EXPECT_GT(scatter / esd[c], 1 / 1.5) << parameters[c].name;
        EXPECT_LT(scatter / esd[c], 1.5) << parameters[c].name;
    }
}

}  // namespace
}  // namespace korvane::engine
