// TABLE: the frame with pages and project lists, the table options and their
// dialog, and the sections of a page checked line by line against hand-worked
// values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/base/file_slots.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "distan_fixture.hpp"
#include "output/table_state.hpp"
#include "output/tables.hpp"
#include "kit/dialogs.hpp"

namespace korvane {
namespace {
using namespace test;

const std::string CUBIC_CELL = "   5.00000   5.00000   5.00000  90.00000  90.00000  90.00000";

// Three cell lengths of 5 and three angles of 90, so every phase using this record is a cube of
// volume 5^3 = 125, which the density, volume and weight-fraction checks below rely on.
struct TableRun : ::testing::Test {
    OutputWorkspace ws;
    int runs = 0;
    // Each call writes the project to a fresh <name>.par, runs TABLE on it and returns the .tab
    // lines. Names come from the counter, so the first Run of a test is t1, which is why pages
    // expect "t1.par" and the Table+ test expects t4.fou to be looked for on its fourth call.
    // EXPECT rather than ASSERT lets a failing run still return whatever table exists.
    std::vector<std::string> Run(const std::vector<std::string>& project, int mode = 1) {
        const std::string name = "t" + std::to_string(++runs);
        WriteLines(ws.root / (name + ".par"), project);
        EXPECT_EQ(TABLE(name + ".par", name + ".tab", mode), 0);
        return ReadLines(ws.root / (name + ".tab"));
    }
    // The lines after the first one holding from, up to (not including) the
    // first one after it holding to (or the end).
    static std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& from,
                                            const std::string& to) {
        int a = FindLine(lines, from);
        if (a < 0) return {};
        // An empty to skips the search, so the slice runs to the end. Starting the search at a + 1
        // keeps the from line from matching to itself.
        int b = to.empty() ? -1 : FindLine(lines, to, a + 1);
        // A to that never appears also runs the slice to the end.
        if (b < 0) b = static_cast<int>(lines.size());
        return std::vector<std::string>(lines.begin() + a, lines.begin() + b);
    }
};

// Four list entries give two pages. "a" opens as a.rec and "c.par" opens as named, while "missing"
// and the blank entry each raise one box. Table+ (mode 2) is used so the absence of extracted
// intensities is checked for a list.
TEST_F(TableRun, PagesOfAProjectList) {
    const std::vector<std::string> one = {Rec("TITL", "First project"), Rec("PWBG", "a.bkg"), Rec("PHNA", "    0")};
    WriteLines(ws.root / "a.rec", one);
    WriteLines(ws.root / "c.par", {Rec("PHNA", "    0")});
    // An entry without an extension has ".rec" added, so the blank entry looks for ".rec".
    WriteLines(ws.root / "all.mlt", {"a", "missing", "", "c.par"});
    ASSERT_EQ(TABLE("all.mlt", "all.tab", 2), 0);
    auto lines = ReadLines(ws.root / "all.tab");
    std::string first = "First project";
    // The page header pads the title with blanks to 60 columns before the page label.
    first.resize(60, ' ');
    EXPECT_EQ(lines[0], first + "2026-03-07   Page  1");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "");
    std::string untitled = "Untitled";
    untitled.resize(60, ' ');
    // c.par has no TITL record, so its page is headed "Untitled".
    EXPECT_NE(FindLine(lines, untitled + "2026-03-07   Page  2"), -1);
    // Exactly two headers: the entries that fail to open give no page.
    EXPECT_EQ(CountLines(lines, "   Page"), 2);
    EXPECT_NE(FindLine(lines, " Parameter file                    : c.par"), -1);
    EXPECT_EQ(CountLines(lines, " Background file                   : a.bkg"), 1);   // each page its own files
    EXPECT_EQ(FindLine(lines, "Extracted Bragg"), -1);   // Table+ writes none for a list
    EXPECT_EQ(ws.kit->boxes.size(), 2u);                   // "missing.rec" and ".rec"

    // Page numbers above 999 cannot be shown.
    std::vector<std::string> many(1000, "a");
    WriteLines(ws.root / "many.mlt", many);
    ASSERT_EQ(TABLE("many.mlt", "many.tab", 1), 0);
    EXPECT_NE(FindLine(ReadLines(ws.root / "many.tab"), "   Page***"), -1);
}

// A list none of whose projects opens (an entry renamed since, a list whose
// text became a project's) writes no table: the last one stays byte for
// byte, one box names every entry, and the log says that nothing was written
// and why. Table and Table+ alike.
TEST_F(TableRun, AListOfNoProjectThatOpensKeepsTheLastTable) {
    // A project's own lines read as a list: each line becomes an entry name with ".rec" added, so
    // the box names "TITL      a project.rec". The 40 ATOM lines make a list of 42 entries, none
    // of which opens.
    std::vector<std::string> projectText = {Rec("TITL", "a project"), Rec("JOBT", "    0    4    2")};
    for (int i = 0; i < 40; ++i) projectText.push_back(Rec("ATOM", "O" + std::to_string(i)));
    const struct {
        const char* what;
        std::vector<std::string> list;
        const char* named;
    } cases[] = {
        {"an entry renamed", {"missing.rec"}, "missing.rec"},
        {"project text", projectText, "TITL      a project.rec"},
    };
    // Every case is run in Table (mode 1) and Table+ (mode 2).
    for (const auto& c : cases)
        for (int mode : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            // The earlier table is written first so the byte-for-byte check shows the failed run
            // left it alone.
            WriteText(ws.root / "none.tab", "an earlier table\n");
            WriteLines(ws.root / "none.mlt", c.list);
            // Boxes are cleared and the log length is noted so that only what this run adds is
            // counted.
            ws.kit->boxes.clear();
            const size_t logged = ws.Log().size();
            // A return of 1 marks the run as failed; the list tests above expect 0 when at least
            // one project opens.
            EXPECT_EQ(TABLE("none.mlt", "none.tab", mode), 1);
            EXPECT_EQ(ReadText(ws.root / "none.tab"), "an earlier table\n");
            ASSERT_EQ(ws.kit->boxes.size(), 1u);
            EXPECT_NE(ws.kit->boxes[0].text.find(c.named), std::string::npos) << ws.kit->boxes[0].text;
            const std::vector<std::string> added(ws.Log().begin() + long(logged), ws.Log().end());
            EXPECT_NE(std::find(added.begin(), added.end(), "Table not written: none.tab is left as it was"),
                      added.end());
            // No added log line may begin with "Table written: ", so the success message is
            // absent, not merely followed by the failure one.
            EXPECT_EQ(std::count_if(added.begin(), added.end(),
                                    [](const std::string& l) { return l.rfind("Table written: ", 0) == 0; }),
                      0);
        }
}

// A list's Table takes a project whose symbol no reader takes, or whose
// records outnumber its phases, as it takes one with a record the run
// cannot read: no table, the last one left as it was, a box naming why.
TEST_F(TableRun, AListHoldingAProjectTheRunRefusesWritesNoTable) {
    // One phase in a cube with the compact symbol "Fm-3m"; alone, it tabulates (checked at the
    // end).
    const std::vector<std::string> good = {Rec("TITL", "Good"), Rec("JOBT", "    0    4    1"), Rec("PHNA", "    0"),
                                           Rec("SPGR", "Fm-3m"), Rec("CELL", CUBIC_CELL)};
    WriteLines(ws.root / "good.rec", good);
    const struct {
        const char* what;
        std::vector<std::string> refused;
        const char* box;
    } cases[] = {
        {"a cell the run cannot read", {Rec("TITL", "Bad"), Rec("PHNA", "    0"), Rec("CELL", "5.0 5.0 5.O 90 90 90")},
         "Error reading CELL record"},
        {"a symbol of no group", {Rec("TITL", "Bad"), Rec("PHNA", "    0"), Rec("SPGR", "Q 9 9"), Rec("CELL", CUBIC_CELL)},
         "Error reading SPGR record: the symbol reads as no space group"},
        {"a word that may be the axes mark",
         {Rec("TITL", "Bad"), Rec("PHNA", "    0"), Rec("SPGR", "R -3 M  rhombohedral"), Rec("CELL", CUBIC_CELL)},
         "Error reading SPGR record: the word after a rhombohedral symbol may be meant as its axes mark: type R "
         "(rhombohedral axes) or H (hexagonal axes) after the symbol, and a note after \"!\""},
        {"a second phase's records",
         {Rec("TITL", "Bad"), Rec("JOBT", "    0    4    1"), Rec("PHNA", "    0"), Rec("SPGR", "P 1"),
          Rec("CELL", CUBIC_CELL), Rec("CELL", CUBIC_CELL)},
         "JOBT declares 1 phase but the project holds the records of 2: no reader can tell which phase they belong "
         "to; no table is written"},
    };
    // The good project comes first in each list, yet one refused entry still leaves the whole
    // table unwritten. The box text must match exactly, with nothing about the good entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteLines(ws.root / "bad.rec", c.refused);
        WriteLines(ws.root / "both.mlt", {"good", "bad"});
        WriteText(ws.root / "both.tab", "an earlier table\n");
        ws.kit->boxes.clear();
        EXPECT_EQ(TABLE("both.mlt", "both.tab", 1), 1);
        EXPECT_EQ(ReadText(ws.root / "both.tab"), "an earlier table\n");
        ASSERT_EQ(ws.kit->boxes.size(), 1u);
        EXPECT_EQ(ws.kit->boxes[0].text, c.box);
    }
    // The good one alone: its compact symbol read as the group it names.
    WriteLines(ws.root / "one.mlt", {"good"});
    ASSERT_EQ(TABLE("one.mlt", "one.tab", 1), 0);
    // The compact symbol is printed in the spaced upper-case form "F M 3 M".
    EXPECT_NE(FindLine(ReadLines(ws.root / "one.tab"), " Space group   :    F M 3 M"), -1);
}

TEST_F(TableRun, CommandAndFailures) {
    ws.OpenProject("p.rec", {Rec("TITL", "Command"), Rec("PHNA", "    0")});
    // Table from the open project works on its working copy, "%" plus the project name, and writes
    // "%p.tab". It then starts the editor on that file, and the log begins with "Starting TABLE".
    StartTable(1);
    EXPECT_EQ(ws.Log().front(), "Starting TABLE");
    ASSERT_EQ(ws.kit->startedPrograms.size(), 1u);
    EXPECT_EQ(ws.kit->startedPrograms[0], (std::vector<std::string>{"editor", "%p.tab"}));
    EXPECT_NE(FindLine(ReadLines(ws.root / "%p.tab"), " Parameter file                    : %p.par"), -1);

    // A mixed-case list extension is no list: the working copy is tabulated.
    ws.OpenProject("q.Mlt", {Rec("TITL", "Working copy")});
    // Only the lower-case ".mlt" extension marks a list, so "q.Mlt" is tabulated from its working
    // copy %q.par. Its title opens the first line.
    StartTable(1);
    EXPECT_EQ(ReadLines(ws.root / "%q.tab")[0].substr(0, 12), "Working copy");

    // A list file that does not exist returns 1 and logs "Error opening mlt file".
    EXPECT_EQ(TABLE("none.mlt", "x.tab", 1), 1);
    EXPECT_EQ(ws.Log().back(), "Error opening mlt file");
    // Cleared so that the empty check below sees only the next start.
    ws.kit->startedPrograms.clear();
    projectFiles().workingCopyFile = "none.par";
    projectFiles().projectPath = "none.rec";
    // With the working copy and project pointing at files that are not there, Table+ logs "Error
    // in TABLE" and starts no editor.
    StartTable(2);
    EXPECT_EQ(ws.Log().back(), "Error in TABLE");
    EXPECT_TRUE(ws.kit->startedPrograms.empty());
}

// Each TABL field sets a count of decimals, and the scales are powers of ten from them. In the
// cases: coordinates 4 → 1e4, 5 → 1e5, 3 → 1e3; occupancy 1 → 1e3 for the occupancy and 1e1 for B;
// occupancy 2 → 1e4 and 1e2.
TEST(TableOptions, RangesAndDefaults) {
    OutputWorkspace ws;
    struct Case {
        const char* record;   // "" for none
        int coordinates, occupancy, anisotropic, type;
        float coordinateScale, occupancyScale, bScale;
    } cases[] = {
        {"", 4, 1, 4, 1, 1e4f, 1e3f, 1e1f},
        {"    9    0    1    7", 5, 1, 2, 2, 1e5f, 1e3f, 1e1f},
        {"    3    2", 3, 2, 2, 1, 1e3f, 1e4f, 1e2f},
        {"    3    x", 4, 1, 4, 1, 1e4f, 1e3f, 1e1f},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = {Rec("TITL", "x")};
        if (*c.record) lines.push_back(Rec("TABL", c.record));
        WriteLines(ws.root / "o.rec", lines);
        // The loader returns the count of records read; the title line alone must make it
        // positive.
        ASSERT_GT(LoadProjectRecords((ws.root / "o.rec").string()), 0);
        ReadTableOptions();
        const TableState& t = tableState();
        EXPECT_EQ(t.coordinateDecimals, c.coordinates) << c.record;
        EXPECT_EQ(t.occupancyDecimals, c.occupancy) << c.record;
        EXPECT_EQ(t.anisotropicDecimals, c.anisotropic) << c.record;
        EXPECT_EQ(t.thermalFactorType, c.type) << c.record;
        EXPECT_EQ(t.coordinateScale, c.coordinateScale) << c.record;
        EXPECT_EQ(t.occupancyScale, c.occupancyScale) << c.record;
        EXPECT_EQ(t.bScale, c.bScale) << c.record;
        // Freed after each case so the next load starts from its own file alone.
        FreeProjectRecords();
    }
}

TEST(TableOptions, DialogEditsTheTablRecord) {
    OutputWorkspace ws;
    const std::vector<std::string> plain = {Rec("TITL", "Options"), Rec("PHNA", "    0")};
    ws.OpenProject("o.rec", plain);
    // Button 2 leaves the project as it was, even with a field changed in the dialog.
    ws.kit->ScriptDialog(DIALOG_TABLE_OPTIONS).Set(1377, "5").Press(2);
    EditTableOptions();
    EXPECT_EQ(ReadLines(ws.root / "o.rec"), plain);

    // Update without a change appends the defaults and updates the project.
    ws.kit->ScriptDialog(DIALOG_TABLE_OPTIONS).Press(1);
    EditTableOptions();
    const auto* shown = ws.kit->LastDialog(DIALOG_TABLE_OPTIONS);
    ASSERT_NE(shown, nullptr);
    // Fields 1377 to 1379 show the three decimal counts. Field 1380 set and 1381 clear show the
    // beta form, type 1.
    EXPECT_EQ(shown->shown.at(1377), "4");
    EXPECT_EQ(shown->shown.at(1378), "1");
    EXPECT_EQ(shown->shown.at(1379), "4");
    EXPECT_EQ(shown->shown.at(1380), "1");
    EXPECT_EQ(shown->shown.at(1381), "0");
    auto lines = ReadLines(ws.root / "o.rec");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(TrimRight(lines[2]), "TABL          4    1    4    1");
    EXPECT_EQ(ws.Log().back(), "Project updated");

    // Values as typed, no range applied; U chosen; the line is replaced in place.
    ws.kit->ScriptDialog(DIALOG_TABLE_OPTIONS).Set(1377, "9").Set(1378, "2").Set(1381, "1").Press(1);
    EditTableOptions();
    lines = ReadLines(ws.root / "%o.par");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(TrimRight(lines[2]), "TABL          9    2    4    2");
    // Reopening shows U (1381) selected, read back from the stored record.
    ws.kit->ScriptDialog(DIALOG_TABLE_OPTIONS).Press(2);
    EditTableOptions();
    EXPECT_EQ(ws.kit->LastDialog(DIALOG_TABLE_OPTIONS)->shown.at(1381), "1");
    // 1380 and 1381 are one group of radio buttons: choosing beta clears U.
    ws.kit->ScriptDialog(DIALOG_TABLE_OPTIONS).Set(1380, "1").Press(1);
    EditTableOptions();
    EXPECT_EQ(ws.kit->LastDialog(DIALOG_TABLE_OPTIONS)->fields.at(1381), "0");
    EXPECT_EQ(TrimRight(ReadLines(ws.root / "%o.par")[2]), "TABL          9    2    4    1");
    kit::DialogTemplate layout;
    std::string error;
    // The radio grouping is checked in the dialog resource itself, not only in the scripted
    // behaviour.
    ASSERT_TRUE(kit::LoadDialogResource(DIALOG_TABLE_OPTIONS, layout, error)) << error;
    EXPECT_EQ(layout.RadioGroup(1381), (std::vector<int>{1380, 1381}));

    // With the working copy gone, the dialog logs " Error opening parfile", with its leading
    // blank.
    projectFiles().workingCopyFile = "gone.par";
    EditTableOptions();
    EXPECT_EQ(ws.Log().back(), " Error opening parfile");
}

TEST_F(TableRun, GlobalSectionOfARefinedProject) {
    // JOBT profile field 3 gives Voigt. RVAL supplies the parameter, observation and reflection
    // counts and the R values printed on the first lines.
    auto lines = Run({
        Rec("TITL", "Global"), Rec("JOBT", "    0    3    0    0    2    1    2"), Rec("WRES", "   2.00000"),
        Rec("ARES", "         1         2"), Rec("ARES", "         3         4         5         6   7000012"),
        Rec("RVAL", "  25  1200  150   8.50000  11.20000   1.45000   4.30000   2.10000    0"),
        Rec("RLIM", "     10.0      0.8      0.5     20.0      0.0      0.0      0.0      0.0"),
        Rec("RELX", "    5  0.5  0.5  0.5  0.5  0.5  10.00000   0.02000 100.00000"), Rec("ICLT", "    1"),
        Rec("PWDT", "quartz.gdf"), Rec("PWBG", "quartz.bkg"), Rec("PWWG", "quartz.wgt"),
        Rec("WAVE", "   1.54060   0.00001"), Rec("DAMP", "   2.50000"),
        Rec("CIF2", "   0.00000   0.00000   0.00000  10.05000  99.95000   0.02000"),
        Rec("POLY", "       0.01000       0.02000"), Rec("EXRG", "  10.00000  12.00000"),
        Rec("CNOM", "SI          0.200000  0.300000"), Rec("CNOM", "O           0.010000  0.020000"),
    });
    // Two-theta from CIF2 is 10.05 to 99.95; printed with six decimals, the single-precision 99.95
    // shows as 99.949997. The wavelength esd 0.00001 prints as (.000010).
    std::vector<std::string> expected = {
        " Rp =  8.50   Rwp = 11.20  Chi2 =   1.45   25 parameters,  1200 observations",
        "",
        " Rrestraints =  2.10  from   11 restraints",
        "",
        " Parameter file                    : t1.par",
        " Raw data file                     : quartz.gdf",
        " Background file                   : quartz.bkg",
        " Weighting file                    : quartz.wgt",
        "",
        " Wavelength                        :   1.540600(.000010) A",
        " Absorption correction (mu*R)      :   0.500000",
        " Diagonal damping factor           :   2.500000",
        " Overall restraints weighting      :   2.000000",
        " Monochromator polarisation factor :   0.800000",
        " Asymmetry correction limit        :  20.000000",
        " Profile function                  : Voigt",
        " No. of halfwidths in peak         :  20.000000",
        " Two-theta range                   :  10.050000 -  99.949997 deg.",
        "     in steps of                   :                0.020000 deg.",
        "     in steps of                   :   0.020000 deg.",
        " Excluded region                   :  10.000000 -  12.000000 deg.",
        "EXRG record missing",
        "",
        " Anomalous dispersion corrections  : ",
        "     SI      0.200000    0.300000",
        "     O       0.010000    0.020000",
    };
    // The comparison starts after the page header and its two blank lines.
    ASSERT_GE(lines.size(), 3 + expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 3 + expected.size()), expected);
    const TableState& t = tableState();
    // After ARES is read, atoms 1 to 7 carry the restraint flag and atom 8 does not.
    for (int atom = 1; atom <= 8; ++atom) EXPECT_EQ(t.restraintAtomFlag[atom - 1], atom <= 7 ? 1 : 0) << atom;
}

TEST_F(TableRun, GlobalSectionDefaults) {
    // No JOBT: pseudo-Voigt, no asymmetry limit, no weighting line; no RVAL: a
    // third empty line; WRES 0 leaves ARES unread; ELAM with equal
    // wavelengths prints one; CIF2 missing shows the RELX range without steps.
    auto lines = Run({Rec("WRES", "   0.00000"), Rec("ARES", "         1         2"),
                      Rec("ELAM", "   1.54060   1.54060   0.50000"),
                      Rec("RELX", "    5  0.5  0.5  0.5  0.5  0.5  10.00000   0.02000 100.00000"),
                      Rec("PHNA", "    0")});
    std::vector<std::string> expected = {
        "", "", "", " Parameter file                    : t1.par", " Raw data file                     : ", "",
        " Wavelength(s)                     :   1.540600 A",
        " Profile function                  : pseudo-Voigt",
        " Two-theta range                   :  10.000000 - 100.000000 deg.", ""};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + expected.size()), expected);
    // WRES 0 leaves ARES unread, so the first atom carries no restraint flag.
    EXPECT_EQ(tableState().restraintAtomFlag[0], 0);

    struct Case {
        std::vector<std::string> records;
        std::vector<std::string> present, absent;
    } cases[] = {
        {{Rec("JOBT", "    0    2    0"), Rec("ELAM", "   1.54060   1.54440   0.50000")},
         {" Asymmetry correction limit        :   0.000000", " Profile function                  : Pearson VII",
          " Wavelength(s)                     :   1.540600 A", "                                   :   1.544400 A"},
         {}},
        {{Rec("JOBT", "    0   10    0"), Rec("ELAM", "   1.54060   1.54440   0.00000"),
          Rec("RELX", "    5  0.5  0.5  0.5  0.5  0.5  10.00000   0.02000  10.00000"),
          Rec("CIF2", "   0.00000   0.00000   0.00000  10.05000  99.95000   0.02000")},
         {},
         {"Profile function", "Asymmetry", "Two-theta range", "in steps", "                                   :"}},
        {{Rec("JOBT", "    0    6    0"), Rec("ICLT", "    2")},
         {" Profile function                  : split pseudo-Voigt", "POLY record missing"}, {}},
    };
    for (const auto& c : cases) {
        // Each Run takes a new file name, so cases do not read one another's tables.
        auto page = Run(c.records);
        for (const auto& p : c.present) EXPECT_NE(FindLine(page, p), -1) << p;
        for (const auto& a : c.absent) EXPECT_EQ(FindLine(page, a), -1) << a;
    }
}

TEST_F(TableRun, PhaseHeaders) {
    // JOBT declares two phases, but only the first is given its PHNA, PHTI and SPGR.
    auto lines = Run({Rec("JOBT", "    0    4    2"),
                      Rec("RVAL", "  25  1200  150   8.50000  11.20000   1.45000   4.30000   2.10000    0"),
                      Rec("PHNA", "    0"), Rec("PHTI", "Salt"), Rec("SPGR", "F m -3 m"), Rec("CELL", CUBIC_CELL),
                      Rec("SDCE", "   0.00100   0.00100   0.00100   0.00000   0.00000   0.00000"),
                      Rec("SCAL", "     0.00123400      0.50000"), Rec("SDSC", "     0.00000500      0.02000"),
                      Rec("PHMW", "    4     233.760      97.300"), Rec("CELL", "   1.00000   2.00000   3.00000"),
                      Rec("SDCE", "   1.00000   0.00000   0.00000")});
    // The volume esd 0.075 equals 3 × 25 × 0.001, that is b·c·σa + a·c·σb + a·b·σc for this cube.
    // The density is 233.760 × 1.66054 / 125 = 3.105.
    std::vector<std::string> expected = {
        "", "", " Phase no.  1     Salt" + std::string(56, ' '), "", " RB =  4.30  150 Bragg reflections.", "",
        " Space group   :    F m -3 m            ", "",
        " Unit cell     :   5.000000(.001000)  5.000000(.001000)  5.000000(.001000) A",
        "                  90.00000(0.00000)  90.00000(0.00000)  90.00000(0.00000) deg.",
        "    Volume     :                    125.000(  0.075) A**3", "",
        " Scale factor                :  0.00123400(.00000500)",
        " Overall temp. fact. coeff.  :  0.5000(0.0200) A**2",
        " Absorption coefficient      :       97.300  /cm",
        " Density                     :        3.105  g/cm**3"};
    // The expected block starts two blank lines above the phase header.
    const int start = FindLine(lines, " Phase no.  1") - 2;
    ASSERT_GE(start, 0);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + start, lines.begin() + start + expected.size()), expected);
    // Phase 2: no PHNA, PHTI, RVAL, SPGR; a length esd of 1 does not fit f7.6.
    const int second = FindLine(lines, "PHNA record missing");
    ASSERT_GT(second, start);
    EXPECT_EQ(lines[second + 3], " Phase no.  2     Unknown phase name" + std::string(42, ' '));
    EXPECT_EQ(lines[second + 4], "SPGR record missing");
    // An esd of 1 needs more than f7.6 allows and fills its field with asterisks; b and c have no
    // esd and print .000000.
    EXPECT_EQ(lines[second + 5], " Unit cell     :   1.000000(*******)  2.000000(.000000)  3.000000(.000000) A");
    EXPECT_EQ(FindLine(lines, "RB =", second), -1);
    EXPECT_EQ(tableState().atomCount, 0);   // 200 wanted, no XYZ record there
}

TEST_F(TableRun, ProfileLinesFollowTheProfileFunction) {
    const std::vector<std::string> records = {
        Rec("PHNA", "    0  1.0  0.0  0.0  0.0  0.0  0.0  0.0  1.0  0.0"), Rec("CELL", CUBIC_CELL),
        Rec("WAVE", "   1.54060   0.00000"), Rec("HWTH", "   0.01000  -0.00500   0.00300   0.02000   0.01000   0.00500"),
        Rec("SDHW", "   0.00100   0.00050   0.00020"), Rec("PKSH", "   0.05000   0.02000"),
        Rec("SDPK", "   0.00500   0.00200"), Rec("ASYM", "   0.95000   0.10000   1.00000"),
        Rec("SDAS", "   0.01000   0.02000"), Rec("AXID", "   0.10000   0.20000   0.30000   0.01000   0.02000   0.03000")};
    // HWTH holds six values: the first three with SDHW esds, and the last three, which only the
    // split profile prints as its right side, without esds.
    const std::string halfwidth = " Halfwidth parameters        :  0.01000(.00100)-0.00500(.00050) 0.00300(.00020)";
    const std::string asymmetry = " Asymmetry parameter         :  0.10000(.02000)";
    const std::string axial = " Axial divergence parameters :  0.10000(.01000) 0.20000(.02000)";
    const std::string transparency = " Transparency parameter      :  0.30000(.03000)";
    // PKSH gives two Lorentzian values, so the third and its esd print as zeros.
    const std::string lorentz = " Lorentzian parameters       :  0.05000(.00500) 0.02000(.00200) 0.00000(.00000)";
    // D1 = 1.5406 * 57.29578 / 0.05 = 1765; its esd 1765 * 0.005 / 0.05 = 177;
    // D2 = 1.5406 * 57.29578 / 0.07 = 1261 with esd sqrt(0.005^2 + 0.002^2) * 1261 / 0.07 = 97.
    const std::string size1 = " Voigt particle size         :    1765.( 177.) A";
    const std::string size2 = "                  by         :    1261.(  97.) A";
    // The size direction is PHNA's first vector 1 0 0, since its own size vector is blank.
    const std::string direction = "        in direction         :  1.000 0.000 0.000";
    const std::string left = " Halfwidth parameters (left) :  0.01000(.00100)-0.00500(.00050) 0.00300(.00020)";
    const std::string right = " Halfwidth parameters (right):  0.02000(.00000) 0.01000(.00000) 0.00500(.00000)";
    // The orientation 0.95 is ASYM's first field. Its third field 1.0 brings no second orientation
    // line.
    const std::string orientation = " Pref. orientation parameter :  0.95000(.01000)";
    const std::string orientationDirection = "                   direction :  1.000 0.000 0.000";
    struct Case {
        const char* profile;
        std::vector<std::string> lines;
    } cases[] = {
        {"4", {halfwidth, asymmetry, lorentz, orientation, orientationDirection}},
        {"7", {halfwidth, axial, lorentz, orientation, orientationDirection}},
        {"8", {halfwidth, asymmetry, transparency, lorentz, orientation, orientationDirection}},
        {"9", {halfwidth, asymmetry, transparency, lorentz, size1, size2, direction, orientation, orientationDirection}},
        {"6", {left, right, " Lorentzian parametrs (left) :  0.05000(.00500) 0.02000(.00200) 0.00000(.00000)",
               " Lorentzian parametrs (right):  0.00000(.00000) 0.00000(.00000) 0.00000(.00000)", orientation,
               orientationDirection}},
    };
    for (const auto& c : cases) {
        // Only the JOBT profile field changes between cases; the other records are shared.
        std::vector<std::string> project = {Rec("JOBT", std::string("    0    ") + c.profile + "    1")};
        project.insert(project.end(), records.begin(), records.end());
        auto lines = Run(project);
        const int volume = FindLine(lines, "    Volume");
        ASSERT_NE(volume, -1);
        // The profile lines begin two lines after the cell volume, and each case lists them in
        // order.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + volume + 2, lines.begin() + volume + 2 + c.lines.size()),
                  c.lines)
            << "profile " << c.profile;
    }
    // No ASYM: no orientation line; a second orientation of 0 is listed with directions 7-9;
    // strain and size only when one of them is not zero.
    auto lines = Run({Rec("JOBT", "    0    4    1"), Rec("PHNA", "    0  0.0  0.0  1.0  0.0  0.0  0.0  0.0  1.0  0.0")});
    EXPECT_EQ(FindLine(lines, "Pref. orientation"), -1);
    EXPECT_EQ(FindLine(lines, "Strain"), -1);
    // Voigt with a non-zero size term lists strain and size in PHNA's first direction 0 0 1.
    // ASYM's first value 1.0 is not listed, while its second value 0.0 is.
    lines = Run({Rec("JOBT", "    0    3    1"), Rec("PHNA", "    0  0.0  0.0  1.0"),
                 Rec("STSZ", "   0.00000   0.00100"), Rec("ASYM", "   1.00000   0.00000   0.00000")});
    EXPECT_NE(FindLine(lines, " Strain and size parameters  :  0.00000(.00000) 0.00100(.00000)"), -1);
    EXPECT_NE(FindLine(lines, "        in direction         :  0.000 0.000 1.000"), -1);
    const int po = FindLine(lines, " Pref. orientation parameter :  0.00000(.00000)");
    ASSERT_NE(po, -1);
    EXPECT_EQ(lines[po + 1], "                   direction :  0.000 1.000 0.000");   // the run's 0 1 0
}

// The directions printed are those the run uses: a blank first vector is
// 0 0 1, a blank second one 0 1 0, and a blank size vector the first one.
TEST_F(TableRun, DirectionsOfBlankVectorsAreTheRunsDefaults) {
    struct Case {
        const char* phna;
        const char* first;
        const char* size;
        const char* second;
    } cases[] = {
        {"    0", " 0.000 0.000 1.000", " 0.000 0.000 1.000", " 0.000 1.000 0.000"},
        {"    0  1.0  1.0  0.0", " 1.000 1.000 0.000", " 1.000 1.000 0.000", " 0.000 1.000 0.000"},
        {"    0  0.0  0.0  0.0  0.0  0.0  0.0  1.0  0.0  0.0", " 0.000 0.000 1.000", " 0.000 0.000 1.000",
         " 1.000 0.000 0.000"},
        {"    0  0.0  0.0  0.0  1.0  1.0  1.0", " 0.000 0.000 1.000", " 1.000 1.000 1.000", " 0.000 1.000 0.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phna);
        // A Voigt profile lists the size direction; both orientation parameters differ from 1.
        auto lines = Run({Rec("JOBT", "    0    9    1"), Rec("PHNA", c.phna), Rec("PKSH", "   0.05000"),
                          Rec("ASYM", "   0.90000   0.00000   0.80000")});
        // The size vector follows its own fields when they are given, as in the fourth case, and
        // otherwise the first vector.
        EXPECT_NE(FindLine(lines, std::string("        in direction         : ") + c.size), -1);
        const int po = FindLine(lines, " Pref. orientation parameter :  0.90000(.00000)");
        ASSERT_NE(po, -1);
        EXPECT_EQ(lines[po + 1], std::string("                   direction : ") + c.first);
        const int second = FindLine(lines, " Pref. orientation parameter :  0.80000(.00000)");
        ASSERT_NE(second, -1);
        EXPECT_EQ(lines[second + 1], std::string("                   direction : ") + c.second);
    }
}

TEST_F(TableRun, AtomTablesWithScaledIntegersAndEquivalentB) {
    // TABL 4 2 4 2 prints coordinates ×10^4, four decimals for occupancy, two for B, and the U
    // form. WRES 1 makes ARES atoms 4 and 5, here B1 and B2 counting across the phases, carry the
    // "*" mark.
    auto lines = Run({
        Rec("JOBT", "    0    4    2"), Rec("WRES", "   1.00000"), Rec("ARES", "         4         5"),
        Rec("TABL", "    4    2    4    2"), Rec("PHNA", "    3"), Rec("CELL", CUBIC_CELL),
        Rec("XYZ", "A1           1  0.50000 -0.25000  0.12500  1.00000  0.50000  0"),
        Rec("XYZ", "A2           1  0.00000  0.00000  0.00000  1.00000  0.00000  0"),
        Rec("XYZ", "A3           1  0.10000  0.10000  0.10000  1.00000  0.70000  0"),
        Rec("SDXY", "A1          0.00026  0.00010  0.00000  0.00120  0.03400"),
        Rec("SDXY", "A2          0.00000  0.00000  0.00000  0.00000  0.00000"),
        Rec("BETA", "A1          0.00000  0.00000  0.00000  0.00000  0.00000  0.00000"),
        Rec("BETA", "A2          0.01000  0.01000  0.01000  0.00000  0.00000  0.00000"),
        Rec("BETA", "A3          0.02000  0.00000  0.00000  0.00000  0.00000  0.00000"),
        Rec("SDBE", "A1          0.00000  0.00000  0.00000  0.00000  0.00000  0.00000"),
        Rec("SDBE", "A2          0.00100  0.00100  0.00100  0.00000  0.00000  0.00000"),
        Rec("PHNA", "    2"),
        Rec("XYZ", "B1           1  0.10000  0.20000  0.30000  0.50000  1.00000  0"),
        Rec("XYZ", "B2           1  0.10000  0.20000  0.30000  0.50000  1.00000  0"),
        Rec("BETA", "B1          0.00000  0.00000  0.00000  0.00000  0.00000  0.00000"),
        Rec("BETA", "B2          0.00100  0.00100  0.00100  0.00000  0.00000  0.00000"),
    });
    // The blanks of "2x" before "$" are not written, as a Fortran compiler does.
    // Phase 1: x 0.5 (esd 0.00026) is 5000(3); A2's B is its B_eq 4/3 * 3 * 0.01 * 25 = 1.00
    // with esd 4/3 * sqrt(3) * 0.025 = 0.058; its U = 0.01 / (2 pi^2 0.2^2) = 0.0127(13).
    std::vector<std::string> first = {
        "", "", " *10**4      x/a            y/b            z/c           SOF         B(A**2)", "",
        " A1         5000(   3)    -2500(   1)     1250(   0)  1.0000(  12)  0.50( 3)",
        " A2            0(   0)        0(   0)        0(   0)  1.0000(   0)  1.00( 6)",
        " A3         1000(   0)     1000(   0)     1000(   0)  1.0000(   0)  0.70( 0)", "", "",
        " Temperature factor expression : exp(-2pi**2(...+U(ij)H(i)H(j)A*(i)A*(j)+...))     ", "", "",
        " *10**4    U11         U22         U33         U12         U13         U23", "",
        " A2     127(  13)   127(  13)   127(  13)     0(   0)     0(   0)     0(   0)", "", "", "", "",
        " *10**4      x/a            y/b            z/c           SOF         B(A**2)", "",
        " B1   *     1000(   0)     2000(   0)     3000(   0)  0.5000(   0)  1.00( 0)",
        " B2   *     1000(   0)     2000(   0)     3000(   0)  0.5000(   0)  1.00( 0)", "", "",
        " Temperature factor expression : exp(-2pi**2(...+U(ij)H(i)H(j)A*(i)A*(j)+...))     ", "", "",
        " *10**4    U11         U22         U33         U12         U13         U23", "",
        " B2      10(   0)    10(   0)    10(   0)     0(   0)     0(   0)     0(   0)"};
    // The compared block begins two blank lines above the first coordinate heading.
    const int start = FindLine(lines, " *10**4      x/a") - 2;
    ASSERT_GE(start, 0);
    std::vector<std::string> got;
    // Phase headers, missing-record notes and profile lines are skipped so that only the atom
    // tables are compared, up to the expected count.
    for (int i = start; i < static_cast<int>(lines.size()) && got.size() < first.size(); ++i)
        if (lines[i].find("Phase no.") == std::string::npos && lines[i].find("record missing") == std::string::npos &&
            lines[i].find("Halfwidth") == std::string::npos && lines[i].find("Asymmetry") == std::string::npos &&
            lines[i].find("Lorentzian") == std::string::npos)
            got.push_back(lines[i]);
    EXPECT_EQ(got, first);

    // Five decimals: an esd of 0.1 needs five digits and fills its field with
    // asterisks; betas of 0.000005 bring no anisotropic table; beta form heading.
    lines = Run({Rec("TABL", "    5    1    4    1"), Rec("PHNA", "    1"), Rec("CELL", CUBIC_CELL),
                 Rec("XYZ", "C1           1  0.10000  0.00000  0.00000  1.00000  0.50000  0"),
                 Rec("SDXY", "C1          0.10000  0.00000  0.00000  0.00100  0.04000"),
                 Rec("BETA", "C1          0.000005 0.000005 0.000005 0.000005 0.000005 0.000005")});
    EXPECT_NE(FindLine(lines, " C1        10000(****)        0(   0)        0(   0)   1.000(  1)   0.5(0)"), -1);
    EXPECT_NE(FindLine(lines, " *10**5      x/a"), -1);
    EXPECT_EQ(FindLine(lines, "Temperature factor expression"), -1);
}

// A phase of 201 or 250 atoms: its table holds the first 200, a line after
// them counts the atoms left out, and the next phase lists its own atom, the
// records beyond 200 skipped as the refinement skips them.
TEST_F(TableRun, PhaseBeyondTheTableAtomsLeavesTheNextPhaseItsOwn) {
    struct Case { int atoms; const char* skipped; } cases[] = {
        {201, " 1 atom beyond 200 not listed"},
        {250, " 50 atoms beyond 200 not listed"},
    };
    for (const Case& c : cases) {
        // JOBT declares two phases. The first PHNA asks for 201 or 250 atoms, each followed by its
        // XYZ, BETA and SDXY records.
        std::vector<std::string> project = {Rec("JOBT", "    0    1    2"), Rec("TABL", "    4    2    4    1"),
                                            Rec("PHNA", "  " + std::to_string(c.atoms)), Rec("CELL", CUBIC_CELL)};
        // Labels are A plus three digits: 1000 + 7 gives "1007", cut to "007", so A007; atom 250
        // gives A250.
        auto label = [](int i) {
            std::string l = "A" + std::to_string(1000 + i).substr(1);
            return l;
        };
        for (int i = 1; i <= c.atoms; ++i) {
            project.push_back(Rec("XYZ", label(i) + "         1  0.10000  0.20000  0.30000  1.00000  0.50000  0"));
            project.push_back(Rec("BETA", label(i) + "        0.00000  0.00000  0.00000  0.00000  0.00000  0.00000"));
            project.push_back(Rec("SDXY", label(i) + "        0.00010  0.00010  0.00010  0.00000  0.01000"));
        }
        for (const std::string& line : {Rec("PHNA", "    1"), Rec("CELL", CUBIC_CELL),
                                        Rec("XYZ", "B1           1  0.40000  0.50000  0.60000  1.00000  0.70000  0"),
                                        Rec("BETA", "B1          0.00000  0.00000  0.00000  0.00000  0.00000  0.00000"),
                                        Rec("SDXY", "B1          0.00020  0.00020  0.00020  0.00000  0.02000")})
            project.push_back(line);
        const std::vector<std::string> lines = Run(project);
        // Counts rows opening with " A" and a digit: the first phase's atom rows, which must stop
        // at 200.
        const auto atomRows = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.size() > 3 && l.rfind(" A", 0) == 0 && std::isdigit(static_cast<unsigned char>(l[2]));
        });
        EXPECT_EQ(atomRows, 200) << c.atoms;
        const int last = FindLine(lines, " A200 ");
        ASSERT_NE(last, -1) << c.atoms;
        ASSERT_LT(last + 1, static_cast<int>(lines.size()));
        EXPECT_EQ(lines[last + 1], c.skipped);
        EXPECT_EQ(FindLine(lines, " A201 "), -1) << c.atoms;
        // B1's x 0.4 with esd 0.0002 prints as 4000(2): the second phase starts at its own
        // records, not at the skipped ones.
        EXPECT_NE(FindLine(lines, " B1         4000(   2)     5000(   2)     6000(   2)  1.0000(   0)  0.70( 2)"), -1)
            << c.atoms;
        // Searching on from two lines after A200 shows the count line appears once, for the first
        // phase only.
        EXPECT_EQ(FindLine(lines, "not listed", last + 2), -1) << c.atoms;   // none for the next phase
    }
}

TEST_F(TableRun, QuantitativeAnalysisOfTwoPhases) {
    // Equal S*M*V: 50 wgt% each; S*V^2 in 1:3: 25 and 75 vol%; combined mu
    // 0.25 * 100 + 0.75 * 20 = 40. With sigma(S1) = 0.2 the esds are
    // 100*sqrt(1.25)*0.1 = 11.18, 5.00, 100*0.05*sqrt(1.0625) = 5.15 and 3.75.
    auto phase = [](const char* scale, const char* sdScale, const char* phmw) {
        return std::vector<std::string>{Rec("PHNA", "    0"), Rec("CELL", CUBIC_CELL), Rec("SCAL", scale),
                                        Rec("SDSC", sdScale), Rec("PHMW", phmw)};
    };
    // Only phase 1's scale esd varies; phase 2's is always 0.
    auto project = [&](const char* sd1) {
        std::vector<std::string> p = {Rec("JOBT", "    0    4    2")};
        for (auto& l : phase("  1.00000000", sd1, "    1     300.000     100.000")) p.push_back(l);
        for (auto& l : phase("  3.00000000", "  0.00000000", "    1     100.000      20.000")) p.push_back(l);
        return p;
    };
    auto lines = Run(project("  0.00000000"));
    const int q = FindLine(lines, "Quantitative analysis");
    ASSERT_GT(q, 0);
    EXPECT_EQ(lines[q - 1], "");
    // With no scale esd, every percentage prints an esd of 0.00.
    EXPECT_EQ(lines[q], "Quantitative analysis:    Phase  1 :    50.00( 0.00) wgt%;      25.00( 0.00) vol%");
    EXPECT_EQ(lines[q + 1], "                          Phase  2 :    50.00( 0.00) wgt%;      75.00( 0.00) vol%");
    EXPECT_EQ(lines[q + 2], "");
    EXPECT_EQ(lines[q + 3], "Combined absorption coefficien     :    40.00 /cm");

    lines = Run(project("  0.20000000"));
    EXPECT_NE(FindLine(lines, "Phase  1 :    50.00(11.18) wgt%;      25.00( 5.15) vol%"), -1);
    EXPECT_NE(FindLine(lines, "Phase  2 :    50.00( 5.00) wgt%;      75.00( 3.75) vol%"), -1);

    // One phase, or a phase without PHMW: no analysis.
    auto noMass = project("  0.00000000");
    // Removing phase 2's PHMW leaves two phases but ends the analysis.
    noMass.erase(std::find(noMass.begin(), noMass.end(), Rec("PHMW", "    1     100.000      20.000")));
    EXPECT_EQ(FindLine(Run(noMass), "Quantitative"), -1);
    // A PHMW of mass 0, as the phase editor writes one for a phase that had
    // none, is no PHMW: no analysis, and that phase shows no absorption and
    // no density (the other phase's stay).
    auto zeroMass = project("  0.00000000");
    std::replace(zeroMass.begin(), zeroMass.end(), Rec("PHMW", "    1     100.000      20.000"),
                 Rec("PHMW", "    0       0.000       0.000"));
    lines = Run(zeroMass);
    EXPECT_EQ(FindLine(lines, "Quantitative"), -1);
    // Counts density lines: phase 1 keeps its own, and the zero-mass phase has none.
    int densities = 0;
    for (const std::string& line : lines) densities += line.rfind(" Density ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(densities, 1);
    EXPECT_EQ(FindLine(lines, " Density                     :        0.000  g/cm**3"), -1);
    std::vector<std::string> single = {Rec("JOBT", "    0    4    1")};
    for (auto& l : phase("  1.00000000", "  0.00000000", "    1     300.000     100.000")) single.push_back(l);
    // A single phase with PHMW gets no analysis.
    EXPECT_EQ(FindLine(Run(single), "Quantitative"), -1);
}

TEST_F(TableRun, ZeroPointBackgroundCrystallinityAndSpline) {
    // JOBT's fourth field 0 selects the polynomial heading; -1 below selects Chebyshev. PWBG is
    // present, so BGSC prints its scale line.
    auto lines = Run({
        Rec("JOBT", "    0    4    0    0"), Rec("PWBG", "sample.bkg"),
        Rec("ZETT", "   0.01230  -0.05000   0.01000   0.00110   0.00200   0.00050"),
        Rec("BGSC", "   1.20000   0.01000"), Rec("BKGR", "  10.40000  -3.60000   2.50000   0.30000  -0.50000"),
        Rec("BKGR", "   1.20000   7.00000"), Rec("SDBK", "   0.20000   0.50000   1.50000"),
        Rec("CRYS", "  10.00000  80.00000  65.43000  70.12000"), Rec("SPLC", "  1.0  2.0  3.0"),
        Rec("SPLC", "  4.0  5.0  6.0")});
    // s/R = 0.05 * 3.14159 / 360 = 0.4363E-03; mu*R = -90 / (0.01 * 3.14159) = -2864.8.
    std::vector<std::string> expected = {
        "", "", " Two-theta zero               :   0.0123(.0011)",
        " Sample shift parameter       :  -0.0500(.0020)   s/R  =   0.4363E-03",
        " Transparency shift parameter :   0.0100(.0005)   mu*R =  -0.2865E+04", "",
        " Background scale factor      :   1.2000(.0100)", "", " Background parameters (polynomial) : ", "",
        // The coefficients and e.s.d.s as the records hold them; "0" for an e.s.d. not there.
        "       10.40000(0.20000)       -3.60000(0.50000)        2.50000(1.50000)              0.30000(0)"
        "             -0.50000(0)",
        "              1.20000(0)              7.00000(0)", "", " Crystallinity  ", "",
        "s-weighted:         65.43   10.00   80.00", "unweighted:         70.12   10.00   80.00", "",
        " Cubic spline calibration coefficients (X,Y,P) : ", "",
        "  0.1000000E+01  0.2000000E+01  0.3000000E+01", "  0.4000000E+01  0.5000000E+01  0.6000000E+01"};
    const int start = FindLine(lines, " Two-theta zero") - 2;
    ASSERT_GE(start, 0);
    // The expected lines run to the end of the file, so nothing may follow the spline
    // coefficients.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + start, lines.end()), expected);

    // No background records: one pair of zeros; a coefficient of 0.00005 at the
    // end is not printed; Chebyshev heading; BGSC without a background file and
    // a tiny z3 (mu*R 0); ICLT 1 leaves out the spline block.
    lines = Run({Rec("JOBT", "    0    4    0   -1"), Rec("ICLT", "    1"), Rec("POLY", "  0.0  0.02"),
                 Rec("ZETT", "   0.00000   0.00000   0.00005"), Rec("BGSC", "   1.20000   0.01000"),
                 Rec("BKGR", "   0.00000   0.00005")});
    const int heading = FindLine(lines, " Background parameters (Chebyshev type i) :");
    ASSERT_NE(heading, -1);
    EXPECT_EQ(lines[heading + 2], "              0.00000(0)");
    // The file ends with the lone coefficient line, so ICLT 1 leaves out the spline block.
    EXPECT_EQ(static_cast<int>(lines.size()), heading + 3);
    EXPECT_NE(FindLine(lines, "   mu*R =   0.0000E+00"), -1);
    // No PWBG record, so BGSC prints no background scale line.
    EXPECT_EQ(FindLine(lines, "Background scale"), -1);
}

TEST_F(TableRun, TablePlusExtractedIntensities) {
    // Writes each row as a reflection line, then an end line whose first index is 999.
    // OpenFileOnFreeUnit returns 1 on success and fills in the slot used.
    auto writeReflections = [&](const std::string& name, const std::vector<std::array<float, 7>>& rows) {
        int slot = 0;
        ASSERT_EQ(OpenFileOnFreeUnit(slot, (ws.root / name).string(), "unknown"), 1);
        int h = 0;
        for (const auto& r : rows) {
            // The second index counts up from 0 with each row, so the rows print k as 0 and 1.
            const std::array<int, 4> hkl = {1, h++, 0, 1};
            WriteReflectionLine(slot, hkl, r);
        }
        WriteReflectionLine(slot, std::array<int, 4>{999, 0, 0, 0}, std::array<float, 7>{});
        CloseSlot(slot);
    };
    // 10.9 * 1 gives Imax 10 and Rel NINT(10.9 * 99.9) = 1089; d at 30 degrees
    // is 0.7703 / sin 15 = 2.9762, at 40 degrees 0.7703 / sin 20 = 2.2522.
    writeReflections("t1.fou", {{10.9f, 0.5f, 0.0f, 11.2f, 0.0f, 1.0f, 30.0f},
                                {2.0f, 0.5f, 0.0f, 2.2f, 0.0f, 2.0f, 40.0f}});
    const std::vector<std::string> project = {Rec("WAVE", "   1.54060"), Rec("PHNA", "    0")};
    // Mode 2 is Table+. With no PWFO record it reads <name>.fou, here t1.fou for the first Run.
    auto lines = Run(project, 2);
    const int start = FindLine(lines, " Extracted Bragg intensities : ");
    ASSERT_NE(start, -1);
    std::vector<std::string> expected = {
        " Extracted Bragg intensities : ", "",
        "       h   k   l     2-Th        d      Rel(I)    Iobs     Icalc     esd", "", "",
        "   1   1   0   0    30.000    2.9762     1089       11       11        1",
        "   2   1   1   0    40.000    2.2522      400        4        4        1"};
    // The section runs to the end of the table.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + start, lines.end()), expected);

    // Tables (mode 1) writes none; PWFO names the file; a file with the end line
    // alone gives the headings; a missing file its line.
    writeReflections("other.fou", {});
    // The second Run, t2, is Table and writes no extracted section.
    EXPECT_EQ(FindLine(Run(project, 1), "Extracted"), -1);
    auto named = project;
    named.push_back(Rec("PWFO", "other.fou"));
    lines = Run(named, 2);
    // PWFO names other.fou, which holds only the end line. The headings are written and the file
    // ends in two blank lines.
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines[lines.size() - 3], "       h   k   l     2-Th        d      Rel(I)    Iobs     Icalc     esd");
    lines = Run(project, 2);   // t4.fou does not exist
    EXPECT_EQ(lines.back(), " Error opening Fourier file");
}

}  // namespace
}  // namespace korvane
