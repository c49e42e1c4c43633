// Atom records beyond the phase atom counts and restraint records through
// runs, Update, the phase editor and the outputs, on the example: more XYZ,
// BETA, CXYZ or CBET records than the counts take refuse a run before
// anything is written, and the phase editor keeps them without giving them
// to an atom it adds; the CIF export, Tables and Distances refuse atom
// records more or fewer than the counts, Fourier peaks listed with the
// atoms going to phase 1 as before; a restraint record in the order of earlier versions is refined
// toward its own distance, before and after an untouched OK; restraints that
// the overall weight leaves out are named; the first restraints come with a
// weight that applies them, and a weight of 0.4 stays 0.4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "editors/project_editors.hpp"
#include "engine/input/run_driver.hpp"
#include "fourier/fourier_commands.hpp"
#include "output/cif_export.hpp"
#include "output/distances.hpp"
#include "output/tables.hpp"
#include "project_scene.hpp"

namespace korvane::test {
namespace {
namespace fs = std::filesystem;

constexpr int PHASE_DIALOG = 113, ADD_ATOM_DIALOG = 117, RESTRAINTS_DIALOG = 120;

// The lines with records added before the end line.
std::vector<std::string> withRecords(std::vector<std::string> lines, const std::vector<std::string>& records) {
    lines.insert(lines.end() - 1, records.begin(), records.end());
    return lines;
}

// The lines of key, trailing blanks removed.
std::vector<std::string> recordsOf(const fs::path& file, const std::string& key) {
    std::vector<std::string> found;
    for (const std::string& l : ReadLines(file))
        if (l.compare(0, 4, key) == 0) found.emplace_back(TrimRight(l));
    return found;
}

bool holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string atomsRefusal(const std::string& counts, const std::string& held) {
    return "The PHNA records count " + counts + " but the project holds " + held +
           " records: a run would drop the atom records beyond the counts or give their codewords to the next atom "
           "added; mend the counts or the records with Edit all";
}

// A run reads the atoms the PHNA counts add up to; its rewrite would drop the
// XYZ and BETA records beyond them, and a codeword beyond them would pass to
// the next atom added. Refused before any file is written, the counts named.
TEST(AtomRecordsBeyondTheCounts, ARunRefusesThemBeforeAnythingIsWritten) {
    const std::string siliconAtom = Rec("XYZ", "Si2      14 0.5      0.5      0.5      1.0      0.5       24  0  0  0");
    std::vector<std::string> leftBehind;   // each atom's records, and codewords of an atom a run dropped
    for (int i = 0; i < 3; ++i)
        for (const char* key : {"BETA", "CXYZ", "CBET"}) leftBehind.push_back(Rec(key, "0.0"));
    leftBehind.push_back(Rec("CXYZ", "211.0"));
    leftBehind.push_back(Rec("CBET", "0.0"));
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string box;
    } cases[] = {
        {"an atom beyond the count of the first phase",
         [&] {
             std::vector<std::string> lines = ExampleLines();
             lines.insert(std::find(lines.begin(), lines.end(), Rec("SCAL", "0.01")), siliconAtom);
             return lines;
         }(),
         atomsRefusal("3 atoms (2 + 1)", "4 XYZ, 0 BETA, 0 CXYZ and 0 CBET")},
        {"codewords an earlier run left behind", withRecords(ExampleLines(), leftBehind),
         atomsRefusal("3 atoms (2 + 1)", "3 XYZ, 3 BETA, 4 CXYZ and 4 CBET")},
        // Records labelled as Fourier peaks are atom records like any other.
        {"peak records typed after the last atom",
         withRecords(ExampleLines(), {"XYZ       P 87     1   0.10000   0.20000   0.30000   0.10000   1.00000",
                                      "XYZ       N 52     1   0.40000   0.10000   0.20000   0.10000   1.00000"}),
         atomsRefusal("3 atoms (2 + 1)", "5 XYZ, 0 BETA, 0 CXYZ and 0 CBET")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectScene scene(c.lines);
        const auto before = Contents(scene.dir);
        EXPECT_EQ(engine::RunEngine(0, scene.Project().string()), 1);
        auto after = Contents(scene.dir);
        after.erase("p.rec.lock");
        EXPECT_TRUE(after == before);   // no listing, nothing replaced: an Update loses nothing
        ASSERT_EQ(scene.kit->boxes.size(), 1u);
        EXPECT_EQ(scene.kit->boxes[0].title, "Error");
        EXPECT_EQ(scene.kit->boxes[0].text, c.box);
        EXPECT_TRUE(holds(scene.Log(), " " + c.box));
    }
}

// The phase editor keeps codewords that no atom record takes, after the
// atoms' own: an atom added takes its own codewords, and a run still names
// the ones left.
TEST(AtomRecordsBeyondTheCounts, ThePhaseEditorKeepsThemAndGivesThemToNoAtomItAdds) {
    ProjectScene scene(ExampleLines());
    uiRequest().editPhaseNumber = 1;
    scene.kit->ScriptDialog(PHASE_DIALOG).Press(1);   // every atom gets its BETA, CXYZ and CBET
    EditPhase();
    WriteLines(scene.WorkingCopy(), withRecords(ReadLines(scene.WorkingCopy()),
                                                {Rec("CXYZ", "211.0"), Rec("CBET", "      221.")}));
    uiRequest().editPhaseNumber = 2;
    scene.kit->ScriptDialog(PHASE_DIALOG).Press(1307).Press(1);
    scene.kit->ScriptDialog(ADD_ATOM_DIALOG).Press(1);
    EditPhase();
    EXPECT_TRUE(holds(scene.Log(), "1 CBET, 1 CXYZ records beyond the atom records (XYZ) are kept, not shown"));
    const std::vector<std::string> cxyz = recordsOf(scene.WorkingCopy(), "CXYZ");
    ASSERT_EQ(cxyz.size(), 5u);
    EXPECT_EQ(cxyz.back(), Rec("CXYZ", "211.0"));
    EXPECT_EQ(recordsOf(scene.WorkingCopy(), "CBET").back(), Rec("CBET", "      221."));
    ASSERT_GE(LoadProjectRecords(scene.WorkingCopy().string()), 1);
    ASSERT_TRUE(ReadProjectModel());
    FreeProjectRecords();
    ASSERT_EQ(projectModel().totalAtomCount, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(projectModel().atoms[i].atomCodewords, (std::array<float, 11>{})) << i;

    scene.Update();
    scene.kit->boxes.clear();
    EXPECT_EQ(engine::RunEngine(0, scene.Project().string()), 1);
    ASSERT_EQ(scene.kit->boxes.size(), 1u);
    EXPECT_EQ(scene.kit->boxes[0].text, atomsRefusal("4 atoms (2 + 2)", "4 XYZ, 4 BETA, 5 CXYZ and 5 CBET"));
}

// The example with a line put before the first line that begins with
// `before`, or that line removed when line is empty.
std::vector<std::string> exampleWith(const std::string& before, const std::string& line) {
    std::vector<std::string> lines = ExampleLines();
    const auto at =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(before, 0) == 0; });
    if (line.empty()) lines.erase(at);
    else lines.insert(at, line);
    return lines;
}

// The CIF export, Tables and Distances (of the open project, and of a
// project list's entries) give a phase the next atoms its PHNA record
// counts, as the run does: a project whose atom records (XYZ) are more or
// fewer than the counts would have an atom written as another phase's, or
// a phase without its own. Each refuses it naming both counts, and writes
// nothing.
TEST(AtomRecordsApartFromTheCounts, TheOutputsRefuseThemAndWriteNothing) {
    const std::string siliconAtom = Rec("XYZ", "Si2      14 0.5      0.5      0.5      1.0      0.5       24  0  0  0");
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string counts;
    } cases[] = {
        {"a third atom inside phase 1", exampleWith("SCAL", siliconAtom),
         "The PHNA records count 3 atoms (2 + 1) but the project holds 4 XYZ records"},
        {"an atom record too few", exampleWith("XYZ       Zn", ""),
         "The PHNA records count 3 atoms (2 + 1) but the project holds 2 XYZ records"},
    };
    struct Command {
        const char* what;
        void (*run)();
        const char* notWritten;
    } commands[] = {
        {"CIF", [] { StartCif(); }, "no CIF is written"},
        {"Tables", [] { StartTable(1); }, "no table is written"},
        {"Table+", [] { StartTable(2); }, "no table is written"},
        {"Distances", [] { StartDistan(); }, "no distances are listed"},
        {"Tables of a list", [] { TABLE("all.mlt", "all.tab", 1); }, "no table is written"},
        {"Distances of a list", [] { DISTAN("all.mlt", "all.dis"); }, "no distances are listed"},
    };
    for (const Case& c : cases) {
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(c.what) + ", " + command.what);
            ProjectScene scene(c.lines);
            WriteLines(scene.dir / "good.rec", ExampleLines());   // listed first, and listed whole
            WriteLines(scene.dir / "all.mlt", {"good.rec", "p.rec"});
            const auto before = FilesIn(scene.dir);
            command.run();
            EXPECT_EQ(ChangedFiles(before, FilesIn(scene.dir)), "");
            const std::string why = c.counts +
                                    ": no reader can tell which phase each atom belongs to; mend the counts or the "
                                    "records with Edit all; " + command.notWritten;
            ASSERT_EQ(scene.kit->boxes.size(), 1u);
            EXPECT_EQ(scene.kit->boxes[0].title, "Error");
            EXPECT_EQ(scene.kit->boxes[0].text, why);
            EXPECT_TRUE(holds(scene.Log(), why));
            EXPECT_TRUE(scene.kit->startedPrograms.empty());
        }
    }
}

// Fourier peaks are no records of the project: Add peaks and distances
// lists them as atoms of phase 1 after its own, as before, the atoms of
// phase 2 staying its own.
TEST(AtomRecordsApartFromTheCounts, FourierPeaksListedByDistancesGoToPhaseOne) {
    ProjectScene scene(ExampleLines());
    WriteLines(scene.dir / "%p.prm", {"XYZ       P 87     1   0.10000   0.20000   0.30000   0.10000   1.00000",
                                      "XYZ       N 52     1   0.40000   0.10000   0.20000   0.10000   1.00000"});
    AddFourierPeaks();
    ASSERT_TRUE(scene.kit->boxes.empty());
    // Each phase's atoms: the labels of its list of atomic input positions
    // (seven blanks, the label, x with its e.s.d. in brackets ...).
    std::vector<std::vector<std::string>> phases;
    for (const std::string& line : ReadLines(scene.dir / "%p.dis")) {
        if (line.find("* PHASE NO.") != std::string::npos) phases.emplace_back();
        if (phases.empty() || line.size() < 20 || line.rfind("       ", 0) != 0 || line.find('(') == std::string::npos)
            continue;
        const std::string label(TrimBlanks(line.substr(0, 12)));
        if (!label.empty() && std::isalpha(static_cast<unsigned char>(label[0]))) phases.back().push_back(label);
    }
    EXPECT_EQ(phases, (std::vector<std::vector<std::string>>{{"Si", "C", "P 87", "N 52"}, {"Zn"}}));
    EXPECT_EQ(scene.Log().back(), "    2 Fourier peaks listed as atoms in %p.dis, not added to the project");
}

// The restraint Si-C of SiC (1.888 A in the example's cell) as the earlier
// dialog wrote it: weight 2500 in columns 21-30, distance 1.890 in 31-40.
const std::string EARLIER_RESTRAINT = Rec("CRES", "Si        " "     2500." "     1.890");
const std::string LIGAND = Rec("LRES", "C   555001");
const std::string RESTRAINT_INPUT = " D1 = 1.890 A,  W1 =    2500.0 D2 = 0.000 A,  W2 =       0.0";
const std::string WEIGHT_FIRST = " Restraint   1 (CRES Si  ): weight before distance, as earlier versions wrote it";

TEST(EarlierRestraints, AreRefinedTowardTheirDistanceBeforeAndAfterAnUntouchedOk) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::vector<std::string> lines =
        ExampleWithOneCycle({Rec("WRES", "      1.00"), EARLIER_RESTRAINT, LIGAND});
    {
        ProjectScene scene(lines);
        ASSERT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
        const std::vector<std::string> listing = ReadLines(scene.dir / "%p.out");
        EXPECT_TRUE(holds(listing, WEIGHT_FIRST));
        EXPECT_TRUE(holds(listing, RESTRAINT_INPUT));
    }
    ProjectScene scene(lines);
    uiRequest().editPhaseNumber = 1;
    scene.kit->ScriptDialog(PHASE_DIALOG).Press(1);
    EditPhase();
    EXPECT_TRUE(holds(scene.Log(), "1 restraint record (CRES) holds the weight before the distance, as earlier "
                                   "versions wrote them: read in that order"));
    // Written in today's order with the same label, distance and weight.
    EXPECT_EQ(recordsOf(scene.WorkingCopy(), "CRES"),
              std::vector<std::string>{Rec("CRES", "Si        " "     1.890" "     2500.")});
    EXPECT_EQ(recordsOf(scene.WorkingCopy(), "WRES"), std::vector<std::string>{Rec("WRES", "      1.00")});
    scene.Update();
    ASSERT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
    const std::vector<std::string> listing = ReadLines(scene.dir / "%p.out");
    EXPECT_FALSE(holds(listing, WEIGHT_FIRST));
    EXPECT_TRUE(holds(listing, RESTRAINT_INPUT));
}

// Restraints that WRES leaves out (missing, 0 or less): the run goes on
// without them and says so, and why, in the listing and the log.
TEST(RestraintWeight, RestraintsLeftOutAreNamed) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::string TODAYS = Rec("CRES", "Si        " "     1.890" "     2500.");
    struct Case {
        std::vector<std::string> records;
        const char* why;
    } cases[] = {
        {{TODAYS, LIGAND}, "the project holds no WRES record"},
        {{Rec("WRES", "      0.00"), TODAYS, LIGAND},
         "their overall weight WRES is 0.00, and restraints apply only with a weight above 0"},
        {{Rec("WRES", "     -1.00"), TODAYS, LIGAND},
         "their overall weight WRES is -1.00, and restraints apply only with a weight above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ProjectScene scene(ExampleWithOneCycle(c.records));
        ASSERT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
        const std::string line =
            " 1 restraint (CRES) is not applied: " + std::string(c.why) + "; set the restraints weight in Controls";
        const std::vector<std::string> listing = ReadLines(scene.dir / "%p.out");
        EXPECT_TRUE(holds(listing, line));
        EXPECT_FALSE(holds(listing, " RESTRAINTS INPUT:"));
        EXPECT_TRUE(holds(scene.Log(), line));
    }
}

// A restraint made in the dialog of a project without restraints: WRES 1
// comes with it, so the run applies it, and its weight 0.4 is written and
// refined as 0.4.
TEST(RestraintWeight, TheFirstRestraintAppliesAndKeepsADecimalWeight) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    ProjectScene scene(ExampleWithOneCycle());
    uiRequest().editPhaseNumber = 1;
    scene.kit->ScriptDialog(PHASE_DIALOG).Press(1310).Press(1036);   // Setup restraints, then Refine
    scene.kit->ScriptDialog(RESTRAINTS_DIALOG)
        .Change(1339, "1")
        .Set(1342, "1.8")
        .Set(1343, "1.95")
        .Set(1344, "1.89")
        .Set(1345, "0.4")
        .Press(1348)
        .Cell(1349, 1, 4, "1")
        .Press(1346)
        .Press(1);
    EditPhase();
    EXPECT_EQ(recordsOf(scene.Project(), "WRES"), std::vector<std::string>{Rec("WRES", "      1.00")});
    EXPECT_EQ(recordsOf(scene.Project(), "CRES"),
              std::vector<std::string>{Rec("CRES", "Si        " "     1.890" "       0.4")});
    EXPECT_TRUE(holds(ReadLines(scene.dir / "%p.out"), " D1 = 1.890 A,  W1 =       0.4 D2 = 0.000 A,  W2 =       0.0"));
}

// The overall restraints weight keeps the digits typed in Controls, which
// shows two decimals: 0.004 is written as 0.004 (not 0.00, which would leave
// the restraints out), and an untouched OK keeps it.
TEST(RestraintWeight, TheOverallWeightKeepsItsDigits) {
    ProjectScene scene(ExampleWithOneCycle({Rec("WRES", "      1.00"), Rec("CRES", "Si        " "     1.890" "     2500."), LIGAND}));
    ASSERT_GE(LoadProjectRecords(scene.WorkingCopy().string()), 1);   // the model as an open reads it
    ASSERT_TRUE(ReadProjectModel());
    FreeProjectRecords();
    ASSERT_EQ(projectModel().restraintCount, 1);
    scene.kit->ScriptDialog(104).Set(1078, "0.004").Press(1);
    EditControls();
    ASSERT_TRUE(scene.kit->boxes.empty());
    EXPECT_EQ(recordsOf(scene.WorkingCopy(), "WRES"), std::vector<std::string>{Rec("WRES", "     0.004")});
    scene.kit->ScriptDialog(104).Press(1);
    EditControls();
    EXPECT_EQ(recordsOf(scene.WorkingCopy(), "WRES"), std::vector<std::string>{Rec("WRES", "     0.004")});
}

}  // namespace
}  // namespace korvane::test
