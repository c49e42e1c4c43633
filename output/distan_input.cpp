// DISTAN project input: header and DIST options, atoms with their esds and
// phases, and each phase's cell block and symmetry block.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "app/base/cell_geometry.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "crystal/space_group_operators.hpp"
#include "crystal/space_group_parser.hpp"
#include "crystal/symbol_record.hpp"
#include "crystal/symmetry_text.hpp"
#include "output/distan_steps.hpp"
#include "output/record_reads.hpp"

namespace korvane {
namespace {

constexpr float DEFAULT_MAX_ANGLE_DISTANCE = 2.0f;
constexpr int DEFAULT_DIST_MODE = 2;
constexpr int TITLE_WIDTH = 60;
constexpr float SDXY_NO_ESD = 1.0f;   // a first esd above this means "no esds"

constexpr const char* SYSTEM_NAMES[] = {"Triclinic", "Monoclinic", "Orthorhombic", "Hexagonal",
                                        "Rhombohedral", "Tetragonal", "Cubic"};

// Cuts text to its first n characters and pads it with spaces to exactly n. For example, "C1" with
// n = 4 gives "C1  ", and "Oxygen" gives "Oxyg".
std::string firstColumns(const std::string& text, size_t n) {
    std::string s = text.substr(0, n);
    s.resize(n, ' ');
    return s;
}

// Sets the defaults first, so the ranges and mode are always defined. A DIST record replaces all
// four ranges and the mode together, and only when it reads; a missing or unreadable DIST leaves
// every default.
void readDistOptions(DistanData& dd) {
    dd.maxDistance = DEFAULT_MAX_DISTANCE;
    dd.maxAngleDistance = DEFAULT_MAX_ANGLE_DISTANCE;
    dd.minDistance = 0.0f;
    dd.minAngleDistance = 0.0f;
    int mode = DEFAULT_DIST_MODE;
    float v[4] = {};
    int m = 0;
    if (ReadRecord("DIST", distan_reads::DIST, v[0], v[1], v[2], v[3], m) == RecordRead::Read) {
        dd.maxDistance = v[0];
        dd.maxAngleDistance = v[1];
        dd.minDistance = v[2];
        dd.minAngleDistance = v[3];
        mode = m;
    }
    // Mode 0 or 1 gives no angles, mode 2 gives angles only, and mode 3 or more gives angles with
    // extended output. The default mode 2 therefore lists angles without the extended layout.
    dd.anglesWanted = mode >= 2 ? 1 : 0;
    dd.extendedOutput = mode > 2 ? 1 : 0;
}

// Moves entries [from, end) of every all-atom array to stand at `to`.
void rotateAtoms(DistanData& dd, int to, int from, int end) {
    // std::rotate needs to <= from <= end. Entries [to, from) shift right by end - from places,
    // and all nine arrays move alike, so each index still names one atom.
    auto move = [&](auto& a) { std::rotate(a.begin() + to, a.begin() + from, a.begin() + end); };
    move(dd.atomLabel);
    move(dd.atomX);
    move(dd.atomY);
    move(dd.atomZ);
    move(dd.atomOccupancy);
    move(dd.atomB);
    move(dd.atomSigmaX);
    move(dd.atomSigmaY);
    move(dd.atomSigmaZ);
}

// Atoms beyond the sum of the PHNA counts join phase 1, after its own atoms. For example, counts
// {2, 3} with 7 atoms give total 5 and surplus 2. Entries 5..6 rotate to index 2, and the counts
// become {4, 3}.
void assignAtomsToPhases(DistanData& dd, int phaseCount) {
    int total = 0;
    for (int p = 0; p < phaseCount; ++p) total += dd.phaseAtomCount[p];
    if (total < dd.atomCount) {
        const int surplus = dd.atomCount - total;
        // With a single phase the surplus atoms already follow phase 1's atoms, so only a
        // multi-phase run needs the rotation.
        if (phaseCount > 1) rotateAtoms(dd, dd.phaseAtomCount[0], total, dd.atomCount);
        dd.phaseAtomCount[0] += surplus;
    }
    // Counts reaching past the atoms read are cut back to the atoms there are.
    int before = 0;
    for (int p = 0; p < phaseCount; ++p) {
        // The cap is the number of atoms left after the earlier phases. For example, 7 atoms with
        // counts {4, 500} give phase 1 min(4, 7) = 4 and phase 2 min(500, 3) = 3. A phase after
        // the atoms run out gets 0.
        dd.phaseAtomCount[p] = std::clamp(dd.phaseAtomCount[p], 0, dd.atomCount - before);
        before += dd.phaseAtomCount[p];
    }
}

// The phase count of JOBT (1 without one) held to 1..10, and each phase's
// title and atom count.
int readPhases(DistanData& dd) {
    int job = 0, profile = 0, phases = 1;
    int phaseCount = 1;
    if (ReadRecord("JOBT", distan_reads::JOBT, job, profile, phases) == RecordRead::Read) phaseCount = phases;
    // A JOBT phase count of 0 or below gives 1. A count above DISTAN_MAX_PHASES gives
    // DISTAN_MAX_PHASES.
    phaseCount = std::clamp(phaseCount, 1, DISTAN_MAX_PHASES);
    std::string text;
    for (int p = 0; p < phaseCount; ++p) {
        dd.phaseTitle[p] = "untitled phase";
        if (FindRecord("PHTI", text)) dd.phaseTitle[p] = firstColumns(text, TITLE_WIDTH);
        // A phase without a PHNA that reads starts at DISTAN_MAX_ATOMS. assignAtomsToPhases later
        // cuts this back to the atoms actually read.
        dd.phaseAtomCount[p] = DISTAN_MAX_ATOMS;
        int count = 0;
        if (ReadRecord("PHNA", distan_reads::PHNA, count) == RecordRead::Read) dd.phaseAtomCount[p] = count;
    }
    return phaseCount;
}

void putAtom(DistanData& dd, int n, const AtomRecord& atom) {
    // The label is cut or padded to 4 columns to fit the a4 fields of the listing. Esds are not
    // set here; readAtoms fills them afterwards.
    dd.atomLabel[n] = firstColumns(atom.label, 4);
    dd.atomX[n] = atom.x;
    dd.atomY[n] = atom.y;
    dd.atomZ[n] = atom.z;
    dd.atomOccupancy[n] = atom.occupancy;
    dd.atomB[n] = atom.b;
}

// The atoms (at most 500) with their B from BISO and their coordinate esds,
// then addedAtoms as they are, while there is room.
void readAtoms(DistanData& dd, std::span<const AtomRecord> addedAtoms = {}) {
    int n = 0;
    // Reading stops at the first missing XYZ record or at DISTAN_MAX_ATOMS, whichever comes first.
    for (; n < DISTAN_MAX_ATOMS; ++n) {
        AtomRecord atom;
        if (ReadRecordWith("XYZ ", [&](const std::string& data) { return ParseAtomRecord(data, atom); }) ==
            RecordRead::Missing)
            break;
        putAtom(dd, n, atom);
        std::string label;
        float b = 0.0f;
        // A BISO that reads replaces the B taken from the XYZ record; otherwise the XYZ value
        // stays.
        if (ReadRecord("BISO", "(a4,6x,f10.0)", label, b) == RecordRead::Read) dd.atomB[n] = b;
    }
    const int own = n;
    // Added atoms fill only the slots left after the atoms read. For example, 498 read atoms and 5
    // added ones keep 2 added atoms, so addedAtomCount is 2 and the other 3 are dropped.
    for (size_t k = 0; k < addedAtoms.size() && n < DISTAN_MAX_ATOMS; ++k) putAtom(dd, n++, addedAtoms[k]);
    dd.atomCount = n;
    dd.addedAtomCount = n - own;

    // Zeroing first leaves zero esds for added atoms and for every atom past the last SDXY taken.
    dd.atomSigmaX.fill(0.0f);
    dd.atomSigmaY.fill(0.0f);
    dd.atomSigmaZ.fill(0.0f);
    // SDXY records pair with the atoms read, in order. The loop stops at the first missing record
    // or at one whose x esd exceeds SDXY_NO_ESD, and esds already stored stay. A first SDXY with x
    // esd 9.0 therefore leaves all esds at zero.
    for (int i = 0; i < own; ++i) {
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        if (ReadRecord("SDXY", distan_reads::SDXY, sx, sy, sz) == RecordRead::Missing) break;
        if (sx > SDXY_NO_ESD) break;
        dd.atomSigmaX[i] = sx;
        dd.atomSigmaY[i] = sy;
        dd.atomSigmaZ[i] = sz;
    }
}

// The phase's CELL into cell and its SDCE into cellEsd (zero without one).
RecordRead readCell(DistanData& dd) {
    const RecordRead cell = ReadCellRecord(dd.cell);
    // On a missing CELL, cellEsd is left as it was; the caller treats this as an error either way.
    if (cell == RecordRead::Missing) return cell;
    dd.cellEsd.fill(0.0f);
    ReadRecord("SDCE", distan_reads::SDCE, dd.cellEsd);
    return cell;
}

}  // namespace

void ReadDistanHeader(int& phaseCount, int& error) {
    DistanData& dd = distanData();
    ListingWriter& out = distanListing();
    error = 0;
    // The listing heading shows only the first 10 characters of the formatted date-time.
    const std::string date = FormatDateTime(20).substr(0, 10);
    std::string title = firstColumns("Untitled", TITLE_WIDTH);
    std::string text;
    if (FindRecord("TITL", text)) title = firstColumns(text, TITLE_WIDTH);
    out.Write("(52x,'DISTAN',4x,a10)", date);
    out.Write("(3x,a60)", title);

    // The phases and DIST options are read before the limits are written, so the listed ranges are
    // the ones the search uses.
    phaseCount = readPhases(dd);
    readDistOptions(dd);

    out.Write("(/'   Maximum number of atoms is ',i5)", DISTAN_LIST_ATOM_LIMIT);
    out.Write("( '   Distances calculated within the range',$)");
    out.Write("(f5.2,' -',f5.2,' A')", dd.minDistance, dd.maxDistance);
    if (dd.anglesWanted == 1) {
        out.Write("('   Angles calculated within the range   ',$)");
        out.Write("(f5.2,' -',f5.2,' A')", dd.minAngleDistance, dd.maxAngleDistance);
    }
}

void ReadDistanAtoms(int phaseCount, int& error, std::span<const AtomRecord> addedAtoms) {
    DistanData& dd = distanData();
    error = 0;
    // Needs phaseCount and phaseAtomCount from ReadDistanHeader, so that call must come first.
    readAtoms(dd, addedAtoms);
    assignAtomsToPhases(dd, phaseCount);
}

void ReadDistanCell(int& error) {
    DistanData& dd = distanData();
    ListingWriter& out = distanListing();
    error = 0;
    const RecordRead cell = readCell(dd);
    if (cell == RecordRead::Missing) WriteLogLine(" CELL record missing");
    // Both a missing and an unreadable CELL, and any record already refused, end here with error 1
    // before any line is written.
    if (cell != RecordRead::Read || AnyRecordUnreadable()) {
        error = 1;
        return;
    }

    DeriveCellTerms(dd);

    // The cosine is clamped to [-1, 1] first, so rounding just past ±1 gives 0 or 180 degrees
    // rather than NaN.
    auto angle = [](float cosine) { return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * DEGREES_PER_RADIAN; };
    out.Write("(/'   Cell parameters'/'   ==============='/)");
    out.Write("(3f10.4,3f10.3)", dd.cell, dd.cellEsd);
    // The cell line is already written when an impossible volume returns IMPOSSIBLE_CELL, so the
    // listing shows the cell that failed.
    if (!IsPossibleCellVolume(dd.volume)) {
        error = IMPOSSIBLE_CELL;
        return;
    }
    out.Write("('   Cell volume =',f12.6)", dd.volume);
    out.Write("(/'   Reciprocal cell parameters')");
    out.Write("(1x,3f10.6,3f10.3)", dd.aStar, dd.bStar, dd.cStar, angle(dd.cosAlphaStar),
              angle(dd.cosBetaStar), angle(dd.cosGammaStar));
    // The angle esds become radians, for example 0.05 degrees to about 0.000873. This happens only
    // after they are listed in degrees, and only for a cell that passed the volume check.
    for (int k = 3; k < 6; ++k) dd.cellEsd[k] /= DEGREES_PER_RADIAN;
}

void ReadDistanSymmetry(int& error) {
    DistanData& dd = distanData();
    ListingWriter& out = distanListing();
    error = 0;
    // SetDistanceLimits runs before anything else here. Its results are not checked, so SPGR
    // errors still follow it.
    SetDistanceLimits(dd);

    out.Write("(/'   Symmetry information')");
    out.Write("('   ===================='/)");
    // crystalSystem must lie in 1..7 to index the seven names.
    out.Write("('   ',a/)", SYSTEM_NAMES[dd.crystalSystem - 1]);

    std::string text;
    if (!FindRecord("SPGR", text)) {
        WriteLogLine("SPGR missing");
        error = 1;
        return;
    }
    // The symbol as every reader reads the record (the run's operators); one
    // that does not read is refused naming SPGR, and nothing is listed.
    const crystal::SymbolRecord record = crystal::ReadSymbolRecord(text);
    if (record.status != crystal::SymbolRecordStatus::Read) {
        NoteUnreadableRecord("SPGR", text, record.refusal);
        error = 1;
        return;
    }
    std::vector<std::string> characters;
    // The symbol is cut or padded to 20 characters, and each character becomes its own string for
    // the 20a1 format.
    for (char ch : firstColumns(record.shown, 20)) characters.emplace_back(1, ch);
    out.Write("(/'   Space group symbol: ',20a1/)", characters);

    const int count = record.operatorCount;
    // Static storage is kept between calls, but both lists are refilled on every call, so no
    // previous phase's operators remain.
    static crystal::OperatorList operators;
    operators = record.operators;
    static crystal::OperatorTexts texts;
    crystal::FormatOperatorTexts(count, operators, texts);
    out.Write("('   The symmetry operations are:'/)");
    for (int s = 0; s < count; ++s)
        out.Write("(2x,i3,2x,a,a,a)", s + 1, "'", TrimRight(texts[s]), "'");

    dd.operatorCount = count;
    for (int s = 0; s < count; ++s) {
        for (int k = 0; k < 3; ++k) {
            // Each operator is a row-major 3x4 block: element 4k+m is rotation row k, column m,
            // and element 4k+3 is the translation on axis k. For example, element 5 is row 1,
            // column 1, and element 7 is the y translation.
            for (int m = 0; m < 3; ++m) dd.rotation[s][k][m] = operators[s][4 * k + m];
            dd.translation[s][k] = operators[s][4 * k + 3];
        }
    }
}

}  // namespace korvane
