// Field widths and capacities through runs and editors, each with its project
// before and after: a cell edge of 100 A or more read back as written after a
// run, an Update and a second run, and by DISTAN and the phase editor; a
// project that declares more phases than a run holds, or holds the records
// of more phases than it declares, refused before anything is written; a
// restraint made in the restraints dialog refined with its distance and
// weight as given; the records an editor rewrites read back by the next run
// as they were, a value wider than its field read whole, and values that no
// field can hold refused where they are typed or ending the run that would
// write them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "editors/project_editors.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/input/run_driver.hpp"
#include "output/distances.hpp"
#include "project_scene.hpp"

namespace korvane::test {
namespace {
namespace fs = std::filesystem;

constexpr const char* JOBT_THREE_PHASES = "    0    1    3   -1    0    0    1    1";

// The n-th line of key (from 0) in lines.
std::string nthRecord(const std::vector<std::string>& lines, const std::string& key, int n) {
    for (const std::string& l : lines)
        if (l.rfind(key, 0) == 0 && n-- == 0) return l;
    return "";
}

// The example (one cycle) with a third phase of b = 102.45 A: one hydrogen
// atom in P 1, its scale too small to matter, nothing of it refined.
std::vector<std::string> withLongCell() {
    std::vector<std::string> lines = ExampleWithOneCycle({Rec("JOBT", JOBT_THREE_PHASES)});
    lines.pop_back();   // END
    for (const std::string& r :
         {Rec("PHTI", "long cell"), Rec("PHNA", "    1"), Rec("SPGR", "P 1"),
          Rec("CELL", "3.0       102.45    3.0       90.0      90.0      90.0"),
          Rec("XYZ", "H         1 0.0      0.0      0.0      1.0      1.0        1  0  0  0"),
          Rec("SCAL", "1.0E-12"), Rec("HWTH", "0.0       0.0       0.02"), Rec("PKSH", "0.5       0.0       0.0")})
        lines.push_back(r);
    lines.push_back("END");
    return lines;
}

TEST(WidthsAndLimits, ACellEdgeOf100AngstromSurvivesARunAnUpdateAndARun) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    ProjectScene scene(withLongCell());
    ASSERT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
    // The run's CELL of the phase: b in its ten columns, a blank before it.
    const std::string cell = nthRecord(ReadLines(scene.WorkingCopy()), "CELL", 2);
    EXPECT_EQ(cell.substr(10, 30), "  3.000000 102.45000  3.000000") << cell;

    scene.Update();
    ASSERT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
    EXPECT_FLOAT_EQ(engine::phaseStructure().inputCell[2][1], 102.45f);
    EXPECT_EQ(nthRecord(ReadLines(scene.WorkingCopy()), "CELL", 2), cell);

    // DISTAN lists the cell as written; the phase editor reads it.
    ASSERT_EQ(DISTAN(scene.WorkingCopy().string(), "%p.dis"), 0);
    const std::vector<std::string> dis = ReadLines(scene.dir / "%p.dis");
    EXPECT_TRUE(std::any_of(dis.begin(), dis.end(), [](const std::string& l) {
        return l.rfind("    3.0000  102.4500    3.0000    90.000    90.000    90.000", 0) == 0;
    }));
    ASSERT_GE(LoadProjectRecords(scene.WorkingCopy().string()), 1);
    EXPECT_TRUE(ReadProjectModel());
    FreeProjectRecords();
    EXPECT_FLOAT_EQ(projectModel().phases[2].cell[1], 102.45f);
    EXPECT_TRUE(scene.kit->boxes.empty());

    // A project saved with a and b run together is refused by a run, with
    // the record named, not read as b = 2.45.
    std::vector<std::string> lines = ReadLines(scene.Project());
    std::replace(lines.begin(), lines.end(), cell, cell.substr(0, 20) + "102.450000" + cell.substr(30));
    WriteLines(scene.Project(), lines);
    EXPECT_EQ(engine::RunEngine(0, scene.Project().string()), 1);
    const std::vector<std::string> listing = ReadLines(scene.dir / "%p.out");
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing.back().rfind(" Error reading CELL record: 3.000000102.450000,3.000000,", 0), 0u)
        << listing.back();
    // DISTAN refuses it with the box the phase editor gives, and the
    // listing of the readable project stays as it was.
    EXPECT_EQ(DISTAN(scene.Project().string(), "%p.dis"), 1);
    ASSERT_FALSE(scene.kit->boxes.empty());
    EXPECT_EQ(scene.kit->boxes.back().text, "Error reading CELL record");
    EXPECT_EQ(scene.Log().end()[-2], "Error reading CELL record in " + scene.Project().string() +
                                         ": 3.000000102.450000,3.000000,90.00000,90.00000,90.00000");
    EXPECT_EQ(scene.Log().back(), "Distance listing not written: %p.dis is left as it was");
    EXPECT_EQ(ReadLines(scene.dir / "%p.dis"), dis);
}

// The example with JOBT declaring `declared` phases and the Zn phase's
// records repeated up to `blocks` phases.
std::vector<std::string> manyPhases(int declared, int blocks) {
    std::vector<std::string> lines, zinc;
    bool inZinc = false;
    for (const std::string& l : ExampleWithOneCycle()) {
        if (l == "END") break;
        inZinc = inZinc || l == Rec("PHTI", "Zn");
        if (inZinc) zinc.push_back(l);
        lines.push_back(l.rfind("JOBT", 0) == 0
                            ? Rec("JOBT", "    0    1" + std::string(5 - std::to_string(declared).size(), ' ') +
                                              std::to_string(declared) + "   -1    0    0    1    1")
                            : l);
    }
    for (int p = 3; p <= blocks; ++p) lines.insert(lines.end(), zinc.begin(), zinc.end());
    lines.push_back("END");
    return lines;
}

TEST(WidthsAndLimits, PhasesBeyondTheRunAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        int declared, blocks;
        const char* box;
        const char* logged;
    } cases[] = {
        {"11 phases declared and held", 11, 11, "Warning: Too many phases",
         " Warning: Too many phases: JOBT declares 11, a run reads at most 10"},
        {"11 phase blocks under a JOBT of 9", 9, 11,
         "JOBT declares 9 phases but the project holds the records of 11: a run would drop those of the phases it "
         "does not read",
         nullptr},
        {"3 phase blocks under a JOBT of 0 (one phase)", 0, 3, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectScene scene(manyPhases(c.declared, c.blocks));
        const auto before = Contents(scene.dir);
        EXPECT_EQ(engine::RunEngine(0, scene.Project().string()), 1);
        // No listing, no temporary file, the project and its working copy as
        // they were; the lock file of the hold is the program's own.
        auto after = Contents(scene.dir);
        after.erase("p.rec.lock");
        EXPECT_TRUE(after == before);
        ASSERT_EQ(scene.kit->boxes.size(), 1u);
        EXPECT_EQ(scene.kit->boxes[0].title, "Error");
        const std::string box =
            c.box ? c.box
                  : "JOBT declares 0 phases but the project holds the records of 3: a run would drop those of the "
                    "phases it does not read";
        EXPECT_EQ(scene.kit->boxes[0].text, box);
        const std::string logged = c.logged ? c.logged : " " + box;
        EXPECT_NE(std::find(scene.Log().begin(), scene.Log().end(), logged), scene.Log().end());
    }
    // Ten phases held and declared run.
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    ProjectScene scene(manyPhases(10, 10));
    EXPECT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
    const std::vector<std::string> result = ReadLines(scene.WorkingCopy());
    EXPECT_EQ(std::count_if(result.begin(), result.end(), [](const std::string& l) { return l.rfind("CELL", 0) == 0; }),
              10);
}

// The restraints dialog makes a single bond Si-C of SiC (1.888 A in the
// example's cell) with its own distance and weight; Refine runs it, and the
// listing's restraint input holds them as given.
TEST(WidthsAndLimits, ARestraintMadeInTheDialogIsRefinedWithItsDistanceAndWeight) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    ProjectScene scene(ExampleWithOneCycle({Rec("WRES", "      1.00")}));
    uiRequest().editPhaseNumber = 1;
    scene.kit->ScriptDialog(113).Press(1310).Press(1036);   // Setup restraints, then Refine
    scene.kit->ScriptDialog(120)
        .Change(1339, "1")
        .Set(1342, "1.8")
        .Set(1343, "1.95")
        .Set(1344, "1.89")
        .Set(1345, "2500")
        .Press(1348)
        .Cell(1349, 1, 4, "1")
        .Press(1346)
        .Press(1);
    EditPhase();
    // Distance in columns 21-30, weight in 31-40.
    const std::vector<std::string> cres = {Rec("CRES", "Si        " "     1.890" "     2500.")};
    std::vector<std::string> written;
    for (const std::string& l : ReadLines(scene.Project()))
        if (l.rfind("CRES", 0) == 0) written.emplace_back(TrimRight(l));
    EXPECT_EQ(written, cres);
    const std::vector<std::string> listing = ReadLines(scene.dir / "%p.out");
    EXPECT_NE(std::find(listing.begin(), listing.end(),
                        " D1 = 1.890 A,  W1 =    2500.0 D2 = 0.000 A,  W2 =       0.0"),
              listing.end());
}

std::string WithKey(const std::string& line, const std::string& key, const std::string& data) {
    return line.rfind(key, 0) == 0 ? Rec(key, data) : line;
}

// The example with three atom types (Si, C and Zn, sets 1-3, the f' and f''
// of Zn given), an asymmetry limit of 100 degrees and further corrections.
std::vector<std::string> withAtomTypesAndCorrections() {
    std::vector<std::string> lines;
    for (std::string l : ExampleWithOneCycle(
             {Rec("JOBT", "    0    1    2   -1    0    3    1    1"),
              Rec("RLIM", "8.0 0.8 0.0 100.0 0.95 0.0 -1.0 0.0"), Rec("ANOM", "Si        0.0      0.0"),
              Rec("ANOM", "C         0.0      0.0"), Rec("ANOM", "Zn        -10.5    2.5")})) {
        l = WithKey(l, "XYZ       Si       14", "Si        1 0.0      0.0      0.0      1.0      0.5       24  0  0  0");
        l = WithKey(l, "XYZ       C         6", "C         2 0.25     0.25     0.25     1.0      0.5       24  0  0  0");
        l = WithKey(l, "XYZ       Zn       30", "Zn        3 0.33333  0.66667  0.25     1.0      0.8       12  0  0  0");
        lines.push_back(l);
    }
    return lines;
}

// What a run read of the corrections and the atom types, and the Rwp it
// reached.
struct RunRead {
    std::array<float, 8> corrections{};
    std::array<float, 2> zinc{};
    float rwp = 0;
    bool operator==(const RunRead&) const = default;
};

RunRead RunAndRead(const ProjectScene& scene) {
    EXPECT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
    const engine::InstrumentSettings& s = engine::instrumentSettings();
    RunRead r;
    r.corrections = {s.peakBase, s.monochromatorCorrection, s.cylinderMuR, s.asymmetryLimitAngle,
                     s.synchrotronPolarisation, s.guinierAngle, engine::inputStepValues().autoDivergenceFootprint,
                     s.flatPlateMuT};
    r.zinc = {engine::scatteringTables().fPrime[2], engine::scatteringTables().fDoublePrime[2]};
    r.rwp = engine::refinementStatistics().rwp;
    return r;
}

// The controls editor left with OK after the atom types dialog's OK, nothing
// changed: the next run reads RLIM and ANOM as the run before did (an
// asymmetry limit of 100 degrees and an f' of -10.5 once shifted the values
// after them) and reaches the same Rwp.
TEST(WidthsAndLimits, AnUnchangedControlsOkKeepsWhatTheRunReads) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    ProjectScene scene(withAtomTypesAndCorrections());
    const RunRead before = RunAndRead(scene);
    EXPECT_EQ(before.corrections, (std::array<float, 8>{8.0f, 0.8f, 0.0f, 100.0f, 0.95f, 0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(before.zinc, (std::array<float, 2>{-10.5f, 2.5f}));

    fs::copy_file(scene.Project(), scene.WorkingCopy(), fs::copy_options::overwrite_existing);
    scene.kit->ScriptDialog(104).Press(1092).Press(1);
    scene.kit->ScriptDialog(108).Press(1);
    EditControls();
    ASSERT_TRUE(scene.kit->boxes.empty());
    EXPECT_EQ(TrimRight(nthRecord(ReadLines(scene.WorkingCopy()), "RLIM", 0)),
              Rec("RLIM", "   8.00000   0.80000   0.00000 100.00000   0.95000   0.00000  -1.00000   0.00000"));
    scene.Update();
    EXPECT_EQ(RunAndRead(scene), before);
}

// Values wider than their fields, typed by hand: each is one value, up to
// its separator, for the run, the phase editor and DISTAN alike.
TEST(WidthsAndLimits, AValueWiderThanItsFieldIsReadWhole) {
    std::vector<std::string> lines;
    for (const std::string& l : ExampleWithOneCycle()) {
        lines.push_back(l == Rec("CELL", "4.3596    4.3596    4.3596    90.0      90.0      90.0")
                            ? Rec("CELL", "4.359600012 4.3596 4.3596 90 90 90")
                            : l);
        if (l.rfind("XYZ       Si", 0) == 0)
            lines.push_back(Rec("BETA", "Si        0.0012345 0.0023456 0.0034567 0.0001234 0.0002345 0.0003456"));
    }
    ProjectScene scene(lines);
    ASSERT_EQ(LoadProjectRecords(scene.Project().string()), int(lines.size()));
    ASSERT_TRUE(ReadProjectModel());
    FreeProjectRecords();
    EXPECT_EQ(projectModel().phases[0].cell, (std::array<float, 6>{4.359600012f, 4.3596f, 4.3596f, 90, 90, 90}));
    const std::array<float, 6> betas = {0.0012345f, 0.0023456f, 0.0034567f, 0.0001234f, 0.0002345f, 0.0003456f};
    EXPECT_TRUE(std::equal(betas.begin(), betas.end(), projectModel().atoms[0].atomValues.begin() + ATOM_ANISO_FIRST));
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    ASSERT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
    EXPECT_EQ(engine::phaseStructure().inputCell[0], (std::array<float, 6>{4.359600012f, 4.3596f, 4.3596f, 90, 90, 90}));
    const auto& atom = engine::atomTable().atomValue[0];
    EXPECT_TRUE(std::equal(betas.begin(), betas.end(), atom.begin() + engine::ATOM_BETA_FIRST));
}

// A preferred-orientation component of -10 is refused in the phase editor
// (its record keeps one decimal in five columns); -9.9 is written and read
// back by the run.
TEST(WidthsAndLimits, APreferredOrientationComponentBeyondItsFieldIsRefusedWhereTyped) {
    ProjectScene scene(ExampleWithOneCycle());
    const std::string before = ReadText(scene.WorkingCopy());
    uiRequest().editPhaseNumber = 1;
    scene.kit->ScriptDialog(113).Set(1284, "-10").Press(1).Press(2);
    EditPhase();
    ASSERT_EQ(scene.kit->boxes.size(), 1u);
    EXPECT_EQ(scene.kit->boxes[0].text, "Vector 1 l must be a number from -9.9 to 99.9");
    EXPECT_TRUE(ReadText(scene.WorkingCopy()) == before);

    scene.kit->ScriptDialog(113).Set(1284, "-9.9").Press(1);
    EditPhase();
    EXPECT_EQ(nthRecord(ReadLines(scene.WorkingCopy()), "PHNA", 0).substr(0, 30), Rec("PHNA", "    2  0.0  0.0 -9.9"));
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    scene.Update();
    ASSERT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
    const std::vector<std::string> listing = ReadLines(scene.dir / "%p.out");
    EXPECT_NE(std::find_if(listing.begin(), listing.end(),
                           [](const std::string& l) {
                               return l.rfind(" PREFERRED ORIENTATION VECTORS=   0.0000  0.0000 -9.9000", 0) == 0;
                           }),
              listing.end());
}

// Refined or kept values that a record of the run's rewrite cannot hold end
// the run with a line naming the record, before the parameter file is
// replaced: a background coefficient of -2E+07 (a term not refined), and a
// background scale of 2E+08 (no background file: it scales nothing).
TEST(WidthsAndLimits, AValueTheRewriteCannotHoldEndsTheRunNamingItsRecord) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    struct Case {
        std::vector<std::string> records;
        const char* line;   // its beginning: the refinement moves the other terms
    } cases[] = {
        {{Rec("BKGR", "30.0 0.0 0.0 0.0 0.0"), Rec("BKGR", "0.0 0.0 0.0 -2.0E+07 0.0")}, " BKGR: -"},
        {{Rec("BGSC", "2.0E+08")}, " BGSC: 2E+08"},
    };
    const std::string end = " does not fit its 10 columns; the run ends, the parameter file is not updated";
    for (const Case& c : cases) {
        ProjectScene scene(ExampleWithOneCycle(c.records));
        const std::string before = ReadText(scene.WorkingCopy());
        EXPECT_EQ(engine::RunEngine(0, scene.Project().string()), 1) << c.line;
        EXPECT_TRUE(ReadText(scene.WorkingCopy()) == before) << c.line;
        const std::vector<std::string> listing = ReadLines(scene.dir / "%p.out");
        ASSERT_FALSE(listing.empty() || scene.Log().empty());
        for (const std::string& last : {listing.back(), scene.Log().back()}) {
            EXPECT_EQ(last.rfind(c.line, 0), 0u) << last;
            EXPECT_TRUE(last.size() > end.size() && last.substr(last.size() - end.size()) == end) << last;
        }
    }
}

}  // namespace
}  // namespace korvane::test
