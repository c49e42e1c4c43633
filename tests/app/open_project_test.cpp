#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/base/job_controls.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "app/base/messages.hpp"
#include "app/menu_commands.hpp"
#include "app/menu_state.hpp"
#include "app/mouse_zoom.hpp"
#include "app/new_project.hpp"
#include "app/open_project.hpp"
#include "editors/project_editors.hpp"
#include "kit/resources.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/workspace.hpp"
#include "tests/file_size_limit.hpp"
#include "tests/other_program.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr std::array<int, 5> PROJECT_MENUS = {40014, 40040, 40007, 40048, 40053};

bool projectMenusEnabled(const Workspace& w) {
    for (int id : PROJECT_MENUS)
        if (!w.Enabled(id)) return false;
    return true;
}

bool projectMenusGreyed(const Workspace& w) {
    for (int id : PROJECT_MENUS)
        if (w.Enabled(id)) return false;
    return true;
}

std::vector<int> jobt() {
    const JobControls& j = jobControls();
    return {j.jobCode, j.profileCode, j.phaseCount, j.backgroundType, j.excludedRegionCount,
            j.scatteringSetCount, j.weightingType, j.refineEvery};
}

const std::vector<std::string> QUARTZ = {
    Rec("TITL", "Quartz at room temperature"),
    Rec("JOBT", "    0    2    3   -1    1    1    0    1"),
    Rec("PWDT", "quartz.dat"),
    Rec("SCAL", "1.0"),
    "END",
};

}  // namespace

TEST(OpenProject, FromTheFileDialog) {
    Workspace w;
    fs::path project = w.data / "quartz.rec";
    WriteLines(project, QUARTZ);
    plotState().phaseCurveFlags = {};
    uiRequest().addPhaseSource = 3;
    uiRequest().addPhaseSourceFile = "/x/old.cif";
    w.kit->fileAnswers = {project.string()};
    OpenProject(0);

    const kit::SelectionRequest& r = w.kit->fileRequests.at(0);
    EXPECT_EQ(r.kind, kit::FileDialogKind::Open);
    EXPECT_EQ(r.title, "Open pattern file");
    EXPECT_EQ(r.filter, "Project file|*.rec|");
    EXPECT_EQ(r.initialName, "*.rec");

    const ProjectFiles& f = projectFiles();
    EXPECT_EQ(f.projectPath, project.string());
    EXPECT_EQ(f.projectKind, 0);
    EXPECT_EQ(f.baseName, "quartz");
    EXPECT_EQ(f.projectDirectory, w.data.string() + "/");
    EXPECT_EQ(fs::current_path(), w.data);
    EXPECT_EQ((std::array{f.workingCopyFile, f.listingFile, f.summaryFile, f.fourierFile}),
              (std::array<std::string, 4>{"%quartz.par", "%quartz.out", "%quartz.sum", "%quartz.fou"}));
    EXPECT_EQ(f.rawDataFile, "quartz.dat");
    EXPECT_EQ(f.rawDataPresent, 1);
    EXPECT_EQ(f.projectTitle, "Quartz at room temperature");
    EXPECT_EQ(jobt(), (std::vector<int>{0, 2, 3, -1, 1, 1, 0, 1}));
    EXPECT_EQ(ReadText(w.data / "%quartz.par"), ReadText(project));

    // The plot load that ends the opening finds no pattern summary yet: a
    // project never run has none, and that is not an error.
    EXPECT_EQ(w.Log(), (std::vector<std::string>{"Started project: Quartz at room temperature"}));
    EXPECT_EQ(w.kit->statusBar[1], "Quartz at room tempe");
    EXPECT_TRUE(w.kit->boxes.empty());
    EXPECT_TRUE(projectMenusEnabled(w));
    EXPECT_EQ(recentFiles().recentPath[0], project.string());
    EXPECT_EQ(recentFiles().iniRewriteFlag, 1);
    EXPECT_EQ(w.MenuText(40018), project.string());
    EXPECT_EQ(plotState().reloadPlotData, 0);   // set, then taken by the plot load
    EXPECT_EQ(plotState().curveOptions, 29);   // three phases: the sum off, every phase on
    EXPECT_EQ(plotState().phaseCurveFlags, (std::array<int, 10>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(uiRequest().addPhaseSource, 2);
    EXPECT_EQ(uiRequest().addPhaseSourceFile, " ");
    // The settings file gained its recent-file section.
    std::vector<std::string> ini = ReadLines(w.Ini());
    EXPECT_EQ(std::vector<std::string>(ini.end() - 6, ini.end()),
              (std::vector<std::string>{"OLD KORVAN FILES", project.string(), "", "", "",
                                        "END KORVAN FILES"}));
}

// The names of a project's own files keep its whole file name but a final
// ".rec", so that versions of one project in one folder never share them.
TEST(OpenProject, OwnFileNamesKeepTheWholeNameButAFinalRec) {
    const struct { const char* name; const char* stem; } cases[] = {
        {"quartz.v2.rec", "quartz.v2"}, {"quartz.rec1", "quartz.rec1"}, {"quartz.REC", "quartz"},
        {"quartz.mlt", "quartz.mlt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        WriteLines(w.data / c.name, GetProjectKind(c.name) == 0 ? QUARTZ : std::vector<std::string>{"quartz.rec"});
        w.kit->fileAnswers = {(w.data / c.name).string()};
        OpenProject(0);
        const ProjectFiles& f = projectFiles();
        const std::string stem = c.stem;
        EXPECT_EQ(f.baseName, stem);
        EXPECT_EQ((std::array{f.workingCopyFile, f.listingFile, f.summaryFile, f.fourierFile}),
                  (std::array<std::string, 4>{"%" + stem + ".par", "%" + stem + ".out", "%" + stem + ".sum",
                                              "%" + stem + ".fou"}));
        EXPECT_EQ(ReadText(w.data / ("%" + stem + ".par")), ReadText(w.data / c.name));
    }
}

// A project with a pattern summary, then one without, then a new project:
// the plot under the later names is empty, never the first one's curves,
// ticks and agreement values.
TEST(OpenProject, AProjectWithoutAPatternShowsAnEmptyPlot) {
    Workspace w;
    WriteLines(w.data / "sic.rec", {Rec("TITL", "SiC"), Rec("JOBT", "    0    1    1   -1"), "END"});
    WriteLines(w.data / "%sic.sum", {" 20.000       100.0       110.0        50.0 0", " 20.020       120.0       115.0        50.0 0",
                                     " 20.040       180.0       170.0        50.0 0"});
    WriteLines(w.data / "%sic.fou", {"   1   1   1   8         0.0         0.0     0.00000         0.0"
                                     "     0.00000     0.00000     20.0200"});
    WriteLines(w.data / "bare.rec", {Rec("TITL", "Bare"), "END"});
    auto open = [&](const char* name) {
        w.kit->fileAnswers = {(w.data / name).string()};
        OpenProject(0);
    };
    auto plotIsEmpty = [&] {
        const PlotState& p = plotState();
        return w.kit->Drawing().ops.empty() && p.loadedPointCount == 0 && p.viewPointCount == 0 &&
               p.tickCount == 0 && p.rwpValue == 0.0f && p.plotType == 1;
    };

    open("sic.rec");
    ASSERT_EQ(plotState().loadedPointCount, 3);
    ASSERT_EQ(plotState().tickCount, 1);
    ASSERT_FALSE(w.kit->Drawing().ops.empty());

    open("bare.rec");
    EXPECT_EQ(projectFiles().baseName, "bare");
    EXPECT_EQ(w.kit->statusBar[1], "Bare");
    EXPECT_EQ(w.Log().back(), "Started project: Bare");   // never run: no summary, no line
    EXPECT_TRUE(plotIsEmpty());

    open("sic.rec");
    ASSERT_FALSE(w.kit->Drawing().ops.empty());
    projectFiles().newProjectMode = 1;
    w.kit->fileAnswers = {(w.data / "fresh.rec").string()};
    NewProject();
    EXPECT_EQ(projectFiles().baseName, "fresh");
    EXPECT_EQ(w.kit->statusBar[1], "UNTITLED");
    EXPECT_TRUE(plotIsEmpty());
}

TEST(OpenProject, FromTheCommandLineAndARecentSlot) {
    Workspace w;
    fs::path project = w.data / "garnet.REC";
    WriteLines(project, {Rec("TITL", ""), Rec("PWPR", "work.par"), Rec("PWSM", "  "), "END"});
    projectFiles().projectKind = 2;
    StartUp({(w.program / "korvane").string(), project.string()});
    const ProjectFiles& f = projectFiles();
    EXPECT_EQ(f.projectPath, project.string());
    EXPECT_EQ(f.projectKind, 0);
    EXPECT_EQ(f.workingCopyFile, "work.par");
    EXPECT_EQ(f.summaryFile, "%garnet.sum");   // blank data: the default
    EXPECT_EQ(f.projectTitle, "UNTITLED");   // a blank title
    EXPECT_EQ(f.rawDataPresent, 0);
    // No JOBT: the plot load after the opening sets its own defaults (no scattering sets).
    EXPECT_EQ(jobt(), (std::vector<int>{0, 1, 1, -1, 0, 0, 0, 1}));
    EXPECT_TRUE(fs::exists(w.data / "work.par"));
    EXPECT_TRUE(projectMenusEnabled(w));
    EXPECT_EQ(w.kit->statusBar[1], "UNTITLED");
    EXPECT_EQ(plotState().curveOptions, 31);

    // Slot 1 holds it now; open it again from there after a working-copy edit
    // (a working copy, whose PWPR names itself: a file that is none is not
    // replaced).
    WriteText(w.data / "work.par", "PWPR      work.par\nTITL      edited\n");
    preferences().debugMode = 1;
    OpenProject(1);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Progress: " + project.string()});
    EXPECT_EQ(ReadText(w.data / "work.par"), ReadText(project));
    EXPECT_EQ(recentFiles().recentPath[1], "");   // already first: the list stays
    EXPECT_EQ(w.Log(), (std::vector<std::string>{"Started project: UNTITLED", "Started project: UNTITLED"}));
}

TEST(OpenProject, JobControlsFromTheJobtRecord) {
    Workspace w;
    struct Case { std::vector<std::string> lines; std::vector<int> items; } cases[] = {
        {{Rec("JOBT", "0 2 3"), "END"}, {0, 2, 3, 0, 0, 0, 0, 0}},
        {{Rec("JOBT", "    1    4    2    3    1    2    1    2"), "END"}, {1, 4, 2, 3, 1, 2, 1, 2}},
        {{Rec("TITL", "no controls"), "END"}, {0, 1, 1, -1, 0, 0, 0, 1}},   // the plot load's defaults
        {{Rec("JOBT", "one two"), "END"}, {0, 1, 1, -1, 0, 0, 0, 1}},   // letters: the defaults, no scattering set
    };
    int n = 0;
    for (const Case& c : cases) {
        fs::path project = w.data / ("p" + std::to_string(++n) + ".rec");
        WriteLines(project, c.lines);
        w.kit->fileAnswers = {project.string()};
        OpenProject(0);
        EXPECT_EQ(jobt(), c.items) << c.lines[0];
        EXPECT_EQ(projectFiles().projectPath, project.string());
    }
}

// The kind follows the file name's ending by the run driver's rule: after a
// batch file a ".Rec" project is a single project, not the batch kind before.
TEST(OpenProject, MixedCaseEndingAfterABatchIsASingleProject) {
    Workspace w;
    fs::create_directories(w.data / "runs.mlt");
    const fs::path list = w.data / "list.mlt", mixed = w.data / "runs.mlt" / "quartz.Rec";
    WriteLines(list, {"quartz.Rec"});
    WriteLines(mixed, QUARTZ);
    w.kit->fileAnswers = {list.string(), mixed.string()};
    OpenProject(0);
    EXPECT_EQ(projectFiles().projectKind, 1);
    OpenProject(0);
    EXPECT_EQ(projectFiles().projectPath, mixed.string());
    EXPECT_EQ(projectFiles().projectKind, 0);
}

TEST(OpenProject, RefusedSelectionsChangeNothing) {
    Workspace w;
    w.kit->fileAnswers = {"", "*.rec"};
    OpenProject(0);
    OpenProject(0);
    OpenProject(5);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>(3, "Error: Invalid file selection"));
    EXPECT_EQ(projectFiles().projectPath, " ");
    EXPECT_EQ(recentFiles().iniRewriteFlag, 0);
    EXPECT_TRUE(projectMenusGreyed(w));
}

TEST(OpenProject, MissingFileLeavesNoProjectOpen) {
    Workspace w;
    OpenProject(3);   // a blank slot
    const std::string why = "No project file is named: the recent-file entry is empty";
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error opening: " + why});
    EXPECT_EQ(w.Log(), (std::vector<std::string>{" Error opening project file.", why}));
    EXPECT_EQ(projectFiles().projectPath, " ");
    EXPECT_TRUE(projectMenusGreyed(w));
    EXPECT_EQ(fs::current_path(), w.program);
}

// A failed open leaves no stale screen: the plot, the readout and the title
// go. A recent entry whose file is gone leaves the list; one whose file is
// there but cannot be opened stays; a path that did not open never enters.
TEST(OpenProject, AFailedOpenClearsTheScreenAndKeepsTheRecentListTrue) {
    Workspace w;
    WriteLines(w.data / "sic.rec", {Rec("TITL", "SiC"), Rec("JOBT", "    0    1    1   -1"), "END"});
    WriteLines(w.data / "%sic.sum", {" 20.000       100.0       110.0        50.0 0", " 20.020       120.0       115.0        50.0 0",
                                     " 20.040       180.0       170.0        50.0 0"});
    WriteText(w.data / "empty.rec", "");
    const std::string sic = (w.data / "sic.rec").string(), gone = (w.data / "gone.rec").string(),
                      empty = (w.data / "empty.rec").string();
    auto recent = [] { return std::vector<std::string>(recentFiles().recentPath.begin(), recentFiles().recentPath.end()); };

    w.kit->fileAnswers = {sic};
    OpenProject(0);
    ASSERT_FALSE(w.kit->Drawing().ops.empty());
    SetStatusBarText(1, "2Th  20.02  Int       120.");   // a readout
    recentFiles().recentPath[1] = gone;
    recentFiles().recentPath[2] = empty;

    OpenProject(2);
    EXPECT_TRUE(w.kit->Drawing().ops.empty());
    EXPECT_EQ(plotState().plotType, 0);
    EXPECT_EQ(plotState().loadedPointCount, 0);
    EXPECT_EQ(w.kit->statusBar[0], "");
    EXPECT_EQ(w.kit->statusBar[1], "");
    HandleMouseMessage(kit::MSG_MOUSE_MOVE, 0, 500.0f, 500.0f);   // no plot: no readout
    EXPECT_EQ(w.kit->statusBar[0], "");
    EXPECT_EQ(recent(), (std::vector<std::string>{sic, empty, "", ""}));
    EXPECT_EQ(w.MenuText(40019), empty);
    std::vector<std::string> ini = ReadLines(w.Ini());
    EXPECT_EQ(std::vector<std::string>(ini.end() - 5, ini.end() - 1), (std::vector<std::string>{sic, empty, "", ""}));

    OpenProject(2);   // there, but empty: it stays
    EXPECT_EQ(recent(), (std::vector<std::string>{sic, empty, "", ""}));
    w.kit->fileAnswers = {gone};
    OpenProject(0);
    EXPECT_EQ(recent(), (std::vector<std::string>{sic, empty, "", ""}));
    EXPECT_EQ(projectFiles().projectPath, " ");
}

// After a refused open no project is open, though the one before left its
// names: the commands of the File menu then say so and touch none of its
// files (none writes a nameless file, which on a full disk was "Error
// writing : No space left on device"), and a blank recent entry says it is
// empty. The files stand as they were, with every write failing as on a full
// disk (a child under a file-size limit of 0).
TEST(OpenProject, AfterARefusedOpenTheCommandsSayNoProjectIsOpen) {
    constexpr int UPDATE = 40024, UPDATE_PROJECT = 40030, SAVE_AS = 40025, BACKUP = 40059, RESTORE = 40060,
                  BLANK_RECENT = 40021;
    const std::string noProject = ": no project is open";
    struct Row {
        int menu;
        std::vector<std::string> boxes, log;   // expected, the log from the refused open on
    } rows[] = {
        {UPDATE, {}, {"Error updating project" + noProject}},
        {UPDATE_PROJECT, {}, {"Error updating project" + noProject}},
        {SAVE_AS, {}, {"Error saving project as" + noProject}},
        {BACKUP, {}, {"Error backing up project" + noProject}},
        {RESTORE, {}, {"Error restoring project" + noProject}},
        {BLANK_RECENT,
         {"Error opening: No project file is named: the recent-file entry is empty"},
         {" Error opening project file.", "No project file is named: the recent-file entry is empty"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.menu);
        Workspace w;
        WriteLines(w.data / "quartz.rec", QUARTZ);
        WriteText(w.data / "notes.rec", "1 2 3\n");   // no project
        WriteLines(w.data / "%quartz.bck", QUARTZ);
        w.kit->fileAnswers = {(w.data / "quartz.rec").string()};
        OpenProject(0);
        w.kit->fileAnswers = {(w.data / "notes.rec").string()};
        OpenProject(0);
        ASSERT_EQ(projectFiles().projectPath, " ");
        const std::map<std::string, std::string> before = Contents(w.data);
        const size_t logged = w.Log().size();
        w.kit->boxes.clear();
        w.kit->fileAnswers = {(w.data / "%quartz.bck").string(), (w.data / "copy.rec").string()};
        const int result = RunWithFileSizeLimit(0, [&] {
            int quit = 0;
            DispatchMenuCommand(row.menu, quit);
            const std::vector<std::string> log(w.Log().begin() + long(logged), w.Log().end());
            if (w.Boxes() == row.boxes && log == row.log && Contents(w.data) == before) return 0;
            for (const std::string& line : w.Boxes()) std::fprintf(stderr, "box: %s\n", line.c_str());
            for (const std::string& line : log) std::fprintf(stderr, "log: %s\n", line.c_str());
            return 1;
        });
        EXPECT_EQ(result, 0);
    }
}

// After a refused open no command of the menus greyed then (Edit project,
// Run, Plot, Fourier, Output) nor a graphics export shows a box or writes a
// file, named from the project before or from none: each says that no
// project is open, the files standing as they were with every write failing
// as on a full disk. Every item of those popups is given, from the menu.
TEST(OpenProject, AfterARefusedOpenNoProjectCommandShowsABoxOrWritesAFile) {
    constexpr int SAVE_GRAPHICS = 40003;
    kit::MenuNode root;
    std::string error;
    ASSERT_TRUE(kit::LoadMenuResource(MENU_MAIN, root, error)) << error;
    std::vector<const kit::MenuNode*> items;
    for (const kit::MenuNode* node : kit::MenuEntries(root)) {
        if (std::find(PROJECT_MENUS.begin(), PROJECT_MENUS.end(), node->id) == PROJECT_MENUS.end() &&
            node->id != SAVE_GRAPHICS)
            continue;
        for (const kit::MenuNode* entry : kit::MenuEntries(*node))
            if (entry->kind == kit::MenuNode::Kind::Item) items.push_back(entry);
    }
    ASSERT_GT(items.size(), 40u);
    Workspace w;
    WriteLines(w.data / "quartz.rec", QUARTZ);
    WriteText(w.data / "notes.rec", "1 2 3\n");   // no project
    w.kit->fileAnswers = {(w.data / "quartz.rec").string()};
    OpenProject(0);
    for (const kit::MenuNode* item : items) {
        SCOPED_TRACE(item->caption);
        w.kit->fileAnswers = {(w.data / "notes.rec").string()};
        OpenProject(0);
        ASSERT_EQ(projectFiles().projectPath, " ");
        const std::map<std::string, std::string> before = Contents(w.data);
        w.kit->boxes.clear();
        const int result = RunWithFileSizeLimit(0, [&] {
            int quit = 0;
            DispatchMenuCommand(item->id, quit);
            const std::string& last = w.Log().back();
            if (w.Boxes().empty() && last.ends_with(": no project is open") && Contents(w.data) == before) return 0;
            for (const std::string& line : w.Boxes()) std::fprintf(stderr, "box: %s\n", line.c_str());
            std::fprintf(stderr, "log: %s\n", last.c_str());
            return 1;
        });
        EXPECT_EQ(result, 0);
    }
}

// A single project's file that holds no project text (a control character
// other than tab, CR and LF, or no line with a record key) is refused as an
// empty file is. Batch files are judged by their extension alone, and one
// TITL record makes a project.
TEST(OpenProject, AFileThatIsNoProjectIsRefusedAsAnEmptyOneIs) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* started;   // the title logged when it opens, nullptr when refused
        int kind;
    } cases[] = {
        {"empty.rec", "", nullptr, 0},
        {"binary.rec", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), nullptr, 0},
        {"nul.rec", std::string("TITL      with a NUL\n\0\nEND\n", 24), nullptr, 0},
        {"numbers.rec", "1 2 3\n  4 5 6\n", nullptr, 0},
        {"title.rec", "TITL      Only a title\n", "Only a title", 0},
        {"crlf.rec", "TITL      Windows lines\r\nEND\r\n", "Windows lines", 0},
        {"tab.rec", "TITL\tTab\nEND\n", "Tab", 0},   // a tab ends the key as a comma does
        {"list.mlt", "../runs/quartz.rec\n/abs/garnet.rec\n", "UNTITLED", 1},
        {"patch.exp", "../runs/quartz.rec\n", "UNTITLED", 2},
        {"patches.edt", "../runs/quartz.rec\n", "UNTITLED", 3},
    };
    for (const Case& c : cases) {
        Workspace w;
        const fs::path file = w.data / c.name;
        WriteText(file, c.bytes);
        w.kit->fileAnswers = {file.string()};
        OpenProject(0);
        if (c.started) {
            EXPECT_TRUE(w.kit->boxes.empty()) << c.name;
            EXPECT_EQ(w.Log().back(), std::string("Started project: ") + c.started) << c.name;
            EXPECT_EQ(projectFiles().projectKind, c.kind) << c.name;
            EXPECT_TRUE(projectMenusEnabled(w)) << c.name;
            continue;
        }
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: Error reading recfile"}) << c.name;
        EXPECT_EQ(w.Log(), (std::vector<std::string>{" Error opening project file.", file.string()})) << c.name;
        EXPECT_EQ(projectFiles().projectPath, " ") << c.name;
        EXPECT_TRUE(projectMenusGreyed(w)) << c.name;
        EXPECT_FALSE(fs::exists(w.data / ("%" + file.stem().string() + ".par"))) << c.name;
        EXPECT_EQ(recentFiles().recentPath[0], "") << c.name;
    }
}

// The status bar follows the open project: its title after an open and after
// the Files editor changed it, and no readout of the project shown before.
TEST(OpenProject, TheStatusBarShowsTheProjectThatIsOpen) {
    constexpr int FILES = 101, FIELD_TITLE = 1012;
    Workspace w;
    WriteLines(w.data / "sic.rec", {Rec("TITL", "SiC"), "END"});
    WriteLines(w.data / "zn.rec", {Rec("TITL", "Zn"), "END"});
    w.kit->fileAnswers = {(w.data / "sic.rec").string(), (w.data / "zn.rec").string()};
    OpenProject(0);
    EXPECT_EQ(w.kit->statusBar[1], "SiC");
    SetStatusBarText(1, "2Th  20.02  Int       120.");   // the readout over the SiC plot
    OpenProject(0);
    EXPECT_EQ(w.kit->statusBar[0], "");
    EXPECT_EQ(w.kit->statusBar[1], "Zn");

    struct Case { const char* typed; int button; const char* shown; } cases[] = {
        {"Zinc at 300 K, a long title", kit::DIALOG_OK, "Zinc at 300 K, a lon"},
        {"Zinc again", kit::DIALOG_CANCEL, "Zinc at 300 K, a lon"},   // nothing changed
        {"", kit::DIALOG_OK, "UNTITLED"},                             // as the next open reads it
    };
    for (const Case& c : cases) {
        w.kit->ScriptDialog(FILES).Set(FIELD_TITLE, c.typed).Press(c.button);
        EditFiles();
        EXPECT_EQ(w.kit->statusBar[1], c.shown) << c.typed;
    }
}

TEST(OpenProject, TitleIsCutAndAFileWithoutDirectoryOpensHere) {
    Workspace w;
    std::string title(70, 'T');
    title.replace(0, 10, "0123456789");
    fs::current_path(w.data);
    WriteLines(w.data / "long.rec", {Rec("TITL", title), "END"});
    recentFiles().recentPath[3] = "long.rec";
    OpenProject(4);
    EXPECT_EQ(projectFiles().projectTitle, title.substr(0, 60));
    EXPECT_EQ(w.kit->statusBar[1], title.substr(0, 20));
    EXPECT_EQ(projectFiles().projectDirectory, "");
    EXPECT_EQ(fs::current_path(), w.data);
    EXPECT_TRUE(fs::exists(w.data / "%long.par"));
}

// A project in a folder its user cannot write (another user's, say) gets no
// working copy there: the open is refused, and the box says why.
TEST(OpenProject, AProjectInAFolderItsUserCannotWriteIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run a program as another user";
    Workspace w;
    const fs::path folder = w.data / "theirs";
    fs::create_directories(folder);
    WriteLines(folder / "quartz.rec", QUARTZ);
    for (const fs::path& dir : {w.root, w.data, folder}) fs::permissions(dir, fs::perms(0755));
    OtherProgram user([&] {
        if (!BecomeAnotherUser()) return false;
        w.kit->fileAnswers = {(folder / "quartz.rec").string()};
        OpenProject(0);
        return w.Boxes() == std::vector<std::string>{"Error: Error initializing project: cannot write the working "
                                                     "copy %quartz.par (the folder " + folder.string() +
                                                     "/ cannot be written: Permission denied)"} &&
               projectFiles().projectPath == " ";
    });
    EXPECT_TRUE(user.Ready());
    EXPECT_FALSE(fs::exists(folder / "%quartz.par"));
}

TEST(OpenProject, WorkingCopyThatCannotBeWrittenLeavesNoProjectOpen) {
    Workspace w;
    fs::path project = w.data / "quartz.rec";
    WriteLines(project, QUARTZ);
    w.kit->fileAnswers = {project.string()};
    OpenProject(0);
    ASSERT_TRUE(projectMenusEnabled(w));

    fs::path broken = w.data / "broken.rec";
    WriteLines(broken, {Rec("TITL", "broken"), Rec("PWPR", "no-such-dir/broken.par"), "END"});
    w.kit->fileAnswers = {broken.string()};
    OpenProject(0);
    EXPECT_EQ(w.Log().back(), "Error initializing project 1: cannot write the working copy no-such-dir/broken.par");
    ASSERT_EQ(w.kit->boxes.size(), 1u);
    EXPECT_EQ(w.kit->boxes[0].title, "Error");
    EXPECT_NE(w.kit->boxes[0].text.find("no-such-dir/broken.par"), std::string::npos);
    EXPECT_EQ(projectFiles().projectPath, " ");
    EXPECT_TRUE(projectMenusGreyed(w));
}

// A project that another program holds (here a descriptor of the test's own
// holds its lock) is not opened: one box names it, and the screen is cleared
// as after any failed open.
TEST(OpenProject, ProjectHeldByARunElsewhereGivesOneBox) {
    Workspace w;
    WriteLines(w.data / "sic.rec", {Rec("TITL", "SiC"), Rec("JOBT", "    0    1    1   -1"), "END"});
    WriteLines(w.data / "%sic.sum", {" 20.000       100.0       110.0        50.0 0", " 20.020       120.0       115.0        50.0 0"});
    w.kit->fileAnswers = {(w.data / "sic.rec").string()};
    OpenProject(0);
    ASSERT_FALSE(w.kit->Drawing().ops.empty());

    const fs::path held = w.data / "quartz.rec";
    WriteLines(held, QUARTZ);
    const int lock = ::open((held.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    w.kit->boxes.clear();
    w.kit->fileAnswers = {held.string()};
    OpenProject(0);
    ::close(lock);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: The project " + held.string() +
                                                  " is open or being run in another program"});
    EXPECT_EQ(w.Log().back(), "Error initializing project 1: The project " + held.string() +
                                  " is open or being run in another program");
    EXPECT_FALSE(fs::exists(w.data / "%quartz.par"));
    EXPECT_TRUE(w.kit->Drawing().ops.empty());
    EXPECT_EQ(w.kit->statusBar[1], "");
    EXPECT_EQ(projectFiles().projectPath, " ");
    EXPECT_TRUE(projectMenusGreyed(w));
}

// An output record naming the project file itself (as a received project's
// may, after a restore): the project opens, the output takes its default
// with a box naming it, and nothing is written over the project file.
TEST(OpenProject, FileNameRecordNamingTheProjectItselfTakesItsDefault) {
    Workspace w;
    fs::path project = w.data / "self.rec";
    struct Case { const char* key; std::string name; const char* fallback; std::string ProjectFiles::*field; } cases[] = {
        {"PWPR", "self.rec", "%self.par", &ProjectFiles::workingCopyFile},
        {"PWUT", "..\\data\\self.rec", "%self.out", &ProjectFiles::listingFile},
        {"PWSM", project.string(), "%self.sum", &ProjectFiles::summaryFile},
        {"PWFO", "./sub/../self.rec", "%self.fou", &ProjectFiles::fourierFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        WriteLines(project, {Rec("TITL", "Self"), Rec(c.key, c.name), "END"});
        const std::string before = ReadText(project);
        w.kit->boxes.clear();
        w.kit->fileAnswers = {project.string()};
        OpenProject(0);
        EXPECT_EQ(ReadText(project), before);
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: " + std::string(c.key) + " names " + c.name +
                                                      ", the project file; " + c.fallback + " is used instead"});
        EXPECT_EQ(projectFiles().projectPath, project.string());
        EXPECT_EQ(projectFiles().*c.field, c.fallback);
        EXPECT_EQ(ReadText(w.data / "%self.par"), before);
    }
}

// A received project cannot have a file outside its directory overwritten,
// also through a directory link: such an output name gives way to its
// default, with a box; names inside the directory, relative or absolute, are
// used as they stand.
TEST(OpenProject, OutputNamesOutsideTheProjectDirectoryTakeTheirDefaults) {
    Workspace w;
    const fs::path dir = w.data / "received";
    const fs::path project = dir / "q.rec";
    const fs::path outside = w.data / "thesis.txt";
    fs::create_directories(dir / "sub");
    struct Output { const char* key; const char* fallback; std::string ProjectFiles::*name; };
    const Output outputs[] = {{"PWPR", "%q.par", &ProjectFiles::workingCopyFile},
                              {"PWUT", "%q.out", &ProjectFiles::listingFile},
                              {"PWSM", "%q.sum", &ProjectFiles::summaryFile},
                              {"PWFO", "%q.fou", &ProjectFiles::fourierFile}};
    fs::create_directory_symlink("..", dir / "up");            // a link that leads out
    fs::create_directory_symlink("../nowhere", dir / "gone");  // one that leads nowhere yet
    const std::string outsideNames[] = {"../thesis.txt", outside.string(), "sub/../../thesis.txt",
                                        "..\\thesis.txt", "up/thesis.txt", "sub/../up/thesis.txt",
                                        "gone/thesis.txt"};
    for (const Output& o : outputs) {
        for (const std::string& name : outsideNames) {
            SCOPED_TRACE(std::string(o.key) + " " + name);
            WriteText(outside, "my thesis\n");
            WriteLines(project, {Rec("TITL", "Received"), Rec(o.key, name), "END"});
            w.kit->boxes.clear();
            w.kit->fileAnswers = {project.string()};
            OpenProject(0);
            EXPECT_EQ(ReadText(outside), "my thesis\n");
            EXPECT_EQ(projectFiles().*o.name, o.fallback);
            EXPECT_EQ(w.Boxes(), (std::vector<std::string>{"Error: " + std::string(o.key) + " names " + name +
                                                           ", outside the project directory; " +
                                                           o.fallback + " is used instead"}));
            EXPECT_EQ(ReadText(dir / "%q.par"), ReadText(project));
        }
        // Each output a name of its own: an earlier one's file holds no other output.
        const std::string insideNames[] = {"sub/" + std::string(o.key), (dir / ("abs." + std::string(o.key))).string()};
        for (const std::string& name : insideNames) {
            SCOPED_TRACE(std::string(o.key) + " " + name);
            WriteLines(project, {Rec("TITL", "Received"), Rec(o.key, name), "END"});
            w.kit->boxes.clear();
            w.kit->fileAnswers = {project.string()};
            OpenProject(0);
            EXPECT_EQ(projectFiles().*o.name, name);
            EXPECT_TRUE(w.kit->boxes.empty());
            if (o.name == &ProjectFiles::workingCopyFile) {
                EXPECT_EQ(ReadText(fs::path(name).is_absolute() ? fs::path(name) : dir / name), ReadText(project));
            }
        }
    }
}

// No output may be written over a file the project reads (PWDT, PWBG, PWWG)
// or over an earlier output (PWPR, PWUT, PWSM, PWFO in that order): such a
// name gives way to its default with a box, and when the default is taken
// too the project is not opened. Names are compared where the files really
// are; a hard link at an output name is left to the writer, which replaces it.
TEST(OpenProject, OutputsThatAreInputsOrEachOtherTakeTheirDefaults) {
    Workspace w;
    const fs::path dir = w.data / "clash";
    const fs::path project = dir / "q.rec";
    fs::create_directories(dir / "data");
    fs::create_directory_symlink(".", dir / "here");
    WriteText(dir / "data/scan.gdf", "pattern\n");
    fs::create_symlink("data/scan.gdf", dir / "scan-link.gdf");
    fs::create_hard_link(dir / "data/scan.gdf", dir / "hard.gdf");
    struct Case {
        std::vector<std::string> records;
        std::vector<std::string> boxes;   // "" for none
        const char* workingCopy;          // nullptr: the project is not opened
    } cases[] = {
        {{Rec("PWDT", "data/scan.gdf"), Rec("PWPR", "data/scan.gdf")},
         {"Error: PWPR names data/scan.gdf, which PWDT names too; %q.par is used instead"}, "%q.par"},
        {{Rec("PWBG", "data/scan.gdf"), Rec("PWPR", "here/data/../data/scan.gdf")},
         {"Error: PWPR names here/data/../data/scan.gdf, which PWBG names too; %q.par is used instead"}, "%q.par"},
        // An input through a link at its name: where it leads, and the link itself.
        {{Rec("PWWG", "scan-link.gdf"), Rec("PWSM", "data/scan.gdf"), Rec("PWFO", "scan-link.gdf")},
         {"Error: PWSM names data/scan.gdf, which PWWG names too; %q.sum is used instead",
          "Error: PWFO names scan-link.gdf, which PWWG names too; %q.fou is used instead"}, "%q.par"},
        {{Rec("PWUT", "out.txt"), Rec("PWSM", "./out.txt"), Rec("PWFO", "here/out.txt")},
         {"Error: PWSM names ./out.txt, which PWUT names too; %q.sum is used instead",
          "Error: PWFO names here/out.txt, which PWUT names too; %q.fou is used instead"}, "%q.par"},
        {{Rec("PWPR", "w.par"), Rec("PWUT", "here/w.par")},
         {"Error: PWUT names here/w.par, which PWPR names too; %q.out is used instead"}, "w.par"},
        // The default taken as well: refused.
        {{Rec("PWDT", "%q.out")}, {"Error: PWUT names %q.out, which PWDT names too"}, nullptr},
        {{Rec("PWDT", "data/scan.gdf"), Rec("PWWG", "%q.sum"), Rec("PWSM", "data/scan.gdf")},
         {"Error: PWSM names data/scan.gdf, which PWDT names too; its default %q.sum is taken as well, by PWWG"},
         nullptr},
        // An output named as the project file itself (a received project's
        // names after a restore): the default, and the project opens.
        {{Rec("PWPR", "here/q.rec")}, {"Error: PWPR names here/q.rec, the project file; %q.par is used instead"},
         "%q.par"},
        {{Rec("PWUT", "q.rec"), Rec("PWFO", "./q.rec")},
         {"Error: PWUT names q.rec, the project file; %q.out is used instead",
          "Error: PWFO names ./q.rec, the project file; %q.fou is used instead"}, "%q.par"},
        // A hard link is another name of the file: no clash with the input,
        // yet it holds no summary, which the output must not replace.
        {{Rec("PWDT", "data/scan.gdf"), Rec("PWSM", "hard.gdf")},
         {"Error: PWSM names hard.gdf, which holds no pattern summary; %q.sum is used instead"}, "%q.par"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records.back());
        std::vector<std::string> lines = {Rec("TITL", "Clash")};
        lines.insert(lines.end(), c.records.begin(), c.records.end());
        lines.push_back("END");
        WriteLines(project, lines);
        const std::string asWritten = ReadText(project);
        fs::remove(dir / "%q.par");
        w.kit->boxes.clear();
        w.kit->fileAnswers = {project.string()};
        OpenProject(0);
        EXPECT_EQ(w.Boxes(), c.boxes);
        EXPECT_EQ(ReadText(project), asWritten);
        EXPECT_EQ(ReadText(dir / "data/scan.gdf"), "pattern\n");
        if (c.workingCopy == nullptr) {
            EXPECT_EQ(projectFiles().projectPath, " ");
            EXPECT_FALSE(fs::exists(dir / "%q.par"));
        } else {
            EXPECT_EQ(projectFiles().workingCopyFile, c.workingCopy);
            EXPECT_EQ(ReadText(dir / c.workingCopy), ReadText(project));
        }
    }
}

TEST(MenuState, PhaseEntriesFollowThePhaseCount) {
    Workspace w;
    // Phase 2, 3, 4, 5, 10, More phases; Delete phase popup, its Phase 2, 3, 10.
    const std::array<int, 10> ids = {40034, 40035, 40037, 40061, 40066, 40036,
                                     40067, 40069, 40070, 40077};
    struct Case { int phases; std::array<bool, 10> enabled; } cases[] = {
        {10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {3, {1, 1, 1, 1, 1, 0, 1, 1, 1, 0}},   // More phases greyed, its items as they were
        {1, {0, 0, 1, 1, 1, 0, 0, 1, 1, 0}},   // greyed popups keep their items
        {5, {1, 1, 1, 1, 0, 1, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        jobControls().phaseCount = c.phases;
        SetPhaseMenuState();
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(w.Enabled(ids[i]), c.enabled[i]) << c.phases << " phases, item " << ids[i];
        EXPECT_TRUE(w.Enabled(40033));
        EXPECT_TRUE(w.Enabled(40068));
    }
    SetProjectMenuState(1);
    EXPECT_TRUE(projectMenusEnabled(w));
    SetProjectMenuState(0);
    EXPECT_TRUE(projectMenusGreyed(w));
    EXPECT_TRUE(w.Enabled(40001) && w.Enabled(40012));
}

TEST(OpenProject, RelativePathWithADirectoryIsFoundAfterTheDirectoryChange) {
    Workspace w;
    fs::create_directories(w.data / "sub");
    WriteLines(w.data / "sub" / "rel.rec", {Rec("TITL", "Relative"), "END"});
    fs::current_path(w.data);
    recentFiles().recentPath[3] = "sub/rel.rec";
    OpenProject(4);
    EXPECT_EQ(projectFiles().projectPath, (w.data / "sub" / "rel.rec").string());
    EXPECT_EQ(projectFiles().projectTitle, "Relative");
    EXPECT_EQ(fs::current_path(), w.data / "sub");
    EXPECT_TRUE(fs::exists(w.data / "sub" / "%rel.par"));
}
