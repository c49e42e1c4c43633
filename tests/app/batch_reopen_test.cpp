// A batch run started from the shell reopens, through recent-file slot 4, the
// project it updated last, on which the next command acts (Tables writes its
// table, not the list's). The reopening asks nothing about changes pending
// in that project's working copy: the run's own question is the only box.
#include <gtest/gtest.h>

#include "app/base/shell_state.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "app/project_run.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/input/run_driver.hpp"
#include "tests/app/workspace.hpp"
#include "tests/engine/run_support.hpp"

using namespace korvane;
using namespace korvane::test;

TEST(BatchRun, ReopensTheProjectUpdatedLast) {
    Workspace w;
    engine::testing::IdleEngineSteps idle;

    const std::vector<std::string> project = {
        Rec("TITL", "Batch"), Rec("JOBT", "    0    1    1"), Rec("ELAM", "1.5406"),
        Rec("RLIM", "8 0 0 0 0 0 0 0"),
        Rec("RELX", "   10  0.1  1.0  1.0  1.0  1.0     10.0      0.02     100.0"), Rec("SCAL", "0.5"), "END"};
    WriteLines(w.data / "a.rec", project);
    WriteLines(w.data / "b.rec", project);
    WriteLines(w.data / "%b.par", {Rec("TITL", "edited, never updated"), "END"});
    WriteLines(w.data / "list.mlt", {"a", "b"});
    w.kit->fileAnswers = {(w.data / "list.mlt").string()};
    OpenProject(0);
    w.kit->boxAnswers = {1};   // Yes, update all project files
    int quit = 0;
    DispatchMenuCommand(40041, quit);   // Run

    ASSERT_EQ(w.kit->boxes.size(), 1u);
    EXPECT_EQ(w.kit->boxes[0].text, "Do you want to update all project files?");

    EXPECT_EQ(fs::path(projectFiles().projectPath), w.data / "b.rec");
    EXPECT_EQ(fs::path(recentFiles().recentPath[0]), w.data / "b.rec");
    EXPECT_NE(ReadText(w.data / "b.rec").find("SCAL"), std::string::npos);

    // The next Tables acts on that project, not on the list.
    DispatchMenuCommand(40054, quit);
    EXPECT_TRUE(fs::exists(w.data / "%b.tab"));
    EXPECT_FALSE(fs::exists(w.data / "%list.mlt.tab"));

    // Answered No, the update leaves the list open.
    w.kit->fileAnswers = {(w.data / "list.mlt").string()};
    w.kit->boxAnswers = {0};   // no pending changes: the update question alone
    OpenProject(0);
    DispatchMenuCommand(40041, quit);
    EXPECT_EQ(w.kit->boxes.back().text, "Do you want to update all project files?");
    EXPECT_EQ(fs::path(projectFiles().projectPath), w.data / "list.mlt");
}
