// The one instances of the DISTAN work area and of the option values.
#include "output/distan_data.hpp"

#include <cmath>

#include "app/base/cell_geometry.hpp"
#include "app/base/messages.hpp"
#include "output/option_records.hpp"

namespace korvane {
namespace {

bool SameCoordinate(float u, float v) {
    const float d = std::fabs(u - v);
    return d <= SAME_POSITION_TOLERANCE || std::fabs(1.0f - d) <= SAME_POSITION_TOLERANCE;   // 0.99999 is 0.00001
}

// Brings a coordinate into the cell by at most one step each way.
void ReduceCoordinate(float& value, int& shift) {
    // A value below -1, or 2 or above, is still outside after this single step; shift gains +1 for
    // a raise and -1 for a lowering, on top of what it already held.
    if (value < 0.0f) {
        value += 1.0f;
        ++shift;
    }
    if (value >= 1.0f) {
        value -= 1.0f;
        --shift;
    }
}

}  // namespace

DistanData& distanData() {
    static DistanData data;
    return data;
}

// Angles go to radians through DEGREES_PER_RADIAN, and the sines, taken as roots, are never
// negative; every reciprocal term divides by the volume, so a volume of 0 makes them infinite or
// NaN. For a cubic cell of 10 Angstrom the volume is 1000 and aStar is 0.1.
void DeriveCellTerms(DistanData& d) {
    const auto& c = d.cell;
    d.cosAlpha = std::cos(c[3] / DEGREES_PER_RADIAN);
    d.cosBeta = std::cos(c[4] / DEGREES_PER_RADIAN);
    d.cosGamma = std::cos(c[5] / DEGREES_PER_RADIAN);
    d.sinAlpha = std::sqrt(1.0f - d.cosAlpha * d.cosAlpha);
    d.sinBeta = std::sqrt(1.0f - d.cosBeta * d.cosBeta);
    d.sinGamma = std::sqrt(1.0f - d.cosGamma * d.cosGamma);
    d.volume = ComputeCellVolume(d.cell);
    d.aStar = c[1] * c[2] * d.sinAlpha / d.volume;
    d.bStar = c[0] * c[2] * d.sinBeta / d.volume;
    d.cStar = c[0] * c[1] * d.sinGamma / d.volume;
    d.cosAlphaStar = (d.cosBeta * d.cosGamma - d.cosAlpha) / (d.sinBeta * d.sinGamma);
    d.cosBetaStar = (d.cosAlpha * d.cosGamma - d.cosBeta) / (d.sinAlpha * d.sinGamma);
    d.cosGammaStar = (d.cosAlpha * d.cosBeta - d.cosGamma) / (d.sinAlpha * d.sinBeta);
    d.correlation = {{{1.0f, 2.0f * d.cosGammaStar, 2.0f * d.cosBetaStar},
                      {0.0f, 1.0f, 2.0f * d.cosAlphaStar},
                      {0.0f, 0.0f, 1.0f}}};
    d.metric = {c[0] * c[0], c[1] * c[1], c[2] * c[2], c[0] * c[1] * d.cosGamma,
                c[0] * c[2] * d.cosBeta, c[1] * c[2] * d.cosAlpha};
}

// ReduceCoordinate adds onto the shifts, so this must run before the phase's GenerateAtomPositions
// calls; the positions themselves are overwritten as they are generated.
void ClearPositions(DistanData& d) {
    d.posShiftX.fill(0);
    d.posShiftY.fill(0);
    d.posShiftZ.fill(0);
    d.positionCount = 0;
}

void GenerateAtomPositions(DistanData& d, int i, const std::array<float, 3>& x) {
    const int ops = d.operatorCount;
    for (int s = 1; s <= ops; ++s) {
        const int p = (i - 1) * ops + s;
        if (p > MAX_DISTAN_POSITIONS) {
            WriteLogLine("Too many positions generated");
            return;
        }
        const auto& rot = d.rotation[size_t(s - 1)];
        const auto& t = d.translation[size_t(s - 1)];
        std::array<float, 3> y{};
        for (size_t r = 0; r < 3; ++r) y[r] = rot[r][0] * x[0] + rot[r][1] * x[1] + rot[r][2] * x[2] + t[r];
        const size_t q = size_t(p - 1);
        ReduceCoordinate(y[0], d.posShiftX[q]);
        ReduceCoordinate(y[1], d.posShiftY[q]);
        ReduceCoordinate(y[2], d.posShiftZ[q]);
        // Only this atom's positions under earlier operators, from index (i-1)*operatorCount on,
        // are compared: with 4 operators, atom 3 under operator 2 stores index 9 and checks index
        // 8.
        for (size_t o = q + 1 - size_t(s); o < q; ++o) {
            if (SameCoordinate(y[0], d.posX[o]) && SameCoordinate(y[1], d.posY[o]) &&
                SameCoordinate(y[2], d.posZ[o])) {
                // Only posX is marked; y, z, the operator and the count are kept, and 100 matches
                // no coordinate inside the cell.
                y[0] = DUPLICATE_POSITION;
                break;
            }
        }
        d.posX[q] = y[0];
        d.posY[q] = y[1];
        d.posZ[q] = y[2];
        d.posOperator[q] = s;
        d.positionCount = p;
    }
}

bool IsPossibleCellVolume(float volume) { return std::isfinite(volume) && volume > 0.0f; }

// a != b: triclinic, monoclinic when alpha is 90, orthorhombic when all three angles are 90; a ==
// b: tetragonal, hexagonal when gamma is 120, rhombohedral when b == c, cubic when b == c and
// alpha is 90. So 5, 5, 5, 80, 80, 80 gives 5.
int CrystalSystemOfCell(const std::array<float, 6>& c) {
    int system = 0;
    if (c[0] != c[1]) {
        system = 1;
        if (c[3] == 90.0f) system = 2;
        if (c[3] == 90.0f && c[4] == 90.0f && c[5] == 90.0f) system = 3;
    } else {
        system = 6;
        if (c[5] == 120.0f) system = 4;
        if (c[1] == c[2]) system = 5;
        if (c[1] == c[2] && c[3] == 90.0f) system = 7;
    }
    return system;
}

// Needs DeriveCellTerms first, as boxLimit uses aStar, bStar and cStar: a cubic 10 Angstrom cell
// with the default 3 Angstrom gives 3 on each axis. minDistance has no default.
void SetDistanceLimits(DistanData& d) {
    const auto& c = d.cell;
    d.crystalSystem = CrystalSystemOfCell(c);
    if (d.maxDistance == 0.0f) d.maxDistance = DEFAULT_MAX_DISTANCE;
    if (d.maxAngleDistance == 0.0f) d.maxAngleDistance = d.maxDistance;
    d.boxLimit = {d.maxDistance * d.aStar * c[0], d.maxDistance * d.bStar * c[1],
                  d.maxDistance * d.cStar * c[2]};
    d.maxDistanceSquared = d.maxDistance * d.maxDistance;
    d.minDistanceSquared = d.minDistance * d.minDistance;
}

OptionRecords& optionRecords() {
    static OptionRecords options;
    return options;
}

}  // namespace korvane
