// The Shell sort family: reals, integers, pairs of arrays, and the columns or
// rows of a column-major matrix, all sorted in place by one shared method.
#pragma once
#include <span>

namespace korvane {

// The direction of every member comes from the sign of its count or key:
// ascending for a value >= 0, descending for a negative one. Equal keys are
// never exchanged (which does not make the sort stable). Counts and keys are
// checked against the arrays; a call that does not fit them changes nothing.

// Sorts the first abs(n) values of a.
void ShellSortReal(std::span<float> a, int n);
void ShellSortInteger(std::span<int> a, int n);

// Sorts the n pairs (a[i], b[i]), moved together, by a when abs(key) < 2 and
// by b otherwise.
void ShellSortRealPair(std::span<float> a, std::span<float> b, int n, int key);
void ShellSortDoublePair(std::span<double> a, std::span<double> b, int n, int key);

// a holds an m-row, n-column matrix column by column (element (i, j) at
// j*m + i, counting from 0). SortMatrixColumns moves the columns whole,
// ordered by their value in row abs(key); SortMatrixRows moves the rows whole,
// ordered by their value in column abs(key). Rows and columns of the key
// count from 1.
void SortMatrixColumns(std::span<float> a, int m, int n, int key);
void SortMatrixRows(std::span<float> a, int m, int n, int key);

}  // namespace korvane
