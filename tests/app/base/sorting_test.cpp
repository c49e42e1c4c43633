#include <gtest/gtest.h>

#include <vector>

#include "app/base/sorting.hpp"

using namespace korvane;

namespace {

// The transpose of an m-row, n-column matrix stored column by column.
std::vector<float> Transpose(const std::vector<float>& a, int m, int n) {
    std::vector<float> t(a.size());
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) t[size_t(i) * size_t(n) + size_t(j)] = a[size_t(j) * size_t(m) + size_t(i)];
    return t;
}

}  // namespace

// Every member of the Shell sort family against orders worked by hand through
// the gap sequence: the sign of the count or key sets the direction, pairs
// follow a or b, matrix columns move whole, equal keys are never exchanged
// (which with gaps above 1 can still reverse them), and counts or keys that do
// not fit the arrays leave them alone.
TEST(ShellSort, OrdersRecordsByTheSignRule) {
    struct ValueCase {
        std::vector<float> a;
        int n;
        std::vector<float> expected;
    } values[] = {
        {{3, 1, 2, 5, 4}, 5, {1, 2, 3, 4, 5}},
        {{3, 1, 2, 5, 4}, -3, {3, 2, 1, 5, 4}},   // the first three, descending
        {{9, -2, 7, 7, 0, 8, -5, 1}, -8, {9, 8, 7, 7, 1, 0, -2, -5}},
        {{4}, 1, {4}},
        {{2, 1}, 3, {2, 1}},                      // more than the array holds
    };
    for (const auto& c : values) {
        SCOPED_TRACE(testing::Message() << "values, n = " << c.n);
        std::vector<float> reals = c.a;
        ShellSortReal(reals, c.n);
        EXPECT_EQ(reals, c.expected);
        std::vector<int> integers(c.a.begin(), c.a.end());
        ShellSortInteger(integers, c.n);
        EXPECT_EQ(integers, std::vector<int>(c.expected.begin(), c.expected.end()));
    }

    struct PairCase {
        std::vector<float> a, b;
        int n, key;
        std::vector<float> ea, eb;
    } pairs[] = {
        // by a; the gap-2 exchange carries (1, 10) past the equal (1, 20)
        {{1, 1, 0, 5}, {10, 20, 30, 40}, 4, 0, {0, 1, 1, 5}, {30, 20, 10, 40}},
        {{1, 1, 2, 2}, {9, 8, 7, 6}, 4, -1, {2, 2, 1, 1}, {7, 6, 9, 8}},
        {{1, 1, 2, 2}, {9, 8, 7, 6}, 4, 1, {1, 1, 2, 2}, {9, 8, 7, 6}},   // already in order
        // by b
        {{1, 2, 3, 4, 5}, {50, 10, 40, 20, 30}, 5, 2, {2, 4, 5, 3, 1}, {10, 20, 30, 40, 50}},
        {{1, 2, 3}, {5, 9, 7}, 3, -7, {2, 3, 1}, {9, 7, 5}},
        {{2, 1}, {1, 2}, 3, 1, {2, 1}, {1, 2}},   // more than the arrays hold
    };
    for (const auto& c : pairs) {
        SCOPED_TRACE(testing::Message() << "pairs, key = " << c.key);
        std::vector<float> a = c.a, b = c.b;
        ShellSortRealPair(a, b, c.n, c.key);
        EXPECT_EQ(a, c.ea);
        EXPECT_EQ(b, c.eb);
        std::vector<double> da(c.a.begin(), c.a.end()), db(c.b.begin(), c.b.end());
        ShellSortDoublePair(da, db, c.n, c.key);
        EXPECT_EQ(da, std::vector<double>(c.ea.begin(), c.ea.end()));
        EXPECT_EQ(db, std::vector<double>(c.eb.begin(), c.eb.end()));
    }

    // Three rows, four columns; row 3 labels the columns 1 to 4. Sorting the
    // rows of the transpose by the same key must give the transposed result.
    const std::vector<float> matrix{3, 7, 1, /**/ 1, 5, 2, /**/ 2, 7, 3, /**/ 0, 9, 4};
    struct MatrixCase {
        int key;
        std::vector<float> expected;
    } matrices[] = {
        {1, {0, 9, 4, /**/ 1, 5, 2, /**/ 2, 7, 3, /**/ 3, 7, 1}},
        {-2, {0, 9, 4, /**/ 3, 7, 1, /**/ 2, 7, 3, /**/ 1, 5, 2}},   // columns 1 and 3 tie
        {0, matrix},                                                 // no such row
        {4, matrix},
    };
    for (const auto& c : matrices) {
        SCOPED_TRACE(testing::Message() << "matrix, key = " << c.key);
        std::vector<float> columns = matrix;
        SortMatrixColumns(columns, 3, 4, c.key);
        EXPECT_EQ(columns, c.expected);
        std::vector<float> rows = Transpose(matrix, 3, 4);
        SortMatrixRows(rows, 4, 3, c.key);
        EXPECT_EQ(rows, Transpose(c.expected, 3, 4));
    }
}

TEST(SortMatrixRows, OrdersWholeRowsByOneColumn) {
    // Three rows of two columns, stored column by column.
    std::vector<float> a{1, 2, 3, /* column 2 */ 20, 30, 10};
    SortMatrixRows(a, 3, 2, -2);
    EXPECT_EQ(a, (std::vector<float>{2, 1, 3, 30, 20, 10}));
    SortMatrixRows(a, 3, 2, 1);
    EXPECT_EQ(a, (std::vector<float>{1, 2, 3, 20, 30, 10}));

    // Excluded regions: from/to pairs, unordered, more rows than one gap.
    std::vector<float> regions{80, 10, 55, 5, 30, 85, 12, 60, 6, 35};
    SortMatrixRows(regions, 5, 2, 1);
    EXPECT_EQ(regions, (std::vector<float>{5, 10, 30, 55, 80, 6, 12, 35, 60, 85}));

    std::vector<float> single{4, 5};
    SortMatrixRows(single, 1, 2, 1);
    EXPECT_EQ(single, (std::vector<float>{4, 5}));
}
