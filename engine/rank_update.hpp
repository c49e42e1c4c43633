// The vectorised kernel of the normal matrix: a rank-k update of its upper
// triangle from a block of derivative rows, in single precision.
#pragma once

namespace korvane::engine {

// The packed rows of a block are padded with zeros to a multiple of this
// many entries (the columns of one tile).
constexpr int PANEL_WIDTH = 32;

// Adds, for every pair a <= b < m of the block's columns,
//     sum over t < count of H[t][a] D[t][b]
// to matrix[codes[a]][codes[b]]: the upper triangle of the normal matrix
// over the codes the block touches. H and D hold count rows of ld floats
// each, point after point (row t at H + t ld), ld a multiple of PANEL_WIDTH
// and the entries m..ld-1 of every row 0; H holds the weighted derivative
// rows, D the plain ones. codes (0-based, ascending) name the matrix row
// and column of each block column; matrix row r starts at matrix + r stride.
void AddUpperRankUpdate(const float* H, const float* D, int count, int ld, const int* codes, int m,
                        float* matrix, int stride);

}  // namespace korvane::engine
