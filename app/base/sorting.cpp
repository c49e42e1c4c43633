#include "app/base/sorting.hpp"

#include <cstdlib>
#include <utility>

namespace korvane {

void SortMatrixRows(std::span<float> a, int m, int n, int key) {
    const int column = std::abs(key) - 1;
    if (m < 2 || n < 1 || column < 0 || column >= n || a.size() < size_t(m) * size_t(n)) return;
    const bool descending = key < 0;
    auto at = [&](int row, int col) -> float& { return a[size_t(col) * size_t(m) + size_t(row)]; };
    auto outOfOrder = [&](int lo, int hi) {
        return descending ? at(lo, column) < at(hi, column) : at(lo, column) > at(hi, column);
    };
    for (int gap = m / 2; gap >= 1; gap /= 2) {
        for (int i = 0; i + gap < m; ++i) {
            for (int j = i; j >= 0 && outOfOrder(j, j + gap); j -= gap)
                for (int col = 0; col < n; ++col) std::swap(at(j, col), at(j + gap, col));
        }
    }
}

}  // namespace korvane
