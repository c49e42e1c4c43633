// Every command that reads the project's records itself (the outputs, the
// Fourier calculation and its options, the plots, crystallinity, Add phase
// from another project, the Files editor and the option dialogs) on the
// refined example with one hand-typed record the record reader cannot take
// as written: the command refuses with one box and a log line naming the
// record, writes nothing and leaves the project, its working copy and every
// file beside them as they were. Records typed short of their layout still
// read, the missing values blank, and the command goes on.
#include <gtest/gtest.h>

#include <functional>

#include "app/base/command_outputs.hpp"
#include "app/base/shell_state.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "editors/crystallinity.hpp"
#include "fourier/fourier_atoms.hpp"
#include "kit/dialogs.hpp"
#include "phases/phase_commands.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/refined_example.hpp"
#include "tests/app/workspace.hpp"

namespace korvane::test {
namespace {

constexpr int MENU_ADD_PHASE = 40078;
const std::string PROJECT = "example.rec";
const std::string OTHER = "other.rec";

// The example refined and updated, made once, copied into each row's folder.
const RefinedExample& refined() {
    static const RefinedExample made("korvane-unreadable-",
                                     {"XYZ       P 87     1   0.10000   0.20000   0.30000   0.10000   1.00000"});
    return made;
}

// A hand-typed record: it replaces the first record of its key, or follows
// the first record of after when the project has none.
struct Typed {
    const char* line;
    const char* after = "TITL";
};

// Lines the record reader refuses: a letter typed for a digit, two values
// run together, a value run into the label.
const Typed JOBT_LETTER = {"JOBT          0    l    2   -1    0    0    1    1"};
const Typed CELL_RUN_TOGETHER = {"CELL      4.3596000004.3596    4.3596    90.0      90.0      90.0"};
const Typed BETA_IN_LABEL = {"BETA      Si0.00123456 0.1", "XYZ "};
const Typed XYZ_LETTER = {"XYZ       Si       14 0.0      O.O      0.0      1.0      0.5       24  0  0  0"};
const Typed XYZ_COMMA_LABEL = {"XYZ       Si,1     14 0.0      0.0      0.0      1.0      0.5       24  0  0  0"};
const Typed HWTH_LETTER = {"HWTH      0.0       0.0       O.5"};
const Typed RVAL_LETTER = {"RVAL         10  1601    14  l2.5"};
const Typed FORD_LETTER = {"FORD      6  500  0  2000  2.0  0.0  -2.O"};
const Typed FLIM_LETTER = {"FLIM      -0.04 1.04 -0.04 1.04 -0.04 l.04"};
const Typed CRYS_LETTER = {"CRYS      20 100 1.5 2.5x"};
const Typed BGSC_LETTER = {"BGSC      1.O"};
const Typed TABL_LETTER = {"TABL          4    l    4    1"};
const Typed DIST_LETTER = {"DIST      3.0 2.0 0.0 0.0 l"};

// Lines typed short of their layout, or with fewer blanks than its columns:
// read as typed, the missing values blank.
const Typed TABL_SHORT = {"TABL          4"};
const Typed BETA_SHORT = {"BETA      Si  0.0012345 0.002", "XYZ "};
const Typed XYZ_SHORT = {"XYZ       Si       14 0.0      0.0      0.0"};
const Typed RVAL_SHORT = {"RVAL         10"};
const Typed CRYS_SHORT = {"CRYS      20 100"};

// A command, how it is chosen, and what it leaves when it goes on.
struct Command {
    const char* name;
    int menu;
    std::function<void(Workspace&)> answers = nullptr;
    bool otherProject = false;   // the typed record is in the project it adds a phase from
    size_t dialogs = 0;          // the dialogs it opens before it reads the records
};

const Command CIF = {"CIF", 40056};
const Command PLOT_STRUCTURE = {"Plot structure", 40045};
const Command CIF_RAW = {"CIF rawdata report", 40057};
const Command TABLES = {"Tables", 40054};
const Command TABLE_PLUS = {"Table+", 40055};
const Command DISTANCES = {"Distances and angles", 40046};
const Command ADD_PEAKS = {"Add peaks and distances", 40050};
const Command FOURIER = {"Fourier calculation", 40049};
const Command ADD_ATOMS = {"Add atoms", 40051,
                           [](Workspace& w) { w.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(kit::DIALOG_OK); }, false,
                           1};
const Command FOURIER_OPTIONS = {"Fourier options", 40085};
const Command FULL_PATTERN = {"Full pattern", 40038, [](Workspace&) { plotState().reloadPlotData = 1; }};
const Command PEAK_WIDTHS = {"Peak widths", 40044};
const Command PLOT_OPTIONS = {"Plot options", 40039};
const Command CRYSTALLINITY = {"Crystallinity", 40079};
const Command FILES = {"Files", 40029};
const Command TABLE_OPTIONS = {"Table options", 40080};
const Command DISTANCE_OPTIONS = {"Distance options", 40047};
const Command ADD_PHASE = {"Add phase from another project", MENU_ADD_PHASE,
                           [](Workspace& w) {
                               uiRequest().addPhaseSource = 2;
                               uiRequest().addPhaseSourceFile = (w.data / "received" / OTHER).string();
                               w.kit->ScriptDialog(DIALOG_ADD_PHASE).Press(kit::DIALOG_OK);
                           },
                           true, 1};

std::string KeyOf(const Typed& typed) { return std::string(typed.line).substr(0, 4); }

std::vector<std::string> WithTyped(std::vector<std::string> lines, const Typed& typed) {
    const std::string key = KeyOf(typed);
    for (std::string& line : lines)
        if (line.compare(0, 4, key) == 0) {
            line = typed.line;
            return lines;
        }
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].compare(0, 4, typed.after) == 0) {
            lines.insert(lines.begin() + std::ptrdiff_t(i) + 1, typed.line);
            return lines;
        }
    ADD_FAILURE() << "no " << typed.after << " record to follow";
    return lines;
}

struct Played {
    std::vector<std::string> boxes, log;
    bool filesKept = false;
    std::string changed;   // the names of the files made, changed or removed
    size_t dialogs = 0;   // opened by the command
};

// The regular files below dir but the lock files of the holds an output's
// write check takes (they stay, empty, beside the outputs they guarded).
std::map<std::string, std::string> FilesBeside(const fs::path& dir) {
    std::map<std::string, std::string> files = Contents(dir);
    std::erase_if(files, [](const auto& file) { return file.first.ends_with(".lock") && file.second.empty(); });
    return files;
}

// The refined example opened with typed in it (or in the other project an
// added phase comes from), then the command.
Played Play(const Command& command, const Typed& typed) {
    const fs::path& refinedDir = refined().dir;
    Workspace w;
    const fs::path here = w.data / "received";
    fs::copy(refinedDir, here, fs::copy_options::recursive);
    const std::vector<std::string> lines = ReadLines(here / PROJECT);
    WriteLines(here / (command.otherProject ? OTHER : PROJECT), WithTyped(lines, typed));
    w.kit->fileAnswers = {(here / PROJECT).string()};
    OpenProject(0);
    w.kit->boxes.clear();
    const size_t logBefore = w.Log().size(), dialogsBefore = w.kit->dialogs.size();
    const std::map<std::string, std::string> before = FilesBeside(here);
    if (command.answers) command.answers(w);
    int quit = 0;
    DispatchMenuCommand(command.menu, quit);
    Played played;
    played.boxes = w.Boxes();
    played.log.assign(w.Log().begin() + std::ptrdiff_t(logBefore), w.Log().end());
    const std::map<std::string, std::string> after = FilesBeside(here);
    played.filesKept = after == before;
    for (const auto& [name, bytes] : after)
        if (!before.contains(name) || before.at(name) != bytes) played.changed += name + " ";
    for (const auto& [name, bytes] : before)
        if (!after.contains(name)) played.changed += name + " ";
    played.dialogs = w.kit->dialogs.size() - dialogsBefore;
    return played;
}

}  // namespace

TEST(UnreadableRecords, EveryCommandRefusesARecordItCannotReadAndWritesNothing) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const struct {
        const Command& command;
        std::vector<Typed> typed;
    } rows[] = {
        {CIF, {JOBT_LETTER, CELL_RUN_TOGETHER, BETA_IN_LABEL, XYZ_LETTER, XYZ_COMMA_LABEL}},
        {PLOT_STRUCTURE, {CELL_RUN_TOGETHER, XYZ_LETTER}},
        {CIF_RAW, {JOBT_LETTER}},
        {TABLES, {CELL_RUN_TOGETHER, BETA_IN_LABEL, XYZ_LETTER, XYZ_COMMA_LABEL, TABL_LETTER}},
        {TABLE_PLUS, {CELL_RUN_TOGETHER, BETA_IN_LABEL}},
        {DISTANCES, {CELL_RUN_TOGETHER, XYZ_LETTER, XYZ_COMMA_LABEL, DIST_LETTER}},
        {ADD_PEAKS, {CELL_RUN_TOGETHER, XYZ_LETTER}},
        {ADD_ATOMS, {CELL_RUN_TOGETHER, XYZ_LETTER}},
        {FOURIER, {CELL_RUN_TOGETHER, FORD_LETTER, FLIM_LETTER}},
        {FOURIER_OPTIONS, {FORD_LETTER, FLIM_LETTER}},
        {FULL_PATTERN, {JOBT_LETTER, RVAL_LETTER}},
        {PEAK_WIDTHS, {JOBT_LETTER, HWTH_LETTER}},
        {PLOT_OPTIONS, {JOBT_LETTER}},
        {CRYSTALLINITY, {CRYS_LETTER}},
        {FILES, {JOBT_LETTER, BGSC_LETTER}},
        {TABLE_OPTIONS, {TABL_LETTER}},
        {DISTANCE_OPTIONS, {DIST_LETTER}},
        {ADD_PHASE, {CELL_RUN_TOGETHER, XYZ_LETTER, XYZ_COMMA_LABEL, HWTH_LETTER}},
    };
    for (const auto& row : rows)
        for (const Typed& typed : row.typed) {
            SCOPED_TRACE(std::string(row.command.name) + " with \"" + typed.line + "\"");
            const Played played = Play(row.command, typed);
            const std::string named = "Error reading " + KeyOf(typed).substr(0, KeyOf(typed).find(' ')) + " record";
            EXPECT_EQ(played.boxes, std::vector<std::string>{"Error: " + named});
            const std::string file = row.command.otherProject ? OTHER : "%example.par";
            const std::string logged = named + " in ";
            size_t naming = 0;
            for (const std::string& line : played.log)
                if (line.rfind(logged, 0) == 0 && line.find(file + ": ") != std::string::npos) ++naming;
            EXPECT_EQ(naming, 1u) << ::testing::PrintToString(played.log);
            EXPECT_TRUE(played.filesKept) << played.changed;
            EXPECT_EQ(played.dialogs, row.command.dialogs);
        }
}

TEST(UnreadableRecords, RecordsTypedShortStillRead) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const struct {
        const Command& command;
        Typed typed;
        bool writes;   // a file of the folder changes
    } rows[] = {
        {CIF, BETA_SHORT, true},         {TABLES, TABL_SHORT, true},        {TABLES, BETA_SHORT, true},
        {DISTANCES, XYZ_SHORT, true},    {FULL_PATTERN, RVAL_SHORT, false}, {CRYSTALLINITY, CRYS_SHORT, false},
        {ADD_PHASE, XYZ_SHORT, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.command.name) + " with \"" + row.typed.line + "\"");
        const Played played = Play(row.command, row.typed);
        EXPECT_EQ(played.boxes, std::vector<std::string>{});
        for (const std::string& line : played.log) EXPECT_EQ(line.find("Error reading"), std::string::npos) << line;
        EXPECT_EQ(played.filesKept, !row.writes) << played.changed;
    }
}

}  // namespace korvane::test
