// The rank-k update of the normal matrix; see rank_update.hpp.
//
// The block's product is worked out in tiles of TILE_ROWS x TILE_WIDTH
// entries: the tile stays in registers while the block's rows stream past,
// then it is added to the matrix once.
#include "engine/rank_update.hpp"

#include <algorithm>
#include <cstring>

namespace korvane::engine {
namespace {

// The widest vector of the build's target (the Release build is tuned for
// the processor it is built on): sixteen floats with AVX-512, eight with
// AVX, else four. A tile is two vectors wide; its sums take half the vector
// registers (32 with AVX-512, else 16), so that they and one step's loads
// stay in registers.
#if defined(__AVX512F__)
constexpr int LANES = 16;
constexpr int TILE_SUMS = 16;
#elif defined(__AVX__)
constexpr int LANES = 8;
constexpr int TILE_SUMS = 8;
#else
constexpr int LANES = 4;
constexpr int TILE_SUMS = 8;
#endif
using Vector = float __attribute__((vector_size(LANES * sizeof(float))));
constexpr int TILE_VECTORS = 2;
constexpr int TILE_WIDTH = TILE_VECTORS * LANES;
constexpr int TILE_ROWS = TILE_SUMS / TILE_VECTORS;
// Tiles then cover the padded rows exactly and their rows stay within them.
static_assert(PANEL_WIDTH % TILE_WIDTH == 0 && PANEL_WIDTH % TILE_ROWS == 0);

Vector Load(const float* p) {
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store(float* p, Vector v) { std::memcpy(p, &v, sizeof v); }

// Every lane x (written so, not as a sum with 0: an addition the compiler
// must keep once multiply-adds are not fused).
Vector Broadcast(float x) {
    Vector v;
    for (int l = 0; l < LANES; ++l)
        v[l] = x;
    return v;
}

struct Tile {
    Vector sum[TILE_ROWS][TILE_VECTORS];
};

// The tile of block rows a0.. and block columns b0..: sum over t of H[t][a] D[t][b].
Tile TileProduct(const float* H, const float* D, int count, int ld, int a0, int b0) {
    Tile tile{};
    for (int t = 0; t < count; ++t) {
        const float* d = D + t * ld + b0;
        const float* h = H + t * ld + a0;
        Vector columns[TILE_VECTORS];
        for (int v = 0; v < TILE_VECTORS; ++v)
            columns[v] = Load(d + v * LANES);
        for (int i = 0; i < TILE_ROWS; ++i) {
            const Vector row = Broadcast(h[i]);
            for (int v = 0; v < TILE_VECTORS; ++v)
                tile.sum[i][v] += row * columns[v];
        }
    }
    return tile;
}

// Adds the tile's entries on or above the diagonal to the matrix. Columns
// whose codes follow each other without gap, all right of the row, are
// added as whole vectors.
void AddTile(const Tile& tile, int a0, int b0, const int* codes, int m, float* matrix, int stride) {
    const bool consecutive = b0 + TILE_WIDTH <= m && codes[b0 + TILE_WIDTH - 1] - codes[b0] == TILE_WIDTH - 1;
    for (int i = 0; i < TILE_ROWS && a0 + i < m; ++i) {
        const int a = a0 + i;
        float* row = matrix + static_cast<long>(codes[a]) * stride;
        if (consecutive && a <= b0) {
            float* target = row + codes[b0];
            for (int v = 0; v < TILE_VECTORS; ++v)
                Store(target + v * LANES, Load(target + v * LANES) + tile.sum[i][v]);
            continue;
        }
        float values[TILE_WIDTH];
        for (int v = 0; v < TILE_VECTORS; ++v)
            Store(values + v * LANES, tile.sum[i][v]);
        for (int j = std::max(a - b0, 0); j < TILE_WIDTH && b0 + j < m; ++j)
            row[codes[b0 + j]] += values[j];
    }
}

}  // namespace

void AddUpperRankUpdate(const float* H, const float* D, int count, int ld, const int* codes, int m,
                        float* matrix, int stride) {
    for (int b0 = 0; b0 < m; b0 += TILE_WIDTH)
        for (int a0 = 0; a0 < m && a0 < b0 + TILE_WIDTH; a0 += TILE_ROWS)
            AddTile(TileProduct(H, D, count, ld, a0, b0), a0, b0, codes, m, matrix, stride);
}

}  // namespace korvane::engine
