// The CIF distance and angle search of one phase and its two loops: angles
// as they are found, then the bonds of each central atom sorted by length.
#include <cmath>
#include <vector>

#include "app/base/cell_geometry.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/number_text.hpp"
#include "app/base/text_routines.hpp"
#include "output/cif_geometry.hpp"
#include "output/cif_text.hpp"
#include "output/cif_value_esd.hpp"
#include "output/distan_esd.hpp"

namespace korvane {
namespace {

// The smallest squared distance kept is 1e-6, which is a distance of 0.001 Angstrom.
constexpr float SAME_POINT = 0.000001f;   // squared Angstrom: no distance
// Rows are padded, or cut, to this width by Row.
constexpr int ROW_LENGTH = 60;
// Operator 1 with a translation digit of 5 on every axis, where 5 stands for no lattice shift.
constexpr int IDENTITY_CODE = 1555;

// The order of the tags matches the field order of the rows built in AddAngleRows.
constexpr std::array<std::string_view, 7> ANGLE_TAGS = {
    "_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2",
    "_geom_angle_atom_site_label_3", "_geom_angle", "_geom_angle_site_symmetry_1",
    "_geom_angle_site_symmetry_3", "_geom_angle_publ_flag"};
// The order of the tags matches the rows built in WriteCifBondLoop.
constexpr std::array<std::string_view, 5> BOND_TAGS = {
    "_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_distance",
    "_geom_bond_site_symmetry_2", "_geom_bond_publ_flag"};

// An empty line, "loop_", the tags, then the rows.
template <size_t N>
void WriteLoop(int slot, const std::array<std::string_view, N>& tags, const std::vector<std::string>& rows) {
    WriteSlotLine(slot, "");
    WriteSlotLine(slot, "loop_");
    for (std::string_view tag : tags) WriteSlotLine(slot, tag);
    for (const std::string& row : rows) WriteSlotLine(slot, row);
}

// Squared length of a fractional difference, with Sx = a dx and so on.
float SquaredLength(const std::array<float, 3>& s) {
    const DistanData& d = distanData();
    // Cross terms use the cosine of the angle between the two axes involved, for example gamma for
    // a and b. With s = (1, 1, 0) and gamma = 120 degrees, the result is 1 + 1 - 1 = 1.
    return s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + 2.0f * s[0] * s[1] * d.cosGamma +
           2.0f * s[0] * s[2] * d.cosBeta + 2.0f * s[1] * s[2] * d.cosAlpha;
}

// Both search paths set these fields, together with d.distance, just before their esd call.
void SetDelta(const std::array<float, 3>& delta) {
    DistanData& d = distanData();
    d.deltaFrac = delta;
    for (size_t m = 0; m < 3; ++m) d.deltaLength[m] = d.cell[m] * delta[m];
}

std::string Row(const std::string& text) {
    std::string row = text;
    row.resize(ROW_LENGTH, ' ');
    return row;
}

// A label as the atom-site loop writes it.
std::string Label(const std::string& label) { return cif::LabelWord(cif::CleanLabel(label)); }

// Searches the neighbours of central atom i (from 1) and stores their records.
void SearchCentralAtom(int i, const std::array<int, 3>& translations) {
    DistanData& d = distanData();
    const int ops = d.operatorCount;
    d.distanceCount[size_t(i - 1)] = 0;
    // Positions are stored operatorCount per atom. The central atom's first stored position is the
    // one its neighbours are measured from.
    const size_t q = size_t((i - 1) * ops);
    if (int(q) >= d.positionCount) return;   // its positions were not generated
    // Adding 1 centres the central atom in the translation range. Candidates are shifted by tx -
    // 1, so with three translations their offsets run from -1 to +1 cells, and with four up to +2.
    const std::array<float, 3> r = {d.posX[q] + 1.0f, d.posY[q] + 1.0f, d.posZ[q] + 1.0f};
    const std::array<int, 3> s0 = {d.posShiftX[q], d.posShiftY[q], d.posShiftZ[q]};
    int& count = d.distanceCount[size_t(i - 1)];
    const std::string& centralLabel = d.phaseAtomLabel[size_t(i - 1)];

    for (int j = 1; j <= d.phaseAtoms; ++j) {
        const size_t own = size_t((j - 1) * ops);
        for (int k = 1; k <= ops; ++k) {
            const size_t p = own + size_t(k - 1);
            if (int(p) >= d.positionCount || d.posX[p] == DUPLICATE_POSITION) continue;
            const std::array<int, 3> shift = {d.posShiftX[p], d.posShiftY[p], d.posShiftZ[p]};
            const std::array<float, 3> base = {d.posX[p], d.posY[p], d.posZ[p]};
            std::array<float, 3> c{}, delta{}, scaled{};
            // A candidate rejected on x rejects every candidate of its tx, one on
            // y every one of its (tx, ty); a full list logs every candidate.
            for (int tx = 1; tx <= translations[0]; ++tx) {
                c[0] = base[0] + float(tx - 1);
                delta[0] = c[0] - r[0];
                scaled[0] = d.cell[0] * delta[0];
                const bool outX = std::fabs(scaled[0]) > d.boxLimit[0];
                // An x rejection skips the inner loops only while the list still has room. Once it
                // is full, every candidate reaches the inner loop and is logged.
                if (outX && count < MAX_DISTANCES_PER_ATOM) continue;
                for (int ty = 1; ty <= translations[1]; ++ty) {
                    c[1] = base[1] + float(ty - 1);
                    delta[1] = c[1] - r[1];
                    scaled[1] = d.cell[1] * delta[1];
                    const bool outY = std::fabs(scaled[1]) > d.boxLimit[1];
                    if (outY && count < MAX_DISTANCES_PER_ATOM) continue;
                    for (int tz = 1; tz <= translations[2]; ++tz) {
                        if (count >= MAX_DISTANCES_PER_ATOM) {
                            WriteLogLine("Too many distances to " + centralLabel);
                            continue;
                        }
                        c[2] = base[2] + float(tz - 1);
                        delta[2] = c[2] - r[2];
                        scaled[2] = d.cell[2] * delta[2];
                        if (std::fabs(scaled[2]) > d.boxLimit[2]) continue;
                        const float d2 = SquaredLength(scaled);
                        // A candidate is kept only when its squared distance lies within the
                        // minimum and maximum limits and is not the same point.
                        if (d2 <= SAME_POINT || d2 > d.maxDistanceSquared || d2 < d.minDistanceSquared)
                            continue;
                        SetDelta(delta);
                        d.distance = std::sqrt(d2);
                        DistanceRecord rec;
                        // The neighbour atom's first stored position is passed to the esd routine,
                        // along with the operator k actually used.
                        rec.esd = ComputeDistanceEsd(i, j, k, r, {d.posX[own], d.posY[own], d.posZ[own]});
                        rec.neighbourLabel = d.phaseAtomLabel[size_t(j - 1)];
                        rec.centralLabel = centralLabel;
                        rec.neighbourPosition = c;
                        // Each digit is the translation count plus 3, corrected by the difference
                        // in position shifts. Operator 2 with tx = 2, ty = 1, tz = 2 and equal
                        // shifts gives 2000 + 500 + 40 + 5 = 2545.
                        rec.symmetryCode = 1000 * d.posOperator[p] + 100 * (tx + 3 + shift[0] - s0[0]) +
                                           10 * (ty + 3 + shift[1] - s0[1]) + (tz + 3 + shift[2] - s0[2]);
                        rec.centralPosition = r;
                        rec.distance = d.distance;
                        rec.positionTermFirst = d.positionTermFirst;
                        rec.positionTermSecond = d.positionTermSecond;
                        rec.cellTerm = d.cellTerm;
                        rec.neighbourOperator = k;
                        rec.centralAtom = i;
                        rec.neighbourAtom = j;
                        d.scratchFile.Write(rec);
                        ++count;
                    }
                }
            }
        }
    }
}

// The next count records are read in sequence. Callers must rewind and walk the central atoms in
// the order they were searched, so that each atom gets its own records. A negative count gives an
// empty list.
std::vector<DistanceRecord> ReadNeighbours(int count) {
    std::vector<DistanceRecord> list(size_t(std::max(count, 0)));
    for (DistanceRecord& r : list) distanData().scratchFile.Read(r);
    return list;
}

// The angles at one central atom between every pair of its neighbours inside
// the angle limits, one row each.
void AddAngleRows(const std::vector<DistanceRecord>& n, std::vector<std::string>& rows) {
    DistanData& d = distanData();
    auto inRange = [&](float x) { return x >= d.minAngleDistance && x <= d.maxAngleDistance; };
    // Each pair k1 < k2 is taken once, and only when both bond lengths lie inside the angle
    // limits.
    for (size_t k1 = 0; k1 < n.size(); ++k1) {
        const float d1 = n[k1].distance;
        if (!inRange(d1)) continue;
        for (size_t k2 = k1 + 1; k2 < n.size(); ++k2) {
            const float d2 = n[k2].distance;
            if (!inRange(d2)) continue;
            std::array<float, 3> delta{}, scaled{};
            for (size_t m = 0; m < 3; ++m) {
                delta[m] = n[k2].neighbourPosition[m] - n[k1].neighbourPosition[m];
                scaled[m] = d.cell[m] * delta[m];
            }
            const float d3sq = SquaredLength(scaled);
            if (d3sq <= SAME_POINT) continue;
            // This is the law of cosines, with d3sq the squared distance between the two
            // neighbours. For d1 = d2 = 1 and d3sq = 2, the cosine is 0 and the angle is 90
            // degrees.
            const float cosine = (d2 * d2 + d1 * d1 - d3sq) / (2.0f * d2 * d1);
            const float sine = std::sqrt(std::fabs(1.0f - cosine * cosine));
            float theta = 90.0f;
            if (cosine != 0.0f) {
                // Since the sine is never negative, atan gives -90 .. 0 for a negative cosine, and
                // adding 180 maps that to 90 .. 180. A cosine of -0.5 gives -60 + 180 = 120.
                theta = std::atan(sine / cosine) * DEGREES_PER_RADIAN;
                if (cosine < 0.0f) theta += 180.0f;
            }
            SetDelta(delta);
            d.distance = std::sqrt(d3sq);
            const float esd = ComputeAngleEsd(n[k1], n[k2], d.distance, cosine, sine);
            std::string labels = Label(n[k1].neighbourLabel) + " " + Label(n[k1].centralLabel) + " " +
                                 Label(n[k2].neighbourLabel);
            // Padding and then trimming means the labels are cut to VALUE_ESD_FIELD characters.
            labels.resize(VALUE_ESD_FIELD, ' ');
            rows.push_back(Row(cif::Trimmed(labels) + " " + cif::Trimmed(FormatValueEsd(theta, esd, 3)) + " " +
                               SymmetryText(n[k1].symmetryCode, false) + " " +
                               SymmetryText(n[k2].symmetryCode, true)));
        }
    }
}

}  // namespace

// For code 2545 the result is "2_545", with " ?" appended when last is set. The field width caps
// its length.
std::string SymmetryText(int code, bool last) {
    std::string text;
    if (code == IDENTITY_CODE) {
        text = ".";
    } else {
        text = cif::Trimmed(FormatInteger(code / 1000, 3, 0)) + "_" +
               cif::Trimmed(FormatInteger(code % 1000, 3, 0));
    }
    if (last) text += " ?";
    text.resize(VALUE_ESD_FIELD, ' ');
    AdjustLeft(text);
    return cif::Trimmed(text);
}

void SearchCifGeometry() {
    DistanData& d = distanData();
    // An axis shorter than the distance limit gets a fourth translation, which reaches neighbours
    // two cells away.
    const std::array<int, 3> translations = {d.maxDistance > d.cell[0] ? 4 : 3,
                                             d.maxDistance > d.cell[1] ? 4 : 3,
                                             d.maxDistance > d.cell[2] ? 4 : 3};
    for (int i = 1; i <= d.phaseAtoms; ++i) SearchCentralAtom(i, translations);
    // The rewind lets the angle pass read the stored records from the start.
    d.scratchFile.Rewind();

    // A loop without rows is left out.
    std::vector<std::string> rows;
    if (d.anglesWanted == 1) {
        for (int i = 1; i <= d.phaseAtoms; ++i) {
            const int count = d.distanceCount[size_t(i - 1)];
            // An atom with no stored records reads nothing, which keeps the later atoms aligned
            // with their own records.
            if (count >= 1) AddAngleRows(ReadNeighbours(count), rows);
        }
    }
    if (!rows.empty()) WriteLoop(d.listFile, ANGLE_TAGS, rows);
    // Rewinding again lets the bond pass read the same records a second time.
    d.scratchFile.Rewind();
    WriteCifBondLoop();
}

void WriteCifBondLoop() {
    DistanData& d = distanData();
    std::vector<std::string> rows;
    for (int i = 1; i <= d.phaseAtoms; ++i) {
        const int count = d.distanceCount[size_t(i - 1)];
        if (count == 0) continue;
        // The exchange sort below is not stable, so bonds of equal length may change order.
        std::vector<DistanceRecord> n = ReadNeighbours(count);
        // Exchange sort: entries of equal length keep the order this gives.
        for (size_t k = 0; k < n.size(); ++k)
            for (size_t m = k + 1; m < n.size(); ++m)
                if (n[m].distance < n[k].distance) std::swap(n[k], n[m]);
        for (const DistanceRecord& r : n) {
            // The central atom comes first here, while the angle rows put it in the middle.
            std::string labels = Label(r.centralLabel) + " " + Label(r.neighbourLabel) + " ";
            labels.resize(VALUE_ESD_FIELD, ' ');
            rows.push_back(Row(cif::Trimmed(labels) + " " + cif::Trimmed(FormatValueEsd(r.distance, r.esd, 4)) +
                               " " + SymmetryText(r.symmetryCode, true)));
        }
    }
    if (!rows.empty()) WriteLoop(d.listFile, BOND_TAGS, rows);
    // This line is written even when there are no bonds.
    WriteSlotLine(d.listFile, " ");
    // The scratch store is left at its start for whatever reads it next.
    d.scratchFile.Rewind();
}

}  // namespace korvane
