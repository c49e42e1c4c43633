// Two programs on one project: the one that has it open holds it, so the
// other's open, run, Update and batch entry of it are refused. The other
// program is always a child process, never this one's own hold.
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

constexpr int MENU_OPEN = 40016, MENU_UPDATE = 40030, MENU_RUN = 40041;

void Choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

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
