// A whole refinement: a synthetic one-phase pattern (a calculation job of the
// engine plus Poisson noise) refined from a perturbed start converges to the
// true values, and the e.s.d.s agree with the scatter of repeated refinements.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "crystal/elements.hpp"
#include "engine/assignment.hpp"
#include "engine/axial_divergence.hpp"
#include "engine/engine_state.hpp"
#include "engine/least_squares.hpp"
#include "engine_fixture.hpp"

namespace korvane::engine {
namespace {

// The refined parameters: value slot, true value and perturbed start; those
// after the seven of every refinement here are the global slot global.
struct Parameter {
    const char* name;
    float* value;
    float truth;
    float start;
    int global = -1;
};

float& PhaseSlot(int s) { return phaseStructure().phaseValue[0][s]; }
float& GlobalSlot(int s) { return globalParameters().globalValue[s]; }
int& PhaseCode(int s) { return phaseStructure().phaseCode[0][s]; }
int& GlobalCode(int s) { return globalParameters().globalCode[s]; }

// NaCl (F m -3 m, a = 5.64) from 20 to 100 degrees with a Chebyshev
// background and the given profile function (with profile function 7 the
// axial ratios as they are in the global slots after the phase is added, set
// by axialRatios) and peak shape (PKSH; X of the Voigt profiles first);
// returns the true pattern.
std::vector<float> CalculateTruePattern(int profileFunction = 1,
                                        const std::function<void()>& axialRatios = {},
                                        const std::array<float, 3>& shape = {0.5f, 0.f, 0.f}) {
    testing::RunSetup run;
    run.jobType = 3;
    run.profileFunction = profileFunction;
    run.rangeStart = 20.f;
    run.rangeEnd = 100.f;
    run.rangeStep = 0.02f;
    run.peakBase = 12.f;
    testing::StartRun(run);
    testing::PhaseSetup phase;
    phase.symbol = "F M 3 M";
    phase.cell = {5.64f, 5.64f, 5.64f, 90.f, 90.f, 90.f};
    phase.uvw = {0.004f, -0.002f, 0.006f};
    phase.shape = shape;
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
    if (axialRatios) axialRatios();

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

constexpr int BASE_PARAMETERS = 7;

// The seven parameters of every refinement here, then further ones (the
// axial ratios) on codes 8, 9, ...
std::vector<Parameter> Parameters(const std::vector<Parameter>& further = {}) {
    std::vector<Parameter> parameters = {
        {"scale", &PhaseSlot(PHASE_SCALE), 0.5f, 0.56f},
        {"overall B", &PhaseSlot(PHASE_OVERALL_B), 1.2f, 0.8f},
        {"W", &PhaseSlot(PHASE_U + 2), 0.006f, 0.0075f},
        {"A", &PhaseSlot(PHASE_METRIC_FIRST), 1 / (5.64f * 5.64f), 1 / (5.645f * 5.645f)},
        {"zero point", &GlobalSlot(GLOBAL_ZERO_POINT), 0.0f, 0.015f},
        {"background 1", &GlobalSlot(GLOBAL_BACKGROUND_FIRST), 60.f, 55.f},
        {"background 2", &GlobalSlot(GLOBAL_BACKGROUND_FIRST + 1), -10.f, -7.f},
    };
    parameters.insert(parameters.end(), further.begin(), further.end());
    return parameters;
}

// Codes the parameters (the three metric slots share one code), the global
// slots of the further ones after the seven.
void CodeParameters(const std::vector<Parameter>& parameters, float relaxation) {
    const int n = static_cast<int>(parameters.size());
    int* codes[] = {&PhaseCode(PHASE_SCALE), &PhaseCode(PHASE_OVERALL_B), &PhaseCode(PHASE_U + 2),
                    &PhaseCode(PHASE_METRIC_FIRST), &GlobalCode(GLOBAL_ZERO_POINT),
                    &GlobalCode(GLOBAL_BACKGROUND_FIRST), &GlobalCode(GLOBAL_BACKGROUND_FIRST + 1)};
    for (int c = 0; c < 7; ++c) *codes[c] = c + 1;
    PhaseCode(PHASE_METRIC_FIRST + 1) = PhaseCode(PHASE_METRIC_FIRST + 2) = 4;
    for (int s = 0; s < 3; ++s) phaseStructure().phaseCodeword[0][PHASE_METRIC_FIRST + s] = 1.f;
    for (int s : {PHASE_SCALE, PHASE_OVERALL_B, PHASE_U + 2}) phaseStructure().phaseCodeword[0][s] = 1.f;
    for (int s : {GLOBAL_ZERO_POINT, GLOBAL_BACKGROUND_FIRST, GLOBAL_BACKGROUND_FIRST + 1})
        globalParameters().globalCodeword[s] = 1.f;
    for (int c = BASE_PARAMETERS; c < n; ++c) {
        GlobalCode(parameters[c].global) = c + 1;
        globalParameters().globalCodeword[parameters[c].global] = 1.f;
    }
    for (int c = 0; c < n; ++c) {
        normalEquations().refinedParameterCode[c] = c + 1;
        normalEquations().relaxationFactor[c] = relaxation;
    }
    engineJob().refinedCount = n;
}

struct Outcome {
    std::vector<float> value, esd;
    float maxShiftOverEsd;
    float rwp;
};

// Refines a noisy copy of truth (seed) from the perturbed start, with the
// given relaxation and at most maxCycles cycles.
Outcome Refine(const std::vector<float>& truth, unsigned seed, const std::vector<Parameter>& parameters,
               float relaxation = 1.f, int maxCycles = 30) {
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
    for (const Parameter& p : parameters) *p.value = p.start;
    for (int s = 1; s < 3; ++s) PhaseSlot(PHASE_METRIC_FIRST + s) = PhaseSlot(PHASE_METRIC_FIRST);
    EngineJob& job = engineJob();
    job.jobType = 1;
    job.maxCycles = maxCycles;
    job.convergenceLimit = 0.01f;
    CodeParameters(parameters, relaxation);
    int error = 0;
    RunLeastSquaresCycles(error);
    EXPECT_EQ(error, 0);
    Outcome out;
    for (size_t c = 0; c < parameters.size(); ++c) {
        out.value.push_back(*parameters[c].value);
        out.esd.push_back(std::sqrt(std::abs(normalEquations().normalMatrix[c][c])));
    }
    out.maxShiftOverEsd = refinementStatistics().maxShiftOverEsd;
    out.rwp = refinementStatistics().rwp;
    return out;
}

TEST(Refinement, ConvergesToTheTruthWithHonestEsds) {
    const std::vector<float> truth = CalculateTruePattern();
    ASSERT_GT(truth.size(), 3000u);
    const auto parameters = Parameters();
    const int n = static_cast<int>(parameters.size());

    const Outcome first = Refine(truth, 1, parameters);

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
        const Outcome o = Refine(truth, seed, parameters);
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

// The ratios of a strong line at a change of Gauss-Legendre rule: the first
// ratio 0.030, the second the smallest (in steps of 0.00001) at which the
// rule of NaCl (2 0 0), at 2 asin(lambda / a), differs from that of the
// value just below.
std::array<float, 2> AxialRatiosAtARuleSwitch() {
    const float pos = static_cast<float>(2.0 * std::asin(1.5406 / 5.64) * 180.0 / M_PI);
    const float r1 = 0.030f;
    float r2 = 0.010f;
    while (r2 < 0.05f && AxialDivergenceRule(r1, r2, pos) == AxialDivergenceRule(r1, r2 - 1e-5f, pos)) r2 += 1e-5f;
    EXPECT_LT(r2, 0.05f);
    return {r1, r2};
}

// The values of an axial ratio (1 or 2) in the cycle blocks of the listing.
std::vector<float> ListedRatios(const testing::ListingCapture& listing, int ratio) {
    const std::string label = " AXIAL DIVERGENCE " + std::to_string(ratio) + "              =";
    std::vector<float> values;
    for (const std::string& line : listing.Lines())
        if (line.rfind(label, 0) == 0) values.push_back(std::stof(line.substr(label.size(), 12)));
    return values;
}

// Profile function 7 with both axial ratios refined, their truth placed at a
// change of rule of the strongest line. With relaxation 0.5, from the
// perturbed start, the refinement settles (the last shifts below a hundredth
// of their e.s.d.s) near the truth; with full shifts, from ratios 20 per cent
// off in opposite directions, it settles as well and no ratio comes near 0.
// (Over 30 noise realisations relaxation 0.5 settles in 29; full shifts
// settle in most: where the sum of the ratios ends at the change of rule the
// two rules' values put the poorly determined difference of the ratios
// about 1.5 e.s.d. apart, and the cycles can go to and fro between them.
// Starts whose sum of the ratios is 20 per cent off overshoot in the first
// cycle at full shifts: the profile is the same for swapped ratios.)
TEST(Refinement, AxialRatiosSettleAtAChangeOfRule) {
    const std::array<float, 2> ratios = AxialRatiosAtARuleSwitch();
    const std::vector<float> truth = CalculateTruePattern(7, [&] {
        GlobalSlot(GLOBAL_AXIAL_RATIO_1) = ratios[0];
        GlobalSlot(GLOBAL_AXIAL_RATIO_2) = ratios[1];
    });
    struct Case { float relaxation, start1, start2, lastShift; bool othersAtTruth; } cases[] = {
        {0.5f, 0.034f, 0.9f * ratios[1], 0.05f, false},
        {1.0f, 1.2f * ratios[0], 0.8f * ratios[1], 0.1f, true},
        {1.0f, 0.8f * ratios[0], 1.2f * ratios[1], 0.1f, true},
    };
    for (const Case& c : cases) {
        testing::ListingCapture listing;
        auto parameters =
            Parameters({{"axial 1", &GlobalSlot(GLOBAL_AXIAL_RATIO_1), ratios[0], c.start1, GLOBAL_AXIAL_RATIO_1},
                        {"axial 2", &GlobalSlot(GLOBAL_AXIAL_RATIO_2), ratios[1], c.start2, GLOBAL_AXIAL_RATIO_2}});
        if (c.othersAtTruth)
            for (int k = 0; k < BASE_PARAMETERS; ++k) parameters[k].start = parameters[k].truth;
        const Outcome o = Refine(truth, 1, parameters, c.relaxation, 40);
        EXPECT_LT(std::abs(o.maxShiftOverEsd), c.lastShift) << c.relaxation << " " << c.start1;
        for (size_t k = 0; k < parameters.size(); ++k)
            EXPECT_NEAR(o.value[k], parameters[k].truth, 3 * o.esd[k])
                << parameters[k].name << ", " << c.relaxation << " " << c.start1;
        for (int ratio : {1, 2}) {
            const std::vector<float> listed = ListedRatios(listing, ratio);
            ASSERT_FALSE(listed.empty());
            EXPECT_GT(*std::min_element(listed.begin(), listed.end()), 0.25f * ratios[ratio - 1])
                << ratio << ", " << c.relaxation << " " << c.start1;
        }
    }
}

// Profile function 9 with its transparency asymmetry at 0 is profile
// function 3: on NaCl with a Lorentzian width about twelve times the
// Gaussian one (X = 1, a Lorentzian FWHM of 1.0 to 1.6 degrees against a
// window of twelve Gaussian widths, about 1 degree, on either side), it
// calculates the pattern of profile 3 and refines a noisy copy of it from
// the perturbed start to the fit of profile 3 (Rwp within 0.5 per cent of
// it, every value within a tenth of its e.s.d.). With the asymmetry refined
// from profile 3's fit, it ends at an Rwp no higher than 1.005 times
// profile 3's.
TEST(Refinement, ProfileNineWithoutAsymmetryRefinesAsProfileThree) {
    constexpr std::array<float, 3> LORENTZIAN = {1.0f, 0.f, 0.f};
    const std::vector<float> truth = CalculateTruePattern(3, {}, LORENTZIAN);
    const auto parameters = Parameters();
    const Outcome voigt = Refine(truth, 1, parameters);

    const std::vector<float> nine = CalculateTruePattern(9, {}, LORENTZIAN);
    constexpr size_t MEASURED = 4001;   // 20 to 100 degrees in steps of 0.02
    ASSERT_GE(std::min(nine.size(), truth.size()), MEASURED);
    int apart = 0;
    for (size_t i = 0; i < MEASURED; ++i) apart += std::abs(nine[i] - truth[i]) > 1e-4f * truth[i];
    EXPECT_EQ(apart, 0);
    const Outcome held = Refine(truth, 1, parameters);
    EXPECT_NEAR(held.rwp, voigt.rwp, 0.005f * voigt.rwp);
    for (size_t c = 0; c < parameters.size(); ++c)
        EXPECT_NEAR(held.value[c], voigt.value[c], 0.1f * voigt.esd[c]) << parameters[c].name;

    auto fromVoigt = Parameters({{"transparency asymmetry", &GlobalSlot(GLOBAL_TRANSPARENCY_ASYMMETRY), 0.f, 0.f,
                                  GLOBAL_TRANSPARENCY_ASYMMETRY}});
    for (size_t c = 0; c < parameters.size(); ++c) fromVoigt[c].start = voigt.value[c];
    CalculateTruePattern(9, {}, LORENTZIAN);
    const Outcome refined = Refine(truth, 1, fromVoigt);
    EXPECT_LE(refined.rwp, 1.005f * voigt.rwp);
    EXPECT_NEAR(refined.value.back(), 0.f, 3 * refined.esd.back());
}

}  // namespace
}  // namespace korvane::engine
