// Equivalent positions of a phase's atoms, the distance search with its
// records and esds, the angle listing and the sorted distance table.
#include <cmath>
#include <string>
#include <vector>

#include "app/base/cell_geometry.hpp"
#include "app/base/messages.hpp"
#include "output/distan_esd.hpp"
#include "output/distan_steps.hpp"

namespace korvane {
namespace {

// Squared lengths in Å² at or below this count as the same place, which means 0.001 Å or less
// apart. Such pairs are neither distances nor angle legs.
constexpr float SAME_PLACE_SQUARED = 0.000001f;
// This is the code the search formula gives the central atom: operator 1 and digits 5, 5, 5, that
// is, no translation and no shift.
constexpr int SELF_CODE = 1555;

// phase is 1-based, and the phase's atoms start after those of all earlier phases. For example,
// counts {4, 3} and phase 2 give 4.
int firstAtomOfPhase(const DistanData& dd, int phase) {
    int first = 0;
    for (int p = 0; p < phase - 1; ++p) first += dd.phaseAtomCount[p];
    return first;
}

float squaredLength(const DistanData& dd, const std::array<float, 3>& D) {
    // This is the squared length of a vector whose components are Å along oblique axes, with each
    // cross term weighted by the cosine of the angle between the axes. In a cubic cell all cosines
    // are 0, so (3, 4, 0) gives 25.
    return D[0] * D[0] + D[1] * D[1] + D[2] * D[2] + 2.0f * D[0] * D[1] * dd.cosGamma +
           2.0f * D[0] * D[2] * dd.cosBeta + 2.0f * D[1] * D[2] * dd.cosAlpha;
}

void setDelta(DistanData& dd, const std::array<float, 3>& from, const std::array<float, 3>& to) {
    for (int k = 0; k < 3; ++k) {
        // The fractional difference goes to deltaFrac, and its Å components to deltaLength through
        // the cell edges. For example, Δx 0.1 with a = 10 gives 1.0 Å. Callers read these shared
        // fields straight after the call.
        dd.deltaFrac[k] = to[k] - from[k];
        dd.deltaLength[k] = dd.deltaFrac[k] * dd.cell[k];
    }
}

std::array<float, 3> minusOne(const std::array<float, 3>& p) {
    // The central atom is stored shifted by +1 on every axis, so the listed positions subtract 1
    // to put both atoms back in that atom's own frame.
    return {p[0] - 1.0f, p[1] - 1.0f, p[2] - 1.0f};
}

std::array<float, 3> positionAt(const DistanData& dd, int k) {
    return {dd.posX[k], dd.posY[k], dd.posZ[k]};
}

bool inAngleRange(const DistanData& dd, float d) {
    // Both ends of the angle range are inclusive.
    return d >= dd.minAngleDistance && d <= dd.maxAngleDistance;
}

// The angle listing of the phase: the angles at each central atom between
// pairs of its neighbours within the angle range.
void writeAngles(DistanData& dd, ListingWriter& out) {
    if (dd.extendedOutput == 0) {
        out.Write("(///24x,'**********' )");
        out.Write("(   24x,'* Angles *' )");
        out.Write("(   24x,'**********'/)");
    } else {
        out.Write("(///54x,'**********' )");
        out.Write("(   54x,'* Angles *' )");
        out.Write("(   54x,'**********'/)");
    }
    std::vector<DistanceRecord> entries;
    for (int i = 0; i < dd.phaseAtoms; ++i) {
        const int n = dd.distanceCount[i];
        if (n == 0) continue;
        entries.assign(n, {});
        // Every record of the atom is read, including ones outside the angle range. This keeps the
        // next atom's reads starting at its own records, which ListDistancesAndAngles wrote in
        // central-atom order.
        for (auto& e : entries) dd.scratchFile.Read(e);
        if (dd.extendedOutput == 0) {
            out.Write("(/ ' atom1  atom2  atom3       angle      ','   code1   code2   code3    dist12  dist23  dist13')");
        } else {
            out.Write("()");
            out.Write("(a,a,7x,a,a)", " atom1  atom2  atom3   angle    sd     ",
                      "dist12  dist23  dist13       xyz of atom1", "xyz of atom2       xyz of atom3",
                      "   code1   code2   code3");
        }
        for (int k = 0; k < n; ++k) {
            const DistanceRecord& rk = entries[k];
            // Each pair k < l is taken once, and both legs must lie in the angle range.
            if (!inAngleRange(dd, rk.distance)) continue;
            for (int l = k + 1; l < n; ++l) {
                const DistanceRecord& rl = entries[l];
                if (!inAngleRange(dd, rl.distance)) continue;
                setDelta(dd, rk.neighbourPosition, rl.neighbourPosition);
                const float d3Squared = squaredLength(dd, dd.deltaLength);
                // Two neighbours at the same place give no angle. dk and dl are always over 0.001
                // Å because the search stores no shorter distance, so the cosine below has a
                // nonzero denominator.
                if (d3Squared <= SAME_PLACE_SQUARED) continue;
                const float d3 = std::sqrt(d3Squared);
                const float dk = rk.distance, dl = rl.distance;
                // This is the law of cosines at the central atom. For example, dk = dl = 1 and d3²
                // = 2 give cosine 0, and the branch below sets θ to exactly 90.
                const float cosTheta = (dl * dl + dk * dk - d3Squared) / (2.0f * dl * dk);
                // fabs keeps rounding from giving the square root a slightly negative argument.
                // atan2 then yields θ between 0 and 180 degrees.
                const float sinTheta = std::sqrt(std::fabs(1.0f - cosTheta * cosTheta));
                float theta = 90.0f;
                if (cosTheta != 0.0f) theta = std::atan2(sinTheta, cosTheta) * DEGREES_PER_RADIAN;
                // dd.distance holds d3 when ComputeAngleEsd runs, just as the search sets it
                // before ComputeDistanceEsd.
                dd.distance = d3;
                const float esd = ComputeAngleEsd(rk, rl, d3, cosTheta, sinTheta);
                if (dd.extendedOutput == 0) {
                    // code1 and code3 are the two neighbours' codes; the central atom always shows
                    // SELF_CODE.
                    out.Write("(3(3x,a4),f8.3,' (',f6.3,')',3i8,2x,3f8.3)", rk.neighbourLabel,
                              rk.centralLabel, rl.neighbourLabel, theta, esd, rk.symmetryCode,
                              SELF_CODE, rl.symmetryCode, dk, dl, d3);
                } else {
                    out.Write("(3(3x,a4),f8.3,f6.3,2x,3f8.3,2x,2(3f6.3,1x),3f6.3,3i8)",
                              rk.neighbourLabel, rk.centralLabel, rl.neighbourLabel, theta, esd,
                              dk, dl, d3, minusOne(rk.neighbourPosition),
                              minusOne(rk.centralPosition), minusOne(rl.neighbourPosition),
                              rk.symmetryCode, SELF_CODE, rl.symmetryCode);
                }
            }
        }
    }
}

}  // namespace

void GenerateDistanPositions(int phase) {
    DistanData& dd = distanData();
    ListingWriter& out = distanListing();
    out.Write("(/'   List of atomic input positions')");
    out.Write("( '   ==============================')");
    out.Write("(/'      Atom          x                 y                 z',$)");
    out.Write("( '                 g      Biso')");

    // phase is 1-based.
    const int first = firstAtomOfPhase(dd, phase);
    const int n = dd.phaseAtomCount[phase - 1];
    // Positions are cleared first so that none from the previous phase remain.
    ClearPositions(dd);
    for (int i = 0; i < n; ++i) {
        const int a = first + i;
        dd.phaseAtomLabel[i] = dd.atomLabel[a];
        dd.phaseOccupancy[i] = dd.atomOccupancy[a];
        dd.phaseB[i] = dd.atomB[a];
        dd.phaseSigmaX[i] = dd.atomSigmaX[a];
        dd.phaseSigmaY[i] = dd.atomSigmaY[a];
        dd.phaseSigmaZ[i] = dd.atomSigmaZ[a];
        out.Write("(7x,a4,2x,3(f10.5,'(',f6.5,')'),2f10.5)", dd.atomLabel[a], dd.atomX[a],
                  dd.atomSigmaX[a], dd.atomY[a], dd.atomSigmaY[a], dd.atomZ[a], dd.atomSigmaZ[a],
                  dd.atomOccupancy[a], dd.atomB[a]);
        // The atom number passed is 1-based. The search expects atom i's positions from index i
        // times operatorCount onward, and takes the first of them as the atom itself.
        GenerateAtomPositions(dd, i + 1, {dd.atomX[a], dd.atomY[a], dd.atomZ[a]});
    }
    // phaseAtoms is set only after every atom is generated; ListDistancesAndAngles loops over it.
    dd.phaseAtoms = n;
    if (dd.extendedOutput == 1) {
        out.Write("(/)");
        out.Write("(52x,'*************'  )");
        out.Write("(52x,'* Distances *'  )");
        out.Write("(52x,'*************'//)");
    }
}

void ListDistancesAndAngles() {
    DistanData& dd = distanData();
    ListingWriter& out = distanListing();
    const int ops = dd.operatorCount;
    int translations[3];
    // The central atom's +1 offset makes tx = 1..3 mean −1, 0 and +1 cells from it, and tx = 4
    // means +2. The fourth is used when the edge is shorter than maxDistance, for example a = 2.5
    // Å with a limit of 3.0 Å.
    for (int k = 0; k < 3; ++k) translations[k] = dd.cell[k] < dd.maxDistance ? 4 : 3;

    for (int i = 0; i < dd.phaseAtoms; ++i) {
        if (dd.extendedOutput == 1)
            out.Write("(/a,6x,a,7x,a,7x,a)", " atom1 atom2     x,y,z of atom1", " symcod ",
                      "x,y,z of atom2", "distance  s.d.");
        dd.distanceCount[i] = 0;
        const int self = i * ops;
        if (self >= dd.positionCount) continue;   // the atom's positions were not generated
        // The +1 makes tx = 2 the untranslated neighbour. For example, central x 0.2 and neighbour
        // x 0.3 give Δx 0.1 at tx = 2 and −0.9 at tx = 1.
        const std::array<float, 3> c = {dd.posX[self] + 1.0f, dd.posY[self] + 1.0f, dd.posZ[self] + 1.0f};
        const int centralShift[3] = {dd.posShiftX[self], dd.posShiftY[self], dd.posShiftZ[self]};
        bool stopped = false;
        for (int j = 0; j < dd.phaseAtoms && !stopped; ++j) {
            const int own = j * ops;
            for (int s = 0; s < ops && !stopped; ++s) {
                const int p = j * ops + s;
                // Positions marked DUPLICATE_POSITION and indices past the generated ones are
                // skipped.
                if (p >= dd.positionCount || dd.posX[p] == DUPLICATE_POSITION) continue;
                const int shift[3] = {dd.posShiftX[p], dd.posShiftY[p], dd.posShiftZ[p]};
                for (int tx = 1; tx <= translations[0] && !stopped; ++tx) {
                    bool xOutOfBox = false;
                    for (int ty = 1; ty <= translations[1] && !stopped && !xOutOfBox; ++ty) {
                        for (int tz = 1; tz <= translations[2]; ++tz) {
                            // The cap is checked before each candidate. An atom that reaches
                            // MAX_DISTANCES_PER_ATOM is therefore reported as stopped as soon as
                            // any further candidate comes up, even one that would be out of range.
                            if (dd.distanceCount[i] >= MAX_DISTANCES_PER_ATOM) {
                                out.Write("(' **** Stopped at',i5,' distances to ',a4)",
                                          MAX_DISTANCES_PER_ATOM, dd.phaseAtomLabel[i]);
                                WriteLogLine("Too many distances to " + dd.phaseAtomLabel[i]);
                                stopped = true;
                                break;
                            }
                            const std::array<float, 3> q = {dd.posX[p] + (tx - 1), dd.posY[p] + (ty - 1),
                                                            dd.posZ[p] + (tz - 1)};
                            setDelta(dd, c, q);
                            // Out of the box on x: no candidate of this x translation
                            // fits; on y: none of this y translation.
                            if (std::fabs(dd.deltaLength[0]) > dd.boxLimit[0]) {
                                xOutOfBox = true;
                                break;
                            }
                            if (std::fabs(dd.deltaLength[1]) > dd.boxLimit[1]) break;
                            if (std::fabs(dd.deltaLength[2]) > dd.boxLimit[2]) continue;
                            {
                                const float d2 = squaredLength(dd, dd.deltaLength);
                                // The same-place test also drops the central atom itself, found at
                                // operator 1 with tx = ty = tz = 2.
                                if (d2 <= SAME_PLACE_SQUARED || d2 > dd.maxDistanceSquared ||
                                    d2 < dd.minDistanceSquared)
                                    continue;
                                dd.distance = std::sqrt(d2);
                                DistanceRecord r;
                                // The esd gets 1-based atom and operator numbers, the central
                                // position and the neighbour's first generated position, not the
                                // translated q.
                                r.esd = ComputeDistanceEsd(i + 1, j + 1, s + 1, c, positionAt(dd, own));
                                const int t[3] = {tx, ty, tz};
                                int digits[3];
                                for (int k = 0; k < 3; ++k)
                                    digits[k] = 5 + (t[k] - 2) + shift[k] - centralShift[k];
                                r.neighbourLabel = dd.phaseAtomLabel[j];
                                r.centralLabel = dd.phaseAtomLabel[i];
                                r.neighbourPosition = q;
                                r.symmetryCode = (s + 1) * 1000 + digits[0] * 100 + digits[1] * 10 + digits[2];
                                r.centralPosition = c;
                                r.distance = dd.distance;
                                // These terms travel inside the record so the angle pass can hand
                                // them to ComputeAngleEsd through rk and rl.
                                r.positionTermFirst = dd.positionTermFirst;
                                r.positionTermSecond = dd.positionTermSecond;
                                r.cellTerm = dd.cellTerm;
                                r.neighbourOperator = s + 1;
                                r.centralAtom = i + 1;
                                r.neighbourAtom = j + 1;
                                // Records go out grouped by central atom, distanceCount[i] for
                                // each, which is the order both readers rely on.
                                dd.scratchFile.Write(r);
                                ++dd.distanceCount[i];
                                if (dd.extendedOutput == 1)
                                    out.Write("(1x,a4,3x,a4,3f8.4,2x,i6,2x,3f8.4,f9.3,f6.3)",
                                              r.neighbourLabel, r.centralLabel, minusOne(q),
                                              r.symmetryCode, minusOne(c), r.distance, r.esd);
                            }
                        }
                    }
                }
            }
        }
    }
    // Both readers start from the first record, so the file is rewound before each one.
    dd.scratchFile.Rewind();
    if (dd.anglesWanted == 1) writeAngles(dd, out);
    dd.scratchFile.Rewind();
    WriteDistanceTable(dd.scratchFile, out, dd.distanceCount, dd.phaseAtoms);
}

void WriteDistanceTable(DistanScratchFile& scratchFile, ListingWriter& listFile,
                        const std::array<int, DISTAN_MAX_ATOMS>& distanceCount, int atomCount) {
    listFile.Write("(///17x,'*************'/)");
    listFile.Write("(17x,'* Distances *'/)");
    listFile.Write("(17x,'*************'//)");
    std::vector<DistanceRecord> entries;
    for (int i = 0; i < atomCount; ++i) {
        // The heading is written for every atom, even one with no distances.
        listFile.Write("(' atom1  atom2        distance       code1   code2')");
        const int n = distanceCount[i];
        if (n <= 0) continue;
        entries.assign(n, {});
        for (auto& e : entries) scratchFile.Read(e);
        // The pairwise exchange puts the smallest remaining distance at each index p, giving
        // ascending order. For example, 2.1, 1.5, 1.8 becomes 1.5, 1.8, 2.1.
        for (int p = 0; p < n; ++p)
            for (int q = p; q < n; ++q)
                if (entries[q].distance < entries[p].distance) std::swap(entries[p], entries[q]);
        for (const auto& e : entries)
            listFile.Write("(2(3x,a4),f10.4,' (',f6.4,')',2i8)", e.centralLabel, e.neighbourLabel,
                           e.distance, e.esd, SELF_CODE, e.symmetryCode);
        listFile.Write("()");
    }
    // The closing rewind leaves the file at its start for whatever reads it next.
    scratchFile.Rewind();
}

}  // namespace korvane
