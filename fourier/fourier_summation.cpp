// The Fourier summation and the map part of the Fourier plot file.
#include "fourier/fourier_summation.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "fourier/fourier_calculation.hpp"

namespace korvane {
namespace {

// Angle increment between table entries, so entry p is filled with the cosine of p increments and
// index 1000 comes back to a full turn.
constexpr float TABLE_STEP = 0.0062831854f;   // 2 pi / 1000
// The number of grid intervals per axis. MapGridAxis rounds the step up so that range / step stays
// within this, and each axis's points then fit the map store's fixed stride.
constexpr int GRID_STEPS = MAX_MAP_GRID_POINTS - 1;
constexpr float SCALED_MAXIMUM = 999.0f;
// When the whole map is zero, RMAX becomes this value so that the scale 999 / RMAX stays finite;
// every scaled value is then 0.
constexpr float FLAT_MAP_RMAX = 10.0f;
// Written in place of the 0 of the per-section header line, this marks the end of the map in the
// plot file.
constexpr float END_LINE_VALUE = -100.0f;

const std::array<float, COSINE_TABLE_SIZE>& cosineTable() {
    // The table is built on the first call only. The quarter-turn entries are then set exactly, so
    // that the float error accumulated by repeated addition does not leave, say, cos at a quarter
    // turn slightly off zero.
    static const std::array<float, COSINE_TABLE_SIZE> table = [] {
        std::array<float, COSINE_TABLE_SIZE> t{};
        float angle = 0.0f;
        for (int p = 0; p < COSINE_TABLE_SIZE; ++p) {
            t[p] = std::cos(angle);
            angle += TABLE_STEP;
        }
        t[0] = 1.0f;
        t[250] = 0.0f;
        t[500] = -1.0f;
        t[750] = 0.0f;
        t[1000] = 1.0f;
        return t;
    }();
    return table;
}

// Nearest integer, halves away from zero.
int nearest(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

void MapGridAxis(float minimum, float maximum, float& step, int& count) {
    const float range = maximum - minimum;
    // Truncating after adding 0.99999 raises the step to the next hundredth. For example, range /
    // GRID_STEPS = 0.0371 gives 3.71 + 0.99999 = 4.70999, which truncates to 4, so the step is
    // 0.04. A zero or reversed range gives a step of 0 or less.
    step = static_cast<float>(static_cast<int>(range / GRID_STEPS * 100.0f + 0.99999f)) / 100.0f;
    if (step <= 0.0f) {
        step = 1.0f;
        count = 1;
        return;
    }
    // The 1.00001 absorbs float error in the division. A range of 1.0 with a step of 0.04 gives 25
    // + 1.00001, truncated to 26 points, even if 1.0 / 0.04 comes out as 24.99999.
    count = static_cast<int>(range / step + 1.00001f);
}

void TableCosSin(float t, float& cosine, float& sine) {
    const auto& table = cosineTable();
    // p - 1 is 1000 t rounded to the nearest entry for t of 0 or more. The loops wrap p into
    // 1..1001 a whole turn at a time. For example, t = 0.25 gives p = 251, so cosine = table[250]
    // = 0.
    int p = static_cast<int>(1000.0f * t + 1.5f);
    while (p < 1) p += 1000;
    while (p > COSINE_TABLE_SIZE) p -= 1000;
    cosine = table[p - 1];
    // Shifting a quarter turn gives cos(a + pi/2) = -sin a, hence the negation. For t = 0.25, q =
    // 501 and sine = -table[500] = 1.
    int q = p + 250;
    if (q > COSINE_TABLE_SIZE) q -= 1000;
    sine = -table[q - 1];
}

void SumFourierMap(int& status) {
    FourierCalcData& f = fourierCalcData();
    status = 0;                                                                     // 1
    // The map is held at the maximum size on every axis, and rho indexes it with that fixed stride
    // whatever the actual counts are.
    std::vector<float> map(MAX_MAP_GRID_POINTS * MAX_MAP_GRID_POINTS * MAX_MAP_GRID_POINTS, 0.0f);

    for (int axis = 0; axis < 3; ++axis)                                            // 2
        MapGridAxis(f.mapLimits[2 * axis], f.mapLimits[2 * axis + 1], f.gridStep[axis], f.gridCount[axis]);
    f.savedGridStep = f.gridStep;
    // Builds the row layout from the x count, so 20 points give a format for 20 four-column
    // integers per map row.
    f.rowFormat = fixed::formatLine("('(',I3,'I4)')", f.gridCount[0]);
    const int nx = f.gridCount[0], ny = f.gridCount[1], nz = f.gridCount[2];
    const float xmin = f.mapLimits[0], ymin = f.mapLimits[2], zmin = f.mapLimits[4];
    const float xstep = f.gridStep[0], ystep = f.gridStep[1], zstep = f.gridStep[2];

    const int nh = f.hMax - f.hMin + 1;                                             // 3
    const int nk = f.kMax - f.kMin + 1;
    // Both stores must hold a real half and an imaginary half. If either would pass
    // MAX_SUMMATION_STORE, nothing is summed or written.
    if (2 * nh * nk > MAX_SUMMATION_STORE) {
        WriteLogLine("NRSTOR TO LARGE");
        status = 1;
        return;
    }
    if (2 * nh * ny > MAX_SUMMATION_STORE) {
        WriteLogLine("NSSTOR TO LARGE");
        status = 1;
        return;
    }
    // First store R(h, k) and second store S(h, j): real parts then imaginary parts.
    std::vector<float> first(2 * nh * nk), second(2 * nh * ny);
    // The real parts fill the first half of each store and the imaginary parts the second half.
    // Rows are ordered by h, offset by hMin.
    auto re1 = [&](int h, int k) -> float& { return first[(h - f.hMin) * nk + (k - f.kMin)]; };
    auto im1 = [&](int h, int k) -> float& { return first[nh * nk + (h - f.hMin) * nk + (k - f.kMin)]; };
    auto re2 = [&](int h, int j) -> float& { return second[(h - f.hMin) * ny + j]; };
    auto im2 = [&](int h, int j) -> float& { return second[nh * ny + (h - f.hMin) * ny + j]; };
    auto rho = [&](int i, int j, int k) -> float& {
        return map[(k * MAX_MAP_GRID_POINTS + j) * MAX_MAP_GRID_POINTS + i];
    };

    // Each section iz is summed at z = zmin + iz * zstep, one full three-stage pass per section.
    f.zStart = zmin;
    float z = f.zStart;
    for (int iz = 0; iz < nz; ++iz) {                                               // 4
        std::fill(first.begin(), first.end(), 0.0f);                                // 4.1
        for (int r = 0; r < f.expandedCount; ++r) {
            float c = 0, s = 0;
            TableCosSin(z * static_cast<float>(f.expandedL[r]), c, s);
            const float a = f.coefficientA[r], b = f.coefficientB[r];
            // This adds (A + iB) times exp(-2 pi i l z), so R(h, k) collects every coefficient
            // sharing h and k over its l. Stages 4.2 and 4.3 apply the same complex product for k
            // with y and h with x.
            re1(f.expandedH[r], f.expandedK[r]) += a * c + b * s;
            im1(f.expandedH[r], f.expandedK[r]) += b * c - a * s;
        }
        std::fill(second.begin(), second.end(), 0.0f);                              // 4.2
        for (int h = f.hMin; h <= f.hMax; ++h) {
            // t runs as k times y_j. It starts at k * ymin and grows by k * ystep per point. For k
            // = 2, ymin = 0 and ystep = 0.05, t = 0, 0.1, 0.2 and so on. kyStart follows kMin,
            // kMin + 1 and so on.
            float kyStart = static_cast<float>(f.kMin) * ymin;
            for (int k = f.kMin; k <= f.kMax; ++k) {
                const float kStep = static_cast<float>(k) * ystep;
                float t = kyStart;
                const float re = re1(h, k), im = im1(h, k);
                for (int j = 0; j < ny; ++j) {
                    float c = 0, s = 0;
                    TableCosSin(t, c, s);
                    re2(h, j) += c * re + s * im;
                    im2(h, j) += c * im - s * re;
                    t += kStep;
                }
                // Moves the starting phase to the next k, since (k + 1) * ymin = k * ymin + ymin.
                kyStart += ymin;
            }
        }
        for (int j = 0; j < ny; ++j) {                                              // 4.3
            for (int i = 0; i < nx; ++i) rho(i, j, iz) = 0.0f;
            for (int h = 0; h <= f.hMax; ++h) {
                const float hStep = static_cast<float>(h) * xstep;
                float t = static_cast<float>(h) * xmin;
                const float re = re2(h, j), im = im2(h, j);
                for (int i = 0; i < nx; ++i) {
                    float c = 0, s = 0;
                    TableCosSin(t, c, s);
                    // Only the real part of the last product is kept, and it is accumulated into
                    // the map point.
                    rho(i, j, iz) += c * re + s * im;
                    t += hStep;
                }
            }
        }
        z += zstep;
    }

    // RMAX is the largest magnitude over all sections, so it is known only after every section is
    // summed, which is why writing waits for this point.
    f.RMAX = 0.0f;                                                                  // 5
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) f.RMAX = std::max(f.RMAX, std::fabs(rho(i, j, k)));
    if (f.RMAX == 0.0f) f.RMAX = FLAT_MAP_RMAX;
    WriteLogLine("Fourier summation done");                                         // 6
    WriteLogLine(fixed::formatLine("(7X,'RMAX = ',F10.5)", f.RMAX));

    // Scaling maps the range -RMAX..RMAX onto -999..999. For example, RMAX = 2.5 and a density of
    // 1.0 give nearest(399.6) = 400.
    const float scale = SCALED_MAXIMUM / f.RMAX;                                    // 7
    std::vector<int> row(nx);
    for (int k = 0; k < nz; ++k) {
        // Each section starts with a line carrying 0 and RMAX. Only the first section is also
        // followed by the limits, steps and counts.
        WriteSlotLine(f.plotUnit, fixed::formatLine("(2F10.5)", 0.0f, f.RMAX));
        if (k == 0)
            WriteSlotLine(f.plotUnit, fixed::formatLine("(9F10.4,3I5)", f.mapLimits, f.gridStep, f.gridCount));
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) row[i] = nearest(scale * rho(i, j, k));
            WriteSlotLine(f.plotUnit, fixed::formatLine(f.rowFormat, row));
        }
    }
    // The end line repeats RMAX after the -100 marker, in the layout of the section header lines.
    WriteSlotLine(f.plotUnit, fixed::formatLine("(2F10.5)", END_LINE_VALUE, f.RMAX));   // 8
}

}  // namespace korvane
