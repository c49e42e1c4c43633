#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "crystal/absorption.hpp"
#include "crystal/elements.hpp"
#include "kit/headless.hpp"

using namespace korvane;
using namespace korvane::crystal;

namespace {

std::string Reference(const char* name) { return std::string(KORVANE_TEST_DATA) + "/../reference/" + name; }

int GridIndex(const auto& grid, float value) {
    for (int i = 0; i < int(grid.size()); ++i)
        if (std::fabs(grid[i] - value) < 1e-4f) return i;
    return -1;
}

// The rows printed with the program (mu*R 0, 0.1, 1, 2, 5, 10, 20 at theta 0, 5,
// 10, 20, 30, 45, 60, 75, 90) are kept as printed.
bool Printed(float muR, float theta) {
    const float rows[] = {0.0f, 0.1f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f};
    const float angles[] = {0, 5, 10, 20, 30, 45, 60, 75, 90};
    bool row = false, angle = false;
    for (float r : rows) row |= std::fabs(r - muR) < 1e-4f;
    for (float a : angles) angle |= a == theta;
    return row && angle;
}

}  // namespace

// The grid agrees with an independent integration over the cross-section to
// three significant figures; the printed rows lie within 2 % of it.
TEST(CylinderAbsorption, GridAgreesWithTheIntegral) {
    const ElementTables& t = elementTables();
    std::ifstream in(Reference("absorption_check.txt"));
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line[0] == '#') continue;
        std::istringstream fields(line);
        float muR, theta;
        double exact;
        fields >> muR >> theta >> exact;
        int m = GridIndex(t.muRGrid, muR), a = GridIndex(t.thetaGrid, theta);
        ASSERT_GE(m, 0);
        ASSERT_GE(a, 0);
        double table = t.absorptionFactor[a][m];
        double unit = std::pow(10.0, std::floor(std::log10(exact)) - 2);   // the third figure
        if (Printed(muR, theta))
            EXPECT_NEAR(table, exact, 0.02 * exact) << muR << " " << theta;
        else
            EXPECT_NEAR(table, exact, 0.5 * unit + 1e-6 * exact) << muR << " " << theta;
        ++checked;
    }
    EXPECT_EQ(checked, 18 * 19);
    for (int a = 0; a < ABSORPTION_THETA_POINTS; ++a) EXPECT_EQ(t.absorptionFactor[a][0], 1.0f);
}

// The 901 factors follow the quadratic in mu*R and the natural spline in theta
// (reference computed from the committed grid with scipy).
TEST(CylinderAbsorption, FactorsFollowTheInterpolation) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    std::ifstream in(Reference("absorption_factors.txt"));
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line[0] == '#') continue;
        std::istringstream fields(line);
        float muR;
        fields >> muR;
        std::array<float, ABSORPTION_ANGLES> factors{};
        kit.boxes.clear();
        ComputeCylinderAbsorption(muR, factors);
        for (int k = 0; k < ABSORPTION_ANGLES; ++k) {
            double expected;
            fields >> expected;
            ASSERT_NEAR(factors[k], expected, 2e-5 * expected) << "muR " << muR << " angle " << k;
        }
        if (muR > 20) {
            ASSERT_EQ(kit.boxes.size(), 1u);
            EXPECT_EQ(kit.boxes[0].title, "Warning");
            EXPECT_EQ(kit.boxes[0].text, "mu*R above tabulated values");
        } else {
            EXPECT_TRUE(kit.boxes.empty());
        }
        ++checked;
    }
    EXPECT_EQ(checked, 4);
}

TEST(CylinderAbsorption, GridValuesAndEnds) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    const ElementTables& t = elementTables();
    std::array<float, ABSORPTION_ANGLES> factors{};
    ComputeCylinderAbsorption(0.0f, factors);
    for (float f : factors) ASSERT_EQ(f, 1.0f);
    // On a grid value the spline passes through that row at the 19 angles.
    for (float muR : {1.0f, 0.1f, 20.0f, 8.0f}) {
        int m = GridIndex(t.muRGrid, muR);
        ComputeCylinderAbsorption(muR, factors);
        for (int a = 0; a < ABSORPTION_THETA_POINTS; ++a)
            EXPECT_NEAR(1.0f / factors[50 * a], t.absorptionFactor[a][m], 2e-5f * t.absorptionFactor[a][m])
                << muR << " " << a;
    }
    EXPECT_TRUE(kit.boxes.empty());
    ComputeCylinderAbsorption(-0.05f, factors);   // no lower check: the first three rows
    EXPECT_GT(factors[0], 1.0f);
}
