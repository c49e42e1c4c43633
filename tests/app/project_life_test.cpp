#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/menu_state.hpp"
#include "app/open_project.hpp"
#include "app/project_life.hpp"
#include "engine/input/run_driver.hpp"
#include "tests/app/example_project.hpp"
#include "tests/app/project_scene.hpp"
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
    WriteText(w.data / "%quartz.par", "TITL      edited\n");
    UpdateProject();
    EXPECT_EQ(ReadText(w.data / "quartz.rec"), "TITL      edited\n");
    fs::remove(w.data / "%quartz.par");
    UpdateProject();
    EXPECT_EQ(ReadText(w.data / "quartz.rec"), "TITL      edited\n");
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 3, w.Log().end()),
              (std::vector<std::string>{"Project updated", "Error reading %quartz.par: No such file or directory",
                                        "Error updating project"}));
}

// Update puts back what the open takes as a project: a hand-written project
// (a note line, a title in mixed case) is updated after an edit; one with
// neither TITL nor JOBT, which no run accepts, is neither opened nor put back.
TEST(UpdateProject, TakesWhatTheOpenTakes) {
    Workspace w;
    const std::vector<std::string> byHand = {"! refined on Monday", Rec("Titl", "by hand"), Rec("CELL", "4.9 4.9 5.4"),
                                             "END"};
    openProject(w, "hand.rec", byHand);
    WriteText(w.data / "%hand.par", "! refined on Tuesday\nTitl      by hand\nCELL      4.91 4.91 5.40\n");
    UpdateProject();
    EXPECT_EQ(ReadText(w.data / "hand.rec"), "! refined on Tuesday\nTitl      by hand\nCELL      4.91 4.91 5.40\n");
    EXPECT_EQ(w.Log().back(), "Project updated");

    WriteText(w.data / "%hand.par", "! refined on Wednesday\nCELL      4.92 4.92 5.40\n");
    UpdateProject();
    EXPECT_EQ(w.Log().back(), "Error updating project: %hand.par holds no project");
    EXPECT_EQ(ReadText(w.data / "hand.rec"), "! refined on Tuesday\nTitl      by hand\nCELL      4.91 4.91 5.40\n");
    w.kit->boxes.clear();
    openProject(w, "untitled.rec", {"! refined on Monday", Rec("CELL", "4.9 4.9 5.4"), "END"});
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: Error reading recfile"});
    EXPECT_EQ(projectFiles().projectPath, " ");
}

// A listing a run wrote (its "Symmetry operators:" lines begin like records)
// is no project: it is not put into the project by Update, nor opened.
TEST(UpdateProject, AListingIsNoProject) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    ProjectScene scene(ExampleWithOneCycle());
    ASSERT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
    const std::string listing = ReadText(scene.dir / "%p.out");
    ASSERT_NE(listing.find("\nSymmetry operators:"), std::string::npos);
    EXPECT_FALSE(IsProjectFileText(listing));
    const std::string project = ReadText(scene.Project());
    WriteText(scene.WorkingCopy(), listing);
    UpdateProject();
    EXPECT_EQ(ReadText(scene.Project()), project);
    EXPECT_EQ(scene.Log().back(), "Error updating project: %p.par holds no project");
    scene.kit->boxes.clear();
    scene.kit->fileAnswers.push_back((scene.dir / "%p.out").string());
    OpenProject(0);
    ASSERT_FALSE(scene.kit->boxes.empty());
    EXPECT_EQ(scene.kit->boxes.front().text, "Error reading recfile");
    EXPECT_EQ(ReadText(scene.dir / "%p.out"), listing);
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
    WriteText(w.data / "%quartz.par", "TITL      state 1\n");
    BackupProject();
    EXPECT_EQ(ReadText(w.data / "%quartz.bck"), "TITL      state 1\n");
    fs::current_path(w.data);

    WriteText(w.data / "%quartz.par", "TITL      state 2\n");
    w.kit->fileAnswers = {(w.data / "%quartz.bck").string(), "", "*.bck", (w.data / "none.bck").string()};
    RestoreProject();
    EXPECT_EQ(ReadText(w.data / "%quartz.par"), "TITL      state 1\n");
    RestoreProject();
    RestoreProject();
    RestoreProject();   // a file that is not there: nothing is asked, the copy says why
    EXPECT_EQ(ReadText(w.data / "%quartz.par"), "TITL      state 1\n");
    const kit::SelectionRequest& r = w.kit->fileRequests.back();
    EXPECT_EQ(r.title, "Open backup file");
    EXPECT_EQ(r.filter, "Backup file|*.bck|");
    // The dialog starts on the project's own backup in its folder.
    EXPECT_EQ(r.initialName, (w.data / "%quartz.bck").string());
    EXPECT_EQ(w.Boxes(), (std::vector<std::string>{"Error: Invalid file selection", "Error: Invalid file selection"}));

    fs::remove(w.data / "%quartz.par");
    BackupProject();
    const std::string missing = ": No such file or directory";
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 7, w.Log().end()),
              (std::vector<std::string>{"Project backed up", "Backup written: " + (w.data / "%quartz.bck").string(),
                                        "Project restored",
                                        "Error reading " + (w.data / "none.bck").string() + missing,
                                        "Error restoring project",
                                        "Error reading " + (w.data / "%quartz.par").string() + missing,
                                        "Error backing up project"}));

    // A working copy named by its absolute path, as Browse stores it.
    projectFiles().workingCopyFile = (w.data / "%quartz.par").string();
    WriteText(w.data / "%quartz.par", "TITL      state 3\n");
    BackupProject();
    EXPECT_EQ(ReadText(w.data / "%quartz.bck"), "TITL      state 3\n");
    EXPECT_EQ(w.Log().end()[-2], "Project backed up");
}

// A batch file opened as the project backs up its list and takes it back
// with Restore, as Backup copied it.
TEST(RestoreProject, ABatchFileTakesBackItsList) {
    Workspace w;
    WriteLines(w.data / "list.mlt", {"a", "b"});
    w.kit->fileAnswers = {(w.data / "list.mlt").string()};
    OpenProject(0);
    BackupProject();
    EXPECT_EQ(ReadText(w.data / "%list.mlt.bck"), "a\nb\n");
    WriteLines(w.data / "%list.mlt.par", {"a"});
    w.kit->fileAnswers = {(w.data / "%list.mlt.bck").string()};
    RestoreProject();
    EXPECT_EQ(ReadText(w.data / "%list.mlt.par"), "a\nb\n");
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{});
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 3, w.Log().end()),
              (std::vector<std::string>{"Project backed up", "Backup written: " + (w.data / "%list.mlt.bck").string(),
                                        "Project restored"}));
}

// Restore into a batch file opened as the project takes only text (no
// control character but tab, CR and LF before an end-of-file byte, none of
// the program's outputs): its
// own backup without a question, anything else only after a question that
// says what it is; Backup and Update of the list take only such text too.
TEST(RestoreProject, ABatchFileTakesOnlyText) {
    const std::string keeps = "; the working copy %list.mlt.par stays as it is";
    const std::string unread = "; save it as UTF-8 or ASCII text to read it";
    const std::string yesNo = "\nYes: put its text into the working copy %list.mlt.par in place of the list; list.mlt"
                              " itself changes only at the next Update.\nNo: keep the list.";
    struct Case {
        const char* name;
        std::string bytes;
        std::string box;   // "" : restored without a question; otherwise the question or the refusal
        bool restorable;
    } cases[] = {
        {"%list.mlt.bck", "a.rec\nb.rec\n", "", true},
        {"%quartz.bck", "TITL      Quartz\nEND\n",
         "Restore project: %quartz.bck is the backup of another project, titled \"Quartz\", not of list.mlt." + yesNo,
         true},
        {"notes.bck", "refined twice\n\tthe zero point first\r\n",
         "Restore project: notes.bck is a text that is no backup, such as a note." + yesNo, true},
        {"%other.mlt.bck", "c.rec\n",
         "Restore project: %other.mlt.bck is the backup of another batch file, other.mlt." + yesNo, true},
        {"photo.bck", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), "Error: @ holds no text" + keeps, false},
        {"bell.bck", "a.rec\n\a\n", "Error: @ holds no text" + keeps, false},
        {"listing.bck", " list\n\n JOBT record missing\n", "Error: @ holds one of the program's outputs" + keeps, false},
        {"cif.bck", "data_x\n_cell_length_a 4.9\n", "Error: @ holds one of the program's outputs" + keeps, false},
        // An empty file (the peak file of a search that found nothing, the
        // list's own backup) would leave the list with no entry.
        {"%quartz.prm", "", "Error: @ is empty" + keeps, false},
        {"%list.mlt.bck", "", "Error: @ is empty" + keeps, false},
        {"blank.bck", "\n  \n", "Error: @ is empty" + keeps, false},
        // A byte-order mark, as editors that save UTF-8 may write one, is
        // no text of its own; before an entry it is part of a text.
        {"marked.bck", "\xEF\xBB\xBF\n", "Error: @ is empty" + keeps, false},
        {"marked-blank.bck", "\xEF\xBB\xBF \t\r\n\r\n", "Error: @ is empty" + keeps, false},
        {"marked-only.bck", "\xEF\xBB\xBF", "Error: @ is empty" + keeps, false},
        {"marked-list.bck", "\xEF\xBB\xBF" "a.rec\r\n",
         "Restore project: marked-list.bck is a text that is no backup, such as a note." + yesNo, true},
        // Text in UTF-16 is read by no reader of the program: one that holds
        // no other control character (a byte-order mark alone) is named by
        // its encoding; one that does holds no text, as before.
        {"utf16-mark.bck", "\xFF\xFE", "Error: @ is in UTF-16 (little-endian): its first bytes are FF FE" + unread + keeps,
         false},
        {"utf16-big.bck", "\xFE\xFF", "Error: @ is in UTF-16 (big-endian): its first bytes are FE FF" + unread + keeps,
         false},
        {"utf16-list.bck", std::string("\xFF\xFE" "a\0.\0r\0e\0c\0\n\0", 14), "Error: @ holds no text" + keeps, false},
        // Saved by a DOS editor: an end-of-file byte (Ctrl-Z) ends the text,
        // whatever follows it; the copy keeps the bytes it copies.
        {"%list.mlt.bck", "a.rec\r\nb.rec\r\n\x1a", "", true},
        {"%list.mlt.bck", "a.rec\r\nb.rec\x1a", "", true},
        {"dos.bck", "a.rec\r\n\x1a\x01\x02\a after the text",
         "Restore project: dos.bck is a text that is no backup, such as a note." + yesNo, true},
        {"eof.bck", "\r\n\x1a" "a.rec\r\n", "Error: @ is empty" + keeps, false},
    };
    for (const Case& c : cases) {
        for (int answer : {kit::BOX_NO, kit::BOX_YES}) {
            SCOPED_TRACE(std::string(c.name) + " answer " + std::to_string(answer));
            Workspace w;
            WriteLines(w.data / "list.mlt", {"a.rec", "b.rec"});
            w.kit->fileAnswers = {(w.data / "list.mlt").string()};
            OpenProject(0);
            WriteText(w.data / c.name, c.bytes);
            const std::string before = ReadText(w.data / "%list.mlt.par");
            w.kit->fileAnswers = {(w.data / c.name).string()};
            w.kit->boxAnswers = {answer};
            RestoreProject();
            std::string box = c.box;
            if (const size_t at = box.find('@'); at != std::string::npos) box.replace(at, 1, (w.data / c.name).string());
            EXPECT_EQ(w.Boxes(), box.empty() ? std::vector<std::string>{} : std::vector<std::string>{box});
            const bool restored = c.restorable && (c.box.empty() || answer == kit::BOX_YES);
            EXPECT_EQ(ReadText(w.data / "%list.mlt.par"), restored ? c.bytes : before);
            EXPECT_EQ(w.Log().back(), restored ? "Project restored" : "Started project: UNTITLED");
        }
    }
    // A working copy that holds no list (the user's editor put an image
    // there) is neither backed up nor put into the list.
    Workspace w;
    WriteLines(w.data / "list.mlt", {"a.rec"});
    w.kit->fileAnswers = {(w.data / "list.mlt").string()};
    OpenProject(0);
    WriteText(w.data / "%list.mlt.par", std::string("\xFF\xD8\xFF\xE0\0", 5));
    BackupProject();
    UpdateProject();
    EXPECT_FALSE(fs::exists(w.data / "%list.mlt.bck"));
    EXPECT_EQ(ReadText(w.data / "list.mlt"), "a.rec\n");
    EXPECT_EQ(w.Boxes(), (std::vector<std::string>{
                             "Error: Error backing up project: " + (w.data / "%list.mlt.par").string() + " holds no text",
                             "Error: Error updating project: %list.mlt.par holds no text"}));
    // Nor is an emptied working copy, a byte-order mark and line ends left.
    for (const char* emptied : {"", "\xEF\xBB\xBF\r\n"}) {
        w.kit->boxes.clear();
        WriteText(w.data / "%list.mlt.par", emptied);
        BackupProject();
        UpdateProject();
        EXPECT_FALSE(fs::exists(w.data / "%list.mlt.bck"));
        EXPECT_EQ(ReadText(w.data / "list.mlt"), "a.rec\n");
        EXPECT_EQ(w.Boxes(), (std::vector<std::string>{
                                 "Error: Error backing up project: " + (w.data / "%list.mlt.par").string() + " is empty",
                                 "Error: Error updating project: %list.mlt.par is empty"}));
    }
    // Nor one in UTF-16, its byte-order mark alone.
    w.kit->boxes.clear();
    WriteText(w.data / "%list.mlt.par", "\xFF\xFE");
    BackupProject();
    UpdateProject();
    EXPECT_FALSE(fs::exists(w.data / "%list.mlt.bck"));
    EXPECT_EQ(ReadText(w.data / "list.mlt"), "a.rec\n");
    const std::string utf16 = " is in UTF-16 (little-endian): its first bytes are FF FE" + unread;
    EXPECT_EQ(w.Boxes(), (std::vector<std::string>{
                             "Error: Error backing up project: " + (w.data / "%list.mlt.par").string() + utf16,
                             "Error: Error updating project: %list.mlt.par" + utf16}));
}

// Another project's backup, or a project the open batch file lists (also
// one standing at the list's own backup name, which is none of the list's
// backups), is restored only when the user says so, the question naming
// what it is. Into a list it names the project and says what each answer
// does, with No, which keeps the list, the default.
TEST(RestoreProject, AnotherProjectIsRestoredOnlyOnYes) {
    const std::string yesNo = "\nYes: put its text into the working copy %list.mlt.par in place of the list; list.mlt"
                              " itself changes only at the next Update.\nNo: keep the list.";
    const struct {
        const char* open;            // the project or batch file opened
        std::vector<std::string> list;   // the batch file's lines, if one
        const char* chosen;
        std::string question;
    } cases[] = {
        {"quartz.rec", {}, "%other.bck",
         "Restore project: %other.bck is the backup of another project. Restore it into quartz.rec?"},
        {"list.mlt", {"a.rec", "%list.mlt.bck"}, "%list.mlt.bck",
         "Restore project: %list.mlt.bck is a project the batch file list.mlt lists, at the name of the list's"
         " backup." + yesNo},
        {"list.mlt", {"a.rec", "mine.rec"}, "mine.rec",
         "Restore project: mine.rec is a project the batch file list.mlt lists." + yesNo},
        {"list.mlt", {"a.rec", "mine"}, "mine.rec",
         "Restore project: mine.rec is a project the batch file list.mlt lists." + yesNo},
        {"list.mlt", {"a.rec", "b.rec"}, "%other.bck",
         "Restore project: %other.bck is the backup of another project, titled \"other project\", not of list.mlt." +
             yesNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        Workspace w;
        if (c.list.empty()) {
            openProject(w, c.open);
        } else {
            WriteLines(w.data / c.open, c.list);
            w.kit->fileAnswers = {(w.data / c.open).string()};
            OpenProject(0);
        }
        const fs::path workingCopy = w.data / ("%" + fs::path(c.open).stem().string() +
                                               (c.list.empty() ? ".par" : ".mlt.par"));
        WriteText(w.data / c.chosen, "TITL      other project\n");
        const std::string before = ReadText(workingCopy);
        w.kit->fileAnswers = {(w.data / c.chosen).string(), (w.data / c.chosen).string()};
        w.kit->boxAnswers = {kit::BOX_NO, kit::BOX_YES};
        RestoreProject();
        EXPECT_EQ(ReadText(workingCopy), before);
        RestoreProject();
        EXPECT_EQ(ReadText(workingCopy), "TITL      other project\n");
        EXPECT_EQ(w.Boxes(), std::vector<std::string>(2, c.question));
        for (const kit::RecordedBox& box : w.kit->boxes)
            EXPECT_EQ(box.kind, c.list.empty() ? kit::BoxKind::YesNo : kit::BoxKind::YesNoDefaultNo);
        EXPECT_EQ(w.Log().back(), "Project restored");
        if (!c.list.empty()) {   // the batch file itself changes only at an Update
            EXPECT_EQ(ReadText(w.data / c.open), c.list[0] + "\n" + c.list[1] + "\n");
        }
    }
}

// The backup of a version of the project saved under a longer name
// (quartz.v2.rec keeps %quartz.v2.bck) is another project's.
TEST(RestoreProject, TheBackupOfAnotherVersionIsAnotherProjects) {
    Workspace w;
    openProject(w, "quartz.rec");
    WriteText(w.data / "%quartz.v2.bck", "TITL      version 2\n");
    const std::string before = ReadText(w.data / "%quartz.par");
    w.kit->fileAnswers = {(w.data / "%quartz.v2.bck").string()};
    w.kit->boxAnswers = {kit::BOX_NO};
    RestoreProject();
    EXPECT_EQ(ReadText(w.data / "%quartz.par"), before);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Restore project: %quartz.v2.bck is the backup of another "
                                                  "project. Restore it into quartz.rec?"});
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
    EXPECT_TRUE(fs::exists(w.data / "%other.dat.par"));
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
    openProject(w, "quartz.rec", {Rec("TITL", "quartz"), Rec("PWPR", "gone/%x.par"), "END"});
    ASSERT_EQ(projectFiles().projectPath, " ");   // the first open failed the same way
    openProject(w, "good.rec");
    ASSERT_TRUE(w.Enabled(40040));
    WriteLines(w.data / "good.rec", {Rec("TITL", "good"), Rec("PWPR", "gone/%x.par"), "END"});
    w.kit->fileAnswers = {"bad.rec"};
    w.kit->boxAnswers = {kit::BOX_NO};   // the working copy now differs: the project file goes
    SaveProjectAs();
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 2, w.Log().end()),
              (std::vector<std::string>{"Error initializing project 1: cannot write the working copy gone/%x.par",
                                        "Error initializing project 2"}));
    EXPECT_EQ(projectFiles().projectPath, " ");
    EXPECT_FALSE(w.Enabled(40040));
    EXPECT_EQ(recentSlots()[0], (w.data / "good.rec").string());
}

// Save as onto a file the open project reads, writes or keeps is refused
// with a box naming it, and nothing changes; onto the project file itself it
// goes on. The background file here is named only by a pending edit.
TEST(SaveProjectAs, RefusedOntoTheProjectsOwnFiles) {
    struct Case {
        const char* target;
        const char* what;   // "" when Save as goes on
    } cases[] = {
        {"%quartz.par", "working copy"},   {"%quartz.out", "listing"},  {"%quartz.sum", "pattern summary"},
        {"%quartz.fou", "Fourier file"},   {"%quartz.bck", "backup"},   {"quartz.rec.lock", "lock file"},
        {"scan.xy", "pattern"},            {"bg.xy", "background file"}, {"quartz.rec", ""},
    };
    const std::vector<std::string> project = {Rec("TITL", "Quartz"), Rec("PWDT", "scan.xy"), "END"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Workspace w;
        WriteText(w.data / "scan.xy", "10 1\n");
        WriteText(w.data / "bg.xy", "10 0\n");
        openProject(w, "quartz.rec", project);
        WriteLines(w.data / "%quartz.par",
                   {Rec("TITL", "Quartz"), Rec("PWDT", "scan.xy"), Rec("PWBG", "bg.xy"), "END"});
        const std::string target = (w.data / c.target).string();
        const std::string before = fs::exists(target) ? ReadText(target) : "(none)";
        w.kit->boxAnswers = {kit::BOX_NO};   // the pending edit stays behind
        w.kit->fileAnswers = {target};
        SaveProjectAs();
        std::vector<std::string> boxes = w.Boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].substr(0, 16), "Pending changes:");
        boxes.erase(boxes.begin());
        if (*c.what) {
            EXPECT_EQ(boxes, std::vector<std::string>{"Error: Save as would destroy " + target + ", the project's " +
                                                      c.what});
            EXPECT_EQ(fs::exists(target) ? ReadText(target) : "(none)", before);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(w.Log().back(), "Started project: Quartz");
        }
        EXPECT_EQ(projectFiles().projectPath, (w.data / "quartz.rec").string());
        EXPECT_EQ(ReadLines(w.data / "quartz.rec"), project);
    }
}

// Saved into another folder, relative input names are rewritten to name the
// same files: relative when the file lies inside the new folder, from the
// root otherwise, one log line each; a name that would not fit its record
// (246 characters) stays, with a line. Names from the root, the other
// lines and the old project stay as they were.
TEST(SaveProjectAs, InputNamesAreRewrittenForAnotherFolder) {
    const std::string longFolder(215, 'l');
    struct Case {
        const char* what;
        std::string pattern;     // the PWDT name, below data/
        const char* target;      // below the workspace's root
        std::string newPattern;  // '@' for the root's real location
        std::string newBackground;
        std::vector<std::string> log;
    } cases[] = {
        {"beside the old folder", "scans/x.gdf", "elsewhere/q.rec", "@/data/scans/x.gdf", "@/data/bg.gdf",
         {"PWDT names @/data/scans/x.gdf instead of scans/x.gdf", "PWBG names @/data/bg.gdf instead of bg.gdf"}},
        {"above it", "scans/x.gdf", "q.rec", "data/scans/x.gdf", "data/bg.gdf",
         {"PWDT names data/scans/x.gdf instead of scans/x.gdf", "PWBG names data/bg.gdf instead of bg.gdf"}},
        {"below it", "scans/x.gdf", "data/scans/q.rec", "x.gdf", "@/data/bg.gdf",
         {"PWDT names x.gdf instead of scans/x.gdf", "PWBG names @/data/bg.gdf instead of bg.gdf"}},
        {"the same folder", "scans/x.gdf", "data/q.rec", "scans/x.gdf", "bg.gdf", {}},
        {"too long from the root", longFolder + "/x.gdf", "elsewhere/q.rec", longFolder + "/x.gdf", "@/data/bg.gdf",
         {"PWDT keeps " + longFolder + "/x.gdf: from the new folder it would be @/data/" + longFolder +
              "/x.gdf, over 246 characters",
          "PWBG names @/data/bg.gdf instead of bg.gdf"}},
        {"long, relative above", longFolder + "/x.gdf", "q.rec", "data/" + longFolder + "/x.gdf", "data/bg.gdf",
         {"PWDT names data/" + longFolder + "/x.gdf instead of " + longFolder + "/x.gdf",
          "PWBG names data/bg.gdf instead of bg.gdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace w;
        const std::string root = fs::canonical(w.root).string();
        if (c.pattern.size() > longFolder.size()) {   // then it does not fit from the root
            ASSERT_GT(root.size() + 6 + c.pattern.size(), 246u);
        }
        auto real = [&](std::string name) {
            if (const size_t at = name.find('@'); at != std::string::npos) name.replace(at, 1, root);
            return name;
        };
        WriteText(w.data / c.pattern, "10 1\n");
        WriteText(w.data / "bg.gdf", "10 0\n");
        fs::create_directories(w.root / "elsewhere");
        const std::vector<std::string> project = {Rec("TITL", "Quartz"), Rec("PWDT", c.pattern),
                                                  Rec("PWBG", "bg.gdf"),  Rec("PWWG", "/srv/w.gdf"),
                                                  Rec("JOBT", "0,1,2"),   "END"};
        openProject(w, "quartz.rec", project);
        const size_t logged = w.Log().size();
        w.kit->fileAnswers = {(w.root / c.target).string()};
        SaveProjectAs();
        EXPECT_TRUE(w.Boxes().empty());
        std::vector<std::string> expectedLog;
        for (const std::string& line : c.log) expectedLog.push_back(real(line));
        expectedLog.push_back("Started project: Quartz");
        EXPECT_EQ(std::vector<std::string>(w.Log().begin() + long(logged), w.Log().end()), expectedLog);
        std::vector<std::string> saved = project;
        saved[1] = Rec("PWDT", real(c.newPattern));
        saved[2] = Rec("PWBG", real(c.newBackground));
        EXPECT_EQ(ReadLines(w.root / c.target), saved);
        EXPECT_EQ(ReadLines(w.data / "quartz.rec"), project);
        EXPECT_EQ(projectFiles().rawDataFile, real(c.newPattern));
    }
    // Whatever its line ends, each line keeps its own, a renamed one too.
    for (const std::vector<std::string>& ends :
         {std::vector<std::string>{"\r"}, std::vector<std::string>{"\r\n", "\r", "\n"}}) {
        SCOPED_TRACE(testing::PrintToString(ends));
        Workspace w;
        WriteText(w.data / "bg.gdf", "10 0\n");
        const std::vector<std::string> project = {Rec("TITL", "Quartz"), Rec("PWBG", "bg.gdf"), Rec("JOBT", "0,1,2"),
                                                  "END"};
        const std::vector<std::string> saved = {project[0], Rec("PWBG", "data/bg.gdf"), project[2], project[3]};
        std::string text, savedText;
        for (size_t i = 0; i < project.size(); ++i) {
            text += project[i] + ends[i % ends.size()];
            savedText += saved[i] + ends[i % ends.size()];
        }
        WriteText(w.data / "quartz.rec", text);
        openProject(w, "quartz.rec");
        w.kit->fileAnswers = {(w.root / "q.rec").string()};
        SaveProjectAs();
        EXPECT_TRUE(w.Boxes().empty());
        EXPECT_EQ(ReadText(w.root / "q.rec"), savedText);
        EXPECT_EQ(ReadText(w.data / "quartz.rec"), text);
    }
    // Saved by a DOS editor, without an end line: an end-of-file byte
    // (Ctrl-Z) ends the text. The copy is that text with its names renamed;
    // the byte and what follows it, which no command reads, are left out.
    Workspace w;
    WriteText(w.data / "bg.gdf", "10 0\n");
    const std::string title = Rec("TITL", "Quartz") + "\r\n", job = Rec("JOBT", "0,1,2");
    WriteText(w.data / "quartz.rec",
              title + Rec("PWBG", "bg.gdf") + "\r\n" + job + "\x1a\r\n" + Rec("PWDT", "x.gdf") + "\r\n");
    openProject(w, "quartz.rec");
    const size_t logged = w.Log().size();
    w.kit->fileAnswers = {(w.root / "q.rec").string()};
    SaveProjectAs();
    EXPECT_TRUE(w.Boxes().empty());
    EXPECT_EQ(ReadText(w.root / "q.rec"), title + Rec("PWBG", "data/bg.gdf") + "\r\n" + job);
    EXPECT_EQ(std::vector<std::string>(w.Log().begin() + long(logged), w.Log().end()),
              (std::vector<std::string>{"PWBG names data/bg.gdf instead of bg.gdf", "Started project: Quartz"}));
}

// A summary file in the run's layout: two-theta, observed, calculated,
// background and the tick mark.
void WriteSummary(const fs::path& file, int points) {
    std::vector<std::string> lines;
    for (int i = 0; i < points; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%7.3f%12.1f%12.1f%12.1f 0", 10.0 + i, 100.0 + i, 90.0, 5.0);
        lines.push_back(line);
    }
    WriteLines(file, lines);
}

// After Save as the plot shows what the new project's own files hold, not
// the curves of the project it was saved from.
TEST(SaveProjectAs, ThePlotShowsTheNewProjectsOwnResults) {
    Workspace w;
    WriteSummary(w.data / "%quartz.sum", 5);
    openProject(w, "quartz.rec");
    ASSERT_EQ(plotState().loadedPointCount, 5);
    w.kit->fileAnswers = {"copy"};
    SaveProjectAs();
    EXPECT_EQ(projectFiles().projectPath, "copy.rec");
    EXPECT_EQ(plotState().loadedPointCount, 0);   // no results of its own
    WriteSummary(w.data / "%other.sum", 3);
    w.kit->fileAnswers = {"other"};
    SaveProjectAs();
    EXPECT_EQ(plotState().loadedPointCount, 3);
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
