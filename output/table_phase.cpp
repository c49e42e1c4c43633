// TABLE, for each phase: the phase header (title, RB, space group, cell,
// volume, scale, absorption, density), the profile parameters, and the atom
// and anisotropic displacement tables.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "app/base/cell_geometry.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/phase_vectors.hpp"
#include "app/base/phase_weights.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "crystal/symbol_record.hpp"
#include "output/table_state.hpp"
#include "output/record_reads.hpp"

namespace korvane {
namespace {

constexpr float AVOGADRO_SCALE = 0.6023f;       // amu per cubic Angstrom to g/cm^3
// Used only when the anisotropic table shows U: each beta term and its esd are divided by this
// times two reciprocal-cell entries.
constexpr float TWO_PI_SQUARED = 19.739208f;
// The anisotropic table is written only when some atom has a beta term whose magnitude exceeds
// this.
constexpr float ANISO_THRESHOLD = 0.00001f;
// Profile-function numbers (jobControls[1]) that change the profile lines: 6 writes left and right
// halves, and 7 writes axial divergence in place of the asymmetry line.
constexpr int PROFILE_SPLIT = 6;
constexpr int PROFILE_AXIAL = 7;
// Width of the phase title, matching the a60 field it is written with.
constexpr int TITLE_WIDTH = 60;

// Cuts text to n characters or pads it with blanks to n, so a fixed a-field always gets exactly n
// characters; for example "Fe1" with n = 4 gives "Fe1 ".
std::string firstColumns(const std::string& text, size_t n) {
    std::string s = text.substr(0, n);
    s.resize(n, ' ');
    return s;
}

// One row of the atom table: value and esd for position, occupancy and B, plus six beta terms and
// their esds, held between the reading and writing passes of WriteTableAtoms.
struct TableAtom {
    std::string label;
    float x = 0, y = 0, z = 0, occupancy = 0, b = 0;
    float sx = 0, sy = 0, sz = 0, socc = 0, sb = 0;
    std::array<float, 6> beta{};     // 11, 22, 33, 12, 13, 23
    std::array<float, 6> sbeta{};
};

// Index pairs of the six anisotropic terms.
constexpr int BETA_ROW[6] = {0, 1, 2, 0, 0, 1};
// Maps term k to its tensor row and column; for example k = 4 (the 13 term) gives row 0, column 2.
constexpr int BETA_COLUMN[6] = {0, 1, 2, 1, 2, 2};

// Adds the equivalent isotropic B to a.b: Beq = 4/3 times the sum of beta_ij g_ij over all nine
// ij, so each off-diagonal term counts twice. For a cubic cell with a = 4 (g11 = g22 = g33 = 16)
// and beta11 = beta22 = beta33 = 0.01, the sum is 0.48 and Beq is 0.64. Esds combine in
// quadrature, first across the terms and then with the existing sb.
void foldEquivalentB(const TableState& t, TableAtom& a) {
    float sum = 0.0f, variance = 0.0f;
    for (int k = 0; k < 6; ++k) {
        const float g = t.metricTensor[BETA_ROW[k]][BETA_COLUMN[k]];
        const int times = k < 3 ? 1 : 2;   // off-diagonal terms stand twice in the trace
        sum += times * a.beta[k] * g;
        variance += times * (a.sbeta[k] * g) * (a.sbeta[k] * g);
    }
    const float bEq = 4.0f / 3.0f * sum;
    const float sbEq = 4.0f / 3.0f * std::sqrt(variance);
    a.b += bEq;
    a.sb = std::sqrt(sbEq * sbEq + a.sb * a.sb);
}

// The records of the atoms of a phase beyond the table's 200, so that the
// next phase starts at its own first atom as in the refinement. Returns the
// number of atoms skipped (of the count asked for, those with an XYZ record).
int skipSurplusAtoms(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Stops at the first missing XYZ and returns only the number of atoms actually passed.
        if (!FindRecord("XYZ ", text)) return i;
        // The other records of each atom are looked up too, whatever the result, so that none of
        // them is left for the next phase.
        for (const char* key : {"BISO", "BETA", "SDXY", "SDBI", "SDBE"}) FindRecord(key, text);
    }
    // With a negative count the loop does not run and max returns 0.
    return std::max(count, 0);
}

}  // namespace

// Writes the header of phase phaseIndex and leaves in TableState what the later sections of the
// phase use: atomCount, phnaValues, cellPresent, metricTensor, reciprocalCell, volume, scale and
// the per-phase weight terms. It must therefore run first for each phase.
void WriteTablePhaseHeader() {
    TableState& t = tableState();
    ListingWriter& out = t.tabFile;
    // Zero-based index into the per-phase arrays.
    const int p = t.phaseIndex - 1;
    std::string text;

    // The atom count starts at the table's limit. The PHNA read fills it together with the nine
    // direction values, which are cleared first.
    t.atomCount = MAX_TABLE_ATOMS;
    t.phnaValues.fill(0.0f);
    if (ReadRecord("PHNA", table_reads::PHNA, t.atomCount, t.phnaValues) == RecordRead::Missing)
        out.Write("(a)", "PHNA record missing");
    // The directions the run uses (a blank first vector is 0 0 1).
    CompletePhaseVectors(std::span(t.phnaValues).subspan<0, 3>(), std::span(t.phnaValues).subspan<3, 3>(),
                         std::span(t.phnaValues).subspan<6, 3>());

    // Cuts the title to 60 characters or pads it with blanks to 60, so the a60 field always gets
    // exactly 60 characters.
    std::string title = firstColumns("Unknown phase name", TITLE_WIDTH);
    if (FindRecord("PHTI", text)) title = firstColumns(text, TITLE_WIDTH);
    out.Write("(//' Phase no. ',i2,5x,a60)", t.phaseIndex, title);

    // Phase 1 shows the R value kept from the first RVAL record. Later phases read RVAL again,
    // with rb cleared first, so a phase without a value prints no RB line.
    float rb = t.firstRb;
    int bragg = t.firstBraggCount;
    if (t.phaseIndex >= 2) {
        rb = 0.0f;
        int parameters = 0, observations = 0, unused = 0;
        float rp = 0, rwp = 0, chi2 = 0, rRestraint = 0;
        ReadRecord("RVAL", table_reads::RVAL, parameters, observations, bragg, rp, rwp, chi2, rb, rRestraint, unused);
    }
    // Only a positive RB is printed. The $ in the first format keeps the line open, so the
    // reflection count follows on the same line.
    if (rb > 0.0f) {
        out.Write("(/' RB = ',f5.2,3x,$)", rb);
        out.Write("(i5,' Bragg reflections.'/)", bragg);
    }

    // The symbol as every reader reads the record: a compact symbol spaced,
    // its note left out; one that does not read stops the table (naming SPGR).
    if (FindRecord("SPGR", text)) {
        // When the symbol cannot be read, the record is reported and the rest of this header is
        // skipped. writeProjectPage still goes on to the profile and atom sections of the phase.
        const crystal::SymbolRecord record = crystal::ReadSymbolRecord(text);
        if (record.status != crystal::SymbolRecordStatus::Read) {
            NoteUnreadableRecord("SPGR", text, record.refusal);
            return;
        }
        out.Write("(' Space group   :    ',a20/)", firstColumns(record.shown, 20));
    } else {
        out.Write("(a)", "SPGR record missing");
    }

    // Reset for each phase and set only by a CELL record that is read. It gates the metric tensor,
    // the volume, the equivalent B and the U conversion.
    t.cellPresent = 0;
    std::array<float, 6> cell{}, cellEsd{};
    if (ReadCellRecord(cell) == RecordRead::Missing) {
        out.Write("(a)", "CELL record missing");
    } else {
        ReadRecord("SDCE", table_reads::CELL, cellEsd);
        out.Write("(' Unit cell     : ',$)");
        out.Write("(3(f10.6,'(',f7.6,')'),' A')", cell[0], cellEsd[0], cell[1], cellEsd[1], cell[2], cellEsd[2]);
        out.Write("(16x,3(f10.5,'(',f7.5,')'),' deg.')", cell[3], cellEsd[3], cell[4], cellEsd[4], cell[5],
                  cellEsd[5]);
        t.cellPresent = 1;
    }
    t.volume = 0.0f;
    if (t.cellPresent == 1) {
        // Builds the metric tensor g_ij = a_i a_j cos(angle between them). Alpha (cell[3]) lies
        // between b and c, so it enters g[1][2]. A cubic cell with a = 4 gives 16 on the diagonal
        // and off-diagonal values near zero.
        const float ca = std::cos(cell[3] / DEGREES_PER_RADIAN);
        const float cb = std::cos(cell[4] / DEGREES_PER_RADIAN);
        const float cg = std::cos(cell[5] / DEGREES_PER_RADIAN);
        auto& g = t.metricTensor;
        g[0][0] = cell[0] * cell[0];
        g[1][1] = cell[1] * cell[1];
        g[2][2] = cell[2] * cell[2];
        g[0][1] = g[1][0] = cell[0] * cell[1] * cg;
        g[0][2] = g[2][0] = cell[0] * cell[2] * cb;
        g[1][2] = g[2][1] = cell[1] * cell[2] * ca;
        // The volume is the reciprocal of what ComputeReciprocalCell returns. That call also fills
        // reciprocalCell, which WriteTableAtoms reads for the U conversion.
        t.volume = 1.0f / ComputeReciprocalCell(cell, t.reciprocalCell);
        // The esd comes from the relative esds of the three edges only. For example, V = 100 with
        // esds of 0.001 on edges of 10 gives 100 × 0.0003 = 0.03.
        t.volumeEsd = t.volume * (cellEsd[0] / cell[0] + cellEsd[1] / cell[1] + cellEsd[2] / cell[2]);
        out.Write("('    Volume     : ',14x,f12.3,'(',f7.3,') A**3'/)", t.volume, t.volumeEsd);
    }

    // Cleared for each phase, so a phase without SCAL carries zeros into the weight terms below.
    t.scale = t.overallB = t.sdScale = t.sdOverallB = 0.0f;
    if (ReadRecord("SCAL", table_reads::SCAL, t.scale, t.overallB) != RecordRead::Missing) {
        ReadRecord("SDSC", table_reads::SCAL, t.sdScale, t.sdOverallB);
        out.Write("(' Scale factor                : ',$)");
        out.Write("(f11.8,'(',f9.8,')')", t.scale, t.sdScale);
        out.Write("(' Overall temp. fact. coeff.  : ',$)");
        out.Write("(f7.4,'(',f6.4,') A**2')", t.overallB, t.sdOverallB);
    }

    // Guards the per-phase arrays; writeProjectPage already limits the phase count to
    // MAX_TABLE_PHASES.
    if (p >= MAX_TABLE_PHASES) return;
    const std::optional<PhaseWeights> sums = ReadRunSums();
    if (!sums) {   // no record, or none of a run's sums: the values are left out
        // The flag stays set for the rest of the page; writeProjectPage clears it when a page
        // starts.
        t.molecularWeight[p] = t.absorption[p] = 0.0f;
        t.weightTerm[p] = 0.0f;
        t.phmwMissing = true;
        return;
    }
    t.molecularWeight[p] = sums->cellMass;
    t.absorption[p] = sums->absorption;
    const float v = t.volume;
    // Density in g/cm^3 from cell mass and volume: 400 amu in 100 A^3 gives 400 / 100 / 0.6023 =
    // 6.641. Without a volume the density prints as 0.
    const float density = v > 0.0f ? t.molecularWeight[p] / v / AVOGADRO_SCALE : 0.0f;
    // The per-phase terms are scale·M·V and scale·V², and their variances come from the scale esd
    // alone. With scale 2, M 400 and V 100 the terms are 80000 and 20000.
    t.weightTerm[p] = t.scale * t.molecularWeight[p] * v;
    t.volumeTerm[p] = t.scale * v * v;
    t.weightVar[p] = (t.sdScale * t.molecularWeight[p] * v) * (t.sdScale * t.molecularWeight[p] * v);
    t.volumeVar[p] = (t.sdScale * v * v) * (t.sdScale * v * v);
    out.Write("(' Absorption coefficient      : ',$)");
    out.Write("(f12.3,'  /cm')", t.absorption[p]);
    out.Write("(' Density                     : ',$)");
    out.Write("(f12.3,'  g/cm**3')", density);
}

// Writes the profile lines of the current phase from the profile records, laid out by the profile
// function in jobControls[1]. The direction lines read phnaValues, so this must run after
// WriteTablePhaseHeader.
void WriteTableProfileParameters() {
    TableState& t = tableState();
    ListingWriter& out = t.tabFile;
    // Reads one six-value profile record with the shared PROFILE layout.
    auto take = [&](const char* key, auto& values) { ReadRecord(key, table_reads::PROFILE, values); };
    std::array<float, 6> h{}, sh{}, strain{}, sstrain{}, pk{}, spk{}, axid{};
    // The two preferred-orientation values default to 1, which writes no orientation lines unless
    // a record changes them.
    std::array<float, 3> asym = {1.0f, 0.0f, 1.0f}, sasym{};
    take("HWTH", h);
    take("SDHW", sh);
    take("STSZ", strain);
    take("SDTZ", sstrain);
    take("PKSH", pk);
    take("SDPK", spk);
    // A present ASYM record replaces all three defaults: the array is cleared before the
    // fixed-format read, and a read error returns false.
    ReadRecordWith("ASYM", [&](const std::string& data) {
        asym = {};
        return fixed::read(data, table_reads::ASYM, asym) != fixed::READ_ERROR;
    });
    ReadRecord("SDAS", table_reads::ASYM, sasym);
    take("AXID", axid);

    const char* three = "(3(f8.5,'(',f6.5,')'))";
    const char* two = "(2(f8.5,'(',f6.5,')'))";
    const char* one = "(f8.5,'(',f6.5,')')";
    const int profile = t.profileFunction();
    // Profile 6 has its own block below with left and right halves; every other profile gets this
    // block.
    if (profile != PROFILE_SPLIT) {
        out.Write("(' Halfwidth parameters        : ',$)");
        out.Write(three, h[0], sh[0], h[1], sh[1], h[2], sh[2]);
        // The strain and size line is written only when a value or esd of the first two terms is
        // nonzero.
        if (strain[0] != 0.0f || strain[1] != 0.0f || sstrain[0] != 0.0f || sstrain[1] != 0.0f) {
            out.Write("(' Strain and size parameters  : ',$)");
            out.Write(two, strain[0], sstrain[0], strain[1], sstrain[1]);
        }
        if (profile == PROFILE_AXIAL) {
            out.Write("(' Axial divergence parameters : ',$)");
            // AXID holds values in 0–2 and their esds in 3–5: divergence uses 0/3 and 1/4, and
            // transparency uses 2/5.
            out.Write(two, axid[0], axid[3], axid[1], axid[4]);
        } else {
            out.Write("(' Asymmetry parameter         : ',$)");
            out.Write(one, asym[1], sasym[1]);
        }
        if (profile == 8 || profile == 9) {
            out.Write("(' Transparency parameter      : ',$)");
            out.Write(one, axid[2], axid[5]);
        }
        out.Write("(' Lorentzian parameters       : ',$)");
        out.Write(three, pk[0], spk[0], pk[1], spk[1], pk[2], spk[2]);
    }
    // These profile numbers add crystallite sizes derived from the Lorentzian terms.
    if (profile == 3 || profile == 5 || profile == 9) {
        const float lambda = t.wavelength1;
        if (pk[0] != 0.0f) {
            // Size from the first Lorentzian term: d = lambda · DEGREES_PER_RADIAN / pk0, so
            // lambda 1.5406 and pk0 0.05 give about 1765 A. The esd is d times the relative esd of
            // pk0.
            const float d1 = lambda * DEGREES_PER_RADIAN / pk[0];
            const float sd1 = spk[0] * d1 / pk[0];
            out.Write("(' Voigt particle size         : ',$)");
            out.Write("(f8.0,'(',f5.0,') A')", d1, sd1);
        }
        if (pk[1] != 0.0f) {
            // The second size uses pk0 + pk1, with the two esds combined in quadrature. It is
            // written only when pk1 is nonzero.
            const float sum = pk[0] + pk[1];
            const float d2 = lambda * DEGREES_PER_RADIAN / sum;
            const float sd2 = std::sqrt(spk[0] * spk[0] + spk[1] * spk[1]) * d2 / sum;
            out.Write("('                  by         : ',$)");
            out.Write("(f8.0,'(',f5.0,') A')", d2, sd2);
        }
        out.Write("('        in direction         : ',$)");
        // The size direction is the second PHNA vector.
        out.Write("(3f6.3)", t.phnaValues[3], t.phnaValues[4], t.phnaValues[5]);
    }
    if (profile == PROFILE_SPLIT) {
        out.Write("(' Halfwidth parameters (left) : ',$)");
        out.Write(three, h[0], sh[0], h[1], sh[1], h[2], sh[2]);
        out.Write("(' Halfwidth parameters (right): ',$)");
        out.Write(three, h[3], sh[3], h[4], sh[4], h[5], sh[5]);
        out.Write("(' Lorentzian parametrs (left) : ',$)");
        out.Write(three, pk[0], spk[0], pk[1], spk[1], pk[2], spk[2]);
        out.Write("(' Lorentzian parametrs (right): ',$)");
        out.Write(three, pk[3], spk[3], pk[4], spk[4], pk[5], spk[5]);
    }
    // Writes one preferred-orientation value together with the PHNA vector that starts at index
    // from: 0 for the first vector, 6 for the third.
    auto orientation = [&](float value, float esd, int from) {
        out.Write("(' Pref. orientation parameter : ',$)");
        out.Write(one, value, esd);
        out.Write("('                   direction : ',$)");
        out.Write("(3f6.3)", t.phnaValues[from], t.phnaValues[from + 1], t.phnaValues[from + 2]);
    };
    if (asym[0] != 1.0f) orientation(asym[0], sasym[0], 0);
    if (asym[2] != 1.0f) orientation(asym[2], sasym[2], 6);
}

// Reads the atoms of the current phase and writes the coordinate table, then the anisotropic table
// when any beta term is significant. It reads the atomCount left by WriteTablePhaseHeader and
// advances runningAtomOffset, so the phases must come in order.
void WriteTableAtoms() {
    TableState& t = tableState();
    ListingWriter& out = t.tabFile;
    // One static array reused by every call; each entry used is reset before it is filled.
    static std::array<TableAtom, MAX_TABLE_ATOMS> atoms;
    const int declared = t.atomCount;
    // The count read from PHNA, kept between 0 and the table's 200.
    const int wanted = std::clamp(declared, 0, MAX_TABLE_ATOMS);
    int n = 0;
    for (; n < wanted; ++n) {
        TableAtom& a = atoms[n];
        a = TableAtom{};
        AtomRecord record;
        // A missing XYZ ends the list early, and n then counts only the atoms read.
        if (ReadRecordWith("XYZ ", [&](const std::string& data) { return ParseAtomRecord(data, record); }) ==
            RecordRead::Missing)
            break;
        a.label = firstColumns(record.label, 4);
        a.x = record.x;
        a.y = record.y;
        a.z = record.z;
        a.occupancy = record.occupancy;
        a.b = record.b;
        std::array<float, 6> values{};
        // The first value of a BISO record replaces the B taken from the XYZ record.
        if (ReadRecord("BISO", "(10x,6f10.0)", values) == RecordRead::Read) a.b = values[0];
        ReadRecord("BETA", table_reads::BETA, a.beta);
    }
    // From here on, the phase's atom count is the number of atoms actually read.
    t.atomCount = n;
    // Esds are read in a second pass, after the value records of all atoms: SDXY, SDBI and SDBE
    // for each atom in turn.
    for (int i = 0; i < n; ++i) {
        TableAtom& a = atoms[i];
        std::array<float, 6> e{};
        ReadRecord("SDXY", table_reads::BETA, e);
        a.sx = e[0];
        a.sy = e[1];
        a.sz = e[2];
        a.socc = e[3];
        a.sb = e[4];
        float sbiso = 0.0f;
        // An SDBI record replaces the B esd taken from SDXY.
        if (ReadRecord("SDBI", "(10x,f10.0)", sbiso) == RecordRead::Read) a.sb = sbiso;
        ReadRecord("SDBE", table_reads::BETA, a.sbeta);
        // The equivalent B is folded in only when there is a cell and beta11 and beta22 are
        // nonzero.
        if (t.cellPresent == 1 && a.beta[0] != 0.0f && a.beta[1] != 0.0f) foldEquivalentB(t, a);
    }
    // Atoms past the 200 are passed over only when all wanted atoms were read; a declared count of
    // 205 skips up to 5.
    const int skipped = n == wanted ? skipSurplusAtoms(declared - wanted) : 0;

    out.Write("(//' *10**',i1,$)", t.coordinateDecimals);
    out.Write("('      x/a',12x,'y/b',12x,'z/c',$)");
    out.Write("(11x,'SOF',9x,'B(A**2)'/)");
    for (int i = 0; i < n; ++i) {
        const TableAtom& a = atoms[i];
        // Numbering runs on across the phases of the page, so the restraint flags are looked up by
        // that running number.
        const int number = t.runningAtomOffset + i;
        const bool marked = number < MAX_TABLE_RESTRAINT_ATOMS && t.restraintAtomFlag[number] == 1;
        const float s = t.coordinateScale;
        // Coordinates and esds print as integers scaled by 10^coordinateDecimals: x = 0.25 with
        // esd 0.0003 and four decimals prints 2500(3).
        out.Write("(1x,a4,1x,a1,3(i9,'(',i4,')'),$)", a.label, marked ? "*" : " ", NearestInteger(a.x * s),
                  NearestInteger(a.sx * s), NearestInteger(a.y * s), NearestInteger(a.sy * s),
                  NearestInteger(a.z * s), NearestInteger(a.sz * s));
        // One occupancy decimal picks the narrow layout; any other setting picks the wide one.
        const char* layout = t.occupancyDecimals == 1 ? "(f8.3,'(',i3,')',f6.1,'(',i1,')')"
                                                      : "(f8.4,'(',i4,')',f6.2,'(',i2,')')";
        out.Write(layout, a.occupancy, NearestInteger(a.socc * t.occupancyScale), a.b,
                  NearestInteger(a.sb * t.bScale));
    }
    // Reports how many atoms past the 200 were left out, in singular or plural wording.
    if (skipped > 0) {
        const char* layout = skipped == 1 ? "(1x,i0,' atom beyond ',i0,' not listed')"
                                          : "(1x,i0,' atoms beyond ',i0,' not listed')";
        out.Write(layout, skipped, MAX_TABLE_ATOMS);
    }

    bool anisotropic = false;
    // The scan stops at the first atom that has a beta term above ANISO_THRESHOLD.
    for (int i = 0; i < n && !anisotropic; ++i)
        for (float b : atoms[i].beta) anisotropic = anisotropic || std::fabs(b) > ANISO_THRESHOLD;
    if (anisotropic) {
        // thermalFactorType 1 selects the beta expression and symbol; 2 selects the U ones.
        const int type = t.thermalFactorType - 1;
        const std::string& symbol = t.anisoSymbol[type];
        out.Write("(//' Temperature factor expression : ',$)");
        out.Write("(a50)", firstColumns(t.anisoExpression[type], 50));
        out.Write("(//' *10**',i1,$)", t.anisotropicDecimals);
        out.Write("(4x,a1,'11',9x,a1,'22',9x,a1,'33',$)", symbol, symbol, symbol);
        out.Write("(9x,a1,'12',9x,a1,'13',9x,a1,'23'/)", symbol, symbol, symbol);
        for (int i = 0; i < n; ++i) {
            // A copy, so the U conversion leaves the stored atom unchanged.
            TableAtom a = atoms[i];
            // Atoms whose beta22 and beta33 are both zero get no row.
            if (a.beta[1] == 0.0f && a.beta[2] == 0.0f) continue;
            // For U, each term and its esd are divided by 2π² times the reciprocal-cell entries of
            // the term's row and column.
            if (t.cellPresent == 1 && t.thermalFactorType == 2) {
                for (int k = 0; k < 6; ++k) {
                    const float f = TWO_PI_SQUARED * t.reciprocalCell[BETA_ROW[k]] * t.reciprocalCell[BETA_COLUMN[k]];
                    a.beta[k] /= f;
                    a.sbeta[k] /= f;
                }
            }
            out.Write("(1x,a4,2x,$)", a.label);
            std::array<long long, 12> v{};
            for (int k = 0; k < 6; ++k) {
                // Values and esds alternate in v, each scaled by 10^anisotropicDecimals.
                v[2 * k] = NearestInteger(a.beta[k] * t.anisotropicScale);
                v[2 * k + 1] = NearestInteger(a.sbeta[k] * t.anisotropicScale);
            }
            out.Write("(6(i6,'(',i4,')'))", v);
        }
    }
    // The atoms of the next phase continue the numbering from here.
    t.runningAtomOffset += n;
}

}  // namespace korvane
