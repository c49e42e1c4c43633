// Blocks of point rows for the normal matrix; see point_blocks.hpp.
#include "engine/point_blocks.hpp"

#include <algorithm>
#include <array>

#include "engine/engine_state.hpp"
#include "engine/rank_update.hpp"

namespace korvane::engine {
namespace {

// Room for the packed rows: MAX_REFINED_PARAMETERS rounded up to PANEL_WIDTH.
constexpr int PACKED_WIDTH = (MAX_REFINED_PARAMETERS + PANEL_WIDTH - 1) / PANEL_WIDTH * PANEL_WIDTH;

struct Block {
    bool gathering = false;
    int n = 0;
    int count = 0;                                              // complete rows
    std::array<std::array<float, MAX_REFINED_PARAMETERS>, BLOCK_POINTS> rows{};   // [point][code - 1]
    std::array<float, BLOCK_POINTS> weight{};
    // 1 where some row is not 0 at the code (int, not bool, so that marking vectorises)
    std::array<int, MAX_REFINED_PARAMETERS> touched{};
    std::array<int, MAX_REFINED_PARAMETERS> codes{};            // the touched codes - 1, ascending
    // The rows packed over the touched codes, ld = m rounded up to PANEL_WIDTH:
    // weighted (H) and plain (D), [point][column].
    std::array<float, BLOCK_POINTS * PACKED_WIDTH> H{}, D{};
};

// The matrix rows lie one after the other, 2 MAX_REFINED_PARAMETERS floats apart.
using MatrixRow = std::array<float, 2 * MAX_REFINED_PARAMETERS>;
static_assert(sizeof(MatrixRow) == 2 * MAX_REFINED_PARAMETERS * sizeof(float));

Block& block() {
    static Block b;
    return b;
}

// The waiting rows enter the upper triangle of normalMatrix.
void AddWaitingRows() {
    Block& b = block();
    int m = 0;
    for (int k = 0; k < b.n; ++k)
        if (b.touched[k])
            b.codes[m++] = k;
    const int ld = (m + PANEL_WIDTH - 1) / PANEL_WIDTH * PANEL_WIDTH;
    const bool everyCode = m > 0 && b.codes[m - 1] == m - 1;   // codes 0..m-1: copies of the rows
    for (int t = 0; t < b.count; ++t) {
        float* __restrict h = &b.H[t * ld];
        float* __restrict d = &b.D[t * ld];
        const float* row = b.rows[t].data();
        if (everyCode)
            std::copy(row, row + m, d);
        else
            for (int j = 0; j < m; ++j)
                d[j] = row[b.codes[j]];
        for (int j = 0; j < m; ++j)
            h[j] = d[j] * b.weight[t];
        std::fill(h + m, h + ld, 0.0f);
        std::fill(d + m, d + ld, 0.0f);
    }
    if (m > 0 && b.count > 0)
        AddUpperRankUpdate(b.H.data(), b.D.data(), b.count, ld, b.codes.data(), m,
                           normalEquations().normalMatrix[0].data(), 2 * MAX_REFINED_PARAMETERS);
    std::fill(b.touched.begin(), b.touched.begin() + b.n, 0);
    b.count = 0;
}

}  // namespace

float* StartPointRow(int n) {
    Block& b = block();
    n = std::clamp(n, 0, MAX_REFINED_PARAMETERS);
    if (b.count > 0 && n != b.n)
        AddWaitingRows();
    b.n = n;
    float* row = b.rows[b.count].data();
    std::fill(row, row + n, 0.0f);
    return row;
}

void FinishPointRow(float weight) {
    Block& b = block();
    const float* row = b.rows[b.count].data();
    for (int k = 0; k < b.n; ++k)
        b.touched[k] |= row[k] != 0.0f;
    b.weight[b.count] = weight;
    ++b.count;
    if (!b.gathering || b.count == BLOCK_POINTS)
        AddWaitingRows();
}

PointBlocks::PointBlocks() { block().gathering = true; }

PointBlocks::~PointBlocks() {
    AddWaitingRows();
    block().gathering = false;
}

}  // namespace korvane::engine
