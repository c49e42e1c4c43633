// One reading per record: forms of records typed by hand, each put into the
// refined example in place of the first record of its key, against every
// reader of that key - the run's input, the editors' untouched OK, Delete
// phase, Add phase from another project, the commands that read records
// themselves (CIF, Distances, Tables, Peak widths, the Fourier calculation,
// Distance options), Save as, ParseAtomRecord and ParseCellRecord. Each
// reader takes the form to the label, type and values worked out by hand
// below, or every one refuses it with a box or a line naming the record's
// key and leaves every file of the folder as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "app/base/file_slots.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "crystal/elements.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/input/input_end.hpp"
#include "engine/input/phase_input.hpp"
#include "kit/dialogs.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/refined_example.hpp"
#include "tests/app/workspace.hpp"

namespace korvane::test {
namespace {

const std::string PROJECT = "example.rec";
const std::string OTHER = "other.rec";
constexpr double EIGHT_PI_SQUARED = 78.95683520871486;   // B = 8 pi^2 U

const RefinedExample& refined() {
    static const RefinedExample made("korvane-hand-typed-", {});
    return made;
}

// ---- the forms and what they read as ----

// A form typed by hand: its line, put in place of the first record of its
// key (after TITL when the project has none), and the lines that go with it
// (an ICLT that makes the run read POLY or SPLC). Read as label and values
// (an XYZ record's type, x, y, z, occupancy, B and four flags), or refused.
struct Form {
    Form(const char* what, std::vector<std::string> lines, bool refused, std::string label = "",
         std::vector<double> values = {}, std::string text = "", std::set<std::string> readers = {})
        : what(what), lines(std::move(lines)), refused(refused), label(std::move(label)),
          values(std::move(values)), text(std::move(text)), readers(std::move(readers)) {}
    const char* what;
    std::vector<std::string> lines;
    bool refused = false;
    std::string label;
    std::vector<double> values;
    std::string text;   // a title, symbol or file name as read
    // The readers that play the form, when not every reader of its key: a
    // form read as typed is played by those that show its reading.
    std::set<std::string> readers;
    bool afterOpen = false;   // typed into the working copy after the open
};

// A form of two records of a key a project holds once: every reader takes
// the first, and an untouched OK keeps the second as typed.
bool HoldsSecondRecord(const Form& form) {
    return form.lines.size() > 1 && RecordKey(form.lines[0]) == RecordKey(form.lines[1]);
}

// The readers that show the reading of a form typed into every text and
// file-name record, a second record, and so on.
const std::set<std::string> TITLE_READERS = {"the run's input", "the Files editor's untouched OK", "Save as",
                                             "Distances", "CIF"};
const std::set<std::string> PHASE_TITLE_READERS = {"Distances", "Tables", "the phase editor's untouched OK",
                                                   "Delete phase 2", "Add phase from another project"};
const std::set<std::string> SYMBOL_READERS = {"the run's input", "CIF", "the phase editor's untouched OK",
                                              "Delete phase 2", "Add phase from another project"};
const std::set<std::string> NAME_READERS = {"the Files editor's untouched OK", "the open"};

// A whole-number field typed as a real, with a fraction or without: refused
// by every reader of its key.
std::vector<Form> WholeNumbersTypedAsReals() {
    const std::pair<const char*, const char*> typed[] = {
        {"JOBT item typed 2.0", "JOBT          0    1    2.0   -1    0    0    1    1"},
        {"JOBT item typed 1.5", "JOBT          0    1.5  2   -1    0    0    1    1"},
        {"UTPT 1.5", "UTPT      1.5  0"},
        {"FRMT 1.0", "FRMT      1.0"},
        {"ICLT 0.5", "ICLT      0.5"},
        {"RELX 3.5 cycles", "RELX      3.5  0.05 1.0  1.0  1.0  1.0     20.0      0.02     100.0"},
        {"RELX 20.0 cycles", "RELX      20.0 0.05 1.0  1.0  1.0  1.0     20.0      0.02     100.0"},
        {"PHNA 2.0", "PHNA      2.0"},
        {"PHNA 2.5", "PHNA      2.5"},
        {"PHMW 4.5", "PHMW      4.5 140.19 0.0 0.0"},
        {"ASYM flag 0.5", "ASYM      1.0 0.0 1.0 0.5"},
        {"ASYM flag 1.0", "ASYM      1.0 0.0 1.0 1.0"},
        {"XYZ type 14.0", "XYZ       Si       14.0 0.0      0.0      0.0      1.0      0.5       24  0  0  0"},
        {"XYZ flag 24.5", "XYZ       Si       14 0.0      0.0      0.0      1.0      0.5       24.5  0  0  0"},
        {"LIMP 18.0", "LIMP      18.0       1.0"},
        {"BLOK 3.5", "BLOK      3.5 1.0 2"},
        {"DSPL 1.5", "DSPL      1.5"},
        {"DIST 2.5 for its last", "DIST      3 2 0 0 2.5"},
        {"FORD 2.5", "FORD      1 2.5 3 0.0 0.0 0.0 0.0"},
        {"TABL 4.0", "TABL      4.0 3 2 1"},
    };
    std::vector<Form> forms;
    for (const auto& [what, line] : typed) forms.emplace_back(what, std::vector<std::string>{line}, true);
    return forms;
}

Form TypedAfterOpen(Form form) {
    form.afterOpen = true;
    return form;
}

// Forms typed into texts and file names from columns 6-10, with tabs, a
// note after a symbol, and a second record of a key held once; must-stay
// forms among them.
std::vector<Form> TextsAndSecondRecords() {
    return {
        {"TITL from column 6", {"TITL My SiC sample"}, false, "", {}, "My SiC sample", TITLE_READERS},
        {"TITL from column 9", {"TITL    2D-1"}, false, "", {}, "2D-1", TITLE_READERS},
        {"TITLE: a key word into column 5", {"TITLE     My sample"}, false, "", {}, "My sample", TITLE_READERS},
        {"TITL, a comma in column 5", {"TITL,My sample"}, false, "", {}, "My sample", TITLE_READERS},
        {"TITL with a tab inside and after", {"TITL      My\tsample\t"}, false, "", {}, "My sample", TITLE_READERS},
        {"TITL after a tab", {"TITL\tMy sample"}, false, "", {}, "My sample", TITLE_READERS},
        {"PHTI from column 6", {"PHTI 3C-SiC"}, false, "", {}, "3C-SiC", PHASE_TITLE_READERS},
        {"PHTI with a tab after", {"PHTI      3C-SiC\t"}, false, "", {}, "3C-SiC", PHASE_TITLE_READERS},
        {"SPGR from column 6", {"SPGR F -4 3 M"}, false, "", {}, "F -4 3 M", SYMBOL_READERS},
        {"SPGR with a tab after", {"SPGR      F -4 3 M\t"}, false, "", {}, "F -4 3 M", SYMBOL_READERS},
        {"SPGR with a note", {"SPGR      F -4 3 M ! typed by hand"}, false, "", {}, "F -4 3 M", SYMBOL_READERS},
        {"PTIT from column 6", {"PTIT Map 1"}, false, "", {}, "Map 1"},
        {"PTIT with a tab inside", {"PTIT      Map\t1"}, false, "", {}, "Map 1"},
        {"PTIT as the program writes it", {"PTIT      Map 1"}, false, "", {}, "Map 1"},
        {"PWDT from column 6", {"PWDT data/SiC_Zn.gdf"}, false, "", {}, "data/SiC_Zn.gdf", NAME_READERS},
        {"PWDT from column 11", {"PWDT      data/SiC_Zn.gdf"}, false, "", {}, "data/SiC_Zn.gdf", NAME_READERS},
        {"PWUT from column 6", {"PWUT run1.out"}, false, "", {}, "run1.out", NAME_READERS},
        {"PWSM from column 7", {"PWSM  run1.sum"}, false, "", {}, "run1.sum", NAME_READERS},
        {"PWFO from column 10", {"PWFO     run1.fou"}, false, "", {}, "run1.fou", NAME_READERS},
        {"PWBG from column 6", {"PWBG data/back.xy"}, false, "", {}, "data/back.xy",
         {"the Files editor's untouched OK"}},
        {"PWWG from column 6", {"PWWG data/weights.xy"}, false, "", {}, "data/weights.xy",
         {"the Files editor's untouched OK"}},
        // a tab in a file name: refused by the open, and by every reader of
        // a working copy that holds it (typed there with Edit all)
        {"PWDT with a tab after", {"PWDT      data/SiC_Zn.gdf\t"}, true, "", {}, "", {"the open"}},
        {"PWDT with a tab inside", {"PWDT      data/SiC\t_Zn.gdf"}, true, "", {}, "", {"the open"}},
        TypedAfterOpen({"PWDT with a tab, typed into the working copy", {"PWDT      data/SiC_Zn.gdf\t"}, true, "",
                        {}, "", {"the Files editor's untouched OK", "Tables", "Update and run"}}),
        TypedAfterOpen({"PWUT with a tab, typed into the working copy", {"PWUT      run\t.out"}, true, "", {}, "",
                        {"the Files editor's untouched OK", "Update and run"}}),
        // a second record of a key held once
        {"a second ELAM", {"ELAM      1.54051", "ELAM      1.5406 1.5444 0.5"}, false, "", {1.54051},
         "", {"the run's input", "the Controls editor's untouched OK"}},
        {"a second RELX", {"RELX         20  0.05 1.0  1.0  1.0  1.0     20.0      0.02     100.0",
                           "RELX          3  0.05 1.0  1.0  1.0  1.0     20.0      0.02     100.0"},
         false, "", {20, 0.05, 1, 1, 1, 1, 20, 0.02, 100}, "", {"the run's input", "the Controls editor's untouched OK"}},
        {"a second ZETT", {"ZETT      0.0       0.0       0.0", "ZETT      0.05"}, false, "", {0, 0, 0}, "",
         {"the run's input", "the Globals editor's untouched OK"}},
        {"a second TITL", {"TITL      First", "TITL      Second"}, false, "", {}, "First", TITLE_READERS},
        {"a second DIST", {"DIST      3 2 0 0 2", "DIST      5 4 0 0 2"}, false, "", {3, 2, 0, 0, 2}, "",
         {"Distances", "Distance options' untouched Update"}},
        // a codeword's fraction is its multiplier: read as typed
        {"CZET 11.5", {"CZET      11.5      0.0       0.0"}, false, "", {11.5, 0, 0}, "",
         {"the run's input", "the Globals editor's untouched OK"}},
    };
}


std::string KeyOf(const Form& form) { return RecordKey(form.lines.front()); }

const std::vector<Form>& Forms() {
    static const std::vector<Form> forms = {
        // An XYZ label typed with one blank before its type.
        {"C1, one blank before type 6", {"XYZ       C1 6 0.125 0.25 0.375 1.0 0.7 1 0 0 0"}, false, "C1",
         {6, 0.125, 0.25, 0.375, 1.0, 0.7, 1, 0, 0, 0}},
        {"Zn, one blank before type 30", {"XYZ       Zn 30 0.0 0.0 0.0 1.0 0.8 24 0 0 0"}, false, "Zn",
         {30, 0, 0, 0, 1.0, 0.8, 24, 0, 0, 0}},
        {"type 0", {"XYZ       C         0  0.12500  0.25000  0.37500  1.00000  0.70000  1  0  0  0"}, true},
        {"the type after the occupancy",
         {"XYZ       C1        0.12500   0.25000   0.37500   1.00000       6.0   0.70000"}, true},
        // Read as today: "Si 14" is the label "Si 1" with the type 4; the
        // program's own lines, a Fourier peak, labels with blanks and signs.
        {"Si 14", {"XYZ       Si 14 0.0 0.0 0.0 1.0 0.5 24 0 0 0"}, false, "Si 1", {4, 0, 0, 0, 1.0, 0.5, 24, 0, 0, 0}},
        {"the program's own C1 6",
         {"XYZ       C1 6     1  0.12500  0.25000  0.37500  1.00000  0.70000  1  0  0  0"}, false, "C1 6",
         {1, 0.125, 0.25, 0.375, 1.0, 0.7, 1, 0, 0, 0}},
        {"a Fourier peak", {"XYZ       P 45     1    0.1234    0.2345    0.3456    1.0000    1.0000"}, false, "P 45",
         {1, 0.1234, 0.2345, 0.3456, 1.0, 1.0, 0, 0, 0, 0}},
        {"O 1", {"XYZ       O 1      8  0.12500  0.25000  0.37500  1.00000  0.70000  1  0  0  0"}, false, "O 1",
         {8, 0.125, 0.25, 0.375, 1.0, 0.7, 1, 0, 0, 0}},
        {"Fe3+", {"XYZ       Fe3+    26  0.12500  0.25000  0.37500  1.00000  0.70000  1  0  0  0"}, false, "Fe3+",
         {26, 0.125, 0.25, 0.375, 1.0, 0.7, 1, 0, 0, 0}},
        // A tab or a comma after the three-letter key.
        {"tabs", {"XYZ\tN\t7\t0.125\t0.25\t0.375\t1.0\t0.7\t1\t0\t0\t0"}, false, "N",
         {7, 0.125, 0.25, 0.375, 1.0, 0.7, 1, 0, 0, 0}},
        {"commas", {"XYZ,C1,6,0.125,0.25,0.375,1.0,0.7,1,0,0,0"}, false, "C1",
         {6, 0.125, 0.25, 0.375, 1.0, 0.7, 1, 0, 0, 0}},
        // Numbers without a point are the numbers typed; values typed from
        // column 6 are read from there.
        {"POLY 20", {"POLY      20 0.03 0 0 0", "ICLT          1"}, false, "", {20, 0.03, 0, 0, 0}},
        {"SPLC 20", {"SPLC      20 20.05 0", "SPLC      100 100.1 0", "ICLT         -1"}, false, "", {20, 20.05, 0}},
        {"DIST 3 2", {"DIST      3 2 0 0 2"}, false, "", {3, 2, 0, 0, 2}},
        {"a run-on exponent", {"BKGR      100-50 0 0 0 0"}, true},
        {"SCAL from column 6", {"SCAL 0.0012 0.5"}, false, "", {0.0012, 0.5}},
        {"HWTH from column 6", {"HWTH 0.01 -0.005 0.008"}, false, "", {0.01, -0.005, 0.008}},
        // Decimal commas among values separated by blanks.
        {"ZETT -0,05", {"ZETT      -0,05 0 0"}, true},
        {"RELX 0,005", {"RELX      20 0,005 1.0 1.0 1.0 1.0 20.0 0.02 100.0"}, true},
        {"CELL 4,3596", {"CELL      4,3596 4,3596 4,3596 90 90 90"}, true},
        {"ANOM Zn -10,5 2,5", {"ANOM      Zn -10,5 2,5"}, true},
        {"ANOM Zn -10.5 2.5", {"ANOM      Zn -10.5 2.5"}, false, "Zn", {-10.5, 2.5}},
        {"DAMP 1,5: more values than the record holds", {"DAMP      1,5"}, true},
        // Commas as the only separator: read as the separator gives them.
        {"SCAL 0,0012", {"SCAL      0,0012"}, false, "", {0, 12}},
        {"SCAL 0.0012,0.5", {"SCAL      0.0012,0.5"}, false, "", {0.0012, 0.5}},
        {"CELL with commas", {"CELL      4.3596,4.3596,4.3596,90,90,90"}, false, "",
         {4.3596, 4.3596, 4.3596, 90, 90, 90}},
        {"PHNA 2,1", {"PHNA      2,1"}, false, "", {2}},
        // Texts stay as typed.
        {"TITL 2D-1", {"TITL      2D-1"}, false, "", {}, "2D-1"},
        {"TITL 13 12 2026", {"TITL      13 12 2026"}, false, "", {}, "13 12 2026"},
        {"PHTI 5D-3 2", {"PHTI      5D-3 2"}, false, "", {}, "5D-3 2"},
    };
    return forms;
}

// ---- what a reader did ----

struct Outcome {
    bool refused = false;
    std::string refusal;   // the box or listing line that refused
    std::optional<std::string> label;
    std::vector<double> values;
    std::optional<std::string> text;
    double tolerance = 0;            // of the values, for outputs that round them
    std::vector<double> tolerances;  // of each value, where they differ
    std::string changed;    // the files of the folder made, changed or removed
};

std::vector<std::string> WithTyped(std::vector<std::string> lines, const Form& form) {
    size_t after = 0;   // the line the next typed one follows when its key has no record left
    std::vector<bool> typed(lines.size(), false);
    for (const std::string& line : form.lines) {
        const std::string key = RecordKey(line);
        size_t at = 0;
        while (at < lines.size() && (typed[at] || RecordKey(lines[at]) != key)) ++at;
        if (at == lines.size()) {
            at = after + 1;
            lines.insert(lines.begin() + long(at), line);
            typed.insert(typed.begin() + long(at), true);
        } else {
            lines[at] = line;
            typed[at] = true;
        }
        after = at;
    }
    return lines;
}

// The nth record of key (from 0) of a file, as a line; empty when none.
std::string NthRecord(const fs::path& file, const std::string& key, size_t n) {
    for (const std::string& line : ReadLines(file))
        if (RecordKey(line) == key && n-- == 0) return line;
    return {};
}

// A record line the program wrote, as the one reading of its key takes it.
Outcome WrittenRecord(const std::string& line) {
    Outcome o;
    const std::string key = RecordKey(line);
    const std::string handed = HandedOutRecord(line);
    if (line.empty()) {
        o.refused = true;
        o.refusal = "no " + key + " record written";
    } else if (key == "XYZ ") {
        AtomRecord atom;
        if (!ParseAtomRecord(handed, atom)) o.refusal = "written XYZ unreadable: " + line;
        o.label = std::string(TrimRight(atom.label));
        o.values = {double(atom.type), atom.x, atom.y, atom.z, atom.occupancy, atom.b};
    } else if (key == "CELL") {
        std::array<float, 6> cell{};
        float leading = 0;
        ParseCellRecord(handed, cell, leading);
        o.values.assign(cell.begin(), cell.end());
    } else if (IsTextKey(key)) {
        o.text = std::string(TrimRight(handed));
    } else {
        std::array<float, 10> values{};
        ReadRealValues(IsLabelKey(key) ? handed.substr(10) : handed, values);
        o.values.assign(values.begin(), values.end());
    }
    return o;
}

// ---- playing a command on the typed project ----

struct Scene {
    const RefinedExample& made = refined();   // made before the workspace, whose kit it would replace
    Workspace w;
    fs::path here = w.data / "received";
    std::map<std::string, std::string> before;

    // The refined example with form typed into the project (or into the
    // other project Add phase takes its phase from), opened.
    // A form typed after the open goes into the working copy, as Edit all
    // would put it; the boxes of the open are kept in openBoxes.
    Scene(const Form& form, bool intoOther) {
        fs::copy(made.dir, here, fs::copy_options::recursive);
        const std::vector<std::string> lines = ReadLines(here / PROJECT);
        if (!form.afterOpen) WriteLines(here / (intoOther ? OTHER : PROJECT), WithTyped(lines, form));
        w.kit->fileAnswers = {(here / PROJECT).string()};
        OpenProject(0);
        if (form.afterOpen) WriteLines(WorkingCopy(), WithTyped(ReadLines(WorkingCopy()), form));
        openBoxes = w.kit->boxes;
        w.kit->boxes.clear();
        before = FilesIn(here);
    }
    decltype(w.kit->boxes) openBoxes;
    void Menu(int id) {
        int quit = 0;
        DispatchMenuCommand(id, quit);
    }
    fs::path WorkingCopy() const { return here / "%example.par"; }
    // The outcome so far: refused when a box names the key's record.
    Outcome Boxes(const std::string& key) const {
        Outcome o;
        const std::string named = "Error reading " + std::string(TrimRight(key)) + " record";
        for (const auto& box : w.kit->boxes)
            if (box.text.rfind(named, 0) == 0) o.refused = true, o.refusal = box.text;
        return o;
    }
    std::string Changed() const { return ChangedFiles(before, FilesIn(here)); }
    // Plays menu command id: refused when a box names the key's record, and
    // the files it changed.
    Outcome Played(int id, const std::string& key) {
        Menu(id);
        Outcome o = Boxes(key);
        o.changed = Changed();
        return o;
    }
};

// A reader: the keys it reads and how it plays and observes one form;
// observes is false for a command whose reading shows in no file.
struct Reader {
    const char* name;
    std::set<std::string> keys;
    std::function<Outcome(const Form&)> read;
    bool observes = true;
    std::set<std::string> refuses;   // keys it reads without showing the reading: refused forms only
};

// The first number of a text, cut at a parenthesis (an e.s.d.).
double NumberOf(std::string text) {
    text = text.substr(0, text.find('('));
    return std::strtod(text.c_str(), nullptr);
}

// The words of a line, each e.s.d. in parentheses left out ("0(   0)" is 0).
std::vector<std::string> Words(std::string line) {
    for (size_t open = line.find('('); open != std::string::npos; open = line.find('(')) {
        const size_t close = line.find(')', open);
        line.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
    }
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The numbers of a line, its other words ("A", "deg.") left out.
std::vector<double> Numbers(const std::string& line) {
    std::vector<double> numbers;
    for (const std::string& w : Words(line)) {
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        if (end != w.c_str() && *end == '\0') numbers.push_back(v);
    }
    return numbers;
}

// The line of a file that begins (after blanks) with start, and the lines after it.
std::vector<std::string> LinesFrom(const fs::path& file, const std::string& start) {
    std::vector<std::string> lines = ReadLines(file);
    auto at = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return TrimBlanks(l).rfind(start, 0) == 0; });
    return at == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(at, lines.end());
}

// ---- the readers ----

// The run's input step on the working copy, its pattern not read; what the
// engine's blocks hold afterwards.
Outcome RunInput(const Form& form) {
    Scene s(form, false);
    const std::string key = KeyOf(form);
    engine::ZeroEngineData();
    EXPECT_GE(LoadProjectRecords(s.WorkingCopy().string()), 1);
    engine::EngineFiles& files = engine::engineFiles();
    const fs::path listing = s.w.root / "input.out";   // beside the folder, not in it
    OpenFileOnFreeUnit(files.listFileSlot, listing.string(), "unknown");
    files.listFileName = listing.string();
    engine::InputStageHooks& hooks = engine::inputStageHooks();
    hooks.readMeasuredPattern = [](int&) {};
    int refine = 0, error = 0;
    engine::ReadEngineInput(refine, error);
    hooks = engine::DefaultInputStageHooks();
    CloseSlot(files.listFileSlot);
    files.listFileSlot = 0;
    FreeProjectRecords();
    Outcome o;
    o.changed = s.Changed();
    const std::vector<std::string> lines = ReadLines(listing);
    const std::string named = " Error reading " + std::string(TrimRight(key)) + " record";
    if (error != 0) {
        o.refused = !lines.empty() && lines.back().rfind(named, 0) == 0;
        o.refusal = lines.empty() ? "" : lines.back();
        if (!o.refused) o.refusal = "the run stopped otherwise: " + o.refusal;
        return o;
    }
    using namespace engine;
    const auto& phase = phaseStructure().phaseValue[0];
    if (key == "XYZ ") {
        const AtomTable& t = atomTable();
        o.label = std::string(TrimRight(t.atomName[0]));
        const auto& v = t.atomValue[0];
        o.values = {double(t.atomScatteringSet[0]), v[ATOM_X], v[ATOM_Y], v[ATOM_Z],
                    v[ATOM_OCCUPANCY] * float(t.atomFlags[0][0]), v[ATOM_B]};
    } else if (key == "CELL") {
        o.values.assign(phaseStructure().inputCell[0].begin(), phaseStructure().inputCell[0].end());
    } else if (key == "SCAL") {
        o.values = {phase[PHASE_SCALE], phase[PHASE_OVERALL_B]};
    } else if (key == "HWTH") {
        o.values = {phase[PHASE_U], phase[PHASE_U + 1], phase[PHASE_U + 2]};
    } else if (key == "POLY") {
        const auto& c = inputStepValues().polynomialCoefficients;
        o.values.assign(c.begin(), c.begin() + 5);
    } else if (key == "SPLC") {
        const SplineKnot& k = inputStepValues().splineKnots[0];
        o.values = {k.abscissa, k.twoTheta, k.secondDerivative};
    } else if (key == "PHNA") {
        o.values = {double(phaseStructure().atomCount[0])};
    } else if (key == "ANOM") {   // no sets given: the element's own set, Zn's the 30th
        const ScatteringTables& t = scatteringTables();
        o.label = std::string(TrimRight(t.scatteringName[29]));
        o.values = {t.fPrime[29], t.fDoublePrime[29]};
    } else if (key == "TITL") {
        o.text = std::string(TrimRight(engineJob().jobTitle));
    } else if (key == "SPGR") {
        o.text = std::string(TrimRight(phaseStructure().spaceGroupSymbol[0]));
    } else if (key == "ELAM") {
        o.values = {instrumentSettings().wavelength[0]};
    } else if (key == "RELX") {
        const EngineJob& job = engineJob();
        const InstrumentSettings& inst = instrumentSettings();
        const auto& relax = inputStepValues().relaxationFactors;
        o.values = {double(job.maxCycles), job.convergenceLimit, relax[0], relax[1], relax[2], relax[3],
                    inst.rangeStart, inst.rangeStep};   // the end is settled with the pattern
    } else if (key == "ZETT") {
        const auto& g = globalParameters().globalValue;
        o.values = {g[GLOBAL_ZERO_POINT], g[GLOBAL_DISPLACEMENT], g[GLOBAL_TRANSPARENCY]};
    } else {
        ADD_FAILURE() << "the run's observer has no " << key;
    }
    return o;
}

// What became of the second record of a form that holds one, when it is
// not in the file as typed; empty otherwise.
std::string SecondRecordLost(const fs::path& file, const Form& form) {
    if (!HoldsSecondRecord(form)) return {};
    const std::string second = NthRecord(file, KeyOf(form), 1);
    if (TrimRight(second) == TrimRight(form.lines[1])) return {};
    return "the second record is now [" + second + "]";
}

// An editor closed with OK untouched: the first record of the key it wrote,
// and the second of a key held once, kept as typed.
Reader UntouchedOk(const char* name, std::set<std::string> keys, int menu, int dialog,
                   std::set<std::string> refuses = {}) {
    Reader reader = {name, std::move(keys), [menu, dialog](const Form& form) {
                Scene s(form, false);
                s.w.kit->ScriptDialog(dialog).Press(kit::DIALOG_OK);
                Outcome o = s.Played(menu, KeyOf(form));
                if (o.refused) return o;
                if (!s.w.kit->boxes.empty()) o.refusal = "box: " + s.w.kit->boxes.front().text;
                o.refusal += SecondRecordLost(s.WorkingCopy(), form);
                Outcome written = WrittenRecord(NthRecord(s.WorkingCopy(), KeyOf(form), 0));
                written.changed = o.changed;
                written.refusal += o.refusal;
                return written;
            }};
    reader.refuses = std::move(refuses);
    return reader;
}

// The open: the name it settles for the file of the form's key, from the folder.
Outcome TheOpen(const Form& form) {
    Scene s(form, false);
    Outcome o;
    const std::string named = "Error reading " + std::string(TrimRight(KeyOf(form))) + " record";
    for (const auto& box : s.openBoxes)
        if (box.text.rfind(named, 0) == 0) o.refused = true, o.refusal = box.text;
    o.changed = s.Changed();
    if (o.refused) return o;
    const ProjectFiles& f = projectFiles();
    const std::map<std::string, const std::string*> names = {
        {"PWDT", &f.rawDataFile}, {"PWUT", &f.listingFile}, {"PWSM", &f.summaryFile}, {"PWFO", &f.fourierFile}};
    const fs::path name{std::string(TrimRight(*names.at(KeyOf(form))))};
    o.text = (name.is_absolute() ? name.lexically_relative(s.here) : name).generic_string();
    return o;
}

const std::set<std::string> PHASE_KEYS = {"XYZ ", "CELL", "SCAL", "HWTH", "PHNA", "PHTI", "SPGR"};
const std::set<std::string> PHASE_REFUSED_KEYS = {"PHMW", "ASYM", "JOBT"};

Outcome DeletePhaseTwo(const Form& form) {
    Scene s(form, false);
    s.w.kit->boxAnswers = {kit::BOX_YES};
    Outcome o = s.Played(40069, KeyOf(form));
    if (o.refused) return o;
    Outcome written = WrittenRecord(NthRecord(s.WorkingCopy(), KeyOf(form), 0));
    written.changed = o.changed;
    return written;
}

// Add phase from the other project, which holds the form: the records of the
// added phase, the third; its first atom is the fourth.
Outcome AddPhaseFromOther(const Form& form) {
    Scene s(form, true);
    uiRequest().addPhaseSource = 2;
    uiRequest().addPhaseSourceFile = (s.here / OTHER).string();
    s.w.kit->ScriptDialog(119).Press(kit::DIALOG_OK);
    s.Menu(40078);
    Outcome o = s.Boxes(KeyOf(form));
    if (o.refused) {
        o.changed = s.Changed();
        return o;
    }
    const std::string key = KeyOf(form);
    Outcome written = WrittenRecord(NthRecord(s.WorkingCopy(), key, key == "XYZ " ? 3 : 2));
    if (key == "PHNA") written.values.resize(1);
    return written;
}

// The CIF of the first phase: its cell and its first atom.
Outcome Cif(const Form& form) {
    Scene s(form, false);
    Outcome o = s.Played(40056, KeyOf(form));
    if (o.refused) return o;
    const fs::path cif = s.here / "%example.cif";
    // A text item: its value, unquoted.
    auto text = [&](const std::string& item) {
        const std::vector<std::string> from = LinesFrom(cif, item);
        if (from.empty()) return std::string("(no ") + item + ")";
        std::string value(TrimBlanks(from[0].substr(item.size())));
        if (value.empty() && from.size() > 2) value = from[1].substr(1);   // a text field
        if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"')) value = value.substr(1, value.size() - 2);
        return value;
    };
    if (KeyOf(form) == "TITL") return o.text = text("_publ_section_title"), o;
    if (KeyOf(form) == "SPGR") return o.text = text("_symmetry_space_group_name_H-M"), o;
    if (KeyOf(form) == "CELL") {
        for (const char* item : {"_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha",
                                 "_cell_angle_beta", "_cell_angle_gamma"}) {
            const std::vector<std::string> from = LinesFrom(cif, item);
            o.values.push_back(from.empty() ? NAN : NumberOf(Words(from[0]).at(1)));
        }
        o.tolerance = 1e-3;
        return o;
    }
    const std::vector<std::string> loop = LinesFrom(cif, "_atom_site_type_symbol");
    const std::vector<std::string> atom = loop.size() > 1 ? Words(loop[1]) : std::vector<std::string>{};
    if (atom.size() < 8) return o.refusal = "no atom in the CIF", o;
    o.label = atom[0];   // written without inner blanks
    o.values = {double(crystal::GetElementNumber(atom[7])), NumberOf(atom[1]), NumberOf(atom[2]), NumberOf(atom[3]),
                NumberOf(atom[4]), NumberOf(atom[5]) * EIGHT_PI_SQUARED};
    o.tolerances = {0, 5e-5, 5e-5, 5e-5, 5e-4, 0.05};   // four decimals, three, U to three
    return o;
}

// Distances: the limits it states, the cell and the first atom it lists, the
// titles it heads the listing with.
Outcome Distances(const Form& form) {
    Scene s(form, false);
    const std::string key = KeyOf(form);
    Outcome o = s.Played(40046, key);
    if (o.refused) return o;
    const fs::path dis = s.here / "%example.dis";
    o.tolerance = 1e-4;
    if (key == "DIST") {
        // "range min - max A": values 3 and 1, then 4 and 2
        const std::vector<std::string> d = Words(LinesFrom(dis, "Distances calculated").at(0));
        const std::vector<std::string> a = Words(LinesFrom(dis, "Angles calculated").at(0));
        o.values = {NumberOf(d.at(7)), NumberOf(a.at(7)), NumberOf(d.at(5)), NumberOf(a.at(5))};
        o.tolerance = 0.005;
    } else if (key == "CELL") {
        o.values = Numbers(LinesFrom(dis, "Cell parameters").at(3));
        o.tolerance = 1e-3;
    } else if (key == "XYZ ") {
        const std::string row = LinesFrom(dis, "Atom          x").at(1);
        o.label = std::string(TrimBlanks(row.substr(7, 4)));
        o.values = {NAN};   // no type listed
        for (double v : Numbers(row.substr(11))) o.values.push_back(v);
    } else if (key == "TITL") {
        o.text = std::string(TrimBlanks(ReadLines(dis).at(1)));
    } else if (key == "PHTI") {
        const std::string head = LinesFrom(dis, "* PHASE NO.  1:").at(0);
        o.text = std::string(TrimBlanks(head.substr(head.find(':') + 1, head.rfind('*') - head.find(':') - 1)));
    }
    return o;
}

// Tables: the values of the first phase and the pattern it lists.
Outcome Tables(const Form& form) {
    Scene s(form, false);
    const std::string key = KeyOf(form);
    Outcome o = s.Played(40054, key);
    if (o.refused) return o;
    const fs::path tab = s.here / "%example.tab";
    auto after = [&](const std::string& start, size_t word) {
        const std::vector<std::string> from = LinesFrom(tab, start);
        const std::vector<std::string> words = from.empty() ? std::vector<std::string>{} : Words(from[0]);
        return word < words.size() ? NumberOf(words[word]) : NAN;
    };
    if (key == "CELL") {
        const std::vector<std::string> cell = LinesFrom(tab, "Unit cell");
        o.values = Numbers(cell.at(0).substr(cell.at(0).find(':') + 1));
        for (double v : Numbers(cell.at(1))) o.values.push_back(v);
        o.tolerance = 1e-5;
    } else if (key == "SCAL") {
        o.values = {after("Scale factor", 3), after("Overall temp. fact. coeff.", 5)};
        o.tolerance = 1e-4;
    } else if (key == "XYZ ") {
        // *10**4 x, y, z, then SOF and B
        const std::string row = LinesFrom(tab, "*10**4").at(2);
        o.label = std::string(TrimBlanks(row.substr(1, 4)));
        const std::vector<std::string> w = Words(row.substr(5));
        o.values = {NAN, NumberOf(w.at(0)) / 1e4, NumberOf(w.at(1)) / 1e4, NumberOf(w.at(2)) / 1e4,
                    NumberOf(w.at(3)), NumberOf(w.at(4))};
        o.tolerances = {0, 5e-5, 5e-5, 5e-5, 5e-4, 0.05};   // four decimals, three, one
    } else if (key == "POLY") {
        // The second coefficient, as the step of the last "in steps of" line
        // (the first is the range's).
        const std::vector<std::string> steps = LinesFrom(tab, "in steps of");
        std::string last;
        for (const std::string& line : steps)
            if (line.find("in steps of") != std::string::npos) last = line;
        o.values = {NAN, NumberOf(Words(last).at(4))};
        o.tolerance = 1e-5;
    } else if (key == "SPLC") {
        o.values = Numbers(LinesFrom(tab, "Cubic spline calibration").at(2));
        o.values.resize(3);
        o.tolerance = 1e-4;
    } else if (key == "PHTI") {
        const std::string head = LinesFrom(tab, "Phase no.  1").at(0);
        o.text = std::string(TrimBlanks(head.substr(head.find('1') + 1)));
    }
    return o;
}

// A command whose reading shows in no file: it reads or refuses.
Reader ReadsOrRefuses(const char* name, std::set<std::string> keys, int menu) {
    return {name, std::move(keys), [menu](const Form& form) {
                Scene s(form, false);
                Outcome o = s.Played(menu, KeyOf(form));
                return o;
            },
            false};
}

// Update and run of a working copy that holds the form: the copy goes over
// the project, as asked; the run reads it or refuses it, writing nothing else.
Outcome UpdateAndRun(const Form& form) {
    Scene s(form, false);
    Outcome o = s.Played(40043, KeyOf(form));
    const std::string updated = PROJECT + " ";
    if (const size_t at = o.changed.find(updated); at != std::string::npos) o.changed.erase(at, updated.size());
    return o;
}

// The Fourier calculation: the map title it writes (the map file's second
// line, its first ten characters).
Outcome FourierMapTitle(const Form& form) {
    Scene s(form, false);
    Outcome o = s.Played(40049, KeyOf(form));
    if (o.refused) return o;
    const std::vector<std::string> lines = ReadLines(s.here / "%example.plo");
    if (lines.size() < 2) return o.refusal = "no map file", o;
    o.text = std::string(TrimRight(lines[1]));
    return o;
}

// Distance options: the fields it shows, and the record its untouched
// Update writes.
Outcome DistanceOptions(const Form& form) {
    Scene s(form, false);
    s.w.kit->ScriptDialog(126).Press(kit::DIALOG_OK);
    Outcome o = s.Played(40047, KeyOf(form));
    if (o.refused) return o;
    const auto* shown = s.w.kit->LastDialog(126);
    if (!shown) return o.refusal = "no dialog", o;
    o.values = {NumberOf(shown->shown.at(1373)), NumberOf(shown->shown.at(1375))};
    const Outcome written = WrittenRecord(NthRecord(s.WorkingCopy(), "DIST", 0));
    o.values.insert(o.values.end(), written.values.begin(), written.values.begin() + 4);
    o.tolerance = 0.005;
    o.refusal = SecondRecordLost(s.WorkingCopy(), form);
    return o;
}

// Save as: the title the open shows of the copy and the copy's TITL.
Outcome SaveAs(const Form& form) {
    Scene s(form, false);
    s.w.kit->fileAnswers = {(s.here / "copy.rec").string()};
    s.Menu(40025);
    Outcome o;
    const std::string started = "Started project: ";
    for (const std::string& line : s.w.Log())
        if (line.rfind(started, 0) == 0) o.text = line.substr(started.size());
    const Outcome written = WrittenRecord(NthRecord(s.here / "copy.rec", "TITL", 0));
    if (written.text != o.text) o.refusal = "the copy holds " + written.text.value_or("no title");
    return o;
}

Outcome ParseAtom(const Form& form) {
    Scene s(form, false);
    LoadProjectRecords(s.WorkingCopy().string());
    std::string data;
    FindRecord("XYZ", data);
    FreeProjectRecords();
    Outcome o;
    AtomRecord atom;
    if (!ParseAtomRecord(data, atom)) return o.refused = true, o.refusal = "ParseAtomRecord: XYZ unread", o;
    o.label = std::string(TrimRight(atom.label));
    o.values = {double(atom.type), atom.x, atom.y, atom.z, atom.occupancy, atom.b};
    for (int flag : atom.flags) o.values.push_back(flag);
    return o;
}

Outcome ParseCell(const Form& form) {
    Scene s(form, false);
    LoadProjectRecords(s.WorkingCopy().string());
    std::string data;
    FindRecord("CELL", data);
    FreeProjectRecords();
    Outcome o;
    std::array<float, 6> cell{};
    float leading = 0;
    if (!ParseCellRecord(data, cell, leading)) return o.refused = true, o.refusal = "ParseCellRecord: CELL unread", o;
    o.values.assign(cell.begin(), cell.end());
    return o;
}

const std::vector<Reader>& Readers() {
    static const std::vector<Reader> readers = {
        {"the run's input",
         {"XYZ ", "CELL", "SCAL", "HWTH", "ZETT", "BKGR", "RELX", "ANOM", "POLY", "SPLC", "DAMP", "PHNA", "TITL",
          "SPGR", "ELAM"},
         RunInput, true, {"JOBT", "UTPT", "FRMT", "ICLT", "ASYM", "LIMP", "BLOK", "DSPL"}},
        UntouchedOk("the phase editor's untouched OK", PHASE_KEYS, 40033, 113, PHASE_REFUSED_KEYS),
        {"Delete phase 2", PHASE_KEYS, DeletePhaseTwo, true, PHASE_REFUSED_KEYS},
        {"Add phase from another project", PHASE_KEYS, AddPhaseFromOther, true, {"PHMW", "ASYM"}},
        UntouchedOk("the Controls editor's untouched OK", {"RELX", "ANOM", "POLY", "DAMP", "ELAM"}, 40031, 104,
                    {"JOBT", "UTPT", "ICLT"}),
        UntouchedOk("the Globals editor's untouched OK", {"ZETT", "BKGR", "CZET"}, 40032, 112, {"JOBT"}),
        UntouchedOk("the Files editor's untouched OK", {"TITL", "PWDT", "PWUT", "PWSM", "PWFO", "PWBG", "PWWG"}, 40029,
                    101, {"JOBT", "FRMT"}),
        {"the open", {"PWDT", "PWUT", "PWSM", "PWFO"}, TheOpen},
        {"Save as", {"TITL"}, SaveAs},
        {"CIF", {"XYZ ", "CELL", "TITL", "SPGR"}, Cif, true, {"JOBT", "PHNA", "PHMW", "ASYM", "DIST", "TABL"}},
        {"Distances", {"XYZ ", "CELL", "DIST", "TITL", "PHTI"}, Distances, true, {"JOBT", "PHNA"}},
        {"Tables", {"XYZ ", "CELL", "SCAL", "ZETT", "BKGR", "RELX", "DAMP", "POLY", "SPLC", "PHTI"}, Tables, true,
         {"JOBT", "TABL", "ICLT", "PHNA", "PHMW", "ASYM", "PWDT"}},
        ReadsOrRefuses("Peak widths", {"HWTH", "RELX", "JOBT"}, 40044),
        ReadsOrRefuses("the Fourier calculation", {"CELL", "FORD"}, 40049),
        {"the Fourier map's title", {"PTIT"}, FourierMapTitle},
        ReadsOrRefuses("Fourier options", {"FORD"}, 40085),
        ReadsOrRefuses("Table options", {"TABL"}, 40080),
        ReadsOrRefuses("Plot options", {"JOBT"}, 40039),
        ReadsOrRefuses("the CIF raw-data report", {"JOBT"}, 40057),
        {"Update and run", {}, UpdateAndRun, false, {"PWDT", "PWUT"}},
        {"Distance options' untouched Update", {"DIST"}, DistanceOptions},
        {"ParseAtomRecord", {"XYZ "}, ParseAtom},
        {"ParseCellRecord", {"CELL"}, ParseCell},
    };
    return readers;
}

// The reading a reader should give of a form, in the values it observes.
std::vector<double> Expected(const Reader& reader, const Form& form) {
    const std::string name = reader.name;
    if (name == "Distance options' untouched Update") return {3, 2, 3, 2, 0, 0};   // shown, then written
    if (name == "Distances" && KeyOf(form) == "DIST") return {3, 2, 0, 0};
    return form.values;
}

// A label as the CIF writes it: without inner blanks.
std::string Closed(std::string label) {
    std::erase(label, ' ');
    return label;
}

// Plays every form against every reader of its key; the number of plays.
int PlayEveryReader(const std::vector<Form>& forms) {
    int played = 0;
    for (const Form& form : forms) {
        const std::string key = KeyOf(form);
        for (const Reader& reader : Readers()) {
            if (!reader.keys.contains(key) && !(form.refused && reader.refuses.contains(key))) continue;
            if (!form.readers.empty() && !form.readers.contains(reader.name)) continue;
            SCOPED_TRACE(std::string(reader.name) + " reading " + form.what + " [" + form.lines.front() + "]");
            const Outcome o = reader.read(form);
            ++played;
            if (form.refused) {
                EXPECT_TRUE(o.refused) << o.refusal;
                EXPECT_NE(o.refusal.find(std::string(TrimRight(key))), std::string::npos) << o.refusal;
                EXPECT_EQ(o.changed, "");
                continue;
            }
            EXPECT_FALSE(o.refused) << o.refusal;
            EXPECT_EQ(o.refusal, "");
            if (o.label && !form.label.empty()) {
                EXPECT_EQ(*o.label, std::string(reader.name) == "CIF" ? Closed(form.label) : form.label);
            }
            if (!form.text.empty()) {   // the CIF writes a symbol without its blanks
                const bool closed = std::string(reader.name) == "CIF" && key == "SPGR";
                EXPECT_EQ(o.text.value_or("(none)"), closed ? Closed(form.text) : form.text);
            }
            const std::vector<double> expected = Expected(reader, form);
            if (reader.observes) {
                EXPECT_TRUE(!o.values.empty() || o.text) << "nothing observed";
            }
            for (size_t k = 0; k < std::min(o.values.size(), expected.size()); ++k) {
                if (std::isnan(o.values[k])) continue;   // a value the output does not show
                const double given = k < o.tolerances.size() ? o.tolerances[k] : o.tolerance;
                // a scale of 0 is 1e-20 to the run
                const double tolerance = std::max({given, 1e-6 * std::fabs(expected[k]), 1e-12});
                EXPECT_NEAR(o.values[k], expected[k], tolerance) << "value " << k + 1;
            }
        }
    }
    return played;
}

}  // namespace

TEST(OneReading, EveryReaderTakesAHandTypedRecordAsTypedOrRefusesIt) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    EXPECT_GT(PlayEveryReader(Forms()), 100);
}

// Whole-number fields typed as reals (every key with one), texts and file
// names typed from columns 6-10, tabs in texts, a note after a symbol and
// a second record of a key held once, with the forms that read as before.
TEST(OneReading, WholeNumbersTextsAndSecondRecordsReadAlikeEverywhere) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    std::vector<Form> forms = WholeNumbersTypedAsReals();
    for (const Form& form : TextsAndSecondRecords()) forms.push_back(form);
    EXPECT_GT(PlayEveryReader(forms), 100);
}

}  // namespace korvane::test
