#include "app/base/cell_geometry.hpp"

#include <cmath>

namespace korvane {

float ComputeCellVolume(std::span<const float, 6> cell) {
    float ca = std::cos(cell[3] / DEGREES_PER_RADIAN);
    float cb = std::cos(cell[4] / DEGREES_PER_RADIAN);
    float cg = std::cos(cell[5] / DEGREES_PER_RADIAN);
    float root = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
    return cell[0] * cell[1] * cell[2] * std::sqrt(root);
}

float ComputeReciprocalCell(std::span<const float, 6> cell, std::span<float, 6> reciprocal) {
    float ca = std::cos(cell[3] / DEGREES_PER_RADIAN);
    float cb = std::cos(cell[4] / DEGREES_PER_RADIAN);
    float cg = std::cos(cell[5] / DEGREES_PER_RADIAN);
    float sa = std::sqrt(1.0f - ca * ca);
    float sb = std::sqrt(1.0f - cb * cb);
    float sg = std::sqrt(1.0f - cg * cg);
    float v = ComputeCellVolume(cell);
    reciprocal[0] = cell[1] * cell[2] * sa / v;
    reciprocal[1] = cell[0] * cell[2] * sb / v;
    reciprocal[2] = cell[0] * cell[1] * sg / v;
    reciprocal[3] = std::acos((cb * cg - ca) / (sb * sg)) * DEGREES_PER_RADIAN;
    reciprocal[4] = std::acos((cg * ca - cb) / (sg * sa)) * DEGREES_PER_RADIAN;
    reciprocal[5] = std::acos((ca * cb - cg) / (sa * sb)) * DEGREES_PER_RADIAN;
    return 1.0f / v;
}

}  // namespace korvane
