// Distance restraints; see restraints.hpp.
#include "engine/restraints.hpp"

#include <cmath>
#include <string>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "engine/engine_state.hpp"

namespace korvane::engine {
namespace {

// Divisor that turns the cell angles, given in degrees, into radians before their cosines enter
// the metric.
constexpr float DEGREES_PER_RADIAN = 57.29583f;
// Ideal ligand-ligand distance of a regular tetrahedron as a multiple of the central-ligand
// distance: with D1 = 2.000 A the ligand pairs get D2 = 3.266 A.
constexpr float TETRAHEDRON_RATIO = 1.632993f;   // ligand-ligand over central-ligand
constexpr float OCTAHEDRON_RATIO = 1.414214f;
// Entry code of an atom at its own position; ReadRestraints adds atom * ATOM_FACTOR to it, so atom
// 3 becomes 3555001.
constexpr int OWN_POSITION = 555001;             // translation 555, operator 1
// Entry codes are atom * 1000000 + translation * 1000 + operator; Decode splits them with this
// factor and with 1000.
constexpr int ATOM_FACTOR = 1000000;
constexpr int LIGAND_COLUMNS = 7;                // central atom and six ligands

// A label of four blanks ends the atoms of a restraint row.
const char* const BLANK_LABEL = "    ";

// Pairs of the octahedron's ligands (1-based); opposite corners are not paired.
constexpr int OCTAHEDRON_PAIRS[12][2] = {{1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 3}, {2, 4},
                                         {2, 5}, {2, 6}, {3, 5}, {3, 6}, {4, 5}, {4, 6}};

// Each kind fixes how many entries (2, 5, 7) and pairs (1, 10, 18) a restraint uses, through
// EntriesOf and PairsOf.
enum RestraintKind { SINGLE = 1, TETRAHEDRON = 2, OCTAHEDRON = 3 };

// A positive code in ligand column 6 makes an octahedron; otherwise a second distance of at most
// 0.1 (ReadRestraints sets 0 for fewer than four ligands) leaves a single central-ligand pair, and
// anything larger is a tetrahedron.
int KindOf(int n) {
    const RestraintTable& t = restraintTable();
    if (t.restraintAtoms[n][6] > 0) return OCTAHEDRON;
    return t.restraintDistance2[n] <= 0.1f ? SINGLE : TETRAHEDRON;
}

// One pair for a single restraint, 4 central-ligand plus 6 ligand-ligand for a tetrahedron, and 6
// plus 12 for an octahedron.
constexpr int PairsOf(int kind) { return kind == SINGLE ? 1 : kind == TETRAHEDRON ? 10 : 18; }
// The central atom plus 1, 4 or 6 ligands; a single restraint uses only ligand 1, even when more
// ligands were read.
constexpr int EntriesOf(int kind) { return kind == SINGLE ? 2 : kind == TETRAHEDRON ? 5 : 7; }

// Phase (0-based) of atom number atom (1-based): the first whose cumulative
// count reaches it.
int PhaseOfAtom(int atom) {
    const RestraintTable& t = restraintTable();
    // With 10 atoms in phase 1 and 8 in phase 2 the cumulative counts are 10 and 18, so atom 12
    // gives phase 1 (0-based).
    for (int p = 0; p < MAX_PHASES; ++p)
        if (atom <= t.cumulativeAtomCount[p]) return p;
    // An atom past every cumulative count falls into the last phase slot.
    return MAX_PHASES - 1;
}

// One decoded entry: the atom number (1-based), the symmetry operator (1-based) and a three-digit
// lattice translation whose digits, minus 5, shift x, y and z.
struct Entry {
    int atom, op, translation;
};

Entry Decode(int entry) {
    // Codes below 1000 carry no operator or translation and count as the atom itself at 555 with
    // operator 1; larger codes split as 3654002 -> atom 3, translation 654, operator 2.
    if (entry < 1000) return {entry, 1, 555};
    return {entry / ATOM_FACTOR, entry % 1000, (entry % ATOM_FACTOR) / 1000};
}

// Drops trailing blanks; an all-blank text gives npos + 1 = 0 and so an empty string.
std::string Trimmed(const std::string& text) {
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Writes the failure line, sets error to 1 and returns it, so a caller can report and stop in one
// step.
int Fail(int& error, const std::string& line) {
    WriteFailureLine(line);
    error = 1;
    return error;
}

// Number of restraints that BuildRestraintPairs takes and the pairs they give.
int CountPairs(int restraints) {
    // Stops at the first restraint whose distance is not positive, as BuildRestraintPairs does, so
    // both count the same pairs.
    const RestraintTable& t = restraintTable();
    int pairs = 0;
    for (int n = 0; n < restraints && t.restraintDistance1[n] > 0; ++n)
        pairs += PairsOf(KindOf(n));
    return pairs;
}

// The entries a restraint uses must name atoms and operators of the phase.
bool CheckEntries(int n, int& error) {
    const RestraintTable& t = restraintTable();
    if (t.restraintDistance1[n] <= 0) return true;   // ends the list; never decoded
    // Only the entries that the kind uses are checked.
    const int used = EntriesOf(KindOf(n));
    // The phase is the central atom's, and every entry's operator is checked against that phase's
    // operator count.
    const int phase = PhaseOfAtom(Decode(t.restraintAtoms[n][0]).atom);
    for (int j = 0; j < used; ++j) {
        const Entry e = Decode(t.restraintAtoms[n][j]);
        // An entry with no atom number added (a code of 0 or bare OWN_POSITION) decodes to atom 0
        // and is refused here.
        if (e.atom < 1) {
            Fail(error, fixed::formatLine("(' Restraint',I4,': no atom in entry',I2)", n + 1, j + 1));
            return false;
        }
        if (e.op < 1 || e.op > symmetryData().operatorCount[phase]) {
            Fail(error, fixed::formatLine("(' Restraint',I4,': no symmetry operator',I4,' in phase',I3)",
                                          n + 1, e.op, phase + 1));
            return false;
        }
    }
    return true;
}

// Lists each read restraint: the distances and weights (the second pair 0 for fewer than four
// ligands) and the seven entry codes as stored.
void EchoRestraints() {
    const RestraintTable& t = restraintTable();
    WriteListingLine("");
    WriteListingLine(" RESTRAINTS INPUT:");
    WriteListingLine("");
    for (int n = 0; n < t.restraintCount; ++n) {
        WriteListingLine(fixed::formatLine("(' D1 =',F6.3,' A,  W1 =',F10.1,' D2 =',F6.3,' A,  W2 =',F10.1)",
                                           t.restraintDistance1[n], t.restraintWeight1[n],
                                           t.restraintDistance2[n], t.restraintWeight2[n]));
        WriteListingLine(fixed::formatLine("(7I10)", t.restraintAtoms[n]));
    }
}

// Restraints that the weight WRES leaves out: the listing and the log say
// so, and why, when the project holds any.
void ReportRestraintsNotApplied(const std::string& why) {
    // Counts the CRES records; with none, nothing is written, since no restraint goes unapplied.
    const int held = CountRecords("CRES");
    if (held == 0) return;
    const std::string line = " " + std::to_string(held) +
                             (held == 1 ? " restraint (CRES) is" : " restraints (CRES) are") + " not applied: " + why +
                             "; set the restraints weight in Controls";
    WriteListingLine(line);
    WriteLogLine(line);
}

}  // namespace

void ReadRestraints(int phaseCount, int refinedCount, int& error) {
    RestraintTable& t = restraintTable();
    error = 0;
    // Any return before restraintCount is set below leaves it at 0, so BuildRestraintPairs and
    // AddRestraintEquations then do nothing.
    t.restraintCount = 0;
    std::string line;
    if (!FindRecord("WRES", line)) {
        ReportRestraintsNotApplied("the project holds no WRES record");
        return;
    }
    float overallWeight = 0;
    // The overall weight is read from the first ten columns of the WRES record.
    if (fixed::read(line, "(F10.0)", overallWeight) != fixed::READ_OK) {
        Fail(error, " " + UnreadableRecordLine("WRES", line));
        return;
    }
    // A weight of 0 or below turns restraints off; the message quotes the first field as written,
    // up to its first comma, left-adjusted and trimmed.
    if (overallWeight <= 0) {
        std::string written = line.substr(0, line.find(','));
        AdjustLeft(written);
        ReportRestraintsNotApplied("their overall weight WRES is " + Trimmed(written) +
                                   ", and restraints apply only with a weight above 0");
        return;
    }

    // AddRestraintEquations drops codes of refined parameters above this limit.
    t.restraintCodeLimit = refinedCount;
    const PhaseStructure& phases = phaseStructure();
    int atoms = 0;
    for (int p = 0; p < phaseCount && p < MAX_PHASES; ++p) {
        const auto& cell = phases.inputCell[p];
        // Metric tensor of the input cell in the order g11, g22, g33, g12, g13, g23 (a², b², c²,
        // ab cos gamma, ac cos beta, bc cos alpha); ComputeRestraintDistance takes squared lengths
        // from it.
        const float ca = std::cos(cell[3] / DEGREES_PER_RADIAN), cb = std::cos(cell[4] / DEGREES_PER_RADIAN),
                    cg = std::cos(cell[5] / DEGREES_PER_RADIAN);
        t.restraintMetric[p] = {cell[0] * cell[0], cell[1] * cell[1], cell[2] * cell[2],
                                cell[0] * cell[1] * cg, cell[0] * cell[2] * cb, cell[1] * cell[2] * ca};
        atoms += phases.atomCount[p];
        // The running atom totals per phase let PhaseOfAtom map a global atom number to its phase.
        t.cumulativeAtomCount[p] = atoms;
    }

    // Labels are kept apart from the codes, because atom numbers are looked up only after all
    // records are read.
    std::array<std::array<std::string, LIGAND_COLUMNS>, MAX_RESTRAINTS> labels;
    int count = 0;
    while (FindRecord("CRES", line)) {
        // A CRES record beyond the table's capacity fails before anything of it is stored.
        if (count == MAX_RESTRAINTS) {
            Fail(error, fixed::formatLine("(' Too many CRES records, at most',I4)", MAX_RESTRAINTS));
            return;
        }
        const int n = count++;
        RestraintRecord record;
        if (!ParseRestraintRecord(line, record)) {
            Fail(error, " " + UnreadableRecordLine("CRES", line));
            return;
        }
        // Records with the weight before the distance are still read, and the listing notes it.
        if (record.weightFirst)
            WriteListingLine(fixed::formatLine("(' Restraint',I4,' (CRES ',A4,'): weight before distance, as earlier "
                                               "versions wrote it')", n + 1, record.label));
        t.restraintDistance1[n] = record.distance;
        // The record's weight is scaled by the overall WRES weight: 2.0 with WRES 0.5 gives 1.0.
        t.restraintWeight1[n] = record.weight * overallWeight;
        labels[n][0] = record.label;
        // The central atom always sits at its own position, with operator 1 and translation 555.
        t.restraintAtoms[n][0] = OWN_POSITION;
        // Each CRES record must be followed by its LRES record.
        if (!FindRecord("LRES", line)) {
            Fail(error, "ARES record missing");
            return;
        }
        std::array<std::string, 6> ligands;
        std::array<int, 6> codes{};
        // Six groups, each of a four-character label, a six-digit position code and one blank.
        if (fixed::read(line, "(6(A4,I6,1X))", ligands[0], codes[0], ligands[1], codes[1], ligands[2],
                        codes[2], ligands[3], codes[3], ligands[4], codes[4], ligands[5], codes[5]) !=
            fixed::READ_OK) {
            Fail(error, " " + UnreadableRecordLine("LRES", line));
            return;
        }
        for (int j = 0; j < 6; ++j) {
            labels[n][j + 1] = ligands[j];
            t.restraintAtoms[n][j + 1] = codes[j];
        }
    }

    const AtomTable& table = atomTable();
    const int atomTotal = phaseCount > 0 ? t.cumulativeAtomCount[phaseCount - 1] : 0;
    for (int n = 0; n < count; ++n) {
        for (int j = 0; j < LIGAND_COLUMNS; ++j) {
            // Labels are compared after padding to four characters; the first blank label sets
            // that column's code to 0 and stops the lookup for the row.
            std::string label = labels[n][j];
            label.resize(4, ' ');
            if (label == BLANK_LABEL) {
                t.restraintAtoms[n][j] = 0;
                break;
            }
            int found = 0;
            // Over all phases, the first atom in the table with that name wins.
            for (int a = 1; a <= atomTotal && found == 0; ++a) {
                std::string name = table.atomName[a - 1];
                name.resize(4, ' ');
                if (name == label) found = a;
            }
            if (found == 0) {
                Fail(error, "Restraint atom not found: " + label);
                return;
            }
            // A ligand code of 0 means the atom's own position; the atom number is then put in
            // front, so atom 3 with code 654002 gives 3654002.
            if (t.restraintAtoms[n][j] == 0) t.restraintAtoms[n][j] = OWN_POSITION;
            t.restraintAtoms[n][j] += found * ATOM_FACTOR;
        }
        // Finds the last ligand column with a positive code: 4 gives the tetrahedron's second
        // distance, 5 or 6 the octahedron's, and fewer than 4 none.
        int last = 1;
        for (int j = 6; j >= 1; --j)
            if (t.restraintAtoms[n][j] > 0) { last = j; break; }
        // last is the 0-based column: 4 means four ligands.
        if (last < 4) {
            t.restraintDistance2[n] = 0;
            t.restraintWeight2[n] = 0;
        } else {
            // Ligand-ligand pairs get half the central-ligand weight.
            const float ratio = last == 4 ? TETRAHEDRON_RATIO : OCTAHEDRON_RATIO;
            t.restraintDistance2[n] = ratio * t.restraintDistance1[n];
            t.restraintWeight2[n] = 0.5f * t.restraintWeight1[n];
        }
    }
    // restraintCount must be set before the echo, because the echo lists that many rows.
    t.restraintCount = count;
    EchoRestraints();

    // Entries are checked only after the echo, so the listing already shows the row that a failure
    // names.
    for (int n = 0; n < count && t.restraintDistance1[n] > 0; ++n)
        if (!CheckEntries(n, error)) return;
    // The pair count, not the restraint count, must fit the pair table: 28 octahedra give 504
    // pairs and fail.
    if (CountPairs(count) > MAX_RESTRAINTS) {
        Fail(error, fixed::formatLine("(' Too many restraint pairs, at most',I4)", MAX_RESTRAINTS));
        return;
    }
}

// Row layout: atom, x, y, z and operator of entry i, then the same five of entry j, then the
// target distance and the weight; atom and operator numbers are stored as floats.
void StoreRestraintPair(int row, int i, int j, const std::array<float, 7>& x,
                        const std::array<float, 7>& y, const std::array<float, 7>& z,
                        const std::array<int, 7>& operators, const std::array<int, 7>& atoms,
                        float distance, float weight) {
    auto& r = restraintTable().restraintRow[row - 1];
    r = {static_cast<float>(atoms[i]), x[i], y[i], z[i], static_cast<float>(operators[i]),
         static_cast<float>(atoms[j]), x[j], y[j], z[j], static_cast<float>(operators[j]),
         distance, weight};
}

// restraintCount holds the number of restraints after ReadRestraints and the number of pairs after
// this call; the restraints themselves are found through the distance column, so each call
// rebuilds the pairs from scratch.
void BuildRestraintPairs() {
    RestraintTable& t = restraintTable();
    if (t.restraintCount < 1) return;
    t.restraintCount = 0;
    const SymmetryData& symmetry = symmetryData();
    const AtomTable& table = atomTable();
    // The list ends at the first restraint without a distance.
    for (int n = 0; n < MAX_RESTRAINTS && t.restraintDistance1[n] > 0; ++n) {
        const int kind = KindOf(n);
        const int used = EntriesOf(kind);
        if (t.restraintCount + PairsOf(kind) > MAX_RESTRAINTS) return;   // refused when read
        std::array<float, 7> X{}, Y{}, Z{};
        std::array<int, 7> ops{}, atoms{};
        int phase = 0;
        for (int j = 0; j < used; ++j) {
            const Entry e = Decode(t.restraintAtoms[n][j]);
            if (j == 0) phase = PhaseOfAtom(e.atom);
            // An entry outside the tables' range stops the whole rebuild, and the pairs stored up
            // to then remain.
            if (e.atom < 1 || e.atom > MAX_ATOMS || e.op < 1 || e.op > MAX_OPERATORS) return;
            // Applies operator e.op of the central atom's phase, stored as three rows of rotation
            // followed by translation (indices 3, 7, 11), to the first three atomValue entries,
            // then adds the translation digits less 5, so translation 654 shifts by +1, 0 and -1.
            const auto& v = table.atomValue[e.atom - 1];
            const auto& R = symmetry.operators[phase][e.op - 1];
            X[j] = R[0] * v[0] + R[1] * v[1] + R[2] * v[2] + R[3] + (e.translation / 100 - 5);
            Y[j] = R[4] * v[0] + R[5] * v[1] + R[6] * v[2] + R[7] + ((e.translation % 100) / 10 - 5);
            Z[j] = R[8] * v[0] + R[9] * v[1] + R[10] * v[2] + R[11] + (e.translation % 10 - 5);
            ops[j] = e.op;
            atoms[j] = e.atom;
        }
        // Central-ligand pairs take D1 and W1, and ligand-ligand pairs take D2 and W2.
        const float d1 = t.restraintDistance1[n], w1 = t.restraintWeight1[n];
        const float d2 = t.restraintDistance2[n], w2 = t.restraintWeight2[n];
        auto store = [&](int i, int j, float d, float w) {
            // Rows are 1-based, so restraintCount is raised before each store.
            StoreRestraintPair(++t.restraintCount, i, j, X, Y, Z, ops, atoms, d, w);
        };
        if (kind == SINGLE) {
            store(0, 1, d1, w1);
        } else if (kind == TETRAHEDRON) {
            // Tetrahedron: pairs 0-1 to 0-4, then each of the six pairs among ligands 1 to 4.
            for (int k = 1; k <= 4; ++k) store(0, k, d1, w1);
            for (int i = 1; i <= 4; ++i)
                for (int k = i + 1; k <= 4; ++k) store(i, k, d2, w2);
        } else {
            for (int k = 1; k <= 6; ++k) store(0, k, d1, w1);
            // Octahedron: six central-ligand pairs, then the twelve cis pairs; ligands 1-2, 3-4
            // and 5-6 count as opposite corners and are left out.
            for (const auto& pair : OCTAHEDRON_PAIRS) store(pair[0], pair[1], d2, w2);
        }
    }
}

// d = sqrt(dx G dx), with the phase's metric G and dx the fractional difference of the stored
// positions, and u = G dx; since a stored position is R x + t, dd/dx_c of the first atom's own
// coordinate is (u · column c of R1) / d, and for the second atom it is the negative with R2.
void ComputeRestraintDistance(int row, std::array<float, 6>& derivatives, float& distance) {
    const RestraintTable& t = restraintTable();
    const auto& r = t.restraintRow[row - 1];
    // The metric and the operators both come from the first atom's phase.
    const int phase = PhaseOfAtom(static_cast<int>(r[0]));
    const auto& g = t.restraintMetric[phase];
    const float dx = r[1] - r[6], dy = r[2] - r[7], dz = r[3] - r[8];
    distance = std::sqrt(g[0] * dx * dx + g[1] * dy * dy + g[2] * dz * dz + 2 * g[3] * dx * dy +
                         2 * g[4] * dx * dz + 2 * g[5] * dy * dz);
    const float u[3] = {g[0] * dx + g[3] * dy + g[4] * dz, g[3] * dx + g[1] * dy + g[5] * dz,
                        g[4] * dx + g[5] * dy + g[2] * dz};
    const auto& operators = symmetryData().operators[phase];
    const auto& R1 = operators[static_cast<int>(r[4]) - 1];
    const auto& R2 = operators[static_cast<int>(r[9]) - 1];
    for (int c = 0; c < 3; ++c) {
        // A zero distance gives zero derivatives instead of dividing by zero.
        const float first = distance != 0 ? (u[0] * R1[c] + u[1] * R1[4 + c] + u[2] * R1[8 + c]) / distance : 0;
        const float second = distance != 0 ? (u[0] * R2[c] + u[1] * R2[4 + c] + u[2] * R2[8 + c]) / distance : 0;
        derivatives[c] = first;
        derivatives[3 + c] = -second;
    }
}

// For each pair, with delta = D - d, adds W delta dd/dp to the right-hand side and W dd/dp_k
// dd/dp_l to the matrix.
void AddRestraintEquations() {
    RestraintTable& t = restraintTable();
    if (t.restraintCount <= 0) return;
    RefinementStatistics& st = refinementStatistics();
    // The four sums restart from 0 on every call, and ComputeRestraintR later takes 100 sum|delta|
    // / sum D from them.
    st.restraintSumAbsDifference = st.restraintSumWeightedDifferenceSquared = 0;
    st.restraintSumTarget = st.restraintSumWeightedTargetSquared = 0;
    NormalEquations& normal = normalEquations();
    const AtomTable& table = atomTable();
    for (int row = 1; row <= t.restraintCount; ++row) {
        std::array<float, 6> derivative{};
        float d = 0;
        ComputeRestraintDistance(row, derivative, d);
        const auto& r = t.restraintRow[row - 1];
        const float D = r[10], W = r[11], delta = D - d;
        st.restraintSumTarget += D;
        st.restraintSumAbsDifference += std::abs(delta);
        st.restraintSumWeightedTargetSquared += W * D * D;
        st.restraintSumWeightedDifferenceSquared += W * delta * delta;
        std::array<int, 6> code{};
        for (int c = 0; c < 3; ++c) {
            // atomCode gives each atom's refined parameter numbers for x, y and z, with 0 when a
            // coordinate is not refined.
            code[c] = table.atomCode[static_cast<int>(r[0]) - 1][c];
            code[3 + c] = table.atomCode[static_cast<int>(r[5]) - 1][c];
        }
        for (int& c : code)
            if (c > t.restraintCodeLimit || c > MAX_REFINED_PARAMETERS) c = 0;
        for (int k = 0; k < 6; ++k) {
            // When both ends are copies of one atom their codes agree, so both atoms' terms add
            // into the same row and column.
            if (code[k] < 1 || derivative[k] == 0) continue;
            normal.rightHandSide[code[k] - 1] += W * delta * derivative[k];
            for (int l = 0; l < 6; ++l)
                if (code[l] >= 1 && derivative[l] != 0)
                    normal.normalMatrix[code[k] - 1][code[l] - 1] += W * derivative[k] * derivative[l];
        }
    }
}

}  // namespace korvane::engine
