// A table of untouched OKs: every editor and phase command (the phase editor
// of each phase and its atom and restraint dialogs, Files, Controls and its
// regions, atom types and calibration dialogs, Globals, Add phase, Delete
// phase, Add atoms), closed with OK or a run button without a change, over
// projects of every lattice and axes, format code, optional record, note,
// background kind and weighting: every value the run read from the project
// before, it reads alike after (tests/app/run_reading.hpp). Beside it: the
// next run's listing lines of widths, background and weighting; symbols the
// run refuses, refused at the OK; SPGR notes; the outputs of a project
// without PHMW; a new project whose walk is cancelled.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "app/new_project.hpp"
#include "editors/project_editors.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/run_driver.hpp"
#include "fourier/fourier_atoms.hpp"
#include "output/cif_export.hpp"
#include "output/tables.hpp"
#include "phases/phase_commands.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/run_reading.hpp"
#include "tests/app/workspace.hpp"
#include "tests/phases/exported_atoms.hpp"

namespace korvane::test {
namespace {
namespace fs = std::filesystem;

// ---- the projects ----

const std::string STSZ = Rec("STSZ", "0.05      150.0");
const std::string FIRST_HWTH = "HWTH      0.0       0.0       0.5", SECOND_HWTH = "HWTH      0.0       0.0       0.02";

// The example with lines replaced: the first of the example's lines
// beginning with each prefix (a line put in by an earlier replacement is
// none of them) gives way to the lines given with it (none: it is left out).
using Replacements = std::vector<std::pair<std::string, std::vector<std::string>>>;

std::vector<std::string> ExampleWith(const Replacements& replacements) {
    std::vector<std::pair<std::string, bool>> lines;   // each with whether it is the example's own
    for (const std::string& line : ExampleLines()) lines.emplace_back(line, true);
    for (const auto& [prefix, with] : replacements) {
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [&](const auto& l) { return l.second && l.first.rfind(prefix, 0) == 0; });
        if (at == lines.end()) {
            ADD_FAILURE() << "the example has no line " << prefix;
            continue;
        }
        const auto next = lines.erase(at);
        std::vector<std::pair<std::string, bool>> put;
        for (const std::string& line : with) put.emplace_back(line, false);
        lines.insert(next, put.begin(), put.end());
    }
    std::vector<std::string> text;
    for (const auto& [line, own] : lines) text.push_back(line);
    return text;
}

// The example's job record with its profile function, background kind and
// weighting (JOBT items 2, 4 and 7).
std::string Jobt(int profile, int background, int weighting) {
    char data[64];
    std::snprintf(data, sizeof data, "%5d%5d%5d%5d%5d%5d%5d%5d", 0, profile, 2, background, 0, 0, weighting, 1);
    return Rec("JOBT", data);
}

// The site-symmetry count of each atom of the phases below, by symbol and
// cell, as gemmi gives it (tests/reference/make_untouched_ok_sites.py): the
// first integer of its XYZ record, as the phase editor works it out.
struct Site {
    std::string xyz;
    int count;
};

// A cell's six numbers as the sites' file writes them ("5.1 5.1 5.1 80 80 80").
std::string CellNumbers(const std::string& cell) {
    std::istringstream in(cell);
    std::string numbers;
    for (double v; in >> v;) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        numbers += (numbers.empty() ? "" : " ") + std::string(text);
    }
    return numbers;
}

const std::vector<Site>& Sites(const std::string& symbol, const std::string& cell) {
    static std::map<std::string, std::vector<Site>> sites;
    if (sites.empty())
        for (const std::string& line : ReadLines(fs::path(KORVANE_TEST_DATA) / "data/untouched_ok_sites.txt")) {
            std::vector<std::string> fields;
            for (size_t from = 0, bar; from <= line.size(); from = bar + 3) {
                bar = line.find(" | ", from);
                if (bar == std::string::npos) bar = line.size();
                fields.push_back(line.substr(from, bar - from));
            }
            if (fields.size() == 4) sites[fields[0] + " | " + fields[1]].push_back({fields[2], std::stoi(fields[3])});
        }
    return sites.at(symbol + " | " + CellNumbers(cell));
}

// An atom record: label, type, position, occupancy 1, B and its site count.
std::string Atom(const std::string& label, int type, const Site& site, const char* b) {
    char data[80];
    std::snprintf(data, sizeof data, "%-8s%3d %s 1.0 %s %4d  0  0  0", label.c_str(), type, site.xyz.c_str(), b,
                  site.count);
    return Rec("XYZ", data);
}

const std::string EXAMPLE_CELL = "4.3596    4.3596    4.3596    90.0      90.0      90.0";
const std::string RHOMBOHEDRAL_AXES = "5.1       5.1       5.1       80.0      80.0      80.0";
const std::string HEXAGONAL_AXES = "4.38      4.38      30.5      90.0      90.0      120.0";

// The first phase (3C-SiC) under symbol with its cell, and its two atoms
// where the sites of that symbol put them.
std::vector<std::string> FirstPhaseAs(const std::string& symbol, const std::string& cell,
                                      const std::vector<std::string>& more = {}) {
    const std::vector<Site>& sites = Sites(symbol, cell.empty() ? EXAMPLE_CELL : cell);
    Replacements r = {{"SPGR      F -4 3 M", {Rec("SPGR", symbol)}},
                      {"XYZ       Si", {Atom("Si", 14, sites.at(0), "0.5")}},
                      {"XYZ       C ", {Atom("C", 6, sites.at(1), "0.5")}}};
    if (!cell.empty()) r.push_back({"CELL      4.3596", {Rec("CELL", cell)}});
    if (!more.empty()) r.push_back({FIRST_HWTH, more});
    return ExampleWith(r);
}


// A stacking-fault probability and a size in one phase at a profile
// function; the other phase holds STSZ of zeros (the run gives the n-th
// STSZ record to the n-th phase).
std::vector<std::string> StrainIn(int phase, int profile) {
    const std::string none = Rec("STSZ", "0.0       0.0");
    return ExampleWith({{"JOBT", {Jobt(profile, -1, 1)}},
                        {FIRST_HWTH, {FIRST_HWTH, phase == 1 ? STSZ : none}},
                        {SECOND_HWTH, {SECOND_HWTH, phase == 2 ? STSZ : none}}});
}

// A row: a project's lines, made when the row is played.
struct Project {
    std::string name;
    std::function<std::vector<std::string>()> lines;
    bool runs = true;           // it runs on the example's pattern (run buttons are pressed)
    bool calibration = false;   // its calibration dialog opens (a polynomial)
};

std::vector<std::string> WithJobt(int profile, int background, int weighting) {
    return ExampleWith({{"JOBT", {Jobt(profile, background, weighting)}}});
}

std::vector<std::string> WithFormat(int code, const char* pattern) {
    return ExampleWith({{"PWDT", {Rec("FRMT", "    " + std::to_string(code)), Rec("PWDT", pattern)}}});
}

const std::vector<Project>& Projects() {
    static const std::vector<Project> projects = [] {
        std::vector<Project> rows = {
            {"the example", ExampleLines},
            {"R 3 R", [] { return FirstPhaseAs("R 3 R", RHOMBOHEDRAL_AXES); }},
            {"R -3 M", [] { return FirstPhaseAs("R -3 M", HEXAGONAL_AXES); }},
            {"R -3 M H", [] { return FirstPhaseAs("R -3 M H", HEXAGONAL_AXES); }},
            {"R-3m:H", [] { return FirstPhaseAs("R-3m:H", HEXAGONAL_AXES); }},
            {"PHMW as a run writes it",
             [] {
                 return ExampleWith(
                     {{"SCAL      0.01", {Rec("SCAL", "0.01"), Rec("PHMW", "   96   160.388   145.758    80.000")}},
                      {"SCAL      0.01", {Rec("SCAL", "0.01"), Rec("PHMW", "   24   130.760   398.135    60.000")}}});
             }},
            {"background kind -1 (Chebyshev)", [] { return WithJobt(1, -1, 1); }},
            {"background kind 0 (power series)", [] { return WithJobt(1, 0, 1); }},
            {"weighting 0", [] { return WithJobt(1, -1, 0); }},
            {"weighting 1", [] { return WithJobt(1, -1, 1); }},
            {"weighting 2 (no weights file)", [] { return WithJobt(1, -1, 2); }, false},
            {"STSZ on F M 3 M", [] { return FirstPhaseAs("F M 3 M", "", {FIRST_HWTH, STSZ}); }},
            {"a polynomial calibration",
             [] {
                 return ExampleWith(
                     {{"RELX", {Rec("RELX", "   20  0.05 1.0  1.0  1.0  1.0     20.0      0.02     100.0"),
                                Rec("ICLT", "    1"),
                                Rec("POLY", "  0.199800E+02  0.200000E-01  0.000000E+00  0.000000E+00  0.000000E+00"),
                                Rec("POLY", "  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00")}}});
             },
             true, true},
        };
        // Each format code of the Files dialog's buttons (the example's
        // pattern is read as gdf only).
        for (int code = 1; code <= 8; ++code)
            rows.push_back({"FRMT " + std::to_string(code), [code] { return WithFormat(code, "data/SiC_Zn.gdf"); },
                            code == 1});

        // Phases on rhombohedral axes, a format the dialog has no button
        // for, background kinds and a weighting it has none for, strain on
        // groups other than F M 3 M, a phase without HWTH.
        for (const char* symbol : {"R -3 M R", "R 3 2 R", "R 3 M R", "R 3 C R", "R -3 C R", "R-3m:R", "R 3 m :R"})
            rows.push_back({symbol, [symbol] { return FirstPhaseAs(symbol, RHOMBOHEDRAL_AXES); }});
        rows.push_back({"FRMT 9 (epf)", [] { return WithFormat(9, "data/SiC_Zn.epf"); }, false});
        for (int kind : {1, 2, -2})
            rows.push_back({"background kind " + std::to_string(kind), [kind] { return WithJobt(1, kind, 1); }});
        rows.push_back({"weighting 3", [] { return WithJobt(1, -1, 3); }});
        for (int profile : {1, 4, 7}) {
            const std::string at = ", profile " + std::to_string(profile);
            rows.push_back({"STSZ on F -4 3 M" + at, [profile] { return StrainIn(1, profile); }});
            rows.push_back({"STSZ on P 63/M M C" + at, [profile] { return StrainIn(2, profile); }});
        }
        rows.push_back({"STSZ on P 1", [] {
                             const Site& zinc = Sites("P 1", "2.665 2.665 4.947 90 90 120").at(0);
                             return ExampleWith({{"SPGR      P 63/M M C", {Rec("SPGR", "P 1")}},
                                                 {"XYZ       Zn", {Atom("Zn", 30, zinc, "0.8")}},
                                                 {FIRST_HWTH, {FIRST_HWTH, Rec("STSZ", "0.0       0.0")}},
                                                 {SECOND_HWTH, {SECOND_HWTH, STSZ}}});
                         }});
        rows.push_back({"no HWTH in the second phase", [] { return ExampleWith({{SECOND_HWTH, {}}}); }});
        rows.push_back({"no HWTH in the second phase, profile 6", [] {
                             const std::string both =
                                 Rec("PKSH", "0.5       0.0       0.0       0.5       0.0       0.0");
                             return ExampleWith({{"JOBT", {Jobt(6, -1, 1)}},
                                                 {SECOND_HWTH, {}},
                                                 {"PKSH      0.5       0.0       0.0", {both}},
                                                 {"PKSH      0.5       0.0       0.0", {both}}});
                         }});
        return rows;
    }();
    return projects;
}

// ---- the commands ----

struct Command {
    const char* name;
    std::function<void(ProjectScene&)> give;
    ReadingScope scope = {};
    bool runs = false;          // a run button: Update and run, so the project file is read after
    bool calibration = false;   // opens the calibration dialog, which only a polynomial calibration has
    const char* question = nullptr;   // the box it asks (answered Yes)
};

void EditPhaseNumber(int p) {
    uiRequest().editPhaseNumber = p;
    EditPhase();
}

void Press(ProjectScene& s, int dialog, int button) { s.kit->ScriptDialog(dialog).Press(button); }

// A command that opens an editor (open) and closes its dialog with a button.
std::function<void(ProjectScene&)> Closing(int dialog, int button, std::function<void()> open) {
    return [=](ProjectScene& s) {
        Press(s, dialog, button);
        open();
    };
}
void EditPhase1() { EditPhaseNumber(1); }
void EditPhase2() { EditPhaseNumber(2); }

constexpr int DIALOG_FILES = 101, DIALOG_CONTROLS = 104, DIALOG_REGIONS = 105, DIALOG_ATOM_TYPES = 108,
              DIALOG_CALIBRATION = 110, DIALOG_GLOBALS = 112, DIALOG_PHASE = 113, DIALOG_ATOM = 114,
              DIALOG_RESTRAINTS = 120;
constexpr int OK = 1, REFINE = 1036;

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"phase 1, OK", Closing(DIALOG_PHASE, OK, EditPhase1)},
        {"phase 2, OK", Closing(DIALOG_PHASE, OK, EditPhase2)},
        {"phase 1, Refine", Closing(DIALOG_PHASE, REFINE, EditPhase1), {}, true},
        {"phase 1, an atom's dialog OK",
         [](ProjectScene& s) {
             s.kit->ScriptDialog(DIALOG_PHASE).SelectRow(1292, 2).Press(1306).Press(OK);
             Press(s, DIALOG_ATOM, OK);
             EditPhaseNumber(1);
         }},
        {"phase 2, restraints OK",
         [](ProjectScene& s) {
             s.kit->ScriptDialog(DIALOG_PHASE).Press(1310).Press(OK);
             Press(s, DIALOG_RESTRAINTS, OK);
             EditPhaseNumber(2);
         }},
        {"Files, OK", Closing(DIALOG_FILES, OK, EditFiles)},
        {"Files, Refine", Closing(DIALOG_FILES, REFINE, EditFiles), {}, true},
        {"Controls, OK", Closing(DIALOG_CONTROLS, OK, EditControls)},
        {"Controls, Refine", Closing(DIALOG_CONTROLS, REFINE, EditControls), {}, true},
        {"Controls, regions OK",
         [](ProjectScene& s) {
             s.kit->ScriptDialog(DIALOG_CONTROLS).Press(1096).Press(OK);
             Press(s, DIALOG_REGIONS, OK);
             EditControls();
         }},
        {"Controls, atom types OK",
         [](ProjectScene& s) {
             s.kit->ScriptDialog(DIALOG_CONTROLS).Press(1092).Press(OK);
             Press(s, DIALOG_ATOM_TYPES, OK);
             EditControls();
         }},
        {"Controls, calibration OK",
         [](ProjectScene& s) {
             s.kit->ScriptDialog(DIALOG_CONTROLS).Press(1114).Press(OK);
             Press(s, DIALOG_CALIBRATION, OK);
             EditControls();
         },
         {}, false, true},
        {"Globals, OK", Closing(DIALOG_GLOBALS, OK, EditGlobals)},
        {"Globals, Refine", Closing(DIALOG_GLOBALS, REFINE, EditGlobals), {}, true},
        {"Add phase from defaults, OK",
         [](ProjectScene& s) {
             uiRequest().addPhaseSource = 1;
             Press(s, DIALOG_ADD_PHASE, OK);
             Press(s, DIALOG_PHASE, OK);
             AddPhase();
         },
         {{}, 0, true}},
        {"Delete phase 1",
         [](ProjectScene&) {
             uiRequest().deletePhaseNumber = 1;
             DeletePhase();
         },
         {{}, 1}, false, false, "Delete phase 1 ("},
        {"Delete phase 2",
         [](ProjectScene&) {
             uiRequest().deletePhaseNumber = 2;
             DeletePhase();
         },
         {{}, 2}, false, false, "Delete phase 2 ("},
        {"Add atoms",
         [](ProjectScene& s) {
             WriteLines(s.dir / "%p.prm", {"XYZ       P 87     1   0.10000   0.20000   0.30000   0.10000   1.00000"});
             Press(s, DIALOG_FOURIER_PEAKS, OK);
             AddFourierAtoms();
         },
         {{}, 0, false, true}},
    };
    return commands;
}

// What went wrong with one command on one project ("" when nothing).
std::string Play(const Project& project, const Command& command) {
    ProjectScene scene(project.lines());
    const RunReading before = ReadAsTheRun(scene.Project());
    command.give(scene);
    std::string fault;
    for (const std::string& e : scene.kit->dialogErrors) fault += "dialog: " + e + "\n";
    if (!scene.kit->dialogScripts.empty()) fault += "a dialog scripted did not open, or stayed open\n";
    for (size_t i = 0; i < scene.kit->boxes.size(); ++i) {
        const std::string& text = scene.kit->boxes[i].text;
        if (!(i == 0 && command.question && text.rfind(command.question, 0) == 0)) fault += "box: " + text + "\n";
    }
    const RunReading after = ReadAsTheRun(command.runs ? scene.Project() : scene.WorkingCopy());
    return fault + ReadingChanges(before, after, command.scope);
}

class UntouchedOk : public ::testing::TestWithParam<size_t> {};

TEST_P(UntouchedOk, EveryCommandKeepsEveryValueTheRunReads) {
    const Project project = Projects().at(GetParam());
    const bool pattern = fs::exists(EXAMPLES / EXAMPLE_PATTERN);
    for (const Command& command : Commands()) {
        if ((command.calibration && !project.calibration) || (command.runs && !(project.runs && pattern))) continue;
        EXPECT_EQ(Play(project, command), "") << project.name << ", " << command.name;
    }
}

// A row's name as a test's: letters and digits, the rest '_'.
std::string TestName(const std::string& row) {
    std::string name;
    for (char c : row) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}
std::string RowName(const ::testing::TestParamInfo<size_t>& info) { return TestName(Projects().at(info.param).name); }

INSTANTIATE_TEST_SUITE_P(UntouchedOkTable, UntouchedOk, ::testing::Range(size_t(0), Projects().size()), RowName);

// ---- the next run's listing ----

const Project& ProjectNamed(const std::string& name) {
    for (const Project& p : Projects())
        if (p.name == name) return p;
    throw std::out_of_range("no project " + name);
}
const Command& CommandNamed(const std::string& name) {
    for (const Command& c : Commands())
        if (c.name == name) return c;
    throw std::out_of_range("no command " + name);
}

// The listing of a run of the project file, its date fixed; the working
// copy (which the run rewrites with its result) is put back as it was. The
// line of a damping of 1, which the run lists only when a DAMP record gives
// it and the Controls editor adds, is left out.
std::vector<std::string> Listing(const ProjectScene& scene) {
    const std::string working = ReadText(scene.WorkingCopy());
    engine::RunEngine(0, scene.Project().string());
    WriteText(scene.WorkingCopy(), working);
    std::vector<std::string> lines = ReadLines(scene.dir / "%p.out");
    std::erase(lines, " DIAGONAL DAMPING                         =     1.0000");
    return lines;
}

// The lines of a listing that give a phase's widths, strain and size, with
// the phase each belongs to.
std::vector<std::string> WidthLines(const std::vector<std::string>& listing) {
    std::vector<std::string> lines;
    std::string phase;
    for (const std::string& line : listing) {
        if (line.rfind(" #### PHASE", 0) == 0) phase = std::string(TrimBlanks(line.substr(15)));
        for (const char* kind : {" HALF-WIDTH PARAMETERS", "  LEFT SIDE HALF-WIDTH", " RIGHT SIDE HALF-WIDTH",
                                 " STRAIN AND SIZE PARAMETERS"})
            if (line.rfind(kind, 0) == 0) lines.push_back(phase + ":" + line);
    }
    return lines;
}

// The first line where two listings differ, "" when none does.
std::string FirstDifference(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    for (size_t n = 0; n < std::max(before.size(), after.size()); ++n) {
        const std::string a = n < before.size() ? before[n] : "(none)", b = n < after.size() ? after[n] : "(none)";
        if (a != b) return "line " + std::to_string(n + 1) + ": '" + a + "' -> '" + b + "'";
    }
    return "";
}

// Projects whose background kind, weighting, strain or widths the dialogs
// show in part, each a row through the commands that write those records
// back: the run after the OK and Update lists every line as the run before
// did (its background refined or fixed, its weights, its strain and size, its
// half-widths, its cycles and its end); after Delete phase, the kept phase's
// widths, strain and size.
struct ListingRow {
    std::string project;
    std::vector<std::string> commands;
};

const std::vector<ListingRow>& ListingRows() {
    static const std::vector<ListingRow> rows = [] {
        const std::vector<std::string> controls = {"Controls, OK", "Controls, regions OK", "Controls, atom types OK"};
        const std::vector<std::string> phases = {"phase 1, OK", "phase 2, OK"};
        std::vector<ListingRow> r;
        for (const char* kind : {"-1 (Chebyshev)", "0 (power series)", "1", "2", "-2"})
            r.push_back({"background kind " + std::string(kind), controls});
        for (const char* weighting : {"weighting 0", "weighting 1", "weighting 3"}) r.push_back({weighting, controls});
        r.push_back({"STSZ on F M 3 M", phases});
        for (const char* group : {"F -4 3 M", "P 63/M M C"})
            for (const char* profile : {"1", "4", "7"})
                r.push_back({"STSZ on " + std::string(group) + ", profile " + profile, phases});
        r.push_back({"STSZ on P 1", phases});
        for (const char* widths : {"the example", "no HWTH in the second phase"})
            r.push_back({widths, {"phase 1, OK", "phase 2, OK", "Delete phase 1"}});
        return r;
    }();
    return rows;
}

class NextRun : public ::testing::TestWithParam<size_t> {};

TEST_P(NextRun, ListsWhatTheRunBeforeListed) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const ListingRow& row = ListingRows().at(GetParam());
    kit::SetFixedClock({2026, 12, 14, 9, 30, 0});
    for (const std::string& command : row.commands) {
        SCOPED_TRACE(row.project + ", " + command);
        const Command& c = CommandNamed(command);
        ProjectScene scene(ProjectNamed(row.project).lines());
        const std::vector<std::string> before = Listing(scene);
        c.give(scene);
        scene.Update();
        const std::vector<std::string> after = Listing(scene);
        if (c.scope.deletedPhase == 0) {
            EXPECT_EQ(FirstDifference(before, after), "");
            continue;
        }
        std::vector<std::string> kept;
        for (const std::string& line : WidthLines(before))
            if (line.rfind("3C-SiC:", 0) != 0) kept.push_back(line);
        EXPECT_EQ(FirstDifference(kept, WidthLines(after)), "");
    }
    kit::UseSystemClock();
}

INSTANTIATE_TEST_SUITE_P(UntouchedOkTable, NextRun, ::testing::Range(size_t(0), ListingRows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return TestName(ListingRows().at(info.param).project);
                         });

// ---- symbols typed into the phase editor ----

constexpr int FIELD_SYMBOL = 1228;

// Lines joined, each ended by a line feed.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The example with the first phase's SPGR record typed so.
std::vector<std::string> ExampleWithSymbol(const std::string& typed) {
    return ExampleWith({{"SPGR      F -4 3 M", {Rec("SPGR", typed)}}});
}

// The first phase's symbol as the run reads the project's record typed so.
std::string SymbolAsRead(const std::string& typed) {
    const RunReading r = ReadTextAsTheRun(Joined(ExampleWithSymbol(typed)));
    return r.read ? r.phases.at(0).at("SPGR") + ", Laue class " + r.phases.at(0).at("Laue class") : r.failure;
}

// A symbol the run refuses, typed into the phase editor (a mark, a word, a
// symbol that reads as no group): the OK shows a box naming SPGR, the
// dialog stays open with the symbol as typed, and Cancel then leaves the
// working copy as it was.
TEST(UntouchedOkTable, ASymbolTheRunRefusesIsRefusedAtTheOk) {
    for (const char* typed : {"Fd-3m:1", "R -3 M  rhombohedral", "Q 9 9"}) {
        SCOPED_TRACE(typed);
        EXPECT_FALSE(ReadTextAsTheRun(Joined(ExampleWithSymbol(typed))).read)
            << "the run takes " << typed;
        ProjectScene scene(ExampleLines());
        const std::string before = ReadText(scene.WorkingCopy());
        scene.kit->ScriptDialog(DIALOG_PHASE).Set(FIELD_SYMBOL, typed).Press(OK).Press(kit::DIALOG_CANCEL);
        EditPhaseNumber(1);
        EXPECT_TRUE(scene.kit->dialogScripts.empty()) << "the dialog closed at the OK";
        ASSERT_EQ(scene.kit->boxes.size(), 1u);
        EXPECT_NE(scene.kit->boxes[0].text.find("SPGR"), std::string::npos) << scene.kit->boxes[0].text;
        const kit::RecordedDialog* shown = scene.kit->LastDialog(DIALOG_PHASE);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->fields.at(FIELD_SYMBOL), typed);
        EXPECT_EQ(ReadText(scene.WorkingCopy()), before);
    }
}

// Symbols the run takes, compact ones among them, typed into the phase
// editor: written at the OK without a box, and read back as the run reads
// the record typed so.
TEST(UntouchedOkTable, ASymbolTheRunTakesIsWrittenAtTheOk) {
    for (const char* typed : {"F M 3 M", "Fm-3m", "F m -3 m", "F -4 3 M"}) {
        SCOPED_TRACE(typed);
        ProjectScene scene(ExampleLines());
        scene.kit->ScriptDialog(DIALOG_PHASE).Set(FIELD_SYMBOL, typed).Press(OK);
        EditPhaseNumber(1);
        EXPECT_TRUE(scene.kit->dialogScripts.empty());
        EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
        const RunReading after = ReadAsTheRun(scene.WorkingCopy());
        ASSERT_TRUE(after.read) << after.failure;
        EXPECT_EQ(after.phases.at(0).at("SPGR") + ", Laue class " + after.phases.at(0).at("Laue class"),
                  SymbolAsRead(typed));
    }
}

// A project whose record reads as no group: the phase editor opens with a
// box that resets the symbol to P 1, as it always has.
TEST(UntouchedOkTable, ARecordThatReadsAsNoGroupIsResetToP1WhenTheEditorOpens) {
    ProjectScene scene(ExampleWithSymbol("Q 9 9"));
    scene.kit->ScriptDialog(DIALOG_PHASE).Press(kit::DIALOG_CANCEL);
    EditPhaseNumber(1);
    ASSERT_FALSE(scene.kit->boxes.empty());
    EXPECT_NE(scene.kit->boxes[0].text.find("P 1"), std::string::npos) << scene.kit->boxes[0].text;
}

// ---- notes after the symbol ----

// The data of the first phase's SPGR record as the working copy holds it.
std::string FirstSymbolRecord(const fs::path& file) {
    for (const std::string& line : ReadLines(file))
        if (line.rfind("SPGR", 0) == 0) return std::string(TrimRight(line.substr(std::min<size_t>(10, line.size()))));
    return "(none)";
}

// A note after the symbol (after '!', or words after it) is written back as
// typed, its case kept, after the symbol, by every phase command; the
// editor's field shows the symbol alone; a symbol typed there keeps the note
// after it.
TEST(UntouchedOkTable, ANoteAfterTheSymbolIsKept) {
    const struct {
        const char* note;
        const char* typed;   // a new symbol typed into the field, or none
        std::vector<const char*> commands;
    } rows[] = {
        {"! typed by hand", nullptr,
         {"phase 1, OK", "phase 2, OK", "phase 1, an atom's dialog OK", "Add phase from defaults, OK", "Delete phase 2",
          "Add atoms"}},
        {" cubic SiC 3C polytype", nullptr,
         {"phase 1, OK", "phase 2, OK", "phase 1, an atom's dialog OK", "Add phase from defaults, OK", "Delete phase 2",
          "Add atoms"}},
        {"! typed by hand", "F M 3 M", {"phase 1, OK"}},
        {" cubic SiC 3C polytype", "F M 3 M", {"phase 1, OK"}},
    };
    for (const auto& row : rows)
        for (const char* name : row.commands) {
            SCOPED_TRACE(std::string(name) + ", note '" + row.note + "'" + (row.typed ? ", F M 3 M typed" : ""));
            ProjectScene scene(ExampleWithSymbol("F -4 3 M " + std::string(row.note)));
            const std::string symbol = row.typed ? row.typed : "F -4 3 M";
            const Command& command = CommandNamed(name);
            if (row.typed) {
                scene.kit->ScriptDialog(DIALOG_PHASE).Set(FIELD_SYMBOL, row.typed).Press(OK);
                EditPhaseNumber(1);
            } else {
                command.give(scene);
            }
            if (std::string(name).rfind("phase 1", 0) == 0) {
                const kit::RecordedDialog* shown = scene.kit->LastDialog(DIALOG_PHASE);
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(shown->shown.at(FIELD_SYMBOL), "F -4 3 M");
            }
            const std::string record = FirstSymbolRecord(scene.WorkingCopy());
            const std::string note = TrimBlanks(row.note).data();
            EXPECT_EQ(record.substr(0, symbol.size()), symbol) << record;
            ASSERT_GE(record.size(), note.size()) << record;
            EXPECT_EQ(record.substr(record.size() - note.size()), note) << record;
            EXPECT_EQ(TrimBlanks(record.substr(symbol.size(), record.size() - note.size() - symbol.size())), "")
                << record;
        }
}

// ---- the outputs of a project without PHMW ----

// The CIF file and the table written for the working copy (fixed date).
std::string ExportedCif(const ProjectScene& scene) {
    const fs::path cif = scene.dir / "out.cif";
    fs::remove(cif);
    kv_cif(scene.WorkingCopy().string(), cif.string());
    return ReadText(cif);
}
std::string WrittenTable(const ProjectScene& scene) {
    const fs::path table = scene.dir / "out.tab";
    fs::remove(table);
    TABLE(scene.WorkingCopy().string(), table.string(), 1);
    return ReadText(table);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The value of a CIF item, "" when the text has none.
std::string CifItem(const std::string& cif, const std::string& name) {
    std::istringstream in(cif);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + " ", 0) == 0) return std::string(TrimBlanks(line.substr(name.size())));
    return "";
}

// The CIF file and table of the project, before and after each command
// that writes the phases back untouched: what they were (a density, formula
// weight, F(000) and mu worked out from the cell's content or taken from
// PHMW, never 0; the table's density line where PHMW gives one).
void ExpectOutputsStay(const std::string& project) {
    kit::SetFixedClock({2026, 12, 14, 9, 30, 0});
    for (const char* name : {"phase 1, OK", "phase 2, OK", "phase 1, an atom's dialog OK", "phase 2, restraints OK",
                             "Files, OK"}) {
        SCOPED_TRACE(name);
        ProjectScene scene(ProjectNamed(project).lines());
        const std::string cif = ExportedCif(scene), table = WrittenTable(scene);
        ASSERT_FALSE(cif.empty());
        CommandNamed(name).give(scene);
        const std::string cifAfter = ExportedCif(scene), tableAfter = WrittenTable(scene);
        for (const char* item : {"_chemical_formula_weight", "_exptl_crystal_density_diffrn"}) {
            const std::string value = CifItem(cifAfter, item);
            EXPECT_TRUE(value == "?" || std::strtod(value.c_str(), nullptr) > 0.0) << item << " " << value;
        }
        EXPECT_EQ(FirstDifference(Lines(cif), Lines(cifAfter)), "") << "the CIF file";
        EXPECT_EQ(FirstDifference(Lines(table), Lines(tableAfter)), "") << "the table";
        EXPECT_EQ(tableAfter.find("Density                     :        0.000"), std::string::npos);
    }
    kit::UseSystemClock();
}

// The example as shipped: no PHMW, as before its first Update.
TEST(UntouchedOkTable, OutputsOfAProjectWithoutPhmwStayAfterAnUntouchedOk) { ExpectOutputsStay("the example"); }

TEST(UntouchedOkTable, OutputsOfAProjectWithPhmwStayAfterAnUntouchedOk) {
    ExpectOutputsStay("PHMW as a run writes it");
}

// ---- a new project from a CIF, its walk cancelled ----

// What the CIF export of a project gives of its atoms and its formula.
struct ExportedPhase {
    std::vector<ExportedAtom> atoms;
    std::string formula, weight, density;
    bool operator==(const ExportedPhase&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ExportedPhase& e) {
    out << e.formula << ", weight " << e.weight << ", density " << e.density << ";";
    for (const ExportedAtom& a : e.atoms) out << " " << a.label << " " << a.occupancy << " " << a.type;
    return out;
}

// A new project made from cif, the editors of its walk (Files, Controls,
// Globals, the phase) each closed with OK or each with Cancel, and then the
// phase editor closed untouched when asked: the export of its working copy.
ExportedPhase ExportOfNewProject(const fs::path& cif, bool walkOk, bool phaseOkAfter) {
    Workspace w;
    w.kit->ScriptDialog(DIALOG_NEW_FROM_CIF).Press(BUTTON_BROWSE_CIF).Press(BUTTON_BROWSE_NEW_PROJECT).Press(OK);
    w.kit->fileAnswers = {cif.string(), (w.data / "new").string()};
    for (int dialog : {DIALOG_FILES, DIALOG_CONTROLS, DIALOG_GLOBALS, DIALOG_PHASE})
        w.kit->ScriptDialog(dialog).Press(walkOk ? OK : kit::DIALOG_CANCEL);
    projectFiles().newProjectMode = 2;
    NewProject();
    EXPECT_TRUE(w.kit->dialogScripts.empty())
        << "the walk did not open every editor: " << testing::PrintToString(w.Boxes());
    if (phaseOkAfter) {
        w.kit->ScriptDialog(DIALOG_PHASE).Press(OK);
        EditPhaseNumber(1);
    }
    const fs::path workingCopy = w.data / std::string(TrimRight(projectFiles().workingCopyFile));
    ExportedPhase e;
    e.atoms = ExportedAtoms(workingCopy, w.data / "new.cif");
    const std::string text = ReadText(w.data / "new.cif");
    e.formula = CifItem(text, "_chemical_formula_sum");
    e.weight = CifItem(text, "_chemical_formula_weight");
    e.density = CifItem(text, "_exptl_crystal_density_diffrn");
    return e;
}

// CIFs of the corpus with atoms on special positions (rock salt, zinc,
// barite, spinel, calcite on hexagonal axes, a perovskite, an organic
// salt): a new project whose walk is cancelled exports the atoms, formula,
// formula weight and density of one whose walk was closed with OK, and an
// untouched phase OK afterwards keeps them (type symbols and formula among
// them).
TEST(UntouchedOkTable, ANewProjectWhoseWalkIsCancelledExportsWhatTheWalkClosedWithOkExports) {
    const fs::path corpus = fs::path(KORVANE_SOURCE_DIR) / "tests/phases/cif-corpus";
    const char* const cifs[] = {
        "libavogadro-data/usr/share/avogadro2/crystals/halides/NaCl-Halite.cif",
        "libavogadro-data/usr/share/avogadro2/crystals/elements/Zn-Zinc.cif",
        "libavogadro-data/usr/share/avogadro2/crystals/sulfates/BaSO4-Barite.cif",
        "libavogadro-data/usr/share/avogadro2/crystals/oxides/(MgAl2)O4-Spinel.cif",
        "libavogadro-data/usr/share/avogadro2/crystals/carbonates/CaCO3-Calcite.cif",
        "cif2hkl/usr/share/doc/cif2hkl/examples/LaMnO3.cif",
        "gdis-data/usr/share/gdis/models/caox.cif",
    };
    int played = 0;
    for (const char* name : cifs) {
        const fs::path cif = corpus / name;
        if (!fs::exists(cif)) continue;
        SCOPED_TRACE(name);
        ++played;
        const ExportedPhase ok = ExportOfNewProject(cif, true, false);
        if (ok.atoms.empty()) {
            ADD_FAILURE() << "no atoms exported";
            continue;
        }
        const ExportedPhase cancelled = ExportOfNewProject(cif, false, false);
        EXPECT_EQ(cancelled, ok);
        EXPECT_EQ(ExportOfNewProject(cif, false, true), cancelled);
    }
    if (played == 0) GTEST_SKIP() << "run scripts/fetch-cif-corpus";
}

}  // namespace
}  // namespace korvane::test
