// Site symmetry: operator counts and special-position codes of positions in
// a few space groups (the cases are worked from the operators by hand), and
// the origin-choice list.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "editor_fixture.hpp"
#include "editors/origin_change.hpp"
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

// Site-symmetry counts against gemmi's operations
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
    EXPECT_EQ(cases, 43);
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
    EXPECT_EQ(GetOriginShift(24), (std::array<float, 3>{0.375f, 0.375f, 0.375f}));
    EXPECT_EQ(GetOriginShift(17), (std::array<float, 3>{0.0f, -0.25f, 0.125f}));
    EXPECT_EQ(GetOriginShift(0), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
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
