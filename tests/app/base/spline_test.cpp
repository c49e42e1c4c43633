/*
 * Checks PrepareSpline and EvaluateSpline against reference values read from spline_cases.txt. For
 * each case, PrepareSpline fills the second derivatives from the knots and end slopes, and
 * EvaluateSpline then interpolates at the sample points, so PrepareSpline must run first. An end
 * slope above 9.9e29 makes that end natural, with a zero second derivative there.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "app/base/spline.hpp"
#include "test_support.hpp"

using namespace korvane;

namespace {

struct SplineCase {
    std::string name;
    float yp1 = 0, ypn = 0;
    std::vector<float> x, y, xs, ys;
};

std::vector<SplineCase> LoadSplineCases() {
    std::ifstream in(test::DataFile("spline_cases.txt"));
    std::vector<SplineCase> cases;
    std::string word;
    while (in >> word) {
        // A leading "#" word marks a comment line, whose rest is skipped. Any other word opens a
        // case and is read but not kept.
        if (word == "#") { std::getline(in, word); continue; }
        SplineCase c;
        int count = 0;
        in >> c.name >> c.yp1 >> c.ypn >> word >> count;
        for (int i = 0; i < count; ++i) { c.x.emplace_back(); c.y.emplace_back(); in >> c.x.back() >> c.y.back(); }
        in >> word >> count;
        for (int i = 0; i < count; ++i) { c.xs.emplace_back(); c.ys.emplace_back(); in >> c.xs.back() >> c.ys.back(); }
        cases.push_back(c);
    }
    return cases;
}

}  // namespace

// Values of an independent cubic spline (natural and clamped ends), at the
// knots, between them and beyond both ends.
TEST(Spline, AgreesWithReferenceSpline) {
    auto cases = LoadSplineCases();
    ASSERT_EQ(cases.size(), 3u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The -99 fill makes any entry PrepareSpline leaves unwritten stand out.
        std::vector<float> y2(c.x.size(), -99.0f), ys(c.xs.size());
        PrepareSpline(c.x, c.y, c.yp1, c.ypn, y2);
        EvaluateSpline(c.x, c.y, y2, c.xs, ys);
        for (size_t k = 0; k < ys.size(); ++k)
            EXPECT_NEAR(ys[k], c.ys[k], 2e-5f * (1.0f + std::abs(c.ys[k]))) << "at x = " << c.xs[k];
        if (c.yp1 > 9.9e29f) {
            EXPECT_EQ(y2.front(), 0.0f);
            EXPECT_NEAR(y2.back(), 0.0f, 1e-6f);
        }
    }
}

// 9.9e29 is still a slope: only values above it make the end natural.
TEST(Spline, SlopeOfExactly9p9e29IsClamped) {
    std::vector<float> x{0, 1, 2}, y{0, 1, 0}, y2(3);
    PrepareSpline(x, y, 9.9e29f, 1.0e30f, y2);
    EXPECT_NE(y2[0], 0.0f);
    EXPECT_EQ(y2[2], 0.0f);
}
