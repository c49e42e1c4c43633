// Generated scenarios of a user's folder: two or three projects (some with
// lines of notes among their records, some with keys in mixed case, a phase
// on rhombohedral axes, an epf pattern, a PHMW record or none, no HWTH, lines
// ending in CR LF, a lone CR or a mixture of them) and a few files of the
// user's, each project's output names drawn from the folder's names (the
// names the program derives for every project of the folder among them), and
// a sequence of commands given through the menu (open, the Files editor, Run,
// Update, Backup, Restore, a list run answered Yes or No, the commands that
// write files under derived names, Log save and Save as onto new names, Add
// phase, Delete phase, the option editors and a phase's editor closed with
// OK, Edit all), a second program that opens, edits and updates a project of
// the folder, and user files that appear between the commands;
// the user also saves a note into a project while a box is up (into an entry
// of a list while its update question is up, or once its run has read it),
// a folder is put at a command's target as its new file is put in place
// (tests/app/put_in_place_seam.hpp), and empty files and program outputs (a
// listing, a Fourier peak file) are restored into an open list.
// After every step an oracle compares the folder with a model of what each
// command may change:
// - every project file (those Save as makes among them) holds project text
//   as the one test of what a project is takes it, with a title the model
//   allows (its own, a title edited in either program, a backup's that was
//   restored), and changes only with a line saying it was updated;
// - after "Project updated" the project holds what the working copy held,
//   after "<project> updated" of a list that project's refined values,
//   after Add phase or Delete phase the working copy's phases, or the
//   project's (its pending changes dropped), with one phase more or fewer,
//   as the working copy holds them, after an option editor what the
//   working copy holds,
//   after "Project backed up" the backup what the working copy held, after
//   "Project restored" the working copy what the chosen backup held and the
//   status bar its title, after Save as the new project what the project
//   file (or, its pending changes carried, the working copy) held;
// - every backup holds what the last Backup of it wrote;
// - every file of the user's, of any size (the pattern, the list and the logs saved among
//   them) stays byte for byte (the list opened as the project changes
//   only with "Project updated", to what its working copy held), every lock
//   file empty;
// - the working copy of a project open in either program holds project text;
// - the Fourier file a project's table or Fourier calculation reads, when a
//   run wrote it and it bears a name the program derives for a project, was
//   written by that project's own run (or that of a project saved from the
//   same one by Save as, which shares its names);
// - no box or log line says a file holds no project when the one test takes
//   it for one, no box is empty, and no file is named from an empty stem;
// - a project opened twice in a row shows no box about its names the first
//   open did not show;
// - the first program's "Project updated" replaces a project file that
//   changed since it last read it into its working copy (the second
//   program's Update) only after a box named it as "changed outside the
//   program" and was answered Yes;
// - each "<Kind> written: <target>" line names a file of that kind standing
//   at its target (whole, for the command's own outputs), and no line of
//   the step says that write failed;
// - a project the user saved a note into during a step loses it only after
//   a box naming it as changed outside the program was answered Yes, and
//   changes from what the user saved only with a line saying so;
// - the list is never left empty;
// - each file a command says it wrote holds what the same command writes
//   on a copy of the folder as it stood before (Twin), lines that state a
//   date or a time aside, when nothing but the command acts;
// - each output of a command that writes under a name the program derives
//   (tests/app/output_whole.hpp) is whole, or what stood at its name stays
//   as it was;
// - after a step that touched the open project (which project is open, its
//   file, its working copy other than by a run's result) or its atoms, and
//   at the end, a copy of the open project as Update would make it (the
//   working copy taken in) runs, in a folder of its own, unless another
//   program holds the project (a refinement's result whose values stop the
//   run at the engine's verdict on them, no reflection or a zero derivative,
//   is a refinement that diverged, and no loss);
// - no project file or working copy holds a run's result with a CELL record
//   that is no cell: a refinement that diverges keeps its cells;
// - an editor or phase command closed untouched (an option editor, a phase's
//   editor, Add phase, Delete phase, Add atoms, the Files editor but for the
//   title and output names it is given, the second program's title edit)
//   changes no value the run read (tests/app/run_reading.hpp) in what it
//   wrote from, that read as its lines however they end: no project is
//   written from a reading that lost lines, and a record the command adds
//   holds what the run read without it (an added HWTH the run's widths);
// - no CIF file or table a command wrote gives a formula weight or density
//   of 0 (every phase of the scenarios holds atoms).
// Every project text is read as its lines, a lone CR ending one (AsLines).
// The choices come from a seeded generator (the property test) or from
// libFuzzer's bytes (the fuzz target): one generator serves both.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/cell_geometry.hpp"
#include "app/base/command_outputs.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_names.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/regular_file.hpp"
#include "app/menu_commands.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/batch_runs.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/input/run_driver.hpp"
#include "fourier/fourier_atoms.hpp"
#include "tests/app/output_whole.hpp"
#include "tests/app/put_in_place_seam.hpp"
#include "tests/app/run_reading.hpp"
#include "tests/app/workspace.hpp"

namespace korvane::test::scenario {

namespace fs = std::filesystem;

// The choices of one scenario: bytes of libFuzzer's (0 once they run out) or
// numbers of a generator seeded with a fixed seed.
class Choices {
public:
    explicit Choices(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    explicit Choices(uint32_t seed) : random_(std::mt19937(seed)) {}

    // A number from 0 to n - 1 (n at most 256).
    int Below(int n) {
        if (n <= 1) return 0;
        int chosen = 0;
        if (random_) chosen = int((*random_)() % uint32_t(n));
        else if (next_ < bytes_.size()) chosen = bytes_[next_++] % n;
        made_.push_back(uint8_t(chosen));
        return chosen;
    }
    bool OneIn(int n) { return Below(n) == 0; }
    template <class T>
    const T& Pick(const std::vector<T>& among) {
        return among[size_t(Below(int(among.size())))];
    }
    // The bytes that make the same choices (a seed's scenario as an input
    // of the fuzz target).
    const std::vector<uint8_t>& Made() const { return made_; }

private:
    std::vector<uint8_t> made_;
    std::span<const uint8_t> bytes_;
    size_t next_ = 0;
    std::optional<std::mt19937> random_;
};

constexpr const char* PATTERN = "data/pat.gdf";
constexpr const char* EPF_PATTERN = "data/pat.epf";   // the same points, each with its deviation
constexpr const char* LIST = "list.mlt";
// The record keys of the outputs, in the order of the Files editor's rows below.
constexpr const char* OUTPUT_RECORDS[] = {"PWPR", "PWUT", "PWSM", "PWFO"};
// Their default names: "%" + the project's stem + these.
constexpr const char* OUTPUT_EXTENSIONS[] = {".par", ".out", ".sum", ".fou"};

// How the lines of a project's file end.
enum class LineEnds { LF, CRLF, CR, Mixed };   // Mixed: CR LF, CR and LF in turn

// A project of the folder: its file, whether it is a calculation, how its
// user wrote it, the data of its PWPR, PWUT, PWSM and PWFO records (blank:
// no record), and the records it holds.
struct Project {
    std::string name;
    bool calculation = false;
    bool notes = false;       // lines of notes without a key among the records
    bool mixedCase = false;   // keys written "Titl", "Jobt", "Xyz " ...
    std::array<std::string, 4> outputs;
    bool rhombohedral = false;   // its phase on rhombohedral axes (R 3 M R)
    bool epf = false;            // its pattern an epf file (FRMT 9)
    bool phmw = false;           // a PHMW record, as a run writes it (none otherwise)
    bool noWidths = false;       // no HWTH record: the run's default widths
    LineEnds ends = LineEnds::LF;
};

// The ways of writing a project beyond its kind, by their names in a
// scenario written out.
struct ProjectWay {
    const char* name;
    const char* described;
    bool Project::*flag;
};
constexpr ProjectWay PROJECT_WAYS[] = {
    {"notes", "notes", &Project::notes},
    {"mixedCase", "mixed-case keys", &Project::mixedCase},
    {"rhombohedral", "rhombohedral axes", &Project::rhombohedral},
    {"epf", "epf pattern", &Project::epf},
    {"phmw", "PHMW", &Project::phmw},
    {"noWidths", "no HWTH", &Project::noWidths},
};
constexpr std::pair<LineEnds, const char*> LINE_END_NAMES[] = {
    {LineEnds::CRLF, "crlf"}, {LineEnds::CR, "cr"}, {LineEnds::Mixed, "mixedEnds"}};

enum class Act {
    Open,          // the first program opens file (a project or the list)
    Reopen,        // ... opens the project it has open again
    FilesEditor,   // a new title, and maybe a new output name, closed with button
    Run,
    UpdateAndRun,
    Update,
    Backup,
    Restore,       // of file, a question about it answered update (rewritten by the user meanwhile: key 1)
    ListRun,       // the list opened and run
    SecondOpen,    // a second program opens file
    SecondEdit,    // ... puts a new title into its working copy
    SecondUpdate,
    UserFile,      // the user saves a file at name file
    TypeInto,      // the user types a note into the first program's open project file in a text editor
    Command,       // WRITING_COMMANDS[key], a command that writes a file under a name it derives
    LogSave,       // Log save onto file, a name where nothing stands
    SaveAs,        // Save as onto file, a name where nothing stands
    AddPhase,      // Add phase from file (a project of the folder, or a file that is none), the phase editor's OK
    DeletePhase,   // Delete phase key, the question answered update
    Options,       // OPTION_DIALOGS[key] closed with OK, untouched
    EditAll,       // Edit all
    PhaseEditor,   // the editor of phase key closed with OK, untouched
};

// The editors of options and settings, each closed with OK untouched.
struct OptionDialog {
    const char* caption;
    int menu, dialog;
};
constexpr OptionDialog OPTION_DIALOGS[] = {
    {"Controls", 40031, 104},           {"Globals", 40032, 112},       {"Plot options", 40039, 111},
    {"Table options", 40080, 127},      {"Distance options", 40047, 126}, {"Fourier options", 40085, 129},
};
constexpr int OPTION_DIALOG_COUNT = int(std::size(OPTION_DIALOGS));
constexpr int MENU_ADD_PHASE = 40078, MENU_DELETE_PHASE_1 = 40068, MENU_EDIT_ALL = 40015;
constexpr int MENU_EDIT_PHASE[] = {40033, 40034};   // phases 1 and 2
constexpr int DIALOG_ADD_PHASE_SOURCE = 119, DIALOG_PHASE_EDITOR = 113;
constexpr int RADIO_DEFAULT_PHASE = 1334, RADIO_OTHER_PROJECT = 1335, RADIO_CIF = 1336, FIELD_PHASE_FILE = 1337;

// The commands that write files under names the program derives for the
// open project (the CIF file, raw-data report, table, distance listing,
// Fourier map and peak files, graphics), with the outputs each writes.
struct WritingCommand {
    const char* caption;
    int menu;
    std::array<CommandOutput, 2> outputs;
    int outputCount = 1;
    bool takesList = false;   // with a batch file open, its projects are the command's input
};
constexpr int MENU_TABLE_PLUS = 40055, MENU_FOURIER = 40049, MENU_ADD_PEAKS = 40050, MENU_ADD_ATOMS = 40051;
constexpr WritingCommand WRITING_COMMANDS[] = {
    {"CIF", 40056, {CommandOutput::Cif}},
    {"Plot structure", 40045, {CommandOutput::Cif}},
    {"CIF rawdata report", 40057, {CommandOutput::RawDataReport}},
    {"Tables", 40054, {CommandOutput::Table}, 1, true},
    {"Table+", MENU_TABLE_PLUS, {CommandOutput::Table}, 1, true},
    {"Distances and angles", 40046, {CommandOutput::Distances}, 1, true},
    {"Add peaks and distances", MENU_ADD_PEAKS, {CommandOutput::Distances}},
    {"Fourier calculation", MENU_FOURIER, {CommandOutput::FourierMap, CommandOutput::FourierPeaks}, 2},
    {"Add atoms", MENU_ADD_ATOMS, {CommandOutput::FourierPeaks}},
    {"Save graphics eps", 40027, {CommandOutput::Eps}},
    {"Save graphics jpg", 40004, {CommandOutput::Jpg}},
    {"Save graphics bmp", 40026, {CommandOutput::Bmp}},
};
constexpr int WRITING_COMMAND_COUNT = int(std::size(WRITING_COMMANDS));

struct Step {
    Act act = Act::Open;
    std::string file;     // what is opened, restored or saved, the user file's name, the Files editor's output name
    int key = -1;         // Files editor: the output name changed (index of OUTPUT_RECORDS), -1 none;
                          // Command: index of WRITING_COMMANDS; Restore: 1 when the user rewrites the file
    int button = 1;       // Files editor: OK (1), Refine (1036) or Calculate (1037)
    int pending = 1;      // the answer to the pending-changes box: Yes 1, No 0, Cancel -1
    int update = 1;       // the answer to a list's update question and Restore's question: Yes 1, No 0
    int swap = 0;         // Command, Backup: 1 when a folder is put at the target as the new file is put in place
    int edit = 0;         // 1: the user saves a note into a project while the step's first box is up (a list
                          // run: while its update question is up, into an entry); 2 (a list run): into
                          // each entry once its run has read it
};

struct Scenario {
    std::vector<Project> projects;
    std::vector<std::string> userFiles;   // those that stand in the folder from the start
    std::vector<std::string> listed;      // the entries of list.mlt
    std::vector<Step> steps;
};

inline std::string AnswerName(int answer) { return answer == 1 ? "Yes" : answer == 0 ? "No" : "Cancel"; }

inline std::string DescribeAct(const Step& s);

inline std::string Describe(const Step& s) {
    std::string text = DescribeAct(s);
    if (s.swap) text += ", a folder put at its target as it is put in place";
    if (s.edit == 1) text += ", the user saves a note into a project while a box is up";
    if (s.edit == 2) text += ", the user saves a note into each entry once its run has read it";
    return text;
}

inline std::string DescribeAct(const Step& s) {
    switch (s.act) {
    case Act::Open: return "open " + s.file + " (pending: " + AnswerName(s.pending) + ")";
    case Act::Reopen: return "open it again (pending: " + AnswerName(s.pending) + ")";
    case Act::FilesEditor:
        return std::string("Files editor: new title") +
               (s.key >= 0 ? ", " + std::string(OUTPUT_RECORDS[s.key]) + " '" + s.file + "'" : std::string()) +
               (s.button == 1 ? ", OK" : s.button == 1036 ? ", Refine" : ", Calculate");
    case Act::Run: return "Run (pending: " + AnswerName(s.pending) + ", update: " + AnswerName(s.update) + ")";
    case Act::UpdateAndRun: return "Update and run";
    case Act::Update: return "Update";
    case Act::Backup: return "Backup";
    case Act::Restore:
        return "Restore " + s.file + " (pending: " + AnswerName(s.pending) + ", restore another's: " +
               AnswerName(s.update) + (s.key == 1 ? ", the user rewrites it meanwhile" : "") + ")";
    case Act::ListRun: return "open list.mlt and Run (update: " + AnswerName(s.update) + ")";
    case Act::SecondOpen: return "second program opens " + s.file;
    case Act::SecondEdit: return "second program edits its title";
    case Act::SecondUpdate: return "second program: Update";
    case Act::UserFile: return "the user saves '" + s.file + "'";
    case Act::TypeInto: return "the user types a note into the open project file";
    case Act::Command:
        return std::string(WRITING_COMMANDS[s.key].caption) + " (pending: " + AnswerName(s.pending) + ")";
    case Act::LogSave: return "Log save as '" + s.file + "'";
    case Act::SaveAs: return "Save as " + s.file + " (pending: " + AnswerName(s.pending) + ")";
    case Act::AddPhase: return "Add phase from " + s.file + " (pending: " + AnswerName(s.pending) + ")";
    case Act::DeletePhase:
        return "Delete phase " + std::to_string(s.key) + " (pending: " + AnswerName(s.pending) +
               ", delete: " + AnswerName(s.update) + ")";
    case Act::Options:
        return std::string(OPTION_DIALOGS[s.key].caption) + ", OK (pending: " + AnswerName(s.pending) + ")";
    case Act::EditAll: return "Edit all (pending: " + AnswerName(s.pending) + ")";
    case Act::PhaseEditor: return "phase " + std::to_string(s.key) + " editor, OK";
    }
    return "";
}

inline std::string Describe(const Scenario& s) {
    std::ostringstream out;
    for (const Project& p : s.projects) {
        out << p.name << (p.calculation ? " (calculation)" : "");
        for (const ProjectWay& way : PROJECT_WAYS)
            if (p.*way.flag) out << " (" << way.described << ")";
        for (const auto& [ends, name] : LINE_END_NAMES)
            if (p.ends == ends) out << " (line ends " << name << ")";
        out << ":";
        for (size_t k = 0; k < 4; ++k)
            if (!p.outputs[k].empty()) out << " " << OUTPUT_RECORDS[k] << " '" << p.outputs[k] << "'";
        out << "\n";
    }
    out << "user files:";
    for (const std::string& u : s.userFiles) out << " " << u;
    out << "\nlist.mlt:";
    for (const std::string& e : s.listed) out << " " << e;
    out << "\n";
    for (size_t i = 0; i < s.steps.size(); ++i) out << i + 1 << ". " << Describe(s.steps[i]) << "\n";
    return out.str();
}

// A scenario written out, as the files of found scenarios keep it (one line
// each, fields separated by '|'; lines beginning with '#' are notes):
//   project|a.rec[|calculation][|notes][|mixedCase][|rhombohedral][|epf][|phmw][|noWidths][|crlf|cr|mixedEnds]
//   output|a.rec|PWUT|<the record's data>
//   user|notes.txt            a file of the user's there from the start
//   listed|a.rec              an entry of list.mlt
//   step|<act>|file=...|key=...|button=...|pending=...|update=...[|swap=1][|edit=1]
//   (a command's step names it by its caption: command=CIF)
// Fields a step does not give keep their defaults.
inline const std::vector<std::pair<Act, const char*>>& ActNames() {
    static const std::vector<std::pair<Act, const char*>> names = {
        {Act::Open, "Open"},          {Act::Reopen, "Reopen"},       {Act::FilesEditor, "FilesEditor"},
        {Act::Run, "Run"},            {Act::UpdateAndRun, "UpdateAndRun"}, {Act::Update, "Update"},
        {Act::Backup, "Backup"},      {Act::Restore, "Restore"},     {Act::ListRun, "ListRun"},
        {Act::SecondOpen, "SecondOpen"}, {Act::SecondEdit, "SecondEdit"}, {Act::SecondUpdate, "SecondUpdate"},
        {Act::UserFile, "UserFile"},  {Act::TypeInto, "TypeInto"},   {Act::Command, "Command"},
        {Act::LogSave, "LogSave"},    {Act::SaveAs, "SaveAs"},       {Act::AddPhase, "AddPhase"},
        {Act::DeletePhase, "DeletePhase"}, {Act::Options, "Options"}, {Act::EditAll, "EditAll"},
        {Act::PhaseEditor, "PhaseEditor"},
    };
    return names;
}

inline std::string WriteOut(const Scenario& s) {
    std::string text;
    for (const Project& p : s.projects) {
        text += "project|" + p.name + (p.calculation ? "|calculation" : "");
        for (const ProjectWay& way : PROJECT_WAYS)
            if (p.*way.flag) text += std::string("|") + way.name;
        for (const auto& [ends, name] : LINE_END_NAMES)
            if (p.ends == ends) text += std::string("|") + name;
        text += "\n";
        for (size_t k = 0; k < 4; ++k)
            if (!p.outputs[k].empty()) text += "output|" + p.name + "|" + OUTPUT_RECORDS[k] + "|" + p.outputs[k] + "\n";
    }
    for (const std::string& u : s.userFiles) text += "user|" + u + "\n";
    for (const std::string& e : s.listed) text += "listed|" + e + "\n";
    for (const Step& step : s.steps) {
        const char* act = "";
        for (const auto& [a, name] : ActNames())
            if (a == step.act) act = name;
        // A command by its caption, so that the file stays true when commands are added.
        const std::string key = step.act == Act::Command ? std::string("|command=") + WRITING_COMMANDS[step.key].caption
                                                         : "|key=" + std::to_string(step.key);
        text += std::string("step|") + act + "|file=" + step.file + key + "|button=" + std::to_string(step.button) + "|pending=" + std::to_string(step.pending) +
                "|update=" + std::to_string(step.update) + (step.swap ? "|swap=" + std::to_string(step.swap) : "") +
                (step.edit ? "|edit=" + std::to_string(step.edit) : "") + "\n";
    }
    return text;
}

// A scenario read back from its written-out text; fault says what could not
// be read (and the scenario is then empty).
inline Scenario ReadScenario(const std::string& text, std::string& fault) {
    Scenario s;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        for (size_t from = 0;;) {
            const size_t bar = line.find('|', from);
            fields.push_back(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
            if (bar == std::string::npos) break;
            from = bar + 1;
        }
        auto bad = [&](const std::string& why) {
            fault = "line " + std::to_string(number) + ": " + why;
            return Scenario{};
        };
        const std::string& kind = fields[0];
        if (kind == "project" && fields.size() >= 2) {
            Project p{fields[1], false, false, false, {}};
            for (size_t i = 2; i < fields.size(); ++i) {
                bool known = fields[i] == "calculation";
                if (known) p.calculation = true;
                for (const ProjectWay& way : PROJECT_WAYS)
                    if (fields[i] == way.name) p.*way.flag = known = true;
                for (const auto& [ends, name] : LINE_END_NAMES)
                    if (fields[i] == name) p.ends = ends, known = true;
                if (!known) return bad("unknown way of writing a project: " + fields[i]);
            }
            s.projects.push_back(p);
        } else if (kind == "output" && fields.size() == 4) {
            auto p = std::find_if(s.projects.begin(), s.projects.end(), [&](const Project& q) { return q.name == fields[1]; });
            const auto k = std::find(std::begin(OUTPUT_RECORDS), std::end(OUTPUT_RECORDS), fields[2]);
            if (p == s.projects.end() || k == std::end(OUTPUT_RECORDS)) return bad("an output of no project");
            p->outputs[size_t(k - std::begin(OUTPUT_RECORDS))] = fields[3];
        } else if (kind == "user" && fields.size() == 2) {
            s.userFiles.push_back(fields[1]);
        } else if (kind == "listed" && fields.size() == 2) {
            s.listed.push_back(fields[1]);
        } else if (kind == "step" && fields.size() >= 2) {
            Step step;
            const auto act = std::find_if(ActNames().begin(), ActNames().end(),
                                          [&](const auto& a) { return fields[1] == a.second; });
            if (act == ActNames().end()) return bad("unknown step " + fields[1]);
            step.act = act->first;
            for (size_t i = 2; i < fields.size(); ++i) {
                const size_t eq = fields[i].find('=');
                const std::string name = fields[i].substr(0, eq), value = eq == std::string::npos ? "" : fields[i].substr(eq + 1);
                if (name == "file") step.file = value;
                else if (name == "key") step.key = std::stoi(value);
                else if (name == "command") {
                    for (int c = 0; c < WRITING_COMMAND_COUNT; ++c)
                        if (value == WRITING_COMMANDS[c].caption) step.key = c;
                }
                else if (name == "button") step.button = std::stoi(value);
                else if (name == "pending") step.pending = std::stoi(value);
                else if (name == "update") step.update = std::stoi(value);
                else if (name == "swap") step.swap = std::stoi(value);
                else if (name == "edit") step.edit = std::stoi(value);
                else return bad("unknown field " + name);
            }
            if (step.act == Act::Command && (step.key < 0 || step.key >= WRITING_COMMAND_COUNT))
                return bad("no command " + std::to_string(step.key));
            if (step.act == Act::Options && (step.key < 0 || step.key >= OPTION_DIALOG_COUNT))
                return bad("no option editor " + std::to_string(step.key));
            if (step.act == Act::PhaseEditor && (step.key < 1 || step.key > 2))
                return bad("no phase editor " + std::to_string(step.key));
            s.steps.push_back(step);
        } else {
            return bad("cannot be read: " + line);
        }
    }
    if (s.projects.empty()) fault = "no project";
    return s;
}

// The folder's files of the user's: at the start, and later ones. None is
// at a name the program derives for a project of the folder, and none holds
// a line that begins with TITL or JOBT, but for the projects the user saved
// by hand (v2.par, v1.bck). old.out is a note that begins as the listing of
// a failed run does.
inline const std::vector<std::string>& FirstUserFiles() {
    static const std::vector<std::string> names = {"notes.txt", "old.out", "v2.par", "v1.bck", "empty.txt"};
    return names;
}
inline const std::vector<std::string>& LaterUserFiles() {
    static const std::vector<std::string> names = {"y.out", "new.par", "w.sum", "z.fou", "shared.par", "later.txt",
                                                   "1 2"};
    return names;
}
// The names Save as saves new projects under, and the logs' names.
inline const std::vector<std::string>& SavedProjects() {
    static const std::vector<std::string> names = {"c.rec", "saved.rec"};
    return names;
}
constexpr const char* LOG_NAME = "log.txt";

inline std::string Stem(const std::string& project) { return project.substr(0, project.size() - 4); }

// The names the program derives for a project: its four outputs' defaults
// and the names its commands write (backup, CIF file, table, graphics ...).
inline std::vector<std::string> DerivedNames(const std::string& project) {
    std::vector<std::string> names;
    for (const char* e : OUTPUT_EXTENSIONS) names.push_back("%" + Stem(project) + e);
    for (const CommandOutputName& derived : COMMAND_OUTPUTS)
        names.push_back(DerivedOutputName(derived.output, Stem(project)));
    return names;
}

// An output name drawn for key of project p: its default, a name of the
// folder (a name derived for any project of the folder, another project's
// file, its own default, the user's files, names that appear later or
// never), in one of its spellings.
inline std::string DrawOutputName(Choices& c, const std::vector<std::string>& projects, const std::string& p, int key) {
    if (c.Below(5) < 2) return "";
    std::string name;
    switch (c.Below(6)) {
    case 0:
    case 1:
    case 2: name = c.Pick(DerivedNames(c.Pick(projects))); break;
    case 3: {
        std::vector<std::string> others;
        for (const std::string& q : projects)
            if (q != p) others.push_back(q);
        others.push_back("%" + Stem(p) + OUTPUT_EXTENSIONS[key]);   // its own default, written out
        name = c.Pick(others);
        break;
    }
    default: {
        std::vector<std::string> users = FirstUserFiles();
        users.insert(users.end(), LaterUserFiles().begin(), LaterUserFiles().end());
        users.push_back("never.out");
        name = c.Pick(users);
    }
    }
    switch (c.Below(8)) {   // another spelling of the same name
    case 0: return "./" + name;
    case 1: return "data/../" + name;
    case 2: return "     " + name;   // right of column 11 in the record
    default: return name;
    }
}

inline Scenario Generate(Choices& c) {
    Scenario s;
    static const std::vector<std::string> PROJECTS = {"a.rec", "b.rec", "recv.v2.rec"};
    const int projectCount = 2 + c.Below(2);
    std::vector<std::string> projects(PROJECTS.begin(), PROJECTS.begin() + projectCount);
    for (const std::string& p : projects) {
        Project project{p, c.OneIn(4), c.OneIn(4), c.OneIn(4), {}};
        for (int k = 0; k < 4; ++k) project.outputs[size_t(k)] = DrawOutputName(c, projects, p, k);
        project.rhombohedral = c.OneIn(6);
        project.epf = c.OneIn(6);
        project.phmw = c.OneIn(3);
        project.noWidths = c.OneIn(6);
        if (c.OneIn(4)) project.ends = LINE_END_NAMES[c.Below(3)].first;
        s.projects.push_back(project);
    }
    for (const std::string& u : FirstUserFiles())
        if (!c.OneIn(3)) s.userFiles.push_back(u);
    const int entries = 1 + c.Below(3);
    for (int i = 0; i < entries; ++i) s.listed.push_back(c.Pick(projects));

    std::vector<std::string> openable = projects;
    openable.push_back(LIST);
    openable.push_back(c.Pick(SavedProjects()));   // once Save as made it
    std::vector<std::string> restorable;
    for (const std::string& p : projects) restorable.push_back("%" + Stem(p) + ".bck");
    restorable.push_back("notes.txt");
    restorable.push_back("v1.bck");
    restorable.push_back("%" + std::string(LIST) + ".bck");   // the list's own backup
    restorable.push_back("empty.txt");
    for (const char* output : {".out", ".prm"})   // a listing, a Fourier peak file (empty when it found no peak)
        restorable.push_back("%" + Stem(projects.front()) + output);
    std::set<std::string> userFiles(s.userFiles.begin(), s.userFiles.end());
    // A name of the user's where nothing stands yet, for a file the user
    // saves or a log; "" when there is none left.
    auto freeName = [&](std::vector<std::string> names) {
        std::erase_if(names, [&](const std::string& n) { return userFiles.count(n) != 0; });
        if (names.empty()) return std::string();
        const std::string name = c.Pick(names);
        userFiles.insert(name);
        return name;
    };
    const int steps = 5 + c.Below(16);
    for (int i = 0; i < steps; ++i) {
        Step step;
        const int pending[] = {1, 1, 1, 1, 0, 0, 0, -1};
        step.pending = pending[c.Below(8)];
        step.update = c.OneIn(3) ? 0 : 1;
        const int roll = i > 0 && c.OneIn(8) ? 100 + c.Below(5) : c.Below(100);
        if (roll >= 100) {   // the phase commands, the option editors and Edit all
            const Act acts[] = {Act::AddPhase, Act::DeletePhase, Act::Options, Act::EditAll, Act::PhaseEditor};
            step.act = acts[roll - 100];
            if (step.act == Act::AddPhase) {
                std::vector<std::string> sources = projects;
                sources.push_back("v2.par");      // a project saved by hand, when it stands there
                sources.push_back("notes.txt");   // no project
                step.file = c.Pick(sources);
            }
            if (step.act == Act::DeletePhase || step.act == Act::PhaseEditor) step.key = 1 + c.Below(2);
            if (step.act == Act::Options) step.key = c.Below(OPTION_DIALOG_COUNT);
        } else if (roll < 12 || i == 0) {
            step.file = i == 0 || c.OneIn(4) ? c.Pick(projects) : c.Pick(openable);
        } else if (roll < 16) {
            step.act = Act::Reopen;
        } else if (roll < 24) {
            step.act = Act::FilesEditor;
            if (!c.OneIn(3)) {
                step.key = c.Below(4);
                step.file = DrawOutputName(c, projects, projects.front(), step.key);
            }
            const int buttons[] = {1, 1, 1036, 1037};
            step.button = buttons[c.Below(4)];
        } else if (roll < 38) {
            step.act = Act::Run;
        } else if (roll < 41) {
            step.act = Act::UpdateAndRun;
        } else if (roll < 48) {
            step.act = Act::Update;
        } else if (roll < 53) {
            step.act = Act::Backup;
        } else if (roll < 58) {
            step.act = Act::Restore;
            step.file = c.Pick(restorable);
            step.key = c.OneIn(3) ? 1 : -1;
        } else if (roll < 64) {
            step.act = Act::ListRun;
        } else if (roll < 69) {
            step.act = Act::SecondOpen;
            step.file = c.Pick(projects);
        } else if (roll < 72) {
            step.act = Act::SecondEdit;
        } else if (roll < 75) {
            step.act = Act::SecondUpdate;
        } else if (roll < 79) {
            step.act = Act::UserFile;
            step.file = freeName(LaterUserFiles());
            if (step.file.empty()) continue;
        } else if (roll < 82) {
            step.act = Act::TypeInto;
        } else if (roll < 94) {
            step.act = Act::Command;
            step.key = c.Below(WRITING_COMMAND_COUNT);
        } else if (roll < 97) {
            step.act = Act::LogSave;
            std::vector<std::string> names = LaterUserFiles();
            names.push_back(LOG_NAME);
            step.file = freeName(names);
            if (step.file.empty()) continue;
        } else {
            step.act = Act::SaveAs;
            step.file = c.Pick(SavedProjects());
        }
        if (step.act == Act::Command || step.act == Act::Backup) step.swap = c.OneIn(4) ? 1 : 0;
        if (step.act == Act::ListRun) step.edit = c.Below(3);
        else if (step.act != Act::UserFile && step.act != Act::TypeInto && step.act != Act::LogSave &&
                 step.act != Act::SecondOpen && step.act != Act::SecondEdit && step.act != Act::SecondUpdate)
            step.edit = c.OneIn(8) ? 1 : 0;
        s.steps.push_back(step);
    }
    return s;
}

// --- the folder ---

// A one-phase project (3C-SiC) refined on a short pattern in one cycle. On
// rhombohedral axes its phase is the face-centred cell's primitive one,
// R 3 M R, each atom on a site of 3m (six operators, as
// tests/app/data/untouched_ok_sites.txt gives gemmi's count).
inline std::vector<std::string> ProjectLines(const Project& p, const std::string& title) {
    auto rec = [](std::string key, const std::string& data) {
        key.resize(10, ' ');
        return key + data;
    };
    std::vector<std::string> lines = {
        rec("TITL", title),
        rec("JOBT", p.calculation ? "    2    1    1   -1    0    0    1    1" : "    0    1    1   -1    0    0    1    1"),
        rec("PWDT", p.epf ? EPF_PATTERN : PATTERN),
    };
    if (p.epf) lines.push_back(rec("FRMT", "    9"));
    for (size_t k = 0; k < 4; ++k)
        if (!p.outputs[k].empty()) lines.push_back(rec(OUTPUT_RECORDS[k], p.outputs[k]));
    const std::vector<std::string> rest = {
        rec("ELAM", "1.54051"),
        rec("RLIM", "8.0       0.0      0.0      0.0      0.0      0.0      0.0      0.0"),
        rec("RELX", "    1  0.05 1.0  1.0  1.0  1.0     30.0      0.04      46.0"),
        rec("ZETT", "0.0       0.0       0.0"),
        rec("CZET", "11.0      0.0       0.0"),
        rec("BKGR", "40.0      0.0       0.0       0.0       0.0"),
        rec("CBKG", "21.0      31.0      0.0       0.0       0.0"),
        rec("CBKG", "0.0       0.0       0.0       0.0       0.0"),
        rec("PHTI", "3C-SiC"),
        rec("PHNA", "    2"),
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    const int site = p.rhombohedral ? 6 : 24;   // each atom's site-symmetry count
    char si[80], c[80];
    std::snprintf(si, sizeof si, "Si       14 0.0      0.0      0.0      1.0      0.5      %3d  0  0  0", site);
    std::snprintf(c, sizeof c, "C         6 0.25     0.25     0.25     1.0      0.5      %3d  0  0  0", site);
    const std::vector<std::string> phase = {
        rec("SPGR", p.rhombohedral ? "R 3 M R" : "F -4 3 M"),
        rec("CELL", p.rhombohedral ? "3.08270   3.08270   3.08270   60.0      60.0      60.0"
                                   : "4.3596    4.3596    4.3596    90.0      90.0      90.0"),
        rec("XYZ ", si),
        rec("XYZ ", c),
    };
    lines.insert(lines.end(), phase.begin(), phase.end());
    lines.push_back(rec("SCAL", "0.01"));
    if (p.phmw)   // the cell's operators, mass, absorption and electrons
        lines.push_back(rec("PHMW", p.rhombohedral ? "    6    40.097    36.440    20.000"
                                                   : "   96   160.388   145.758    80.000"));
    if (!p.noWidths) lines.push_back(rec("HWTH", "0.0       0.0       0.02"));
    const std::vector<std::string> codewords = {
        rec("PKSH", "0.5       0.0       0.0"),
        rec("CSCA", "41.0      0.0"),
        rec("CCEL", "51.0"),
        rec("CHWT", "0.0       0.0       61.0"),
        rec("CASY", "0.0       0.0       0.0"),
        rec("CPKS", "0.0"),
    };
    lines.insert(lines.end(), codewords.begin(), codewords.end());
    if (p.mixedCase)
        for (std::string& line : lines)
            for (size_t i = 1; i < 4; ++i) line[i] = char(std::tolower(static_cast<unsigned char>(line[i])));
    if (p.notes) {   // a note first, and one after the pattern's name
        lines.insert(lines.begin() + 3, " 12.5 mg weighed");
        lines.insert(lines.begin(), "! weighed on Monday");
    }
    return lines;
}

// The project's file: its lines, each ended as its user's editor ends them.
inline std::string ProjectText(const Project& p, const std::string& title) {
    static const char* const MIXED[] = {"\r\n", "\r", "\n"};
    std::string text;
    size_t n = 0;
    for (const std::string& line : ProjectLines(p, title)) {
        const char* end = p.ends == LineEnds::CRLF ? "\r\n" : p.ends == LineEnds::CR ? "\r"
                          : p.ends == LineEnds::Mixed ? MIXED[n++ % 3] : "\n";
        text += line + end;
    }
    return text;
}

// Whether text holds a CR that ends no CR LF: lines a reader of LF or CR LF
// lines would take for one.
inline bool HoldsLoneCr(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return true;
    return false;
}
inline std::string LoneCrNote(const std::string& text) {
    return HoldsLoneCr(text) ? " (lines ending in a lone CR)" : "";
}

// 3C-SiC's (111) and (200) peaks on a flat background, 30 to 46 degrees.
inline double PatternCount(int i) {
    const double x = 30.0 + 0.04 * i;
    auto peak = [x](double at, double height) { return height * std::exp(-std::pow((x - at) / 0.08, 2)); };
    return double(std::lround(40 + peak(35.64, 900) + peak(41.38, 200)));
}
inline std::string PatternText() {
    std::ostringstream s;
    for (int i = 0; i < 9; ++i) s << "scenario pattern\n";
    s << "<endc>\n   30.0000\n   46.0000\n    0.0400\n\n\n\n";
    for (int i = 0; i <= 400; ++i) s << long(PatternCount(i)) << "\n";
    return s.str();
}
// The same points as an epf file: two-theta, count and its deviation.
inline std::string EpfPatternText() {
    std::ostringstream s;
    for (int i = 0; i <= 400; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%8.4f %6ld %8.3f\n", 30.0 + 0.04 * i, long(PatternCount(i)),
                      std::sqrt(PatternCount(i)));
        s << line;
    }
    return s.str();
}

inline std::string Title(const std::string& project, const std::string& what) { return project + " " + what; }

inline std::string UserText(const std::string& name) {
    if (name == "empty.txt") return "";
    if (name == "old.out")   // a title line, an empty line, then a line a failed run's listing may begin with
        return " Notes on quartz\n\n Error reading the manual first\n then the zero point\n";
    return "the user's own " + name + "\nkept by hand\n";
}

inline bool IsRegular(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(file, ec));
}

// The whole of the regular file at the name, of any size (a command's
// listing may run to tens of megabytes); "" when none stands there.
inline std::string ReadAll(const fs::path& file) {
    if (!IsRegular(file)) return "";
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A note typed by hand into a project (a line beginning "! ") that the text
// was does and the text now does not hold ("" when none).
// Lines are compared without their trailing blanks (the program writes
// records padded), whatever ends them. The oracle reads every project text
// as its lines (AsLines), however its lines end.
inline std::string NotesLost(const std::string& was, const std::string& now) {
    std::set<std::string> kept;
    std::istringstream out(AsLines(now));
    for (std::string line; std::getline(out, line);) kept.insert(std::string(TrimRight(line)));
    std::istringstream in(AsLines(was));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("! ", 0) == 0 && !kept.count(std::string(TrimRight(line)))) return line;
    return "";
}

// The first line where two texts differ, each side's, for a fault's words.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string p, q;
    for (int line = 1;; ++line) {
        const bool more = bool(std::getline(x, p)), other = bool(std::getline(y, q));
        if (!more && !other) return "the same lines";
        if (!more || !other || p != q)
            return "line " + std::to_string(line) + " '" + (more ? p : "(none)") + "' against '" + (other ? q : "(none)") + "'";
    }
}

// The title of project text ("" when it holds none).
inline std::string TitleOf(const std::string& bytes) {
    std::string title;
    FindRecordInText(AsLines(bytes), "TITL", title);
    return title;
}

// The number of phases of project text: its PHNA records (the key in any case).
inline int PhaseRecords(const std::string& bytes) {
    int count = 0;
    std::istringstream in(AsLines(bytes));
    for (std::string line; std::getline(in, line);) {
        std::string key = line.substr(0, 4);
        for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (key == "PHNA") ++count;
    }
    return count;
}

inline bool HoldsResult(const std::string& bytes) {
    std::string data;
    return FindRecordInText(AsLines(bytes), "RVAL", data);
}

// The first CELL record of a project text that holds a run's result whose
// values are no cell (an edge of zero, angles no three axes make), "" when
// each is a cell: a refinement keeps its cells, diverged or not.
inline std::string CellOfNone(const std::string& text) {
    if (!HoldsResult(text)) return "";
    std::istringstream in(AsLines(text));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string key = line.substr(0, 4);
        UpperCaseText(key);
        if (key != "CELL") continue;
        std::array<float, 6> cell{};
        float leading = 0;
        const bool read = ParseCellRecord(line.size() > 10 ? std::string_view(line).substr(10) : "", cell, leading);
        const float volume = ComputeCellVolume(cell);
        if (!read || !(cell[0] > 0 && cell[1] > 0 && cell[2] > 0 && volume > 0 && std::isfinite(volume)))
            return std::string(TrimRight(line));
    }
    return "";
}

// The menu items the scenarios give.
constexpr int MENU_OPEN = 40016, MENU_FILES = 40029, MENU_UPDATE = 40030, MENU_RUN = 40041,
              MENU_UPDATE_AND_RUN = 40043, MENU_BACKUP = 40059, MENU_RESTORE = 40060, MENU_SAVE_AS = 40025,
              MENU_LOG_SAVE = 40082;
constexpr int DIALOG_FILES = 101, FIELD_TITLE = 1012;
// The Files editor's field and "Def." box of each output, in the order of OUTPUT_RECORDS.
constexpr int OUTPUT_FIELDS[] = {1017, 1016, 1018, 1019};
constexpr int OUTPUT_DEFAULT_BOXES[] = {1032, 1031, 1033, 1034};

inline void Choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

// A forked child and the two pipe ends this process keeps to it: killed,
// reaped and closed when it goes (or at Stop).
struct ChildProcess {
    pid_t pid = 0;
    int to = -1, from = -1;   // the ends this process writes to and reads from
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Stop(); }
    void Stop() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = 0;
        if (to >= 0) ::close(to);
        if (from >= 0) ::close(from);
        to = from = -1;
    }
};

// A second program: a child process that opens, edits and updates a project
// of the folder when told to, and reports its names and log lines. Its holds
// are its own; it starts as a copy of this program with no project open.
class SecondProgram {
public:
    struct Reply {
        std::string project, workingCopy;   // absolute; blank when none is open
        std::vector<std::string> log;       // the lines its command wrote
    };

    explicit SecondProgram(kit::HeadlessBackend& kit) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        std::fflush(nullptr);
        child_.pid = ::fork();
        if (child_.pid == 0) {
            ::close(in[1]);
            ::close(out[0]);
            Serve(kit, in[0], out[1]);
            ::_exit(0);
        }
        ::close(in[0]);
        ::close(out[1]);
        child_.to = in[1];
        child_.from = out[0];
    }
    SecondProgram(const SecondProgram&) = delete;
    SecondProgram& operator=(const SecondProgram&) = delete;

    // 'o' opens argument, 'e' puts the title argument into the working copy,
    // 'u' updates; 'n' only reports.
    Reply Do(char command, const std::string& argument = "") {
        Reply reply;
        std::string text;
        if (!Send(child_.to, std::string(1, command) + argument) || !Receive(child_.from, text)) return reply;
        std::istringstream lines(text);
        std::getline(lines, reply.project);
        std::getline(lines, reply.workingCopy);
        for (std::string line; std::getline(lines, line);) reply.log.push_back(line);
        return reply;
    }

private:
    static bool Send(int fd, const std::string& text) {
        const uint32_t size = uint32_t(text.size());
        return ::write(fd, &size, sizeof size) == sizeof size &&
               ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    }
    static bool Receive(int fd, std::string& text) {
        uint32_t size = 0;
        if (::read(fd, &size, sizeof size) != sizeof size) return false;
        text.assign(size, '\0');
        for (size_t got = 0; got < size;) {
            const ssize_t n = ::read(fd, text.data() + got, size - got);
            if (n <= 0) return false;
            got += size_t(n);
        }
        return true;
    }

    static void Serve(kit::HeadlessBackend& kit, int in, int out) {
        ReleaseOpenProject();   // the first program's holds are not this one's
        projectFiles() = ProjectFiles{};
        projectFiles().projectPath = " ";
        kit.whileBoxShown = nullptr;
        kit.boxAnswers.clear();
        for (std::string command; Receive(in, command) && !command.empty();) {
            const size_t logged = kit.LogLines().size();
            kit.boxes.clear();
            kit.dialogScripts.clear();
            const std::string argument = command.substr(1);
            if (command[0] == 'o') {
                kit.fileAnswers = {argument};
                Choose(MENU_OPEN);
            } else if (command[0] == 'e') {
                const std::string workingCopy(TrimRight(projectFiles().workingCopyFile));
                std::string line = "TITL      " + argument;
                if (TrimmedLength(projectFiles().projectPath) > 0 && projectFiles().projectKind == 0)
                    ReplaceRecords(workingCopy, std::vector<std::string>{line});
            } else if (command[0] == 'u') {
                Choose(MENU_UPDATE);
            }
            const ProjectFiles& f = projectFiles();
            std::string reply;
            const bool open = TrimmedLength(f.projectPath) > 0 && f.projectKind == 0;
            reply += (open ? std::string(TrimRight(f.projectPath)) : "") + "\n";
            reply += (open ? (fs::current_path() / std::string(TrimRight(f.workingCopyFile))).lexically_normal().string()
                           : "") + "\n";
            for (size_t i = logged; i < kit.LogLines().size(); ++i) reply += kit.LogLines()[i] + "\n";
            if (!Send(out, reply)) return;
        }
    }

    ChildProcess child_;
};

// The same command on a copy of the folder as it stood before it: a child
// process, forked before the command runs here, waits; then, with the copy
// put at the folder's name (the folder itself set aside meanwhile), it runs
// the command there from the state the program had before, and sends back
// what stands at each target afterwards.
class Twin {
public:
    Twin(const fs::path& folder, const std::vector<std::string>& targets, const std::function<void()>& command)
        : folder_(folder), copy_(folder.string() + ".copy"), aside_(folder.string() + ".aside"), targets_(targets) {
        std::error_code ec;
        fs::remove_all(copy_, ec);
        fs::copy(folder_, copy_, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        int go[2], back[2];
        if (ec || ::pipe(go) != 0 || ::pipe(back) != 0) return;
        std::fflush(nullptr);
        child_.pid = ::fork();
        if (child_.pid == 0) {
            ::close(go[1]);
            ::close(back[0]);
            char start = 0;
            if (::read(go[0], &start, 1) == 1 && start == 'g' && ::chdir(folder_.c_str()) == 0) {
                command();
                for (const std::string& target : targets_) {
                    const bool regular = IsRegular(target);
                    const std::string bytes = regular ? ReadAll(target) : "";
                    const uint64_t size = bytes.size();
                    if (!Send(back[1], &regular, 1) || !Send(back[1], &size, sizeof size) ||
                        !Send(back[1], bytes.data(), bytes.size()))
                        break;
                }
            }
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(back[1]);
        child_.to = go[1];
        child_.from = back[0];
    }
    ~Twin() {
        child_.Stop();
        std::error_code ec;
        fs::remove_all(copy_, ec);
    }
    Twin(const Twin&) = delete;
    Twin& operator=(const Twin&) = delete;

    // After the command here: what the copy's run left at each target
    // (nothing when it is no regular file); empty when the twin could not run.
    std::vector<std::optional<std::string>> Written() {
        std::vector<std::optional<std::string>> written;
        if (child_.pid <= 0) return written;
        std::error_code ec;
        fs::rename(folder_, aside_, ec);
        if (ec) return written;
        fs::rename(copy_, folder_, ec);
        if (!ec && ::write(child_.to, "g", 1) == 1) {
            for (size_t i = 0; i < targets_.size(); ++i) {
                bool regular = false;
                uint64_t size = 0;
                if (!Receive(child_.from, &regular, 1) || !Receive(child_.from, &size, sizeof size)) break;
                std::string bytes(size, '\0');
                if (!Receive(child_.from, bytes.data(), size)) break;
                written.push_back(regular ? std::optional<std::string>(bytes) : std::nullopt);
            }
            ::waitpid(child_.pid, nullptr, 0);
            child_.pid = 0;
            fs::rename(folder_, copy_, ec);
        }
        fs::rename(aside_, folder_, ec);
        if (written.size() != targets_.size()) written.clear();
        return written;
    }

private:
    static bool Send(int fd, const void* data, size_t size) {
        for (size_t sent = 0; sent < size;) {
            const ssize_t n = ::write(fd, static_cast<const char*>(data) + sent, size - sent);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        return true;
    }
    static bool Receive(int fd, void* data, size_t size) {
        for (size_t got = 0; got < size;) {
            const ssize_t n = ::read(fd, static_cast<char*>(data) + got, size - got);
            if (n <= 0) return false;
            got += size_t(n);
        }
        return true;
    }

    fs::path folder_, copy_, aside_;
    std::vector<std::string> targets_;
    ChildProcess child_;
};

// How a file a command wrote differs from what it wrote on a copy of the
// folder ("" when alike): lines that state a date or a time may differ.
inline std::string TwinDifference(const std::string& here, const std::string& copy) {
    if (here == copy) return "";
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    auto dated = [](const std::string& line) {   // 2026-12-14, 13:45, or a creation date
        for (size_t i = 0; i + 5 <= line.size(); ++i) {
            const auto digit = [&](size_t k) { return std::isdigit(static_cast<unsigned char>(line[k])) != 0; };
            if (digit(i) && digit(i + 1) && line[i + 2] == ':' && digit(i + 3) && digit(i + 4)) return true;
            if (i + 10 <= line.size() && digit(i) && digit(i + 3) && line[i + 4] == '-' && digit(i + 5) &&
                line[i + 7] == '-' && digit(i + 8))
                return true;
        }
        return line.rfind("%%CreationDate", 0) == 0;
    };
    const std::vector<std::string> a = lines(here), b = lines(copy);
    if (a.size() != b.size())
        return std::to_string(here.size()) + " bytes in " + std::to_string(a.size()) + " lines, on a copy " +
               std::to_string(copy.size()) + " bytes in " + std::to_string(b.size()) + " lines";
    for (size_t n = 0; n < a.size(); ++n)
        if (a[n] != b[n] && !(dated(a[n]) && dated(b[n])))
            return "line " + std::to_string(n + 1) + " '" + a[n].substr(0, 80) + "', on a copy '" + b[n].substr(0, 80) + "'";
    return here.size() == copy.size() ? "" : "a different end";
}

// What the model allows, and the run of a scenario against it.
class Player {
public:
    // trace: each step's boxes and log lines and the folder after it, on stderr.
    Player(const Scenario& s, bool trace) : s_(s), here_(w_.data / "folder"), trace_(trace) {
        for (const Project& p : s_.projects) projects_.push_back(p.name);
        // Each run of the engine (a list's entries each), as its input ends:
        // its project and Fourier file, and what the file held before it.
        engine::inputStageHooks().finishInput = [this](int& errorFlag) {
            engine::DefaultInputStageHooks().finishInput(errorFlag);
            const engine::EngineFiles& files = engine::engineFiles();
            const std::string fourier = Absolute(files.fourierFileName);
            runs_.push_back({Absolute(files.projectFileName), fourier, IsRegular(fourier) ? ReadAll(fourier) : ""});
            // The open project's working copy as the step's first run found it,
            // before a result is written into it.
            if (!workingAtRun_ && OpenIsProject() && IsRegular(WorkingCopy())) workingAtRun_ = ReadAll(WorkingCopy());
            // A run that read what the user saved has seen it: the list's later
            // run of the same entry is the one its update is judged by.
            const std::string read = runs_.back().project;
            if (editedOutside_.count(read) && ReadAll(read) == editedOutside_[read]) {
                editedOutside_.erase(read);
                editSeen_.insert(read);
            }
            if (editRuns_ && !ProjectName(read).empty() && !editSeen_.count(read))
                EditOutside(read, "once its run had read it");
        };
    }
    ~Player() {
        engine::inputStageHooks().finishInput = engine::DefaultInputStageHooks().finishInput;
        beforeRename() = nullptr;
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The first fault the oracle finds, "" when none: "step n (what): why".
    std::string Play() {
        std::string fault = PlaySteps();
        // Named within the folder, so that the faults of two runs compare.
        std::error_code ec;
        for (const std::string& folder : {here_.string() + "/", fs::canonical(here_, ec).string() + "/"})
            for (size_t at; !folder.empty() && (at = fault.find(folder)) != std::string::npos;)
                fault.erase(at, folder.size());
        return fault;
    }

private:
    std::string PlaySteps() {
        Setup();
        if (std::string fault = CheckFolder(); !fault.empty()) return "setup: " + fault;
        for (size_t i = 0; i < s_.steps.size(); ++i) {
            const size_t logged = w_.Log().size(), boxed = w_.kit->boxes.size();
            const std::string fault = PlayStep(s_.steps[i], int(i));
            if (trace_) Trace(s_.steps[i], logged, boxed);
            if (!fault.empty()) return "step " + std::to_string(i + 1) + " (" + Describe(s_.steps[i]) + "): " + fault;
        }
        if (std::string fault = CopyRuns(); !fault.empty()) return "at the end: " + fault;
        return "";
    }

    // By hand: what a step showed and logged, and the folder after it.
    void Trace(const Step& step, size_t logged, size_t boxed) const {
        std::fprintf(stderr, "== %s\n", Describe(step).c_str());
        for (size_t i = boxed; i < w_.kit->boxes.size(); ++i)
            std::fprintf(stderr, "  box %s: %s\n", w_.kit->boxes[i].title.c_str(), w_.kit->boxes[i].text.c_str());
        for (const std::string& line : NewLog(logged)) std::fprintf(stderr, "  log %s\n", line.c_str());
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(here_, ec))
            std::fprintf(stderr, "  file '%s'\n", e.path().filename().c_str());
    }

    std::string Path(const std::string& name) const { return (here_ / name).lexically_normal().string(); }
    // A name the program uses, from its current folder (the project's).
    static std::string Absolute(std::string_view name) {
        std::error_code ec;
        return (fs::current_path(ec) / std::string(TrimRight(name))).lexically_normal().string();
    }

    void Setup() {
        fs::create_directories(here_ / "data");
        WriteText(here_ / PATTERN, PatternText());
        users_[PATTERN] = PatternText();
        WriteText(here_ / EPF_PATTERN, EpfPatternText());
        users_[EPF_PATTERN] = EpfPatternText();
        for (const Project& p : s_.projects) {
            WriteText(here_ / p.name, ProjectText(p, Title(p.name, "as received")));
            titles_[p.name].insert(Title(p.name, "as received"));
        }
        for (const std::string& u : s_.userFiles) {
            if (u == "v2.par" || u == "v1.bck") {   // a project saved by hand under another name: no working copy
                Project saved = s_.projects.front();
                saved.outputs = {};
                WriteLines(here_ / u, ProjectLines(saved, "saved by hand as " + u));
            } else {
                WriteText(here_ / u, UserText(u));
            }
            users_[u] = ReadAll(here_ / u);
        }
        std::string list;
        for (const std::string& e : s_.listed) list += e + "\n";
        WriteText(here_ / LIST, list);
        users_[LIST] = list;
        fs::current_path(here_);
    }

    // The first program's open project and working copy ("" when none is open).
    std::string OpenPath() const {
        const ProjectFiles& f = projectFiles();
        return TrimmedLength(f.projectPath) > 0 ? std::string(TrimRight(f.projectPath)) : "";
    }
    bool OpenIsProject() const { return !OpenPath().empty() && projectFiles().projectKind == 0; }
    std::string WorkingCopy() const {
        if (OpenPath().empty()) return "";
        return Absolute(projectFiles().workingCopyFile);
    }
    std::string ProjectName(const std::string& path) const {
        for (const std::string& p : projects_)
            if (Path(p) == fs::path(path).lexically_normal().string()) return p;
        return "";
    }

    // The answers of the boxes a command asks, by their title.
    void Answer(const Step& step) {
        pendingAsked_ = outsideReplaced_ = outsideAsked_ = false;
        w_.kit->whileBoxShown = [this, step](const kit::RecordedBox& box) {
            w_.kit->boxAnswers.clear();
            // The user saves a note into a project while the box is up.
            if (step.edit == 1 && editedOutside_.empty()) {
                if (step.act != Act::ListRun) EditOutside(EditTarget(), "while a box was up");
                else if (box.text == engine::kUpdateQuestion) EditOutside(FirstEntry(), "while the update question was up");
            }
            const bool outside = box.text.find("changed outside the program") != std::string::npos;
            int answer = kit::BOX_NO;   // files outside the folder
            if (box.title == "Pending changes") {
                pendingAsked_ = true;
                answer = step.pending;
            } else if (box.title == "Update" || box.title == "Update project") {
                answer = step.update;
            } else if (box.title == "Restore project") {   // another project's backup
                if (step.key == 1 && users_.count(step.file)) {   // the user saves a note over it meanwhile
                    WriteText(here_ / step.file, UserText(step.file));
                    users_[step.file] = UserText(step.file);
                }
                answer = step.update;
            } else if (outside || box.title == "Delete phase") {
                answer = step.update;
            }
            outsideReplaced_ = outsideReplaced_ || (outside && answer == kit::BOX_YES);
            outsideAsked_ = outsideAsked_ || outside;
            w_.kit->boxAnswers.push_back(answer);
        };
    }

    // The project the user edits while a box is up: the open one, else the
    // list's first entry that stands in the folder ("" when none).
    std::string EditTarget() const {
        if (OpenIsProject() && !ProjectName(OpenPath()).empty()) return OpenPath();
        return FirstEntry();
    }
    std::string FirstEntry() const {
        for (const std::string& e : s_.listed)
            if (IsRegular(here_ / e) && !ProjectName(Path(e)).empty()) return Path(e);
        return "";
    }

    // The user saves a note at the top of project file path in another
    // editor while the program is at work (once a step for each file).
    void EditOutside(const std::string& path, const std::string& when) {
        if (path.empty() || !IsRegular(path) || editedOutside_.count(path)) return;
        const std::string bytes = "! saved by hand " + when + "\n" + ReadAll(path);
        WriteText(path, bytes);
        editedOutside_[path] = bytes;
    }

    // What an editor or phase command closed untouched may change of what
    // the run reads (none: the step is no such command): the Files editor
    // the title it is given and the names of the outputs (and the job, with
    // a run button), Add phase, Delete phase and Add atoms their phases and
    // atoms.
    static std::optional<ReadingScope> UntouchedScope(const Step& step) {
        switch (step.act) {
        case Act::Options:
        case Act::PhaseEditor: return ReadingScope{};
        case Act::FilesEditor: {
            ReadingScope scope{{"TITL", "PWPR", "PWUT", "PWSM", "PWFO"}};
            if (step.button != 1)   // the job the button asks for, and the codewords a refinement reads
                scope.changes.insert(scope.changes.end(), {"JOBT job", "JOBT observed data", "codeword"});
            return scope;
        }
        case Act::AddPhase: return ReadingScope{{}, 0, true};
        case Act::DeletePhase: return ReadingScope{{}, step.key};
        case Act::Command:
            if (WRITING_COMMANDS[step.key].menu == MENU_ADD_ATOMS) return ReadingScope{{}, 0, false, true};
            return std::nullopt;
        default: return std::nullopt;
        }
    }

    // An editor or phase command closed untouched that wrote the open
    // project's working copy (with a run button: as the run found it, before
    // its result) changes no value the run read in what it was written from:
    // the working copy as it stood, or the project as last updated when the
    // pending-changes box was answered No, read as its lines however they
    // end. A record the command adds holds what the run read in its absence
    // (an added HWTH the run's default widths).
    std::string UntouchedFault(const Step& step, const std::string& project, const std::string& workingBefore,
                               const std::map<std::string, std::string>& before) {
        const std::optional<ReadingScope> scope = UntouchedScope(step);
        if (!scope || project.empty() || OpenPath() != project || !OpenIsProject()) return "";
        const bool ran = step.act == Act::FilesEditor && step.button != 1;
        std::string written = IsRegular(WorkingCopy()) ? ReadAll(WorkingCopy()) : "";
        if (ran && workingAtRun_) written = *workingAtRun_;
        if (written.empty() || written == workingBefore) return "";
        std::string source = workingBefore;
        const auto projectBefore = before.find(ProjectName(project));
        if (pendingAsked_ && step.pending == 0 && projectBefore != before.end()) {
            source = projectBefore->second;
            for (const auto& [path, typed] : editedOutside_)
                if (ProjectName(path) == ProjectName(project)) source = typed;
        }
        const RunReading was = ReadTextAsTheRun(AsLines(source));
        if (!was.read) return "";   // nothing the run read to keep
        if (scope->deletedPhase > 0 && int(was.phases.size()) < std::max(2, scope->deletedPhase)) return "";
        return ReadingFault("the working copy, written untouched,", source,
                            ReadingChanges(was, ReadTextAsTheRun(written), *scope));
    }

    // The second program's title edit changes nothing else the run read in
    // its working copy.
    std::string SecondEditFault(const std::string& workingBefore) const {
        const std::string& written = secondNow_.workingCopy;
        if (written.empty() || !IsRegular(written) || ReadAll(written) == workingBefore) return "";
        const RunReading was = ReadTextAsTheRun(AsLines(workingBefore));
        if (!was.read) return "";
        return ReadingFault("the second program's working copy, its title edited,", workingBefore,
                            ReadingChanges(was, ReadAsTheRun(written), ReadingScope{{"TITL"}}));
    }

    // The fault of a file written from source whose reading changed so
    // ("" when nothing changed): the first change, and whether the source's
    // lines end in a lone CR (a reading that lost lines, where they were
    // taken for one).
    static std::string ReadingFault(const std::string& what, const std::string& source, const std::string& changes) {
        if (changes.empty()) return "";
        return what + " changes what the run reads" +
               (HoldsLoneCr(source) ? " from a reading that lost lines" + LoneCrNote(source) : "") + ": " +
               changes.substr(0, changes.find('\n'));
    }

    // A CIF file or table the step says it wrote gives no formula weight or
    // density of 0 (the scenario's phases all hold atoms): a PHMW whose mass
    // is 0 is no PHMW to them.
    std::string NoMassFault(const std::vector<std::string>& log) const {
        for (const std::string& line : log)
            for (const char* lead : {"CIF file written: ", "Table written: "}) {
                if (line.rfind(lead, 0) != 0) continue;
                const std::string target = line.substr(std::strlen(lead));
                std::istringstream in(ReadAll(Absolute(target)));
                for (std::string text; std::getline(in, text);) {
                    for (const char* item : {"_chemical_formula_weight ", "_exptl_crystal_density_diffrn "}) {
                        if (text.rfind(item, 0) != 0) continue;
                        const std::string value(TrimBlanks(text.substr(std::strlen(item))));
                        if (!value.empty() && value != "?" && std::strtod(value.c_str(), nullptr) == 0.0)
                            return "\"" + line + "\" but it gives " + std::string(TrimBlanks(item)) + " " + value;
                    }
                    if (text.rfind(" Density ", 0) == 0 && text.find(":        0.000") != std::string::npos)
                        return "\"" + line + "\" but it gives a density of 0: " + std::string(TrimRight(text));
                }
            }
        return "";
    }

    // "<Kind> written: <target>" lines of a step, each against what happened
    // at its target: a file of its kind stands there (whole, for a command
    // whose shape is known), and no line of the step says its write failed.
    std::string WrittenLinesFault(const std::vector<std::string>& log, const Step& step, const OutputShape& shape) const {
        for (const std::string& line : log)
            for (const CommandOutputName& o : COMMAND_OUTPUTS) {
                std::string lead = std::string(o.kind) + " written: ";
                lead[0] = char(std::toupper(static_cast<unsigned char>(lead[0])));
                if (line.rfind(lead, 0) != 0) continue;
                const std::string target = line.substr(lead.size()), path = Absolute(target);
                std::error_code ec;
                if (!IsRegular(path))
                    return "\"" + line + "\" but " + (fs::is_directory(fs::symlink_status(path, ec)) ? "a folder" : "nothing") +
                           " stands at " + target;
                for (const std::string& other : log)
                    if (other.rfind("Error writing " + target + ":", 0) == 0 ||
                        (o.output == CommandOutput::Backup && other.rfind("Error backing up", 0) == 0))
                        return "\"" + line + "\" after \"" + other + "\"";
                if (step.act == Act::Command && o.output != CommandOutput::Backup) {
                    const WritingCommand& command = WRITING_COMMANDS[step.key];
                    bool ours = false;
                    for (int k = 0; k < command.outputCount; ++k) ours = ours || command.outputs[size_t(k)] == o.output;
                    if (!ours) return "\"" + line + "\" from " + command.caption + ", which writes no such file";
                    if (std::string why = OutputWholeFault(o.output, ReadAll(path), shape); !why.empty())
                        return "\"" + line + "\" but " + target + " is no whole " + std::string(o.kind) + ": " + why;
                }
            }
        return "";
    }

    std::vector<std::string> NewLog(size_t from) const {
        const std::vector<std::string>& log = w_.Log();
        return std::vector<std::string>(log.begin() + long(std::min(from, log.size())), log.end());
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The boxes about output names shown since box from.
    std::vector<std::string> NameBoxes(size_t from) const {
        std::vector<std::string> boxes;
        for (size_t i = from; i < w_.kit->boxes.size(); ++i) {
            const std::string& text = w_.kit->boxes[i].text;
            for (const char* key : OUTPUT_RECORDS)
                if (text.rfind(std::string(key) + " ", 0) == 0) boxes.push_back(text);
        }
        return boxes;
    }

    std::string PlayStep(const Step& step, int index) {
        std::map<std::string, std::string> before;   // the project files
        for (const std::string& p : projects_)
            if (IsRegular(here_ / p)) before[p] = ReadAll(here_ / p);
        const std::string project = OpenPath(), workingCopy = WorkingCopy();
        const std::string workingBefore = IsRegular(workingCopy) ? ReadAll(workingCopy) : "";
        const std::string backup = project.empty() ? ""
                                   : Path(DerivedFileName(projectFiles().baseName, ".bck"));
        const std::string projectBefore = IsRegular(project) ? ReadAll(project) : "";
        const size_t logged = w_.Log().size(), boxed = w_.kit->boxes.size();
        runs_.clear();
        workingAtRun_.reset();
        // What stands at the names of the outputs the step's command writes.
        std::map<CommandOutput, std::pair<std::string, std::string>> outputsBefore;   // -> name, bytes
        OutputShape shape;
        if (step.act == Act::Command && !project.empty()) {
            const WritingCommand& command = WRITING_COMMANDS[step.key];
            shape = OpenShape(command.takesList);
            for (int k = 0; k < command.outputCount; ++k) {
                const std::string name = Absolute(OpenProjectOutputName(command.outputs[size_t(k)]));
                outputsBefore[command.outputs[size_t(k)]] = {name, IsRegular(name) ? ReadAll(name) : ""};
            }
        }
        std::vector<std::string> secondLog;
        std::string secondProject, secondWorkingBefore, typedInto;
        std::optional<Twin> twin;
        std::optional<std::string> addedWorkingCopy;   // as the phase editor opens after Add phase
        editedOutside_.clear();
        editSeen_.clear();
        editRuns_ = step.act == Act::ListRun && step.edit == 2;
        // A folder put at the command's target as its new file is put in place.
        std::string swapped, swappedBytes;
        bool swappedFile = false;
        if (step.swap && (step.act == Act::Command || step.act == Act::Backup) && !project.empty()) {
            std::set<std::string> targets;
            for (const auto& [output, was] : outputsBefore) targets.insert(was.first);
            if (step.act == Act::Backup) targets.insert(backup);
            beforeRename() = [&, targets](const std::string&, const std::string& to) {
                const std::string target = Absolute(to);
                if (!swapped.empty() || !targets.count(target)) return;
                std::error_code ec;
                swappedFile = IsRegular(target);
                if (swappedFile) swappedBytes = ReadAll(target);
                fs::remove(target, ec);
                fs::create_directory(target, ec);
                swapped = target;
            };
        }
        Answer(step);
        switch (step.act) {
        case Act::Open:
        case Act::Reopen:
            w_.kit->fileAnswers = {step.act == Act::Open ? Path(step.file) : project};
            if (step.act == Act::Reopen && project.empty()) break;
            Choose(MENU_OPEN);
            break;
        case Act::FilesEditor: {
            const std::string title = Title(ProjectName(project), "edited " + std::to_string(index + 1));
            if (OpenIsProject()) titles_[ProjectName(project)].insert(title);
            auto& dialog = w_.kit->ScriptDialog(DIALOG_FILES).Set(FIELD_TITLE, title);
            if (step.key >= 0) {
                const size_t k = size_t(step.key);
                dialog.Change(OUTPUT_DEFAULT_BOXES[k], step.file.empty() ? "1" : "0");
                if (!step.file.empty()) dialog.Set(OUTPUT_FIELDS[k], step.file);
            }
            dialog.Press(step.button);
            Choose(MENU_FILES);
            break;
        }
        case Act::Run: Choose(MENU_RUN); break;
        case Act::UpdateAndRun: Choose(MENU_UPDATE_AND_RUN); break;
        case Act::Update: Choose(MENU_UPDATE); break;
        case Act::Backup: Choose(MENU_BACKUP); break;
        case Act::Restore:
            w_.kit->fileAnswers = {Path(step.file)};
            Choose(MENU_RESTORE);
            break;
        case Act::ListRun:
            w_.kit->fileAnswers = {Path(LIST)};
            Choose(MENU_OPEN);
            if (OpenPath() == Path(LIST)) Choose(MENU_RUN);
            break;
        case Act::SecondOpen:
        case Act::SecondEdit:
        case Act::SecondUpdate: {
            if (!second_ && step.act != Act::SecondOpen) break;
            if (!second_) second_ = std::make_unique<SecondProgram>(*w_.kit);
            const SecondProgram::Reply now = second_->Do('n');
            secondProject = now.project;
            if (IsRegular(now.workingCopy)) secondWorkingBefore = ReadAll(now.workingCopy);
            SecondProgram::Reply reply;
            if (step.act == Act::SecondOpen) reply = second_->Do('o', Path(step.file));
            if (step.act == Act::SecondEdit && !now.project.empty()) {
                const std::string title = Title(ProjectName(now.project), "second " + std::to_string(index + 1));
                titles_[ProjectName(now.project)].insert(title);
                reply = second_->Do('e', title);
            }
            if (step.act == Act::SecondUpdate) reply = second_->Do('u');
            secondLog = reply.log;
            secondNow_ = reply.project.empty() && step.act != Act::SecondOpen ? now : reply;
            break;
        }
        case Act::UserFile: {   // never over a file that stands there: that is the program's own then
            if (Stands(step.file)) break;
            WriteText(here_ / step.file, UserText(step.file));
            users_[step.file] = UserText(step.file);
            break;
        }
        case Act::TypeInto:   // a line of notes, which changes no title
            if (!OpenIsProject() || ProjectName(project).empty()) break;
            typedInto = project;
            WriteText(project, "! typed by hand at step " + std::to_string(index + 1) + "\n" + ReadAll(project));
            break;
        case Act::Command: {
            const WritingCommand& command = WRITING_COMMANDS[step.key];
            // The Fourier file read is that of the project's own run.
            if (command.menu == MENU_TABLE_PLUS || command.menu == MENU_FOURIER)
                if (std::string fault = ReadsItsOwnRun(command.caption); !fault.empty()) return fault;
            auto give = [&] {
                if (command.menu == MENU_ADD_ATOMS) w_.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(kit::DIALOG_OK);
                Choose(command.menu);
            };
            // The same command on a copy of the folder, when nothing but the
            // command acts (no folder put at the target, no edit, no second
            // program holding files).
            if (!step.swap && !step.edit && !second_ && !outputsBefore.empty()) {
                std::vector<std::string> targets;
                for (const auto& [output, was] : outputsBefore) targets.push_back(was.first);
                twin.emplace(here_, targets, give);
            }
            give();
            break;
        }
        case Act::LogSave:   // onto a name where nothing stands: the log is the user's file from then on
            if (Stands(step.file)) break;
            w_.kit->fileAnswers = {Path(step.file)};
            Choose(MENU_LOG_SAVE);
            if (IsRegular(here_ / step.file)) users_[step.file] = ReadAll(here_ / step.file);
            break;
        case Act::SaveAs:
            if (!OpenIsProject() || Stands(step.file)) break;
            w_.kit->fileAnswers = {Path(step.file)};
            Choose(MENU_SAVE_AS);
            break;
        case Act::AddPhase: {
            auto& source = w_.kit->ScriptDialog(DIALOG_ADD_PHASE_SOURCE);
            for (int r : {RADIO_DEFAULT_PHASE, RADIO_OTHER_PROJECT, RADIO_CIF})
                source.Set(r, r == RADIO_OTHER_PROJECT ? "1" : "0");
            source.Set(FIELD_PHASE_FILE, Path(step.file));
            source.Press(kit::DIALOG_OK);
            w_.kit->ScriptDialog(DIALOG_PHASE_EDITOR).Press(kit::DIALOG_OK);
            // The phase editor opens on the added phase once the project is
            // updated; its OK is an edit of the working copy like any other.
            w_.kit->whenDialogOpens = [&](int id) {
                if (id == DIALOG_PHASE_EDITOR && !addedWorkingCopy)
                    addedWorkingCopy = IsRegular(WorkingCopy()) ? ReadAll(WorkingCopy()) : "";
            };
            Choose(MENU_ADD_PHASE);
            break;
        }
        case Act::DeletePhase: Choose(MENU_DELETE_PHASE_1 + step.key - 1); break;
        case Act::Options:
            w_.kit->ScriptDialog(OPTION_DIALOGS[step.key].dialog).Press(kit::DIALOG_OK);
            Choose(OPTION_DIALOGS[step.key].menu);
            break;
        case Act::EditAll: Choose(MENU_EDIT_ALL); break;
        case Act::PhaseEditor:
            w_.kit->ScriptDialog(DIALOG_PHASE_EDITOR).Press(kit::DIALOG_OK);
            Choose(MENU_EDIT_PHASE[step.key - 1]);
            break;
        }
        w_.kit->whileBoxShown = nullptr;
        w_.kit->whenDialogOpens = nullptr;
        w_.kit->boxAnswers.clear();
        w_.kit->fileAnswers.clear();
        w_.kit->dialogScripts.clear();
        beforeRename() = nullptr;
        editRuns_ = false;

        const std::vector<std::string> log = NewLog(logged);
        if (std::string fault = UntouchedFault(step, project, workingBefore, before); !fault.empty()) return fault;
        if (std::string fault = WrittenLinesFault(log, step, shape); !fault.empty()) return fault;
        if (std::string fault = NoMassFault(log); !fault.empty()) return fault;
        // What the command wrote here is what it writes on a copy of the folder.
        if (twin) {
            const std::vector<std::optional<std::string>> copied = twin->Written();
            size_t k = 0;
            for (const auto& [output, was] : outputsBefore) {
                const std::string& target = was.first;
                const bool said = std::any_of(log.begin(), log.end(), [&](const std::string& line) {
                    return line.find(" written: ") != std::string::npos &&
                           Absolute(line.substr(line.find(" written: ") + 10)) == target;
                });
                if (said && !copied.empty()) {
                    if (!copied[k]) return target + " was written here, but not on a copy of the folder";
                    if (std::string why = TwinDifference(ReadAll(target), *copied[k]); !why.empty())
                        return target + " is not what the command writes on a copy of the folder: " + why;
                }
                ++k;
            }
        }
        // The user takes the folder away and puts back what stood there.
        if (!swapped.empty()) {
            std::error_code ec;
            fs::remove_all(swapped, ec);
            if (swappedFile) WriteText(swapped, swappedBytes);
        }
        // An edit saved during the step is lost only after a box named the
        // file as changed outside the program and was answered Yes: its note
        // stays otherwise. The file may change with it, by a line saying so
        // (checked below against what the user saved): a command that takes
        // the project as it stands once its pending-changes box is answered No
        // (Add phase, Delete phase, the option editors: "the project as last
        // updated") puts its own change in beside the note, and a box about
        // changes made outside answered No keeps them.
        for (const auto& [path, typed] : editedOutside_) {
            if (outsideReplaced_) continue;
            const std::string lost = NotesLost(typed, ReadAll(path));
            if (lost.empty()) continue;
            std::string said;
            for (const std::string& line : log)
                if (line.find(fs::path(path).filename().string()) != std::string::npos) said += " \"" + line + "\"";
            return path + ", saved by hand during the step, lost its note '" + lost +
                   "' with no box naming it as changed outside the program answered Yes;" +
                   (said.empty() ? " no line names it" : said);
        }
        // The files the step's lines say were updated, with what each must
        // hold: a list's update, the last write, first.
        std::set<std::string> updated;
        if (!typedInto.empty()) updated.insert(typedInto);
        updated.insert(editSeen_.begin(), editSeen_.end());
        for (const std::string& line : log) {
            const std::string suffix = " updated";
            if (line.size() <= suffix.size() || line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0 ||
                line == "Project updated")
                continue;
            const std::string entry = line.substr(0, line.size() - suffix.size());
            const std::string name = ProjectName(Path(entry));
            if (name.empty()) return "\"" + line + "\" names no project of the folder";
            updated.insert(Path(entry));
            const std::string now = ReadAll(here_ / name);
            if (!IsProjectFileText(now) || !HoldsResult(now))
                return "\"" + line + "\" but " + name + " holds no refined values of it";
        }
        if (Has(log, "Project updated") && !project.empty() && !updated.count(project)) {
            updated.insert(project);
            const auto seen = seenByFirst_.find(project);
            const auto was = before.find(ProjectName(project));
            if (seen != seenByFirst_.end() && was != before.end() && was->second != seen->second && !outsideReplaced_) {
                if (!outsideAsked_)
                    return "\"Project updated\" replaced " + project +
                           ", changed outside the program, with no box naming it answered Yes";
                if (std::string lost = NotesLost(was->second, ReadAll(project)); !lost.empty())
                    return "\"Project updated\" after the box naming " + project +
                           " as changed outside the program was answered No, but the note '" + lost + "' is gone";
            }
            const std::string now = ReadAll(project);
            if (step.act == Act::FilesEditor) {
                if (TitleOf(now).rfind(ProjectName(project) + " edited", 0) != 0)
                    return "\"Project updated\" but " + project + " lacks the title just edited";
            } else if (step.act == Act::AddPhase || step.act == Act::DeletePhase || step.act == Act::Options) {
                // An editor's change is taken in: the project holds what the
                // working copy holds now (after Add phase: as the phase editor
                // opened on the added phase).
                const std::string working = addedWorkingCopy ? *addedWorkingCopy : ReadAll(WorkingCopy());
                if (OpenPath() == project && now != working)
                    return "\"Project updated\" but " + project + " does not hold what the working copy holds" +
                           (addedWorkingCopy ? " as the phase editor opens: " : ": ") + FirstDifference(now, working);
                // A phase added to, or deleted from, what the pending-changes
                // box chose: the working copy with its changes (Yes, or no
                // box), or the project as it stood once the box was answered
                // No (a note the user saved into it meanwhile among its lines).
                if (step.act != Act::Options) {
                    std::string source = workingBefore;
                    if (pendingAsked_ && step.pending == 0) {
                        source = before[ProjectName(project)];
                        for (const auto& [path, typed] : editedOutside_)
                            if (ProjectName(path) == ProjectName(project)) source = typed;
                    }
                    const int phases = PhaseRecords(source) + (step.act == Act::AddPhase ? 1 : -1);
                    if (PhaseRecords(now) != phases)
                        return "\"Project updated\" but " + project + " holds " + std::to_string(PhaseRecords(now)) +
                               " phases, not the " + std::to_string(phases) + " of " +
                               (source == workingBefore ? "the working copy" : "the project") + " with the phase " +
                               (step.act == Act::AddPhase ? "added" : "deleted");
                    if (std::string lost = NotesLost(source, now); !lost.empty())
                        return "\"Project updated\" but " + project + " lost the note '" + lost + "' its phases came with";
                }
            } else if (now != workingBefore) {
                // Or that with the note the user saved at its top later in the
                // step (while a list's update question was up, say).
                bool notedAfter = false;
                for (const auto& [path, typed] : editedOutside_)
                    notedAfter = notedAfter || (ProjectName(path) == ProjectName(project) && now == typed &&
                                                typed.size() > workingBefore.size() &&
                                                typed.compare(typed.size() - workingBefore.size(), workingBefore.size(),
                                                              workingBefore) == 0);
                if (!notedAfter)
                    return "\"Project updated\" but " + project + " does not hold what the working copy held";
            }
        }
        // The list opened as the project and updated holds what its working
        // copy held (checked above) from then on.
        if (!project.empty() && fs::path(project).lexically_normal().string() == Path(LIST) && updated.count(project)) users_[LIST] = ReadAll(project);
        if (step.act == Act::SecondEdit)
            if (std::string fault = SecondEditFault(secondWorkingBefore); !fault.empty()) return fault;
        if (Has(secondLog, "Project updated")) {
            updated.insert(secondProject);
            if (ReadAll(secondProject) != secondWorkingBefore)
                return "the second program's \"Project updated\" but " + secondProject +
                       " does not hold what its working copy held";
        }
        if (Has(log, "Project backed up")) {
            if (ReadAll(backup) != workingBefore)
                return "\"Project backed up\" but " + backup + " does not hold what the working copy held";
            backups_[backup] = workingBefore;
        }
        if (Has(log, "Project restored")) {
            const std::string restored = ReadAll(here_ / step.file);
            if (ReadAll(WorkingCopy()) != restored)
                return "\"Project restored\" but the working copy does not hold what " + step.file + " holds";
            if (IsProjectFileText(restored)) titles_[ProjectName(project)].insert(TitleOf(restored));
            const std::string title = TitleOf(restored).empty() ? "UNTITLED" : TitleOf(restored);
            const std::string shown = w_.kit->statusBar[STATUS_PART_TITLE - 1];
            if (OpenIsProject() && shown != TrimRight(title.substr(0, STATUS_TITLE_LENGTH)))
                return "\"Project restored\" but the status bar shows the title \"" + shown + "\"";
        }
        if (step.act == Act::SaveAs && OpenPath() == Path(step.file)) {   // the new project is the open one
            const std::string saved = ReadAll(here_ / step.file);
            const bool carried = pendingAsked_ && step.pending == 1;
            // The project file as it stood when copied: what the user saved into
            // it while a box was up, when that came first.
            const auto edited = editedOutside_.find(project);
            const std::string file = before[ProjectName(project)];
            const bool asCopied = carried ? saved == workingBefore
                                          : saved == file || (edited != editedOutside_.end() && saved == edited->second);
            if (!asCopied)
                return step.file + " does not hold what " + (carried ? "the working copy" : project) + " held: " +
                       FirstDifference(saved, carried ? workingBefore : file);
            projects_.push_back(step.file);
            origin_[step.file] = Origin(ProjectName(project));
            titles_[step.file].insert(TitleOf(saved));
        }
        // What the first program's working copy comes from: the project file
        // it opened, updated, or ran into the working copy.
        if (!project.empty() && Has(log, "Project updated")) seenByFirst_[project] = ReadAll(project);
        const bool ranIntoWorkingCopy =
            OpenPath() == project && IsRegular(WorkingCopy()) && ReadAll(WorkingCopy()) != workingBefore &&
            std::any_of(runs_.begin(), runs_.end(), [&](const Run& run) { return run.project == project; });
        if (ranIntoWorkingCopy && IsRegular(project)) seenByFirst_[project] = ReadAll(project);
        if (std::any_of(log.begin(), log.end(), [](const std::string& line) {
                return line.rfind("Started project: ", 0) == 0;
            }) && OpenIsProject())
            seenByFirst_[OpenPath()] = ReadAll(OpenPath());
        // Project files change only with a line saying so (one the user saved
        // a note into during the step from what the user saved).
        for (const auto& [name, was] : before) {
            std::string base = was;
            for (const auto& [path, typed] : editedOutside_)
                if (ProjectName(path) == name) base = typed;
            if (!updated.count(Path(name)) && ReadAll(here_ / name) != base)
                return name + " changed with no line saying it was updated";
        }
        // The Fourier files this step's runs wrote, each by the last run that
        // named it and found it as it is not now.
        for (const Run& run : runs_)
            if (IsRegular(run.fourier) && ReadAll(run.fourier) != run.fourierBefore)
                fourierBy_[run.fourier] = {ProjectName(run.project), ReadAll(run.fourier)};
        // Opened twice in a row: no new box about its names.
        const bool open = step.act == Act::Open || step.act == Act::Reopen;
        const bool started = std::any_of(log.begin(), log.end(), [](const std::string& line) {
            return line.rfind("Started project: ", 0) == 0;
        });
        if (step.act == Act::Reopen && started && !project.empty() && lastOpen_ == project) {
            for (const std::string& box : NameBoxes(boxed))
                if (std::find(lastOpenBoxes_.begin(), lastOpenBoxes_.end(), box) == lastOpenBoxes_.end())
                    return "opened again, a box the first open did not show: " + box;
        }
        lastOpen_ = open && started && OpenIsProject() ? OpenPath() : "";
        lastOpenBoxes_ = NameBoxes(boxed);
        if (std::string fault = NoProjectRefused(boxed, log); !fault.empty()) return fault;
        if (std::string fault = CheckFolder(); !fault.empty()) return fault;
        // Each output of the command whole, or what stood at its name as it was.
        for (const auto& [output, was] : outputsBefore) {
            const std::string now = IsRegular(was.first) ? ReadAll(was.first) : "";
            if (now == was.second) continue;
            if (std::string why = OutputWholeFault(output, now, shape); !why.empty())
                return was.first + " is neither a whole " + std::string(KindOfCommandOutput(output)) +
                       " nor what stood there before: " + why;
        }
        // After a step that touched the open project or its atoms, a copy of
        // the project runs: another project open, the project file changed,
        // or the working copy changed other than by a run's result (which
        // the run itself has just written).
        const bool atoms = step.act == Act::Command && (WRITING_COMMANDS[step.key].menu == MENU_ADD_PEAKS ||
                                                        WRITING_COMMANDS[step.key].menu == MENU_ADD_ATOMS);
        const bool touched =
            OpenPath() != project || (IsRegular(project) ? ReadAll(project) : "") != projectBefore ||
            (step.act != Act::Run && (IsRegular(WorkingCopy()) ? ReadAll(WorkingCopy()) : "") != workingBefore);
        if (atoms || touched) return CopyRuns();
        return "";
    }

    // What the outputs of a command on the open file hold: those of the
    // open project, or of the working copy of the open batch file (its
    // phases, its summary's points), or, for a command that takes the
    // projects of a batch file, theirs.
    OutputShape OpenShape(bool takesList) const {
        if (!OpenIsProject() && takesList)
            return OutputShapeOfList(IsRegular(OpenPath()) ? ReadAll(OpenPath()) : "", here_);
        const std::string summary = Absolute(projectFiles().summaryFile);
        return OutputShapeOf(IsRegular(WorkingCopy()) ? ReadAll(WorkingCopy()) : "",
                             IsRegular(summary) ? ReadAll(summary) : "");
    }

    // A copy of the open project as Update would make it (its working copy
    // taken in), run in a folder of its own with the pattern: "" when it
    // runs, or what the run said. Nothing is run when no project is open, or
    // another program holds it, or the same copy ran last time.
    std::string CopyRuns() {
        if (!OpenIsProject() || !IsRegular(WorkingCopy())) return "";
        if (second_ && !secondNow_.project.empty() &&
            fs::path(secondNow_.project).lexically_normal() == fs::path(OpenPath()).lexically_normal())
            return "";
        const std::string name = fs::path(OpenPath()).filename().string(), text = ReadAll(WorkingCopy());
        if (name + "\n" + text == lastCopy_) return "";
        lastCopy_ = name + "\n" + text;
        const fs::path copy = w_.data / "copy";
        std::error_code ec;
        fs::remove_all(copy, ec);
        WriteText(copy / PATTERN, PatternText());
        WriteText(copy / EPF_PATTERN, EpfPatternText());
        WriteText(copy / name, text);
        const std::vector<Run> runs = runs_;
        const size_t logged = w_.Log().size(), boxed = w_.kit->boxes.size();
        const fs::path back = fs::current_path(ec);
        fs::current_path(copy, ec);
        int failed = engine::RunEngine(0, (copy / name).string());
        if (failed && SaidSince(logged, boxed).find(NAMES_ITSELF) != std::string::npos)
            failed = RunsAsOpened((copy / name).string(), boxed);
        fs::current_path(back, ec);
        runs_ = runs;
        std::string said;
        for (const std::string& line : NewLog(logged)) said += "\n  log: " + line;
        const bool boxes = w_.kit->boxes.size() > boxed;
        for (size_t i = boxed; i < w_.kit->boxes.size(); ++i) said += "\n  box: " + w_.kit->boxes[i].text;
        w_.kit->boxes.resize(boxed);
        // Named within the copy's folder, so that the faults of two runs compare.
        for (const std::string& folder : {copy.string() + "/", fs::canonical(copy, ec).string() + "/"})
            for (size_t at; !folder.empty() && folder != "/" && (at = said.find(folder)) != std::string::npos;)
                said.erase(at, folder.size());
        if (!failed) return "";
        // A refinement that diverged (on a model the pattern cannot pin down,
        // such as two phases alike, one of them refined to no scale) may leave
        // values no run can start from: the copy of its result reads every
        // record and stops at the engine's own verdict on those values. That
        // is no loss: the result went where the user's answers sent it. Its
        // cells are cells all the same (CheckFolder).
        if (!boxes && HoldsResult(text) && std::any_of(std::begin(VERDICTS), std::end(VERDICTS), [&](const char* v) {
                return said.find(v) != std::string::npos;
            }))
            return "";
        return "a copy of " + name + " as Update would make it does not run" + LoneCrNote(text) + ":" + said;
    }

    // The engine's verdicts on the values a run starts from, once it has read
    // every record.
    static constexpr const char* VERDICTS[] = {"  log:  Zero derivative for ", "  log: NO REFLECTIONS FOUND",
                                               "  log:  Shift not finite for "};

    // What a run refuses a project for whose outputs name its own file: a
    // run on its own (a batch's) refuses it, while the open takes the
    // default for that name with a box, so the user can run and mend it.
    static constexpr const char* NAMES_ITSELF = "is named as one of its own output files";

    // The log lines and box texts since logged and boxed, one string.
    std::string SaidSince(size_t logged, size_t boxed) const {
        std::string said;
        for (const std::string& line : NewLog(logged)) said += line + "\n";
        for (size_t i = boxed; i < w_.kit->boxes.size(); ++i) said += w_.kit->boxes[i].text + "\n";
        return said;
    }

    // Runs the project at path under the names the open settles for it (an
    // output naming the project file takes its default): 0 when it runs.
    // The boxes the open shows for the names it does not use, each taking
    // the default instead ("...; %a.sum is used instead": the project file,
    // and any other name the run on its own would mend the same way), are
    // expected, and dropped with the refusal's; any other box stays to be
    // reported.
    int RunsAsOpened(const std::string& path, size_t boxed) {
        w_.kit->boxes.resize(boxed);
        const std::string text = ReadAll(path);
        ProjectNames settled;
        if (!SettleProjectNames(path, WrittenOutputNames(text), WrittenInputNames(text), NamesFor::Shell,
                                ProjectFileOutput::TakesDefault, settled))
            return 1;
        const size_t settledBoxes = w_.kit->boxes.size();
        const std::string instead = " is used instead";
        for (size_t i = boxed; i < settledBoxes; ++i) {
            const std::string& box = w_.kit->boxes[i].text;
            if (box.size() < instead.size() || box.compare(box.size() - instead.size(), instead.size(), instead) != 0)
                return 1;
        }
        w_.kit->boxes.resize(boxed);
        int refine = 0;
        return engine::RunProject(path, refine, &settled) ? 0 : 1;
    }

    // The scenario's project a project file was saved from by Save as (a
    // copy shares its origin's output names and so its run's files).
    std::string Origin(const std::string& name) const {
        const auto from = origin_.find(name);
        return from == origin_.end() ? name : from->second;
    }

    // Whether anything stands at the folder's name.
    bool Stands(const std::string& name) const {
        std::error_code ec;
        return fs::exists(fs::symlink_status(here_ / name, ec));
    }

    // The Fourier file the open project's command reads (its settled PWFO),
    // when a run wrote it under a name the program derives for a project of
    // the folder: that project's own run ("" when so).
    std::string ReadsItsOwnRun(const std::string& command) const {
        if (!OpenIsProject()) return "";
        const std::string fourier = Absolute(projectFiles().fourierFile), project = ProjectName(OpenPath());
        const auto written = fourierBy_.find(fourier);
        if (written == fourierBy_.end() || Origin(written->second.project) == Origin(project) || !IsRegular(fourier) ||
            ReadAll(fourier) != written->second.bytes)
            return "";
        for (const std::string& p : projects_)
            for (const std::string& derived : DerivedNames(p))
                if (Path(derived) == fourier)
                    return "the " + command + " of " + project + " would read " + fourier + ", written by the run of " +
                           (written->second.project.empty() ? "another project" : written->second.project);
        return "";
    }

    // A box or log line since box from that says a file holds no project
    // (or is no project file) while the one test takes it for one.
    std::string NoProjectRefused(size_t from, const std::vector<std::string>& log) const {
        std::vector<std::string> texts = log;
        for (size_t i = from; i < w_.kit->boxes.size(); ++i) {
            if (TrimRight(w_.kit->boxes[i].text).empty()) return "an empty box titled \"" + w_.kit->boxes[i].title + "\"";
            texts.push_back(w_.kit->boxes[i].text);
        }
        for (const std::string& text : texts)
            for (const char* marker : {" holds no project", ", which holds no project", ", which is not a project file"}) {
                const size_t at = text.find(marker);
                if (at == std::string::npos) continue;
                // The name runs back to the words before it.
                size_t begin = 0;
                for (const char* lead : {": ", " to ", " names ", " patch "}) {
                    const size_t found = text.rfind(lead, at);
                    if (found != std::string::npos) begin = std::max(begin, found + std::strlen(lead));
                }
                const std::string name = text.substr(begin, at - begin);
                const fs::path file = fs::path(name).is_absolute() ? fs::path(name) : here_ / name;
                if (IsRegular(file) && IsProjectFileText(ReadAll(file)))
                    return "\"" + text + "\", but " + name + " holds a project";
            }
        return "";
    }

    // What holds after every step.
    std::string CheckFolder() {
        for (const std::string& p : projects_) {
            if (!IsRegular(here_ / p)) return p + " is gone";
            const std::string bytes = ReadAll(here_ / p);
            if (!IsProjectFileText(bytes))
                return p + " holds no project" + LoneCrNote(bytes) + ": \"" + bytes.substr(0, 60) + "\"";
            if (!titles_[p].count(TitleOf(bytes)))
                return p + " holds the title \"" + TitleOf(bytes) + "\", none of its own";
        }
        if (IsRegular(here_ / LIST) && ReadAll(here_ / LIST).empty()) return std::string(LIST) + " was emptied";
        for (const auto& [name, bytes] : users_) {
            if (!IsRegular(here_ / name)) return "the user's " + name + " is gone";
            if (ReadAll(here_ / name) != bytes) return "the user's " + name + " changed";
        }
        for (const auto& [name, bytes] : backups_)
            if (ReadAll(name) != bytes) return "the backup " + name + " no longer holds what Backup wrote";
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(here_, ec)) {
            const std::string name = e.path().filename().string();
            if (e.path().extension() == ".lock" && IsRegular(e.path()) && fs::file_size(e.path(), ec) != 0)
                return "the lock file " + name + " was written";
            if (name.rfind("%.", 0) == 0 || name == ".eps" || name == ".jpg" || name == ".bmp")
                return "a file named from no project: " + name;
        }
        if (OpenIsProject() && IsRegular(WorkingCopy()) && !IsProjectFileText(ReadAll(WorkingCopy())))
            return "the working copy " + WorkingCopy() + " holds no project";
        if (second_ && !secondNow_.workingCopy.empty() && IsRegular(secondNow_.workingCopy) &&
            !IsProjectFileText(ReadAll(secondNow_.workingCopy)))
            return "the second program's working copy " + secondNow_.workingCopy + " holds no project";
        std::vector<fs::path> results;
        for (const std::string& p : projects_) results.push_back(here_ / p);
        if (OpenIsProject()) results.push_back(WorkingCopy());
        if (second_ && !secondNow_.workingCopy.empty()) results.push_back(secondNow_.workingCopy);
        for (const fs::path& file : results)
            if (std::string none = CellOfNone(ReadAll(file)); !none.empty())
                return file.filename().string() + " holds a run's result with a cell that is none: \"" + none + "\"";
        return "";
    }

    // A run of the engine: its project, its Fourier file and what that held
    // as its input ended.
    struct Run {
        std::string project, fourier, fourierBefore;
    };
    // Who wrote a Fourier file last, and what.
    struct Written {
        std::string project;   // "" when no project of the folder
        std::string bytes;
    };

    const Scenario& s_;
    Workspace w_;
    fs::path here_;
    bool trace_ = false;
    std::vector<std::string> projects_;                     // the project files: the scenario's, then those saved
    std::map<std::string, std::set<std::string>> titles_;   // project name -> titles allowed
    std::map<std::string, std::string> users_;              // the user's files -> bytes
    std::map<std::string, std::string> backups_;            // backup path -> what Backup wrote
    std::vector<Run> runs_;                                 // the runs of this step
    std::optional<std::string> workingAtRun_;               // the working copy as this step's first run found it
    std::map<std::string, Written> fourierBy_;              // Fourier file path -> its last run's
    std::map<std::string, std::string> origin_;             // a project Save as made -> the scenario's it came from
    bool pendingAsked_ = false;                             // the pending-changes box was shown in this step
    bool outsideReplaced_ = false;                          // a box naming changes made outside got Yes
    bool outsideAsked_ = false;                             // ... was shown (No keeps those changes)
    std::map<std::string, std::string> seenByFirst_;        // project path -> what the first program's
                                                            // working copy comes from
    std::unique_ptr<SecondProgram> second_;
    SecondProgram::Reply secondNow_;
    std::string lastOpen_;
    std::vector<std::string> lastOpenBoxes_;
    std::string lastCopy_;   // the name and text of the copy that ran last
    std::map<std::string, std::string> editedOutside_;   // project path -> what the user saved there in this step
    bool editRuns_ = false;                              // each entry of a list run edited once its run read it
    std::set<std::string> editSeen_;                     // edits of this step a later run read
};

inline std::string Play(const Scenario& s, bool trace = false) {
    Player player(s, trace);
    return player.Play();
}

// Faults this program still meets, each with the mend it waits for: a
// scenario that meets one (its play ends there) is skipped saying so, not
// failed (nor aborted on, by the fuzz target), until the mend lands and the
// entry goes.
inline const std::vector<std::pair<const char*, const char*>> WAITING_FAULTS = {};

// The mend a fault waits for; "" when it waits for none.
inline std::string WaitsFor(const std::string& fault) {
    for (const auto& [pattern, mend] : WAITING_FAULTS)
        if (fault.find(pattern) != std::string::npos) return mend;
    return "";
}

// The fault without the step that met it: two faults are the same when this is.
inline std::string FaultKind(const std::string& fault) {
    const size_t colon = fault.find("): ");
    return colon == std::string::npos ? fault : fault.substr(colon + 3);
}

// A smaller scenario that still meets the same fault: steps, a step's folder
// at the target and its edit, output records, the ways of writing a project
// (notes, mixed-case keys, its records, its line ends) and user files left
// out one by one while the fault stays.
inline Scenario Minimise(Scenario s, const std::string& fault) {
    const std::string kind = FaultKind(fault);
    auto same = [&](const Scenario& t) {
        const std::string f = Play(t);
        return !f.empty() && FaultKind(f) == kind;
    };
    for (bool smaller = true; smaller;) {
        smaller = false;
        for (size_t i = s.steps.size(); i-- > 0;) {
            Scenario t = s;
            t.steps.erase(t.steps.begin() + long(i));
            if (same(t)) s = t, smaller = true;
        }
        for (Step& step : s.steps)   // no folder put at the target, no edit meanwhile
            for (int* extra : {&step.swap, &step.edit})
                if (*extra != 0) {
                    const int was = *extra;
                    *extra = 0;
                    if (same(s)) smaller = true;
                    else *extra = was;
                }
        for (Project& p : s.projects)
            for (std::string& o : p.outputs)
                if (!o.empty()) {
                    const std::string was = o;
                    o.clear();
                    if (same(s)) smaller = true;
                    else o = was;
                }
        for (Project& p : s.projects) {
            for (const ProjectWay& way : PROJECT_WAYS)
                if (p.*way.flag) {
                    p.*way.flag = false;
                    if (same(s)) smaller = true;
                    else p.*way.flag = true;
                }
            if (p.ends != LineEnds::LF) {
                const LineEnds was = p.ends;
                p.ends = LineEnds::LF;
                if (same(s)) smaller = true;
                else p.ends = was;
            }
        }
        for (size_t i = s.userFiles.size(); i-- > 0;) {
            Scenario t = s;
            t.userFiles.erase(t.userFiles.begin() + long(i));
            if (same(t)) s = t, smaller = true;
        }
    }
    return s;
}

}  // namespace korvane::test::scenario
