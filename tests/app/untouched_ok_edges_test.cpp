// Every editor, dialog and sub-dialog closed with OK without a change, over
// projects a run wrote whose every refined value stands at an edge of its
// field as the run writes it (its last decimal and below it, negative, the
// largest and the smallest the run writes, a background of 1.5E+07): every
// record the working copy held reads back the same single-precision values
// afterwards, and no box is shown. The records are the engine's refined
// working copy of the example, rewritten value by value through the run's
// own layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/record_lines.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "editors/crystallinity.hpp"
#include "editors/project_editors.hpp"
#include "engine/input/run_driver.hpp"
#include "engine/parameter_rewrite.hpp"
#include "fourier/fourier_atoms.hpp"
#include "fourier/fourier_options.hpp"
#include "output/distances.hpp"
#include "output/tables.hpp"
#include "phases/phase_commands.hpp"
#include "field_edges.hpp"
#include "project_scene.hpp"

namespace korvane::test {
namespace {
namespace fs = std::filesystem;
using fixed::Decimals;

// ---- the values a run writes at the edges of its fields ----

// The records a run rewrites that the editors read, with the layout and form
// the run writes them in (the example refines with profile 1: three values
// in HWTH and PKSH).
struct RunRecord {
    std::string_view layout;
    Decimals form;
};
const std::map<std::string, RunRecord>& RunRecords() {
    namespace rew = engine::rewrite_layouts;
    static const std::map<std::string, RunRecord> records = {
        {"SCAL", {rew::SCAL, Decimals::LeadingBlank}},  {"CELL", {rew::CELL, Decimals::LeadingBlank}},
        {"PHMW", {rew::PHMW, Decimals::LeadingBlank}},  {"ASYM", {rew::ASYM, Decimals::LeadingBlank}},
        {"HWTH", {rew::HWTH3, Decimals::KeepDigits}},   {"STSZ", {rew::STSZ, Decimals::KeepDigits}},
        {"PKSH", {rew::PKSH3, Decimals::LeadingBlank}}, {"XYZ ", {rew::XYZ, Decimals::LeadingBlank}},
        {"BETA", {rew::BETA, Decimals::KeepDigits}},    {"ZETT", {rew::ZETT, Decimals::LeadingBlank}},
        {"AXID", {rew::AXID, Decimals::LeadingBlank}},  {"WAVE", {rew::WAVE, Decimals::LeadingBlank}},
        {"BGSC", {rew::BGSC, Decimals::LeadingBlank}},  {"BKGR", {rew::BKGR, Decimals::KeepDigits}},
    };
    return records;
}

// One edge, as a value for each field kind; a value the field cannot take
// leaves the field as the run wrote it.
struct Edge {
    const char* name;
    std::function<double(const fixed::DataField&, Decimals)> value;
};

const std::vector<Edge>& Edges() {
    static const std::vector<Edge> edges = {
        {"its last decimal",
         [](const fixed::DataField& f, Decimals) { return f.kind == 'E' ? 1.2345678e-30 : std::pow(10.0, -f.decimals); }},
        {"below its last decimal",
         [](const fixed::DataField& f, Decimals) { return 1.234567 * std::pow(10.0, -f.decimals - 1); }},
        {"negative, below its last decimal",
         [](const fixed::DataField& f, Decimals) { return -1.234567 * std::pow(10.0, -f.decimals - 1); }},
        {"far below its last decimal", [](const fixed::DataField&, Decimals) { return 1.5e-9; }},
        {"the largest the run writes",
         [](const fixed::DataField& f, Decimals form) { return f.kind == 'E' ? 3.0e38 : Extreme(f, form, 1); }},
        {"the smallest the run writes",
         [](const fixed::DataField& f, Decimals form) { return f.kind == 'E' ? -3.0e38 : Extreme(f, form, -1); }},
        {"a background of real data", [](const fixed::DataField&, Decimals) { return 15231947.0; }},
        {"a value with all its digits", [](const fixed::DataField&, Decimals) { return -12.345678; }},
    };
    return edges;
}

std::string KeyOf(std::string_view line) {
    std::string key(line.substr(0, 4));
    key.resize(4, ' ');
    return key;
}

// The values of a run record left as the run wrote them, counted from 1
// among its numbers: the cell angles, which the symmetry of both phases
// fixes.
bool KeptAsWritten(const std::string& key, size_t number) { return key == "CELL" && number >= 4; }

// The line of a run record with each real at the edge, written as the run
// writes it; integers and labels as they stand.
std::string AtEdge(const std::string& line, const RunRecord& run, const Edge& edge) {
    const std::vector<fixed::DataField> fields = fixed::DataFields(run.layout);
    const std::string handed = HandedOutRecord(line);
    const bool labelled = IsLabelKey(KeyOf(line));
    std::vector<std::string> numbers;
    std::string rest = labelled ? handed.substr(10) : handed;
    for (char& c : rest)
        if (c == ',') c = ' ';
    std::istringstream in(rest);
    for (std::string t; in >> t;) numbers.push_back(t);
    std::vector<std::string> texts;
    std::vector<fixed::Value> values;
    texts.reserve(fields.size());
    size_t n = 0;
    for (const fixed::DataField& f : fields) {
        if (f.kind == 'A') {
            texts.push_back(handed.substr(0, size_t(f.width)));
            values.emplace_back(std::string_view(texts.back()));
        } else if (f.kind == 'I') {
            values.emplace_back(n < numbers.size() ? std::stoll(numbers[n]) : 0LL);
            ++n;
        } else {
            const double written = n < numbers.size() ? std::stod(numbers[n]) : 0.0;
            const double v = edge.value(f, run.form);
            ++n;
            values.emplace_back(!KeptAsWritten(KeyOf(line), n) && Writable(f, run.form, v) ? double(float(v)) : written);
        }
    }
    const fixed::RecordText written = FormatRecordLine(run.layout, values, std::vector<Decimals>(values.size(), run.form));
    EXPECT_TRUE(written.ReadsBack()) << written.line;
    return written.line;
}

// The engine's refined working copy of the example, every run record at the
// edge, with a background scale, crystallinity limits and the records of the
// option dialogs; the records a run does not write are written whole, as an
// editor writes them (the example's ELAM and PHNA leave values to the
// readers' defaults).
std::vector<std::string> ProjectAtEdge(const Edge& edge) {
    std::vector<std::string> lines;
    for (const std::string& line : ReadLines(fs::path(KORVANE_TEST_DATA) / "data/example_refined.par")) {
        const auto run = RunRecords().find(KeyOf(line));
        if (line.rfind("ELAM", 0) == 0) {
            lines.push_back(Rec("ELAM", "  1.540510  1.540510  1.000000"));
        } else if (line.rfind("PHNA", 0) == 0) {
            lines.push_back(line.substr(0, 15) + "  0.0  0.0  1.0  0.0  0.0  1.0  0.0  1.0  0.0");
        } else {
            lines.push_back(run == RunRecords().end() ? line : AtEdge(line, run->second, edge));
        }
        if (line.rfind("PWDT", 0) == 0) {
            lines.push_back(AtEdge(Rec("BGSC", "  1.500000  0.012000"), RunRecords().at("BGSC"), edge));
            lines.push_back(Rec("CRYS", "     20.00     30.00     55.50     60.25"));
            lines.push_back(Rec("DIST", "   3.12345   2.00000   0.00000   0.00000    2"));
            lines.push_back(Rec("FORD", "    3    5    5      999.      0.00      0.70      0.00"));
            lines.push_back(Rec("FLIM", "      0.00      1.00      0.00      1.00      0.00      0.50"));
        }
    }
    return lines;
}

// ---- the editors and dialogs, each closed with OK without a change ----

struct Dialog {
    const char* name;
    std::function<void(kit::HeadlessBackend&)> script;
    std::function<void()> command;
};

void editPhase(int p) {
    uiRequest().editPhaseNumber = p;
    EditPhase();
}

const std::vector<Dialog>& Dialogs() {
    static const std::vector<Dialog> dialogs = {
        {"phase 1", [](kit::HeadlessBackend& k) { k.ScriptDialog(113).Press(1); }, [] { editPhase(1); }},
        {"phase 2", [](kit::HeadlessBackend& k) { k.ScriptDialog(113).Press(1); }, [] { editPhase(2); }},
        {"phase 1, an atom edited",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(113).SelectRow(1292, 2).Press(1306).Press(1);
             k.ScriptDialog(114).Press(1);
         },
         [] { editPhase(1); }},
        {"phase 1, restraints",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(113).Press(1310).Press(1);
             k.ScriptDialog(120).Press(1);
         },
         [] { editPhase(1); }},
        {"controls", [](kit::HeadlessBackend& k) { k.ScriptDialog(104).Press(1); }, EditControls},
        {"controls, regions",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(104).Press(1096).Press(1);
             k.ScriptDialog(105).Press(1);
         },
         EditControls},
        {"controls, atom types",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(104).Press(1092).Press(1);
             k.ScriptDialog(108).Press(1);
         },
         EditControls},
        {"globals", [](kit::HeadlessBackend& k) { k.ScriptDialog(112).Press(1); }, EditGlobals},
        {"files", [](kit::HeadlessBackend& k) { k.ScriptDialog(101).Press(1); }, EditFiles},
        {"crystallinity", [](kit::HeadlessBackend& k) { k.ScriptDialog(DIALOG_CRYSTALLINITY).Press(1); },
         EditCrystallinity},
        {"distance options", [](kit::HeadlessBackend& k) { k.ScriptDialog(DIALOG_DISTANCE_OPTIONS).Press(1); },
         EditDistanceOptions},
        {"table options", [](kit::HeadlessBackend& k) { k.ScriptDialog(DIALOG_TABLE_OPTIONS).Press(1); },
         EditTableOptions},
        {"Fourier options", [](kit::HeadlessBackend& k) { k.ScriptDialog(129).Press(1418); }, EditFourierOptions},
    };
    return dialogs;
}

// ---- what every reader takes from a file ----

// Each record by key and occurrence: its label (label keys) and its values
// in single precision as the record lookup hands them out, or its text.
using Records = std::map<std::string, std::vector<std::pair<std::string, std::vector<float>>>>;

Records RecordsOf(const fs::path& file) {
    Records records;
    for (const std::string& line : ReadLines(file)) {
        const std::string key = KeyOf(line);
        if (key.compare(0, 3, "END") == 0) break;
        const std::string handed = HandedOutRecord(line);
        const bool labelled = IsLabelKey(key);
        std::string rest = labelled ? handed.substr(10) : handed;
        std::vector<float> numbers;
        std::string text;
        for (char& c : rest)
            if (c == ',') c = ' ';
        std::istringstream in(rest);
        for (std::string t; in >> t;) {
            char* end = nullptr;
            const double v = std::strtod(t.c_str(), &end);
            if (*end != '\0') {
                text = std::string(TrimRight(handed));   // a text record: compared whole
                numbers.clear();
                break;
            }
            numbers.push_back(float(v));
        }
        while (!numbers.empty() && numbers.back() == 0.0f) numbers.pop_back();   // missing reads 0
        records[key].emplace_back((labelled ? std::string(TrimRight(handed.substr(0, 10))) : "") + text, numbers);
    }
    return records;
}

// The records of before that after does not read back alike. The site
// flags of XYZ (its numbers 7-10) are left out: the phase editor works out
// the first from the position, which the edges move.
std::string Changed(Records before, Records after) {
    for (Records* records : {&before, &after})
        for (auto& [label, numbers] : (*records)["XYZ "])
            if (numbers.size() > 6) numbers.resize(6);
    std::string changed;
    for (const auto& [key, list] : before) {
        const auto found = after.find(key);
        for (size_t k = 0; k < list.size(); ++k) {
            if (found != after.end() && k < found->second.size() && found->second[k] == list[k]) continue;
            changed += key + " " + std::to_string(k + 1) + " ";
            for (float v : list[k].second) changed += std::to_string(v) + " ";
            changed += "->";
            if (found != after.end() && k < found->second.size())
                for (float v : found->second[k].second) changed += " " + std::to_string(v);
            changed += "\n";
        }
    }
    return changed;
}

TEST(UnchangedOk, KeepsEveryValueARunWroteAtTheEdgesOfItsFields) {
    int checked = 0;
    for (const Edge& edge : Edges()) {
        const std::vector<std::string> lines = ProjectAtEdge(edge);
        for (const Dialog& dialog : Dialogs()) {
            SCOPED_TRACE(std::string(dialog.name) + ", every refined value " + edge.name);
            ProjectScene scene(lines);
            const Records before = RecordsOf(scene.WorkingCopy());
            dialog.script(*scene.kit);
            dialog.command();
            EXPECT_TRUE(scene.kit->dialogErrors.empty()) << scene.kit->dialogErrors.front();
            EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
            EXPECT_TRUE(scene.kit->dialogScripts.empty()) << "a dialog did not open";
            EXPECT_EQ(Changed(before, RecordsOf(scene.WorkingCopy())), "");
            ++checked;
        }
    }
    EXPECT_EQ(checked, int(Edges().size() * Dialogs().size()));
}

// ---- record sets the dialogs show only in part ----

// The example with records added before its end line; its ELAM and PHNA
// records are written whole, as an editor writes them (the example's leave
// values to the readers' defaults).
std::vector<std::string> ExampleWithRecords(const std::vector<std::string>& records) {
    std::vector<std::string> lines;
    for (const std::string& line : ExampleLines()) {
        if (line.rfind("ELAM", 0) == 0) lines.push_back(Rec("ELAM", "  1.540510  1.540510  1.000000"));
        else if (line.rfind("PHNA", 0) == 0) lines.push_back(line.substr(0, 15) + "  0.0  0.0  1.0  0.0  0.0  1.0  0.0  1.0  0.0");
        else lines.push_back(line);
    }
    lines.insert(lines.end() - 1, records.begin(), records.end());
    return lines;
}

// Records that no dialog shows whole but a project may hold: restraint
// records without their pair, a restraints weight without restraints, a map
// title typed by hand, the peaks Add peaks and distances appends beyond the
// atom counts, records beyond the counts of JOBT (a phase, atom types, an
// excluded region: left when a count was lowered), calibration records while
// the calibration is off. Every
// untouched OK and Update keeps each of them and moves no atom to another
// phase: every record reads back alike, in the same order of its key.
TEST(UnchangedOk, RecordsNoDialogShowsAreKeptAndNoAtomMoves) {
    const std::string weight = Rec("WRES", "      1.00");
    const std::string restraint = Rec("CRES", "Si        " "     1.890" "     2500.");
    const std::string ligand = Rec("LRES", "C   555001          0          0          0          0          0");
    struct Row {
        const char* what;
        std::vector<std::string> records;
    } rows[] = {
        {"a CRES without its LRES", {weight, restraint}},
        {"a restraint, then a CRES without its LRES", {weight, restraint, ligand, Rec("CRES", "C         " "     1.890" "       0.4")}},
        {"a restraint and an LRES beyond it", {weight, restraint, ligand, Rec("LRES", "Si  555001")}},
        {"a restraints weight without restraints", {weight}},
        {"a map title typed by hand", {Rec("PTIT", "SiC difference map")}},
        {"peaks appended after the atoms",
         {"XYZ       P 45     1   0.12345   0.50000   0.25000   0.10000   1.00000",
          "XYZ       P 46     1   0.62500   0.00000   0.33333   0.10000   1.00000"}},
        {"the records of a phase beyond the JOBT count",
         {Rec("PHTI", "third"), Rec("PHNA", "    0  0.0  0.0  1.0  0.0  0.0  1.0  0.0  1.0  0.0"), Rec("SPGR", "P 1"),
          Rec("SCAL", "0.5E-02 0.0"), Rec("CELL", "5.0 5.0 5.0 90.0 90.0 90.0")}},
        {"atom types and an excluded region beyond the JOBT counts",
         {Rec("ANOM", "Si        0.1 0.2"), Rec("ANOM", "Zn        -1.5 0.7"), Rec("EXRG", "10.0 12.0")}},
        {"calibration records with the calibration off", {Rec("ICLT", "    0"), Rec("POLY", "  0.1998E+02  0.2000E-01"),
                                                           Rec("POLY", "  0.0000E+00")}},
    };
    for (const Row& row : rows) {
        for (const Dialog& dialog : Dialogs()) {
            SCOPED_TRACE(std::string(dialog.name) + " on " + row.what);
            ProjectScene scene(ExampleWithRecords(row.records));
            const Records before = RecordsOf(scene.WorkingCopy());
            dialog.script(*scene.kit);
            dialog.command();
            EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
            EXPECT_TRUE(scene.kit->dialogScripts.empty()) << "a dialog did not open";
            EXPECT_EQ(Changed(before, RecordsOf(scene.WorkingCopy())), "");
        }
    }

    // The log names what is kept unshown.
    const struct {
        size_t row, dialog;
        const char* line;
    } named[] = {
        {0, 0, "1 CRES record without a pair (CRES, then LRES) is kept, not shown"},
        {2, 0, "1 LRES record without a pair (CRES, then LRES) is kept, not shown"},
        {5, 0, "   2 atom records beyond the phase atom counts are kept, not shown"},
        {6, 0, "5 records of phases beyond the 2 that JOBT counts are kept, not shown"},
        {7, 4, "2 ANOM records beyond the 0 that JOBT counts are kept, not shown"},
        {7, 4, "1 EXRG record beyond the 0 that JOBT counts is kept, not shown"},
    };
    for (const auto& n : named) {
        SCOPED_TRACE(std::string(Dialogs()[n.dialog].name) + " on " + rows[n.row].what);
        ProjectScene scene(ExampleWithRecords(rows[n.row].records));
        Dialogs()[n.dialog].script(*scene.kit);
        Dialogs()[n.dialog].command();
        EXPECT_NE(std::find(scene.Log().begin(), scene.Log().end(), n.line), scene.Log().end()) << n.line;
    }
}

// Phase atom counts the atom records cannot fill: the phase editor and the
// phase commands refuse with a box naming the counts and write nothing,
// where giving the atoms out by the counts would pass one to another phase
// for good (the example's PHNA 2 and 1 with the zinc atom's record lost) or
// lower a count.
TEST(UnchangedOk, AtomCountsTheRecordsCannotFillAreRefused) {
    std::vector<std::string> zincLost, oneShort, negative;
    for (const std::string& line : ExampleLines()) {
        if (line.rfind("XYZ       Zn", 0) != 0) zincLost.push_back(line);
        oneShort.push_back(line.rfind("PHNA          1", 0) == 0 ? Rec("PHNA", "    2") : line);
        negative.push_back(line.rfind("PHNA          1", 0) == 0 ? Rec("PHNA", "   -1") : line);
    }
    const std::string mend = ": nothing is written, mend the counts or the records with Edit all";
    struct Row {
        const char* what;
        std::vector<std::string> lines;
        std::string box;
    } rows[] = {
        {"the zinc atom's record lost", zincLost,
         "The PHNA records count 3 atoms (2 + 1) but the working copy holds 2 atom records (XYZ)" + mend},
        {"the second phase counting two atoms", oneShort,
         "The PHNA records count 4 atoms (2 + 2) but the working copy holds 3 atom records (XYZ)" + mend},
        {"a negative count", negative,
         "The PHNA record of phase 2 counts -1 atoms: nothing is written, mend the count with Edit all"},
    };
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"phase 1", [] { editPhase(1); }},
        {"phase 2", [] { editPhase(2); }},
        {"Delete phase",
         [] {
             uiRequest().deletePhaseNumber = 1;
             DeletePhase();
         }},
    };
    for (const Row& row : rows) {
        for (const auto& [name, command] : commands) {
            SCOPED_TRACE(std::string(name) + " with " + row.what);
            ProjectScene scene(row.lines);
            const std::string before = ReadText(scene.WorkingCopy());
            command();
            ASSERT_EQ(scene.kit->boxes.size(), 1u);
            EXPECT_EQ(scene.kit->boxes[0].title, "Error");
            EXPECT_EQ(scene.kit->boxes[0].text, row.box);
            EXPECT_EQ(scene.kit->LastDialog(113), nullptr);
            EXPECT_EQ(ReadText(scene.WorkingCopy()), before);
        }
    }
}

// Values typed by hand into a project, beyond what the program writes: an
// untouched OK keeps them to every digit (more decimals within their fields,
// or the record as it stood) or refuses with a box naming the record; it
// never writes them shortened. Typed into a dialog, a value with more
// decimals than its record keeps is written to those decimals, and the log
// names it.
TEST(UnchangedOk, HandTypedValuesAreKeptOrRefusedNamingTheirRecord) {
    const Dialog phase = Dialogs().front(), controls = Dialogs()[4];
    ASSERT_EQ(std::string(controls.name), "controls");
    struct Row {
        const char* what;
        std::vector<std::string> records;   // replacing the example's of their keys
        const Dialog& dialog;
        const char* box;                     // the box, or none: nothing changes
    } rows[] = {
        {"a restraint weight of 1E+08",
         {Rec("WRES", "      1.00"), Rec("CRES", "Si             1.890     1.0E8"), Rec("LRES", "C        1")}, phase,
         "CRES: 1E+08 does not fit its 10 columns; nothing is written"},
        {"a peak-shape term with seven decimals", {Rec("PKSH", "0.0000143 0.0 0.0")}, phase, nullptr},
        {"an occupancy with six decimals",
         {"XYZ       Si       14 0.0      0.0      0.0      0.333333 0.5       24  0  0  0",
          "XYZ       C         6 0.25     0.25     0.25     1.0      0.5       24  0  0  0",
          "XYZ       Zn       30 0.33333  0.66667  0.25     1.0      0.8       12  0  0  0"},
         phase, nullptr},
        {"a cell edge with seven decimals", {Rec("CELL", "4.3596123 4.3596123 4.3596123 90 90 90")}, phase, nullptr},
        {"a convergence limit of 0.005", {Rec("RELX", "   20 0.005 1.0 1.0 1.0 1.0 20.0 0.02 100.0")}, controls,
         nullptr},
        // No form of five columns holds 0.0045 as the file does: RELX stays as it stands.
        {"a relaxation factor of 0.0045", {Rec("RELX", "   20  0.05 .0045 1.0 1.0 1.0 20.0 0.02 100.0")}, controls,
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ProjectScene scene(ExampleWithOneCycle(row.records));
        const std::string before = ReadText(scene.WorkingCopy());
        row.dialog.script(*scene.kit);
        row.dialog.command();
        for (const std::string& line : scene.Log())   // read in today's order
            EXPECT_EQ(line.find("earlier versions"), std::string::npos) << line;
        if (row.box) {
            ASSERT_EQ(scene.kit->boxes.size(), 1u);
            EXPECT_EQ(scene.kit->boxes[0].text, row.box);
            EXPECT_EQ(ReadText(scene.WorkingCopy()), before);
            continue;
        }
        EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
        Records was = RecordsOf(scene.Project()), is = RecordsOf(scene.WorkingCopy());
        for (const std::string& record : row.records) {
            const std::string key = KeyOf(record);
            EXPECT_EQ(Changed({{key, was[key]}}, {{key, is[key]}}), "");
        }
    }
}

// Typed into a dialog: an occupancy of 0.333333 in the phase editor's grid is
// written with the five decimals a run keeps, and the log names the record,
// the atom and the value; a relaxation factor of 0.004 in the controls editor
// is written so that it reads back (F5.2 holds it as " .004").
TEST(UnchangedOk, ValuesTypedWithMoreDecimalsThanTheirRecordKeeps) {
    {
        ProjectScene scene(ExampleWithOneCycle());
        scene.kit->ScriptDialog(113).Cell(1292, 1, 6, "0.333333").Press(1);
        editPhase(1);
        EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
        EXPECT_EQ(RecordsOf(scene.WorkingCopy())["XYZ "][0].second[4], 0.33333f);
        const auto& log = scene.Log();
        EXPECT_NE(std::find(log.begin(), log.end(),
                            "XYZ Si: value 5 (0.333333) is written as 0.33333, the digits its field keeps"),
                  log.end());
    }
    ProjectScene scene(ExampleWithOneCycle());
    scene.kit->ScriptDialog(104).Set(1117, "0.004").Set(1075, "0.005").Press(1);
    EditControls();
    EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
    const auto relx = RecordsOf(scene.WorkingCopy())["RELX"][0].second;
    ASSERT_GE(relx.size(), 3u);
    EXPECT_EQ(relx[1], 0.005f);
    EXPECT_EQ(relx[2], 0.004f);
}

// ---- the vectors of PHNA ----

// The example with one cycle, its first phase's PHNA replaced by phna.
std::vector<std::string> ExampleWithFirstPhna(const std::string& phna) {
    std::vector<std::string> lines = ExampleWithOneCycle();
    const auto first =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("PHNA", 0) == 0; });
    *first = Rec("PHNA", phna);
    return lines;
}

// The lines of a run's listing that give the vectors of each phase, from a
// run of the project file holding text.
std::vector<std::string> ListedVectors(const ProjectScene& scene, const std::string& text) {
    WriteText(scene.Project(), text);
    EXPECT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
    std::vector<std::string> lines;
    for (const std::string& line : ReadLines(scene.dir / "%p.out"))
        for (const char* listed : {" PREFERRED ORIENTATION VECTORS=", " HALFWIDTH ANISOTROPY VECTOR  ="})
            if (line.rfind(listed, 0) == 0) lines.push_back(line);
    return lines;
}

// The numbers of a listing line after its '='.
std::vector<float> ListedNumbers(const std::string& line) {
    std::istringstream in(line.substr(line.find('=') + 1));
    std::vector<float> numbers;
    for (float v; in >> v;) numbers.push_back(v);
    return numbers;
}

// PHNA records typed by hand, short or whole, with vectors of three zeros
// (which the run reads as vector 1 (0, 0, 1), vector 2 (0, 1, 0) and, for
// the anisotropy vector, vector 1) and without: the phase editor shows the
// anisotropy ("Voigt") vector the run uses, and its untouched OK writes the
// record back to the values it held (zeros stay zeros), so that the run
// lists the very vectors before and after.
TEST(UnchangedOk, APhnaRecordTypedByHandReadsTheSameToTheRunAfterOk) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const char* const typed[] = {
        "    2",                                                  // all three vectors zero
        "    2  1.0  0.0  0.0",                                   // anisotropy zero: vector 1
        "    2  0.0  1.0  0.0  0.0  0.0  0.0  0.0  0.0  1.0",     // whole, anisotropy zero
        "    2  0.0  0.0  0.0  1.0  0.0  0.0",                    // vector 1 zero, anisotropy given
        "    2 -1.0  2.0  0.5  0.0  0.0  0.0  0.0  0.0  0.0",     // vector 1 only, the rest zero
        "    2  1.0  1.0  0.0  0.0  0.0  1.0",                    // vector 2 alone zero
        "    2,0.5,0.5,0",                                        // commas, as other programs write
        "    2    1    1    1",                                   // whole numbers without a point
        "    2 0.25 -1.5  0.0",                                   // more decimals than the editor writes
    };
    for (const char* phna : typed) {
        SCOPED_TRACE(phna);
        ProjectScene scene(ExampleWithFirstPhna(phna));
        const Records before = RecordsOf(scene.WorkingCopy());
        scene.kit->ScriptDialog(113).Press(1);   // OK without a change
        editPhase(1);
        EXPECT_TRUE(scene.kit->dialogScripts.empty()) << "the phase dialog did not open";
        EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
        EXPECT_EQ(Changed({{"PHNA", before.at("PHNA")}}, {{"PHNA", RecordsOf(scene.WorkingCopy())["PHNA"]}}), "");
        const std::string edited = ReadText(scene.WorkingCopy());
        const std::vector<std::string> listed = ListedVectors(scene, ReadText(scene.dir / "p.rec"));
        ASSERT_EQ(listed.size(), 4u);   // two lines for each of two phases
        EXPECT_EQ(ListedVectors(scene, edited), listed);

        const kit::RecordedDialog* shown = scene.kit->LastDialog(113);
        ASSERT_NE(shown, nullptr);
        std::vector<float> voigt;
        for (int field : {1235, 1236, 1237}) voigt.push_back(std::stof(shown->shown.at(field)));
        EXPECT_EQ(voigt, ListedNumbers(listed[1]));
    }
}

// Vectors changed in the phase dialog are written as typed; those left as
// they were read keep their zeros, and an anisotropy vector read as zeros
// and shown as vector 1 stays the vector shown when vector 1 changes. The
// record's values and the run's vectors are worked by hand.
TEST(UnchangedOk, VectorsTypedIntoThePhaseDialogAreWhatTheRunUses) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    struct Row {
        const char* phna;
        std::vector<std::pair<int, const char*>> typed;
        std::vector<float> record;   // PHNA's numbers, trailing zeros left out
        const char* vectors;
        const char* anisotropy;
    } rows[] = {
        {"    2  1.0  0.0  0.0", {{1282, "0.0"}, {1283, "1.0"}}, {2, 0, 1, 0, 1},
         "0.0000  1.0000  0.0000  0.0000  1.0000  0.0000", "1.0000  0.0000  0.0000"},
        {"    2  1.0  0.0  0.0", {{1288, "0.0"}, {1289, "1.0"}}, {2, 1, 0, 0, 0, 0, 0, 0, 0, 1},
         "1.0000  0.0000  0.0000  0.0000  0.0000  1.0000", "1.0000  0.0000  0.0000"},
        {"    2", {{1236, "1.0"}, {1237, "0.0"}}, {2, 0, 0, 0, 0, 1},
         "0.0000  0.0000  1.0000  0.0000  1.0000  0.0000", "0.0000  1.0000  0.0000"},
        {"    2  0.0  1.0  0.0  1.0  0.0  0.0", {{1235, "0"}}, {2, 0, 1},
         "0.0000  1.0000  0.0000  0.0000  1.0000  0.0000", "0.0000  1.0000  0.0000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.phna) + ", " + std::to_string(row.typed.size()) + " fields typed from " +
                     std::to_string(row.typed.front().first));
        ProjectScene scene(ExampleWithFirstPhna(row.phna));
        kit::DialogScript& script = scene.kit->ScriptDialog(113);
        for (const auto& [field, text] : row.typed) script.Set(field, text);
        script.Press(1);
        editPhase(1);
        EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
        EXPECT_EQ(RecordsOf(scene.WorkingCopy())["PHNA"].at(0).second, row.record);
        const std::vector<std::string> listed = ListedVectors(scene, ReadText(scene.WorkingCopy()));
        ASSERT_EQ(listed.size(), 4u);
        EXPECT_EQ(listed[0], std::string(" PREFERRED ORIENTATION VECTORS=   ") + row.vectors);
        EXPECT_EQ(listed[1], std::string(" HALFWIDTH ANISOTROPY VECTOR  =   ") + row.anisotropy);
    }
}

// Every command that writes PHNA back from what it read (the phase editor of
// another phase, Delete phase, Add phase, Add atoms) writes the vectors of a
// phase it does not change as the record held them: zeros stay zeros, so
// that the anisotropy vector still reads as vector 1.
TEST(UnchangedOk, PhnaVectorsOfAPhaseACommandLeavesAreWrittenAsRead) {
    const struct {
        const char* name;
        std::function<void(ProjectScene&)> run;
        const char* question = nullptr;   // the one box it shows (answered Yes)
    } commands[] = {
        {"phase 2, OK",
         [](ProjectScene& s) {
             s.kit->ScriptDialog(113).Press(1);
             editPhase(2);
         }},
        {"Delete phase 2",
         [](ProjectScene&) {
             uiRequest().deletePhaseNumber = 2;
             DeletePhase();
         },
         "Delete phase 2 (Zn) from the project?"},
        {"Add phase",
         [](ProjectScene& s) {
             uiRequest().addPhaseSource = 1;
             s.kit->ScriptDialog(DIALOG_ADD_PHASE).Press(1);
             s.kit->ScriptDialog(113).Press(1);
             AddPhase();
         }},
        {"Add atoms",
         [](ProjectScene& s) {
             WriteLines(s.dir / "%p.prm", {"XYZ       P 87     1   0.10000   0.20000   0.30000   0.10000   1.00000"});
             s.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(1);
             AddFourierAtoms();
         }},
    };
    const char* const typed[] = {"    2", "    2  1.0  0.0  0.0", "    2  0.0  0.0  0.0  1.0  0.0  0.0",
                                 "    2  0.0  1.0  1.0  0.0  0.0  0.0  1.0  0.0  0.0"};
    // PHNA 2-10 of the first phase, trailing zeros left out.
    const auto vectors = [](const fs::path& file) {
        std::vector<float> numbers = RecordsOf(file)["PHNA"].at(0).second;
        numbers.erase(numbers.begin());
        return numbers;
    };
    for (const char* phna : typed)
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(command.name) + " after PHNA " + phna);
            ProjectScene scene(ExampleWithFirstPhna(phna));
            const std::vector<float> before = vectors(scene.WorkingCopy());
            const std::string was = ReadText(scene.WorkingCopy());
            command.run(scene);
            if (command.question) {
                ASSERT_EQ(scene.kit->boxes.size(), 1u);
                EXPECT_EQ(scene.kit->boxes[0].text, command.question);
            } else {
                EXPECT_TRUE(scene.kit->boxes.empty()) << scene.kit->boxes.front().text;
            }
            EXPECT_TRUE(scene.kit->dialogScripts.empty()) << "a dialog did not open";
            EXPECT_NE(ReadText(scene.WorkingCopy()), was) << "nothing was written";
            EXPECT_EQ(vectors(scene.WorkingCopy()), before);
        }
}

}  // namespace
}  // namespace korvane::test
