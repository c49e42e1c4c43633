// Normal equations from blocks of points: the derivative rows of up to
// BLOCK_POINTS consecutive pattern points wait together and enter the upper
// triangle of normalMatrix as one rank-k update over the codes their rows
// touch (rank_update.hpp). Single precision throughout.
#pragma once

namespace korvane::engine {

constexpr int BLOCK_POINTS = 64;

// The derivative row of the next point: n entries ([code - 1]), cleared.
float* StartPointRow(int n);

// The row from StartPointRow is complete: its outer product with itself
// times weight joins the normal matrix, at once or, while a PointBlocks
// object lives, with its block.
void FinishPointRow(float weight);

// While an object of this kind lives, rows are gathered into blocks: a full
// block enters the matrix, and the rows still waiting when it ends. The
// cycle driver holds one over its pass through the points.
class PointBlocks {
public:
    PointBlocks();
    ~PointBlocks();
    PointBlocks(const PointBlocks&) = delete;
    PointBlocks& operator=(const PointBlocks&) = delete;
};

}  // namespace korvane::engine
