// Every command of the menu in turn, as a user gives them one after the
// other: on a copy of the example, then on a received folder of two versions
// of a project and a batch file listing both. After each step a copy of each
// project the step may touch, as Update would make it (the working copy
// taken in; a batch file's projects as they stand), still runs, to the Rwp
// it had unless the step changed the model on purpose (each step says what
// it does to it); each command that writes a file of the names table writes
// it whole and logs a line naming it, and one that cannot write it leaves
// the file that stood there as it was.
// By hand: KORVANE_CHAIN_TRACE=1 prints each step's boxes, log lines and Rwp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "app/base/command_outputs.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/menu_commands.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/run_driver.hpp"
#include "fourier/fourier_atoms.hpp"
#include "kit/dialogs.hpp"
#include "output/distances.hpp"
#include "output/tables.hpp"
#include "phases/phase_commands.hpp"
#include "tests/app/example_project.hpp"
#include "tests/app/output_whole.hpp"
#include "tests/app/workspace.hpp"

namespace korvane::test {
namespace {

constexpr int MENU_OPEN = 40016, MENU_RECENT_2 = 40019, MENU_UPDATE = 40030, MENU_SAVE_AS = 40025,
              MENU_SAVE_JPG = 40004, MENU_SAVE_BMP = 40026, MENU_SAVE_EPS = 40027, MENU_LOG_SAVE = 40082,
              MENU_FILES = 40029, MENU_CONTROLS = 40031, MENU_GLOBALS = 40032, MENU_PHASE_1 = 40033,
              MENU_PHASE_2 = 40034, MENU_ADD_PHASE = 40078, MENU_DELETE_PHASE_3 = 40070, MENU_BACKUP = 40059,
              MENU_RESTORE = 40060, MENU_RUN = 40041, MENU_UPDATE_AND_RUN = 40043, MENU_PLOT_STRUCTURE = 40045,
              MENU_FOURIER = 40049, MENU_FOURIER_OPTIONS = 40085, MENU_ADD_PEAKS = 40050, MENU_ADD_ATOMS = 40051,
              MENU_TABLES = 40054, MENU_TABLE_PLUS = 40055, MENU_TABLE_OPTIONS = 40080, MENU_DISTANCES = 40046,
              MENU_DISTANCE_OPTIONS = 40047, MENU_CIF = 40056, MENU_CIF_RAW_DATA = 40057, MENU_CRYSTALLINITY = 40079;
constexpr int DIALOG_FILES = 101, DIALOG_CONTROLS = 104, DIALOG_GLOBALS = 112, DIALOG_PHASE = 113,
              DIALOG_CRYSTALLINITY = 123, DIALOG_FOURIER_OPTIONS = 129, BUTTON_FOURIER_UPDATE = 1418;
constexpr int FIELD_SPACE_GROUP = 1228;
constexpr int RADIO_DEFAULT_PHASE = 1334, RADIO_OTHER_PROJECT = 1335, RADIO_CIF = 1336, FIELD_PHASE_FILE = 1337;

// Rwp of two runs of the same model (the records an untouched OK writes back
// keep every digit; a converged refinement moves nothing by more than a
// fraction of its e.s.d.), in percent; a model changed on purpose moves it
// by far more.
constexpr float SAME_RWP = 0.01f, CHANGED_RWP = 0.1f;

// Diamond silicon, 3C-SiC's sister structure, as a user's CIF: a phase to add.
constexpr const char* SILICON_CIF = R"(data_silicon
_cell_length_a 5.4309
_cell_length_b 5.4309
_cell_length_c 5.4309
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'F d -3 m'
_symmetry_Int_Tables_number 227
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
_atom_site_B_iso_or_equiv
Si1 Si 0.125 0.125 0.125 1.0 0.5
)";

void Choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

std::string Trimmed(std::string_view text) { return std::string(TrimRight(text)); }

// Project text with the first record of key given data from column 11:
// the whole of it, or (an item) as many columns as data has.
std::string WithData(const std::string& text, std::string_view key, const std::string& data, bool item = false) {
    std::string out;
    bool done = false;
    ForEachTextLine(text, [&](std::string_view line) {
        std::string l(line);
        if (!done && RecordKey(l) == key) {
            l.resize(std::max(l.size(), 10 + data.size()), ' ');
            l.replace(10, item ? data.size() : std::string::npos, data);
            done = true;
        }
        out += l + "\n";
        return true;
    });
    return out;
}

// An output cut before its last part (the last phase's block or section, the
// last point's row, the map's end line, the file's last bytes): what a
// command stopped there would leave. The tests' judge must take it for no
// whole file.
std::string LastPartCut(CommandOutput output, const std::string& bytes) {
    auto before = [&](const std::string& heading) {
        const size_t at = bytes.rfind(heading);
        return at == std::string::npos ? bytes.substr(0, bytes.size() / 2) : bytes.substr(0, at);
    };
    switch (output) {
    case CommandOutput::Cif: return before("\ndata_");
    case CommandOutput::Table: return before("\n Phase no. ");
    case CommandOutput::Distances: return before("\n   Cell parameters");
    case CommandOutput::RawDataReport:
    case CommandOutput::FourierMap: return bytes.substr(0, bytes.rfind('\n', bytes.size() - 2) + 1);
    default: return bytes.substr(0, bytes.size() - 3);
    }
}

// The identity of a file: its bytes, its inode (a new version put in place
// has another) and its modification time.
struct FileState {
    bool exists = false;
    ino_t inode = 0;
    struct timespec modified {};
    std::string bytes;
    bool operator==(const FileState& o) const {
        return exists == o.exists && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && bytes == o.bytes;
    }
};

FileState StateOf(const fs::path& file) {
    FileState s;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return s;
    s.exists = true;
    s.inode = st.st_ino;
    s.modified = st.st_mtim;
    s.bytes = ReadText(file);
    return s;
}

// Whether a log line names file: its whole name, not a part of a longer one.
bool NamesFile(const std::string& line, const std::string& file) {
    auto nameCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '%' || c == '_'; };
    for (size_t at = line.find(file); at != std::string::npos; at = line.find(file, at + 1)) {
        const size_t end = at + file.size();
        const bool starts = at == 0 || !(nameCharacter(line[at - 1]) || line[at - 1] == '.');
        const bool ends = end == line.size() ||
                          (!nameCharacter(line[end]) &&
                           !(line[end] == '.' && end + 1 < line.size() && nameCharacter(line[end + 1])));
        if (starts && ends) return true;
    }
    return false;
}

// What a step does to the model of each project it may touch.
enum class Model {
    Kept,      // the same Rwp as before the step
    Changed,   // another Rwp (a phase or an atom added, another project's backup restored)
    Refined,   // a run of the project went through: a lower Rwp, or the same once converged
    Back,      // the Rwp remembered under `back`
};

struct Chain;
using Command = std::function<void(Chain&)>;

struct Step {
    const char* what;
    Command command;
    Model model = Model::Kept;
    std::vector<CommandOutput> writes = {};   // outputs of the names table it writes for the open file
    std::vector<CommandOutput> keeps = {};    // ... that it cannot write, and leaves as they stood
    const char* remember = nullptr;           // the Rwp after it is remembered under this name
    const char* back = nullptr;               // Model::Back: the name of the Rwp it returns to
    std::vector<std::string> questions = {};  // titles of the boxes it shows besides "Pending changes"
    int pending = kit::BOX_YES;               // the answer to a "Pending changes" box
    Command check = nullptr;                  // what else holds after it
};

// The folder of a chain, the program on it, and the Rwp of each project of
// the folder as a copy of it last ran.
struct Chain {
    Workspace w;
    fs::path here = w.data / "folder";
    fs::path probe = w.data / "probe";
    std::vector<std::string> entries;                // the projects of the batch file
    std::map<std::string, float> rwp;                // by project file name
    std::map<std::string, float> remembered;         // Rwp by the names steps remember them under
    std::map<std::string, std::string> kept;         // files a later step finds as they were
    bool trace = std::getenv("KORVANE_CHAIN_TRACE") != nullptr;

    Chain() {
        fs::create_directories(here / "data");
        fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, here / EXAMPLE_PATTERN);
    }

    std::string Path(const std::string& name) const { return (here / name).string(); }
    bool OpenIsProject() const {
        return TrimmedLength(projectFiles().projectPath) > 0 && projectFiles().projectKind == 0;
    }
    std::string OpenName() const { return fs::path(Trimmed(projectFiles().projectPath)).filename().string(); }

    // The projects a step may touch, with the text a copy of each takes: the
    // open project's working copy, or each project of the open batch file.
    std::map<std::string, std::string> Subjects() const {
        std::map<std::string, std::string> subjects;
        if (TrimmedLength(projectFiles().projectPath) == 0) return subjects;
        if (OpenIsProject()) subjects[OpenName()] = ReadText(Trimmed(projectFiles().workingCopyFile));
        else
            for (const std::string& e : entries) subjects[e] = ReadText(here / e);
        return subjects;
    }

    // What the open file's outputs hold: the open project's, or, for a batch
    // file, those of its projects.
    OutputShape Shape() const {
        if (OpenIsProject()) {
            const fs::path summary = Trimmed(projectFiles().summaryFile);
            return OutputShapeOf(ReadText(Trimmed(projectFiles().workingCopyFile)),
                                 fs::exists(summary) ? ReadText(summary) : "");
        }
        return OutputShapeOfList(ReadText(Trimmed(projectFiles().projectPath)), here);
    }

    // A run of a copy of project text under its name, in one cycle, in a
    // folder of its own with the pattern: the Rwp, or why it did not run.
    // (One cycle's weights are the measured counts', so its Rwp is the
    // model's as it stands, though not the one a longer run reports.)
    std::optional<float> Run(const std::string& name, const std::string& text, std::string& why) {
        std::error_code ec;
        fs::remove_all(probe, ec);
        fs::create_directories(probe / "data");
        fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, probe / EXAMPLE_PATTERN);
        WriteText(probe / name, WithData(text, "RELX", "    1", true));
        const fs::path back = fs::current_path();
        const size_t logged = w.Log().size(), boxed = w.kit->boxes.size();
        fs::current_path(probe);
        const int status = engine::RunEngine(0, (probe / name).string());
        fs::current_path(back);
        for (size_t i = logged; i < w.Log().size(); ++i) why += "\n  log: " + w.Log()[i];
        for (size_t i = boxed; i < w.kit->boxes.size(); ++i) why += "\n  box: " + w.kit->boxes[i].text;
        w.kit->boxes.resize(boxed);
        if (status != 0) return std::nullopt;
        return engine::refinementStatistics().rwp;
    }

    // The Rwp of the folder's projects as received.
    void Start(const std::vector<std::string>& projects) {
        for (const std::string& p : projects) {
            std::string why;
            const std::optional<float> r = Run(p, ReadText(here / p), why);
            ASSERT_TRUE(r) << p << " does not run as received:" << why;
            rwp[p] = *r;
        }
    }

    void Play(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            PlayStep(step);
        }
    }

    void PlayStep(const Step& step) {
        const size_t logged = w.Log().size(), boxed = w.kit->boxes.size();
        const std::string stem = Trimmed(projectFiles().baseName);
        const OutputShape shape = Shape();
        std::map<CommandOutput, FileState> before;
        for (const auto* outputs : {&step.writes, &step.keeps})
            for (CommandOutput o : *outputs) before[o] = StateOf(here / DerivedOutputName(o, stem));
        // The questions answered by their titles: the pending changes as the
        // step says, the others Yes.
        w.kit->whileBoxShown = [this, &step](const kit::RecordedBox& box) {
            w.kit->boxAnswers.clear();
            w.kit->boxAnswers.push_back(box.title == "Pending changes" ? step.pending : kit::BOX_YES);
        };
        step.command(*this);
        w.kit->whileBoxShown = nullptr;
        w.kit->boxAnswers.clear();
        w.kit->fileAnswers.clear();
        w.kit->dialogScripts.clear();

        const std::vector<std::string> log(w.Log().begin() + long(logged), w.Log().end());
        if (trace) std::fprintf(stderr, "== %s\n", step.what);
        for (size_t i = boxed; i < w.kit->boxes.size(); ++i) {
            const kit::RecordedBox& box = w.kit->boxes[i];
            if (trace) std::fprintf(stderr, "  box %s: %s\n", box.title.c_str(), box.text.c_str());
            const bool asked = box.title == "Pending changes" ||
                               std::find(step.questions.begin(), step.questions.end(), box.title) != step.questions.end();
            EXPECT_TRUE(asked) << "a box: " << box.title << ": " << box.text;
        }
        if (trace)
            for (const std::string& l : log) std::fprintf(stderr, "  log %s\n", l.c_str());
        auto namedInLog = [&](const std::string& name) {
            return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return NamesFile(l, name); });
        };
        for (CommandOutput o : step.writes) {
            const std::string name = DerivedOutputName(o, stem);
            const FileState now = StateOf(here / name);
            EXPECT_TRUE(now.exists && !(now == before[o])) << name << " was not written";
            EXPECT_EQ(OutputWholeFault(o, now.bytes, shape), "") << name;
            EXPECT_NE(OutputWholeFault(o, LastPartCut(o, now.bytes), shape), "") << name << " cut short";
            EXPECT_TRUE(namedInLog(name)) << "no log line names " << name;
        }
        for (CommandOutput o : step.keeps) {
            const std::string name = DerivedOutputName(o, stem);
            EXPECT_TRUE(StateOf(here / name) == before[o]) << name << " changed, though the command cannot write it";
        }
        if (step.model == Model::Refined) {
            EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& l) {
                return l == "Refinement interupted";
            })) << "the run failed";
        }
        if (step.check) step.check(*this);
        CheckModels(step);
    }

    // A copy of each project the step may touch still runs, to the Rwp the
    // step leaves it.
    void CheckModels(const Step& step) {
        for (const auto& [name, text] : Subjects()) {
            std::string why;
            const std::optional<float> now = Run(name, text, why);
            if (trace)
                std::fprintf(stderr, "  Rwp of %s: %s\n", name.c_str(), now ? std::to_string(*now).c_str() : why.c_str());
            EXPECT_TRUE(now) << "a copy of " << name << " as Update would make it does not run:" << why;
            if (!now) continue;
            const auto last = rwp.find(name);
            if (last != rwp.end()) {
                const float was = last->second;
                switch (step.model) {
                case Model::Kept: EXPECT_NEAR(*now, was, SAME_RWP) << name; break;
                case Model::Changed: EXPECT_GT(std::fabs(*now - was), CHANGED_RWP) << name << " Rwp " << was; break;
                case Model::Refined: EXPECT_LT(*now, was + SAME_RWP) << name; break;
                case Model::Back:
                    EXPECT_NEAR(*now, remembered.at(step.back), SAME_RWP) << name << " back to " << step.back;
                    break;
                }
            }
            rwp[name] = *now;
            if (step.remember) remembered[step.remember] = *now;
        }
    }

    // The folder's files of these names, with their bytes ("(none)" for one not there).
    std::map<std::string, std::string> FilesOf(const std::vector<std::string>& names) const {
        std::map<std::string, std::string> files;
        for (const std::string& n : names) files[n] = fs::exists(here / n) ? ReadText(here / n) : "(none)";
        return files;
    }
};

// ---- the commands, with their answers ----

Command Menu(int id) {
    return [id](Chain&) { Choose(id); };
}

// A command that asks for a file first.
Command WithFile(int id, std::string name) {
    return [id, name](Chain& c) {
        c.w.kit->fileAnswers = {c.Path(name)};
        Choose(id);
    };
}

// An editor's dialog closed with button, untouched.
Command Untouched(int menu, int dialog, int button = kit::DIALOG_OK) {
    return [=](Chain& c) {
        c.w.kit->ScriptDialog(dialog).Press(button);
        Choose(menu);
    };
}

// Add phase from a source, the phase editor on the new phase closed with OK
// (a space group typed first when one is given).
Command AddPhase(int radio, std::string file, std::string spaceGroup = "") {
    return [=](Chain& c) {
        auto& dialog = c.w.kit->ScriptDialog(DIALOG_ADD_PHASE);
        for (int r : {RADIO_DEFAULT_PHASE, RADIO_OTHER_PROJECT, RADIO_CIF}) dialog.Set(r, r == radio ? "1" : "0");
        if (!file.empty()) dialog.Set(FIELD_PHASE_FILE, c.Path(file));
        dialog.Press(kit::DIALOG_OK);
        auto& phase = c.w.kit->ScriptDialog(DIALOG_PHASE);
        if (!spaceGroup.empty()) phase.Set(FIELD_SPACE_GROUP, spaceGroup);
        phase.Press(kit::DIALOG_OK);
        Choose(MENU_ADD_PHASE);
    };
}

// Data typed into a record of the project file in a text editor, then Run.
Command RunAfterTyping(std::string project, std::string key, std::string data) {
    return [=](Chain& c) {
        WriteText(c.here / project, WithData(ReadText(c.here / project), key, data, true));
        Choose(MENU_RUN);
    };
}

// Add atoms: the first peak of the peak file, as the dialog shows it chosen.
const Command ADD_ATOMS = [](Chain& c) {
    c.w.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(kit::DIALOG_OK);
    Choose(MENU_ADD_ATOMS);
};

using O = CommandOutput;

// The points of the example's measured pattern: 20 to 100 degrees in steps
// of 0.02, both ends counted.
constexpr int EXAMPLE_POINTS = 4001;

// The CIF states the project's title as typed and the points of the measured
// pattern (whatever range the project refines).
const Command CIF_STATES_THE_RUN = [](Chain& c) {
    const ProjectFiles& f = projectFiles();
    const whole_detail::CifRead cif =
        whole_detail::ReadCif(ReadText(c.here / DerivedOutputName(O::Cif, Trimmed(f.baseName))));
    ASSERT_FALSE(cif.blocks.empty());
    std::string title;
    FindRecordInText(ReadText(Trimmed(f.workingCopyFile)), "TITL", title);
    EXPECT_EQ(cif.blocks[0].items.at("_publ_section_title"), Trimmed(title));
    EXPECT_EQ(cif.blocks[0].items.at("_pd_meas_number_of_points"), std::to_string(EXAMPLE_POINTS));
};

// The commands that write outputs of the names table and leave the model as
// it is, on the open project.
std::vector<Step> OutputCommands() {
    return {
        {"Tables", Menu(MENU_TABLES), Model::Kept, {O::Table}},
        {"Table+", Menu(MENU_TABLE_PLUS), Model::Kept, {O::Table}},
        {"Distances and angles", Menu(MENU_DISTANCES), Model::Kept, {O::Distances}},
        {"CIF", Menu(MENU_CIF), Model::Kept, {O::Cif}, {}, nullptr, nullptr, {}, kit::BOX_YES, CIF_STATES_THE_RUN},
        {"Plot structure", Menu(MENU_PLOT_STRUCTURE), Model::Kept, {O::Cif}, {}, nullptr, nullptr, {}, kit::BOX_YES,
         CIF_STATES_THE_RUN},
        {"CIF rawdata report", Menu(MENU_CIF_RAW_DATA), Model::Kept, {O::RawDataReport}},
        {"Fourier calculation", Menu(MENU_FOURIER), Model::Kept, {O::FourierMap, O::FourierPeaks}},
        {"Save graphics eps", Menu(MENU_SAVE_EPS), Model::Kept, {O::Eps}},
        {"Save graphics jpg", Menu(MENU_SAVE_JPG), Model::Kept, {O::Jpg}},
        {"Save graphics bmp", Menu(MENU_SAVE_BMP), Model::Kept, {O::Bmp}},
    };
}

std::vector<Step> Join(std::vector<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace

// The example: refined, then every command of the menu that works on a
// project, each on what the one before left. The backup taken before Add
// peaks and distances is the model each later step that adds a phase and
// deletes it again, or restores it, returns to.
TEST(CommandChain, TheExampleRunsAfterEveryCommand) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    Chain c;
    fs::copy_file(EXAMPLES / "example.rec", c.here / "example.rec");
    WriteText(c.here / "silicon.cif", SILICON_CIF);
    c.Start({"example.rec"});
    const std::vector<Step> deletePhase3 = {
        {"Delete phase 3", Menu(MENU_DELETE_PHASE_3), Model::Back, {}, {}, nullptr, "backed up", {"Delete phase"}}};
    c.Play(Join({
        {
            {"Open", WithFile(MENU_OPEN, "example.rec")},
            {"Run", Menu(MENU_RUN), Model::Refined},
            {"Update", Menu(MENU_UPDATE)},
            {"Files OK", Untouched(MENU_FILES, DIALOG_FILES)},
            {"Controls OK", Untouched(MENU_CONTROLS, DIALOG_CONTROLS)},
            {"Globals OK", Untouched(MENU_GLOBALS, DIALOG_GLOBALS)},
            {"Phase 1 OK", Untouched(MENU_PHASE_1, DIALOG_PHASE)},
            {"Phase 2 OK", Untouched(MENU_PHASE_2, DIALOG_PHASE)},
            {"Crystallinity OK", Untouched(MENU_CRYSTALLINITY, DIALOG_CRYSTALLINITY)},
            {"Table options Update", Untouched(MENU_TABLE_OPTIONS, DIALOG_TABLE_OPTIONS)},
            {"Distance options Update", Untouched(MENU_DISTANCE_OPTIONS, DIALOG_DISTANCE_OPTIONS)},
            {"Fourier options Update", Untouched(MENU_FOURIER_OPTIONS, DIALOG_FOURIER_OPTIONS, BUTTON_FOURIER_UPDATE)},
        },
        OutputCommands(),
        {
            {"Backup", Menu(MENU_BACKUP), Model::Kept, {O::Backup}, {}, "backed up"},
            {"Add peaks and distances", Menu(MENU_ADD_PEAKS), Model::Kept, {O::Distances}},
            {"Update and run", Menu(MENU_UPDATE_AND_RUN), Model::Refined},
            {"Add atoms", ADD_ATOMS, Model::Changed, {O::FourierPeaks}},
            {"Restore, the atom dropped", WithFile(MENU_RESTORE, "%example.bck"), Model::Back, {}, {}, nullptr,
             "backed up", {}, kit::BOX_NO},
            // The default phase, P 1 with a 10 A cell, has more reflections
            // in a window than a run takes: the user gives it its group.
            {"Add phase default", AddPhase(RADIO_DEFAULT_PHASE, "", "F M -3 M"), Model::Changed},
        },
        deletePhase3,
        {{"Add phase from another project", AddPhase(RADIO_OTHER_PROJECT, "%example.bck"), Model::Changed}},
        deletePhase3,
        {{"Add phase from a CIF", AddPhase(RADIO_CIF, "silicon.cif"), Model::Changed}},
        deletePhase3,
        {
            {"Update and run", Menu(MENU_UPDATE_AND_RUN), Model::Refined},
            {"Log save", WithFile(MENU_LOG_SAVE, "log.txt"), Model::Kept, {}, {}, nullptr, nullptr, {}, kit::BOX_YES,
             [](Chain& ch) { EXPECT_EQ(ReadLines(ch.here / "log.txt"), ch.w.Log()); }},
            {"Save as, the pending changes carried", WithFile(MENU_SAVE_AS, "example.v2.rec")},
            {"Run", Menu(MENU_RUN), Model::Refined},
        },
        OutputCommands(),
        {
            {"Backup", Menu(MENU_BACKUP), Model::Kept, {O::Backup}},
            {"Update", Menu(MENU_UPDATE)},
            // The cycle count typed into the project file in a text editor
            // reaches the run and stays in the file: the working copy holds
            // no edit of its own, so nothing is copied over the file.
            {"RELX typed into the project file, then Run", RunAfterTyping("example.v2.rec", "RELX", "    5"),
             Model::Refined, {}, {}, nullptr, nullptr, {}, kit::BOX_YES,
             [](Chain& ch) {
                 for (const fs::path& file : {ch.here / "example.v2.rec", ch.here / "%example.v2.par"})
                     EXPECT_EQ(RecordNumbers(ReadText(file), "RELX").at(0), 5.0f) << file;
             }},
        },
    }));
}

// A received folder: x.rec, its second version x.v2.rec (refined over a
// shorter range, so that each has an Rwp of its own) and a batch file listing
// both. The commands on one version write that version's files only; with the
// batch file open, the tables and the distances list both projects, and the
// commands that need one project's records write nothing.
TEST(CommandChain, AReceivedFolderOfTwoVersionsAndABatchFile) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    Chain c;
    const std::string example = ReadText(EXAMPLES / "example.rec");
    WriteText(c.here / "x.rec", WithData(example, "TITL", "x as received"));
    WriteText(c.here / "x.v2.rec", WithData(WithData(example, "TITL", "x, second version"), "RELX",
                                            "   20  0.05 1.0  1.0  1.0  1.0     20.0      0.02      90.0"));
    WriteLines(c.here / "list.mlt", {"x.rec", "x.v2.rec"});
    c.entries = {"x.rec", "x.v2.rec"};
    c.Start({"x.rec", "x.v2.rec"});
    // x's files, as its Backup leaves them: no command on x.v2 changes one.
    const std::vector<std::string> xFiles = {"x.rec", "%x.par", "%x.bck", "%x.out", "%x.sum", "%x.fou"};
    const Command keepX = [&](Chain& ch) { ch.kept = ch.FilesOf(xFiles); };
    const Command xAsKept = [&](Chain& ch) { EXPECT_EQ(ch.FilesOf(xFiles), ch.kept); };
    const Command batchOpen = [](Chain&) { EXPECT_EQ(projectFiles().projectKind, 1); };
    std::vector<Step> outputsOfV2 = OutputCommands();
    outputsOfV2.push_back({"Add peaks and distances", Menu(MENU_ADD_PEAKS), Model::Kept, {O::Distances}});
    c.Play(Join({
        {
            {"Open x", WithFile(MENU_OPEN, "x.rec")},
            {"Run", Menu(MENU_RUN), Model::Refined},
            {"Update", Menu(MENU_UPDATE)},
            {"Backup", Menu(MENU_BACKUP), Model::Kept, {O::Backup}, {}, "x backed up", nullptr, {}, kit::BOX_YES, keepX},
            {"Open x.v2", WithFile(MENU_OPEN, "x.v2.rec")},
            {"Run", Menu(MENU_RUN), Model::Refined},
            {"Update and run", Menu(MENU_UPDATE_AND_RUN), Model::Refined},
        },
        outputsOfV2,
        {
            {"Backup", Menu(MENU_BACKUP), Model::Kept, {O::Backup}, {}, "x.v2 backed up"},
            {"Add atoms", ADD_ATOMS, Model::Changed, {O::FourierPeaks}},
            {"Restore x's backup into x.v2", WithFile(MENU_RESTORE, "%x.bck"), Model::Changed, {}, {}, nullptr,
             nullptr, {"Restore project"}, kit::BOX_NO},
            {"Restore its own backup", WithFile(MENU_RESTORE, "%x.v2.bck"), Model::Back, {}, {}, nullptr,
             "x.v2 backed up", {}, kit::BOX_NO},
            {"Update", Menu(MENU_UPDATE)},
            {"Recent entry x", Menu(MENU_RECENT_2), Model::Kept, {}, {}, nullptr, nullptr, {}, kit::BOX_YES, xAsKept},
            {"Open the batch file", WithFile(MENU_OPEN, "list.mlt"), Model::Kept, {}, {}, nullptr, nullptr, {},
             kit::BOX_YES, batchOpen},
            {"Run the batch file, both updated", Menu(MENU_RUN), Model::Refined, {}, {}, nullptr, nullptr, {"Update"}},
            {"Open the batch file again", WithFile(MENU_OPEN, "list.mlt"), Model::Kept, {}, {}, nullptr, nullptr, {},
             kit::BOX_YES, batchOpen},
            {"Tables of both", Menu(MENU_TABLES), Model::Kept, {O::Table}},
            {"Distances of both", Menu(MENU_DISTANCES), Model::Kept, {O::Distances}},
            // What needs one project's records writes nothing, and says why.
            {"CIF of a batch file", Menu(MENU_CIF), Model::Kept, {}, {O::Cif}},
            {"Plot structure of a batch file", Menu(MENU_PLOT_STRUCTURE), Model::Kept, {}, {O::Cif}},
            {"CIF rawdata report of a batch file", Menu(MENU_CIF_RAW_DATA), Model::Kept, {}, {O::RawDataReport},
             nullptr, nullptr, {"Error"}},
            {"Fourier calculation of a batch file", Menu(MENU_FOURIER), Model::Kept, {},
             {O::FourierMap, O::FourierPeaks}},
            {"Add peaks and distances of a batch file", Menu(MENU_ADD_PEAKS), Model::Kept, {}, {O::Distances}},
            {"Add atoms of a batch file", ADD_ATOMS, Model::Kept, {}, {O::FourierPeaks}},
            {"Save graphics eps", Menu(MENU_SAVE_EPS), Model::Kept, {O::Eps}},
            {"Backup of the list", Menu(MENU_BACKUP), Model::Kept, {O::Backup}},
            {"Restore the list's backup", WithFile(MENU_RESTORE, "%list.mlt.bck")},
            {"Update the list", Menu(MENU_UPDATE), Model::Kept, {}, {}, nullptr, nullptr, {}, kit::BOX_YES,
             [](Chain& ch) { EXPECT_EQ(ReadText(ch.here / "list.mlt"), "x.rec\nx.v2.rec\n"); }},
            {"Open x.v2 again", WithFile(MENU_OPEN, "x.v2.rec")},
            {"Update and run", Menu(MENU_UPDATE_AND_RUN), Model::Refined},
        },
    }));
}

}  // namespace korvane::test
