// Tests of the structure factors: |F|^2 against cctbx's direct summation for
// six structures, the phase angle, the orientation factor and width edge
// cases, and every derivative of the ring row against a finite difference.
#include "engine/structure_factor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/engine_state.hpp"
#include "structure_fixture.hpp"

namespace korvane::engine {
namespace {

using testing::LoadStructure;
using testing::PackReflection;

TEST(StructureFactor, SquaredModulusAgreesWithCctbx) {
    for (const char* name : {"NaCl", "Si", "corundum", "quartz", "P21c", "aniso"}) {
        const testing::ReferenceStructure structure = LoadStructure(name);
        ASSERT_FALSE(structure.reflections.empty()) << name;
        double largest = 0.0;
        for (const auto& ref : structure.reflections)
            largest = std::max(largest, ref.fSquared);
        const bool centric = symmetryData().centricFactor[0] == 2;
        for (std::size_t r = 0; r < structure.reflections.size(); ++r) {
            const auto& ref = structure.reflections[r];
            ComputeStructureFactor(static_cast<int>(r) + 1);
            EXPECT_NEAR(reflectionList().reflectionFSquared[r], ref.fSquared, 1e-4 * largest)
                << name << " " << ref.h << " " << ref.k << " " << ref.l;
            const float angle = reflectionList().reflectionPhaseAngle[r];
            EXPECT_GE(angle, 0.0f);
            EXPECT_LE(angle, 6.2831854f);
            if (centric && std::abs(ref.realPart) > 1e-3 * std::sqrt(largest)) {
                // Phase angles of a centrosymmetric structure are 0 or pi, by the sign of A.
                EXPECT_NEAR(angle, ref.realPart > 0 ? 0.0f : 3.1415927f, 1e-5) << name;
            }
        }
    }
}

// 1-based number of reflection (h k l) in the loaded structure.
int Find(const testing::ReferenceStructure& structure, int h, int k, int l) {
    for (std::size_t r = 0; r < structure.reflections.size(); ++r) {
        const auto& ref = structure.reflections[r];
        if (ref.h == h && ref.k == k && ref.l == l)
            return static_cast<int>(r) + 1;
    }
    ADD_FAILURE() << "no reflection " << h << " " << k << " " << l;
    return 1;
}

TEST(StructureFactor, PositionWidthAndOrientationEdgeCases) {
    const int r = Find(LoadStructure("NaCl"), 1, 1, 1);
    const int i = r - 1;
    auto& phase = phaseStructure().phaseValue[0];
    ComputeStructureFactor(r);
    const float plain = reflectionList().reflectionFSquared[i];
    // Bragg angle of the current cell and wavelength: (1 1 1) of a = 5.64.
    const double d = 5.64 / std::sqrt(3.0);
    const double twoTheta = 2.0 * std::asin(1.5406 / (2.0 * d)) * 180.0 / M_PI;
    EXPECT_NEAR(reflectionList().reflectionData[i][REFLECTION_POSITION], twoTheta, 1e-4);
    EXPECT_NEAR(normalEquations().derivativeSlot[RingRow(r)], std::tan(twoTheta * M_PI / 360.0), 1e-6);
    // r1 = r2 = 1: no orientation effect whatever the vectors.
    phaseStructure().orientationVectors[0] = {1, 1, 0, 1, 2, 3};
    ComputeStructureFactor(r);
    EXPECT_FLOAT_EQ(reflectionList().reflectionFSquared[i], plain);
    EXPECT_EQ(reflectionList().reflectionData[i][REFLECTION_ORIENTATION], 1.0f);
    // A negative width radicand gives the width 0.01.
    phase[PHASE_U + 2] = -0.3f;
    ComputeStructureFactor(r);
    EXPECT_FLOAT_EQ(reflectionList().reflectionData[i][REFLECTION_WIDTH], 0.01f);
    // March-Dollase: along the first vector c1 = 1, factor r1^-3; (1 1 1)
    // lies at 54.7 degrees from (0 1 0): c2 = 1/3.
    phaseStructure().orientationVectors[0] = {1, 1, 1, 0, 1, 0};
    phase[PHASE_ORIENTATION_1] = 1.25f;
    phase[PHASE_ORIENTATION_2] = 0.8f;
    ComputeStructureFactor(r);
    const double md2 = std::pow(0.64 / 3.0 + (2.0 / 3.0) / 0.8, -1.5);
    EXPECT_NEAR(reflectionList().reflectionFSquared[i], plain * std::pow(1.25, -3.0) * md2, 1e-5 * plain);
}

TEST(StructureFactor, AnisotropicExponentIsClamped) {
    const int r = Find(LoadStructure("aniso"), 2, 0, 0);
    auto& value = atomTable().atomValue;
    for (int a = 0; a < 3; ++a)
        for (int j = 0; j < 6; ++j)
            value[a][ATOM_BETA_FIRST + j] = 0.0f;
    // One atom; (2 0 0) with a huge beta11 gets exp(-E) = exp(-10) at most
    // (|F|^2 by exp(-20)), and exp(10) with a huge negative one.
    phaseStructure().atomCount[0] = 1;
    ComputeStructureFactor(r);
    const float base = reflectionList().reflectionFSquared[r - 1];
    value[0][ATOM_BETA_FIRST] = 1000.0f;
    ComputeStructureFactor(r);
    EXPECT_NEAR(reflectionList().reflectionFSquared[r - 1], base * std::exp(-20.0f), 1e-4 * base * std::exp(-20.0f));
    value[0][ATOM_BETA_FIRST] = -1000.0f;
    ComputeStructureFactor(r);
    EXPECT_NEAR(reflectionList().reflectionFSquared[r - 1], base * std::exp(20.0f), 1e-4 * base * std::exp(20.0f));
}

// What a parameter's ring entry holds: the change of |F|^2, or |F|^2 times
// the change of the position, the width or the mixing.
enum class Moves { FSquared, Position, Width, Mixing };

struct SlotCase {
    const char* name;
    std::function<float&()> value;
    std::function<int&()> code;
    std::function<float&()> multiplier;
    Moves moves;
    float step;
};

float& Atom(int a, int slot) { return atomTable().atomValue[a][slot]; }
int& AtomCode(int a, int slot) { return atomTable().atomCode[a][slot]; }
float& AtomMultiplier(int a, int slot) { return atomTable().atomCodeword[a][slot]; }
float& Phase(int slot) { return phaseStructure().phaseValue[0][slot]; }
int& PhaseCode(int slot) { return phaseStructure().phaseCode[0][slot]; }
float& PhaseMultiplier(int slot) { return phaseStructure().phaseCodeword[0][slot]; }

SlotCase AtomSlot(const char* name, int a, int slot, float step) {
    return {name, [=]() -> float& { return Atom(a, slot); }, [=]() -> int& { return AtomCode(a, slot); },
            [=]() -> float& { return AtomMultiplier(a, slot); }, Moves::FSquared, step};
}
SlotCase PhaseSlot(const char* name, int slot, Moves moves, float step) {
    return {name, [=]() -> float& { return Phase(slot); }, [=]() -> int& { return PhaseCode(slot); },
            [=]() -> float& { return PhaseMultiplier(slot); }, moves, step};
}

float Quantity(int r, Moves moves) {
    const auto& data = reflectionList().reflectionData[r - 1];
    switch (moves) {
    case Moves::Position: return data[REFLECTION_POSITION];
    case Moves::Width: return data[REFLECTION_WIDTH];
    case Moves::Mixing: return data[REFLECTION_MIXING];
    default: return reflectionList().reflectionFSquared[r - 1];
    }
}

// Gives each case its own code (multiplier 1.5), then compares every ring
// entry with a central difference over the chosen reflections.
void CheckRow(const std::vector<SlotCase>& cases, const std::vector<int>& reflections, const char* what) {
    int code = 0;
    for (const SlotCase& c : cases) {
        c.code() = ++code;
        c.multiplier() = 1.5f;
    }
    engineJob().jobType = 1;
    engineJob().refinedCount = code;
    for (int r : reflections) {
        ComputeStructureFactor(r);
        const auto row = normalEquations().derivativeWork[RingRow(r)];
        const float F2 = reflectionList().reflectionFSquared[r - 1];
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const SlotCase& c = cases[i];
            const float saved = c.value();
            c.value() = saved + c.step;
            ComputeStructureFactor(r);
            const double up = Quantity(r, c.moves);
            c.value() = saved - c.step;
            ComputeStructureFactor(r);
            const double down = Quantity(r, c.moves);
            c.value() = saved;
            double expected = 1.5 * (up - down) / (2.0 * c.step);
            if (c.moves != Moves::FSquared)
                expected *= F2;
            EXPECT_NEAR(row[i], expected, 2e-3 * std::abs(expected) + 1e-4 * F2 + 1e-3)
                << what << ": " << c.name << ", reflection " << r;
        }
    }
}

TEST(StructureFactor, AtomDerivativesAgreeWithFiniteDifferences) {
    // Acentric with anisotropic atoms and f'' (both Friedel terms), and a
    // centrosymmetric structure with a partly occupied site.
    LoadStructure("aniso");
    std::vector<SlotCase> cases;
    for (int a : {0, 2}) {
        cases.push_back(AtomSlot("x", a, ATOM_X, 1e-3f));
        cases.push_back(AtomSlot("y", a, ATOM_Y, 1e-3f));
        cases.push_back(AtomSlot("z", a, ATOM_Z, 1e-3f));
        cases.push_back(AtomSlot("occupancy", a, ATOM_OCCUPANCY, 1e-2f));
    }
    cases.push_back(AtomSlot("B", 2, ATOM_B, 5e-2f));
    const char* betas[] = {"beta11", "beta22", "beta33", "beta12", "beta13", "beta23"};
    for (int j = 0; j < 6; ++j)
        cases.push_back(AtomSlot(betas[j], 1, ATOM_BETA_FIRST + j, 2e-3f));
    CheckRow(cases, {3, 17, 40, 101}, "aniso");

    LoadStructure("P21c");
    CheckRow({AtomSlot("x", 0, ATOM_X, 1e-3f), AtomSlot("z", 1, ATOM_Z, 1e-3f),
              AtomSlot("B", 1, ATOM_B, 5e-2f), AtomSlot("occupancy", 1, ATOM_OCCUPANCY, 1e-2f)},
             {5, 60, 200}, "P21c");
}

TEST(StructureFactor, PhaseAndGlobalDerivativesAgreeWithFiniteDifferences) {
    LoadStructure("quartz");
    Phase(PHASE_OVERALL_B) = 0.4f;
    Phase(PHASE_ORIENTATION_1) = 1.3f;
    Phase(PHASE_ORIENTATION_2) = 0.8f;
    Phase(PHASE_U) = 0.02f;
    Phase(PHASE_U + 1) = -0.01f;
    Phase(PHASE_SHAPE_FIRST + 1) = 0.004f;
    Phase(PHASE_SHAPE_FIRST + 2) = 1e-5f;
    std::vector<SlotCase> cases = {
        PhaseSlot("overall B", PHASE_OVERALL_B, Moves::FSquared, 1e-2f),
        PhaseSlot("orientation 1", PHASE_ORIENTATION_1, Moves::FSquared, 1e-3f),
        PhaseSlot("orientation 2", PHASE_ORIENTATION_2, Moves::FSquared, 1e-3f),
        PhaseSlot("U", PHASE_U, Moves::Width, 1e-3f),
        PhaseSlot("V", PHASE_U + 1, Moves::Width, 1e-3f),
        PhaseSlot("W", PHASE_U + 2, Moves::Width, 1e-3f),
        PhaseSlot("eta 0", PHASE_SHAPE_FIRST, Moves::Mixing, 1e-3f),
        PhaseSlot("eta 1", PHASE_SHAPE_FIRST + 1, Moves::Mixing, 1e-4f),
        PhaseSlot("eta 2", PHASE_SHAPE_FIRST + 2, Moves::Mixing, 1e-6f),
    };
    for (int j = 0; j < 6; ++j)
        cases.push_back(PhaseSlot("cell", PHASE_METRIC_FIRST + j, Moves::Position, 1e-4f));
    CheckRow(cases, {2, 11, 30, 50}, "quartz");

    // The scale's entry is |F|^2 m / scale (the point calculation multiplies
    // by the scale again); the wavelength's entry is |F|^2 m d(pos)/d(lambda).
    phaseStructure().phaseCode[0].fill(0);
    Phase(PHASE_SCALE) = 2.5f;
    PhaseCode(PHASE_SCALE) = 1;
    PhaseMultiplier(PHASE_SCALE) = 1.5f;
    globalParameters().globalCode[GLOBAL_WAVELENGTH] = 2;
    globalParameters().globalCodeword[GLOBAL_WAVELENGTH] = 1.0f;
    engineJob().refinedCount = 2;
    ComputeStructureFactor(11);
    const float F2 = reflectionList().reflectionFSquared[10];
    const auto row = normalEquations().derivativeWork[RingRow(11)];
    EXPECT_FLOAT_EQ(row[0], 1.5f * F2 / 2.5f);
    const float pos = reflectionList().reflectionData[10][REFLECTION_POSITION];
    instrumentSettings().wavelength[0] += 1e-4f;
    ComputeStructureFactor(11);
    const float moved = reflectionList().reflectionData[10][REFLECTION_POSITION];
    EXPECT_NEAR(row[1], F2 * (moved - pos) / 1e-4f, 2e-3 * std::abs(row[1]));
}

TEST(StructureFactor, SizeBroadensTheWidth) {
    // (1 1 1) of NaCl: H = sqrt(W) + size x 57.29578 lambda / cos(theta).
    const int r = Find(LoadStructure("NaCl"), 1, 1, 1);
    const double lambda = instrumentSettings().wavelength[0];
    const double cosTheta = std::cos(std::asin(lambda * std::sqrt(3.0) / (2.0 * 5.64)));
    Phase(PHASE_U) = 0.01f;
    Phase(PHASE_U + 2) = 0.02f;
    Phase(PHASE_SIZE) = 0.003f;
    ComputeStructureFactor(r);
    const double t = std::sqrt(1.0 - cosTheta * cosTheta) / cosTheta;
    const double H = std::sqrt(0.01 * t * t + 0.02) + 0.003 * 57.29578 * lambda / cosTheta;
    EXPECT_NEAR(reflectionList().reflectionData[r - 1][REFLECTION_WIDTH], H, 1e-5);
    // U, V, W and the size against the change of the width.
    CheckRow({PhaseSlot("size", PHASE_SIZE, Moves::Width, 1e-4f), PhaseSlot("U", PHASE_U, Moves::Width, 1e-3f),
              PhaseSlot("V", PHASE_U + 1, Moves::Width, 1e-3f), PhaseSlot("W", PHASE_U + 2, Moves::Width, 1e-3f)},
             {r, 5}, "NaCl");

    // The split profile widens both sides: the size's entry for the right
    // width is a further entry of the row, equal to the left one.
    engineJob().profileFunction = 6;
    Phase(PHASE_RIGHT_U + 2) = 0.05f;
    ComputeStructureFactor(r);
    const float left = normalEquations().derivativeWork[RingRow(r)][0];
    const RingExtras& extras = normalEquations().derivativeExtras[RingRow(r)];
    ASSERT_EQ(extras.count, 1);
    EXPECT_EQ(extras.entries[0].code, 1);
    EXPECT_EQ(extras.entries[0].kind, FACTOR_WIDTH_RIGHT);
    EXPECT_EQ(extras.entries[0].value, left);
    EXPECT_NEAR(reflectionList().reflectionData[r - 1][REFLECTION_WIDTH_RIGHT],
                std::sqrt(0.05) + 0.003 * 57.29578 * lambda / cosTheta, 1e-5);

    // The Voigt profiles' width is the Gaussian component alone.
    for (int profile : {3, 5, 9}) {
        engineJob().profileFunction = profile;
        ComputeStructureFactor(r);
        EXPECT_NEAR(reflectionList().reflectionData[r - 1][REFLECTION_WIDTH], std::sqrt(0.01 * t * t + 0.02), 1e-6);
        EXPECT_EQ(normalEquations().derivativeWork[RingRow(r)][0], 0.0f) << profile;
    }
}

TEST(StructureFactor, StackingFaultShiftsTheFccPositions) {
    const int r = Find(LoadStructure("NaCl"), 1, 1, 1);
    ComputeStructureFactor(r);
    const float bragg = reflectionList().reflectionData[r - 1][REFLECTION_POSITION];
    Phase(PHASE_FAULT_PROBABILITY) = 0.05f;
    CheckRow({PhaseSlot("fault", PHASE_FAULT_PROBABILITY, Moves::Position, 1e-3f)}, {r}, "NaCl");
    ComputeStructureFactor(r);
    const float shift = std::tan(bragg * 0.008726646f) * 15.79441f * 0.25f * 0.05f;
    EXPECT_NEAR(reflectionList().reflectionData[r - 1][REFLECTION_POSITION], bragg + shift, 1e-4);
}

}  // namespace
}  // namespace korvane::engine
