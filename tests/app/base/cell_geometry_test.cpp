#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "app/base/cell_geometry.hpp"
#include "test_support.hpp"

using namespace korvane;

// Volume and reciprocal cell of cubic, hexagonal, monoclinic and triclinic
// cells against an independent crystallographic library.
TEST(CellGeometry, AgreesWithReferenceCells) {
    std::ifstream in(test::DataFile("cell_geometry_cases.txt"));
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::array<float, 6> cell{}, expected{}, reciprocal{};
        float volume = 0;
        std::string bar;
        for (float& v : cell) s >> v;
        s >> bar >> volume >> bar;
        for (float& v : expected) s >> v;
        SCOPED_TRACE(line);
        EXPECT_NEAR(ComputeCellVolume(cell), volume, 2e-6f * volume);
        float inverse = ComputeReciprocalCell(cell, reciprocal);
        EXPECT_NEAR(inverse, 1.0f / volume, 2e-6f / volume);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(reciprocal[i], expected[i], 2e-6f * expected[i]);
        for (int i = 3; i < 6; ++i) EXPECT_NEAR(reciprocal[i], expected[i], 2e-3f);
        ++count;
    }
    EXPECT_EQ(count, 4);
}
