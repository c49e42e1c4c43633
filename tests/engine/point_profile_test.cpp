// Tests of the calculated pattern at a point: the derivative of the point
// against finite differences of the calculated pattern for the parameters
// whose derivative is exact, the approximate ones against their own formula,
// the weights, the background terms and the apportioned intensities.
#include "engine/point_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/axial_divergence.hpp"
#include "engine/engine_state.hpp"
#include "engine/profiles.hpp"
#include "engine/reflections.hpp"
#include "engine/structure_factor.hpp"
#include "structure_fixture.hpp"

namespace korvane::engine {
namespace {

using testing::LoadStructure;

constexpr int POINT = 10;
int CENTRE = 12;                // the reflection the test points lie around
int WINDOW_FIRST = 1;
int WINDOW_LAST = 1;

float& Phase(int slot) { return phaseStructure().phaseValue[0][slot]; }
float& Global(int slot) { return globalParameters().globalValue[slot]; }

// Puts the reflections in two-theta order and makes the window the
// reflections within 1.5 degrees of reflection CENTRE.
void SortIntoWindow() {
    ReflectionList& list = reflectionList();
    const int count = list.phaseReflectionCount[0];
    engineJob().jobType = 3;
    std::vector<std::pair<float, int>> order;
    for (int r = 1; r <= count; ++r) {
        ComputeStructureFactor(r);
        order.push_back({list.reflectionData[r - 1][REFLECTION_POSITION], list.reflectionCode[r - 1]});
    }
    std::sort(order.begin(), order.end());
    for (int r = 0; r < count; ++r)
        list.reflectionCode[r] = order[r].second;
    const float centre = order[CENTRE - 1].first;
    WINDOW_FIRST = CENTRE;
    WINDOW_LAST = CENTRE;
    while (WINDOW_FIRST > 1 && order[WINDOW_FIRST - 2].first > centre - 1.5f)
        --WINDOW_FIRST;
    while (WINDOW_LAST < count && order[WINDOW_LAST].first < centre + 1.5f)
        ++WINDOW_LAST;
}

// A structure (quartz unless said otherwise) as phase 1 with a window of
// neighbouring reflections, profile values that every profile function can
// use, and one pattern point. NaCl is given stacking faults.
void LoadPattern(int profileFunction, const std::string& structure = "quartz", int centre = 12) {
    LoadStructure(structure);
    CENTRE = centre;
    if (structure == "NaCl")
        Phase(PHASE_FAULT_PROBABILITY) = 0.05f;
    SortIntoWindow();
    engineJob().profileFunction = profileFunction;
    Phase(PHASE_SCALE) = 0.02f;
    Phase(PHASE_OVERALL_B) = 0.3f;
    Phase(PHASE_ORIENTATION_1) = 1.2f;
    Phase(PHASE_U) = 0.05f;
    Phase(PHASE_U + 1) = -0.02f;
    Phase(PHASE_U + 2) = 0.04f;
    Phase(PHASE_SHAPE_FIRST) = profileFunction == 2 ? 1.3f : 0.4f;
    Phase(PHASE_SHAPE_FIRST + 1) = profileFunction == 2 ? 0.01f : 0.002f;
    Phase(PHASE_RIGHT_U + 2) = 0.06f;
    Phase(PHASE_RIGHT_SHAPE_FIRST) = 0.6f;
    if (profileFunction == 3 || profileFunction == 5 || profileFunction == 9)
        Phase(PHASE_SHAPE_FIRST) = 0.05f;
    Phase(PHASE_ASYMMETRY) = profileFunction == 4 || profileFunction == 5 ? 0.05f : 0.0f;
    Global(GLOBAL_ZERO_POINT) = 0.02f;
    Global(GLOBAL_DISPLACEMENT) = -0.03f;
    Global(GLOBAL_TRANSPARENCY) = 0.01f;
    Global(GLOBAL_AXIAL_RATIO_1) = 0.02f;
    Global(GLOBAL_AXIAL_RATIO_2) = 0.03f;
    Global(GLOBAL_TRANSPARENCY_ASYMMETRY) = profileFunction >= 8 ? 0.5f : 0.0f;
    engineJob().backgroundType = 1;
    for (int r = WINDOW_FIRST; r <= WINDOW_LAST; ++r)
        reflectionList().reflectionData[r - 1][REFLECTION_INTENSITY] = 1.0f + 0.1f * r;
    PatternArrays& pattern = patternArrays();
    AllocatePointArrays();
    pattern.pointCount = POINT;
    pattern.backgroundCalc[POINT - 1] = 50.0f;
    pattern.weight[POINT - 1] = 1.0f;
}

// Calculated intensity at the point for two-theta, all structure factors
// recomputed first (a calculation: no normal equations).
double CalculatedAt(float twoTheta) {
    const int jobType = engineJob().jobType;
    const int refined = engineJob().refinedCount;
    engineJob().jobType = 3;
    engineJob().refinedCount = 0;
    for (int r = WINDOW_FIRST; r <= WINDOW_LAST; ++r)
        ComputeStructureFactor(r);
    RefinementStatistics& statistics = refinementStatistics();
    statistics.firstReflection = WINDOW_FIRST;
    statistics.lastReflection = WINDOW_LAST;
    statistics.currentTwoTheta = twoTheta;
    int error = 0;
    ComputePointProfile(POINT, error);
    EXPECT_EQ(error, 0);
    engineJob().jobType = jobType;
    engineJob().refinedCount = refined;
    return patternArrays().phaseIntensity[POINT - 1][0];
}

// The point's derivative row of a refinement: rightHandSide / residual.
std::vector<double> DerivativesAt(float twoTheta) {
    engineJob().jobType = 1;
    const double yCalc = CalculatedAt(twoTheta);
    NormalEquations& equations = normalEquations();
    equations.rightHandSide.fill(0.0f);
    for (auto& row : equations.normalMatrix)
        row.fill(0.0f);
    patternArrays().yObs[POINT - 1] = static_cast<float>(yCalc) + 1000.0f;
    if (engineJob().weightingScheme != 1)
        patternArrays().weight[POINT - 1] = 1.0f;   // the calculation above set it
    for (int r = WINDOW_FIRST; r <= WINDOW_LAST; ++r)
        ComputeStructureFactor(r);
    int error = 0;
    ComputePointProfile(POINT, error);
    EXPECT_EQ(error, 0);
    const double residual = patternArrays().yObs[POINT - 1] - 50.0 - patternArrays().phaseIntensity[POINT - 1][0];
    const double w = patternArrays().weight[POINT - 1];
    std::vector<double> deriv;
    for (int j = 0; j < engineJob().refinedCount; ++j) {
        deriv.push_back(equations.rightHandSide[j] / (residual * w));
        // The diagonal holds the square of the same derivative.
        EXPECT_NEAR(equations.normalMatrix[j][j], w * deriv.back() * deriv.back(), 1e-3 * w * deriv.back() * deriv.back() + 1e-6);
    }
    return deriv;
}

struct Parameter {
    std::string name;
    std::function<float&()> value;
    std::function<int&()> code;
    std::function<float&()> multiplier;
    float step;
    bool forward = false;          // compare with a forward difference of this step
    bool positionOnly = false;     // compare with the change of the peak positions alone
    float moves = 1.0f;            // the slot's multiplier
    std::vector<Parameter> sharing = {};   // further slots on the same code
};

Parameter Sharing(Parameter p, float moves, std::vector<Parameter> sharing) {
    p.moves = moves;
    p.sharing = std::move(sharing);
    return p;
}

Parameter PhaseParameter(std::string name, int slot, float step) {
    return {name, [=]() -> float& { return Phase(slot); },
            [=]() -> int& { return phaseStructure().phaseCode[0][slot]; },
            [=]() -> float& { return phaseStructure().phaseCodeword[0][slot]; }, step};
}
Parameter GlobalParameter(std::string name, int slot, float step) {
    return {name, [=]() -> float& { return Global(slot); },
            [=]() -> int& { return globalParameters().globalCode[slot]; },
            [=]() -> float& { return globalParameters().globalCodeword[slot]; }, step};
}
Parameter AtomParameter(std::string name, int atom, int slot, float step) {
    return {name, [=]() -> float& { return atomTable().atomValue[atom][slot]; },
            [=]() -> int& { return atomTable().atomCode[atom][slot]; },
            [=]() -> float& { return atomTable().atomCodeword[atom][slot]; }, step};
}

// The slots of a parameter: its own and those sharing its code.
std::vector<const Parameter*> SlotsOf(const Parameter& p) {
    std::vector<const Parameter*> slots = {&p};
    for (const Parameter& other : p.sharing)
        slots.push_back(&other);
    return slots;
}

// Everything of the reflections held but their positions: the change that
// the cell and wavelength rows carry.
double PositionOnlyDifference(const Parameter& p, float twoTheta) {
    CalculatedAt(twoTheta);
    const ReflectionList saved = reflectionList();
    auto positionsAfter = [&](float delta) {
        const float value = p.value();
        p.value() = value + delta;
        CalculatedAt(twoTheta);
        p.value() = value;
        std::vector<float> positions(WINDOW_LAST);
        for (int r = 0; r < WINDOW_LAST; ++r)
            positions[r] = reflectionList().reflectionData[r][REFLECTION_POSITION];
        return positions;
    };
    auto calculatedWith = [&](const std::vector<float>& positions) {
        reflectionList() = saved;
        for (int r = 0; r < WINDOW_LAST; ++r)
            reflectionList().reflectionData[r][REFLECTION_POSITION] = positions[r];
        engineJob().jobType = 3;
        int error = 0;
        ComputePointProfile(POINT, error);
        return static_cast<double>(patternArrays().phaseIntensity[POINT - 1][0]);
    };
    const auto up = positionsAfter(p.step);
    const auto down = positionsAfter(-p.step);
    return (calculatedWith(up) - calculatedWith(down)) / (2.0 * p.step);
}

// Codes the parameters 1..n (each slot with its multiplier, slots sharing a
// parameter on its code) and compares each derivative of the point with a
// central difference of the calculated pattern, every slot of the parameter
// moved by its multiplier times the step, at several two-theta values
// across the window (a parameter marked positionOnly against the change of
// the peak positions alone). setup adjusts the loaded pattern first; the
// tolerance is relative, plus 1e-4 of the point's value. The points lie
// offsets times four widths of the centre reflection from its peak.
void CheckAgainstDifferences(int profileFunction, const std::vector<Parameter>& parameters,
                             const std::string& structure = "quartz", int centre = 12,
                             const std::function<void()>& setup = {}, double tolerance = 0.01,
                             const std::vector<float>& offsets = {-0.6f, -0.1f, 0.05f, 0.3f}) {
    LoadPattern(profileFunction, structure, centre);
    if (setup)
        setup();
    int code = 0;
    for (const Parameter& p : parameters) {
        ++code;
        for (const Parameter* slot : SlotsOf(p)) {
            slot->code() = code;
            slot->multiplier() = slot->moves;
        }
    }
    engineJob().refinedCount = code;
    CalculatedAt(0.0f);
    const float peak = reflectionList().reflectionData[CENTRE - 1][REFLECTION_POSITION];
    const float width = reflectionList().reflectionData[CENTRE - 1][REFLECTION_WIDTH];
    for (float offset : offsets) {
        const float twoTheta = peak + offset * width * 4.0f;
        const std::vector<double> deriv = DerivativesAt(twoTheta);
        const double scale = CalculatedAt(twoTheta);
        for (std::size_t j = 0; j < parameters.size(); ++j) {
            const Parameter& p = parameters[j];
            if (p.positionOnly) {
                const double expected = PositionOnlyDifference(p, twoTheta);
                EXPECT_NEAR(deriv[j], expected, tolerance * std::abs(expected) + 1e-4 * scale)
                    << "profile " << profileFunction << ", " << p.name << " (positions), 2theta " << twoTheta;
                continue;
            }
            const std::vector<const Parameter*> slots = SlotsOf(p);
            std::vector<float> saved;
            for (const Parameter* slot : slots)
                saved.push_back(slot->value());
            auto moveBy = [&](float shift) {
                for (std::size_t k = 0; k < slots.size(); ++k)
                    slots[k]->value() = saved[k] + shift * slots[k]->moves;
            };
            moveBy(p.step);
            const float upStep = p.value() - saved[0];
            const double up = CalculatedAt(twoTheta);
            moveBy(p.forward ? 0.0f : -p.step);
            const double down = CalculatedAt(twoTheta);
            moveBy(0.0f);
            const double expected = p.forward ? (up - down) / upStep : (up - down) / (2.0 * p.step);
            EXPECT_NEAR(deriv[j], expected, tolerance * std::abs(expected) + 1e-4 * scale)
                << "profile " << profileFunction << ", " << p.name << ", 2theta " << twoTheta;
        }
    }
}

TEST(PointProfile, DerivativesAgreeWithTheCalculatedPattern) {
    CheckAgainstDifferences(1, {
        AtomParameter("x", 0, ATOM_X, 1e-3f), AtomParameter("z", 1, ATOM_Z, 1e-3f),
        AtomParameter("B", 1, ATOM_B, 5e-2f), AtomParameter("occupancy", 0, ATOM_OCCUPANCY, 1e-2f),
        PhaseParameter("scale", PHASE_SCALE, 1e-3f), PhaseParameter("overall B", PHASE_OVERALL_B, 5e-2f),
        PhaseParameter("orientation", PHASE_ORIENTATION_1, 1e-2f),
        PhaseParameter("U", PHASE_U, 2e-3f), PhaseParameter("V", PHASE_U + 1, 2e-3f),
        PhaseParameter("W", PHASE_U + 2, 2e-3f),
        PhaseParameter("eta 0", PHASE_SHAPE_FIRST, 1e-2f), PhaseParameter("eta 1", PHASE_SHAPE_FIRST + 1, 1e-4f),
        GlobalParameter("zero point", GLOBAL_ZERO_POINT, 1e-3f),
        GlobalParameter("displacement", GLOBAL_DISPLACEMENT, 1e-3f),
        GlobalParameter("transparency", GLOBAL_TRANSPARENCY, 1e-3f),
    });
    // Stacking faults of an fcc phase, at its (1 1 1) reflection.
    CheckAgainstDifferences(1, {PhaseParameter("fault probability", PHASE_FAULT_PROBABILITY, 1e-3f),
                                AtomParameter("B", 1, ATOM_B, 5e-2f)}, "NaCl", 1);
}

TEST(PointProfile, ProfileSpecificDerivativesAgreeWithTheCalculatedPattern) {
    // Voigt widths and Lorentzian coefficient; the five-term asymmetries;
    // both sides of the split profile, whose unequal halves make each side's
    // scale depend on the other; axial ratios by difference quotients;
    // transparency asymmetry.
    CheckAgainstDifferences(3, {PhaseParameter("W", PHASE_U + 2, 2e-3f), PhaseParameter("C", PHASE_SHAPE_FIRST, 2e-3f),
                                GlobalParameter("zero point", GLOBAL_ZERO_POINT, 1e-3f)});
    CheckAgainstDifferences(4, {PhaseParameter("asymmetry", PHASE_ASYMMETRY, 5e-3f),
                                PhaseParameter("W", PHASE_U + 2, 2e-3f)});
    CheckAgainstDifferences(5, {PhaseParameter("asymmetry", PHASE_ASYMMETRY, 5e-3f),
                                PhaseParameter("C", PHASE_SHAPE_FIRST, 2e-3f)});
    CheckAgainstDifferences(6, {PhaseParameter("W", PHASE_U + 2, 2e-3f), PhaseParameter("eta 0", PHASE_SHAPE_FIRST, 1e-2f),
                                PhaseParameter("right W", PHASE_RIGHT_U + 2, 2e-3f),
                                PhaseParameter("right eta 0", PHASE_RIGHT_SHAPE_FIRST, 1e-2f),
                                GlobalParameter("zero point", GLOBAL_ZERO_POINT, 1e-3f)});
    // The axial ratios' derivatives are forward difference quotients of step
    // 0.0001 of the logarithm of the profile.
    Parameter axial1 = GlobalParameter("axial 1", GLOBAL_AXIAL_RATIO_1, 1e-4f);
    Parameter axial2 = GlobalParameter("axial 2", GLOBAL_AXIAL_RATIO_2, 1e-4f);
    axial1.forward = axial2.forward = true;
    CheckAgainstDifferences(7, {axial1, axial2, PhaseParameter("W", PHASE_U + 2, 2e-3f),
                                PhaseParameter("eta 0", PHASE_SHAPE_FIRST, 1e-2f)});
    CheckAgainstDifferences(8, {GlobalParameter("transparency asymmetry", GLOBAL_TRANSPARENCY_ASYMMETRY, 1e-2f),
                                PhaseParameter("W", PHASE_U + 2, 2e-3f)});
    // Profile 9 widens its Gaussian width by the factor w of the
    // transparency asymmetry: its width rows carry d/d(w HG) times w.
    CheckAgainstDifferences(9, {GlobalParameter("transparency asymmetry", GLOBAL_TRANSPARENCY_ASYMMETRY, 1e-2f),
                                PhaseParameter("W", PHASE_U + 2, 2e-3f), PhaseParameter("U", PHASE_U, 2e-3f),
                                PhaseParameter("C", PHASE_SHAPE_FIRST, 2e-3f),
                                GlobalParameter("zero point", GLOBAL_ZERO_POINT, 1e-3f)});
}

// Far in the tails of the Voigt profiles, where the complex probability
// function is held at its floor, the profile is the floor over the Gaussian
// width: it moves with that width alone (and, with profile 9, with the width
// factor of the transparency asymmetry on the side where its intensity
// factor has not yet fallen to its floor). A Gaussian profile (C = 0, its C
// derivative a forward difference) of FWHM 0.5 degrees at points 1.8 and 3
// degrees from its peak, six and more sigma: where the floor begins.
TEST(PointProfile, VoigtDerivativesAtTheFloorOfTheProfile) {
    auto gaussian = [](float transparency) {
        return [transparency] {
            Phase(PHASE_U) = 0.3f;
            Phase(PHASE_U + 1) = 0.f;
            Phase(PHASE_U + 2) = 0.2f;
            Phase(PHASE_SHAPE_FIRST) = 0.f;
            Phase(PHASE_SHAPE_FIRST + 1) = 0.f;
            Global(GLOBAL_TRANSPARENCY_ASYMMETRY) = transparency;
        };
    };
    Parameter c = PhaseParameter("C", PHASE_SHAPE_FIRST, 1e-5f);
    c.forward = true;
    const std::vector<Parameter> common = {PhaseParameter("W", PHASE_U + 2, 2e-3f), c,
                                           GlobalParameter("zero point", GLOBAL_ZERO_POINT, 1e-3f)};
    std::vector<Parameter> nine = common;
    nine.push_back(GlobalParameter("transparency asymmetry", GLOBAL_TRANSPARENCY_ASYMMETRY, 1e-3f));
    const std::vector<float> far = {-1.5f, -0.9f, 0.9f, 1.5f};
    CheckAgainstDifferences(3, common, "quartz", 12, gaussian(0.f), 0.01, far);
    CheckAgainstDifferences(9, nine, "quartz", 12, gaussian(0.1f), 0.01, far);
}

TEST(PointProfile, CellAndWavelengthRowsCarryTheChangeOfPosition) {
    const std::vector<Parameter> parameters = {PhaseParameter("cell A", PHASE_METRIC_FIRST, 2e-5f),
                                               PhaseParameter("cell C", PHASE_METRIC_FIRST + 2, 2e-6f)};
    LoadPattern(1);
    parameters[0].code() = 1;
    parameters[1].code() = 2;
    parameters[0].multiplier() = parameters[1].multiplier() = 1.0f;
    globalParameters().globalCode[GLOBAL_WAVELENGTH] = 3;
    globalParameters().globalCodeword[GLOBAL_WAVELENGTH] = 1.0f;
    engineJob().refinedCount = 3;
    CalculatedAt(0.0f);
    const float twoTheta = reflectionList().reflectionData[CENTRE - 1][REFLECTION_POSITION] + 0.02f;
    const std::vector<double> deriv = DerivativesAt(twoTheta);
    for (int j = 0; j < 2; ++j) {
        const double expected = PositionOnlyDifference(parameters[j], twoTheta);
        EXPECT_NEAR(deriv[j], expected, 0.01 * std::abs(expected)) << parameters[j].name;
    }
    const Parameter wavelength{"wavelength", [] () -> float& { return instrumentSettings().wavelength[0]; },
                               [] () -> int& { return globalParameters().globalCode[GLOBAL_WAVELENGTH]; },
                               [] () -> float& { return globalParameters().globalCodeword[GLOBAL_WAVELENGTH]; }, 1e-5f};
    const double expected = PositionOnlyDifference(wavelength, twoTheta);
    EXPECT_NEAR(deriv[2], expected, 0.01 * std::abs(expected));
}

TEST(PointProfile, TransparencyFactorsMoveWithThePeakPosition) {
    // Profile functions 8 and 9: the intensity factor A = 1 - T sd / s and,
    // for 9, the width factor 2 / (1 + exp(T sd / s)) of the Gaussian width
    // move with the distance d of the point from the peak, so the zero point
    // (which moves s = sin(tc / 2) as well) and the cell carry their
    // derivatives as well as T. One reflection each at 21, 51 and 85 degrees,
    // T = 0.5: at the test points A lies between 0.84 and 1.6 and the width
    // factor between 0.92 and 1.3, far from their floors 0.0001 and 0.1.
    Parameter cell = PhaseParameter("cell A", PHASE_METRIC_FIRST, 2e-5f);
    cell.positionOnly = true;
    for (int profile : {8, 9})
        for (int centre : {1, 12, 40})
            CheckAgainstDifferences(profile,
                                    {GlobalParameter("transparency asymmetry", GLOBAL_TRANSPARENCY_ASYMMETRY, 1e-2f),
                                     GlobalParameter("zero point", GLOBAL_ZERO_POINT, 1e-3f), cell},
                                    "quartz", centre, [] { WINDOW_FIRST = WINDOW_LAST = CENTRE; }, 0.005);
}

TEST(PointProfile, AxialRatioDerivativesHoldTheQuadratureOfTheirValue) {
    // NaCl (2 0 0) alone, the second ratio placed where the profile passes
    // halfway from one Gauss-Legendre rule into the next. The derivatives of
    // the point with respect to both ratios, per unit of its value, equal
    // central difference quotients (+-0.001) of the logarithm of the profile
    // integrated as the value is, within 5 per cent across the peak.
    LoadPattern(7, "NaCl", 2);
    Global(GLOBAL_ZERO_POINT) = Global(GLOBAL_DISPLACEMENT) = Global(GLOBAL_TRANSPARENCY) = 0.0f;
    WINDOW_FIRST = WINDOW_LAST = CENTRE;
    CalculatedAt(0.0f);
    const auto& data = reflectionList().reflectionData[CENTRE - 1];
    const float pos = data[REFLECTION_POSITION], H = data[REFLECTION_WIDTH], eta = data[REFLECTION_MIXING];
    constexpr float h = 1e-3f;
    const float r1 = 0.03f;
    float r2 = 0.005f;
    while (r2 < 0.05f && AxialQuadratureOf(AxialIntegrationRange(r1, r2, pos)).share < 0.5)
        r2 += 1e-5f;
    ASSERT_LT(r2, 0.05f);
    const double held = AxialIntegrationRange(r1, r2, pos);
    Global(GLOBAL_AXIAL_RATIO_1) = r1;
    Global(GLOBAL_AXIAL_RATIO_2) = r2;
    for (int slot : {GLOBAL_AXIAL_RATIO_1, GLOBAL_AXIAL_RATIO_2}) {
        globalParameters().globalCode[slot] = slot - GLOBAL_AXIAL_RATIO_1 + 1;
        globalParameters().globalCodeword[slot] = 1.0f;
    }
    engineJob().refinedCount = 2;
    auto profile = [&](float a1, float a2, float twoTheta) {
        float dP = 0, dH = 0, deta = 0, dR1 = 0, dR2 = 0;
        return static_cast<double>(
            AxialDivergenceProfile(eta, H, a1, a2, twoTheta, pos, dP, dH, deta, dR1, dR2, 1, held));
    };
    for (float offset : {-1.2f, -0.8f, -0.5f, 0.3f, 0.6f, 1.0f}) {
        const float twoTheta = pos + offset * H;
        const std::vector<double> deriv = DerivativesAt(twoTheta);
        const double perValue = 1.0 / CalculatedAt(twoTheta);
        const double central[2] = {
            std::log(profile(r1 + h, r2, twoTheta) / profile(r1 - h, r2, twoTheta)) / (2.0 * h),
            std::log(profile(r1, r2 + h, twoTheta) / profile(r1, r2 - h, twoTheta)) / (2.0 * h)};
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(deriv[j] * perValue, central[j], 0.05 * std::abs(central[j]))
                << "ratio " << j + 1 << ", 2theta " << twoTheta;
    }
}

TEST(PointProfile, AxialProfileDoesNotJumpWhereItsRuleChanges) {
    // Peaks at five angles below 90 degrees, ratio sums split three ways, at
    // every change of Gauss-Legendre rule a sum below 0.3 reaches: the sum
    // at the change is found to the last place of a float, and the profiles
    // just below and just above it differ by less than 1e-4 of their peak
    // at 60 points from below 2phi_min to 4 FWHM above the peak. The two
    // rules alone differ by more than that at some of these changes.
    constexpr float H = 0.04f, eta = 0.4f;
    int changes = 0, rulesApart = 0;
    for (float P : {12.0f, 26.36f, 45.0f, 70.0f, 85.0f})
        for (float split : {0.1f, 0.5f, 0.9f}) {
            auto ruleAt = [&](float sum) { return AxialDivergenceRule(split * sum, (1.0f - split) * sum, P); };
            for (int rule = 0; rule + 1 < GAUSS_LEGENDRE_RULES; ++rule) {
                float low = 1e-4f, high = 0.3f;
                if (ruleAt(low) > rule || ruleAt(high) <= rule)
                    continue;
                while (std::nextafter(low, high) < high) {
                    const float middle = 0.5f * (low + high);
                    if (middle <= low || middle >= high)
                        break;
                    (ruleAt(middle) > rule ? high : low) = middle;
                }
                ++changes;
                auto value = [&](float sum, float twoTheta, double ruleRange) {
                    float dP = 0, dH = 0, deta = 0, dR1 = 0, dR2 = 0;
                    return static_cast<double>(AxialDivergenceProfile(eta, H, split * sum, (1.0f - split) * sum,
                                                                      twoTheta, P, dP, dH, deta, dR1, dR2, 1,
                                                                      ruleRange));
                };
                // A range well inside each rule's own: the rule alone.
                const double below = (GAUSS_LEGENDRE_POINTS[rule] - 2.0) / 400.0;
                const double above = (GAUSS_LEGENDRE_POINTS[rule] + 2.0) / 400.0;
                const double range = AxialIntegrationRange(split * low, (1.0f - split) * low, P);
                const float from = static_cast<float>(P - range - 2.0 * H), to = P + 4.0f * H;
                double peak = 0.0, jump = 0.0, apart = 0.0;
                for (int i = 0; i < 60; ++i) {
                    const float twoTheta = from + (to - from) * i / 59.0f;
                    const double v = value(low, twoTheta, RANGE_OF_THE_RATIOS);
                    peak = std::max(peak, v);
                    jump = std::max(jump, std::abs(value(high, twoTheta, RANGE_OF_THE_RATIOS) - v));
                    apart = std::max(apart, std::abs(value(low, twoTheta, below) - value(low, twoTheta, above)));
                }
                EXPECT_LT(jump, 1e-4 * peak) << "peak at " << P << ", split " << split << ", rule " << rule
                                             << " to the next at the sum " << high;
                rulesApart += apart > 1e-4 * peak;
            }
        }
    EXPECT_GT(changes, 100);
    EXPECT_GT(rulesApart, 0);
}

// Profile function 7 in double precision, written from the formulas as they
// stand (2phi_min and 2phi_infl from acos, each ray at delta, the
// pseudo-Voigt at twoTheta - delta), integrated with the given rule's nodes.
// With one ratio 0 the inflection lies at 2phi_min, the limit of a vanishing
// ratio.
double AxialRuleInDouble(double eta, double H, double r1, double r2, double twoTheta, double P, int rule) {
    constexpr double degrees = 57.29578;
    const double c = std::cos(P / degrees);
    const double q = std::sqrt((r1 + r2) * (r1 + r2) + 1.0) * c;
    const double minimum = std::abs(q) <= 1.0 ? std::acos(q) * degrees : (q > 1.0 ? 0.0 : 180.0);
    double inflection = minimum;
    if (r1 != 0.0 && r2 != 0.0) {
        const double p = std::sqrt((r1 - r2) * (r1 - r2) + 1.0) * c;
        inflection = std::abs(p) <= 1.0 ? std::acos(p) * degrees : P;
    }
    const auto nodes = GaussLegendreNodes(rule);
    const auto weights = GaussLegendreWeights(rule);
    double s0 = 0.0, s1 = 0.0;
    for (std::size_t j = 0; j < nodes.size(); ++j) {
        const double delta = minimum + (P - minimum) * nodes[j];
        double cd = std::cos(delta / degrees);
        if (std::abs(cd) < 1e-15)
            cd = 1e-15;
        const double excess = cd * cd - c * c;
        const double g = excess > 0.0 ? std::abs(c) / std::sqrt(excess) : 0.0;
        const double W = std::abs(delta - minimum) > std::abs(inflection - minimum) ? (g * (r1 + r2) - 1.0) / cd
                                                                                     : 2.0 * std::min(r1, r2) * g / cd;
        const double d = twoTheta - delta;
        const double x = 1.6651092 * d / H;
        const double G = std::abs(d) / H <= 6.0 ? std::exp(-x * x) * 0.9394373 / H : 0.0;
        const double L = 0.63661975 * H / (4.0 * d * d + H * H);
        s0 += W * weights[j];
        s1 += W * weights[j] * ((1.0 - eta) * G + eta * L);
    }
    return s1 / (s0 != 0.0 ? s0 : 1.0);
}

// The same with the quadrature q: its rule, mixed with the next by q's share.
double AxialProfileInDouble(double eta, double H, double r1, double r2, double twoTheta, double P,
                            const AxialQuadrature& q) {
    const double first = AxialRuleInDouble(eta, H, r1, r2, twoTheta, P, q.rule);
    if (q.share == 0.0)
        return first;
    return (1.0 - q.share) * first + q.share * AxialRuleInDouble(eta, H, r1, r2, twoTheta, P, q.rule + 1);
}

TEST(PointProfile, AxialRatioQuotientsAgreeWithADoublePrecisionQuotient) {
    // Silicon (3 1 1) alone, placed at each angle by the wavelength. The
    // derivatives of the point with respect to both ratios (forward
    // quotients of step 0.0001 on the quadrature of the value) agree with the same
    // quotient of the profile in double precision within 1 per cent of the
    // quotient's largest value over the peak, at 40 points from below
    // 2phi_min to 4 FWHM above the peak. At 56.12 and 110 degrees the
    // 6-point rule integrates.
    struct Case {
        float twoTheta, r1, r2;
        int points;   // of the rule
    } cases[] = {{56.12f, 0.025f, 0.002f, 6}, {110.0f, 0.030f, 0.015f, 6}, {20.0f, 0.02f, 0.01f, 40},
                 {35.0f, 0.03f, 0.005f, 20}, {75.0f, 0.01f, 0.005f, 6}, {130.0f, 0.02f, 0.01f, 6}};
    constexpr double step = 1e-4;
    for (const Case& c : cases) {
        LoadPattern(7, "Si", 3);   // (3 1 1): the third reflection in two-theta order
        Global(GLOBAL_ZERO_POINT) = Global(GLOBAL_DISPLACEMENT) = Global(GLOBAL_TRANSPARENCY) = 0.0f;
        WINDOW_FIRST = WINDOW_LAST = CENTRE;
        CalculatedAt(0.0f);
        const auto& data = reflectionList().reflectionData[CENTRE - 1];
        const double sine = std::sin(data[REFLECTION_POSITION] / 114.591559);
        instrumentSettings().wavelength[0] *= static_cast<float>(std::sin(c.twoTheta / 114.591559) / sine);
        Global(GLOBAL_AXIAL_RATIO_1) = c.r1;
        Global(GLOBAL_AXIAL_RATIO_2) = c.r2;
        for (int slot : {GLOBAL_AXIAL_RATIO_1, GLOBAL_AXIAL_RATIO_2}) {
            globalParameters().globalCode[slot] = slot - GLOBAL_AXIAL_RATIO_1 + 1;
            globalParameters().globalCodeword[slot] = 1.0f;
        }
        engineJob().refinedCount = 2;
        CalculatedAt(0.0f);
        const double P = data[REFLECTION_POSITION], H = data[REFLECTION_WIDTH], eta = data[REFLECTION_MIXING];
        ASSERT_NEAR(P, c.twoTheta, 0.01);
        const UnpackedReflection hkl = UnpackReflectionCode(reflectionList().reflectionCode[CENTRE - 1]);
        ASSERT_EQ(hkl.h * hkl.h + hkl.k * hkl.k + hkl.l * hkl.l, 11);
        const AxialQuadrature rule = AxialQuadratureOf(AxialIntegrationRange(c.r1, c.r2, static_cast<float>(P)));
        EXPECT_EQ(GAUSS_LEGENDRE_POINTS[rule.rule], c.points) << P;
        const double low = std::min(P - 0.2, P - 2.0 * H) - 2.0 * H, high = P + 4.0 * H;
        std::vector<double> at, value, expected[2], found[2];
        for (int i = 0; i < 40; ++i) {
            const float twoTheta = static_cast<float>(low + (high - low) * i / 39.0);
            const double v = AxialProfileInDouble(eta, H, c.r1, c.r2, twoTheta, P, rule);
            const std::vector<double> deriv = DerivativesAt(twoTheta);
            const double perValue = 1.0 / CalculatedAt(twoTheta);
            at.push_back(twoTheta);
            expected[0].push_back((AxialProfileInDouble(eta, H, c.r1 + step, c.r2, twoTheta, P, rule) - v) / step);
            expected[1].push_back((AxialProfileInDouble(eta, H, c.r1, c.r2 + step, twoTheta, P, rule) - v) / step);
            for (int j = 0; j < 2; ++j)
                found[j].push_back(deriv[j] * perValue * v);
        }
        for (int j = 0; j < 2; ++j) {
            double largest = 0.0;
            for (double e : expected[j])
                largest = std::max(largest, std::abs(e));
            for (std::size_t i = 0; i < at.size(); ++i)
                EXPECT_NEAR(found[j][i], expected[j][i], 0.01 * largest)
                    << "ratio " << j + 1 << " at " << at[i] << ", peak at " << c.twoTheta;
        }
    }
}

TEST(PointProfile, PearsonExponentRowLeavesOutTheNormalisation) {
    // With one exponent for every reflection (no slope with the angle), the
    // full derivative of the pattern is the point's derivative plus Ycalc
    // times d ln(normalisation)/dm, the normalisation being the height of a
    // peak of unit width.
    LoadPattern(2);
    Phase(PHASE_SHAPE_FIRST + 1) = 0.0f;   // one exponent for every reflection
    phaseStructure().phaseCode[0][PHASE_SHAPE_FIRST] = 1;
    phaseStructure().phaseCodeword[0][PHASE_SHAPE_FIRST] = 1.0f;
    engineJob().refinedCount = 1;
    CalculatedAt(0.0f);
    const float twoTheta = reflectionList().reflectionData[CENTRE - 1][REFLECTION_POSITION] + 0.03f;
    const double deriv = DerivativesAt(twoTheta)[0];
    const double yCalc = CalculatedAt(twoTheta);
    constexpr float step = 1e-3f;
    const float m = Phase(PHASE_SHAPE_FIRST);
    auto patternWith = [&](float exponent) {
        Phase(PHASE_SHAPE_FIRST) = exponent;
        const double y = CalculatedAt(twoTheta);
        Phase(PHASE_SHAPE_FIRST) = m;
        return y;
    };
    auto heightWith = [&](float exponent) {
        profileWork().profileWidth = 1.0f;
        profileWork().profileMixing = exponent;
        int error = 0;
        return static_cast<double>(EvaluateProfile(2, 0.0f, 0.0f, 1.0f, 1.0f, error));
    };
    const double full = (patternWith(m + step) - patternWith(m - step)) / (2.0 * step);
    const double normalisation = (std::log(heightWith(m + step)) - std::log(heightWith(m - step))) / (2.0 * step);
    EXPECT_NEAR(deriv + yCalc * normalisation, full, 0.01 * std::abs(full) + 1e-4 * yCalc);
    EXPECT_GT(std::abs(yCalc * normalisation), 0.05 * std::abs(full));   // the part left out matters
}

TEST(PointProfile, AsymmetryAndSizeDerivativesAgreeWithTheCalculatedPattern) {
    // Profile functions 1-3 below the asymmetry limit: the factor
    // 1 - P sd / tan(theta) enters the value, so the asymmetry, the position
    // terms and the widths all carry its derivatives.
    for (int profile : {1, 2, 3})
        CheckAgainstDifferences(profile, {PhaseParameter("asymmetry", PHASE_ASYMMETRY, 1e-2f),
                                          GlobalParameter("zero point", GLOBAL_ZERO_POINT, 1e-3f),
                                          PhaseParameter("W", PHASE_U + 2, 2e-3f)},
                                "quartz", 12, [] {
                                    instrumentSettings().asymmetryLimitAngle = 90.0f;
                                    Phase(PHASE_ASYMMETRY) = 0.2f;
                                });
    // The size broadening adds to the width of every profile function but
    // the Voigt ones (both sides of the split profile); U, V, W keep their
    // own derivatives through sqrt(U t^2 + V t + W).
    for (int profile : {1, 2, 4, 6, 7, 8})
        CheckAgainstDifferences(profile, {PhaseParameter("size", PHASE_SIZE, 1e-4f),
                                          PhaseParameter("U", PHASE_U, 2e-3f), PhaseParameter("W", PHASE_U + 2, 2e-3f)},
                                "quartz", 12, [] { Phase(PHASE_SIZE) = 0.002f; });
}

TEST(PointProfile, AsymmetryCorrectsPeaksUpToTheLimitAngle) {
    // One reflection: with P the calculated value is (1 - P sd / tan(theta))
    // times that without, at or below the limit angle and for profile
    // functions 1-3 only, with a floor of 0.0001.
    struct Case { int profile; float limit, P, offset; bool applies; };
    const Case cases[] = {
        {1, 90.0f, 0.2f, -0.05f, true}, {1, 90.0f, 0.2f, 0.03f, true}, {2, 90.0f, 0.1f, 0.04f, true},
        {3, 90.0f, -0.3f, -0.02f, true}, {1, 90.0f, 500.0f, 0.2f, true},
        {1, 5.0f, 0.2f, -0.05f, false}, {8, 90.0f, 0.2f, -0.05f, false},
    };
    for (const Case& c : cases) {
        LoadPattern(c.profile);
        WINDOW_FIRST = WINDOW_LAST = CENTRE;
        instrumentSettings().asymmetryLimitAngle = c.limit;
        CalculatedAt(0.0f);
        const float pos = reflectionList().reflectionData[CENTRE - 1][REFLECTION_POSITION];
        const float tanTheta = normalEquations().derivativeSlot[RingRow(CENTRE)];
        const double twoTheta = pos + c.offset;
        Phase(PHASE_ASYMMETRY) = 0.0f;
        const double plain = CalculatedAt(static_cast<float>(twoTheta));
        Phase(PHASE_ASYMMETRY) = c.P;
        const double corrected = CalculatedAt(static_cast<float>(twoTheta));
        // The point's corrected two-theta: zero point, displacement, transparency.
        const double theta = twoTheta * M_PI / 360.0;
        const double d = twoTheta - 0.02 + 0.03 * std::cos(theta) - 0.01 * std::sin(2.0 * theta) - pos;
        const double factor = c.applies ? std::max(1.0 - c.P * (d >= 0 ? d * d : -d * d) / tanTheta, 1e-4) : 1.0;
        EXPECT_NEAR(corrected / plain, factor, 1e-4 * factor) << c.profile << " " << c.P << " " << c.offset;
    }
}

TEST(PointProfile, WeightsAndEmptyWindows) {
    LoadPattern(1);
    PatternArrays& pattern = patternArrays();
    const float twoTheta = reflectionList().reflectionData[CENTRE - 1][REFLECTION_POSITION];
    // A calculation sets the weight to 1 / (Ycalc + background) and leaves the
    // normal equations alone.
    normalEquations().rightHandSide.fill(0.0f);
    const double yCalc = CalculatedAt(twoTheta);
    EXPECT_FLOAT_EQ(pattern.weight[POINT - 1], static_cast<float>(1.0 / (yCalc + 50.0)));
    EXPECT_EQ(normalEquations().rightHandSide[0], 0.0f);
    // Weighting from the calculated pattern: recomputed only when more than
    // one cycle runs.
    phaseStructure().phaseCode[0][PHASE_SCALE] = 1;
    phaseStructure().phaseCodeword[0][PHASE_SCALE] = 1.0f;
    engineJob().refinedCount = 1;
    engineJob().weightingScheme = 1;
    engineJob().jobType = 1;
    int error = 0;
    for (int cycles : {1, 5}) {
        engineJob().maxCycles = cycles;
        pattern.weight[POINT - 1] = 0.25f;
        ComputePointProfile(POINT, error);
        EXPECT_FLOAT_EQ(pattern.weight[POINT - 1], cycles == 1 ? 0.25f : static_cast<float>(1.0 / (yCalc + 50.0)));
    }

    // An empty window: phase intensity 0 and only background derivatives.
    LoadPattern(1);
    engineJob().jobType = 1;
    engineJob().backgroundType = -1;
    instrumentSettings().chebyshevStart = 10.0f;
    instrumentSettings().chebyshevEnd = 50.0f;
    phaseStructure().phaseCode[0][PHASE_SCALE] = 1;
    globalParameters().globalCode[GLOBAL_BACKGROUND_FIRST + 1] = 2;     // T1
    globalParameters().globalCodeword[GLOBAL_BACKGROUND_FIRST + 1] = 2.0f;
    globalParameters().globalCode[GLOBAL_BACKGROUND_SCALE] = 3;
    globalParameters().globalCodeword[GLOBAL_BACKGROUND_SCALE] = 1.0f;
    engineJob().refinedCount = 3;
    pattern.backgroundObs[POINT - 1] = 7.0f;
    pattern.yObs[POINT - 1] = 60.0f;
    pattern.phaseIntensity[POINT - 1][0] = 99.0f;
    refinementStatistics().firstReflection = 0;
    refinementStatistics().lastReflection = 0;
    refinementStatistics().currentTwoTheta = 10.0f;                        // T1 = -1
    normalEquations().rightHandSide.fill(0.0f);
    ComputePointProfile(POINT, error);
    EXPECT_EQ(pattern.phaseIntensity[POINT - 1][0], 0.0f);
    const float residual = 60.0f - 50.0f;
    EXPECT_EQ(normalEquations().rightHandSide[0], 0.0f);
    EXPECT_FLOAT_EQ(normalEquations().rightHandSide[1], -2.0f * residual);
    EXPECT_FLOAT_EQ(normalEquations().rightHandSide[2], 7.0f * residual);
}

TEST(PointProfile, TransparencyAsymmetryFactorHasAFloor) {
    // Profile function 8 with a huge transparency asymmetry: the intensity
    // factor stays at 0.0001 on the high side of the peak.
    LoadPattern(8);
    const float pos = reflectionList().reflectionData[CENTRE - 1][REFLECTION_POSITION];
    CalculatedAt(pos);
    Global(GLOBAL_TRANSPARENCY_ASYMMETRY) = 1e6f;
    const double high = CalculatedAt(pos + 0.2f);
    Global(GLOBAL_TRANSPARENCY_ASYMMETRY) = 0.0f;
    // Only reflection 3 and its neighbours contribute; each is scaled by 1e-4.
    const double reference = CalculatedAt(pos + 0.2f);
    EXPECT_GT(high, 0.0);
    EXPECT_LE(high, 1.0001e-4 * reference + 1e-12);
}

TEST(PointProfile, ApportionedIntensitiesShareTheObservedCounts) {
    // With the background refined (type < 1) the shares of the window add up
    // to Ycalc / (Ycalc + background); with a fixed background, to 1.
    for (int backgroundType : {-1, 1}) {
        LoadPattern(1);
        engineJob().backgroundType = backgroundType;
        instrumentSettings().chebyshevStart = 10.0f;
        instrumentSettings().chebyshevEnd = 50.0f;
        const float twoTheta = reflectionList().reflectionData[CENTRE - 1][REFLECTION_POSITION];
        patternArrays().yObs[POINT - 1] = 500.0f;
        const double yCalc = CalculatedAt(twoTheta);
        double obs = 0.0, profile = 0.0;
        for (int r = WINDOW_FIRST; r <= WINDOW_LAST; ++r) {
            obs += reflectionList().reflectionObsSum[r - 1];
            profile += reflectionList().reflectionProfileSum[r - 1] * reflectionList().reflectionFSquared[r - 1];
        }
        EXPECT_NEAR(profile, yCalc, 1e-4 * yCalc);
        const double expected = backgroundType < 1 ? 500.0 * yCalc / (yCalc + 50.0) : 500.0 - 50.0;
        EXPECT_NEAR(obs, expected, 1e-4 * expected) << backgroundType;
    }
}

TEST(PointProfile, SharedCodesTakeEachSlotsOwnFactor) {
    // Slots of different kinds on one code: each slot's term meets its own
    // logarithmic derivative of the profile, so the derivative of the shared
    // parameter is the sum of theirs, each with its own multiplier. The terms
    // of the two sides can nearly cancel, so the width steps are small.
    const Parameter W = PhaseParameter("W", PHASE_U + 2, 2e-4f);
    const Parameter U = PhaseParameter("U", PHASE_U, 2e-4f);
    const Parameter eta = PhaseParameter("eta 0", PHASE_SHAPE_FIRST, 1e-2f);
    const Parameter rightW = PhaseParameter("right W", PHASE_RIGHT_U + 2, 2e-4f);
    const Parameter rightEta = PhaseParameter("right eta 0", PHASE_RIGHT_SHAPE_FIRST, 1e-2f);
    const Parameter zero = GlobalParameter("zero point", GLOBAL_ZERO_POINT, 1e-3f);
    const Parameter scale = PhaseParameter("scale", PHASE_SCALE, 1e-3f);
    const Parameter x = AtomParameter("x", 0, ATOM_X, 1e-3f);
    const Parameter size = PhaseParameter("size", PHASE_SIZE, 1e-5f);
    // Left and right widths and mixings of the split profile, as a user ties
    // them to make it symmetric, and with unequal multipliers.
    CheckAgainstDifferences(6, {Sharing(W, 1.0f, {rightW}), Sharing(eta, 1.0f, {rightEta})});
    CheckAgainstDifferences(6, {Sharing(W, 1.0f, {Sharing(rightW, 0.5f, {})}),
                                Sharing(eta, -1.0f, {Sharing(rightEta, 2.0f, {})}), Sharing(size, 1.0f, {U})});
    // Width with position, intensity with mixing, an atom with a width.
    CheckAgainstDifferences(1, {Sharing(W, 1.0f, {Sharing(zero, 0.5f, {})}), Sharing(scale, 1.0f, {eta}),
                                Sharing(x, -1.0f, {U})});
}

TEST(PointProfile, IllegalProfileFunctionStopsThePoint) {
    LoadPattern(1);
    engineJob().profileFunction = 12;
    refinementStatistics().firstReflection = 1;
    refinementStatistics().lastReflection = 2;
    refinementStatistics().currentTwoTheta = 20.0f;
    int error = 0;
    ComputePointProfile(POINT, error);
    EXPECT_EQ(error, 1);
}

}  // namespace
}  // namespace korvane::engine

