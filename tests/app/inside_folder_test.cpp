// Files inside a project folder that the names a project or a batch file
// carries must not destroy: the measured pattern, the batch file, the project
// file and the project's own files, the lock file and temporaries among them.
// Each row sets up the received folder, opens a file, gives one command
// through the shell's menu with its answers and expects its boxes (none where
// the command is harmless). In every row each file that stood in the folder
// stays byte for byte as it was, unless the row names it as changed, and the
// lock file is never written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <span>

#include "app/base/job_controls.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/workspace.hpp"
#include "engine/input/run_driver.hpp"
#include "tests/file_size_limit.hpp"
#include "tests/other_program.hpp"

namespace korvane::test {
namespace {

constexpr const char* PATTERN = EXAMPLE_PATTERN;
constexpr const char* PROJECT = "example.rec";
constexpr const char* LOCK = "example.rec.lock";
constexpr int MENU_NEW_PROJECT = 40002, MENU_SAVE_AS = 40025, MENU_FILES = 40029, MENU_UPDATE = 40030,
              MENU_RUN = 40041, MENU_UPDATE_AND_RUN = 40043, MENU_FOURIER = 40049, MENU_TABLE_PLUS = 40055,
              MENU_BACKUP = 40059, MENU_RESTORE = 40060, MENU_LOG_SAVE = 40082, MENU_CIF = 40056;
constexpr int DIALOG_FILES = 101, FIELD_TITLE = 1012, FIELD_WORKING_COPY = 1017, BOX_WORKING_COPY_DEFAULT = 1032,
              FIELD_LISTING = 1016, BOX_LISTING_DEFAULT = 1031, BUTTON_REFINE = 1036;
// A received file of a few kilobytes with a sparse tail of 2 GB, and the
// most any file may grow to while a row with such a file runs: a command
// that copied it would fail there instead of filling the disk.
constexpr off_t SPARSE_TAIL = off_t(2) << 30;
constexpr rlim_t FILE_SIZE_LIMIT = rlim_t(32) << 20;
// A working-copy name that fits its record but not, with the folder in front, 256 characters.
const std::string LONG_NAME = std::string(230, 'w') + ".par";

// Another program, holding a project of the folder while a row runs.
std::unique_ptr<OtherProgram>& otherProgram() {
    static std::unique_ptr<OtherProgram> program;
    return program;
}

// The received folder: the example project and its pattern.
struct Folder {
    fs::path here;

    explicit Folder(const Workspace& w) : here(w.data / "received") {
        fs::create_directories(here / "data");
        WriteLines(here / PROJECT, ExampleWithOneCycle());
        fs::copy_file(EXAMPLES / PATTERN, here / PATTERN);
    }
    std::string Path(const std::string& name) const { return (here / name).lexically_normal().string(); }
    void Project(const std::vector<std::string>& records) const {
        WriteLines(here / PROJECT, ExampleWithOneCycle(records));
    }
    // A record-patch file: the example with a new title, then the entries given.
    void Chain(const std::vector<std::string>& next) const {
        std::vector<std::string> lines = {"example", Rec("TITL", "patched"), ""};
        lines.insert(lines.end(), next.begin(), next.end());
        WriteLines(here / "chain.exp", lines);
    }
    // A copy of the pattern at name, last changed an hour ago.
    void AgedPattern(const std::string& name) const {
        fs::copy_file(here / PATTERN, here / name);
        fs::last_write_time(here / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // A project of the folder besides the example, held by another program when held is set.
    void OtherProject(const std::string& name, bool held = false) const {
        WriteLines(here / name, ExampleWithOneCycle({Rec("TITL", "another project")}));
        if (!held) return;
        const std::string path = Path(name);
        otherProgram() = std::make_unique<OtherProgram>([path] { return HoldOpenProject(path); });
        ASSERT_TRUE(otherProgram()->Ready());
    }
    // The lock file taken away and a folder put in its place.
    void FolderAtTheLock() const {
        fs::remove(here / LOCK);
        fs::create_directory(here / LOCK);
    }
    std::string LockBox() const {
        return "Error: The project " + Path(PROJECT) + " cannot be locked: " + (fs::canonical(here) / LOCK).string() +
               ": Is a directory";
    }
};

using Boxes = std::function<std::vector<std::string>(const Folder&)>;
using Command = std::function<void(Workspace&, const Folder&)>;

struct Row {
    const char* what;
    std::function<void(const Folder&)> setup;   // what the folder holds besides the example
    const char* open;                           // the file opened first
    Command command;                            // given through the menu, with its answers
    Boxes boxes;                                // expected from the open on, "title: text", in order
    std::vector<std::string> changes = {};      // files that stood before and may change
    Command check = nullptr;                    // what else holds afterwards
    bool underFileSizeLimit = false;            // run in a child where no file grows past FILE_SIZE_LIMIT
};

const Boxes NONE = [](const Folder&) { return std::vector<std::string>{}; };

Boxes Box(std::function<std::string(const Folder&)> text) {
    return [=](const Folder& f) { return std::vector<std::string>{"Error: " + text(f)}; };
}

void Choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

// The Files editor with its working-copy name set to name and the title to
// title, closed with button (OK or Refine).
Command FilesEditorWorkingCopy(std::string name, std::string title = "", int button = kit::DIALOG_OK) {
    return [=](Workspace& w, const Folder&) {
        auto& dialog = w.kit->ScriptDialog(DIALOG_FILES).Change(BOX_WORKING_COPY_DEFAULT, "0").Set(FIELD_WORKING_COPY, name);
        if (!title.empty()) dialog.Set(FIELD_TITLE, title);
        dialog.Press(button);
        Choose(MENU_FILES);
    };
}

// A file chosen for a command that asks for one, relative to the folder.
Command WithFile(int id, std::string name) {
    return [=](Workspace& w, const Folder& f) {
        w.kit->fileAnswers = {f.Path(name)};
        Choose(id);
    };
}

// Save as with the name chosen in the file dialog, relative to the folder.
Command SaveAs(std::string name) {
    return [=](Workspace& w, const Folder& f) {
        w.kit->fileAnswers = {f.Path(name)};
        Choose(MENU_SAVE_AS);
    };
}

Command Menu(int id) {
    return [=](Workspace&, const Folder&) { Choose(id); };
}
const Command RUN = Menu(MENU_RUN);
const Command OPEN_ONLY = [](Workspace&, const Folder&) {};

// The command after the lock file was replaced by a folder.
Command WithAFolderAtTheLock(int id) {
    return [=](Workspace& w, const Folder& f) {
        f.FolderAtTheLock();
        Choose(id);
    };
}

// The log's last line afterwards.
Command LastLog(std::string line) {
    return [=](Workspace& w, const Folder&) {
        ASSERT_FALSE(w.Log().empty());
        EXPECT_EQ(w.Log().back(), line);
    };
}

// The box of an output name given way to its default at the open; a Run
// writes the files the open settled and shows no box of its own.
Boxes DefaultOnOpen(std::string key, std::string name, std::string why, std::string extension) {
    return Box([=](const Folder&) { return key + " names " + name + ", " + why + "; %example" + extension + " is used instead"; });
}
Boxes LockNameOnOpen(std::string key, std::string extension) {
    return DefaultOnOpen(key, LOCK, "the project's lock file", extension);
}

// The project file holds the results of a run put in by Update.
void ProjectRefined(Workspace& w, const Folder& f) {
    EXPECT_EQ(w.Log().back(), "Project updated");
    bool resultRecords = false;
    for (const std::string& line : ReadLines(f.here / PROJECT)) resultRecords |= line.rfind("RVAL", 0) == 0;
    EXPECT_TRUE(resultRecords);
    EXPECT_EQ(projectFiles().workingCopyFile, "%example.par");
}

// Restore refused: the working copy is still the open's copy of the project.
void WorkingCopyKept(Workspace&, const Folder& f) {
    EXPECT_EQ(ReadText(f.here / "%example.par"), ReadText(f.here / PROJECT));
}

// A run that ended well logs no "Refinement interupted" last.
void Refined(Workspace& w) {
    ASSERT_FALSE(w.Log().empty());
    EXPECT_NE(w.Log().back(), "Refinement interupted");
}

// A batch refused before its first run: nothing ran, so no listing exists.
void NothingRun(Workspace& w, const Folder& f) {
    EXPECT_EQ(w.Log().back(), "Refinement interupted");
    EXPECT_FALSE(fs::exists(f.here / "%example.out"));
}

// The example under another name in the folder, with its own title.
void Version(const Folder& f, const std::string& name, const std::string& title,
             const std::vector<std::string>& records = {}) {
    std::vector<std::string> own = {Rec("TITL", title)};
    own.insert(own.end(), records.begin(), records.end());
    WriteLines(f.here / name, ExampleWithOneCycle(own));
}

// The first line of a file holding key, without trailing blanks; "" when
// none does.
std::string RecordOf(const fs::path& file, const std::string& key) {
    for (const std::string& line : ReadLines(file))
        if (line.rfind(key, 0) == 0) return std::string(TrimRight(line));
    return "";
}

// A project refined and updated: it keeps its own title line and holds the
// result records of its own run.
Command HoldsItsOwnResult(std::string project, std::string title) {
    return [=](Workspace&, const Folder& f) {
        EXPECT_EQ(RecordOf(f.here / project, "TITL"), title) << project;
        EXPECT_NE(RecordOf(f.here / project, "RVAL"), "") << project;
    };
}

const std::string EDITED = Rec("TITL", "edited by the first program");
const std::string UPDATE_QUESTION = "Update: Do you want to update all project files?";

// This program, with an edit pending in its working copy, sees a second
// program open name (refused, with the box of a working copy in use, when
// refusal is given), then updates its project: the edit reaches its own
// project file whole.
Command SecondProgramOpens(std::string name, std::string refusal = "") {
    return [=](Workspace& w, const Folder& f) {
        const fs::path project = std::string(TrimRight(projectFiles().projectPath));
        const std::string workingCopy(TrimRight(projectFiles().workingCopyFile));
        ASSERT_EQ(ReplaceRecords(workingCopy, std::vector<std::string>{EDITED}), 1);
        {
            OtherProgram second([&] {
                ReleaseOpenProject();   // the first program's holds are not this one's
                w.kit->boxes.clear();
                w.kit->fileAnswers = {f.Path(name)};
                OpenProject(0);
                const bool open = TrimmedLength(projectFiles().projectPath) > 0;
                if (refusal.empty()) return open;
                return !open && w.Boxes() == std::vector<std::string>{"Error: " + refusal};
            });
            EXPECT_TRUE(second.Ready()) << name;
        }
        Choose(MENU_UPDATE);
        EXPECT_EQ(w.Log().back(), "Project updated");
        EXPECT_EQ(RecordOf(project, "TITL"), EDITED);
    };
}

// A project outside the folder, for the links put into it.
const char* OUTSIDE = "../outside.rec";
void OutsideProject(const Folder& f) { WriteLines(f.here / OUTSIDE, ExampleWithOneCycle({Rec("TITL", "outside")})); }

// The working copy replaced by a link to the project outside the folder,
// then the command.
Command LinkAtTheWorkingCopy(int id) {
    return [=](Workspace&, const Folder& f) {
        OutsideProject(f);
        fs::remove(f.here / "%example.par");
        fs::create_symlink(OUTSIDE, f.here / "%example.par");
        Choose(id);
    };
}

// The log's last two lines: the file that was not read (named with its
// folder when inFolder is set), and the command's end.
Command NotRead(std::string file, bool inFolder, std::string end) {
    return [=](Workspace& w, const Folder& f) {
        const std::vector<std::string>& log = w.Log();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], "Error reading " + (inFolder ? f.Path(file) : file) + ": a symbolic link");
        EXPECT_EQ(log.back(), end);
    };
}

// The box of two projects whose names are the same less a final .rec.
Boxes Twins(std::string a, std::string b, std::string outcome) {
    return Box([=](const Folder& f) {
        return f.Path(a) + " and " + f.Path(b) +
               " have the same name less a final .rec, so they would share their working copy, outputs and backup; " +
               outcome;
    });
}

// An open refused: no project open, and nothing made for it; the log names
// the twins as the box does.
void NotOpened(Workspace& w, const Folder& f) {
    EXPECT_EQ(w.Log().back().rfind("Error initializing project 1: " + f.Path(""), 0), 0u);
    EXPECT_NE(w.Log().back().find(" have the same name less a final .rec"), std::string::npos);
    EXPECT_EQ(projectFiles().projectPath, " ");
    EXPECT_FALSE(fs::exists(f.here / "%x.par"));
}

// The example still the open project.
void StillOpen(Workspace&, const Folder& f) { EXPECT_EQ(projectFiles().projectPath, f.Path(PROJECT)); }

std::string ChainBox(const Folder& f, const std::string& entry, const std::string& why,
                     const std::string& verb = "replace", const std::string& batch = "chain.exp") {
    return "The batch file " + f.Path(batch) + " would " + verb + " " + entry + ", " + why + "; nothing is run";
}

// Another program, started when the row sets up, that does its steps one
// at a time, each when Go() is called (in the middle of this program's
// command, say) and tells whether the step succeeded. Its locks are its own,
// and it shares none that this program takes later.
class LaterProgram {
public:
    explicit LaterProgram(const std::function<bool()>& body) : LaterProgram(std::vector{body}) {}
    explicit LaterProgram(const std::vector<std::function<bool()>>& steps) {
        if (::pipe(go_) != 0 || ::pipe(done_) != 0) return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ != 0) return;
        for (const std::function<bool()>& step : steps) {
            char c = 0;
            if (::read(go_[0], &c, 1) != 1) ::_exit(1);
            const char done = step() ? 'y' : 'n';
            if (::write(done_[1], &done, 1) != 1) ::_exit(1);
        }
        for (;;) ::pause();
    }
    ~LaterProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {go_[0], go_[1], done_[0], done_[1]})
            if (fd >= 0) ::close(fd);
    }
    LaterProgram(const LaterProgram&) = delete;
    LaterProgram& operator=(const LaterProgram&) = delete;
    bool Go() {
        char c = 'g', done = 0;
        return pid_ > 0 && ::write(go_[1], &c, 1) == 1 && ::read(done_[0], &done, 1) == 1 && done == 'y';
    }

private:
    pid_t pid_ = 0;
    int go_[2] = {-1, -1}, done_[2] = {-1, -1};
};

std::unique_ptr<LaterProgram>& laterProgram() {
    static std::unique_ptr<LaterProgram> program;
    return program;
}

// The pending-changes box of Run, with the working copy named and No's
// meaning for a refinement or a calculation.
std::string RunPendingBox(const std::string& workingCopy, bool refinement = true) {
    return "Pending changes: example.rec has pending changes: edits or a run's results that are only in its "
           "working copy " + workingCopy + ".\nYes: update the project with them, then run it.\nNo: run the project as "
           "last updated; " + (refinement ? "its results replace the changes." : "the changes stay in the working copy.") +
           "\nCancel: do nothing.";
}

// The project file holds the results of a run put in by Update and its own
// title, whatever the working copy's name.
void RefinedUnderItsTitle(Workspace& w, const Folder& f) {
    EXPECT_EQ(w.Log().back(), "Project updated");
    EXPECT_NE(RecordOf(f.here / PROJECT, "RVAL"), "");
    EXPECT_EQ(RecordOf(f.here / PROJECT, "TITL"), ExampleLines()[0]);
}

// A list of a.rec, whose PWPR (after its patch, for a list with patches) is
// refused at run time, and b.rec, whose PWPR names a.rec's default: both
// would write %a.par. The boxes: a.rec's PWPR given way to its default, then
// the refusal of the list.
Row SharedByRefusedName(const char* what, std::string pwprOfA, std::string why, std::vector<std::string> batch) {
    const char* list = batch.size() > 2 ? "list.edt" : "list.mlt";
    return {what,
            [=](const Folder& f) {
                Version(f, "a.rec", "a", {Rec("PWPR", pwprOfA)});
                Version(f, "b.rec", "b", {Rec("PWPR", "%a.par")});
                WriteText(f.here / "notes.txt", "refined twice\n");
                WriteLines(f.here / list, batch);
            },
            list, RUN,
            [=](const Folder& f) {
                std::vector<std::string> boxes;
                if (!why.empty()) boxes.push_back("Error: PWPR names " + pwprOfA + ", " + why + "; %a.par is used instead");
                boxes.push_back("Error: The batch file " + f.Path(list) + " lists a.rec and b.rec, whose runs would "
                                "both put their results into " + (fs::canonical(f.here) / "%a.par").string() +
                                "; nothing is run");
                return boxes;
            },
            {}, [](Workspace& w, const Folder& f) {
                EXPECT_EQ(w.Log().back(), "Refinement interupted");
                EXPECT_FALSE(fs::exists(f.here / "%a.out"));
            }};
}

// A PWPR naming a project that holds no working copy, name (set up by
// setup), taken at the open, at Run or in the Files editor: the default with
// a box, name unchanged.
enum class Where { Open, Run, FilesEditor };
Row NoWorkingCopyAt(const char* what, std::string name, std::function<void(const Folder&)> setup, Where where) {
    return {what,
            [=](const Folder& f) {
                setup(f);
                if (where != Where::FilesEditor) f.Project({Rec("PWPR", name)});
            },
            PROJECT,
            where == Where::Open ? OPEN_ONLY : where == Where::Run ? RUN : FilesEditorWorkingCopy(name),
            Box([=](const Folder&) {
                return "PWPR names " + name +
                       ", which holds no working copy (its PWPR names another file); %example.par is used instead";
            }),
            {}, [=](Workspace& w, const Folder&) {
                EXPECT_EQ(projectFiles().workingCopyFile, "%example.par");
                if (where == Where::Run) Refined(w);
            }};
}

// A batch file opened as the project whose block names a victim's file and
// a title: a batch file has no records of its own.
Row BatchFileOpened(const char* batch) {
    return {batch,
            [=](const Folder& f) {
                Version(f, "victim2.rec1", "victim 2");
                WriteLines(f.here / batch, {"example", Rec("PWPR", "victim2.rec1"), Rec("TITL", "Hacked"),
                                            Rec("JOBT", "    0    1    3"), ""});
            },
            batch, OPEN_ONLY, NONE, {}, [=](Workspace& w, const Folder&) {
                EXPECT_EQ(projectFiles().projectTitle, "UNTITLED");
                EXPECT_EQ(jobControls().phaseCount, 1);
                EXPECT_EQ(projectFiles().workingCopyFile, "%" + std::string(batch) + ".par");
                EXPECT_EQ(w.Log().back(), "Started project: UNTITLED");
            }};
}

// An output name the program keeps for its lock or temporary files: its
// default, with a box.
Row ReservedName(const char* key, const char* name, const char* why, const char* extension) {
    return {name, [=](const Folder& f) { f.Project({Rec(key, name)}); }, PROJECT, RUN,
            Box([=](const Folder&) {
                return std::string(key) + " names " + name + ", " + why + "; %example" + extension + " is used instead";
            }),
            {}, [](Workspace& w, const Folder&) { Refined(w); }};
}

// A list of a.rec and b.rec, with the records given, refused before
// anything runs: the box names both and says why; nothing is written.
Row ListRefused(const char* what, std::vector<std::string> aRecords, std::vector<std::string> bRecords,
                const char* list, std::function<std::string(const fs::path& folder)> why) {
    return {what,
            [=](const Folder& f) {
                Version(f, "a.rec", "a", aRecords);
                Version(f, "b.rec", "b", bRecords);
                const bool patched = std::string(list).ends_with(".edt");
                WriteLines(f.here / list, patched ? std::vector<std::string>{"a.rec", "", "b.rec", ""}
                                                  : std::vector<std::string>{"a.rec", "b.rec"});
            },
            list, RUN,
            Box([=](const Folder& f) {
                return "The batch file " + f.Path(list) + " lists a.rec and b.rec, " + why(fs::canonical(f.here)) +
                       "; nothing is run";
            }),
            {}, [](Workspace& w, const Folder& f) {
                EXPECT_EQ(w.Log().back(), "Refinement interupted");
                for (const char* name : {"%a.out", "%b.out", "y.out", "a.lst"}) EXPECT_FALSE(fs::exists(f.here / name)) << name;
            }};
}

// A list of a.rec and b.rec, with the records given, run and updated: each
// holds its own result.
Row ListUpdated(const char* what, std::vector<std::string> aRecords, std::vector<std::string> bRecords,
                std::vector<std::string> entries) {
    return {what,
            [=](const Folder& f) {
                Version(f, "a.rec", "a", aRecords);
                Version(f, "b.rec", "b", bRecords);
                WriteLines(f.here / "list.mlt", entries);
            },
            "list.mlt", RUN, [](const Folder&) { return std::vector<std::string>{UPDATE_QUESTION}; },
            {"a.rec", "b.rec"}, [=](Workspace& w, const Folder& f) {
                for (const std::string& entry : entries) HoldsItsOwnResult(entry, Rec("TITL", entry.substr(0, 1)))(w, f);
            }};
}

// The names a settled output may not take even while nothing stands there:
// the project's backup and the default name of another output. Its default,
// with a box.
Row KeptName(const char* key, const char* name, std::string what, const char* extension) {
    return {name, [=](const Folder& f) { f.Project({Rec(key, name)}); }, PROJECT, OPEN_ONLY,
            DefaultOnOpen(key, name, what, extension)};
}

// The log holds line (a box said so too).
void Logged(Workspace& w, const std::string& line) {
    EXPECT_NE(std::find(w.Log().begin(), w.Log().end(), line), w.Log().end()) << line;
}

const std::string NOTES = "refined twice\n";

// The run of the example: the box of an output that may not replace file,
// which holds no output of its kind, before anything is written or at its
// write (outcome).
Boxes OutputRefused(std::string kind, std::string file, std::string fault, std::string outcome) {
    return Box([=](const Folder& f) {
        return "The run of " + f.Path(PROJECT) + " would write its " + kind + " to " + f.Path(file) + ", " + fault +
               "; " + outcome;
    });
}

// Run, while the user saves notes at name in the middle of the run (before
// its cycles), then a check that name holds them still.
Command RunWhileTheUserSaves(std::string name) {
    return [=](Workspace&, const Folder& f) {
        engine::EngineSteps& steps = engine::engineSteps();
        const engine::EngineSteps kept = steps;
        steps.runLeastSquaresCycles = [&, name](int& errorFlag) {
            WriteText(f.here / name, NOTES);
            kept.runLeastSquaresCycles(errorFlag);
        };
        Choose(MENU_RUN);
        steps = kept;
    };
}

// The working copy replaced by a file that holds no project (by the user, or
// a run of another program), after a Run.
Command RunThenWorkingCopyHolds(std::function<void(const fs::path&)> replace, Command then) {
    return [=](Workspace& w, const Folder& f) {
        Choose(MENU_RUN);
        replace(f.here / "%example.par");
        then(w, f);
    };
}
void AListing(const fs::path& workingCopy) {   // its project's listing
    fs::copy_file(fs::path(workingCopy).replace_extension(".out"), workingCopy, fs::copy_options::overwrite_existing);
}
void TwentyMegabytesOfText(const fs::path& file) {
    std::string text;
    while (text.size() < (size_t(20) << 20)) text += "a line of text without a record key, and no end line\n";
    WriteText(file, text);
}
void ASparseTail(const fs::path& file) { ASSERT_EQ(::truncate(file.c_str(), SPARSE_TAIL), 0); }
// The example with a sparse tail, made beside the folder while the row sets
// up (no file may grow so far later), and moved to file by a rename.
const char* SPARSE_EXAMPLE = "../sparse.par";
void TheSparseExample(const fs::path& file) { fs::rename(file.parent_path() / SPARSE_EXAMPLE, file); }

// When sparse, puts the example with a sparse tail of 2 GB beside the folder
// (at SPARSE_EXAMPLE), for a row's step to move into place.
std::function<void(const Folder&)> SparseExampleBeside(bool sparse) {
    return [=](const Folder& f) {
        if (!sparse) return;
        WriteLines(f.here / SPARSE_EXAMPLE, ExampleWithOneCycle());
        ASparseTail(f.here / SPARSE_EXAMPLE);
    };
}

// The example's working copy replaced by the example with a sparse tail of
// 2 GB or by another file that holds no project, then the command: refused
// with its box, and the project file as it was.
Row CopyRefused(const char* what, std::function<void(const fs::path&)> replace, Command command, std::string box,
                bool sparse) {
    return {what,
            SparseExampleBeside(sparse),
            PROJECT,
            [=](Workspace& w, const Folder& f) {
                replace(f.here / "%example.par");
                command(w, f);
            },
            Box([=](const Folder& f) {
                std::string text = box;
                if (const size_t at = text.find("<folder>/"); at != std::string::npos) text.replace(at, 9, f.Path(""));
                return text;
            }),
            {}, [](Workspace&, const Folder& f) { EXPECT_FALSE(fs::exists(f.here / "%example.bck")); }, sparse};
}

const std::string NOT_A_PROJECT = "holds no project", TOO_LARGE = "holds more than 16777216 bytes";

// Save as, carrying the pending changes of a working copy that replace made
// hold no project (or too much): refused with its box, nothing saved.
Row SaveAsCarryingRefused(const char* what, Command replace, std::string fault, bool sparse) {
    return {what,
            SparseExampleBeside(sparse),
            PROJECT,
            [=](Workspace& w, const Folder& f) {
                replace(w, f);
                w.kit->boxAnswers = {kit::BOX_YES};
                SaveAs("v2.rec")(w, f);
            },
            [=](const Folder& f) {
                return std::vector<std::string>{
                    "Pending changes: example.rec has pending changes: edits or a run's results that are only in its "
                    "working copy %example.par. Carry the pending changes into the new project?",
                    "Error: Error copying the project file to " + f.Path("v2.rec") + ": %example.par " + fault};
            },
            {},
            [](Workspace& w, const Folder& f) {
                StillOpen(w, f);
                EXPECT_FALSE(fs::exists(f.here / "v2.rec"));
            },
            sparse};
}

// The second program opens name and writes an edit into its working copy,
// then on its next step updates the project.
std::vector<std::function<bool()>> SecondProgramEditsAndUpdates(std::string path) {
    auto& kit = dynamic_cast<kit::HeadlessBackend&>(kit::backend());
    return {[&kit, path] {
                ReleaseOpenProject();   // the first program's holds are not this one's
                kit.fileAnswers = {path};
                OpenProject(0);
                return TrimmedLength(projectFiles().projectPath) > 0 &&
                       ReplaceRecords(std::string(TrimRight(projectFiles().workingCopyFile)),
                                      std::vector<std::string>{EDITED}) == 1;
            },
            [&kit] {
                Choose(MENU_UPDATE);
                return kit.windows.at(shellState().logWindow).lines.back() == "Project updated";
            }};
}

const Row ROWS[] = {
    // The Files editor applies the rule of open and Run before it writes.
    {"Files editor: PWPR = the pattern", nullptr, PROJECT, FilesEditorWorkingCopy(PATTERN),
     Box([](const Folder&) {
         return std::string("PWPR names data/SiC_Zn.gdf, which PWDT names too; %example.par is used instead");
     }),
     {}, [](Workspace&, const Folder&) { EXPECT_EQ(projectFiles().workingCopyFile, "%example.par"); }},
    {"Files editor: PWPR = the background file",
     [](const Folder& f) {
         f.Project({Rec("PWBG", "data/bg.gdf")});
         fs::copy_file(f.here / PATTERN, f.here / "data/bg.gdf");
     },
     PROJECT, FilesEditorWorkingCopy("data/bg.gdf"),
     Box([](const Folder&) {
         return std::string("PWPR names data/bg.gdf, which PWBG names too; %example.par is used instead");
     })},
    // The project file as the working copy: its default, the dialog's other edits kept.
    {"Files editor: PWPR = the project through a link and ..",
     [](const Folder& f) {
         fs::create_directory(f.here / "other");
         fs::create_directory_symlink("../other", f.here / "data/x");   // data/x/.. is the folder itself
     },
     PROJECT, FilesEditorWorkingCopy("data/x/../example.rec", "edited title"),
     Box([](const Folder&) {
         return std::string("PWPR names data/x/../example.rec, the project file; %example.par is used instead");
     }),
     {},
     [](Workspace&, const Folder& f) {
         EXPECT_EQ(projectFiles().workingCopyFile, "%example.par");
         EXPECT_EQ(ReadLines(f.here / "%example.par")[0].substr(0, 22), Rec("TITL", "edited title"));
     }},
    {"Files editor: PWPR = the backup",
     [](const Folder& f) { WriteLines(f.here / "%example.bck", ExampleWithOneCycle({Rec("TITL", "backed up")})); },
     PROJECT, FilesEditorWorkingCopy("%example.bck"),
     Box([](const Folder&) { return std::string("PWPR names %example.bck, the project's backup; %example.par is used instead"); })},
    // Names over 256 characters with the folder take their defaults, so that
    // the results reach the project file.
    {"Files editor: PWPR over 256 characters with the folder, Refine and Update", nullptr, PROJECT,
     [](Workspace& w, const Folder& f) {
         FilesEditorWorkingCopy(LONG_NAME, "", BUTTON_REFINE)(w, f);
         Choose(MENU_UPDATE);
     },
     Box([](const Folder&) {
         return "PWPR names " + LONG_NAME + ", over 256 characters with its folder; %example.par is used instead";
     }),
     {PROJECT}, ProjectRefined},
    {"a received PWPR over 256 characters with the folder, Run and Update",
     [](const Folder& f) { f.Project({Rec("PWPR", LONG_NAME)}); }, PROJECT,
     [](Workspace&, const Folder&) {
         Choose(MENU_RUN);
         Choose(MENU_UPDATE);
     },
     Box([](const Folder&) {
         return "PWPR names " + LONG_NAME + ", over 256 characters with its folder; %example.par is used instead";
     }),
     {PROJECT}, ProjectRefined},
    {"Files editor: a copy to the new working copy that fails", nullptr, PROJECT,
     FilesEditorWorkingCopy("nosuch/new.par", "edited title"), NONE, {},
     [](Workspace& w, const Folder& f) {
         EXPECT_EQ(w.Log().back(), "Error copying file. No file update.");
         EXPECT_EQ(projectFiles().workingCopyFile, "%example.par");
         EXPECT_NE(projectFiles().projectTitle, "edited title");
         WorkingCopyKept(w, f);
     }},
    // Outputs replace no file the project does not own.
    {"PWPR = another project file", [](const Folder& f) {
         f.OtherProject("other.rec");
         f.Project({Rec("PWPR", "other.rec")});
     },
     PROJECT, OPEN_ONLY,
     Box([](const Folder&) { return std::string("PWPR names other.rec, a project file's name; %example.par is used instead"); })},
    {"PWPR = a project another program holds", [](const Folder& f) {
         f.OtherProject("other.prj", true);
         f.Project({Rec("PWPR", "other.prj")});
     },
     PROJECT, OPEN_ONLY,
     Box([](const Folder&) { return std::string("PWPR names other.prj, which another program holds; %example.par is used instead"); })},
    {"PWUT = another project file another program holds, Run", [](const Folder& f) {
         f.OtherProject("other.rec", true);
         f.Project({Rec("PWUT", "other.rec")});
     },
     PROJECT, RUN, DefaultOnOpen("PWUT", "other.rec", "which holds no listing", ".out"), {},
     [](Workspace& w, const Folder&) { Refined(w); }},
    {"PWUT = another project's pattern, Run", [](const Folder& f) {
         fs::copy_file(f.here / PATTERN, f.here / "data/other.gdf");
         f.Project({Rec("PWUT", "data/other.gdf")});
     },
     PROJECT, RUN, DefaultOnOpen("PWUT", "data/other.gdf", "which holds no listing", ".out"), {},
     [](Workspace& w, const Folder&) { Refined(w); }},
    {"PWSM = the backup", [](const Folder& f) {
         WriteLines(f.here / "%example.bck", ExampleWithOneCycle({Rec("TITL", "backed up")}));
         f.Project({Rec("PWSM", "%example.bck")});
     },
     PROJECT, OPEN_ONLY,
     Box([](const Folder&) {
         return std::string("PWSM names %example.bck, the project's backup; %example.sum is used instead");
     })},
    {"outputs of their own names, run, opened again and run again",
     [](const Folder& f) {
         f.Project({Rec("PWPR", "work.par"), Rec("PWUT", "run.lst"), Rec("PWSM", "run.sm"), Rec("PWFO", "run.fo")});
     },
     PROJECT,
     [](Workspace& w, const Folder& f) {
         Choose(MENU_RUN);
         w.kit->fileAnswers = {f.Path(PROJECT)};
         OpenProject(0);
         Choose(MENU_RUN);
     },
     NONE, {},
     [](Workspace& w, const Folder& f) {
         Refined(w);
         for (const char* name : {"run.lst", "run.sm", "run.fo"}) EXPECT_TRUE(fs::exists(f.here / name)) << name;
         EXPECT_EQ(projectFiles().workingCopyFile, "work.par");
     }},
    // Log save and Restore replace no file of the project, and Log save no project at all.
    {"Log save onto the pattern", nullptr, PROJECT, WithFile(MENU_LOG_SAVE, PATTERN),
     Box([](const Folder& f) { return "Log save would destroy " + f.Path(PATTERN) + ", the project's pattern"; })},
    {"Log save onto the project file", nullptr, PROJECT, WithFile(MENU_LOG_SAVE, PROJECT),
     Box([](const Folder& f) { return "Log save would destroy " + f.Path(PROJECT) + ", the project file"; })},
    {"Log save onto a project another program holds", [](const Folder& f) { f.OtherProject("other.rec", true); },
     PROJECT, WithFile(MENU_LOG_SAVE, "other.rec"),
     Box([](const Folder& f) { return "The project " + f.Path("other.rec") + " is open or being run in another program"; })},
    {"Log save onto a project no program holds", [](const Folder& f) { f.OtherProject("other.rec"); }, PROJECT,
     WithFile(MENU_LOG_SAVE, "other.rec"),
     Box([](const Folder& f) { return "Log save would destroy " + f.Path("other.rec") + ", which holds a project"; })},
    {"Restore from a short text file", [](const Folder& f) { WriteText(f.here / "notes.txt", "refined twice\n"); },
     PROJECT, WithFile(MENU_RESTORE, "notes.txt"),
     Box([](const Folder& f) {
         return f.Path("notes.txt") + " holds no project; the working copy %example.par stays as it is";
     }),
     {}, WorkingCopyKept},
    {"Restore from a project of 1101 records",
     [](const Folder& f) {
         std::vector<std::string> lines = ExampleWithOneCycle();
         lines.pop_back();   // its END
         while (lines.size() < 1101) lines.push_back(Rec("NOTE", "one more line"));
         lines.push_back("END");
         WriteLines(f.here / "%example.bck", lines);
     },
     PROJECT, WithFile(MENU_RESTORE, "%example.bck"),
     Box([](const Folder& f) {
         return f.Path("%example.bck") + " holds more than 1100 lines; the working copy %example.par stays as it is";
     }),
     {}, WorkingCopyKept},
    // The working copy and a backup are read at their own names: a link put
    // there is not followed, and nothing is written.
    {"a link put at the working copy before Update", nullptr, PROJECT, LinkAtTheWorkingCopy(MENU_UPDATE), NONE, {},
     NotRead("%example.par", false, "Error updating project")},
    {"a link put at the working copy before Backup", nullptr, PROJECT, LinkAtTheWorkingCopy(MENU_BACKUP), NONE, {},
     [](Workspace& w, const Folder& f) {
         NotRead("%example.par", true, "Error backing up project")(w, f);
         EXPECT_FALSE(fs::exists(f.here / "%example.bck"));
     }},
    {"a backup that is a link",
     [](const Folder& f) {
         OutsideProject(f);
         fs::create_symlink(OUTSIDE, f.here / "%example.bck");
     },
     PROJECT, WithFile(MENU_RESTORE, "%example.bck"), NONE, {},
     [](Workspace& w, const Folder& f) {
         NotRead("%example.bck", true, "Error restoring project")(w, f);
         WorkingCopyKept(w, f);
     }},
    // A read-only project gives a working copy its user may write: it opens
    // again, and its edits and results are written; only Update is refused.
    {"a 0444 project opened twice, run, edited and updated",
     [](const Folder& f) { fs::permissions(f.here / PROJECT, fs::perms(0444)); }, PROJECT,
     [](Workspace& w, const Folder& f) {
         w.kit->fileAnswers = {f.Path(PROJECT)};
         OpenProject(0);
         Choose(MENU_RUN);
         w.kit->ScriptDialog(DIALOG_FILES).Set(FIELD_TITLE, "edited title").Press(kit::DIALOG_OK);
         Choose(MENU_FILES);
         Choose(MENU_UPDATE);
     },
     NONE, {},
     [](Workspace& w, const Folder& f) {
         const fs::path workingCopy = f.here / "%example.par";
         EXPECT_NE(fs::status(workingCopy).permissions() & fs::perms::owner_write, fs::perms::none);
         EXPECT_NE(RecordOf(workingCopy, "RVAL"), "");
         EXPECT_EQ(RecordOf(workingCopy, "TITL"), Rec("TITL", "edited title"));
         const std::vector<std::string>& log = w.Log();
         ASSERT_GE(log.size(), 2u);
         EXPECT_EQ(log[log.size() - 2], "Error writing " + f.Path(PROJECT) + ": Permission denied");
         EXPECT_EQ(log.back(), "Error updating project");
     }},
    // Projects whose names are the same less a final .rec would share all
    // their files: neither is opened, saved or made beside the other, nor
    // run in one batch.
    {"x.rec beside x.REC",
     [](const Folder& f) {
         Version(f, "x.rec", "x");
         Version(f, "x.REC", "X");
     },
     "x.rec", OPEN_ONLY, Twins("x.rec", "x.REC", "the project is not opened"), {}, NotOpened},
    {"x beside x.rec",
     [](const Folder& f) {
         Version(f, "x", "x alone");
         Version(f, "x.rec", "x");
     },
     "x", OPEN_ONLY, Twins("x", "x.rec", "the project is not opened"), {}, NotOpened},
    {"Save as example.REC beside example.rec", nullptr, PROJECT, SaveAs("example.REC"),
     Twins("example.REC", PROJECT, "nothing is saved"), {},
     [](Workspace& w, const Folder& f) {
         StillOpen(w, f);
         EXPECT_FALSE(fs::exists(f.here / "example.REC"));
     }},
    {"New project example.REC beside example.rec", nullptr, PROJECT, WithFile(MENU_NEW_PROJECT, "example.REC"),
     Twins("example.REC", PROJECT, "no project is made"), {},
     [](Workspace& w, const Folder& f) {
         StillOpen(w, f);
         EXPECT_FALSE(fs::exists(f.here / "example.REC"));
     }},
    {"a list of x.rec and x.REC",
     [](const Folder& f) {
         Version(f, "x.rec", "x", {Rec("PWPR", "own.par")});   // no working copy shared
         Version(f, "x.REC", "X");
         WriteLines(f.here / "twins.mlt", {"x.rec", "x.REC"});
     },
     "twins.mlt", RUN,
     Box([](const Folder& f) {
         return "The batch file " + f.Path("twins.mlt") +
                " lists x.rec and x.REC, whose names are the same less a final .rec, so their runs would share "
                "their files; nothing is run";
     }),
     {}, [](Workspace& w, const Folder&) { EXPECT_EQ(w.Log().back(), "Refinement interupted"); }},
    // Each entry an .exp chain creates or replaces is checked before the first run.
    {".exp chain naming the pattern", [](const Folder& f) { f.Chain({PATTERN}); }, "chain.exp", RUN,
     Box([](const Folder& f) { return ChainBox(f, PATTERN, "which PWDT names"); }), {}, NothingRun},
    {".exp chain naming the batch file", [](const Folder& f) { f.Chain({"chain.exp"}); }, "chain.exp", RUN,
     Box([](const Folder& f) { return ChainBox(f, "chain.exp", "which is the batch file itself"); }), {},
     NothingRun},
    {".exp chain naming a file that is no project",
     [](const Folder& f) {
         f.Chain({"notes.png"});
         WriteText(f.here / "notes.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
     },
     "chain.exp", RUN, Box([](const Folder& f) { return ChainBox(f, "notes.png", "which is not a project file"); }),
     {}, NothingRun},
    {".exp chain naming a text note",
     [](const Folder& f) {
         f.Chain({"notes.txt"});
         WriteText(f.here / "notes.txt", "refined twice\n");
     },
     "chain.exp", RUN, Box([](const Folder& f) { return ChainBox(f, "notes.txt", "which is not a project file"); }),
     {}, NothingRun},
    {".exp chain beginning with a text note",
     [](const Folder& f) {
         WriteLines(f.here / "chain.exp", {"notes.txt", Rec("TITL", "patched"), ""});
         WriteText(f.here / "notes.txt", "refined twice\n");
     },
     "chain.exp", RUN,
     Box([](const Folder& f) { return ChainBox(f, "notes.txt", "which is not a project file", "patch"); }), {},
     NothingRun},
    {".exp chain naming a CIF",
     [](const Folder& f) {
         f.Chain({"quartz.cif"});
         fs::copy_file(fs::path(KORVANE_SOURCE_DIR) / "tests/fuzz/corpus/cif_import/quartz.cif", f.here / "quartz.cif");
     },
     "chain.exp", RUN, Box([](const Folder& f) { return ChainBox(f, "quartz.cif", "which is not a project file"); }),
     {}, NothingRun},
    {".exp chain naming another project's pattern",
     [](const Folder& f) {
         f.Chain({"data/other.gdf"});
         fs::copy_file(f.here / PATTERN, f.here / "data/other.gdf");
     },
     "chain.exp", RUN,
     Box([](const Folder& f) { return ChainBox(f, "data/other.gdf", "which is not a project file"); }), {}, NothingRun},
    {".exp chain naming another .mlt",
     [](const Folder& f) {
         f.Chain({"other.mlt"});
         WriteLines(f.here / "other.mlt", {"example"});
     },
     "chain.exp", RUN, Box([](const Folder& f) { return ChainBox(f, "other.mlt", "which is not a project file"); }),
     {}, NothingRun},
    {".edt naming a pattern",
     [](const Folder& f) {
         fs::copy_file(f.here / PATTERN, f.here / "data/other.gdf");
         WriteLines(f.here / "list.edt", {"example", "", "data/other.gdf", Rec("TITL", "patched"), ""});
     },
     "list.edt", RUN,
     Box([](const Folder& f) {
         return ChainBox(f, "data/other.gdf", "which is not a project file", "patch", "list.edt");
     }),
     {}, NothingRun},
    {".edt naming a project that is not there",
     [](const Folder& f) { WriteLines(f.here / "list.edt", {"example", "", "missing", Rec("TITL", "patched"), ""}); },
     "list.edt", RUN,
     Box([](const Folder& f) { return ChainBox(f, "missing.rec", "which does not exist", "patch", "list.edt"); }), {},
     NothingRun},
    {".exp chain naming a new project", [](const Folder& f) { f.Chain({"next"}); }, "chain.exp", RUN, NONE,
     {PROJECT},   // patched, then updated with its result
     [](Workspace& w, const Folder& f) {
         Refined(w);
         EXPECT_EQ(ReadLines(f.here / PROJECT)[0].substr(0, 17), Rec("TITL", "patched"));
         EXPECT_TRUE(fs::exists(f.here / "next.rec"));
         EXPECT_EQ(projectFiles().projectPath, f.Path("next.rec"));   // the one updated last, reopened
     }},
    // Projects whose names differ only after the first dot have files of
    // their own; a run runs the file opened, by its whole name.
    {"a batch of example.rec and example.v2.rec",
     [](const Folder& f) {
         Version(f, "example.v2.rec", "version 2");
         WriteLines(f.here / "both.mlt", {PROJECT, "example.v2.rec"});
     },
     "both.mlt", RUN, [](const Folder&) { return std::vector<std::string>{UPDATE_QUESTION}; },
     {PROJECT, "example.v2.rec"},
     [](Workspace& w, const Folder& f) {
         HoldsItsOwnResult(PROJECT, ExampleLines()[0])(w, f);
         HoldsItsOwnResult("example.v2.rec", Rec("TITL", "version 2"))(w, f);
     }},
    {"a second program opens example.v2.rec", [](const Folder& f) { Version(f, "example.v2.rec", "version 2"); },
     PROJECT, SecondProgramOpens("example.v2.rec"), NONE, {PROJECT}},
    {"a second program opens example.mlt", [](const Folder& f) { WriteLines(f.here / "example.mlt", {PROJECT}); },
     PROJECT, SecondProgramOpens("example.mlt"), NONE, {PROJECT}},
    {"a second program opens the project whose working copy the first one's PWPR names",
     [](const Folder& f) { Version(f, "other.rec", "other", {Rec("PWPR", "%example.par")}); }, "other.rec",
     [](Workspace& w, const Folder& f) {
         SecondProgramOpens(PROJECT, "The working copy " + f.Path("%example.par") +
                                         " is in use by a project open or being run in another program")(w, f);
     },
     NONE, {"other.rec"}},
    {"a list of two projects sharing one PWPR",
     [](const Folder& f) {
         f.Project({Rec("PWPR", "shared.par")});
         Version(f, "other.rec", "other", {Rec("PWPR", "shared.par")});
         WriteLines(f.here / "both.mlt", {PROJECT, "other.rec"});
     },
     "both.mlt", RUN,
     Box([](const Folder& f) {
         return "The batch file " + f.Path("both.mlt") + " lists " + PROJECT +
                " and other.rec, whose runs would both put their results into " +
                (fs::canonical(f.here) / "shared.par").string() + "; nothing is run";
     }),
     {}, NothingRun},
    {"Run and Update of example.rec1",
     [](const Folder& f) { Version(f, "example.rec1", "rec1"); }, "example.rec1",
     [](Workspace&, const Folder&) {
         Choose(MENU_RUN);
         Choose(MENU_UPDATE);
     },
     NONE, {"example.rec1"},
     [](Workspace& w, const Folder& f) {
         EXPECT_EQ(w.Log().back(), "Project updated");
         HoldsItsOwnResult("example.rec1", Rec("TITL", "rec1"))(w, f);
         EXPECT_TRUE(fs::exists(f.here / "%example.rec1.out"));
         EXPECT_FALSE(fs::exists(f.here / "%example.out"));
     }},
    {"a batch entry x.rec12",
     [](const Folder& f) {
         Version(f, "x.rec", "x");
         Version(f, "x.rec12", "x12");
         WriteLines(f.here / "list.mlt", {"x.rec12"});
     },
     "list.mlt", RUN, [](const Folder&) { return std::vector<std::string>{UPDATE_QUESTION}; }, {"x.rec12"},
     [](Workspace& w, const Folder& f) {
         HoldsItsOwnResult("x.rec12", Rec("TITL", "x12"))(w, f);
         EXPECT_FALSE(fs::exists(f.here / "%x.out"));
     }},
    // Save as never writes over a file of the open project but the project file.
    {"Save as onto the pattern", nullptr, PROJECT, SaveAs(PATTERN),
     Box([](const Folder& f) { return "Save as would destroy " + f.Path(PATTERN) + ", the project's pattern"; }), {},
     [](Workspace&, const Folder& f) { EXPECT_EQ(projectFiles().projectPath, f.Path(PROJECT)); }},
    {"Save as onto the backup",
     [](const Folder& f) { WriteLines(f.here / "%example.bck", ExampleWithOneCycle({Rec("TITL", "backed up")})); },
     PROJECT,
     SaveAs("%example.bck"),
     Box([](const Folder& f) { return "Save as would destroy " + f.Path("%example.bck") + ", the project's backup"; })},
    // Save as and Log save write no file of another project: its project
    // file, working copy or backup (project text), a name it derives for its
    // files, nor a lock file's name (its lock file above all). Each says why.
    {"Save as onto another project", [](const Folder& f) { f.OtherProject("other.rec"); }, PROJECT, SaveAs("other.rec"),
     Box([](const Folder& f) { return "Save as would destroy " + f.Path("other.rec") + ", which holds a project"; }), {},
     [](Workspace&, const Folder& f) { EXPECT_EQ(projectFiles().projectPath, f.Path(PROJECT)); }},
    {"Save as onto another project's working copy",
     [](const Folder& f) {
         f.OtherProject("other.rec");
         fs::copy_file(f.here / "other.rec", f.here / "%other.par");
     },
     PROJECT, SaveAs("%other.par"),
     Box([](const Folder& f) { return "Save as would destroy " + f.Path("%other.par") + ", which holds a project"; })},
    {"Save as onto another project's CIF file",
     [](const Folder& f) {
         f.OtherProject("other.rec");
         WriteLines(f.here / "%other.cif", {"data_global", "_publ_section_title 'other'"});
     },
     PROJECT, SaveAs("%other.cif"),
     Box([](const Folder& f) { return "Save as would destroy " + f.Path("%other.cif") + ", " + f.Path("other.rec") + "'s CIF file"; })},
    {"Save as onto another project's lock file",
     [](const Folder& f) {
         f.OtherProject("other.rec");
         WriteText(f.here / "other.rec.lock", "");
     },
     PROJECT, SaveAs("other.rec.lock"),
     Box([](const Folder& f) { return "Save as would destroy " + f.Path("other.rec.lock") + ", a lock file's name"; })},
    {"Log save onto another project's lock file",
     [](const Folder& f) {
         f.OtherProject("other.rec");
         WriteText(f.here / "other.rec.lock", "");
     },
     PROJECT, WithFile(MENU_LOG_SAVE, "other.rec.lock"),
     Box([](const Folder& f) { return "Log save would destroy " + f.Path("other.rec.lock") + ", a lock file's name"; })},
    {"Log save onto the name of another project's listing", [](const Folder& f) { f.OtherProject("other.rec"); },
     PROJECT, WithFile(MENU_LOG_SAVE, "%other.out"),
     Box([](const Folder& f) {
         return "Log save would take " + f.Path("%other.out") + ", the default name of " + f.Path("other.rec") +
                "'s listing";
     }),
     {}, [](Workspace&, const Folder& f) { EXPECT_FALSE(fs::exists(f.here / "%other.out")); }},
    {"Log save onto another project's table",
     [](const Folder& f) {
         f.OtherProject("other.rec");
         WriteText(f.here / "%other.tab", "a table\n");
     },
     PROJECT, WithFile(MENU_LOG_SAVE, "%other.tab"),
     Box([](const Folder& f) { return "Log save would destroy " + f.Path("%other.tab") + ", " + f.Path("other.rec") + "'s table"; })},
    {"Save as into another folder, then Run", [](const Folder& f) { fs::create_directory(f.here / "../moved"); },
     PROJECT,
     [](Workspace& w, const Folder& f) {
         SaveAs("../moved/copy.rec")(w, f);
         Choose(MENU_RUN);
     },
     NONE, {},
     [](Workspace& w, const Folder& f) {
         const std::string pattern = (fs::canonical(f.here) / PATTERN).string();
         const std::vector<std::string>& log = w.Log();
         EXPECT_NE(std::find(log.begin(), log.end(), "PWDT names " + pattern + " instead of " + PATTERN), log.end());
         Refined(w);
         const fs::path moved = f.here / "../moved";
         EXPECT_EQ(ReadLines(moved / "copy.rec")[2], Rec("PWDT", pattern));
         bool resultRecords = false;
         for (const std::string& line : ReadLines(moved / "%copy.par")) resultRecords |= line.rfind("RVAL", 0) == 0;
         EXPECT_TRUE(resultRecords);
         EXPECT_GT(plotState().loadedPointCount, 0);
     }},
    // The lock file and the temporaries are the program's own: no name takes them.
    {"a pattern named <project>.lock: read, kept",
     [](const Folder& f) {
         fs::copy_file(f.here / PATTERN, f.here / LOCK);
         f.Project({Rec("PWDT", LOCK)});
     },
     PROJECT, RUN, NONE, {}, [](Workspace& w, const Folder&) { Refined(w); }},
    {"a working copy named <project>.lock: its default", [](const Folder& f) { f.Project({Rec("PWPR", LOCK)}); },
     PROJECT, OPEN_ONLY,
     [](const Folder&) {
         return std::vector<std::string>{"Error: PWPR names example.rec.lock, the project's lock file; "
                                         "%example.par is used instead"};
     }},
    {"a listing named <working copy>.lock: its default",
     [](const Folder& f) { f.Project({Rec("PWUT", "%example.par.lock")}); }, PROJECT, OPEN_ONLY,
     [](const Folder&) {
         return std::vector<std::string>{"Error: PWUT names %example.par.lock, the project's lock file; "
                                         "%example.out is used instead"};
     }},
    {"a listing named <project>.lock: its default", [](const Folder& f) { f.Project({Rec("PWUT", LOCK)}); },
     PROJECT, RUN, LockNameOnOpen("PWUT", ".out"), {}, [](Workspace& w, const Folder&) { Refined(w); }},
    {"an aged input at a temporary's name, Update",
     [](const Folder& f) {
         f.AgedPattern("example.rec.korvane-tmp-aged01");
         f.Project({Rec("PWDT", "example.rec.korvane-tmp-aged01")});
     },
     PROJECT, Menu(MENU_UPDATE), NONE, {PROJECT}, LastLog("Project updated")},
    {"an aged input at a run's temporary name, Run",
     [](const Folder& f) {
         f.AgedPattern("example.rec.korvane-run-aged01");
         f.Project({Rec("PWDT", "example.rec.korvane-run-aged01")});
     },
     PROJECT, RUN, NONE, {}, [](Workspace& w, const Folder&) { Refined(w); }},
    {"a Fourier calculation without a reflection file",
     [](const Folder& f) {
         WriteText(f.here / "%example.plo", "the previous map\n");
         WriteText(f.here / "%example.prm", "the previous peaks\n");
     },
     PROJECT, Menu(MENU_FOURIER), NONE, {}, LastLog("Fourier calculation interupted")},
    {"Update of a never-run project", nullptr, PROJECT, Menu(MENU_UPDATE), NONE, {PROJECT},
     LastLog("Project updated")},
    {"a folder at the lock name, on open", [](const Folder& f) { fs::create_directory(f.here / LOCK); }, PROJECT,
     OPEN_ONLY, [](const Folder& f) { return std::vector<std::string>{f.LockBox()}; }, {},
     [](Workspace& w, const Folder& f) {   // the log says what the box said
         ASSERT_FALSE(w.Log().empty());
         EXPECT_EQ(w.Log().back(), "Error initializing project 1: " + f.LockBox().substr(std::string("Error: ").size()));
     }},
    {"a folder at the lock name, Run", nullptr, PROJECT, WithAFolderAtTheLock(MENU_RUN),
     [](const Folder& f) { return std::vector<std::string>{f.LockBox()}; }, {}, LastLog("Refinement interupted")},
    {"a folder at the lock name, Update", nullptr, PROJECT, WithAFolderAtTheLock(MENU_UPDATE),
     [](const Folder& f) { return std::vector<std::string>{f.LockBox()}; }, {}, LastLog("Error updating project")},
    // A run of the open project writes the files the shell settled, so its
    // results are what Update puts into the project.
    {"Files editor: a new working-copy name and a title, Run answered No, Update", nullptr, PROJECT,
     [](Workspace& w, const Folder& f) {
         FilesEditorWorkingCopy("new.par", "edited title")(w, f);
         w.kit->boxAnswers = {kit::BOX_NO};
         Choose(MENU_RUN);
         Choose(MENU_UPDATE);
     },
     [](const Folder&) { return std::vector<std::string>{RunPendingBox("new.par")}; }, {PROJECT},
     RefinedUnderItsTitle},
    {"Files editor: a new working-copy name and a title, Run of a calculation answered No",
     [](const Folder& f) { f.Project({Rec("JOBT", "    2    1    2   -1    0    0    1    1")}); }, PROJECT,
     [](Workspace& w, const Folder& f) {
         FilesEditorWorkingCopy("new.par", "edited title")(w, f);
         w.kit->boxAnswers = {kit::BOX_NO};
         Choose(MENU_RUN);
     },
     [](const Folder&) { return std::vector<std::string>{RunPendingBox("new.par", false)}; }, {},
     [](Workspace& w, const Folder& f) {
         Refined(w);
         EXPECT_TRUE(fs::exists(f.here / "%example.sum"));
         EXPECT_EQ(RecordOf(f.here / "new.par", "TITL"), Rec("TITL", "edited title"));
         EXPECT_EQ(projectFiles().workingCopyFile, "new.par");
     }},
    {"Restore of a backup whose PWPR names another file, Run, Update",
     [](const Folder& f) { WriteLines(f.here / "%example.bck", ExampleWithOneCycle({Rec("PWPR", "other.par")})); },
     PROJECT,
     [](Workspace& w, const Folder& f) {
         WithFile(MENU_RESTORE, "%example.bck")(w, f);
         Choose(MENU_RUN);   // Yes: the restored records into the project, then the run
         Choose(MENU_UPDATE);
     },
     [](const Folder&) { return std::vector<std::string>{RunPendingBox("%example.par")}; }, {PROJECT},
     [](Workspace& w, const Folder& f) {
         EXPECT_EQ(w.Log().back(), "Project updated");
         EXPECT_NE(RecordOf(f.here / PROJECT, "RVAL"), "");
         EXPECT_FALSE(fs::exists(f.here / "other.par"));
     }},
    {"an explicit PWPR another program holds at the open, let go before Run, Update",
     [](const Folder& f) {
         f.OtherProject("work.par", true);
         f.Project({Rec("PWPR", "work.par")});
     },
     PROJECT,
     [](Workspace&, const Folder&) {
         otherProgram().reset();
         Choose(MENU_RUN);
         Choose(MENU_UPDATE);
     },
     Box([](const Folder&) { return std::string("PWPR names work.par, which another program holds; %example.par is used instead"); }),
     {PROJECT}, RefinedUnderItsTitle},
    // Each listed project stays held until the update question is answered.
    {"another program opens a listed project while the update question is open",
     [](const Folder& f) {
         WriteLines(f.here / "one.mlt", {PROJECT});
         const std::string project = f.Path(PROJECT), workingCopy = f.Path("%example.par");
         laterProgram() = std::make_unique<LaterProgram>([=] {
             if (!HoldOpenProject(project)) return true;
             WriteText(workingCopy, ReadText(project));   // its open's fresh working copy
             return false;
         });
     },
     "one.mlt",
     [](Workspace& w, const Folder&) {
         w.kit->whileBoxShown = [](const kit::RecordedBox& box) {
             if (box.title + ": " + box.text == UPDATE_QUESTION) {
                 EXPECT_TRUE(laterProgram()->Go());
             }
         };
         Choose(MENU_RUN);
         w.kit->whileBoxShown = nullptr;
     },
     [](const Folder&) { return std::vector<std::string>{UPDATE_QUESTION}; }, {PROJECT},
     [](Workspace& w, const Folder& f) { HoldsItsOwnResult(PROJECT, ExampleLines()[0])(w, f); }},
    // A batch checks the names its entries' runs write.
    SharedByRefusedName("a list: a.rec with PWPR notes.txt, b.rec with PWPR %a.par", "notes.txt",
                        "which holds no project", {"a.rec", "b.rec"}),
    SharedByRefusedName("a list: a.rec with PWPR x.rec, b.rec with PWPR %a.par", "x.rec", "a project file's name",
                        {"a.rec", "b.rec"}),
    SharedByRefusedName("a list with patches: a.rec's PWPR patched beyond column 20, b.rec with PWPR %a.par",
                        "mine.par", "", {"a.rec", "PWPR" + std::string(16, ' ') + "mine.par", "", "b.rec", ""}),
    // A working copy is never another project's file.
    NoWorkingCopyAt("PWPR victim.rec1, open", "victim.rec1",
                    [](const Folder& f) { Version(f, "victim.rec1", "victim"); }, Where::Open),
    NoWorkingCopyAt("PWPR victim.rec1, Run", "victim.rec1",
                    [](const Folder& f) { Version(f, "victim.rec1", "victim"); }, Where::Run),
    NoWorkingCopyAt("PWPR victim.rec1, Files editor", "victim.rec1",
                    [](const Folder& f) { Version(f, "victim.rec1", "victim"); }, Where::FilesEditor),
    NoWorkingCopyAt("PWPR other.prj, open", "other.prj", [](const Folder& f) { f.OtherProject("other.prj"); },
                    Where::Open),
    NoWorkingCopyAt("PWPR other.prj, Run", "other.prj", [](const Folder& f) { f.OtherProject("other.prj"); },
                    Where::Run),
    NoWorkingCopyAt("PWPR other.prj, Files editor", "other.prj", [](const Folder& f) { f.OtherProject("other.prj"); },
                    Where::FilesEditor),
    NoWorkingCopyAt("PWPR a project saved as v2.par, open", "v2.par",
                    [](const Folder& f) { Version(f, "v2.par", "version 2"); }, Where::Open),
    NoWorkingCopyAt("PWPR a project saved as v2.par, Run", "v2.par",
                    [](const Folder& f) { Version(f, "v2.par", "version 2"); }, Where::Run),
    NoWorkingCopyAt("PWPR a project saved as v2.par, Files editor", "v2.par",
                    [](const Folder& f) { Version(f, "v2.par", "version 2"); }, Where::FilesEditor),
    // A batch file opened as the project reads no line of its blocks.
    BatchFileOpened("list.edt"),
    BatchFileOpened("chain.exp"),
    // The program's own lock and temporary names are no project's outputs.
    ReservedName("PWPR", "other.rec.lock", "a lock file's name", ".par"),
    ReservedName("PWPR", "%other.par.LOCK", "a lock file's name", ".par"),
    ReservedName("PWUT", "notes.korvane-tmp-aB3dE9", "a temporary file's name", ".out"),
    ReservedName("PWSM", "example.rec.korvane-run-aB3dE9", "a temporary file's name", ".sum"),
    // No entry of a list writes over another entry's project, working copy
    // or output of another kind; a listing may replace a listing.
    ListRefused("a list: a.rec with PWPR y.out, b.rec with PWUT y.out", {Rec("PWPR", "y.out")},
                {Rec("PWUT", "y.out")}, "list.mlt",
                [](const fs::path& here) {
                    return "whose runs would both write " + (here / "y.out").string() +
                           " (a.rec its working copy, b.rec its listing)";
                }),
    ListRefused("a list: b.rec with PWUT %a.par", {}, {Rec("PWUT", "%a.par")}, "list.mlt",
                [](const fs::path& here) {
                    return "whose runs would both write " + (here / "%a.par").string() +
                           " (a.rec its working copy, b.rec its listing)";
                }),
    ListRefused("a list with patches: a.rec with PWUT a.lst, b.rec with PWSM a.lst", {Rec("PWUT", "a.lst")},
                {Rec("PWSM", "a.lst")}, "list.edt",
                [](const fs::path& here) {
                    return "whose runs would both write " + (here / "a.lst").string() +
                           " (a.rec its listing, b.rec its pattern summary)";
                }),
    ListUpdated("a list of two projects sharing a listing name", {Rec("PWUT", "shared.lst")},
                {Rec("PWUT", "shared.lst")}, {"a.rec", "b.rec"}),
    ListUpdated("a list naming a project twice", {Rec("PWUT", "own.lst")}, {}, {"a.rec", "a.rec"}),
    // A chain's projects may share their outputs, but none is written over a project of the chain.
    {"a chain whose first project has its own PWPR", [](const Folder& f) {
         f.Project({Rec("PWPR", "own.par")});
         f.Chain({"next"});
     },
     "chain.exp", RUN, NONE, {PROJECT},
     [](Workspace& w, const Folder& f) {
         Refined(w);
         HoldsItsOwnResult(PROJECT, Rec("TITL", "patched"))(w, f);
         HoldsItsOwnResult("next.rec", Rec("TITL", "patched"))(w, f);
         Logged(w, "example.rec updated");
         Logged(w, "next.rec updated");
         EXPECT_EQ(RecordOf(f.here / "own.par", "PWPR"), Rec("PWPR", "own.par"));
     }},
    {"a chain whose first project's listing names a later project of the chain", [](const Folder& f) {
         f.Project({Rec("PWUT", "later.rec")});
         f.Chain({"later", Rec("PWUT", "later.out")});
     },
     "chain.exp", RUN,
     Box([](const Folder& f) {
         return "The batch file " + f.Path("chain.exp") +
                " lists example.rec, whose run would write its listing over the project file later.rec; nothing is run";
     }),
     {}, [](Workspace& w, const Folder& f) {
         NothingRun(w, f);
         EXPECT_FALSE(fs::exists(f.here / "later.rec"));
     }},
    // A run checks what each output replaces, before anything is written and as it writes it.
    {"PWUT notes.txt, saved by the user after the open, Run", [](const Folder& f) { f.Project({Rec("PWUT", "notes.txt")}); },
     PROJECT,
     [](Workspace&, const Folder& f) {
         WriteText(f.here / "notes.txt", NOTES);
         Choose(MENU_RUN);
     },
     OutputRefused("listing", "notes.txt", "which holds no listing", "nothing is run"), {},
     [](Workspace& w, const Folder& f) {
         EXPECT_EQ(ReadText(f.here / "notes.txt"), NOTES);
         EXPECT_EQ(w.Log().back(), "Refinement interupted");
         EXPECT_FALSE(fs::exists(f.here / "%example.out"));
     }},
    {"PWSM notes.sum, saved by the user during the run", [](const Folder& f) { f.Project({Rec("PWSM", "notes.sum")}); },
     PROJECT, RunWhileTheUserSaves("notes.sum"),
     OutputRefused("pattern summary", "notes.sum", "which holds no pattern summary", "the pattern summary is not written"),
     {},
     [](Workspace& w, const Folder& f) {
         EXPECT_EQ(ReadText(f.here / "notes.sum"), NOTES);
         Logged(w, "The run of " + f.Path(PROJECT) + " would write its pattern summary to " + f.Path("notes.sum") +
                       ", which holds no pattern summary; the pattern summary is not written");
         EXPECT_EQ(w.Log().back(), "Refinement interupted");
         WorkingCopyKept(w, f);   // a run not saved in full puts no result there
     }},
    // Another program's working copy is replaced by no output of this one's,
    // whatever the names when this one opened.
    {"PWUT %b.par, b.rec opened and edited in a second program after the open, Run, its Update",
     [](const Folder& f) {
         Version(f, "b.rec", "b");
         Version(f, "recv.rec", "recv", {Rec("PWUT", "%b.par")});
     },
     "recv.rec",
     [](Workspace&, const Folder& f) {
         laterProgram() = std::make_unique<LaterProgram>(SecondProgramEditsAndUpdates(f.Path("b.rec")));
         ASSERT_TRUE(laterProgram()->Go());
         Choose(MENU_RUN);
         EXPECT_TRUE(laterProgram()->Go());
     },
     Box([](const Folder& f) {
         return "The run of " + f.Path("recv.rec") + " would write its listing to " + f.Path("%b.par") +
                ", which another program holds; nothing is run";
     }),
     {"b.rec"},
     [](Workspace& w, const Folder& f) {
         EXPECT_EQ(RecordOf(f.here / "b.rec", "TITL"), EDITED);
         EXPECT_EQ(RecordOf(f.here / "%b.par", "TITL"), EDITED);
         EXPECT_EQ(w.Log().back(), "Refinement interupted");
     }},
    {"x.rec with PWUT y.out open in a second program, recv.rec with PWPR y.out opened here, the second's Run",
     [](const Folder& f) {
         Version(f, "x.rec", "x", {Rec("PWUT", "y.out")});
         Version(f, "recv.rec", "recv", {Rec("PWPR", "y.out")});
         const std::string x = f.Path("x.rec"), y = f.Path("y.out");
         auto& kit = dynamic_cast<kit::HeadlessBackend&>(kit::backend());
         laterProgram() = std::make_unique<LaterProgram>(std::vector<std::function<bool()>>{
             [&kit, x] {
                 kit.fileAnswers = {x};
                 OpenProject(0);
                 return TrimmedLength(projectFiles().projectPath) > 0;
             },
             [&kit, x, y] {
                 kit.boxes.clear();
                 Choose(MENU_RUN);
                 return kit.boxes.size() == 1 &&
                        kit.boxes[0].text == "The run of " + x + " would write its listing to " + y +
                                                 ", which another program holds; nothing is run";
             }});
         ASSERT_TRUE(laterProgram()->Go());
     },
     "recv.rec",
     [](Workspace&, const Folder&) {
         EXPECT_TRUE(laterProgram()->Go());
         Choose(MENU_UPDATE);
     },
     NONE, {"recv.rec"},
     [](Workspace& w, const Folder& f) {
         EXPECT_EQ(w.Log().back(), "Project updated");
         EXPECT_EQ(RecordOf(f.here / "y.out", "TITL"), Rec("TITL", "recv"));
         EXPECT_EQ(ReadText(f.here / "recv.rec"), ReadText(f.here / "y.out"));
     }},
    // No output takes the project's backup or another output's default name.
    KeptName("PWPR", "%example.out", "the default name of the project's listing", ".par"),
    KeptName("PWUT", "%example.fou", "the default name of the project's Fourier file", ".out"),
    {"PWUT %example.bck, no backup yet, Backup and Run", [](const Folder& f) { f.Project({Rec("PWUT", "%example.bck")}); },
     PROJECT,
     [](Workspace&, const Folder&) {
         Choose(MENU_BACKUP);
         Choose(MENU_RUN);
     },
     DefaultOnOpen("PWUT", "%example.bck", "the project's backup", ".out"), {},
     [](Workspace& w, const Folder& f) {
         Refined(w);
         EXPECT_EQ(ReadText(f.here / "%example.bck"), ReadText(f.here / PROJECT));
         EXPECT_TRUE(fs::exists(f.here / "%example.out"));
     }},
    // Only project text goes into a project, and no copy is a huge file.
    {"Update of a working copy that a listing replaced", nullptr, PROJECT,
     RunThenWorkingCopyHolds(AListing, Menu(MENU_UPDATE)),
     Box([](const Folder&) { return "Error updating project: %example.par " + NOT_A_PROJECT; }), {},
     LastLog("Error updating project: %example.par " + NOT_A_PROJECT)},
    {"Update and run of a working copy that a listing replaced", nullptr, PROJECT,
     RunThenWorkingCopyHolds(AListing, Menu(MENU_UPDATE_AND_RUN)),
     Box([](const Folder&) { return "Error updating project: %example.par " + NOT_A_PROJECT; }), {},
     LastLog("Error updating project: %example.par " + NOT_A_PROJECT)},
    SaveAsCarryingRefused("Save as carrying a working copy that a listing replaced",
                          RunThenWorkingCopyHolds(AListing, [](Workspace&, const Folder&) {}), NOT_A_PROJECT, false),
    {"a list's Yes after a listing replaced one entry's working copy",
     [](const Folder& f) {
         Version(f, "a.rec", "a");
         Version(f, "b.rec", "b");
         WriteLines(f.here / "list.mlt", {"a.rec", "b.rec"});
     },
     "list.mlt",
     [](Workspace& w, const Folder& f) {
         w.kit->whileBoxShown = [&](const kit::RecordedBox&) { AListing(f.here / "%a.par"); };
         Choose(MENU_RUN);
         w.kit->whileBoxShown = nullptr;
     },
     [](const Folder&) { return std::vector<std::string>{UPDATE_QUESTION}; }, {"b.rec"},
     [](Workspace& w, const Folder& f) {
         HoldsItsOwnResult("b.rec", Rec("TITL", "b"))(w, f);
         const auto left = std::find_if(w.Log().begin(), w.Log().end(), [](const std::string& line) {
             return line.starts_with("a.rec is left as it was: ");
         });
         ASSERT_NE(left, w.Log().end());
         EXPECT_TRUE(left->ends_with("%a.par " + NOT_A_PROJECT)) << *left;
     }},
    CopyRefused("Update of 20 MB of text without an end line", TwentyMegabytesOfText, Menu(MENU_UPDATE),
                "Error updating project: %example.par " + NOT_A_PROJECT + " (more than 1048576 bytes before its end line)",
                false),
    // A file of a few kilobytes with a sparse tail of 2 GB is copied nowhere.
    CopyRefused("Update of a working copy with a sparse tail", TheSparseExample, Menu(MENU_UPDATE),
                "Error updating project: %example.par " + TOO_LARGE, true),
    CopyRefused("Update and run of a working copy with a sparse tail", TheSparseExample, Menu(MENU_UPDATE_AND_RUN),
                "Error updating project: %example.par " + TOO_LARGE, true),
    CopyRefused("Backup of 20 MB of text without an end line", TwentyMegabytesOfText, Menu(MENU_BACKUP),
                "Error backing up project: <folder>/%example.par " + NOT_A_PROJECT +
                    " (more than 1048576 bytes before its end line)",
                false),
    CopyRefused("Backup of a working copy with a sparse tail", TheSparseExample, Menu(MENU_BACKUP),
                "Error backing up project: <folder>/%example.par " + TOO_LARGE, true),
    SaveAsCarryingRefused("Save as carrying a working copy with a sparse tail",
                          [](Workspace&, const Folder& f) { TheSparseExample(f.here / "%example.par"); }, TOO_LARGE,
                          true),
    {"Restore of a backup with a sparse tail",
     [](const Folder& f) {
         Version(f, "%example.bck", "backed up");
         ASparseTail(f.here / "%example.bck");
     },
     PROJECT, WithFile(MENU_RESTORE, "%example.bck"),
     Box([](const Folder& f) {
         return f.Path("%example.bck") + " " + TOO_LARGE + "; the working copy %example.par stays as it is";
     }),
     {}, WorkingCopyKept, true},
    {"a project with a sparse tail, opened", [](const Folder& f) { ASparseTail(f.here / PROJECT); }, PROJECT, OPEN_ONLY,
     Box([](const Folder& f) {
         return "Error reading recfile: " + f.Path(PROJECT) + " " + TOO_LARGE + ", more than any project or batch file";
     }),
     {}, [](Workspace&, const Folder& f) {
         EXPECT_EQ(projectFiles().projectPath, " ");
         EXPECT_FALSE(fs::exists(f.here / "%example.par"));
     }, true},
    {"a list with a sparse tail, opened",
     [](const Folder& f) {
         WriteLines(f.here / "list.mlt", {PROJECT});
         ASparseTail(f.here / "list.mlt");
     },
     "list.mlt", OPEN_ONLY,
     Box([](const Folder& f) {
         return "Error reading recfile: " + f.Path("list.mlt") + " " + TOO_LARGE + ", more than any project or batch file";
     }),
     {}, [](Workspace&, const Folder& f) { EXPECT_FALSE(fs::exists(f.here / "%list.mlt.par")); }, true},
    // Below the bound a project is copied whole: its working copy is the project, and Run asks nothing.
    {"a project with a tail of 4 MB after its end line, Run",
     [](const Folder& f) { ASSERT_EQ(::truncate((f.here / PROJECT).c_str(), off_t(4) << 20), 0); }, PROJECT,
     [](Workspace&, const Folder& f) {
         EXPECT_EQ(ReadText(f.here / "%example.par"), ReadText(f.here / PROJECT));
         Choose(MENU_RUN);
     },
     NONE, {}, [](Workspace& w, const Folder&) { Refined(w); }, true},
};

// The title the status bar shows (its first 20 characters).
Command StatusBarTitle(std::string title) {
    return [=](Workspace& w, const Folder&) { EXPECT_EQ(w.kit->statusBar[STATUS_PART_TITLE - 1], title.substr(0, 20)); };
}

// The Files editor closed with Cancel.
void CancelFilesEditor(Workspace& w, const Folder&) {
    w.kit->ScriptDialog(DIALOG_FILES).Press(kit::DIALOG_CANCEL);
    Choose(MENU_FILES);
}

// Table+ of the open project: its extracted intensities, one row for each
// reflection of the Fourier file the run wrote.
void ExtractedIntensitiesOfTheRun(Workspace&, const Folder& f) {
    const std::vector<std::string> reflections = ReadLines(f.here / "%example.fou");
    const std::vector<std::string> table = ReadLines(f.here / "%example.tab");
    const auto heading = std::find(table.begin(), table.end(), " Extracted Bragg intensities : ");
    ASSERT_NE(heading, table.end());
    ASSERT_GT(table.end() - heading, 4);
    const long rows = std::count_if(heading + 4, table.end(), [](const std::string& l) { return !l.empty(); });
    EXPECT_EQ(rows, long(reflections.size()) - 1);   // the file ends with its end mark
}

// A file that holds no project, opened: refused, so that no project is open.
void NoProject(const Folder& f) { WriteText(f.here / "broken.rec", ""); }
const Boxes RECFILE_REFUSED = [](const Folder&) { return std::vector<std::string>{"Error: Error reading recfile"}; };

// Each name record is read one way wherever it is read (the name as written,
// moved left), every command that reads an output reads the one the open
// settled, a command with no project open says so, and the status bar shows
// the title the working copy holds.
const Row READING_ROWS[] = {
    {"PWPR right of column 11: one working copy, opened twice without a box, Run, Update",
     [](const Folder& f) { f.Project({Rec("PWPR", "     wc.par")}); }, PROJECT,
     [](Workspace& w, const Folder& f) {
         w.kit->fileAnswers = {f.Path(PROJECT)};
         OpenProject(0);
         Choose(MENU_RUN);
         Choose(MENU_UPDATE);
     },
     NONE, {PROJECT},
     [](Workspace& w, const Folder& f) {
         EXPECT_EQ(projectFiles().workingCopyFile, "wc.par");
         EXPECT_FALSE(fs::exists(f.here / "     wc.par"));
         RefinedUnderItsTitle(w, f);
     }},
    {"PWPR of number-like words, opened twice", [](const Folder& f) { f.Project({Rec("PWPR", "1 2")}); }, PROJECT,
     [](Workspace& w, const Folder& f) {
         w.kit->fileAnswers = {f.Path(PROJECT)};
         OpenProject(0);
     },
     NONE, {},
     [](Workspace&, const Folder& f) {
         EXPECT_EQ(projectFiles().workingCopyFile, "1 2");
         EXPECT_TRUE(fs::exists(f.here / "1 2"));
         EXPECT_FALSE(fs::exists(f.here / "1,2"));
     }},
    {"a list of a project whose PWPR starts right of column 11: the reopen takes the list's working copy",
     [](const Folder& f) {
         f.Project({Rec("PWPR", "     wc.par")});
         WriteLines(f.here / "one.mlt", {PROJECT});
     },
     "one.mlt", RUN, [](const Folder&) { return std::vector<std::string>{UPDATE_QUESTION}; }, {PROJECT},
     [](Workspace& w, const Folder& f) {
         EXPECT_EQ(projectFiles().workingCopyFile, "wc.par");
         HoldsItsOwnResult(PROJECT, ExampleLines()[0])(w, f);
     }},
    {"PWDT right of column 11 and PWUT naming the pattern",
     [](const Folder& f) { f.Project({Rec("PWDT", std::string("     ") + PATTERN), Rec("PWUT", PATTERN)}); }, PROJECT,
     RUN, DefaultOnOpen("PWUT", PATTERN, "which PWDT names too", ".out"), {},
     [](Workspace& w, const Folder&) { Refined(w); }},
    {"PWDT of number-like words, Run",
     [](const Folder& f) {
         fs::copy_file(f.here / PATTERN, f.here / "1 2");
         f.Project({Rec("PWDT", "1 2")});
     },
     PROJECT, RUN, NONE, {}, [](Workspace& w, const Folder&) { Refined(w); }},
    {"Files editor: PWUT right of column 11 kept, Run",
     [](const Folder& f) { f.Project({Rec("PWUT", "     run.lst")}); }, PROJECT,
     [](Workspace& w, const Folder& f) {
         w.kit->ScriptDialog(DIALOG_FILES).Set(FIELD_TITLE, "edited title").Press(kit::DIALOG_OK);
         Choose(MENU_FILES);
         Choose(MENU_RUN);
     },
     [](const Folder&) { return std::vector<std::string>{RunPendingBox("%example.par")}; }, {PROJECT},
     [](Workspace& w, const Folder& f) {
         Refined(w);
         EXPECT_EQ(projectFiles().listingFile, "run.lst");
         EXPECT_TRUE(fs::exists(f.here / "run.lst"));
         EXPECT_FALSE(fs::exists(f.here / "     run.lst"));
     }},
    {"Table+ with a PWFO the open refused",
     [](const Folder& f) {
         WriteText(f.here / "../outside/other.fou", "the other folder's reflections\n");
         f.Project({Rec("PWFO", "../outside/other.fou")});
     },
     PROJECT,
     [](Workspace&, const Folder&) {
         Choose(MENU_RUN);
         Choose(MENU_TABLE_PLUS);
     },
     DefaultOnOpen("PWFO", "../outside/other.fou", "outside the project directory", ".fou"), {},
     ExtractedIntensitiesOfTheRun},
    {"Run after a refused open", NoProject, "broken.rec", RUN, RECFILE_REFUSED, {},
     LastLog("Refinement interupted: no project is open")},
    {"Update and run after a refused open", NoProject, "broken.rec", Menu(MENU_UPDATE_AND_RUN), RECFILE_REFUSED, {},
     LastLog("Error updating project: no project is open")},
    {"Files editor: a new title, Run of a refinement answered No: the project's title",
     nullptr, PROJECT,
     [](Workspace& w, const Folder& f) {
         w.kit->ScriptDialog(DIALOG_FILES).Set(FIELD_TITLE, "edited title").Press(kit::DIALOG_OK);
         Choose(MENU_FILES);
         w.kit->boxAnswers = {kit::BOX_NO};
         Choose(MENU_RUN);
     },
     [](const Folder&) { return std::vector<std::string>{RunPendingBox("%example.par")}; }, {},
     StatusBarTitle(ExampleLines()[0].substr(10))},
    {"Files editor: a new title, Run of a calculation answered No: the edited title",
     [](const Folder& f) { f.Project({Rec("JOBT", "    2    1    2   -1    0    0    1    1")}); }, PROJECT,
     [](Workspace& w, const Folder& f) {
         w.kit->ScriptDialog(DIALOG_FILES).Set(FIELD_TITLE, "edited title").Press(kit::DIALOG_OK);
         Choose(MENU_FILES);
         w.kit->boxAnswers = {kit::BOX_NO};
         Choose(MENU_RUN);
     },
     [](const Folder&) { return std::vector<std::string>{RunPendingBox("%example.par", false)}; }, {},
     StatusBarTitle("edited title")},
    // The working copy in use stays the shell's until the editor writes.
    {"Restore of a backup whose PWPR names another file, the Files editor cancelled, Update",
     [](const Folder& f) { WriteLines(f.here / "%example.bck", ExampleWithOneCycle({Rec("PWPR", "other.par")})); },
     PROJECT,
     [](Workspace& w, const Folder& f) {
         WithFile(MENU_RESTORE, "%example.bck")(w, f);
         CancelFilesEditor(w, f);
         Choose(MENU_UPDATE);
     },
     NONE, {PROJECT},
     [](Workspace& w, const Folder& f) {
         EXPECT_EQ(projectFiles().workingCopyFile, "%example.par");
         EXPECT_EQ(w.Log().back(), "Project updated");
         EXPECT_EQ(ReadText(f.here / PROJECT), ReadText(f.here / "%example.bck"));
     }},
};

// A second program that opens name (relative to the folder) and holds it
// while the row goes on.
Command SecondProgramHolds(std::string name, Command then) {
    return [=](Workspace& w, const Folder& f) {
        const std::string path = f.Path(name);
        otherProgram() = std::make_unique<OtherProgram>([&w, path] {
            ReleaseOpenProject();   // the first program's holds are not this one's
            w.kit->fileAnswers = {path};
            OpenProject(0);
            return TrimmedLength(projectFiles().projectPath) > 0;
        });
        ASSERT_TRUE(otherProgram()->Ready());
        then(w, f);
    };
}

// The box of a command's output that may not be written at name (named
// with its folder when inFolder is set).
Boxes CommandOutputRefused(std::string kind, std::string name, bool inFolder, std::string fault) {
    return Box([=](const Folder& f) {
        return "The " + kind + " of " + f.Path(PROJECT) + " would be written to " + (inFolder ? f.Path(name) : name) +
               ", " + fault + "; it is not written";
    });
}

// A project b.rec of the folder run in its own right, then recv.rec, whose
// records name b's files: b's results stay b's.
Command BRunThenRecvRun() {
    return [](Workspace& w, const Folder& f) {
        Choose(MENU_RUN);
        Refined(w);
        const std::string summary = ReadText(f.here / "%b.sum"), reflections = ReadText(f.here / "%b.fou");
        w.kit->fileAnswers = {f.Path("recv.rec")};
        OpenProject(0);
        Choose(MENU_RUN);
        Refined(w);
        EXPECT_TRUE(fs::exists(f.here / "%recv.sum"));
        EXPECT_EQ(ReadText(f.here / "%b.sum"), summary);
        EXPECT_EQ(ReadText(f.here / "%b.fou"), reflections);
    };
}

// Restore of name, answered Yes to its question about another project's
// backup; while the question is open the file is replaced by a note.
Command RestoreChangedDuringItsQuestion(std::string name) {
    return [=](Workspace& w, const Folder& f) {
        w.kit->boxAnswers = {kit::BOX_YES};
        w.kit->whileBoxShown = [&f, name](const kit::RecordedBox& box) {
            if (box.title == "Restore project") WriteText(f.here / name, NOTES);
        };
        WithFile(MENU_RESTORE, name)(w, f);
        w.kit->whileBoxShown = nullptr;
    };
}

// The files each command writes under the names the program derives, and
// the names other projects of the folder derive for themselves.
const Row COMMAND_OUTPUT_ROWS[] = {
    // Nothing another program holds is replaced by a command's output.
    {"b.rec with PWPR %example.cif open in a second program, CIF",
     [](const Folder& f) { Version(f, "b.rec", "b", {Rec("PWPR", "%example.cif")}); }, PROJECT,
     SecondProgramHolds("b.rec", Menu(MENU_CIF)),
     CommandOutputRefused("CIF file", "%example.cif", false, "which another program holds"), {},
     [](Workspace& w, const Folder& f) {
         EXPECT_EQ(ReadText(f.here / "%example.cif"), ReadText(f.here / "b.rec"));   // b's working copy
         EXPECT_EQ(w.Log().back(), "Error in CIF");
     }},
    {"%example.bck opened as a project in a second program, Backup", [](const Folder& f) { Version(f, "%example.bck", "a backup"); },
     PROJECT, SecondProgramHolds("%example.bck", Menu(MENU_BACKUP)),
     CommandOutputRefused("backup", "%example.bck", true, "which another program holds"), {},
     LastLog("Error backing up project")},
    // Another project's results are no name of this one's listing, summary
    // or Fourier file; its working copy keeps today's rules.
    {"recv.rec with PWSM %b.sum and PWFO %b.fou beside b.rec, both run",
     [](const Folder& f) {
         Version(f, "b.rec", "b");
         Version(f, "recv.rec", "recv", {Rec("PWSM", "%b.sum"), Rec("PWFO", "%b.fou")});
     },
     "b.rec", BRunThenRecvRun(),
     [](const Folder&) {
         return std::vector<std::string>{
             "Error: PWSM names %b.sum, the default name of b.rec's pattern summary; %recv.sum is used instead",
             "Error: PWFO names %b.fou, the default name of b.rec's Fourier file; %recv.fou is used instead"};
     }},
    {"recv.rec, Files editor: PWUT %b.cif beside b.rec",
     [](const Folder& f) {
         Version(f, "b.rec", "b");
         Version(f, "recv.rec", "recv");
     },
     "recv.rec",
     [](Workspace& w, const Folder&) {
         w.kit->ScriptDialog(DIALOG_FILES).Change(BOX_LISTING_DEFAULT, "0").Set(FIELD_LISTING, "%b.cif").Press(kit::DIALOG_OK);
         Choose(MENU_FILES);
     },
     Box([](const Folder&) { return std::string("PWUT names %b.cif, b.rec's CIF file; %recv.out is used instead"); }),
     {}, [](Workspace&, const Folder&) { EXPECT_EQ(projectFiles().listingFile, "%recv.out"); }},
    {"a list of recv.rec with PWSM %b.sum and b.rec",
     [](const Folder& f) {
         Version(f, "b.rec", "b");
         Version(f, "recv.rec", "recv", {Rec("PWSM", "%b.sum")});
         WriteLines(f.here / "list.mlt", {"recv.rec", "b.rec"});
     },
     "list.mlt", RUN,
     [](const Folder&) {
         return std::vector<std::string>{
             "Error: PWSM names %b.sum, the default name of b.rec's pattern summary; %recv.sum is used instead",
             UPDATE_QUESTION};
     },
     {"recv.rec", "b.rec"},
     [](Workspace& w, const Folder& f) {
         HoldsItsOwnResult("recv.rec", Rec("TITL", "recv"))(w, f);
         HoldsItsOwnResult("b.rec", Rec("TITL", "b"))(w, f);
         EXPECT_TRUE(fs::exists(f.here / "%recv.sum"));
     }},
    {"recv.rec with PWPR %b.out beside b.rec: a working copy keeps its rules",
     [](const Folder& f) {
         Version(f, "b.rec", "b");
         Version(f, "recv.rec", "recv", {Rec("PWPR", "%b.out")});
     },
     "recv.rec", OPEN_ONLY, NONE, {}, [](Workspace&, const Folder&) { EXPECT_EQ(projectFiles().workingCopyFile, "%b.out"); }},
    {"a chain whose first project's listing is a later project's default listing",
     [](const Folder& f) {
         Version(f, "next.rec", "next");
         f.Project({Rec("PWUT", "%next.out")});
         f.Chain({"next"});
     },
     "chain.exp", RUN, NONE, {PROJECT, "next.rec"},
     [](Workspace& w, const Folder& f) {
         Refined(w);
         HoldsItsOwnResult(PROJECT, Rec("TITL", "patched"))(w, f);
         HoldsItsOwnResult("next.rec", Rec("TITL", "patched"))(w, f);
         EXPECT_TRUE(fs::exists(f.here / "%next.out"));
     }},
    // Restore tests the backup again after its question, and shows the title it restored.
    {"Restore of another version's backup that a note replaced during the question",
     [](const Folder& f) { Version(f, "%v2.bck", "version 2"); }, PROJECT, RestoreChangedDuringItsQuestion("%v2.bck"),
     [](const Folder& f) {
         return std::vector<std::string>{
             "Restore project: %v2.bck is the backup of another project. Restore it into example.rec?",
             "Error: " + f.Path("%v2.bck") + " holds no project; the working copy %example.par stays as it is"};
     },
     {"%v2.bck"}, WorkingCopyKept},
    {"Restore of a backup with another title", [](const Folder& f) { Version(f, "%example.bck", "the title backed up"); },
     PROJECT, WithFile(MENU_RESTORE, "%example.bck"), NONE, {},
     [](Workspace& w, const Folder& f) {
         EXPECT_EQ(w.Log().back(), "Project restored");
         EXPECT_EQ(ReadText(f.here / "%example.par"), ReadText(f.here / "%example.bck"));
         StatusBarTitle("the title backed up")(w, f);
     }},
};

void PlayRows(std::span<const Row> rows) {
    if (!fs::exists(EXAMPLES / PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Workspace w;
        const Folder f(w);
        if (row.setup) row.setup(f);
        const std::map<std::string, std::string> before = Contents(f.here);
        const auto run = [&] {
            w.kit->fileAnswers = {f.Path(row.open)};
            OpenProject(0);
            row.command(w, f);

            EXPECT_EQ(w.Boxes(), row.boxes(f));
            const std::map<std::string, std::string> after = Contents(f.here);
            for (const auto& [name, bytes] : before) {
                if (std::find(row.changes.begin(), row.changes.end(), name) != row.changes.end()) continue;
                EXPECT_EQ(after.count(name) ? after.at(name) : "(gone)", bytes) << name;
            }
            if (!before.count(LOCK) && fs::is_regular_file(f.here / LOCK)) {
                EXPECT_EQ(ReadText(f.here / LOCK), "");
            }
            if (row.check) row.check(w, f);
        };
        if (!row.underFileSizeLimit) {
            run();
        } else {
            // A command that copied a huge file would fail at the limit
            // instead of filling the disk; the child reports its failures.
            const bool failedBefore = ::testing::Test::HasFailure();
            EXPECT_EQ(RunWithFileSizeLimit(FILE_SIZE_LIMIT, [&] {
                          run();
                          return ::testing::Test::HasFailure() && !failedBefore ? 1 : 0;
                      }),
                      0);
        }
        otherProgram().reset();
        laterProgram().reset();
    }
}

}  // namespace

TEST(InsideFolder, NoNameDestroysAFileOfTheFolder) { PlayRows(ROWS); }

TEST(InsideFolder, NamesReadOneWayAndOutputsReadWhereSettled) { PlayRows(READING_ROWS); }

TEST(InsideFolder, CommandsWriteOnlyTheirOwnFilesAndNoneOfAnotherProject) { PlayRows(COMMAND_OUTPUT_ROWS); }

}  // namespace korvane::test
