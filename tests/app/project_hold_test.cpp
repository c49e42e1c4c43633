// Two programs on one project: the one that has it open holds it, so the
// other's open, run, Update and batch entry of it are refused. The other
// program is always a child process, never this one's own hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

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
using korvane::test::LockableBy;

namespace {

constexpr int MENU_OPEN = 40016, MENU_FILES = 40029, MENU_UPDATE = 40030, MENU_RUN = 40041;
constexpr int DIALOG_FILES = 101, FIELD_WORKING_COPY = 1017, BOX_WORKING_COPY_DEFAULT = 1032;

void Choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

const std::vector<std::string> SMALL = {Rec("TITL", "small"), Rec("JOBT", "    0    1    1   -1"), "END"};

// Opens project through the menu and leaves an edit pending in its working
// copy; true when both worked.
bool OpenWithAnEdit(Workspace& w, const fs::path& project, const fs::path& workingCopy) {
    w.kit->fileAnswers = {project.string()};
    Choose(MENU_OPEN);
    return TrimmedLength(projectFiles().projectPath) > 0 &&
           ReplaceRecords(workingCopy.string(), std::vector<std::string>{Rec("TITL", "edited by the first")}) == 1;
}

std::string HeldBox(const fs::path& project) {
    return "Error: The project " + project.string() + " is open or being run in another program";
}

}  // namespace

// The first program has the project open with an edit pending in its working
// copy. The second program's open is refused with one box before it asks
// about its own pending changes, and its own project stays open with them;
// its run and a batch naming the project are refused too. Nothing of either
// program's edits is lost. A killed first program leaves no hold behind.
TEST(TwoPrograms, TheSecondProgramCannotOpenRunOrUpdateTheFirstOnesProject) {
    Workspace w;
    fs::create_directories(w.data / "shared");
    fs::create_directories(w.data / "mine");
    const fs::path project = w.data / "shared" / "p.rec", workingCopy = w.data / "shared" / "%p.par";
    WriteLines(project, SMALL);
    OtherProgram first([&] { return OpenWithAnEdit(w, project, workingCopy); });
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
    EXPECT_EQ(w.Log().back(), "Project not opened: " + HeldBox(project).substr(std::string("Error: ").size()) +
                                  "; " + mine.string() + " stays open");
    EXPECT_EQ(projectFiles().projectPath, mine.string());
    EXPECT_EQ(ReadText(workingCopy), edited);
    EXPECT_EQ(ReadText(project), projectText);
    EXPECT_EQ(ReadText(myCopy), myEdit);
    Choose(MENU_UPDATE);   // the edit of the project that stayed open reaches its file
    EXPECT_EQ(ReadText(mine), myEdit);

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
    // A batch that would patch it is refused before anything runs.
    const fs::path patch = w.data / "shared" / "patch.edt";
    WriteLines(patch, {"p.rec", Rec("TITL", "patched")});
    w.kit->boxes.clear();
    EXPECT_EQ(engine::RunEngine(0, patch.string()), 1);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: The batch file " + patch.string() +
                                                  " would patch p.rec, which another program holds; nothing is run"});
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

// A run whose result would go into the working copy of the first program's
// open project (its PWPR names the default of the project run) is refused
// before it writes anything: the pending edit there stays.
TEST(TwoPrograms, TheSecondProgramsRunCannotReplaceTheFirstOnesWorkingCopy) {
    Workspace w;
    const fs::path p = w.data / "p.rec", q = w.data / "q.rec", shared = w.data / "%q.par";
    std::vector<std::string> lines = SMALL;
    lines.insert(lines.begin(), Rec("PWPR", "%q.par"));
    WriteLines(p, lines);
    WriteLines(q, SMALL);
    OtherProgram first([&] { return OpenWithAnEdit(w, p, shared); });
    ASSERT_TRUE(first.Ready());
    const std::map<std::string, std::string> before = Contents(w.data);

    fs::current_path(w.data);
    EXPECT_EQ(engine::RunEngine(0, q.string()), 1);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: The working copy " + shared.string() +
                                                  " is in use by a project open or being run in another program"});
    std::map<std::string, std::string> after = Contents(w.data);
    EXPECT_EQ(after["q.rec.lock"], "");   // the run's own hold of its project
    after.erase("q.rec.lock");
    EXPECT_EQ(after, before);
}

// The Files editor moves the hold with the working copy's name, and keeps
// it on the old one when the copy to the new name fails.
TEST(TwoPrograms, TheFilesEditorHoldsTheWorkingCopyInUse) {
    Workspace w;
    const fs::path p = w.data / "p.rec";
    WriteLines(p, SMALL);
    w.kit->fileAnswers = {p.string()};
    Choose(MENU_OPEN);
    const auto rename = [&](const std::string& name) {
        w.kit->ScriptDialog(DIALOG_FILES)
            .Change(BOX_WORKING_COPY_DEFAULT, "0")
            .Set(FIELD_WORKING_COPY, name)
            .Press(kit::DIALOG_OK);
        Choose(MENU_FILES);
    };
    rename("copy.par");
    ASSERT_EQ(projectFiles().workingCopyFile, "copy.par");
    rename("no/such/folder/x.par");   // the copy fails
    ASSERT_EQ(projectFiles().workingCopyFile, "copy.par");
    const struct { const char* name; bool held; } cases[] = {{"%p.par", false}, {"copy.par", true}};
    for (const auto& c : cases) {
        OtherProgram other([&] {
            ReleaseOpenProject();
            return ProjectHold((w.data / c.name).string(), ProjectHold::Kind::Write).Refused() == c.held;
        });
        EXPECT_TRUE(other.Ready()) << c.name;
    }
}

// Another program trying the old working copy's lock at each lock call the
// Files editor makes, through the lock-call seam: the lock it looks at, and
// whether it ever found it free.
std::string watchedLock;
bool watchedLockFree = false;
int LockWatchingTheOldWorkingCopy(int fd, int operation) {
    watchedLockFree |= LockableBy(watchedLock);
    return ::flock(fd, operation);
}

// The Files editor's copy to a new working-copy name fails (the file there,
// a working copy of its own, may not be written): the old working copy's
// lock is never free meanwhile, it stays held afterwards, and nothing of
// the new one is held.
TEST(TwoPrograms, TheOldWorkingCopyIsNeverFreeWhileTheFilesEditorsCopyFails) {
    Workspace w;
    const fs::path p = w.data / "p.rec", readOnly = w.data / "ro.par";
    WriteLines(p, SMALL);
    std::vector<std::string> copy = SMALL;
    copy.insert(copy.begin(), Rec("PWPR", "ro.par"));
    WriteLines(readOnly, copy);
    fs::permissions(readOnly, fs::perms(0444));
    w.kit->fileAnswers = {p.string()};
    Choose(MENU_OPEN);
    ASSERT_EQ(projectFiles().workingCopyFile, "%p.par");

    watchedLock = (w.data / "%p.par.lock").string();
    watchedLockFree = false;
    const LockCall before = projectLockCall();
    projectLockCall() = LockWatchingTheOldWorkingCopy;
    w.kit->boxes.clear();
    w.kit->ScriptDialog(DIALOG_FILES)
        .Change(BOX_WORKING_COPY_DEFAULT, "0")
        .Set(FIELD_WORKING_COPY, "ro.par")
        .Press(kit::DIALOG_OK);
    Choose(MENU_FILES);
    projectLockCall() = before;

    EXPECT_EQ(w.Log().back(), "Error copying file. No file update.");
    EXPECT_TRUE(w.kit->boxes.empty());
    EXPECT_EQ(projectFiles().workingCopyFile, "%p.par");
    EXPECT_FALSE(watchedLockFree);
    EXPECT_FALSE(LockableBy(watchedLock));
    EXPECT_TRUE(LockableBy((w.data / "ro.par.lock").string()));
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
