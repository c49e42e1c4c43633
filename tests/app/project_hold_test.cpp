// The files the program keeps for itself in a project's folder, and two
// programs on one project. The table runs through the shell's menu on the
// example project: each row sets up the folder, opens the project, chooses a
// command and expects its boxes (none where nothing is wrong); in every row
// every file that stood in the folder before stays byte for byte as it was
// unless the row names it, and the lock file is never removed or written.
// The other program is always a child process, never this one's own hold.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/base/messages.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/menu_commands.hpp"
#include "engine/input/run_driver.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/workspace.hpp"
#include "tests/other_program.hpp"

namespace korvane::test {
namespace {

constexpr const char* PATTERN = "data/SiC_Zn.gdf";
constexpr int MENU_OPEN = 40016, MENU_UPDATE = 40030, MENU_RUN = 40041, MENU_FOURIER = 40049;
constexpr int OPEN_ONLY = 0;
constexpr const char* LOCK = "example.rec.lock";

void Choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

// A project folder with the example project and its pattern.
struct Folder {
    fs::path here;

    explicit Folder(const Workspace& w) : here(w.data / "project") {
        fs::create_directories(here / "data");
        WriteLines(here / "example.rec", ExampleWithOneCycle());
        fs::copy_file(EXAMPLES / PATTERN, here / PATTERN);
    }
    void Project(const std::vector<std::string>& records) const { WriteLines(here / "example.rec", ExampleWithOneCycle(records)); }
    // A copy of the pattern at name, last changed an hour ago.
    void AgedPattern(const std::string& name) const {
        fs::copy_file(here / PATTERN, here / name);
        fs::last_write_time(here / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // The lock file taken away and a folder put in its place.
    void FolderAtTheLock() const {
        fs::remove(here / LOCK);
        fs::create_directory(here / LOCK);
    }
    std::string LockBox() const {
        return "Error: The project " + (here / "example.rec").string() + " cannot be locked: " +
               (fs::canonical(here) / LOCK).string() + ": Is a directory";
    }
};

using Boxes = std::function<std::vector<std::string>(const Folder&)>;
const Boxes NONE = [](const Folder&) { return std::vector<std::string>{}; };

// The box of an output name given way to its default, on open and again on
// Run, where the names have the project's directory in front.
Boxes OnOpenAndRun(std::string key, std::string name, std::string extension) {
    return [=](const Folder& f) {
        const std::string box = "Error: " + key + " names ";
        const std::string lock = ", the project's lock file; ";
        return std::vector<std::string>{
            box + name + lock + "%example" + extension + " is used instead",
            box + (f.here / name).string() + lock + (f.here / ("%example" + extension)).string() + " is used instead"};
    };
}

struct Row {
    const char* what;
    std::function<void(const Folder&)> setup;
    int menu;                              // the command chosen after the open, or OPEN_ONLY
    Boxes boxes;                           // expected, "title: text", in order
    std::vector<const char*> changed;      // files that stood before and may change
    const char* lastLog;                   // the log's last line afterwards ("" not looked at)
    std::function<void(const Folder&)> afterOpen = nullptr;
};

const Row ROWS[] = {
    {"a pattern named <project>.lock: read, kept",
     [](const Folder& f) {
         fs::copy_file(f.here / PATTERN, f.here / LOCK);
         f.Project({Rec("PWDT", LOCK)});
     },
     MENU_RUN, NONE, {}, ""},
    {"a working copy named <project>.lock: its default",
     [](const Folder& f) { f.Project({Rec("PWPR", LOCK)}); }, OPEN_ONLY,
     [](const Folder&) {
         return std::vector<std::string>{"Error: PWPR names example.rec.lock, the project's lock file; "
                                         "%example.par is used instead"};
     },
     {}, ""},
    {"a listing named <project>.lock: its default", [](const Folder& f) { f.Project({Rec("PWUT", LOCK)}); },
     MENU_RUN, OnOpenAndRun("PWUT", LOCK, ".out"), {}, ""},
    {"an aged input at a temporary's name, Update",
     [](const Folder& f) {
         f.AgedPattern("example.rec.korvane-tmp-aged01");
         f.Project({Rec("PWDT", "example.rec.korvane-tmp-aged01")});
     },
     MENU_UPDATE, NONE, {"example.rec"}, "Project updated"},
    {"an aged input at a run's temporary name, Run",
     [](const Folder& f) {
         f.AgedPattern("example.rec.korvane-run-aged01");
         f.Project({Rec("PWDT", "example.rec.korvane-run-aged01")});
     },
     MENU_RUN, NONE, {}, ""},
    {"a Fourier calculation without a reflection file",
     [](const Folder& f) {
         WriteText(f.here / "%example.plo", "the previous map\n");
         WriteText(f.here / "%example.prm", "the previous peaks\n");
     },
     MENU_FOURIER, NONE, {}, "Fourier calculation interupted"},
    {"Update of a never-run project", [](const Folder&) {}, MENU_UPDATE, NONE, {"example.rec"}, "Project updated"},
    {"a folder at the lock name, on open", [](const Folder& f) { fs::create_directory(f.here / LOCK); }, OPEN_ONLY,
     [](const Folder& f) { return std::vector<std::string>{f.LockBox()}; }, {}, "Error initializing project 1"},
    {"a folder at the lock name, Run", [](const Folder&) {}, MENU_RUN,
     [](const Folder& f) { return std::vector<std::string>{f.LockBox()}; }, {}, "Refinement interupted",
     [](const Folder& f) { f.FolderAtTheLock(); }},
    {"a folder at the lock name, Update", [](const Folder&) {}, MENU_UPDATE,
     [](const Folder& f) { return std::vector<std::string>{f.LockBox()}; }, {}, "Error updating project",
     [](const Folder& f) { f.FolderAtTheLock(); }},
};

}  // namespace

TEST(ProjectFolder, TheLockFileAndTemporariesTakeNothingOfTheProject) {
    if (!fs::exists(EXAMPLES / PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.what);
        Workspace w;
        const Folder f(w);
        row.setup(f);
        const std::map<std::string, std::string> before = Contents(f.here);

        w.kit->fileAnswers = {(f.here / "example.rec").string()};
        Choose(MENU_OPEN);
        if (row.afterOpen) row.afterOpen(f);
        if (row.menu != OPEN_ONLY) Choose(row.menu);

        EXPECT_EQ(w.Boxes(), row.boxes(f));
        const std::map<std::string, std::string> after = Contents(f.here);
        for (const auto& [name, bytes] : before) {
            if (std::find(row.changed.begin(), row.changed.end(), name) != row.changed.end()) continue;
            EXPECT_EQ(after.count(name) ? after.at(name) : "(gone)", bytes) << name;
        }
        if (!before.count(LOCK) && fs::is_regular_file(f.here / LOCK)) {
            EXPECT_EQ(ReadText(f.here / LOCK), "");
        }
        if (*row.lastLog) {
            EXPECT_EQ(w.Log().back(), row.lastLog);
        } else if (row.menu == MENU_RUN) {
            EXPECT_NE(w.Log().back(), "Refinement interupted");   // it refined
        }
    }
}

namespace {

const std::vector<std::string> SMALL = {Rec("TITL", "small"), Rec("JOBT", "    0    1    1   -1"), "END"};

std::string HeldBox(const fs::path& project) {
    return "Error: The project " + project.string() + " is open or being run in another program";
}

}  // namespace

// The first program has the project open with an edit pending in its working
// copy. The second program's open is refused with one box before it asks
// about its own pending changes, and ends as a refused open; its run and a
// batch naming the project are refused too. Nothing of either program's
// edits is lost. A killed first program leaves no hold behind.
TEST(TwoPrograms, TheSecondProgramCannotOpenRunOrUpdateTheFirstOnesProject) {
    Workspace w;
    fs::create_directories(w.data / "shared");
    fs::create_directories(w.data / "mine");
    const fs::path project = w.data / "shared" / "p.rec", workingCopy = w.data / "shared" / "%p.par";
    WriteLines(project, SMALL);
    OtherProgram first([&] {
        w.kit->fileAnswers = {project.string()};
        Choose(MENU_OPEN);
        return TrimmedLength(projectFiles().projectPath) > 0 &&
               ReplaceRecords(workingCopy.string(), std::vector<std::string>{Rec("TITL", "edited by the first")}) == 1;
    });
    ASSERT_TRUE(first.Ready());
    const std::string edited = ReadText(workingCopy), projectText = ReadText(project);

    // The second program has its own project open, with an edit pending.
    const fs::path mine = w.data / "mine" / "q.rec", myCopy = w.data / "mine" / "%q.par";
    WriteLines(mine, SMALL);
    w.kit->fileAnswers = {mine.string()};
    Choose(MENU_OPEN);
    ASSERT_EQ(ReplaceRecords(myCopy.string(), std::vector<std::string>{Rec("TITL", "mine, edited")}), 1);
    const std::string myEdit = ReadText(myCopy);
    w.kit->boxes.clear();

    w.kit->fileAnswers = {project.string()};
    Choose(MENU_OPEN);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{HeldBox(project)});   // no pending-changes question
    EXPECT_EQ(w.Log().back(), "Error initializing project 1");
    EXPECT_EQ(projectFiles().projectPath, " ");
    EXPECT_TRUE(w.kit->Drawing().ops.empty());
    EXPECT_EQ(ReadText(workingCopy), edited);
    EXPECT_EQ(ReadText(project), projectText);
    EXPECT_EQ(ReadText(myCopy), myEdit);

    // A run of it, also as a batch entry, and a write of it.
    WriteLines(w.data / "shared" / "list.mlt", {"p.rec"});
    fs::current_path(w.data / "shared");   // a batch's names are taken there
    const std::pair<fs::path, fs::path> runs[] = {{project, project},
                                                  {w.data / "shared" / "list.mlt", "p.rec"}};   // as the batch names it
    for (const auto& [run, named] : runs) {
        SCOPED_TRACE(run);
        w.kit->boxes.clear();
        EXPECT_EQ(engine::RunEngine(0, run.string()), 1);
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{HeldBox(named)});
    }
    w.kit->boxes.clear();
    EXPECT_EQ(CopyFileChecked(mine.string(), project.string()), 0);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{HeldBox(project)});
    EXPECT_EQ(ReadText(workingCopy), edited);
    EXPECT_EQ(ReadText(project), projectText);

    first.Kill();
    w.kit->boxes.clear();
    w.kit->fileAnswers = {project.string()};
    Choose(MENU_OPEN);
    EXPECT_TRUE(w.kit->boxes.empty());
    EXPECT_EQ(projectFiles().projectPath, project.string());
}

// A run reached through a folder link and ".." finds the project held as
// under its plain name, and writes nothing.
TEST(TwoPrograms, AHeldProjectIsHeldUnderEveryName) {
    Workspace w;
    const fs::path received = w.data / "received";
    fs::create_directories(received);
    fs::create_directories(w.data / "elsewhere");
    fs::create_directory_symlink("../elsewhere", received / "sub");
    WriteLines(received / "p.rec", SMALL);
    OtherProgram first([&] { return HoldOpenProject((received / "p.rec").string()); });
    ASSERT_TRUE(first.Ready());

    // sub/.. is the folder above received, so this is p.rec, which the name
    // as written (received/received/p.rec) is not.
    const fs::path roundabout = received / "sub" / ".." / "received" / "p.rec";
    const std::map<std::string, std::string> before = Contents(w.data);
    EXPECT_EQ(engine::RunEngine(0, roundabout.string()), 1);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{HeldBox(roundabout)});
    EXPECT_EQ(Contents(w.data), before);
}

}  // namespace korvane::test
