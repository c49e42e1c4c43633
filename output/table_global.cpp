// TABLE: the table options of a project and the global section of its page
// (agreement values, restraints, files, wavelengths, corrections, profile,
// range, excluded regions and anomalous dispersion).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "output/table_state.hpp"
#include "output/record_reads.hpp"

namespace korvane {
namespace {

// Number of integer codes in one ARES record.
constexpr int ARES_CODES = 7;
constexpr int ATOM_CODE_FACTOR = 1000000;

// Multiplies 10 by itself n times; n of 0 or less gives 1, and 4 gives 10000.
float powerOfTen(int n) {
    float v = 1.0f;
    for (int i = 0; i < n; ++i) v *= 10.0f;
    return v;
}

// The atom number of an ARES code: the code divided by 1000000 when that is
// not 0, otherwise the code.
int restraintAtom(int code) {
    // For 3000012 the atom is 3; for 12 the quotient is 0, so the atom is 12 itself.
    int atom = code / ATOM_CODE_FACTOR;
    return atom != 0 ? atom : code;
}

void readRestraints(TableState& t) {
    t.restraintWeight = 0.0f;
    t.restraintCount = 0;
    ReadRecord("WRES", table_reads::WRES, t.restraintWeight);
    // With no positive WRES weight, no ARES record is read and the count stays 0.
    if (t.restraintWeight <= 0.0f) return;
    // The loop ends only when ReadRecord reports ARES as Missing.
    for (;;) {
        std::array<int, ARES_CODES> codes{};
        if (ReadRecord("ARES", "(7i10)", codes) == RecordRead::Missing) break;
        int marked = 2;
        int count = 1;
        // The last nonzero slot chooses the shape: codes[6] set flags 7 atoms and adds 18,
        // codes[4] set flags 5 and adds 10, otherwise 2 atoms add 1.
        if (codes[6] != 0) {
            marked = 7;
            count = 18;
        } else if (codes[4] != 0) {
            marked = 5;
            count = 10;
        }
        t.restraintCount += count;
        for (int k = 0; k < marked; ++k) {
            const int atom = restraintAtom(codes[k]);
            // Atoms outside 1..MAX_TABLE_RESTRAINT_ATOMS are not flagged, though their restraint
            // still counts.
            if (atom >= 1 && atom <= MAX_TABLE_RESTRAINT_ATOMS) t.restraintAtomFlag[atom - 1] = 1;
        }
    }
}

void writeValueLine(ListingWriter& out, std::string_view label, std::string_view layout, float value) {
    // The label layout ends in "$", so the value is written on the label's line.
    out.Write(label);
    out.Write(layout, value);
}

}  // namespace

void ReadTableOptions() {
    TableState& t = tableState();
    // Defaults for the four options used; only the first four of the fourteen TABL fields matter,
    // and they are copied only on a full Read.
    std::array<int, 4> v = {4, 1, 4, 1};
    std::array<int, 14> all{};
    if (ReadRecord("TABL", table_reads::TABL, all) == RecordRead::Read) std::copy_n(all.begin(), 4, v.begin());
    // Each option is held to its range, so a TABL coordinate decimals of 7 becomes 5 and 0 becomes
    // 2.
    t.coordinateDecimals = std::clamp(v[0], 2, 5);
    t.occupancyDecimals = std::clamp(v[1], 1, 2);
    t.anisotropicDecimals = std::clamp(v[2], 2, 5);
    t.thermalFactorType = std::clamp(v[3], 1, 2);
    t.coordinateScale = powerOfTen(t.coordinateDecimals);
    // The occupancy scale has two more decimals than the B scale: occupancyDecimals 1 gives
    // occupancyScale 1000 and bScale 10.
    t.occupancyScale = powerOfTen(t.occupancyDecimals + 2);
    t.bScale = powerOfTen(t.occupancyDecimals);
    t.anisotropicScale = powerOfTen(t.anisotropicDecimals);
}

void WriteTableGlobalSection() {
    TableState& t = tableState();
    ListingWriter& out = t.tabFile;
    std::string text;
    // Restraints are read first because the Rrestraints and weighting lines below depend on
    // restraintCount and restraintWeight.
    readRestraints(t);

    bool hasRval = false;
    int parameters = 0, observations = 0, braggCount = 0, unused = 0;
    float rp = 0, rwp = 0, chi2 = 0, rb = 0, rRestraint = 0;
    if (ReadRecord("RVAL", table_reads::RVAL, parameters, observations, braggCount, rp, rwp, chi2, rb, rRestraint,
                   unused) != RecordRead::Missing)
        hasRval = true;
    // Kept in the state for later sections, as 0 when there is no RVAL.
    t.firstRb = hasRval ? rb : 0.0f;
    t.firstBraggCount = hasRval ? braggCount : 0;

    t.jobControls = {0, 4, 1, 0, 0, 0, 0};
    ReadRecord("JOBT", table_reads::JOBT, t.jobControls);
    std::array<float, 8> rlim{};
    ReadRecord("RLIM", table_reads::RLIM, rlim);
    std::array<float, 9> relx{};
    int cycles = 0;
    std::array<float, 8> rest{};
    // The cycles integer is read apart, so the eight reals land in relx[1..8] and relx[0] stays 0.
    if (ReadRecord("RELX", table_reads::RELX, cycles, rest) != RecordRead::Missing)
        std::copy(rest.begin(), rest.end(), relx.begin() + 1);
    // relx[6] and relx[8] are the first and third of the three f10.0 values of RELX.
    const float rangeStart = relx[6], rangeEnd = relx[8];
    // -1 before the read; a negative iclt later selects the spline listing and a positive one the
    // POLY step.
    t.iclt = -1;
    ReadRecord("ICLT", table_reads::ICLT, t.iclt);
    if (FindNameRecord("PWDT", text)) t.rawDataFile = text;
    if (FindNameRecord("PWBG", text)) t.backgroundFile = text;
    // The weighting file is looked up only for weighting scheme 2, the only scheme that lists it.
    if (t.weightingScheme() == 2 && FindNameRecord("PWWG", text)) t.weightingFile = text;

    bool hasWave = false, hasElam = false;
    float wave = 0, waveEsd = 0;
    std::array<float, 3> elam{};
    // WAVE is preferred to ELAM; with neither, wavelength1 is 0, which the extracted intensities
    // use for their d-spacings.
    if (ReadRecord("WAVE", table_reads::WAVE, wave, waveEsd) != RecordRead::Missing) {
        hasWave = true;
        t.wavelength1 = wave;
    } else if (ReadRecord("ELAM", table_reads::ELAM, elam) != RecordRead::Missing) {
        hasElam = true;
        t.wavelength1 = elam[0];
    } else {
        t.wavelength1 = 0.0f;
    }
    float damping = 0;
    const bool hasDamp = ReadRecord("DAMP", table_reads::DAMP, damping) != RecordRead::Missing;
    // Without CIF2 the listed range is the RELX range, with no step line.
    float correctedStart = rangeStart, correctedEnd = rangeEnd, correctedStep = 0.0f;
    std::array<float, 6> cif2{};
    if (ReadRecord("CIF2", table_reads::CIF2, cif2) != RecordRead::Missing) {
        correctedStart = cif2[3];
        correctedEnd = cif2[4];
        correctedStep = cif2[5];
    }
    float poly[2] = {};
    // POLY is read only when iclt is positive, by short-circuit.
    const bool hasPoly = t.iclt > 0 && ReadRecord("POLY", table_reads::POLY, poly[0], poly[1]) != RecordRead::Missing;

    // Lines, in their order.
    if (hasRval) {
        out.Write("(' Rp = ',f5.2,'   Rwp = ',f5.2,$)", rp, rwp);
        out.Write("('  Chi2 = ',f6.2,$)", chi2);
        out.Write("(i5,' parameters, ',$)", parameters);
        out.Write("(i5,' observations'/)", observations);
        // The Rrestraints line needs a counted restraint, a positive weight and a positive R from
        // RVAL.
        if (t.restraintCount >= 1 && t.restraintWeight > 0.0f && rRestraint > 0.0f) {
            out.Write("(' Rrestraints = ',f5.2,$)", rRestraint);
            out.Write("('  from ',I4,' restraints')", t.restraintCount);
        }
    }
    out.Write("(/' Parameter file                    : ',a)", TrimRight(t.projectPath));
    out.Write("(' Raw data file                     : ',a)", t.rawDataFile);
    if (TrimmedLength(t.backgroundFile) > 0)
        out.Write("(' Background file                   : ',a)", t.backgroundFile);
    if (t.weightingScheme() == 2)
        out.Write("(' Weighting file                    : ',a)", t.weightingFile);
    if (hasWave) {
        out.Write("(/' Wavelength                        : ',$)");
        out.Write("(f10.6,'(',f7.6,') A')", wave, waveEsd);
    } else if (hasElam) {
        out.Write("(/' Wavelength(s)                     : ',$)");
        out.Write("(f10.6,' A')", elam[0]);
        // A second wavelength is listed only when it differs from the first, is positive and the
        // third ELAM value is nonzero.
        if (elam[1] != elam[0] && elam[1] > 0.0f && elam[2] != 0.0f) {
            out.Write("('                                   : ',$)");
            out.Write("(f10.6,' A')", elam[1]);
        }
    }
    // Each correction line below appears only for a positive value.
    if (rlim[2] > 0.0f) writeValueLine(out, "(' Absorption correction (mu*R)      : ',$)", "(f10.6)", rlim[2]);
    if (rlim[7] > 0.0f) writeValueLine(out, "(' Absorption correction (mu*T)      : ',$)", "(f10.6)", rlim[7]);
    if (hasDamp && damping > 1.0f)
        writeValueLine(out, "(' Diagonal damping factor           : ',$)", "(f10.6)", damping);
    if (t.restraintWeight > 0.0001f)
        writeValueLine(out, "(' Overall restraints weighting      : ',$)", "(f10.6)", t.restraintWeight);
    if (rlim[1] > 0.0f) writeValueLine(out, "(' Monochromator polarisation factor : ',$)", "(f10.6)", rlim[1]);
    if (rlim[4] > 0.0f) writeValueLine(out, "(' Synchrotron polarisation factor   : ',$)", "(f10.6)", rlim[4]);
    if (rlim[5] > 0.0f) writeValueLine(out, "(' Guinier tangent angle             : ',$)", "(f10.6)", rlim[5]);
    if (rlim[6] > 0.0f) writeValueLine(out, "(' Autodivergence foot-print         : ',$)", "(f10.6,' mm')", rlim[6]);
    const int profile = t.profileFunction();
    // The asymmetry limit appears only for profile functions 1 to 3.
    if (profile < 4) writeValueLine(out, "(' Asymmetry correction limit        : ',$)", "(f10.6)", rlim[3]);
    // Profile codes are mapped to names; any code not in a case writes no line.
    switch (profile) {
    case 1: case 4: case 7: case 8:
        out.Write("(' Profile function                  : pseudo-Voigt')");
        break;
    case 6:
        out.Write("(' Profile function                  : split pseudo-Voigt')");
        break;
    case 2:
        out.Write("(' Profile function                  : Pearson VII')");
        break;
    case 3: case 5: case 9:
        out.Write("(' Profile function                  : Voigt')");
        break;
    default:
        break;
    }
    if (rlim[0] > 0.0f)
        writeValueLine(out, "(' No. of halfwidths in peak         : ',$)", "(f10.6)", 2.0f * rlim[0]);
    // The test uses the RELX range, but the printed limits are the CIF2 values when that record
    // exists.
    if (rangeEnd != rangeStart) {
        out.Write("(' Two-theta range                   : ',$)");
        out.Write("(f10.6,' - ',f10.6,' deg.')", correctedStart, correctedEnd);
        if (correctedStep > 0.0f)
            out.Write("('     in steps of                   : ',13x,f10.6,     ' deg.')", correctedStep);
    }
    if (t.iclt > 0) {
        // With a positive iclt but no POLY record, the table says so in place of the step.
        if (hasPoly)
            writeValueLine(out, "('     in steps of                   : ',$)", "(f10.6,' deg.')", poly[1]);
        else
            out.Write("(a)", "POLY record missing");
    }
    // One EXRG read for each counted region; a missing one is noted in the table and the loop goes
    // on.
    for (int k = 0; k < t.excludedRegionCount(); ++k) {
        float from = 0, to = 0;
        if (ReadRecord("EXRG", table_reads::EXRG, from, to) != RecordRead::Missing) {
            out.Write("(' Excluded region                   : ',$)");
            out.Write("(f10.6,' - ',f10.6,' deg.')", from, to);
        } else {
            out.Write("(a)", "EXRG record missing");
        }
    }
    for (bool first = true;; first = false) {
        std::string name;
        float fPrime = 0, fDoublePrime = 0;
        if (ReadRecord("CNOM", table_reads::CNOM, name, fPrime, fDoublePrime) == RecordRead::Missing) break;
        // Header only before the first CNOM; no CNOM means no section at all.
        if (first) out.Write("(/' Anomalous dispersion corrections  : ')");
        out.Write("(5x,a4,f12.6,f12.6)", name, fPrime, fDoublePrime);
    }
}

}  // namespace korvane
