// The Fourier peak search and the Fourier peak file.
#include "fourier/fourier_peaks.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "fourier/fourier_calculation.hpp"

namespace korvane {
namespace {

constexpr int MAX_GRID = MAX_MAP_GRID_POINTS;

// A section of the scaled map, x fastest.
using Section = std::array<int, MAX_GRID * MAX_GRID>;

// The indices are 0-based, x fastest, with a row stride of MAX_GRID whatever nx is.
int& at(Section& s, int i, int j) { return s[j * MAX_GRID + i]; }
int at(const Section& s, int i, int j) { return s[j * MAX_GRID + i]; }

// Reads ny rows of nx values; negated for the negative search.
void readSection(int slot, const FourierCalcData& f, bool negate, Section& s) {
    const int nx = f.gridCount[0], ny = f.gridCount[1];
    std::vector<int> row(nx);
    for (int j = 0; j < ny; ++j) {
        std::fill(row.begin(), row.end(), 0);
        fixed::readSlot(slot, f.rowFormat, row);
        for (int i = 0; i < nx; ++i) at(s, i, j) = negate ? -row[i] : row[i];
    }
}

void skipLine(int slot) {
    std::string line;
    ReadSlotLine(slot, line);
}

// The 18 neighbour tests: earlier points in scan order strictly lower, later ones lower or equal.
bool isPeak(const Section& prev, const Section& cur, const Section& next, int i, int j, int level) {
    const int v = at(cur, i, j);
    if (v <= level) return false;
    const int lower[] = {at(cur, i - 1, j),     at(cur, i - 1, j - 1), at(cur, i, j - 1),
                         at(cur, i + 1, j - 1), at(prev, i, j),        at(prev, i - 1, j),
                         at(prev, i + 1, j),    at(prev, i, j - 1),    at(prev, i, j + 1)};
    const int notHigher[] = {at(cur, i + 1, j),     at(cur, i - 1, j + 1), at(cur, i, j + 1),
                             at(cur, i + 1, j + 1), at(next, i, j),        at(next, i - 1, j),
                             at(next, i + 1, j),    at(next, i, j - 1),    at(next, i, j + 1)};
    for (int w : lower)
        if (w >= v) return false;
    for (int w : notHigher)
        if (w > v) return false;
    return true;
}

// Each value lands at [dx+1][dy+1][dz+1], with dz choosing prev, cur or next.
Neighbourhood neighbourhood(const Section& prev, const Section& cur, const Section& next, int i, int j) {
    Neighbourhood n{};
    const Section* sections[3] = {&prev, &cur, &next};
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                n[dx + 1][dy + 1][dz + 1] = static_cast<float>(at(*sections[dz + 1], i + dx, j + dy));
    return n;
}

// The determinant is found by cofactor expansion along the first row.
float det3(const std::array<std::array<float, 3>, 3>& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

void searchOnce(bool negative, int level) {
    FourierCalcData& f = fourierCalcData();
    WriteLogLine(fixed::formatLine("(7X,A,' peaks, scan level = ',I4)",                // 1
                                   negative ? "Negative" : "Positive", level));
    const int slot = f.plotUnit;
    // The plot file is re-read from its start for each search. Its first line holds a count of
    // extra lines to skip, and these are followed by the title.
    RewindSlot(slot);                                                               // 2
    int extra = 0;
    fixed::readSlot(slot, "(I5)", extra);
    for (int e = 0; e < extra; ++e) skipLine(slot);
    skipLine(slot);
    const int nx = f.gridCount[0], ny = f.gridCount[1], nz = f.gridCount[2];
    int found = 0;
    // With fewer than three points along any axis there is no interior point, so only "0 peaks
    // found" is logged.
    if (nx >= 3 && ny >= 3 && nz >= 3) {                                            // 3
        const float xmin = f.mapLimits[0], ymin = f.mapLimits[2];
        const float xstep = f.gridStep[0], ystep = f.gridStep[1], zstep = f.gridStep[2];
        std::array<Section, 3> window{};
        int prev = 0, cur = 1, next = 2;
        // These two skips pass the first section's header and its grid line; every later section
        // has a single header line.
        skipLine(slot);                                                             // 4
        skipLine(slot);
        readSection(slot, f, negative, window[prev]);
        skipLine(slot);
        readSection(slot, f, negative, window[cur]);
        // The centre section is the second one, so its z is zStart plus one step.
        float z = f.zStart + zstep;
        // Only interior points are tested (k from 2 to nz-1, and i, j from 1 to n-2), so every
        // neighbour lies inside the grid.
        for (int k = 2; k <= nz - 1; ++k) {                                         // 5
            skipLine(slot);
            readSection(slot, f, negative, window[next]);
            for (int j = 1; j < ny - 1; ++j) {
                for (int i = 1; i < nx - 1; ++i) {
                    if (!isPeak(window[prev], window[cur], window[next], i, j, level)) continue;
                    std::array<float, 3> shift =
                        RefinePeakShift(neighbourhood(window[prev], window[cur], window[next], i, j));
                    // For example, xmin -0.04, xstep 0.02, i 5 and shift 0.3 give x = -0.04 + 0.10
                    // + 0.006 = 0.066.
                    const float x = xmin + static_cast<float>(i) * xstep + shift[0] * xstep;
                    const float y = ymin + static_cast<float>(j) * ystep + shift[1] * ystep;
                    const float zz = z + shift[2] * zstep;
                    // The peak height is the stored value, negated back to a positive number in
                    // the negative search. The line goes to the peak file and to the log.
                    const std::string line =
                        fixed::formatLine("('XYZ',7X,A1,I3,5X,'1',5F10.4)", negative ? "N" : "P",
                                          at(window[cur], i, j), x, y, zz, 0.1f, 1.0f);
                    WriteSlotLine(f.peakUnit, line);
                    WriteLogLine(line);
                    ++found;
                }
            }
            // The indices rotate so the oldest buffer receives the next section without any
            // copying.
            const int freed = prev;
            prev = cur;
            cur = next;
            next = freed;
            z += zstep;
        }
    }
    WriteLogLine(fixed::formatLine("(I6,' peaks found')", found));                  // 7
}

}  // namespace

// The gradient and second derivatives are fitted to the logarithms of the 3x3x3 values, and H s =
// -g is solved for the shift in grid steps. The result is zero when H is singular or when any
// component exceeds one step.
std::array<float, 3> RefinePeakShift(const Neighbourhood& values) {
    Neighbourhood l{};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c) l[a][b][c] = std::log(std::max(values[a][b][c], 1.0f));
    auto L = [&](int dx, int dy, int dz) { return l[dx + 1][dy + 1][dz + 1]; };
    // The 19 offsets: centre, faces, edges.
    std::array<float, 3> g{};
    std::array<float, 3> diag{};
    for (int axis = 0; axis < 3; ++axis) {
        float plus = 0, minus = 0, weighted = -10.0f * L(0, 0, 0);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const int d[3] = {dx, dy, dz};
                    const int nonZero = (dx != 0) + (dy != 0) + (dz != 0);
                    // The centre and the eight corners are skipped, which leaves 6 faces and 12
                    // edges.
                    if (nonZero == 0 || nonZero == 3) continue;
                    const float v = L(dx, dy, dz);
                    if (d[axis] == 1) plus += v;
                    if (d[axis] == -1) minus += v;
                    if (nonZero == 1)
                        weighted += (d[axis] != 0 ? 1.0f : -6.0f) * v;
                    else
                        weighted += (d[axis] != 0 ? 5.0f : -2.0f) * v;
                }
        // The gradient is the plus side minus the minus side, each side summing one face and four
        // edges, divided by 10.
        g[axis] = (plus - minus) / 10.0f;
        // Weights: centre -10; faces on the axis +1 and other faces -6; edges touching the axis +5
        // and other edges -2; the total is divided by 21.
        diag[axis] = weighted / 21.0f;
    }
    // The cross terms come from the four edge points in each coordinate plane.
    const float hxy = (L(1, 1, 0) + L(-1, -1, 0) - L(1, -1, 0) - L(-1, 1, 0)) / 4.0f;
    const float hxz = (L(1, 0, 1) + L(-1, 0, -1) - L(1, 0, -1) - L(-1, 0, 1)) / 4.0f;
    const float hyz = (L(0, 1, 1) + L(0, -1, -1) - L(0, -1, 1) - L(0, 1, -1)) / 4.0f;
    const std::array<std::array<float, 3>, 3> h = {{{diag[0], hxy, hxz}, {hxy, diag[1], hyz}, {hxz, hyz, diag[2]}}};
    const float det = det3(h);
    if (det == 0.0f) return {0, 0, 0};
    std::array<float, 3> s{};
    for (int c = 0; c < 3; ++c) {   // Cramer's rule for H s = -g
        auto m = h;
        for (int r = 0; r < 3; ++r) m[r][c] = -g[r];
        s[c] = det3(m) / det;
    }
    for (float v : s)
        if (std::fabs(v) > 1.0f) return {0, 0, 0};
    return s;
}

// The step and the z start are restored before each search pass. Each search runs only when its
// level is at least 1, positive first.
void SearchFourierPeaks() {
    FourierCalcData& f = fourierCalcData();
    f.gridStep = f.savedGridStep;
    f.zStart = f.mapLimits[4];
    if (f.positiveScanLevel >= 1) searchOnce(false, f.positiveScanLevel);
    if (f.negativeScanLevel >= 1) searchOnce(true, f.negativeScanLevel);
}

}  // namespace korvane
