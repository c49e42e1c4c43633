// The work area of the distance and angle listing (DISTAN) and of the CIF
// geometry loops: options, atoms, the current phase's cell, operators and
// equivalent positions, the esd work fields, and the record of one distance.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace korvane {

constexpr int DISTAN_MAX_PHASES = 10;
constexpr int DISTAN_MAX_ATOMS = 500;           // over all phases, and per phase
constexpr int DISTAN_MAX_OPERATORS = 192;
constexpr int MAX_DISTAN_POSITIONS = 5000;      // equivalent positions per phase
constexpr int MAX_DISTANCES_PER_ATOM = 500;     // distances kept per central atom
constexpr float DEFAULT_MAX_DISTANCE = 3.0f;     // Angstrom, for a maximum distance of 0
constexpr float DUPLICATE_POSITION = 100.0f;    // posX of a position met before
// Two positions are one when each fractional coordinate differs by at most
// this: images of positions written as 0.33333 and 0.66667 differ by about
// 1.01e-5 in single precision.
constexpr float SAME_POSITION_TOLERANCE = 0.00002f;

// One distance found by the search; the angle listing and the distance table
// read them back. Positions are in the search frame, in which the central
// atom lies between 1 and 2 on every axis.
struct DistanceRecord {
    std::string neighbourLabel;                 // 4 characters
    std::string centralLabel;                   // 4 characters
    std::array<float, 3> neighbourPosition{};
    int symmetryCode = 0;                       // s*1000 + (5+tx)*100 + (5+ty)*10 + (5+tz)
    std::array<float, 3> centralPosition{};
    float distance = 0.0f;                      // Angstrom
    std::array<float, 3> positionTermFirst{};   // the central atom's coordinate terms
    std::array<float, 3> positionTermSecond{};  // the neighbour's coordinate terms
    std::array<float, 6> cellTerm{};            // a, b, c, alpha, beta, gamma
    float esd = 0.0f;                           // Angstrom
    int neighbourOperator = 0;                  // 1 to operatorCount
    int centralAtom = 0;                        // number within the phase, from 1
    int neighbourAtom = 0;                      // number within the phase, from 1
};

// The per-phase store of DistanceRecords: records come back in the order
// written, from the start after each Rewind. Held in memory.
class DistanScratchFile {
public:
    void Clear() { records_.clear(); next_ = 0; }
    void Write(const DistanceRecord& r) { records_.push_back(r); }
    void Rewind() { next_ = 0; }
    // False when no record is left.
    bool Read(DistanceRecord& r) {
        if (next_ >= records_.size()) return false;
        r = records_[next_++];
        return true;
    }
    size_t size() const { return records_.size(); }
private:
    std::vector<DistanceRecord> records_;
    size_t next_ = 0;
};

// Arrays are indexed from 0: entry k-1 holds atom, phase, operator or
// position k. Reals are single precision.
//
// The CIF geometry names some fields otherwise; they are these fields:
// outputUnit = listFile, scratchUnit = scratchFile, atomTotal = atomCount,
// atomEsdX/Y/Z = atomSigmaX/Y/Z, currentAtomCount = phaseAtoms,
// phaseAtomEsdX/Y/Z = phaseSigmaX/Y/Z, cellVolume = volume,
// recipA/B/C = aStar/bStar/cStar, aSquared, bSquared, cSquared, abCosGamma,
// acCosBeta, bcCosAlpha = metric[0..5], reciprocalCosineMatrix = correlation,
// searchLimitA/B/C = boxLimit[0..2], opRotX/Y/Z(k, r) = rotation[k-1][r-1][0/1/2],
// opTranslation = translation, positionX/Y/Z = posX/Y/Z, positionOperator =
// posOperator, positionShift = posShiftX/Y/Z, neighbourCount = distanceCount,
// deltaX/Y/Z = deltaFrac, scaledDeltaX/Y/Z = deltaLength, currentDistance =
// distance, cellTerms = cellTerm, coordinateTerms = positionTermFirst then
// positionTermSecond, GeometryNeighbour = DistanceRecord, MAX_POSITIONS =
// MAX_DISTAN_POSITIONS, MAX_NEIGHBOURS = MAX_DISTANCES_PER_ATOM.
struct DistanData {
    // Files: the listing's file slot (0 when none is open) and the scratch store.
    int listFile = 0;
    DistanScratchFile scratchFile;

    // Project fields.
    std::array<std::string, DISTAN_MAX_PHASES> phaseTitle{};   // first 60 characters used
    std::array<int, DISTAN_MAX_PHASES> phaseAtomCount{};
    int atomCount = 0;
    int addedAtomCount = 0;   // of atomCount, the atoms added after the records' (the Fourier peaks)
    float maxDistance = 0.0f, maxAngleDistance = 0.0f;         // Angstrom
    float minDistance = 0.0f, minAngleDistance = 0.0f;
    float maxDistanceSquared = 0.0f, minDistanceSquared = 0.0f;
    int anglesWanted = 0, extendedOutput = 0;

    // All-atom arrays in the order of the XYZ records.
    std::array<std::string, DISTAN_MAX_ATOMS> atomLabel{};
    std::array<float, DISTAN_MAX_ATOMS> atomX{}, atomY{}, atomZ{};
    std::array<float, DISTAN_MAX_ATOMS> atomOccupancy{}, atomB{};
    std::array<float, DISTAN_MAX_ATOMS> atomSigmaX{}, atomSigmaY{}, atomSigmaZ{};

    // Phase fields.
    std::array<float, 6> cell{};       // a, b, c (Angstrom), alpha, beta, gamma (degrees)
    std::array<float, 6> cellEsd{};    // angles in degrees until the cell block is written, then radians
    float cosAlpha = 0.0f, cosBeta = 0.0f, cosGamma = 0.0f;
    float sinAlpha = 0.0f, sinBeta = 0.0f, sinGamma = 0.0f;
    float aStar = 0.0f, bStar = 0.0f, cStar = 0.0f;            // 1/Angstrom
    float cosAlphaStar = 0.0f, cosBetaStar = 0.0f, cosGammaStar = 0.0f;
    float volume = 0.0f;                                       // cubic Angstrom
    std::array<float, 6> metric{};     // a^2, b^2, c^2, ab cos gamma, ac cos beta, bc cos alpha
    std::array<std::array<float, 3>, 3> correlation{};   // upper triangle: 1, 2cos gamma*, 2cos beta*, 2cos alpha*
    int crystalSystem = 0;             // 1 Triclinic .. 7 Cubic
    std::array<float, 3> boxLimit{};   // maxDistance a* a, maxDistance b* b, maxDistance c* c
    int operatorCount = 0;
    std::array<std::array<std::array<float, 3>, 3>, DISTAN_MAX_OPERATORS> rotation{};   // [s][row][column]
    std::array<std::array<float, 3>, DISTAN_MAX_OPERATORS> translation{};
    int phaseAtoms = 0;
    std::array<std::string, DISTAN_MAX_ATOMS> phaseAtomLabel{};
    std::array<float, DISTAN_MAX_ATOMS> phaseOccupancy{}, phaseB{};
    std::array<float, DISTAN_MAX_ATOMS> phaseSigmaX{}, phaseSigmaY{}, phaseSigmaZ{};
    // Position k = (i-1)*operatorCount + s of atom i under operator s, at index k-1.
    std::array<float, MAX_DISTAN_POSITIONS> posX{}, posY{}, posZ{};
    std::array<int, MAX_DISTAN_POSITIONS> posOperator{};
    std::array<int, MAX_DISTAN_POSITIONS> posShiftX{}, posShiftY{}, posShiftZ{};
    int positionCount = 0;             // positions generated for the phase (at most 5000)
    std::array<int, DISTAN_MAX_ATOMS> distanceCount{};

    // Work fields of the esd routines.
    std::array<float, 3> deltaFrac{};
    std::array<float, 3> deltaLength{};    // Angstrom
    float distance = 0.0f;                 // Angstrom
    std::array<float, 6> cellTerm{};
    std::array<float, 3> positionTermFirst{}, positionTermSecond{};
    std::array<float, 15> angleTerm{};     // nine coordinate terms, then six cell terms
};

DistanData& distanData();   // the program's one instance

// From the cell (Angstrom, degrees): its sines and cosines, volume,
// reciprocal lengths and angle cosines, correlation and metric terms.
void DeriveCellTerms(DistanData& d);
// Clears the shifts and the count of the phase's positions before they are generated.
void ClearPositions(DistanData& d);
// The positions of phase atom i (from 1) at x under every operator, at
// (i-1)*operatorCount + s: reduced into the cell by at most one step each way
// with the shifts that did it, and a position at the place of an earlier
// operator's (each coordinate within 2e-5, also across the cell edge) marked
// with DUPLICATE_POSITION in posX. Past MAX_DISTAN_POSITIONS it logs "Too
// many positions generated" and stops.
void GenerateAtomPositions(DistanData& d, int i, const std::array<float, 3>& x);
// True for a cell that can be: its volume a positive finite number (angles
// that close no cell give NaN, an edge of 0 a volume of 0).
bool IsPossibleCellVolume(float volume);
// 1 Triclinic .. 7 Cubic from exact comparisons of the cell values.
int CrystalSystemOfCell(const std::array<float, 6>& cell);
// The crystal system and the search limits: a maximum distance of 0 becomes
// 3 Angstrom, a maximum angle distance of 0 the maximum distance.
void SetDistanceLimits(DistanData& d);

}  // namespace korvane
