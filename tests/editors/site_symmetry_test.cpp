// Site symmetry: operator counts and special-position codes of positions in
// a few space groups (the cases are worked from the operators by hand), and
// the origin-choice list.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "editor_fixture.hpp"
#include "editors/origin_change.hpp"
#include "crystal/space_group_operators.hpp"
#include "editors/site_symmetry.hpp"

namespace korvane::test {
namespace {

void usePhase(const std::string& symbol, std::array<float, 6> cell) {
    uiRequest().editPhaseNumber = 1;
    projectModel().phases[0].spaceGroup = symbol;
    projectModel().phases[0].cell = cell;
}

TEST(SiteSymmetry, SpecialPositionCodes) {
    struct Case {
        const char* symbol;
        std::array<float, 6> cell;
        std::array<float, 3> position;
        std::array<int, 4> codes;
    };
    const std::array<float, 6> cubic{10, 10, 10, 90, 90, 90};
    const std::array<float, 6> tetragonal{5, 5, 8, 90, 90, 90};
    const std::array<float, 6> hexagonal{5, 5, 8, 90, 90, 120};
    const Case cases[] = {
        {"P 1", cubic, {0.1f, 0.2f, 0.3f}, {0, 0, 0, 1}},
        {"P -1", cubic, {0, 0, 0}, {1, 1, 1, 2}},
        {"P -1", cubic, {0.1f, 0.2f, 0.3f}, {0, 0, 0, 1}},
        {"P M -3 M", cubic, {0.3f, 0.3f, 0.3f}, {2, 2, 2, 6}},
        {"P M -3 M", cubic, {0.5f, 0.3f, 0.3f}, {1, 2, 2, 4}},
        {"P M -3 M", cubic, {0, 0, 0}, {1, 1, 1, 48}},
        {"P M -3 M", cubic, {0.2f, 0.3f, 0.4f}, {0, 0, 0, 1}},
        {"P M -3 M", cubic, {0.2f, 0.3f, 0}, {0, 0, 1, 2}},
        {"P 4/M M M", tetragonal, {0.2f, 0.2f, 0.3f}, {2, 2, 0, 2}},
        {"P 4/M M M", tetragonal, {0.98f, 0.98f, 0.3f}, {2, 2, 0, 2}},
        {"P 4/M M M", tetragonal, {0.5f, 0.5f, 0.1f}, {1, 1, 0, 8}},
        {"P 6/M M M", hexagonal, {1.0f / 3, 2.0f / 3, 0.1f}, {1, 1, 0, 6}},
        {"P 6/M M M", hexagonal, {0.1f, 0.2f, 0.25f}, {2, 3, 0, 2}},
        {"P 6/M M M", hexagonal, {0.2f, 0.1f, 0}, {3, 2, 1, 4}},
    };
    EditorFixture f;
    for (const Case& c : cases) {
        usePhase(c.symbol, c.cell);
        std::array<float, 3> x = c.position;
        std::array<int, 4> codes{};
        GetSpecialPositionCodes(x, codes);
        EXPECT_EQ(codes, c.codes) << c.symbol << " " << c.position[0] << " " << c.position[1] << " "
                                  << c.position[2];
    }
    EXPECT_TRUE(f.kit->boxes.empty());
}

// Site-symmetry counts against gemmi's operations, also for positions just
// inside either face of the cell next to a special position
// (tests/reference/make_site_symmetry_reference.py).
TEST(SiteSymmetry, CountsMatchTheReference) {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/site_symmetry_reference.txt");
    ASSERT_TRUE(in) << "reference file missing";
    EditorFixture f;
    int cases = 0;
    for (std::string line; std::getline(in, line);) {
        std::string symbol = line.substr(0, line.find(" |"));
        std::istringstream rest(line.substr(line.find('|') + 1));
        std::array<float, 6> cell{};
        std::array<float, 3> x{};
        char bar = 0;
        int expected = 0;
        for (float& v : cell) rest >> v;
        rest >> bar;
        for (float& v : x) rest >> v;
        rest >> bar >> expected;
        usePhase(symbol, cell);
        ProjectModel& m = projectModel();
        m.phases[0].phaseAtomCount = 1;
        m.atoms[0].atomValues[0] = x[0];
        m.atoms[0].atomValues[1] = x[1];
        m.atoms[0].atomValues[2] = x[2];
        CheckPhaseSymmetry();
        EXPECT_EQ(m.atoms[0].atomFlags[0], expected) << line;
        ++cases;
    }
    EXPECT_EQ(cases, 59);
    EXPECT_TRUE(f.kit->boxes.empty());
}

TEST(SiteSymmetry, DebugLinesFollowTheCases) {
    EditorFixture f;
    preferences().debugMode = 1;
    usePhase("P -1", {10, 10, 10, 90, 90, 90});
    std::array<float, 3> x{0, 0, 0};
    std::array<int, 4> codes{};
    GetSpecialPositionCodes(x, codes);
    const auto& log = f.kit->LogLines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "0flag    0    0    0    2    1");
    EXPECT_EQ(log[1], "Aflag    1    1    1    1");
}

// Only the edited phase's atoms get their counts; the symbol is upper-cased,
// or reset to P 1 after the library's box.
TEST(SiteSymmetry, CheckPhaseSymmetryCountsTheEditedPhase) {
    EditorFixture f;
    ProjectModel& m = projectModel();
    m.phases[0].phaseAtomCount = 1;
    m.phases[1].phaseAtomCount = 2;
    m.phases[1].spaceGroup = "p -1";
    m.atoms[0].atomFlags = {7, 1, 1, 1};
    m.atoms[1].atomValues[0] = 0.5f;   // (0.5, 0, 0): kept by the inversion
    m.atoms[1].atomFlags = {0, 3, 4, 5};
    m.atoms[2].atomValues[0] = 0.1f;
    uiRequest().editPhaseNumber = 2;
    CheckPhaseSymmetry();
    EXPECT_EQ(m.phases[1].spaceGroup, "P -1");
    EXPECT_EQ(m.atoms[0].atomFlags, (std::array<int, 4>{7, 1, 1, 1}));
    EXPECT_EQ(m.atoms[1].atomFlags, (std::array<int, 4>{2, 3, 4, 5}));
    EXPECT_EQ(m.atoms[2].atomFlags[0], 1);

    m.phases[1].spaceGroup = "Q 9";
    CheckPhaseSymmetry();
    EXPECT_EQ(m.phases[1].spaceGroup, "P 1");
    ASSERT_EQ(f.kit->boxes.size(), 1u);
    EXPECT_EQ(f.kit->boxes[0].text, "Reset to P 1");
}

// The flags of atoms are worked out from the phase's SPGR record as the run
// reads it (its note with it); a record no reader takes works none out: the
// atoms keep theirs.
TEST(SiteSymmetry, SiteFlagsOnlyFromASymbolThatReads) {
    struct Case {
        const char* symbol;
        const char* note;
        std::array<int, 4> flags;   // of an atom at the origin that had 24, 1, 1, 1
    } cases[] = {
        {"P 1", "", {1, 0, 0, 0}},
        {"P -1", "  triclinic", {2, 1, 1, 1}},
        {"Q 9 9", "", {24, 1, 1, 1}},
        {"Fd-3m:1", "", {24, 1, 1, 1}},
        {"R -3 M", "  rhombohedral", {24, 1, 1, 1}},   // the note may be meant as the axes mark
        {"R -3 M", " ! rhombohedral", {12, 1, 1, 1}},  // a note after "!": -3m at the origin, 12 of 36
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + c.note);
        EditorFixture f;
        ModelPhase& phase = projectModel().phases[0];
        phase.spaceGroup = c.symbol;
        phase.spaceGroupNote = c.note;
        phase.cell = {4.38f, 4.38f, 30.5f, 90, 90, 120};
        std::array<ModelAtom, 1> atoms{};
        atoms[0].atomFlags = {24, 1, 1, 1};
        SetSiteFlags(1, atoms);
        EXPECT_EQ(atoms[0].atomFlags, c.flags);
        EXPECT_TRUE(f.kit->boxes.empty());
    }
}

TEST(OriginChange, ChoiceIndexAndShift) {
    struct Case {
        const char* symbol;
        int index;
    } cases[] = {
        {"P 4/n m m", 11}, {"P4/nmm", 11}, {"p 4/N M M", 11}, {"F d -3 m", 23}, {"F d 3 m", 23},
        {"P 4/n 21/m 2/m", 0}, {"F m -3 m", 0}, {"P n -3 n", 21}, {"pn-3n", 21}, {"Fd-3c", 24},
        {"I 41/a m d", 17}, {"P N N N", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(GetOriginChoiceIndex(c.symbol), c.index) << c.symbol;
    EXPECT_EQ(GetOriginShift(24), (std::array<float, 3>{-0.375f, -0.375f, -0.375f}));
    EXPECT_EQ(GetOriginShift(17), (std::array<float, 3>{0.0f, 0.25f, -0.125f}));
    EXPECT_EQ(GetOriginShift(0), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

// A point reduced into [0, 1) on a grid of 1/10000, so that sets of points
// can be compared exactly.
using GridPoint = std::array<int, 3>;
GridPoint gridPoint(const std::array<float, 3>& x) {
    GridPoint g{};
    for (int k = 0; k < 3; ++k) g[k] = ((int(std::lround(x[k] * 10000.0f)) % 10000) + 10000) % 10000;
    return g;
}

std::array<float, 3> readPoint(std::istream& in) {
    std::array<float, 3> x{};
    for (float& v : x) in >> v;
    return x;
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The fields of a reference line, split at " | ".
std::vector<std::string> referenceFields(const std::string& line) {
    std::vector<std::string> fields;
    for (size_t from = 0;;) {
        const size_t bar = line.find('|', from);
        fields.push_back(trimmed(line.substr(from, bar - from)));
        if (bar == std::string::npos) return fields;
        from = bar + 1;
    }
}

// The orbit of a position under the operators the program builds for a symbol.
std::set<GridPoint> programOrbit(const std::string& symbol, const std::array<float, 3>& x) {
    std::string s = symbol;
    s.resize(20, ' ');
    int count = 0;
    crystal::OperatorList operators{};
    crystal::GenerateSpaceGroupOperators(s, count, operators);
    std::set<GridPoint> orbit;
    for (int k = 0; k < count; ++k) {
        const crystal::Operator& o = operators[k];
        std::array<float, 3> image{};
        for (int r = 0; r < 3; ++r)
            image[r] = o[4 * r] * x[0] + o[4 * r + 1] * x[1] + o[4 * r + 2] * x[2] + o[4 * r + 3];
        orbit.insert(gridPoint(image));
    }
    return orbit;
}

// For all 24 groups the table's shift is one of the shifts that turn gemmi's
// origin-choice-1 operations into its choice-2 ones, and a whole choice-1
// orbit (gemmi) moved by it is a whole orbit of the group the program builds
// from the symbol (tests/reference/make_site_symmetry_reference.py).
TEST(OriginChange, ShiftTakesWholeOrbitsToTheSecondOrigin) {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/origin_change_reference.txt");
    ASSERT_TRUE(in) << "reference file missing";
    EditorFixture f;
    int groups = 0, orbits = 0;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> fields = referenceFields(line);
        const std::string& symbol = fields.at(1);
        const int index = GetOriginChoiceIndex(symbol);
        ASSERT_GE(index, 1) << symbol;
        const std::array<float, 3> shift = GetOriginShift(index);
        if (fields[0] == "SHIFTS") {
            std::set<GridPoint> right;
            std::istringstream list(fields.at(2));
            for (std::string item; std::getline(list, item, ';');) {
                std::istringstream one(item);
                right.insert(gridPoint(readPoint(one)));
            }
            EXPECT_EQ(right.count(gridPoint(shift)), 1u) << symbol;
            ++groups;
            continue;
        }
        std::istringstream position(fields.at(2));
        std::array<float, 3> x = readPoint(position);
        std::set<GridPoint> moved;
        std::istringstream list(fields.at(3));
        for (std::string item; std::getline(list, item, ';');) {
            std::istringstream one(item);
            std::array<float, 3> p = readPoint(one);
            for (int k = 0; k < 3; ++k) p[k] += shift[k];
            moved.insert(gridPoint(p));
        }
        for (int k = 0; k < 3; ++k) x[k] += shift[k];
        EXPECT_EQ(programOrbit(symbol, x), moved) << line.substr(0, 40);
        ++orbits;
    }
    EXPECT_EQ(groups, 24);
    EXPECT_EQ(orbits, 74);
    EXPECT_TRUE(f.kit->boxes.empty());
}

// Spinel: Al at 16d of origin choice 1 lands on 16d (1/2, 1/2, 1/2) of
// origin choice 2, not on the 32e line.
TEST(OriginChange, SpinelOctahedralSiteStaysOnItsSite) {
    const std::array<float, 3> shift = GetOriginShift(GetOriginChoiceIndex("F d -3 m"));
    const std::array<float, 3> al = {0.625f + shift[0], 0.625f + shift[1], 0.625f + shift[2]};
    EXPECT_EQ(gridPoint(al), (GridPoint{5000, 5000, 5000}));
    EXPECT_EQ(programOrbit("F D -3 M", al).size(), 16u);
}

TEST(OriginChange, DialogKeepsTheShiftOnCancel) {
    EditorFixture f;
    projectModel().originShift = {0.25f, -0.25f, 0.0f};
    f.kit->ScriptDialog(125).Set(1369, "0.5").Press(2);
    ShowChangeOriginDialog();
    EXPECT_EQ(uiRequest().dialogExitCode, 0);
    EXPECT_EQ(projectModel().originShift, (std::array<float, 3>{0.25f, -0.25f, 0.0f}));
    EXPECT_EQ(f.kit->LastDialog(125)->shown.at(1369), "0.25000");

    f.kit->ScriptDialog(125).Set(1369, "0.5").Set(1371, "").Press(1);
    ShowChangeOriginDialog();
    EXPECT_EQ(uiRequest().dialogExitCode, 1);
    EXPECT_EQ(projectModel().originShift, (std::array<float, 3>{0.5f, -0.25f, 0.0f}));
}

}  // namespace
}  // namespace korvane::test
