// An SPGR record typed as other programs and papers write it, in the refined
// example's first phase, against every reader of the record: the run's input,
// the phase editor's untouched OK, the CIF export, Tables, Distances and the
// Fourier calculation. Compact and part-spaced symbols read as the groups
// gemmi names for them (tests/reference/space_group_records.txt; the CIF's
// names read back by gemmi through tests/reference/check_space_group_names.py);
// words after a symbol are its note; marks are read or refused; symbols the
// interpreter reads as typed read as before; what no reader takes is refused
// by each, naming SPGR, with nothing written. A second phase title, symbol or
// cell record inside a phase is refused by every reader that walks the phases.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "app/base/file_slots.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "crystal/space_group_operators.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/engine_input.hpp"
#include "kit/dialogs.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/refined_example.hpp"
#include "tests/app/workspace.hpp"
#include "tests/reference_script.hpp"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

const std::string PROJECT = "example.rec";
constexpr int MENU_RUN = 40041, MENU_PHASE_1 = 40033, MENU_CIF = 40056, MENU_TABLES = 40054,
              MENU_DISTANCES = 40046, MENU_FOURIER = 40049, MENU_PEAK_WIDTHS = 40044;
constexpr int MENU_ADD_PHASE = 40078;
constexpr int DIALOG_PHASE = 113, DIALOG_ADD_PHASE = 119;

const RefinedExample& Refined() {
    static const RefinedExample made("korvane-spgr-", {});
    return made;
}

// The example's lines with the first record of each typed line's key put in
// its place, and lines added after the first record of a key.
std::vector<std::string> Typed(const std::vector<std::string>& typed,
                               const std::vector<std::pair<std::string, std::string>>& added = {}) {
    std::vector<std::string> lines;
    std::set<std::string> done;
    for (const std::string& line : ReadLines(Refined().dir / PROJECT)) {
        const std::string key = RecordKey(line);
        std::string out = line;
        for (const std::string& t : typed)
            if (RecordKey(t) == key && done.insert(key).second) out = t;
        lines.push_back(out);
        for (const auto& [after, extra] : added)
            if (after == key && done.insert("+" + key).second) lines.push_back(extra);
    }
    return lines;
}

// The refined example with lines typed into its project, opened.
struct Scene {
    const RefinedExample& made = Refined();   // made before the workspace, whose kit it would replace
    Workspace w;
    fs::path here = w.data / "received";
    std::map<std::string, std::string> before;

    explicit Scene(const std::vector<std::string>& lines) {
        fs::copy(made.dir, here, fs::copy_options::recursive);
        WriteLines(here / PROJECT, lines);
        w.kit->fileAnswers = {(here / PROJECT).string()};
        OpenProject(0);
        w.kit->boxes.clear();
        before = FilesIn(here);
    }
    void Menu(int id) {
        int quit = 0;
        DispatchMenuCommand(id, quit);
    }
    fs::path WorkingCopy() const { return here / "%example.par"; }
    // The files of the folder made, changed or removed since the open.
    std::string Changed() const { return ChangedFiles(before, FilesIn(here)); }
    std::string FirstBox() const { return w.kit->boxes.empty() ? "" : w.kit->boxes.front().text; }
};

// The nth record of key (from 0) of a file, as a line; empty when none.
std::string NthRecord(const fs::path& file, const std::string& key, size_t n) {
    for (const std::string& line : ReadLines(file))
        if (RecordKey(line) == key && n-- == 0) return std::string(TrimRight(line));
    return {};
}

// The value of a CIF item of the first phase block, unquoted.
std::string CifItem(const fs::path& cif, const std::string& item) {
    for (const std::string& line : ReadLines(cif)) {
        if (line.rfind(item + " ", 0) != 0) continue;
        std::string value(TrimBlanks(line.substr(item.size())));
        if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
        return value;
    }
    return "(no " + item + ")";
}

std::string LineAfter(const fs::path& file, const std::string& start) {
    for (const std::string& line : ReadLines(file))
        if (line.rfind(start, 0) == 0) return std::string(TrimRight(line.substr(start.size())));
    return "(no line " + start + ")";
}

// What the run's input step (its pattern not read) made of phase 1.
struct RunInput {
    int error = 0;
    std::vector<std::string> listing;
    std::string symbol;
    int laue = 0;
    std::set<std::string> operators;   // as the references write them
    int operatorCount = 0;
};

std::set<std::string> OperatorSet(int count, const std::array<std::array<float, 12>, crystal::MAX_OPERATORS>& ops) {
    std::set<std::string> out;
    for (int i = 0; i < count; ++i) {
        std::string text;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) text += std::to_string(std::lround(ops[size_t(i)][size_t(4 * r + c)])) + " ";
        for (int r = 0; r < 3; ++r)
            text += std::to_string((std::lround(ops[size_t(i)][size_t(4 * r + 3)] * 24.0f) % 24 + 24) % 24) +
                    (r < 2 ? " " : "");
        out.insert(text);
    }
    return out;
}

RunInput ReadRunInput(Scene& s) {
    engine::ZeroEngineData();
    EXPECT_GE(LoadProjectRecords(s.WorkingCopy().string()), 1);
    engine::EngineFiles& files = engine::engineFiles();
    const fs::path listing = s.w.root / "input.out";   // beside the folder, not in it
    OpenFileOnFreeUnit(files.listFileSlot, listing.string(), "unknown");
    files.listFileName = listing.string();
    engine::InputStageHooks& hooks = engine::inputStageHooks();
    hooks.readMeasuredPattern = [](int&) {};
    int refine = 0;
    RunInput in;
    engine::ReadEngineInput(refine, in.error);
    hooks = engine::DefaultInputStageHooks();
    CloseSlot(files.listFileSlot);
    files.listFileSlot = 0;
    FreeProjectRecords();
    in.listing = ReadLines(listing);
    in.symbol = std::string(TrimRight(engine::phaseStructure().spaceGroupSymbol[0]));
    in.laue = engine::phaseStructure().laueClass[0];
    const engine::SymmetryData& sym = engine::symmetryData();
    in.operatorCount = sym.operatorCount[0];
    in.operators = OperatorSet(sym.operatorCount[0], sym.operators[0]);
    return in;
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Upper(std::string text) {
    UpperCaseText(text);
    return text;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream ss(text);
    for (std::string part; std::getline(ss, part, separator);) parts.push_back(part);
    return parts;
}

}  // namespace

// A table of compact and part-spaced symbols, one or more for each crystal
// system, with full symbols, subscripts and e-glide names: the run reads the
// Laue class and operators of the group gemmi names, lists every operator
// without a box, and the listing says how the record was read; the phase
// editor's untouched OK keeps the symbol as typed (upper-cased) and writes
// the site orders of that group; the CIF names the group by a name gemmi
// reads as that group and, in _space_group_name_H-M_alt, as gemmi reads that
// setting; Tables shows the symbol read.
TEST(SpaceGroupRecords, CompactSymbolsReadAsTheGroupTheyNameByEveryReader) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : ReadLines(fs::path(KORVANE_SOURCE_DIR) / "tests/reference/space_group_records.txt"))
        if (!line.empty() && line[0] != '#') rows.push_back(Split(line, '|'));
    ASSERT_EQ(rows.size(), 33u);
    const fs::path cifs = MakeScratchDirectory("korvane-spgr-cifs-");
    std::map<std::string, std::string> hallOfCif;   // CIF file -> the Hall symbol of its row
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto& row = rows[k];
        const std::string typed = row[0];
        SCOPED_TRACE("SPGR " + typed + " (" + row[1] + ")");
        std::string cell;
        for (const std::string& v : Split(row[2], ' ')) cell += v + "  ";
        const std::vector<std::string> project = Typed({Rec("SPGR", typed), Rec("CELL", cell)});
        const std::vector<std::string> orders = Split(row[6], ' ');
        std::set<std::string> reference;
        for (const std::string& op : Split(row[7], ';')) reference.insert(op);
        std::string runSymbol;
        {
            Scene s(project);
            const RunInput in = ReadRunInput(s);
            runSymbol = in.symbol;
            EXPECT_EQ(in.error, 0);
            EXPECT_EQ(in.laue, std::stoi(row[5]));
            EXPECT_EQ(in.operators, reference);
            EXPECT_TRUE(std::any_of(in.listing.begin(), in.listing.end(), [&](const std::string& l) {
                return l.rfind(" SPGR " + typed + " is read as ", 0) == 0;
            })) << "no line says how SPGR was read";
            EXPECT_FALSE(Holds(in.listing, "  ''")) << "an operator without its text";
            EXPECT_EQ(s.FirstBox(), "");
        }
        {
            Scene s(project);
            s.w.kit->ScriptDialog(DIALOG_PHASE).Press(kit::DIALOG_OK);
            s.Menu(MENU_PHASE_1);
            EXPECT_EQ(s.FirstBox(), "");
            EXPECT_EQ(NthRecord(s.WorkingCopy(), "SPGR", 0), Rec("SPGR", Upper(typed)));
            for (size_t a = 0; a < 2; ++a) {
                AtomRecord atom;
                ASSERT_TRUE(ParseAtomRecord(HandedOutRecord(NthRecord(s.WorkingCopy(), "XYZ ", a)), atom));
                EXPECT_EQ(std::to_string(atom.flags[0]), orders[a]) << "atom " << a + 1;
            }
        }
        {
            Scene s(project);
            s.Menu(MENU_CIF);
            const fs::path cif = s.here / "%example.cif";
            ASSERT_TRUE(fs::exists(cif)) << s.FirstBox();
            EXPECT_EQ(CifItem(cif, "_symmetry_space_group_name_H-M"), row[8]);
            const fs::path kept = cifs / ("row" + std::to_string(k) + ".cif");
            fs::copy_file(cif, kept);
            hallOfCif[kept.string()] = row[4];
        }
        {   // the symbol the run used, with an origin choice typed
            Scene s(project);
            s.Menu(MENU_TABLES);
            const size_t colon = typed.find(':');
            const std::string origin = colon != std::string::npos && typed.substr(colon) == ":2" ? " :2" : "";
            EXPECT_EQ(LineAfter(s.here / "%example.tab", " Space group   :    "), runSymbol + origin);
        }
    }
    // gemmi reads each CIF's _space_group_name_H-M_alt as the row's setting,
    // and its H-M name as the row's group.
    std::vector<std::string> arguments;
    for (const auto& [file, hall] : hallOfCif) arguments.push_back(file);
    const ScriptRun run = RunReferenceScript("check_space_group_names.py", arguments);
    ASSERT_EQ(run.status, 0) << run.output;
    int checked = 0;
    std::set<std::string> seen;
    for (const std::string& line : Split(run.output, '\n')) {   // the first phase block of each file
        const std::vector<std::string> f = Split(line, '|');
        if (f.size() != 4 || !hallOfCif.contains(f[0]) || !seen.insert(f[0]).second) continue;
        ++checked;
        EXPECT_EQ(f[2], hallOfCif[f[0]]) << line;
        EXPECT_NE(f[3], "none") << line;
    }
    EXPECT_EQ(checked, int(rows.size())) << run.output;
    std::error_code ec;
    fs::remove_all(cifs, ec);
}

// The example with its symbols typed compact, F-43m and P63/mmc, refines
// as the example does: the run's working copy holds the very values, its
// RVAL the very agreement, the symbols aside; Distances lists the very
// distances, and the Fourier calculation writes the very map.
TEST(SpaceGroupRecords, TheExampleTypedCompactRefinesAsTheExample) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    struct Outputs {
        std::vector<std::string> records, distances;
        std::string map;
    };
    auto refined = [](const std::string& first, const std::string& second) {
        std::vector<std::string> lines;
        for (const std::string& line : ReadLines(Refined().dir / PROJECT))
            lines.push_back(line == Rec("SPGR", "F -4 3 M")     ? Rec("SPGR", first)
                            : line == Rec("SPGR", "P 63/M M C") ? Rec("SPGR", second)
                                                                 : line);
        Scene s(lines);
        Outputs out;
        s.Menu(MENU_RUN);
        EXPECT_EQ(s.FirstBox(), "");
        EXPECT_NE(s.Changed().find("%example.par"), std::string::npos) << "no run: " << s.Changed();
        for (const std::string& line : ReadLines(s.WorkingCopy()))
            if (RecordKey(line) != "SPGR") out.records.push_back(std::string(TrimRight(line)));
        s.Menu(MENU_DISTANCES);
        for (const std::string& line : ReadLines(s.here / "%example.dis"))
            if (line.find("Space group symbol") == std::string::npos) out.distances.push_back(line);
        s.Menu(MENU_FOURIER);
        out.map = ReadText(s.here / "%example.plo");
        EXPECT_EQ(s.FirstBox(), "");
        return out;
    };
    const Outputs typed = refined("F-43m", "P63/mmc"), spaced = refined("F -4 3 M", "P 63/M M C");
    EXPECT_NE(std::find_if(spaced.records.begin(), spaced.records.end(),
                           [](const std::string& l) { return RecordKey(l) == "RVAL"; }),
              spaced.records.end());
    EXPECT_EQ(typed.records, spaced.records);
    EXPECT_GT(spaced.distances.size(), 20u);
    EXPECT_EQ(typed.distances, spaced.distances);
    EXPECT_FALSE(spaced.map.empty());
    EXPECT_EQ(typed.map, spaced.map);
}

// Words after a symbol, origin and axes marks, and the forms that must read
// as they always have, through every reader that shows the symbol: the run
// (its symbol, Laue class and operator count, worked out by hand), the
// phase editor's untouched OK (the record as typed, its symbol upper-cased,
// its note as typed), the CIF's H-M name (the symbol as typed without its
// note or blanks) and Tables (the symbol read).
TEST(SpaceGroupRecords, NotesMarksAndMustStayFormsReadAlikeEverywhere) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::string cubic = "4.3596    4.3596    4.3596    90.0      90.0      90.0";
    const std::string monoclinic = "5.1       6.2       7.3       90.0      101.5     90.0";
    const std::string hexagonal = "4.76      4.76      12.99     90.0      90.0      120.0";
    const std::string rhombohedral = "5.0       5.0       5.0       80.0      80.0      80.0";
    const std::string triclinic = "5.1       6.2       7.3       80.0      100.0     95.0";
    struct Case {
        const char* typed;
        const std::string& cell;
        const char* symbol;   // the run's
        int laue;
        int operators;
        const char* cif;      // the H-M name
        const char* table;
        const char* written = nullptr;   // by an untouched OK, when not the typed record upper-cased
    } cases[] = {
        {"F -4 3 M  cubic SiC", cubic, "F -4 3 M", 14, 96, "F-43M", "F -4 3 M", "F -4 3 M  cubic SiC"},
        {"F -4 3 M # cubic", cubic, "F -4 3 M", 14, 96, "F-43M", "F -4 3 M", "F -4 3 M # cubic"},
        {"P 21/C  monoclinic", monoclinic, "P 21/C", 2, 4, "P21/C", "P 21/C", "P 21/C  monoclinic"},
        {"Fd-3m:2", cubic, "F D 3 M", 14, 192, "Fd-3m:2", "F D 3 M :2"},
        {"R-3m:H", hexagonal, "R -3 M", 9, 36, "R-3m:H", "R -3 M"},
        {"R-3m:R", rhombohedral, "R -3 M R", 7, 12, "R-3m:R", "R -3 M R"},
        // must stay: the example's own, and symbols outside the table
        {"F -4 3 M", cubic, "F -4 3 M", 14, 96, "F-43M", "F -4 3 M"},
        {"C -1", triclinic, "C -1", 1, 4, "C-1", "C -1"},
        {"I -1", triclinic, "I -1", 1, 4, "I-1", "I -1"},
        {"F 2/M", monoclinic, "F 2/M", 2, 16, "F2/M", "F 2/M"},
        {"R -3 M R", rhombohedral, "R -3 M R", 7, 12, "R-3MR", "R -3 M R"},
        {"R -3 M R  rhombohedral", rhombohedral, "R -3 M R", 7, 12, "R-3MR", "R -3 M R", "R -3 M R  rhombohedral"},
        {"R -3 M H  hexagonal axes", hexagonal, "R -3 M H", 9, 36, "R-3MH", "R -3 M H", "R -3 M H  hexagonal axes"},
        {"F M 3 M  Ce", cubic, "F M 3 M", 14, 192, "FM3M", "F M 3 M", "F M 3 M  Ce"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("SPGR ") + c.typed);
        const std::vector<std::string> project = Typed({Rec("SPGR", c.typed), Rec("CELL", c.cell)});
        {
            Scene s(project);
            const RunInput in = ReadRunInput(s);
            EXPECT_EQ(in.error, 0);
            EXPECT_EQ(in.symbol, c.symbol);
            EXPECT_EQ(in.laue, c.laue);
            EXPECT_EQ(in.operatorCount, c.operators);
        }
        {
            Scene s(project);
            s.w.kit->ScriptDialog(DIALOG_PHASE).Press(kit::DIALOG_OK);
            s.Menu(MENU_PHASE_1);
            EXPECT_EQ(s.FirstBox(), "");
            EXPECT_EQ(NthRecord(s.WorkingCopy(), "SPGR", 0), Rec("SPGR", c.written ? c.written : Upper(c.typed)));
        }
        {
            Scene s(project);
            s.Menu(MENU_CIF);
            EXPECT_EQ(CifItem(s.here / "%example.cif", "_symmetry_space_group_name_H-M"), c.cif);
        }
        {
            Scene s(project);
            s.Menu(MENU_TABLES);
            EXPECT_EQ(LineAfter(s.here / "%example.tab", " Space group   :    "), c.table);
        }
    }
}

// What no reader takes - a symbol that reads as no group, a mark the program
// does not read, a word that may be meant as the axes mark - is refused by
// the run (as the interpreter always refused a symbol it rejects, or naming
// SPGR), by the CIF export, Tables, Distances and the Fourier calculation
// naming SPGR, each writing nothing; the phase editor resets a symbol of no
// group to P 1 after its box, as ever, and refuses the others naming SPGR;
// Add phase from another project refuses them all.
TEST(SpaceGroupRecords, WhatNoReaderTakesIsRefusedByEveryOne) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    struct Case {
        const char* typed;
        bool noGroup;         // reads as no group: the editor's reset
        bool rejected;        // the interpreter's own lines
        const char* why;
    } cases[] = {
        {"Q 9 9", true, true, "the symbol reads as no space group"},
        {"Pnmx", true, true, "the symbol reads as no space group"},
        {"P 21/C  MN", true, false, "its parts cannot be told apart: type the symbol with a blank between its parts"},
        {"R -3 M  rhombohedral", false, false,
         "the word after a rhombohedral symbol may be meant as its axes mark: type R (rhombohedral axes) or H "
         "(hexagonal axes) after the symbol, and a note after \"!\""},
        {"Fd-3m:1", false, false, "the program builds F D 3 M at origin choice 2 only, not 1"},
        {"F D 3 M :1", false, false, "the program builds F D 3 M at origin choice 2 only, not 1"},
        // a glide along the unique axis; a centre the interpreter puts off the origin
        {"P 1 21/b 1", true, false,
         "its glide lies along its unique axis: the symbol names no space group of that axis"},
        {"P -3 2/n 1", true, false,
         "the interpreter reads a centre of symmetry off the origin in it, which the program does not build"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("SPGR ") + c.typed);
        const std::vector<std::string> project = Typed({Rec("SPGR", c.typed)});
        const std::string box = "Error reading SPGR record: " + std::string(c.why);
        {
            Scene s(project);
            const RunInput in = ReadRunInput(s);
            EXPECT_EQ(in.error, 1);
            if (c.rejected) {
                EXPECT_TRUE(Holds(in.listing, "       ERRORS OF SOME SORT WERE DETECTED."));
            } else if (std::string(c.typed) != "P 21/C  MN") {
                EXPECT_EQ(in.listing.back(), " Error reading SPGR record: " + std::string(c.typed) + ": " + c.why);
            }
            EXPECT_FALSE(Holds(in.listing, "Symmetry operators:"));
            EXPECT_EQ(s.FirstBox(), "");
        }
        for (int menu : {MENU_CIF, MENU_TABLES, MENU_DISTANCES, MENU_FOURIER}) {
            SCOPED_TRACE("menu " + std::to_string(menu));
            Scene s(project);
            s.Menu(menu);
            EXPECT_EQ(s.FirstBox(), box);
            EXPECT_EQ(s.Changed(), "");
        }
        {
            Scene s(project);
            s.w.kit->ScriptDialog(DIALOG_PHASE).Press(kit::DIALOG_OK);
            s.Menu(MENU_PHASE_1);
            if (c.noGroup) {   // as ever: the box, and the OK writes P 1
                EXPECT_EQ(s.FirstBox(), "Reset to P 1");
                EXPECT_EQ(NthRecord(s.WorkingCopy(), "SPGR", 0), Rec("SPGR", "P 1"));
            } else {
                EXPECT_EQ(s.FirstBox(), box);
                EXPECT_EQ(s.Changed(), "");
            }
        }
        {   // Add phase from another project whose first phase holds it
            Scene s(Typed({}));
            WriteLines(s.here / "other.rec", project);
            s.before = FilesIn(s.here);
            uiRequest().addPhaseSource = 2;
            uiRequest().addPhaseSourceFile = (s.here / "other.rec").string();
            s.w.kit->ScriptDialog(DIALOG_ADD_PHASE).Press(kit::DIALOG_OK);
            s.Menu(MENU_ADD_PHASE);
            EXPECT_EQ(s.FirstBox(), box);
            EXPECT_EQ(s.Changed(), "");
        }
    }
}

// A second phase title, symbol or cell record typed inside phase 1: the run,
// the CIF export, Tables, Distances, the Fourier calculation and Peak widths
// refuse the project, naming both counts, and write nothing.
TEST(SpaceGroupRecords, ASecondPhaseRecordInsideAPhaseIsRefusedByEveryReader) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::pair<std::string, std::string> seconds[] = {
        {"PHTI", Rec("PHTI", "beta-SiC")},
        {"SPGR", Rec("SPGR", "F M 3 M")},
        {"CELL", Rec("CELL", "4.36      4.36      4.36      90.0      90.0      90.0")},
    };
    const std::string counts = "JOBT declares 2 phases but the project holds the records of 3: ";
    for (const auto& second : seconds) {
        SCOPED_TRACE("a second " + second.first);
        const std::vector<std::string> project = Typed({}, {second});
        ASSERT_EQ(std::count_if(project.begin(), project.end(),
                                [&](const std::string& l) { return RecordKey(l) == second.first; }),
                  3);
        const std::pair<int, const char*> readers[] = {
            {MENU_RUN, "a run would drop those of the phases it does not read"},
            {MENU_CIF, "no reader can tell which phase they belong to; no CIF is written"},
            {MENU_TABLES, "no reader can tell which phase they belong to; no table is written"},
            {MENU_DISTANCES, "no reader can tell which phase they belong to; no distances are listed"},
            {MENU_FOURIER, "no reader can tell which phase they belong to; no map is written"},
            {MENU_PEAK_WIDTHS, "no reader can tell which phase they belong to; no plot is drawn"},
        };
        for (const auto& [menu, consequence] : readers) {
            SCOPED_TRACE("menu " + std::to_string(menu));
            Scene s(project);
            s.Menu(menu);
            EXPECT_EQ(s.FirstBox(), counts + consequence);
            EXPECT_EQ(s.Changed(), "");
        }
    }
}

}  // namespace korvane::test
