#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Reciprocal metric coefficients and d* against gemmi's reciprocal metric
// tensor and 1/d^2 for cubic, hexagonal, triclinic and monoclinic cells; a
// form that is not positive gives 0.
TEST(CellGeometry, ReciprocalMetricAgreesWithReference) {
    std::ifstream in(test::DataFile("reciprocal_metric_cases.txt"));
    std::array<float, 6> cell{}, g{}, expected{};
    std::string word;
    int cells = 0;
    while (in >> word) {
        if (word == "#") {
            std::getline(in, word);
        } else if (word == "cell") {
            for (float& v : cell) in >> v;
            ++cells;
        } else if (word == "metric") {
            for (float& v : expected) in >> v;
            ComputeReciprocalMetric(cell, g);
            const float scale = std::max({expected[0], expected[1], expected[2]});
            for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], expected[i], 2e-6f * scale) << "cell " << cells << " g" << i + 1;
        } else if (word == "dstar") {
            int h = 0, k = 0, l = 0;
            float dStar = 0;
            in >> h >> k >> l >> dStar;
            EXPECT_NEAR(ComputeDStar(g, h, k, l), dStar, 2e-6f * dStar) << "cell " << cells << ": " << h << k << l;
        }
    }
    EXPECT_EQ(cells, 4);
    const std::array<float, 6> saddle{1, 1, 1, -5, 0, 0};   // 1 + 1 - 5 for (1, 1, 0)
    EXPECT_EQ(ComputeDStar(saddle, 1, 1, 0), 0.0f);
    EXPECT_EQ(ComputeDStar(saddle, 1, 0, 0), 1.0f);
}

// Positions (from 1) in ascending and descending tables, including ties,
// values beyond both ends, tables whose length is not a power of two (where
// the bisection's last step can pass the end) and a table of one value.
TEST(CellGeometry, FindNearestIndexInOrderedTables) {
    const std::vector<float> up4{1, 2, 3, 4}, down4{4, 3, 2, 1}, up5{1, 2, 3, 4, 5}, down5{50, 40, 30, 20, 10};
    const std::vector<float> one{5};
    struct Case {
        const std::vector<float>& table;
        int n;
        float x;
        int expected;
    } cases[] = {
        {up4, 4, 2.6f, 3}, {up4, 4, 2.5f, 3}, {up4, 4, 0.0f, 1}, {up4, 4, 9.0f, 4},
        {down4, 4, 2.6f, 2}, {down4, 4, 9.0f, 1}, {down4, 4, -3.0f, 4},
        {up5, 5, 100.0f, 5}, {up5, 5, 4.9f, 5}, {up5, 5, -1.0f, 1}, {up5, 5, 3.4f, 3},
        {down5, 5, 100.0f, 1}, {down5, 5, -100.0f, 5}, {down5, 5, 33.0f, 3}, {down5, 5, 36.0f, 2},
        {one, 1, -100.0f, 1}, {one, 1, 100.0f, 1},
        {up4, 3, 9.0f, 3},    // only the first n entries count
        {up4, 5, 2.0f, 0},    // more entries than the table holds
        {up4, 0, 2.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x = " << c.x << " in " << c.n << " entries from " << c.table[0]);
        EXPECT_EQ(FindNearestIndex(c.x, c.table, c.n), c.expected);
    }
}
