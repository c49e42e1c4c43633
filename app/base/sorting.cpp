#include "app/base/sorting.hpp"

#include <cstdlib>
#include <utility>

namespace korvane {
namespace {

// Shell sort of count records through two callables: key(r) gives the sort
// value of record r (from 0) and exchange(r, s) swaps two records whole. The
// gaps are count/2, count/4, ..., 1; a record moves down its gap chain while
// it compares greater (descending: smaller) than the record one gap above.
template <class Key, class Exchange>
void ShellSort(int count, bool descending, Key key, Exchange exchange) {
    auto outOfOrder = [&](int lo, int hi) { return descending ? key(lo) < key(hi) : key(lo) > key(hi); };
    for (int gap = count / 2; gap >= 1; gap /= 2) {
        for (int i = 0; i + gap < count; ++i)
            for (int j = i; j >= 0 && outOfOrder(j, j + gap); j -= gap) exchange(j, j + gap);
    }
}

template <class T>
void SortValues(std::span<T> a, int n) {
    const int count = std::abs(n);
    if (size_t(count) > a.size()) return;
    ShellSort(count, n < 0, [&](int r) { return a[r]; }, [&](int r, int s) { std::swap(a[r], a[s]); });
}

template <class T>
void SortPairs(std::span<T> a, std::span<T> b, int n, int key) {
    if (n < 2 || size_t(n) > a.size() || size_t(n) > b.size()) return;
    const std::span<T> keys = std::abs(key) < 2 ? a : b;
    ShellSort(n, key < 0, [&](int r) { return keys[r]; }, [&](int r, int s) {
        std::swap(a[r], a[s]);
        std::swap(b[r], b[s]);
    });
}

bool FitsMatrix(std::span<float> a, int m, int n) {
    return m >= 1 && n >= 1 && a.size() >= size_t(m) * size_t(n);
}

// Element (i, j), counting from 0, of an m-row matrix stored column by column.
float& Element(std::span<float> a, int m, int i, int j) { return a[size_t(j) * size_t(m) + size_t(i)]; }

}  // namespace

void ShellSortReal(std::span<float> a, int n) { SortValues(a, n); }

void ShellSortInteger(std::span<int> a, int n) { SortValues(a, n); }

void ShellSortRealPair(std::span<float> a, std::span<float> b, int n, int key) { SortPairs(a, b, n, key); }

void ShellSortDoublePair(std::span<double> a, std::span<double> b, int n, int key) {
    SortPairs(a, b, n, key);
}

void SortMatrixColumns(std::span<float> a, int m, int n, int key) {
    const int row = std::abs(key) - 1;
    if (!FitsMatrix(a, m, n) || row < 0 || row >= m) return;
    ShellSort(n, key < 0, [&](int col) { return Element(a, m, row, col); }, [&](int c, int d) {
        for (int i = 0; i < m; ++i) std::swap(Element(a, m, i, c), Element(a, m, i, d));
    });
}

void SortMatrixRows(std::span<float> a, int m, int n, int key) {
    const int column = std::abs(key) - 1;
    if (!FitsMatrix(a, m, n) || column < 0 || column >= n) return;
    ShellSort(m, key < 0, [&](int row) { return Element(a, m, row, column); }, [&](int r, int s) {
        for (int j = 0; j < n; ++j) std::swap(Element(a, m, r, j), Element(a, m, s, j));
    });
}

}  // namespace korvane
