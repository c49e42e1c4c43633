// Esd propagation of distances and angles (single precision).
#include "output/distan_esd.hpp"

#include <cmath>

#include "app/base/cell_geometry.hpp"

namespace korvane {
namespace {

// Reduced coordinates within this of each other count as tied by a special position.
constexpr float TIE_TOLERANCE = 0.00001f;
constexpr float MIN_SINE = 0.00001f;

enum System { TRICLINIC = 1, MONOCLINIC, ORTHORHOMBIC, HEXAGONAL, RHOMBOHEDRAL, TETRAGONAL, CUBIC };

float metricAt(const std::array<float, 6>& m, int i, int j) {
    if (i == j) return m[i];
    int pair = i + j;   // 0+1 -> g12, 0+2 -> g13, 1+2 -> g23
    return m[pair == 1 ? 3 : pair == 2 ? 4 : 5];
}

// Column k of operator op's rotation: how the image moves when the atom's coordinate k moves.
std::array<float, 3> column(int op, int k) {
    const auto& r = distanData().rotation[op - 1];
    return {r[0][k], r[1][k], r[2][k]};
}

float sigmaOf(int atom, int k) {
    const DistanData& dd = distanData();
    const auto& s = k == 0 ? dd.phaseSigmaX : k == 1 ? dd.phaseSigmaY : dd.phaseSigmaZ;
    return s[atom - 1];
}

// For v above -1 the result lies in (0, 1], with whole numbers giving 1, so it is never 0 as a
// divisor: -0.3 gives 0.7.
float reducedFraction(float v) {
    float f = v + 1.0f;
    while (f > 1.0f) f -= 1.0f;
    return f;
}

// Equal, or u about 1 + v, which ties the two sides of the cell edge.
bool tied(float u, float v) {
    return std::fabs(u - v) <= TIE_TOLERANCE || std::fabs(1.0f - u + v) <= TIE_TOLERANCE;
}

float doubledFraction(float f) {
    float d = 2.0f * f;
    return d > 1.0f ? d - 1.0f : d;
}

// Merges the terms of cell constants the crystal system ties together.
void mergeTiedCellTerms(std::array<float, 6>& t, int system) {
    // Tied constants share one error, so their terms are summed before squaring: rhombohedral
    // angles go into alpha, c into a for rhombohedral and cubic, and b into a above orthorhombic,
    // which leaves a cubic cell's a, b and c all in t[0].
    if (system == RHOMBOHEDRAL) {
        t[3] += t[4] + t[5];
        t[4] = t[5] = 0.0f;
    }
    if (system == RHOMBOHEDRAL || system == CUBIC) {
        t[0] += t[2];
        t[2] = 0.0f;
    }
    if (system > ORTHORHOMBIC) {
        t[0] += t[1];
        t[1] = 0.0f;
    }
}

}  // namespace

// With 1 on the diagonal and doubled reciprocal cosines above it, this gives t1^2 + t2^2 + t3^2 +
// 2 t1 t2 cos gamma* + 2 t1 t3 cos beta* + 2 t2 t3 cos alpha*.
float CorrelatedSquare(const std::array<float, 3>& t) {
    const auto& c = distanData().correlation;
    float sum = 0.0f;
    for (int p = 0; p < 3; ++p)
        for (int q = p; q < 3; ++q) sum += t[p] * t[q] * c[p][q];
    return sum;
}

float DistanceDerivativeAlong(float r1, float r2, float r3) {
    const DistanData& dd = distanData();
    const float r[3] = {r1, r2, r3};
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += dd.deltaFrac[i] * metricAt(dd.metric, i, j) * r[j];
    return sum / dd.distance;
}

void ComputeDistanceCellTerms() {
    DistanData& dd = distanData();
    const auto& D = dd.deltaLength;
    const auto& delta = dd.deltaFrac;
    const auto& s = dd.cellEsd;
    const float d = dd.distance;
    const int system = dd.crystalSystem;
    auto& t = dd.cellTerm;
    // Each term is the distance's change per unit of that constant times the constant's esd.
    t[0] = (D[0] + D[1] * dd.cosGamma + D[2] * dd.cosBeta) * delta[0] * s[0] / d;
    t[1] = (D[0] * dd.cosGamma + D[1] + D[2] * dd.cosAlpha) * delta[1] * s[1] / d;
    t[2] = (D[0] * dd.cosBeta + D[1] * dd.cosAlpha + D[2]) * delta[2] * s[2] / d;
    // Only the angles the system leaves free get terms: all three for triclinic and rhombohedral,
    // beta alone for monoclinic.
    const bool allAngles = system == TRICLINIC || system == RHOMBOHEDRAL;
    t[3] = allAngles ? -(D[1] * D[2] * dd.sinAlpha) * s[3] / d : 0.0f;
    t[4] = allAngles || system == MONOCLINIC ? -(D[0] * D[2] * dd.sinBeta) * s[4] / d : 0.0f;
    t[5] = allAngles ? -(D[0] * D[1] * dd.sinGamma) * s[5] / d : 0.0f;
    mergeTiedCellTerms(t, system);
}

void CoupleSpecialPositionTerm(float p, float q, float& termP, float& termQ, float sigma,
                               float r1, float r2, float r3) {
    // Example: x 0.25 and y 0.5 tie because twice 0.25 is 0.5. The term of q, taken along q's own
    // rotation column, then moves onto p scaled by fq/fp = 2 with p's sigma.
    const float fp = reducedFraction(p);
    const float fq = reducedFraction(q);
    const bool coupled = tied(fp, fq) || tied(doubledFraction(fp), fq) || tied(doubledFraction(fq), fp);
    if (!coupled) return;
    termP += DistanceDerivativeAlong(r1, r2, r3) * sigma * fq / fp;
    termQ = 0.0f;
}

void ComputeDistancePositionTerms(int operatorFirst, int operatorSecond, int atomFirst,
                                  int atomSecond, float xFirst, float yFirst, float zFirst,
                                  float xSecond, float ySecond, float zSecond) {
    DistanData& dd = distanData();
    auto& first = dd.positionTermFirst;
    auto& second = dd.positionTermSecond;
    for (int k = 0; k < 3; ++k) {
        auto c1 = column(operatorFirst, k);
        auto c2 = column(operatorSecond, k);
        // The derivative through the operator's rotation column times the coordinate's esd; the
        // two ends take opposite signs.
        first[k] = DistanceDerivativeAlong(c1[0], c1[1], c1[2]) * sigmaOf(atomFirst, k);
        second[k] = -DistanceDerivativeAlong(c2[0], c2[1], c2[2]) * sigmaOf(atomSecond, k);
    }
    // The same atom at both ends moves as one, so its terms are summed before squaring.
    if (atomFirst == atomSecond) {
        for (int k = 0; k < 3; ++k) {
            first[k] += second[k];
            second[k] = 0.0f;
        }
    }
    auto couple = [&](int axis) {   // axis 1 (y) or 2 (z) folded into x
        const float pFirst = axis == 1 ? yFirst : zFirst;
        const float pSecond = axis == 1 ? ySecond : zSecond;
        auto c1 = column(operatorFirst, axis);
        auto c2 = column(operatorSecond, axis);
        CoupleSpecialPositionTerm(xFirst, pFirst, first[0], first[axis], sigmaOf(atomFirst, 0),
                                  c1[0], c1[1], c1[2]);
        CoupleSpecialPositionTerm(xSecond, pSecond, second[0], second[axis], -sigmaOf(atomSecond, 0),
                                  c2[0], c2[1], c2[2]);
    };
    // y ties to x only above orthorhombic, and z as well only in rhombohedral and cubic.
    if (dd.crystalSystem > ORTHORHOMBIC) couple(1);
    if (dd.crystalSystem == RHOMBOHEDRAL || dd.crystalSystem == CUBIC) couple(2);
}

void ComputeAngleDerivatives(float d1, float d2, float d3, float cosTheta, float sinTheta,
                             float& o1, float& o2, float& o3, float& o4) {
    // Near 0 or 180 degrees o4 is 0, so every combined term and the angle's esd come out 0.
    if (sinTheta <= MIN_SINE) {
        o4 = 0.0f;
        return;
    }
    // From cos theta = (d1^2 + d2^2 - d3^2) / (2 d1 d2) and d theta / d cos theta = -1 / sin
    // theta.
    o1 = 1.0f / d2 - cosTheta / d1;
    o2 = 1.0f / d1 - cosTheta / d2;
    o3 = -d3 / (d1 * d2);
    o4 = -1.0f / sinTheta;
}

float CombineAngleTerm(float o1, float o2, float o3, float o4, float t1, float t2, float t3) {
    return (t1 * o1 + t2 * o2 + t3 * o3) * o4;
}

float ComputeDistanceEsd(int centralAtom, int neighbourAtom, int neighbourOperator,
                         const std::array<float, 3>& centralPosition,
                         const std::array<float, 3>& neighbourOwnPosition) {
    DistanData& dd = distanData();
    // deltaFrac, deltaLength, distance and cellEsd must hold this distance beforehand; its cell
    // and position terms stay in DistanData afterwards.
    ComputeDistanceCellTerms();
    float variance = 0.0f;
    for (float t : dd.cellTerm) variance += t * t;
    ComputeDistancePositionTerms(1, neighbourOperator, centralAtom, neighbourAtom,
                                 centralPosition[0], centralPosition[1], centralPosition[2],
                                 neighbourOwnPosition[0], neighbourOwnPosition[1],
                                 neighbourOwnPosition[2]);
    variance += CorrelatedSquare(dd.positionTermFirst) + CorrelatedSquare(dd.positionTermSecond);
    return std::sqrt(variance);
}

float ComputeAngleEsd(const DistanceRecord& k, const DistanceRecord& l, float d3,
                      float cosTheta, float sinTheta) {
    DistanData& dd = distanData();
    // The current distance must be d3 between the two neighbours; the d1 and d2 terms come from
    // the records' stored fields.
    ComputeDistanceCellTerms();
    float o1 = 0.0f, o2 = 0.0f, o3 = 0.0f, o4 = 0.0f;
    ComputeAngleDerivatives(k.distance, l.distance, d3, cosTheta, sinTheta, o1, o2, o3, o4);
    std::array<float, 6> cellPart{};
    for (int m = 0; m < 6; ++m)
        cellPart[m] = CombineAngleTerm(o1, o2, o3, o4, k.cellTerm[m], l.cellTerm[m], dd.cellTerm[m]);
    mergeTiedCellTerms(cellPart, dd.crystalSystem);
    float variance = 0.0f;
    for (float t : cellPart) variance += t * t;

    // d3's position terms, with l's neighbour first, overwrite positionTermFirst and
    // positionTermSecond.
    ComputeDistancePositionTerms(l.neighbourOperator, k.neighbourOperator, l.neighbourAtom,
                                 k.neighbourAtom, l.neighbourPosition[0], l.neighbourPosition[1],
                                 l.neighbourPosition[2], k.neighbourPosition[0],
                                 k.neighbourPosition[1], k.neighbourPosition[2]);
    std::array<float, 3> C{}, K{}, L{};
    // C gathers the central atom's terms through d1 and d2, K those of k's neighbour through d1
    // and d3, and L those of l's neighbour through d2 and d3.
    for (int ax = 0; ax < 3; ++ax) {
        C[ax] = CombineAngleTerm(o1, o2, o3, o4, k.positionTermFirst[ax], l.positionTermFirst[ax], 0.0f);
        K[ax] = CombineAngleTerm(o1, o2, o3, o4, k.positionTermSecond[ax], 0.0f, -dd.positionTermSecond[ax]);
        L[ax] = CombineAngleTerm(o1, o2, o3, o4, 0.0f, l.positionTermSecond[ax], -dd.positionTermFirst[ax]);
    }
    const int central = k.centralAtom;
    auto fold = [](std::array<float, 3>& into, std::array<float, 3>& from) {
        for (int ax = 0; ax < 3; ++ax) {
            into[ax] += from[ax];
            from[ax] = 0.0f;
        }
    };
    // An atom met in two roles, such as a neighbour that is the central atom's own image, has its
    // terms summed before squaring.
    if (k.neighbourAtom == central) fold(C, K);
    if (l.neighbourAtom == central)
        fold(C, L);
    else if (k.neighbourAtom == l.neighbourAtom)
        fold(K, L);
    for (int ax = 0; ax < 3; ++ax) {
        dd.angleTerm[ax] = C[ax];
        dd.angleTerm[3 + ax] = K[ax];
        dd.angleTerm[6 + ax] = L[ax];
    }
    for (int m = 0; m < 6; ++m) dd.angleTerm[9 + m] = cellPart[m];
    variance += CorrelatedSquare(C) + CorrelatedSquare(K) + CorrelatedSquare(L);
    // The variance is in radians squared; the root is returned in degrees.
    return std::sqrt(variance) * DEGREES_PER_RADIAN;
}

}  // namespace korvane
