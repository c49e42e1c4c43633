// DISTAN: project input, equivalent positions, the distance search with its
// symmetry codes and esds, angles, the distance table, the driver over single
// projects and project lists, and the distance options dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/base/file_slots.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "distan_fixture.hpp"
#include "output/distan_data.hpp"
#include "output/distan_steps.hpp"
#include "output/distances.hpp"

namespace korvane {
namespace {
using namespace test;

// One atom line "XYZ       <label>   1  x  y  z  1.0  0.5".
std::string Atom(const std::string& label, double x, double y, double z) {
    // The label is left-justified in ten columns and the set is fixed at 1 in five. x, y, z,
    // occupancy 1.0 and B 0.5 follow, each in ten columns with five decimals, which makes 65
    // characters inside the 120-byte buffer. A label longer than ten characters widens its field
    // instead of being cut.
    char text[120];
    std::snprintf(text, sizeof text, "%-10s%5d%10.5f%10.5f%10.5f%10.5f%10.5f", label.c_str(), 1, x, y, z,
                  1.0, 0.5);
    return Rec("XYZ", text);
}

// The record order is fixed: title, a job line, cell and group, then DIST, the atoms, and last the
// extras such as SDCE and SDXY, which therefore always follow the atoms.
std::vector<std::string> Project(const std::string& cell, const std::string& group,
                                 const std::vector<std::string>& atoms, const std::string& dist,
                                 std::vector<std::string> extra = {}) {
    std::vector<std::string> lines = {Rec("TITL", "Test structure"), Rec("JOBT", "    0    4    1"),
                                      Rec("CELL", cell), Rec("SPGR", group)};
    // An empty dist leaves the project without any DIST record, which lets the cell and list tests
    // run on the defaults the program supplies.
    if (!dist.empty()) lines.push_back(Rec("DIST", dist));
    lines.insert(lines.end(), atoms.begin(), atoms.end());
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

// The rows of the distance table: "central neighbour code" -> (distance, esd).
struct TableRow {
    // `code` holds the second code column (the neighbour's); the central atom's code is read and
    // dropped.
    std::string central, neighbour;
    int code = 0;
    double distance = 0, esd = 0;
};

// Rows are read only after the last "* Distances *" banner, so a listing of several phases yields
// the table of its last phase unless the caller passes the lines of one phase.
std::vector<TableRow> DistanceTable(const std::vector<std::string>& lines) {
    std::vector<TableRow> rows;
    int start = -1;
    // The scan runs from the end and stops at the first match, because the loop also tests `start
    // < 0`; with no banner, `start` stays -1 and parsing begins at the first line.
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0 && start < 0; --i)
        if (lines[i].find("* Distances *") != std::string::npos) start = i;
    for (int i = start + 1; i < static_cast<int>(lines.size()); ++i) {
        const std::string& l = lines[i];
        // This skips short lines, header lines carrying "atom1", and lines without a parenthesised
        // esd.
        if (l.size() < 40 || l.find("atom1") != std::string::npos || l.find('(') == std::string::npos) continue;
        TableRow r;
        std::string open, close;
        std::istringstream in(l);
        in >> r.central >> r.neighbour >> r.distance;
        std::string esd;
        in >> esd;   // "(0.0066)" or "(" then value
        if (esd == "(") in >> esd;
        esd.erase(std::remove(esd.begin(), esd.end(), '('), esd.end());
        esd.erase(std::remove(esd.begin(), esd.end(), ')'), esd.end());
        // Once both parentheses are stripped, "(0.0071)" reads as 0.0071; an empty remainder
        // counts as zero.
        r.esd = std::stod(esd.empty() ? "0" : esd);
        int self = 0;
        in >> self >> r.code;
        rows.push_back(r);
    }
    return rows;
}

// Each test gets a fresh scratch workspace. `runs` numbers the files p1, p2, … so that several
// runs in one test never overwrite each other's listings.
struct DistanRun : ::testing::Test {
    OutputWorkspace ws;
    int runs = 0;
    // Run writes the project, checks DISTAN's return value against `expected`, and reads back the
    // listing. The tests that expect a failure check that the lines read back are empty.
    std::vector<std::string> Run(const std::vector<std::string>& project, int expected = 0,
                                 std::span<const AtomRecord> addedAtoms = {}) {
        const std::string name = "p" + std::to_string(++runs);
        WriteLines(ws.root / (name + ".rec"), project);
        EXPECT_EQ(DISTAN(name + ".rec", name + ".dis", addedAtoms), expected);
        return ReadLines(ws.root / (name + ".dis"));
    }
};

// The tolerances of 0.00011 for distances and 0.0011 for angles allow one unit in the last printed
// decimal (four and three decimals).
TEST_F(DistanRun, DistancesAnglesAndEsdsMatchIndependentPropagation) {
    // The structure and values of tests/reference/make_distan_reference.py.
    auto lines = Run(Project("   5.20000   5.90000   6.60000  94.30000 101.70000  97.20000", "P -1",
                             {Atom("SI1", 0.12, 0.23, 0.31), Atom("O1", 0.31, 0.07, 0.42),
                              Atom("O2", 0.05, 0.48, 0.18)},
                             "   3.50000   3.00000   0.00000   0.00000    2",
                             {Rec("SDCE", "   0.00200   0.00300   0.00250   0.03000   0.02000   0.04000"),
                              Rec("SDXY", "SI1         0.00040   0.00050   0.00030"),
                              Rec("SDXY", "O1          0.00100   0.00120   0.00090"),
                              Rec("SDXY", "O2          0.00110   0.00080   0.00100")}));
    auto rows = DistanceTable(lines);
    // D lines give central, neighbour, code, distance and esd; A lines give the two outer atoms,
    // the vertex, two codes, the angle and its esd.
    std::ifstream ref(std::string(KORVANE_SOURCE_DIR) + "/tests/reference/distan_reference.txt");
    int distances = 0, angles = 0;
    for (std::string l; std::getline(ref, l);) {
        std::istringstream in(l);
        std::string kind;
        in >> kind;
        if (kind == "D") {
            TableRow want;
            in >> want.central >> want.neighbour >> want.code >> want.distance >> want.esd;
            ++distances;
            // A reference distance must match a row on labels and neighbour code together; the
            // same pair can appear at several translations.
            auto it = std::find_if(rows.begin(), rows.end(), [&](const TableRow& r) {
                return r.central == want.central && r.neighbour == want.neighbour && r.code == want.code;
            });
            ASSERT_NE(it, rows.end()) << l;
            EXPECT_NEAR(it->distance, want.distance, 0.00011) << l;
            EXPECT_NEAR(it->esd, want.esd, 0.00011) << l;
        } else if (kind == "A") {
            std::string n1, c, n2;
            int code1 = 0, code2 = 0;
            double angle = 0, esd = 0;
            in >> n1 >> c >> n2 >> code1 >> code2 >> angle >> esd;
            ++angles;
            bool found = false;
            // Angles are searched across the whole listing. Only lines whose fifth token is a bare
            // "(" qualify, which excludes distance rows, whose esd follows the value as "(0.0071)"
            // with no space.
            for (const auto& line : lines) {
                std::istringstream row(line);
                std::string a1, a2, a3, open;
                double theta = 0, sd = 0;
                int k1 = 0, k2 = 0, k3 = 0;
                if (!(row >> a1 >> a2 >> a3 >> theta >> open)) continue;
                if (open != "(") continue;
                row >> sd;
                // This steps past the closing parenthesis and one more character before the three
                // codes are read.
                row.ignore(2);
                row >> k1 >> k2 >> k3;
                // The middle atom is the vertex. The two outer atoms may appear in either order,
                // so both orders are accepted. The vertex code k2 is not compared.
                bool same = a1 == n1 && a2 == c && a3 == n2 && k1 == code1 && k3 == code2;
                bool swapped = a1 == n2 && a2 == c && a3 == n1 && k1 == code2 && k3 == code1;
                if (!same && !swapped) continue;
                found = true;
                EXPECT_NEAR(theta, angle, 0.0011) << l;
                EXPECT_NEAR(sd, esd, 0.0011) << l;
            }
            EXPECT_TRUE(found) << l;
        }
    }
    // These counts are exact, so a reference line that silently stopped parsing, or an extra table
    // row, fails the test.
    EXPECT_EQ(distances, 8);
    EXPECT_EQ(angles, 3);
    EXPECT_EQ(rows.size(), 8u);
}

// The distance table of each phase of tests/output/data/geometry_structures.par
// against the neighbours of gemmi's unit-cell sites (S lines of
// distan_reference.txt): hexagonal Zn at 1/3, 2/3 with 6 + 6 neighbours, a
// quartz-like P 32 2 1 phase with Si at z = 2/3, a general monoclinic phase.
TEST_F(DistanRun, NeighboursAgreeWithGemmi) {
    // DISTAN is called directly on the fixture file, whose three phases split the listing at their
    // banners.
    const std::string fixture = std::string(KORVANE_TEST_DATA) + "/data/geometry_structures.par";
    ASSERT_EQ(DISTAN(fixture, "structures.dis"), 0);
    const auto lines = ReadLines(ws.root / "structures.dis");
    std::vector<std::vector<std::string>> phases;
    for (const auto& line : lines) {
        // A new group starts at each "* PHASE NO." banner; lines before the first banner are
        // dropped.
        if (line.find("* PHASE NO.") != std::string::npos) phases.emplace_back();
        if (!phases.empty()) phases.back().push_back(line);
    }
    ASSERT_EQ(phases.size(), 3u);
    std::ifstream ref(std::string(KORVANE_SOURCE_DIR) + "/tests/reference/distan_reference.txt");
    int checked = 0;
    for (std::string l; std::getline(ref, l);) {
        std::istringstream in(l);
        std::string kind, label;
        int phase = 0;
        // Only S lines are used here: S, the 1-based phase, the central label, then the expected
        // neighbour distances.
        if (!(in >> kind >> phase >> label) || kind != "S") continue;
        std::vector<double> want, got;
        // `want` is taken as written and only `got` is sorted, so the S lines must list their
        // distances in ascending order.
        for (double d; in >> d;) want.push_back(d);
        for (const TableRow& r : DistanceTable(phases[size_t(phase - 1)]))
            if (r.central == label) got.push_back(r.distance);
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got.size(), want.size()) << l;
        for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 0.00011) << l;
        ++checked;
    }
    // Six S lines are expected; a shorter reference file would otherwise pass with fewer checks.
    EXPECT_EQ(checked, 6);
}

TEST_F(DistanRun, SearchOrderTranslationsAndLimits) {
    // One atom at the origin of a cube of edge 5 with a maximum of 5.5: four
    // translations per axis, six neighbours in the order of their codes; an
    // atom on a centre of symmetry adds nothing under the inversion; a
    // distance equal to the maximum is listed; an atom at x = -0.1 keeps
    // codes relative to its own coordinates.
    struct Case {
        const char* group;
        double x;
        const char* maxDistance;
    } cases[] = {{"P 1", 0.0, "5.50000"}, {"P -1", 0.0, "5.50000"}, {"P 1", 0.0, "5.00000"}, {"P 1", -0.1, "5.50000"}};
    for (const auto& c : cases) {
        auto lines = Run(Project("   5.00000   5.00000   5.00000  90.00000  90.00000  90.00000", c.group,
                                 {Atom("CA", c.x, 0, 0)},
                                 std::string("   ") + c.maxDistance + "   2.00000   0.00000   0.00000    3"));
        std::vector<int> codes;
        for (const auto& l : lines) {
            int code = 0;
            char a[8], b[8];
            float v[7], esd = 0;
            // A row must be longer than 60 characters and start with the central and neighbour
            // labels. Its seventh number is the distance, which is 5.0 to every image in a cube of
            // edge 5.
            if (l.size() > 60 && l.rfind(" CA     CA", 0) == 0 &&
                std::sscanf(l.c_str(), "%7s %7s %f %f %f %d %f %f %f %f %f", a, b, &v[0], &v[1], &v[2], &code,
                            &v[3], &v[4], &v[5], &v[6], &esd) == 11) {
                codes.push_back(code);
                EXPECT_NEAR(v[6], 5.0, 1e-3) << l;
            }
        }
        // The codes must come out in ascending order. With x = -0.1 they are unchanged, because
        // translations are counted from the atom's own coordinates.
        EXPECT_EQ(codes, (std::vector<int>{1455, 1545, 1554, 1556, 1565, 1655})) << c.group << " " << c.x;
        auto rows = DistanceTable(lines);
        EXPECT_EQ(rows.size(), 6u);
    }
}

TEST_F(DistanRun, CubicCellEsdAddsTheTiedEdgeTerms) {
    // Edge 4 with esd 0.01: (0,0,0)-(0.5,0.5,0) is 2.828 with esd 0.7071 * 0.01.
    auto lines = Run(Project("   4.00000   4.00000   4.00000  90.00000  90.00000  90.00000", "P 1",
                             {Atom("A", 0, 0, 0), Atom("B", 0.5, 0.5, 0)},
                             "   2.90000   2.00000   2.80000   0.00000    2",
                             {Rec("SDCE", "   0.01000   0.01000   0.01000   0.50000   0.50000   0.50000")}));
    auto rows = DistanceTable(lines);
    // The rows must not be empty, or the loop below would pass without checking anything; every
    // row present must be a face diagonal of 2.8284.
    ASSERT_FALSE(rows.empty());
    for (const auto& r : rows) {
        EXPECT_NEAR(r.distance, 2.8284, 1e-4);
        EXPECT_NEAR(r.esd, 0.0071, 1e-4);
    }
    EXPECT_NE(FindLine(lines, "Cubic"), -1);
}

// A and B lie 0.2·5·sqrt(2) = 1.4142 apart. Both directions of the pair must carry the tied esd,
// whichever atom is central.
TEST_F(DistanRun, SpecialPositionTiesCoordinateEsds) {
    // Tetragonal: A on x = y. Moving x and y together, d = 5 sqrt(2) t, so the
    // esd is 7.0711 * 0.001 = 0.0071 (not sqrt(2) * 3.5355 * 0.001 = 0.0050 of
    // independent x and y), whichever atom is the central one.
    auto lines = Run(Project("   5.00000   5.00000   7.00000  90.00000  90.00000  90.00000", "P 1",
                             {Atom("A", 0.2, 0.2, 0), Atom("B", 0, 0, 0)},
                             "   1.50000   2.00000   1.00000   0.00000    1",
                             {Rec("SDXY", "A           0.00100   0.00100   0.00000")}));
    EXPECT_NE(FindLine(lines, "   Tetragonal"), -1);
    EXPECT_NE(FindLine(lines, "   A      B       1.4142 (0.0071)    1555    1555"), -1);
    EXPECT_NE(FindLine(lines, "   B      A       1.4142 (0.0071)    1555    1555"), -1);
}

TEST_F(DistanRun, PositionAndDistanceCapacities) {
    // F m -3 m has 192 operators: 27 atoms need 5184 positions, 5000 are kept
    // and the 27th atom is reported once; a cell of edge 4 searched to 5
    // Angstrom gives an atom more than 500 distances.
    std::vector<std::string> atoms;
    // x runs from 0.10 to 0.36 in steps of 0.01, so no two atoms coincide and all 27 need their
    // full set of positions.
    for (int i = 0; i < 27; ++i) atoms.push_back(Atom("A" + std::to_string(i + 1), 0.01 * i + 0.1, 0.2, 0.3));
    auto lines = Run(Project("   4.00000   4.00000   4.00000  90.00000  90.00000  90.00000", "F m -3 m", atoms,
                             "   5.00000   2.00000   0.00000   0.00000    1"));
    // Each capacity message must be logged exactly once, not once per rejected position or
    // distance.
    EXPECT_EQ(std::count(ws.Log().begin(), ws.Log().end(), "Too many positions generated"), 1);
    EXPECT_EQ(std::count(ws.Log().begin(), ws.Log().end(), "Too many distances to A1"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " **** Stopped at  500 distances to A1  "), 1);
    int rows = 0;
    for (const auto& r : DistanceTable(lines)) rows += r.central == "A1";
    EXPECT_EQ(rows, 500);
    // The position count stays in the shared `distanData()` after the run and equals the cap.
    EXPECT_EQ(distanData().positionCount, MAX_DISTAN_POSITIONS);
}

TEST_F(DistanRun, AnglesOnALineAndTableWithoutAngles) {
    // A at the centre, B and C 1 and 2 Angstrom to either side: 180 at A, 0 at
    // B (A and C on the same side of it). D has no neighbour: a table header
    // without rows and without an empty line. Mode 1 writes no angle part.
    std::vector<std::string> atoms = {Atom("A", 0.5, 0.5, 0.5), Atom("B", 0.625, 0.5, 0.5), Atom("C", 0.25, 0.5, 0.5),
                                      Atom("D", 0.5, 0.5, 0.0)};
    const std::string cell = "   8.00000   8.00000   8.00000  90.00000  90.00000  90.00000";
    auto lines = Run(Project(cell, "P 1", atoms, "   3.50000   3.00000   0.00000   0.00000    2"));
    // B–A is 1 Å and A–C is 2 Å on opposite sides, so the angle at A is 180; the trailing
    // distances are 1.000, 2.000 and 3.000.
    EXPECT_NE(FindLine(lines, "   B      A      C    180.000 ( 0.000)    1555    1555    1555     1.000   2.000   3.000"), -1);
    EXPECT_NE(FindLine(lines, "   A      B      C      0.000 ( 0.000)    1555    1555    1555     1.000   3.000   2.000"), -1);
    // There are three angle headers, one each for A, B and C, since every one of them has two
    // neighbours; D has none.
    EXPECT_EQ(CountLines(lines, " atom1  atom2  atom3       angle"), 3);
    EXPECT_EQ(CountLines(lines, "   1555    1555    1555 "), 3);   // with A-C-B; nothing at D
    const std::string header = " atom1  atom2        distance       code1   code2";
    // The listing must end with D's bare header, preceded by a blank line and followed by nothing.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), header);

    // Mode 1 drops the whole angle part. Four table headers remain, one per atom, including D's
    // empty one.
    lines = Run(Project(cell, "P 1", atoms, "   3.50000   3.50000   0.00000   0.00000    1"));
    EXPECT_EQ(FindLine(lines, "* Angles *"), -1);
    EXPECT_EQ(CountLines(lines, header), 4);
    EXPECT_NE(FindLine(lines, "   A      B       1.0000 (0.0000)    1555    1555"), -1);
}

// Four records of one central atom go in with distances 2.1, 1.9, 2.1 and 1.8. A stable sort would
// put N1 before N3 at 2.1; the expected lines fix the exchange order, N3 then N1.
TEST(DistanTable, SortsByExchangeInItsOwnOrderOfEqualDistances) {
    OutputWorkspace ws;
    DistanScratchFile scratch;
    const float distances[] = {2.1f, 1.9f, 2.1f, 1.8f};
    for (int k = 0; k < 4; ++k) {
        DistanceRecord r;
        r.centralLabel = "CA  ";
        r.neighbourLabel = "N" + std::to_string(k + 1) + "  ";
        r.distance = distances[k];
        r.symmetryCode = 1555 + k;
        scratch.Write(r);
    }
    std::array<int, DISTAN_MAX_ATOMS> counts{};
    // Only the first atom has records, four of them.
    counts[0] = 4;
    int slot = 0;
    // The listing unit is opened on a free slot (1 means opened) and closed before the file is
    // read back.
    ASSERT_EQ(OpenFileOnFreeUnit(slot, "t.dis", "unknown"), 1);
    ListingWriter out(slot);
    WriteDistanceTable(scratch, out, counts, 2);
    CloseSlot(slot);
    auto lines = ReadLines(ws.root / "t.dis");
    std::vector<std::string> expected = {
        "", "", "", "                 *************", "", "                 * Distances *", "",
        "                 *************", "", "",
        " atom1  atom2        distance       code1   code2",
        "   CA     N4      1.8000 (0.0000)    1555    1558",
        "   CA     N2      1.9000 (0.0000)    1555    1556",
        "   CA     N3      2.1000 (0.0000)    1555    1557",
        "   CA     N1      2.1000 (0.0000)    1555    1555",
        "",
        " atom1  atom2        distance       code1   code2"};
    EXPECT_EQ(lines, expected);
}

// The PHNA counts of 3 and 2 give phase 1 the first three XYZ records. The added atoms X6 and X7
// follow them in phase 1, and X4 and X5 form phase 2.
TEST_F(DistanRun, HeaderPhasesAndAtomInput) {
    // Two phases with PHNA 3 and 2, five atom records and two atoms added
    // (Fourier peaks): phase 1 takes atoms 1, 2, 3, 6, 7. DIST with zero
    // limits prints 0.00 but searches up to 3.0.
    const std::string cell = "   5.00000   6.00000   7.00000  90.00000  90.00000  90.00000";
    std::vector<std::string> project = {
        Rec("TITL", "Two phases"), Rec("JOBT", "    0    4    2"), Rec("PHTI", "First"), Rec("PHNA", "    3"),
        Rec("CELL", cell), Rec("SPGR", "P 1"), Rec("PHTI", "Second"), Rec("PHNA", "    2"),
        Rec("CELL", cell), Rec("SPGR", "P -1"),
        Rec("DIST", "   0.00000   0.00000   0.00000   0.00000    2")};
    std::vector<AtomRecord> added;
    for (int i = 1; i <= 7; ++i) {
        if (i <= 5) project.push_back(Atom("X" + std::to_string(i), 0.1 * i, 0.05, 0.05));
        else added.push_back({"X" + std::to_string(i), 1, 0.1f * float(i), 0.05f, 0.05f, 1.0f, 0.5f, {}});
    }
    project.push_back(Rec("SDXY", "X1          0.00100   0.00200   0.00300"));
    // Atom records more or fewer than the counts: no listing.
    for (const int records : {7, 4}) {
        std::vector<std::string> apart = project;
        // The insert goes before the last element (the SDXY record), making seven XYZ records; the
        // erase drops X5, leaving four.
        if (records == 7) apart.insert(apart.end() - 1, {Atom("X6", 0.6, 0.05, 0.05), Atom("X7", 0.7, 0.05, 0.05)});
        else apart.erase(apart.end() - 2);
        // A count mismatch makes the run fail with no listing and a message box naming both
        // totals.
        EXPECT_TRUE(Run(apart, 1).empty()) << records;
        EXPECT_EQ(ws.kit->boxes.back().text,
                  "The PHNA records count 5 atoms (3 + 2) but the project holds " + std::to_string(records) +
                      " XYZ records: no reader can tell which phase each atom belongs to; mend the counts or the "
                      "records with Edit all; no distances are listed");
    }
    auto lines = Run(project, 0, added);
    // The date in the header comes from the fixed clock that OutputWorkspace installs.
    EXPECT_EQ(lines[0], std::string(52, ' ') + "DISTAN    2026-03-07");
    EXPECT_EQ(lines[1], "   Two phases" + std::string(50, ' '));
    EXPECT_NE(FindLine(lines, "   Distances calculated within the range 0.00 - 0.00 A"), -1);
    EXPECT_NE(FindLine(lines, "   Angles calculated within the range    0.00 - 0.00 A"), -1);
    EXPECT_NE(FindLine(lines, "   * PHASE NO.  1: First *"), -1);
    EXPECT_NE(FindLine(lines, "   * PHASE NO.  2: Second *"), -1);
    // Each phase banner is framed by a line of 23 stars; only two banners, so two such lines.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "   " + std::string(23, '*')), 2);
    const int second = FindLine(lines, "PHASE NO.  2");
    std::vector<std::string> firstPhase, secondPhase;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        if (lines[i].rfind("       X", 0) == 0) (i < second ? firstPhase : secondPhase).push_back(lines[i].substr(7, 4));
    EXPECT_EQ(firstPhase, (std::vector<std::string>{"X1  ", "X2  ", "X3  ", "X6  ", "X7  "}));
    EXPECT_EQ(secondPhase, (std::vector<std::string>{"X4  ", "X5  "}));
    // X1's SDXY esds appear in parentheses after each coordinate.
    EXPECT_NE(FindLine(lines, "       X1       0.10000(.00100)   0.05000(.00200)   0.05000(.00300)   1.00000   0.50000"), -1);
    // The search reaches 3.0 Angstrom: X1 to X7 is 3.0 and listed, nothing beyond.
    EXPECT_NE(FindLine(lines, "   X1     X7      3.0000"), -1);
    for (const auto& r : DistanceTable(lines)) EXPECT_LE(r.distance, 3.0);
}

// The phase count held to 1..10; records of more phases than JOBT declares
// (a count of 0 declaring one) are refused, as the run refuses them.
TEST_F(DistanRun, PhaseCountIsHeldToOneToTen) {
    const std::string cell = "   5.00000   5.00000   5.00000  90.00000  90.00000  90.00000";
    struct Case {
        const char* jobt;
        int phases;
        int banners;   // -1: refused
    } cases[] = {{"    0    4    0", 1, 0}, {"    0    4   12", 11, 10}, {"", 11, 0}, {"    0    4    0", 2, -1}};
    for (const auto& c : cases) {
        std::vector<std::string> project;
        // An empty jobt leaves out the JOBT record altogether.
        if (*c.jobt) project.push_back(Rec("JOBT", c.jobt));
        for (int p = 0; p < c.phases; ++p) {
            project.push_back(Rec("CELL", cell));
            project.push_back(Rec("SPGR", "P 1"));
        }
        project.push_back(Atom("A", 0, 0, 0));
        auto lines = Run(project, c.banners < 0 ? 1 : 0);
        if (c.banners < 0) {
            EXPECT_EQ(ws.kit->boxes.back().text, "JOBT declares 0 phases but the project holds the records of 2: no "
                                                 "reader can tell which phase they belong to; no distances are listed");
            EXPECT_TRUE(lines.empty());
            continue;
        }
        EXPECT_EQ(CountLines(lines, "* PHASE NO."), c.banners) << c.jobt;
        // The cell block appears once per phase, and once when no banner is printed.
        EXPECT_EQ(CountLines(lines, "   Cell parameters"), std::max(c.banners, 1)) << c.jobt;
    }
}

TEST_F(DistanRun, CellAndSymmetryBlocks) {
    auto lines = Run(Project("   5.00000   6.00000   7.00000  90.00000 110.00000  90.00000", "P 1 21/c 1",
                             {Atom("A", 0.1, 0.2, 0.3)}, "",
                             {Rec("SDCE", "   0.00100   0.00200   0.00300   0.00000   0.05000   0.00000")}));
    const int cell = FindLine(lines, "   Cell parameters");
    ASSERT_NE(cell, -1);
    // Offsets from the "Cell parameters" line: the cell at +3, its SDCE esds at +4, the volume at
    // +5 and the reciprocal cell at +8.
    EXPECT_EQ(lines[cell + 3], "    5.0000    6.0000    7.0000    90.000   110.000    90.000");
    EXPECT_EQ(lines[cell + 4], "    0.0010    0.0020    0.0030     0.000     0.050     0.000");
    EXPECT_EQ(lines[cell + 5].substr(0, 16), "   Cell volume =");
    // The volume is 5·6·7·sin 110° = 197.34, with 57.29578 degrees per radian.
    EXPECT_NEAR(std::stod(lines[cell + 5].substr(16)), 210.0 * std::sin(110.0 / 57.29578), 2e-4);
    // a* = 1/(a sin beta), gamma* = 90, beta* = 70: an obtuse cell gives an acute beta*.
    EXPECT_EQ(lines[cell + 8], "   0.212836  0.166667  0.152025    90.000    70.000    90.000");
    EXPECT_NE(FindLine(lines, "   Monoclinic"), -1);
    EXPECT_NE(FindLine(lines, "   Space group symbol: P 1 21/c 1"), -1);
    EXPECT_NE(FindLine(lines, "    1  'x,y,z'"), -1);
    // P 1 21/c 1 lists four quoted operators.
    EXPECT_EQ(CountLines(lines, "  '"), 4);
}

TEST(DistanCrystalSystem, FromExactCellComparisons) {
    struct Case {
        std::array<float, 6> cell;
        int system;
    } cases[] = {
        {{5, 6, 7, 80, 90, 100}, 1},  {{5, 6, 7, 90, 100, 90}, 2}, {{5, 6, 7, 90, 90, 90}, 3},
        {{5, 5, 7, 90, 90, 120}, 4},  {{5, 5, 5, 80, 80, 80}, 5},  {{5, 5, 7, 90, 90, 90}, 6},
        {{5, 5, 5, 90, 90, 90}, 7},   {{5, 5, 5, 90, 90, 120}, 7},
    };
    // The last two cases differ only in gamma (90 and 120), yet both must give 7.
    for (const auto& c : cases) EXPECT_EQ(CrystalSystemOfCell(c.cell), c.system) << c.cell[0];
}

TEST_F(DistanRun, ProjectListsAndFailures) {
    const std::string cell = "   5.00000   5.00000   5.00000  90.00000  90.00000  90.00000";
    WriteLines(ws.root / "one.rec", Project(cell, "P 1", {Atom("A", 0, 0, 0)}, "",
                                             {Rec("SDXY", "A           0.00100   0.00100   0.00100")}));
    WriteLines(ws.root / "two.par", Project(cell, "P 1", {Atom("B", 0, 0, 0)}, ""));
    // The list holds a name without extension, an empty entry, a missing file and a .par file; the
    // two that load are both listed.
    WriteLines(ws.root / "all.mlt", {"one", "", "missing.rec", "two.par"});
    EXPECT_EQ(DISTAN("all.mlt", "all.dis"), 0);
    auto lines = ReadLines(ws.root / "all.dis");
    EXPECT_EQ(CountLines(lines, "DISTAN    2026-03-07"), 2);
    // The second project shows no esd of the first.
    EXPECT_NE(FindLine(lines, "       A        0.00000(.00100)"), -1);
    EXPECT_NE(FindLine(lines, "       B        0.00000(.00000)"), -1);
    // The empty entry and the missing file each raise one loader box, and the list still succeeds.
    EXPECT_EQ(ws.kit->boxes.size(), 2u);   // the loader's boxes of "" and missing.rec

    // A mixed-case extension is no list: it is loaded as a project and fails.
    WriteLines(ws.root / "all.Mlt", {"one"});
    // The extension test is case-sensitive: "all.Mlt" is read as a project, finds no CELL record,
    // and fails.
    EXPECT_EQ(DISTAN("all.Mlt", "x.dis"), 1);
    const std::vector<std::string> notWritten = {"Distance listing not written: x.dis is left as it was"};
    EXPECT_EQ(std::vector<std::string>(ws.Log().end() - 2, ws.Log().end()),
              (std::vector<std::string>{" CELL record missing", notWritten[0]}));
    EXPECT_EQ(DISTAN("missing.rec", "x.dis"), 1);
    EXPECT_EQ(std::vector<std::string>(ws.Log().end() - 2, ws.Log().end()),
              (std::vector<std::string>{" Error opening project file", notWritten[0]}));
    // None of the failing runs creates x.dis.
    EXPECT_FALSE(fs::exists(ws.root / "x.dis"));
    EXPECT_EQ(DISTAN("none.mlt", "x.dis"), 1);
    EXPECT_EQ(ws.Log().back(), " Error opening mlt file");

    struct Case {
        std::vector<std::string> project;
        const char* log;
    } failures[] = {
        {{Rec("SPGR", "P 1"), Atom("A", 0, 0, 0)}, " CELL record missing"},
        {{Rec("CELL", cell), Atom("A", 0, 0, 0)}, "SPGR missing"},
    };
    for (const auto& f : failures) {
        // StartDistan works on the opened project's working copy and names its listing after it
        // ("%bad.dis").
        ws.OpenProject("bad.rec", f.project);
        ws.kit->startedPrograms.clear();
        StartDistan();
        EXPECT_EQ(std::vector<std::string>(ws.Log().end() - 3, ws.Log().end()),
                  (std::vector<std::string>{f.log, "Distance listing not written: %bad.dis is left as it was",
                                            "Error in DISTAN"}));
        // The editor is started only when the listing is written.
        EXPECT_TRUE(ws.kit->startedPrograms.empty());
    }
    ws.OpenProject("good.rec", Project(cell, "P 1", {Atom("A", 0, 0, 0)}, ""));
    StartDistan();
    EXPECT_EQ(std::vector<std::string>(ws.Log().end() - 2, ws.Log().end()),
              (std::vector<std::string>{"Starting DISTAN", "Distance listing written: %good.dis"}));
    ASSERT_EQ(ws.kit->startedPrograms.size(), 1u);
    // The editor command is the path preference set by OutputWorkspace, followed by the listing.
    EXPECT_EQ(ws.kit->startedPrograms[0], (std::vector<std::string>{"editor", "%good.dis"}));
    EXPECT_TRUE(fs::exists(ws.root / "%good.dis"));
}

TEST_F(DistanRun, ACellThatCannotBeSkipsItsPhase) {
    // Angles that close no cell (NaN volume) and an edge of 0: the phase is
    // listed with its cell and skipped; the next phase reads its own space group.
    const std::string good = "   5.00000   5.00000   5.00000  90.00000  90.00000  90.00000";
    // The first cell's angles close no cell, so its volume is NaN. The second has a zero edge and
    // a volume of 0. Either way, phase 1 is skipped.
    for (const char* bad : {"   5.00000   5.00000   5.00000  30.00000  30.00000 170.00000",
                            "   0.00000   5.00000   5.00000  90.00000  90.00000  90.00000"}) {
        auto lines = Run({Rec("JOBT", "    0    4    2"), Rec("PHNA", "    1"), Rec("PHNA", "    1"),
                          Rec("CELL", bad), Rec("CELL", good), Rec("SPGR", "P -1"), Rec("SPGR", "P 1"),
                          Rec("DIST", "   5.50000   2.00000   0.00000   0.00000    2"),
                          Atom("A", 0.1, 0.1, 0.1), Atom("B", 0.0, 0.0, 0.0)});
        EXPECT_EQ(CountLines(lines, "   Impossible cell (volume not positive): phase skipped"), 1) << bad;
        // The log's second-to-last line names the skipped phase by number.
        EXPECT_EQ(ws.Log().end()[-2], " Impossible cell (volume not positive): phase 1 skipped");
        // Only phase 2 prints a space group, and it is its own P 1, not the P -1 of the skipped
        // phase.
        EXPECT_EQ(CountLines(lines, "Space group symbol:"), 1);
        EXPECT_NE(FindLine(lines, "   Space group symbol: P 1 "), -1);
        EXPECT_EQ(CountLines(lines, "NaN") + CountLines(lines, "Inf") + CountLines(lines, "nan"), 0);
        EXPECT_EQ(CountLines(lines, "   Cell volume ="), 1);
        // B, the only atom of phase 2, has six neighbours at 5 Å within the 5.5 maximum.
        EXPECT_EQ(DistanceTable(lines).size(), 6u);   // B and its six neighbours 5 A away
    }
}

// A list none of whose projects opens writes no listing: the last one
// stays byte for byte, one box names the entries, and the log says why.
TEST_F(DistanRun, AListOfNoProjectThatOpensKeepsTheLastListing) {
    WriteText(ws.root / "none.dis", "an earlier listing\n");
    WriteLines(ws.root / "none.mlt", {"missing.rec", "gone"});
    ws.kit->boxes.clear();
    // The log size before the run marks where the lines of this run begin.
    const size_t logged = ws.Log().size();
    EXPECT_EQ(DISTAN("none.mlt", "none.dis"), 1);
    EXPECT_EQ(ReadText(ws.root / "none.dis"), "an earlier listing\n");
    ASSERT_EQ(ws.kit->boxes.size(), 1u);
    // The box names every entry, "gone" with .rec appended.
    EXPECT_NE(ws.kit->boxes[0].text.find("missing.rec, gone.rec"), std::string::npos) << ws.kit->boxes[0].text;
    const std::vector<std::string> added(ws.Log().begin() + long(logged), ws.Log().end());
    EXPECT_NE(std::find(added.begin(), added.end(), "Distance listing not written: none.dis is left as it was"),
              added.end());
}

TEST(DistanOptions, DialogEditsTheDistRecord) {
    OutputWorkspace ws;
    const std::vector<std::string> plain = {Rec("TITL", "Options"), Rec("CELL", "   5.0 5.0 5.0 90 90 90")};
    // Cancel: nothing changes.
    ws.OpenProject("o.rec", plain);
    // Button 2 cancels. The value typed into 1373 must reach neither the project nor its working
    // copy.
    ws.kit->ScriptDialog(DIALOG_DISTANCE_OPTIONS).Set(1373, "4.5").Press(2);
    EditDistanceOptions();
    EXPECT_EQ(ReadLines(ws.root / "o.rec"), plain);
    EXPECT_EQ(ReadLines(ws.root / "%o.par"), plain);

    // Update with the values shown: the defaults are appended and the project updated.
    ws.kit->ScriptDialog(DIALOG_DISTANCE_OPTIONS).Press(1);
    EditDistanceOptions();
    const auto* shown = ws.kit->LastDialog(DIALOG_DISTANCE_OPTIONS);
    ASSERT_NE(shown, nullptr);
    // With no DIST record the dialog shows the defaults: maximum 3.00, 0.00, 2.00, and extended
    // output off.
    EXPECT_EQ(shown->shown.at(1373), " 3.00");
    EXPECT_EQ(shown->shown.at(1374), " 0.00");
    EXPECT_EQ(shown->shown.at(1375), " 2.00");
    EXPECT_EQ(shown->shown.at(1376), "0");
    const std::string defaults = "DIST         3.00000   2.00000   0.00000   0.00000    2";
    // The default record is appended after the existing records.
    EXPECT_EQ(TrimRight(ReadLines(ws.root / "o.rec").back()), defaults);
    EXPECT_EQ(ws.Log().back(), "Project updated");

    // Mode 0 is shown without extended output and written back as mode 2;
    // typed values and the check box reach the record.
    ws.OpenProject("o.rec", {Rec("TITL", "Options"), Rec("DIST", "   3.00000   2.00000   0.00000   0.00000    0")});
    ws.kit->ScriptDialog(DIALOG_DISTANCE_OPTIONS).Press(1);
    EditDistanceOptions();
    EXPECT_EQ(TrimRight(ReadLines(ws.root / "o.rec")[1]), defaults);
    // Field 1373 becomes the first DIST value and 1372 the third; checking 1376 turns mode 2 into
    // mode 3.
    ws.kit->ScriptDialog(DIALOG_DISTANCE_OPTIONS).Set(1372, "1.2").Set(1373, "4.5").Set(1376, "1").Press(1);
    EditDistanceOptions();
    EXPECT_EQ(TrimRight(ReadLines(ws.root / "%o.par")[1]), "DIST         4.50000   2.00000   1.20000   0.00000    3");

    // A value typed by hand without a point reads as typed, as Distances reads it.
    ws.OpenProject("o.rec", {Rec("DIST", "3 2 0 0 2")});
    ws.kit->ScriptDialog(DIALOG_DISTANCE_OPTIONS).Press(2);
    EditDistanceOptions();
    EXPECT_EQ(ws.kit->LastDialog(DIALOG_DISTANCE_OPTIONS)->shown.at(1373), " 3.00");
    // After a cancel the dialog exit code is 0.
    EXPECT_EQ(uiRequest().dialogExitCode, 0);

    // When the working copy is missing, nothing is shown and only the open error is logged.
    projectFiles().workingCopyFile = "gone.par";
    EditDistanceOptions();
    EXPECT_EQ(ws.Log().back(), " Error opening parfile");
}

}  // namespace
}  // namespace korvane
