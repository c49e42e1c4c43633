// The CIF geometry section: distances and angles against gemmi, hand-worked
// esds, symmetry codes of translated copies, position generation, the bond
// sort and the loop layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "app/base/file_slots.hpp"
#include "app/base/record_store.hpp"
#include "cif_fixture.hpp"
#include "crystal/space_group_operators.hpp"
#include "output/cif_export.hpp"
#include "output/cif_geometry.hpp"
#include "output/distan_data.hpp"

namespace korvane {
namespace {

using cif_test::CifWorkspace;
using cif_test::DataFile;
using cif_test::FindLine;
using cif_test::ReadLines;
using cif_test::Rec;
using cif_test::WriteLines;
using Lines = std::vector<std::string>;

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A value text such as "1.9485(13)" and the rounding its decimals allow.
struct Printed {
    float value;
    float tolerance;
};
Printed ReadPrinted(const std::string& text) {
    std::string number = text.substr(0, text.find('('));
    size_t point = number.find('.');
    int decimals = point == std::string::npos ? 0 : int(number.size() - point - 1);
    return {std::stof(number), 0.5f * std::pow(10.0f, float(-decimals)) + 2e-5f};
}

// The geometry rows of each phase: central label -> values, for angles and bonds.
struct PhaseGeometry {
    std::map<std::string, std::vector<std::string>> angles, bonds;
};

std::vector<PhaseGeometry> ReadGeometry(const Lines& lines) {
    std::vector<PhaseGeometry> phases;
    enum { NONE, ANGLES, BONDS } loop = NONE;
    for (const std::string& line : lines) {
        if (line.rfind("#  * PHASE NO.", 0) == 0) phases.emplace_back();
        if (line == "_geom_angle_publ_flag") { loop = ANGLES; continue; }
        if (line == "_geom_bond_publ_flag") { loop = BONDS; continue; }
        if (line.empty() || line == " ") { loop = NONE; continue; }
        if (loop == NONE) continue;
        EXPECT_EQ(line.size(), 60u) << line;
        auto w = Words(line);
        if (loop == ANGLES) phases.back().angles[w[1]].push_back(w[3]);
        if (loop == BONDS) phases.back().bonds[w[0]].push_back(w[2]);
    }
    return phases;
}

void ExpectSameValues(std::vector<std::string> printed, std::vector<float> reference,
                      const std::string& what) {
    ASSERT_EQ(printed.size(), reference.size()) << what;
    std::vector<Printed> values;
    for (const std::string& p : printed) values.push_back(ReadPrinted(p));
    std::sort(values.begin(), values.end(), [](auto& a, auto& b) { return a.value < b.value; });
    std::sort(reference.begin(), reference.end());
    for (size_t k = 0; k < values.size(); ++k)
        EXPECT_NEAR(values[k].value, reference[k], values[k].tolerance) << what << " #" << k;
}

// Every row of each phase's loops against the neighbours gemmi finds
// (tests/reference/make_cif_geometry_reference.py): tetragonal rutile and a
// monoclinic phase; hexagonal Zn at 1/3, 2/3 (6 + 6 neighbours), a quartz-like
// P 32 2 1 phase with Si at z = 2/3, and a general monoclinic phase.
TEST(CifGeometry, DistancesAndAnglesAgreeWithGemmi) {
    CifWorkspace ws;
    struct Fixture { const char* name; int phases, checked; } fixtures[] = {
        {"cif_two_phases", 2, 10}, {"geometry_structures", 3, 12}};
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(kv_cif(DataFile(std::string(f.name) + ".par").string(), "%two.cif"), 0);
        Lines lines = ReadLines("%two.cif");
        std::vector<PhaseGeometry> phases = ReadGeometry(lines);
        ASSERT_EQ(phases.size(), size_t(f.phases));
        int checked = 0;
        for (const std::string& line : ReadLines(DataFile(std::string(f.name) + "_reference.txt"))) {
            auto w = Words(line);
            if (w.empty() || (w[0] != "distances" && w[0] != "angles")) continue;
            const PhaseGeometry& phase = phases[size_t(std::stoi(w[1]) - 1)];
            std::vector<float> reference;
            for (size_t k = 3; k < w.size(); ++k) reference.push_back(std::stof(w[k]));
            const auto& rows = w[0] == "distances" ? phase.bonds : phase.angles;
            auto found = rows.find(w[2]);
            ExpectSameValues(found == rows.end() ? std::vector<std::string>{} : found->second, reference,
                             line.substr(0, 20));
            ++checked;
        }
        EXPECT_EQ(checked, f.checked);
        // The phase line before each phase's loops is a comment after an empty line.
        for (size_t k = 1; k < lines.size(); ++k)
            if (lines[k].rfind("#  * PHASE NO.", 0) == 0) { EXPECT_EQ(lines[k - 1], ""); }
    }
}

// A small project of one phase: cell, space group, atoms and the DIST record.
Lines Project(const std::string& cell, const std::string& sdce, const std::string& group,
              const Lines& atoms, const std::string& dist) {
    Lines p = {Rec("CELL", cell), Rec("SPGR", group)};
    if (!sdce.empty()) p.push_back(Rec("SDCE", sdce));
    if (!dist.empty()) p.push_back(Rec("DIST", dist));
    p.insert(p.end(), atoms.begin(), atoms.end());
    p.push_back("END");
    return p;
}

// The lines of the geometry loops and the closing line, without their
// trailing blanks.
Lines GeometryRows(const Lines& project) {
    WriteLines("g.par", project);
    EXPECT_EQ(kv_cif("g.par", "%g.cif"), 0);
    Lines lines = ReadLines("%g.cif");
    size_t from = lines.size() - 1;
    for (size_t k = 0; k < lines.size(); ++k)
        if (lines[k].rfind("_geom_", 0) == 0) {
            from = k - 2;   // the empty line and "loop_" before the first tag
            break;
        }
    Lines rows;
    for (size_t k = from; k < lines.size(); ++k) {
        std::string l = lines[k];
        l.erase(l.find_last_not_of(' ') + 1);
        rows.push_back(l);
    }
    return rows;
}

const Lines ANGLE_HEADER = {"", "loop_", "_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2",
                            "_geom_angle_atom_site_label_3", "_geom_angle",
                            "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_3",
                            "_geom_angle_publ_flag"};
const Lines BOND_HEADER = {"", "loop_", "_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2",
                           "_geom_bond_distance", "_geom_bond_site_symmetry_2", "_geom_bond_publ_flag"};

Lines Joined(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(CifGeometry, CubicCellEsdsMergeBeforeSquaring) {
    // a = b = c = 4 with esd s = 0.001 each: d(0,0,0 - .5,.5,0) = 2.8284 with
    // esd 0.7071 s, the a and b terms (0.3536 s each) added before squaring.
    CifWorkspace ws;
    Lines rows = GeometryRows(Project("4.0 4.0 4.0 90 90 90", "0.001 0.001 0.001 0 0 0", "P 1",
                                      {"XYZ       A1         6  0.0 0.0 0.0 1.0 1.0",
                                       "XYZ       B1         6  0.5 0.5 0.0 1.0 1.0"},
                                      "3.0 3.0 0.0 0.0 2"));
    const Lines bonds = {"A1 B1 2.8284(7) . ?", "A1 B1 2.8284(7) 1_455 ?", "A1 B1 2.8284(7) 1_445 ?",
                         "A1 B1 2.8284(7) 1_545 ?"};
    for (const std::string& b : bonds) EXPECT_GE(FindLine(rows, b), 0) << b;
    EXPECT_GE(FindLine(rows, "B1 A1 2.8284(7) 1_665 ?"), 0);
    EXPECT_EQ(rows.back(), "");   // the closing line holds one blank
    EXPECT_EQ(Lines(rows.begin(), rows.begin() + 9), ANGLE_HEADER);
    // The cell esd scales every distance alike: the angles get no esd.
    EXPECT_GE(FindLine(rows, "B1 A1 B1 90.000 1_445 1_455 ?"), 0);
    EXPECT_GE(FindLine(rows, "B1 A1 B1 180.000 1_445 . ?"), 0);
}

TEST(CifGeometry, TranslatedCopiesAndTheirCodes) {
    // One atom in a cell with a = 2.9: its copies one cell along a are its
    // neighbours. With maxDistance 6 > a, four translations are tried along a:
    // one cell below to two above, so the copy two cells below is not found.
    // No neighbour lies within the 2 A of the angles: no angle loop.
    CifWorkspace ws;
    const Lines atom = {"XYZ       X1         6  0.0 0.0 0.0 1.0 1.0"};
    const std::string cell = "2.9 10.0 10.0 90 90 90";
    Lines rows = GeometryRows(Project(cell, "", "P 1", atom, "3.0 2.0 0.0 0.0 2"));
    EXPECT_EQ(rows, Joined({BOND_HEADER, {"X1 X1 2.9000 1_455 ?", "X1 X1 2.9000 1_655 ?", ""}}));
    rows = GeometryRows(Project(cell, "", "P 1", atom, "6.0 2.0 0.0 0.0 2"));
    EXPECT_EQ(rows, Joined({BOND_HEADER,
                            {"X1 X1 2.9000 1_455 ?", "X1 X1 2.9000 1_655 ?", "X1 X1 5.8000 1_755 ?", ""}}));
    // A distance equal to the maximum or the minimum is accepted.
    rows = GeometryRows(Project(cell, "", "P 1", atom, "2.9 2.0 2.9 0.0 2"));
    EXPECT_EQ(rows.size(), BOND_HEADER.size() + 3);
    // Nothing within the limits: neither loop, only the closing line.
    rows = GeometryRows(Project("3.5 10.0 10.0 90 90 90", "", "P 1", atom, ""));
    EXPECT_EQ(rows, Lines{""});
}

TEST(CifGeometry, AtMostFiveHundredDistancesPerCentralAtom) {
    // 20 atoms in a cell of 2 Angstrom, distances up to 6: far more than 500
    // neighbours each. The first 500 are kept; every later candidate logs.
    CifWorkspace ws;
    Lines atoms;
    for (int i = 1; i <= 20; ++i) {
        std::string label = "A" + std::to_string(i);
        label.resize(10, ' ');
        atoms.push_back("XYZ       " + label + "1 " + std::to_string(0.05 * i) + " " +
                        std::to_string(0.03 * i) + " " + std::to_string(0.02 * i) + " 1.0 1.0");
    }
    Lines rows = GeometryRows(Project("2.0 2.0 2.0 90 90 90", "", "P 1", atoms, "6.0 0.5 0.0 0.0 2"));
    int a1 = 0;
    for (size_t k = size_t(FindLine(rows, "_geom_bond_publ_flag")); k < rows.size(); ++k)
        a1 += rows[k].rfind("A1 ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(a1, MAX_DISTANCES_PER_ATOM);
    EXPECT_EQ(distanData().distanceCount[0], MAX_DISTANCES_PER_ATOM);
    Lines log = ws.Log();
    ASSERT_GT(log.size(), 2u);
    EXPECT_EQ(log[0], "   20 XYZ records read");   // the phase block, without PHNA
    EXPECT_EQ(log[1], "Too many distances to A1");
    // 20 x 64 candidates are tried per central atom; the ones after the 500th log.
    EXPECT_LT(std::count(log.begin(), log.end(), "Too many distances to A1"), 20 * 64 - 500 + 1);
}

TEST(CifGeometry, ControlsAndCrystalSystems) {
    CifWorkspace ws;
    struct Case { const char* jobt; const char* dist; int phases; float limits[4]; } cases[] = {
        {"0 1 0", "", 1, {3.0f, 2.0f, 0.0f, 0.0f}},
        {"0 1 14", "0.0 0.0 0.5 0.2 3", 10, {3.0f, 3.0f, 0.5f, 0.2f}},
        {"0 1 2", "4.0 0.0 0.0 0.0 1", 2, {4.0f, 4.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Lines p = {Rec("JOBT", c.jobt), Rec("CELL", "5 5 5"), Rec("SPGR", "P 1")};
        if (*c.dist) p.push_back(Rec("DIST", c.dist));
        p.push_back("END");
        WriteLines("c.par", p);
        ASSERT_GT(LoadProjectRecords("c.par"), 0);
        EXPECT_EQ(ReadGeometryControls(), c.phases) << c.jobt;
        int error = 0;
        ReadGeometryCell(error);
        ReadGeometrySymmetry(error);   // applies the defaults of zero limits
        const DistanData& d = distanData();
        EXPECT_EQ(error, 0);
        EXPECT_EQ((std::array<float, 4>{d.maxDistance, d.maxAngleDistance, d.minDistance,
                                        d.minAngleDistance}),
                  (std::array<float, 4>{c.limits[0], c.limits[1], c.limits[2], c.limits[3]}))
            << c.jobt;
    }
    struct System { const char* cell; int code; } systems[] = {
        {"5 6 7 80 85 95", 1}, {"5 6 7 90 100 90", 2}, {"5 6 7", 3},
        {"5 5 7 90 90 120", 4}, {"5 5 5 60 60 60", 5}, {"5 5 7", 6}, {"5 5 5", 7},
    };
    for (const System& s : systems) {
        WriteLines("s.par", {Rec("CELL", s.cell), Rec("SPGR", "P 1"), "END"});
        ASSERT_GT(LoadProjectRecords("s.par"), 0);
        int error = 0;
        ReadGeometryCell(error);
        ReadGeometrySymmetry(error);
        EXPECT_EQ(distanData().crystalSystem, s.code) << s.cell;
    }
    WriteLines("n.par", {Rec("CELL", "5 5 5"), "END"});
    ASSERT_GT(LoadProjectRecords("n.par"), 0);
    int error = 0;
    ReadGeometryCell(error);
    ReadGeometrySymmetry(error);
    EXPECT_EQ(error, 1);
    ReadGeometryCell(error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(ws.Log(), (Lines{"SPGR record missing", " CELL record missing"}));
}

// Sets up DistanData for one phase of the given atoms under the operators of group.
void SetUpPhase(const std::string& group, const std::vector<std::array<float, 3>>& atoms) {
    DistanData& d = distanData();
    WriteLines("p.par", {Rec("CELL", "5 5 5"), Rec("SPGR", group), "END"});
    EXPECT_GT(LoadProjectRecords("p.par"), 0);
    int error = 0;
    ReadGeometryCell(error);
    ReadGeometrySymmetry(error);
    d.atomCount = int(atoms.size());
    d.phaseAtomCount[0] = int(atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i) {
        d.atomLabel[i] = "A" + std::to_string(i + 1);
        d.atomX[i] = atoms[i][0];
        d.atomY[i] = atoms[i][1];
        d.atomZ[i] = atoms[i][2];
    }
    GenerateGeometryPositions(1);
}

TEST(CifGeometry, PositionsAreReducedOnceAndDuplicatesMarked) {
    CifWorkspace ws;
    const DistanData& d = distanData();
    SetUpPhase("P 1", {{-0.25f, 1.0f, -1.25f}});
    EXPECT_FLOAT_EQ(d.posX[0], 0.75f);
    EXPECT_FLOAT_EQ(d.posY[0], 0.0f);
    EXPECT_FLOAT_EQ(d.posZ[0], -0.25f);
    EXPECT_EQ((std::array<int, 3>{d.posShiftX[0], d.posShiftY[0], d.posShiftZ[0]}),
              (std::array<int, 3>{1, -1, 1}));
    SetUpPhase("P -1", {{0.0f, 0.0f, 0.0f}, {0.1f, 0.2f, 0.3f}});
    EXPECT_EQ(d.operatorCount, 2);
    EXPECT_EQ(d.posX[1], DUPLICATE_POSITION);   // the inversion maps the origin on itself
    EXPECT_FLOAT_EQ(d.posX[3], 0.9f);
    EXPECT_EQ(d.posOperator[3], 2);
    EXPECT_EQ(ws.Log(), Lines{});

    // 110 atoms under 48 operators: 104 atoms fill 4992 positions, atom 105
    // gets 8, and each of atoms 105 to 110 logs the overflow once.
    std::vector<std::array<float, 3>> many(110);
    for (size_t i = 0; i < many.size(); ++i) many[i] = {0.001f * float(i), 0.11f, 0.23f};
    SetUpPhase("P M -3 M", many);
    EXPECT_EQ(d.operatorCount, 48);
    EXPECT_EQ(d.positionCount, MAX_DISTAN_POSITIONS);
    EXPECT_EQ(d.phaseAtoms, 110);
    EXPECT_EQ(ws.Log(), Lines(6, "Too many positions generated"));
}

TEST(CifGeometry, BondRowsSortedByDistanceWithSymmetryTexts) {
    CifWorkspace ws;
    DistanData& d = distanData();
    ASSERT_TRUE(OpenFileOnFreeUnit(d.listFile, "bonds.txt", "unknown"));
    d.phaseAtoms = 2;
    d.distanceCount[0] = 3;
    d.distanceCount[1] = 0;
    d.scratchFile.Clear();
    struct Entry { const char* label; float distance, esd; int code; } entries[] = {
        {"A", 2.0f, 0.0f, 1555}, {"B", 2.0f, 0.0012f, 12455}, {"C", 0.5f, 0.0f, 192546}};
    for (const Entry& e : entries) {
        DistanceRecord r;
        r.neighbourLabel = e.label;
        r.centralLabel = "Si1 ";
        r.distance = e.distance;
        r.esd = e.esd;
        r.symmetryCode = e.code;
        d.scratchFile.Write(r);
    }
    WriteCifBondLoop();
    CloseSlot(d.listFile);
    Lines lines = ReadLines("bonds.txt");
    // Found A, B, C; C is shortest; the exchange with C carries A past B.
    EXPECT_EQ(Lines(lines.begin() + 7, lines.end()),
              (Lines{"Si1 C .5000 192_546 ?                                       ",
                     "Si1 B 2.0000(12) 12_455 ?                                   ",
                     "Si1 A 2.0000 . ?                                            ", " "}));
    EXPECT_EQ(SymmetryText(1555, false), ".");
    EXPECT_EQ(SymmetryText(2565, false), "2_565");
}

}  // namespace
}  // namespace korvane
