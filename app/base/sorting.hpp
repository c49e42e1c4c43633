// Shell sort of the rows of a column-major matrix by one of its columns, as
// the excluded regions of a pattern are put in order.
#pragma once
#include <span>

namespace korvane {

// a holds an m-row, n-column matrix column by column (element (i, j) at
// j*m + i, counting from 0). The rows move whole, ordered by their value in
// column abs(key) (counting from 1): ascending for key >= 0, descending for a
// negative key. Equal keys are never exchanged.
void SortMatrixRows(std::span<float> a, int m, int n, int key);

}  // namespace korvane
