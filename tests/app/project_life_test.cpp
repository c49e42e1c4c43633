#include <gtest/gtest.h>

#include <functional>

#include "app/base/shell_state.hpp"
#include "app/menu_state.hpp"
#include "app/open_project.hpp"
#include "app/project_life.hpp"
#include "tests/app/workspace.hpp"
#include "tests/file_size_limit.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

const std::vector<std::string> QUARTZ = {Rec("TITL", "Quartz"), Rec("JOBT", "0,1,2"), "END"};

// Opens data/<name> through the file dialog.
void openProject(Workspace& w, const std::string& name, const std::vector<std::string>& lines = QUARTZ) {
    fs::path project = w.data / name;
    if (!fs::exists(project)) WriteLines(project, lines);
    w.kit->fileAnswers.push_back(project.string());
    OpenProject(0);
}

std::vector<std::string> recentSlots() {
    const RecentFiles& r = recentFiles();
    return {r.recentPath.begin(), r.recentPath.end()};
}

}  // namespace

TEST(UpdateProject, CopiesTheWorkingCopyOverTheProject) {
    Workspace w;
    openProject(w, "quartz.rec");
    WriteText(w.data / "%quartz.par", "edited\n");
    UpdateProject();
    EXPECT_EQ(ReadText(w.data / "quartz.rec"), "edited\n");
    fs::remove(w.data / "%quartz.par");
    UpdateProject();
    EXPECT_EQ(ReadText(w.data / "quartz.rec"), "edited\n");
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 2, w.Log().end()),
              (std::vector<std::string>{"Project updated", "Error updating project"}));
}

// A copy that cannot be written (no file may grow past 16 bytes, as on a
// full disk) names the file and the reason before the command's own line;
// the file keeps its previous version.
TEST(UpdateProject, CopiesThatCannotBeWrittenSayWhyFirst) {
    Workspace w;
    openProject(w, "quartz.rec");
    const std::string edited = "TITL      Quartz, edited so that the file is long\nEND\n";
    WriteText(w.data / "%quartz.par", edited);
    WriteText(w.data / "%quartz.bck", edited);
    const std::string project = (w.data / "quartz.rec").string();
    struct Case {
        const char* command;
        std::function<void()> run;
        std::string target;
        const char* line;
    } cases[] = {
        {"Update", [] { UpdateProject(); }, project, "Error updating project"},
        {"Backup", [] { BackupProject(); }, (w.data / "%quartz.bck").string(), "Error backing up project"},
        {"Restore", [&] { w.kit->fileAnswers = {(w.data / "%quartz.bck").string()}; RestoreProject(); },
         "%quartz.par", "Error restoring project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string before = ReadText(c.target);
        const int result = RunWithFileSizeLimit(16, [&] {
            c.run();
            const std::vector<std::string> last(w.Log().end() - 2, w.Log().end());
            return last == std::vector<std::string>{"Error writing " + c.target + ": File too large", c.line} ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(ReadText(c.target), before);
    }
}

TEST(BackupProject, BackupAndRestoreOfTheWorkingCopy) {
    Workspace w;
    openProject(w, "quartz.rec");
    fs::current_path(w.root);   // the backup names are taken in the project directory
    WriteText(w.data / "%quartz.par", "state 1\n");
    BackupProject();
    EXPECT_EQ(ReadText(w.data / "%quartz.bck"), "state 1\n");
    fs::current_path(w.data);

    WriteText(w.data / "%quartz.par", "state 2\n");
    w.kit->fileAnswers = {(w.data / "%quartz.bck").string(), "", "*.bck", (w.data / "none.bck").string()};
    RestoreProject();
    EXPECT_EQ(ReadText(w.data / "%quartz.par"), "state 1\n");
    RestoreProject();
    RestoreProject();
    RestoreProject();   // another project's backup, answered Yes: it is not there
    EXPECT_EQ(ReadText(w.data / "%quartz.par"), "state 1\n");
    const kit::SelectionRequest& r = w.kit->fileRequests.back();
    EXPECT_EQ(r.title, "Open backup file");
    EXPECT_EQ(r.filter, "Backup file|*.bck|");
    // The dialog starts on the project's own backup in its folder.
    EXPECT_EQ(r.initialName, (w.data / "%quartz.bck").string());
    EXPECT_EQ(w.Boxes(), (std::vector<std::string>{
                             "Error: Invalid file selection", "Error: Invalid file selection",
                             "Restore project: none.bck is the backup of another project. Restore it into quartz.rec?"}));

    fs::remove(w.data / "%quartz.par");
    BackupProject();
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 4, w.Log().end()),
              (std::vector<std::string>{"Project backed up", "Project restored",
                                        "Error restoring project", "Error backing up project"}));

    // A working copy named by its absolute path, as Browse stores it.
    projectFiles().workingCopyFile = (w.data / "%quartz.par").string();
    WriteText(w.data / "%quartz.par", "state 3\n");
    BackupProject();
    EXPECT_EQ(ReadText(w.data / "%quartz.bck"), "state 3\n");
    EXPECT_EQ(w.Log().back(), "Project backed up");
}

// Another project's backup is restored only when the user says so.
TEST(RestoreProject, AnotherProjectsBackupIsRestoredOnlyOnYes) {
    Workspace w;
    openProject(w, "quartz.rec");
    WriteText(w.data / "%other.bck", "other project\n");
    const std::string before = ReadText(w.data / "%quartz.par");
    w.kit->fileAnswers = {(w.data / "%other.bck").string(), (w.data / "%other.bck").string()};
    w.kit->boxAnswers = {kit::BOX_NO, kit::BOX_YES};
    RestoreProject();
    EXPECT_EQ(ReadText(w.data / "%quartz.par"), before);
    RestoreProject();
    EXPECT_EQ(ReadText(w.data / "%quartz.par"), "other project\n");
    EXPECT_EQ(w.Boxes(), std::vector<std::string>(2, "Restore project: %other.bck is the backup of another "
                                                     "project. Restore it into quartz.rec?"));
    EXPECT_EQ(w.Log().back(), "Project restored");
}

TEST(SaveProjectAs, CopiesTheProjectAndOpensTheCopy) {
    Workspace w;
    openProject(w, "quartz.rec");
    WriteText(w.data / "%quartz.par", "not carried over\n");
    w.kit->fileAnswers = {"copy", "other.dat"};
    w.kit->boxAnswers = {kit::BOX_NO};   // the pending change stays behind
    SaveProjectAs();
    ASSERT_EQ(w.kit->boxes.size(), 1u);
    EXPECT_EQ(w.kit->boxes[0].title, "Pending changes");
    const kit::SelectionRequest& r = w.kit->fileRequests.back();
    EXPECT_EQ(r.kind, kit::FileDialogKind::Save);
    EXPECT_EQ(r.title, "Save project as");
    EXPECT_EQ(r.filter, "Project file|*.rec|");
    EXPECT_EQ(r.initialName, (w.data / "quartz.rec").string());
    EXPECT_EQ(projectFiles().projectPath, "copy.rec");
    EXPECT_EQ(projectFiles().baseName, "copy");
    EXPECT_EQ(ReadText(w.data / "copy.rec"), ReadText(w.data / "quartz.rec"));
    EXPECT_EQ(ReadText(w.data / "%copy.par"), ReadText(w.data / "quartz.rec"));
    EXPECT_EQ(recentSlots(), (std::vector<std::string>{"copy.rec", (w.data / "quartz.rec").string(), "", ""}));

    SaveProjectAs();   // another extension stays; nothing pending, nothing asked
    EXPECT_EQ(w.kit->boxes.size(), 1u);
    EXPECT_EQ(projectFiles().projectPath, "other.dat");
    EXPECT_TRUE(fs::exists(w.data / "%other.par"));
    EXPECT_TRUE(w.Enabled(40040));
    EXPECT_EQ(w.Log().back(), "Started project: Quartz");
}

TEST(SaveProjectAs, IntoAnotherDirectoryMovesThere) {
    Workspace w;
    openProject(w, "quartz.rec");
    fs::path target = w.root / "elsewhere";
    fs::create_directories(target);
    w.kit->fileAnswers = {(target / "moved.rec").string()};
    SaveProjectAs();
    EXPECT_EQ(projectFiles().projectPath, (target / "moved.rec").string());
    EXPECT_EQ(projectFiles().projectDirectory, target.string() + "/");
    EXPECT_EQ(fs::current_path(), target);
    EXPECT_TRUE(fs::exists(target / "%moved.par"));
    EXPECT_FALSE(fs::exists(w.data / "%moved.par"));
    BackupProject();
    EXPECT_TRUE(fs::exists(target / "%moved.bck"));
}

TEST(SaveProjectAs, FailedCopyKeepsTheOldProjectOpen) {
    Workspace w;
    openProject(w, "quartz.rec");
    w.kit->fileAnswers = {(w.root / "missing-dir" / "x.rec").string(), ""};
    SaveProjectAs();
    ASSERT_EQ(w.kit->boxes.size(), 1u);
    EXPECT_EQ(w.kit->boxes[0].title, "Error");
    EXPECT_EQ(projectFiles().projectPath, (w.data / "quartz.rec").string());
    EXPECT_EQ(fs::current_path(), w.data);
    EXPECT_TRUE(w.Enabled(40014));
    SaveProjectAs();   // cancelled
    EXPECT_EQ(w.Boxes().back(), "Error: Invalid file selection");
    EXPECT_EQ(projectFiles().projectPath, (w.data / "quartz.rec").string());
}

TEST(SaveProjectAs, CopyThatCannotBeInitialisedLeavesNoProjectOpen) {
    Workspace w;
    openProject(w, "quartz.rec", {Rec("PWPR", "gone/%x.par"), "END"});
    ASSERT_EQ(projectFiles().projectPath, " ");   // the first open failed the same way
    openProject(w, "good.rec");
    ASSERT_TRUE(w.Enabled(40040));
    WriteLines(w.data / "good.rec", {Rec("PWPR", "gone/%x.par"), "END"});
    w.kit->fileAnswers = {"bad.rec"};
    w.kit->boxAnswers = {kit::BOX_NO};   // the working copy now differs: the project file goes
    SaveProjectAs();
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 2, w.Log().end()),
              (std::vector<std::string>{"Error initializing project 1", "Error initializing project 2"}));
    EXPECT_EQ(projectFiles().projectPath, " ");
    EXPECT_FALSE(w.Enabled(40040));
    EXPECT_EQ(recentSlots()[0], (w.data / "good.rec").string());
}

TEST(RecentFiles, ListRotatesOnSlotOneOnly) {
    Workspace w;
    auto open = [&](const std::string& path) {
        projectFiles().projectPath = path;
        UpdateRecentFiles();
    };
    struct Case { std::vector<std::string> before; const char* opened; std::vector<std::string> after; } cases[] = {
        {{"", "", "", ""}, "A", {"A", "", "", ""}},
        {{"B", "A", "", ""}, "A", {"A", "B", "A", ""}},
        {{"A", "B", "A", ""}, "A", {"A", "B", "A", ""}},
        {{"A", "B", "C", "D"}, "C", {"C", "A", "B", "C"}},
        {{"A", "B", "C", "D"}, " ", {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        std::copy(c.before.begin(), c.before.end(), recentFiles().recentPath.begin());
        open(c.opened);
        EXPECT_EQ(recentSlots(), c.after) << c.opened;
        EXPECT_EQ(w.MenuText(40019), c.after[1]);
        EXPECT_EQ(w.MenuText(40021), c.after[3]);
    }
}

TEST(RecentFiles, SettingsFileSectionIsRewrittenKeepingEveryOtherLine) {
    std::vector<std::string> longFile;
    for (int i = 1; i <= 60; ++i) longFile.push_back("! line " + std::to_string(i));
    std::vector<std::string> sectioned = {"EDT=ed", "old korvan files  ", "/p/x.rec", "",
                                          "/p/y.rec", "end korvan files", "MINW=0.02", "! tail"};
    std::vector<std::string> broken = {"old korvan files", "/p/x.rec", "! settings", "DIR=/d/"};
    struct Case { std::vector<std::string> file, expected; } cases[] = {
        {longFile, [&] {
             auto e = longFile;
             e.insert(e.end(), {"OLD KORVAN FILES", "/n/new.rec", "", "", "", "END KORVAN FILES"});
             return e;
         }()},
        {sectioned, {"EDT=ed", "old korvan files", "/n/new.rec", "/p/x.rec", "/p/y.rec", "",
                     "END KORVAN FILES", "MINW=0.02", "! tail"}},
        {broken, {"old korvan files", "/n/new.rec", "/p/x.rec", "", "", "END KORVAN FILES",
                  "! settings", "DIR=/d/"}},
    };
    for (const Case& c : cases) {
        Workspace w(&c.file);
        recentFiles().iniRewriteFlag = 1;
        projectFiles().projectPath = "/n/new.rec";
        UpdateRecentFiles();
        EXPECT_EQ(ReadLines(w.Ini()), c.expected) << c.file[0];
    }
}

TEST(RecentFiles, UnreadableSettingsFileIsReportedAfterTheLabels) {
    Workspace w;
    fs::remove(w.Ini());
    recentFiles().iniRewriteFlag = 1;
    projectFiles().projectPath = "/n/new.rec";
    UpdateRecentFiles();
    EXPECT_EQ(w.MenuText(40018), "/n/new.rec");
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: Error opening inifile"});
    recentFiles().iniRewriteFlag = 0;
    UpdateRecentFiles();
    EXPECT_EQ(w.kit->boxes.size(), 1u);   // without the flag the file is not touched
}
