#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/base/messages.hpp"
#include "app/base/output_content.hpp"
#include "app/base/project_update.hpp"
#include "app/base/record_writes.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "app/project_run.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/input/run_driver.hpp"
#include "engine/input/run_files.hpp"
#include "engine/engine_state.hpp"
#include "plot/full_pattern.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/workspace.hpp"
#include "tests/engine/run_support.hpp"
#include "tests/file_size_limit.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

// A driver that records its calls, and fails for a path ending in "bad.rec".
struct FakeDriver {
    std::vector<std::pair<int, std::string>> calls;
    void Install() {
        SetRunDriver([this](int debugFlag, std::string_view path) {
            calls.emplace_back(debugFlag, std::string(path));
            WriteLogLine("driver ran");
            return path.ends_with("bad.rec") ? 1 : 0;
        });
    }
};

void openProject(Workspace& w, const std::string& name) {
    fs::path project = w.data / name;
    WriteLines(project, {Rec("TITL", name), Rec("SCAL", "1.0"), "END"});
    w.kit->fileAnswers.push_back(project.string());
    OpenProject(0);
}

}  // namespace

TEST(RunProject, HandsTheProjectToTheDriverAndReloadsThePlot) {
    Workspace w;
    FakeDriver driver;
    driver.Install();
    openProject(w, "quartz.rec");
    // The driver writes no pattern summary: whatever was shown before, the
    // empty pattern plot follows.
    struct Case { int debugMode, plotTypeBefore, plotTypeAfter; } cases[] = {
        {0, 3, 1},   // a Fourier map gives way to the pattern
        {1, 2, 1},
        {7, 0, 1},
    };
    for (const Case& c : cases) {
        preferences().debugMode = c.debugMode;
        plotState().plotType = c.plotTypeBefore;
        plotState().reloadPlotData = 0;
        RunProject();
        EXPECT_EQ(plotState().plotType, c.plotTypeAfter);
        // Set by the run and taken by the plot load, which finds no pattern summary.
        EXPECT_EQ(plotState().reloadPlotData, 0);
        // The driver wrote no pattern summary: nothing to report on it.
        EXPECT_EQ(w.Log().back(), "driver ran");
    }
    const std::string path = (w.data / "quartz.rec").string();
    EXPECT_EQ(driver.calls, (std::vector<std::pair<int, std::string>>{{0, path}, {1, path}, {1, path}}));
}

TEST(RunProject, FailedRunLeavesThePlotAndSaysSoOnce) {
    Workspace w;
    FakeDriver driver;
    driver.Install();
    openProject(w, "bad.rec");
    plotState().plotType = 3;
    plotState().reloadPlotData = 0;
    RunProject();
    EXPECT_EQ(plotState().plotType, 3);
    EXPECT_EQ(plotState().reloadPlotData, 0);
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 2, w.Log().end()),
              (std::vector<std::string>{"driver ran", "Refinement interupted"}));
}

// A project left without a scale factor (New project with the phase editor
// cancelled): the engine's line, then which project and what to do.
TEST(RunProject, WithoutAScaleFactorTheLogNamesTheProjectAndTheRemedy) {
    Workspace w;
    WriteLines(w.data / "fresh.rec", {Rec("TITL", "UNTITLED"), Rec("PHTI", "Phase no. 1"), "END"});
    w.kit->fileAnswers = {(w.data / "fresh.rec").string()};
    OpenProject(0);
    RunProject();
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 3, w.Log().end()),
              (std::vector<std::string>{"Missing scale factor for KELMIR",
                                        "Project fresh.rec has no scale factor (SCAL record): open its phase "
                                        "editor (Edit project > Phase 1), press OK, then Run > Update and run",
                                        "Refinement interupted"}));
}

TEST(UpdateAndRun, UpdatesFirstAndRunsOnlyAfterASuccessfulCopy) {
    Workspace w;
    FakeDriver driver;
    driver.Install();
    openProject(w, "quartz.rec");
    WriteText(w.data / "%quartz.par", "TITL      edited\n");
    UpdateAndRun();
    EXPECT_EQ(ReadText(w.data / "quartz.rec"), "TITL      edited\n");
    EXPECT_EQ(std::vector<std::string>(w.Log().end() - 2, w.Log().end()),
              (std::vector<std::string>{"Project updated", "driver ran"}));

    fs::remove(w.data / "%quartz.par");
    UpdateAndRun();
    EXPECT_EQ(w.Log().back(), "Error updating project");
    EXPECT_EQ(driver.calls.size(), 1u);
    EXPECT_TRUE(w.kit->boxes.empty());
}

// The real run driver behind Run. The engine's steps after the input and the
// reading of the pattern and phases are the engine tests' business: here they
// do nothing, so the run goes through the driver's own path.
TEST(RunProject, ThroughTheEngineRunDriver) {
    Workspace w;
    engine::testing::IdleEngineSteps idle;

    auto project = [](const char* jobt) {
        return std::vector<std::string>{Rec("TITL", "Driver"), Rec("JOBT", jobt), Rec("ELAM", "1.5406"),
                                        Rec("RLIM", "8 0 0 0 0 0 0 0"),
                                        Rec("RELX", "   10  0.1  1.0  1.0  1.0  1.0     10.0      0.02     100.0"),
                                        Rec("SCAL", "0.5"), Rec("CELL", "5 5 5"), "END"};
    };
    WriteLines(w.data / "good.rec", project("    0    1    1"));
    w.kit->fileAnswers = {(w.data / "good.rec").string()};
    OpenProject(0);
    WriteText(w.data / "%good.par", "edited, not updated\n");
    plotState().plotType = 3;
    RunProject();
    // The plot load after the run finds no pattern summary, which is not there.
    const std::string elapsed = w.Log().back();
    EXPECT_TRUE(elapsed.ends_with(" seconds elapsed")) << elapsed;
    EXPECT_EQ(plotState().plotType, 1);
    // A refinement job's result replaced the working copy; the project file stays.
    EXPECT_NE(ReadText(w.data / "%good.par"), "edited, not updated\n");
    EXPECT_NE(ReadText(w.data / "%good.par").find("SCAL"), std::string::npos);
    EXPECT_EQ(ReadLines(w.data / "good.rec"), project("    0    1    1"));

    WriteLines(w.data / "bad.rec", project("    9    1    1"));   // a job type the input refuses
    w.kit->fileAnswers = {(w.data / "bad.rec").string()};
    OpenProject(0);
    RunProject();
    EXPECT_EQ(w.Log().back(), "Refinement interupted");
    EXPECT_EQ(plotState().plotType, 1);

    // A file-name record that comes to name the project itself after the
    // open (an outside editor's change put in by Update and run) is not read
    // by the run, which writes the files the open settled.
    for (const char* key : {"PWPR", "PWUT", "PWSM", "PWFO"}) {
        WriteLines(w.data / "self.rec", project("    0    1    1"));
        w.kit->fileAnswers = {(w.data / "self.rec").string()};
        OpenProject(0);
        std::vector<std::string> lines = project("    0    1    1");
        lines.insert(lines.begin() + 1, Rec(key, "..\\data\\self.rec"));
        WriteLines(w.data / "%self.par", lines);
        w.kit->boxes.clear();
        UpdateAndRun();
        EXPECT_EQ(ReadLines(w.data / "self.rec"), lines) << key;
        EXPECT_TRUE(w.kit->boxes.empty()) << key;
        EXPECT_TRUE(w.Log().back().ends_with(" seconds elapsed")) << key;
        EXPECT_TRUE(fs::exists(w.data / "%self.out")) << key;
    }
}

// The guard behind the run of the open project: should a run of it come to
// write other files than those the shell settled (here one that settles its
// names again from the project file after the Files editor gave the working
// copy a new name), it is refused before anything is written, with a box
// naming both.
TEST(RunProject, ARunOfTheOpenProjectUnderOtherNamesIsRefused) {
    Workspace w;
    WriteLines(w.data / "good.rec", {Rec("TITL", "Driver"), Rec("JOBT", "    0    1    1"), Rec("SCAL", "0.5"), "END"});
    w.kit->fileAnswers = {(w.data / "good.rec").string()};
    OpenProject(0);
    w.kit->ScriptDialog(101).Change(1032, "0").Set(1017, "new.par").Press(kit::DIALOG_OK);
    int quit = 0;
    DispatchMenuCommand(40029, quit);
    ASSERT_EQ(projectFiles().workingCopyFile, "new.par");
    const std::map<std::string, std::string> before = Contents(w.data);

    std::string project = (w.data / "good.rec").string();
    int errorFlag = 0;
    engine::ZeroEngineData();
    engine::OpenRunFiles(project, errorFlag);
    EXPECT_EQ(errorFlag, 1);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: The run of " + project + " would write its working copy to " +
                                                  (w.data / "%good.par").string() + ", while the open project's is " +
                                                  (w.data / "new.par").string() + "; nothing is run"});
    EXPECT_EQ(Contents(w.data), before);
}

// A failed run of the example says why before "Refinement interupted": the
// complaints the failing step wrote to the listing (not those the log has
// already), and the file a pattern reader could not open.
TEST(RunProject, FailedRunLogsWhyBeforeRefinementInterupted) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> changes;   // a line's start, its replacement lines
        std::vector<std::string> logEnd;                            // "<data>" stands for the project folder
    } cases[] = {
        {"width at its floor",
         {{"CPKS      181.0", Rec("CPKS", "181.0") + "\n" + Rec("STSZ", "0.0 0.01") + "\n" + Rec("CSTS", "0.0 201.0")}},
         {" Zero derivative for  PHASE  1 HWTH 3", "Refinement interupted"}},
        {"pattern missing",
         {{"PWDT", Rec("PWDT", "data/missing.gdf")}},
         {"Error opening <data>/data/missing.gdf: No such file or directory", "Refinement interupted"}},
        {"folder named as the pattern",
         {{"PWDT", Rec("PWDT", "data")}},
         {"Error opening <data>/data: Not a regular file", "Refinement interupted"}},
        {"no PWDT record",   // logged once; no file was tried
         {{"PWDT", ""}},
         {"jobtype =     0", " PWDT record missing", "Refinement interupted"}},
        {"space group misread",
         {{"SPGR      F -4 3 M", Rec("SPGR", "Q 9 9")}},
         {" ***** DID YOU TYPE THIS RECORD CORRECTLY?", "       ERRORS OF SOME SORT WERE DETECTED.",
          "       THE RECORD WAS READ AS: Q 9 9", "Error K.GT.3", "Refinement interupted"}},
    };
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const Case& c : cases) {
        Workspace w;
        fs::create_directories(w.data / "data");
        fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, w.data / EXAMPLE_PATTERN);
        std::string text;
        for (const std::string& line : ExampleLines()) {
            auto changed = std::find_if(c.changes.begin(), c.changes.end(),
                                        [&](const auto& ch) { return line.rfind(ch.first, 0) == 0; });
            const std::string out = changed == c.changes.end() ? line : changed->second;
            if (!out.empty()) text += out + "\n";
        }
        WriteText(w.data / "p.rec", text);
        w.kit->fileAnswers = {(w.data / "p.rec").string()};
        OpenProject(0);
        const size_t before = w.Log().size();
        RunProject();
        std::vector<std::string> expected;
        for (std::string line : c.logEnd) {
            if (const size_t at = line.find("<data>"); at != std::string::npos) line.replace(at, 6, w.data.string());
            expected.push_back(line);
        }
        ASSERT_GE(w.Log().size(), before + expected.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(w.Log().end() - long(expected.size()), w.Log().end()), expected) << c.name;
        EXPECT_EQ(std::count(w.Log().begin() + long(before), w.Log().end(), " PWDT record missing"),
                  std::string(c.name) == "no PWDT record" ? 1 : 0)
            << c.name;
    }
}

// The example's measured counts in layouts a reader once read as something
// else: the run stops, and the log names the file, the line and why before
// "Refinement interupted", rather than a run that ends done on a misread
// pattern.
TEST(RunProject, APatternInAnotherLayoutStopsTheRunNamingItsLine) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::vector<std::string> gdf = ReadLines(EXAMPLES / EXAMPLE_PATTERN);
    const size_t firstCount = 16;   // the example's counts start on line 17, from 20 degrees in steps of 0.02
    auto point = [&](size_t i) {   // "angle count e.s.d." of point i, from 0
        const int count = std::stoi(gdf[firstCount + i]);
        char text[64];
        std::snprintf(text, sizeof text, "%.2f %d %.2f", 20.0 + 0.02 * double(i), count, std::sqrt(double(count)));
        return std::string(text);
    };
    std::string wide, epf, cif = "data_SiC_Zn\n_pd_meas_2theta_range_min      20.000\n"
                                 "_pd_meas_2theta_range_inc       0.020\nloop_\n  _pd_meas_intensity_total\n";
    for (size_t k = 0; k < firstCount; ++k) wide += gdf[k] + "\n";
    for (size_t i = 0; firstCount + i < gdf.size(); ++i) {
        wide += std::string(10 - std::min<size_t>(10, TrimBlanks(gdf[firstCount + i]).size()), ' ') +
                std::string(TrimBlanks(gdf[firstCount + i])) + "\n";
        epf += point(i) + (i == 1999 ? "\n\n" : "\n");
        const std::string p = point(i);
        cif += "  " + p.substr(0, p.rfind(' ')) + "\n";
    }
    struct Case {
        const char* name;
        const char* file;
        const char* format;
        std::string text;
        std::string logLine;   // "<file>" stands for the pattern's name in PWDT
    } cases[] = {
        {"gdf counts in ten columns", "wide.gdf", "    1", wide,
         " Line 17 of <file> holds more than a count in columns 1-8: 49"},
        {"epf with a blank line among its points", "blank.epf", "    9", epf,
         " Line 2001 of <file> is a blank line among the points: line 2002 after it holds points again: " +
             point(2000)},
        {"powder CIF with the angle beside each count", "joined.cif", "    8", cif,
         " Line 6 of <file> holds 2 numbers where one count stands: 20.00 49"},
    };
    for (const Case& c : cases) {
        Workspace w;
        fs::create_directories(w.data / "data");
        WriteText(w.data / "data" / c.file, c.text);
        std::string text;
        for (const std::string& line : ExampleLines())
            text += line.rfind("PWDT", 0) == 0 ? Rec("PWDT", std::string("data/") + c.file) + "\n" +
                                                     Rec("FRMT", c.format) + "\n"
                                               : line + "\n";
        WriteText(w.data / "p.rec", text);
        w.kit->fileAnswers = {(w.data / "p.rec").string()};
        OpenProject(0);
        RunProject();
        std::string logLine = c.logLine;
        logLine.replace(logLine.find("<file>"), 6, std::string("data/") + c.file);
        ASSERT_GE(w.Log().size(), 2u) << c.name;
        EXPECT_EQ(std::vector<std::string>(w.Log().end() - 2, w.Log().end()),
                  (std::vector<std::string>{logLine, "Refinement interupted"}))
            << c.name;
    }
}

// A background file that gives no points stops the run of the example with
// a line naming that file before "Refinement interupted": the pattern, read
// whole, is not called empty.
TEST(RunProject, ABackgroundFileOfNoPointsStopsTheRunNamingIt) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::vector<std::string> gdf = ReadLines(EXAMPLES / EXAMPLE_PATTERN);
    const size_t firstCount = 16;   // the example's counts start on line 17, from 20 degrees in steps of 0.02
    std::string xy, header;
    for (size_t i = 0; firstCount + i < gdf.size(); ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f %s", 20.0 + 0.02 * double(i),
                      std::string(TrimBlanks(gdf[firstCount + i])).c_str());
        xy += std::string(text) + "\n";
    }
    for (size_t k = 0; k < firstCount; ++k) header += gdf[k] + "\n";
    struct Case {
        const char* name;
        const char* format;
        const char* pattern;
        std::string patternText;
        const char* background;
        std::string backgroundText;
    } cases[] = {
        {"an empty xy background", "    2", "scan.xy", xy, "back.xy", ""},
        {"an xy background of one column", "    2", "scan.xy", xy, "back.xy", "120\n121\n122\n"},
        {"a gdf background of its header only", "    1", "scan.gdf", ReadText(EXAMPLES / EXAMPLE_PATTERN), "back.gdf",
         header},
    };
    for (const Case& c : cases) {
        Workspace w;
        fs::create_directories(w.data / "data");
        WriteText(w.data / "data" / c.pattern, c.patternText);
        WriteText(w.data / "data" / c.background, c.backgroundText);
        std::string text;
        for (const std::string& line : ExampleLines())
            text += line.rfind("PWDT", 0) == 0 ? Rec("PWDT", std::string("data/") + c.pattern) + "\n" +
                                                     Rec("FRMT", c.format) + "\n" +
                                                     Rec("PWBG", std::string("data/") + c.background) + "\n"
                                               : line + "\n";
        WriteText(w.data / "p.rec", text);
        w.kit->fileAnswers = {(w.data / "p.rec").string()};
        OpenProject(0);
        RunProject();
        ASSERT_GE(w.Log().size(), 2u) << c.name;
        EXPECT_EQ(std::vector<std::string>(w.Log().end() - 2, w.Log().end()),
                  (std::vector<std::string>{" Background file data/" + std::string(c.background) +
                                                " holds no points, the pattern 4001: no point is given its background",
                                            "Refinement interupted"}))
            << c.name;
    }
}

// Should another program come to hold the open project after all (its lock
// file removed from outside and taken anew; here by a descriptor of the
// test's own), Run, Update, Update and run and a write of the working copy
// are each refused with a box naming the project, and no file changes.
TEST(RunProject, HeldProjectRefusesRunUpdateAndWorkingCopyWrites) {
    Workspace w;
    engine::testing::IdleEngineSteps idle;
    openProject(w, "quartz.rec");
    const fs::path project = w.data / "quartz.rec", workingCopy = w.data / "%quartz.par";
    WriteText(workingCopy, "TITL      edited\nSCAL      1.0\n");
    const std::string projectText = ReadText(project), workingText = ReadText(workingCopy);
    ASSERT_TRUE(fs::remove(project.string() + ".lock"));
    const int lock = ::open((project.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const std::string box = "Error: The project " + project.string() + " is open or being run in another program";

    struct Case {
        const char* command;
        std::function<void()> run;
        const char* logLine;   // the command's own last line, "" for none
    } cases[] = {
        {"Run", [] { RunProject(); }, "Refinement interupted"},
        {"Update", [] { UpdateProject(); }, "Error updating project"},
        {"Update and run", [] { UpdateAndRun(); }, "Error updating project"},
        {"working copy", [&] { EXPECT_FALSE(WriteRecordBatch(workingCopy.string(), {Rec("TITL", "x")})); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        w.kit->boxes.clear();
        const size_t logLines = w.Log().size();
        c.run();
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{box});
        if (*c.logLine) EXPECT_EQ(w.Log().back(), c.logLine);
        else EXPECT_EQ(w.Log().size(), logLines);
        EXPECT_EQ(ReadText(project), projectText);
        EXPECT_EQ(ReadText(workingCopy), workingText);
        EXPECT_FALSE(fs::exists(w.data / "%quartz.out"));
    }
    ::close(lock);
    w.kit->boxes.clear();
    UpdateProject();
    EXPECT_EQ(w.Log().back(), "Project updated");
    EXPECT_TRUE(w.kit->boxes.empty());
}

// A file of the user's at the default name of the summary is not read as the
// run's summary ("%p.sum holds no pattern summary"), and the next run
// replaces it: the default name is the program's own. The plot then shows
// the run's pattern.
TEST(RunProject, AFileAtTheSummarysDefaultNameIsReplacedByTheNextRun) {
    ProjectScene scene(ExampleLines());
    if (!fs::exists(scene.dir / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const fs::path summary = scene.dir / "%p.sum";
    WriteText(summary, "the user's notes\n");
    plotState().reloadPlotData = 1;
    PlotFullPattern();
    EXPECT_EQ(scene.Log().back(), "%p.sum holds no pattern summary");
    EXPECT_EQ(plotState().loadedPointCount, 0);
    const size_t logged = scene.Log().size();
    RunProject();
    EXPECT_TRUE(IsPatternSummaryText(ReadText(summary)));
    for (size_t i = logged; i < scene.Log().size(); ++i)
        EXPECT_EQ(scene.Log()[i].find("holds no"), std::string::npos) << scene.Log()[i];
    EXPECT_EQ(plotState().loadedPointCount, 4001);
}

// An output that cannot be written whole (no file may pass half the size of
// the pattern summary, as on a nearly full disk) ends the run as failed with
// "Error writing ..." in the log: the previous summary stays byte for byte,
// nothing reaches the working copy, and the plot is not reloaded.
TEST(RunProject, OutputThatCannotBeWrittenFailsTheRun) {
    ProjectScene scene(ExampleLines());
    if (!fs::exists(scene.dir / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    ASSERT_EQ(engine::RunEngine(0, scene.Project().string()), 0);
    scene.Update();   // the refined project, so the next run's result differs
    const fs::path summary = scene.dir / "%p.sum";
    const std::string previousSummary = ReadText(summary), workingCopy = ReadText(scene.WorkingCopy());
    const uintmax_t limit = fs::file_size(summary) / 2;
    for (const char* other : {"%p.out", "%p.fou", "%p.par"})
        ASSERT_LT(fs::file_size(scene.dir / other) + 4096, limit) << other;   // only the summary is too big

    const int result = RunWithFileSizeLimit(limit, [&] {
        plotState().reloadPlotData = 0;
        RunProject();
        const std::vector<std::string>& log = scene.Log();
        if (log.empty() || log.back() != "Refinement interupted") return 1;
        const std::string line = "Error writing " + summary.string() + ": File too large";
        if (std::find(log.begin(), log.end(), line) == log.end()) return 2;
        return plotState().reloadPlotData == 0 ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadText(summary), previousSummary);
    EXPECT_EQ(ReadText(scene.WorkingCopy()), workingCopy);
    for (const auto& e : fs::directory_iterator(scene.dir))
        EXPECT_EQ(e.path().filename().string().find(".korvane-"), std::string::npos) << e.path();
}

// RELX's cycle count 20 -> 5 typed into example.rec in a text editor while
// it is open, as users type records by hand: Run asks nothing (nothing is
// pending) and refines 5 cycles, and Update then puts the refined project,
// count 5 and all, into the project file without a question.
TEST(RunProject, ACountTypedIntoTheProjectFileIsRunAndKeptByUpdate) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    Workspace w;
    const fs::path project = w.data / "example.rec";
    fs::create_directories(w.data / "data");
    fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, w.data / EXAMPLE_PATTERN);
    fs::copy_file(EXAMPLES / "example.rec", project);
    w.kit->fileAnswers = {project.string()};
    OpenProject(0);
    std::string text = ReadText(project);
    const size_t relx = text.find("RELX         20");
    ASSERT_NE(relx, std::string::npos);
    text.replace(relx, 15, "RELX          5");
    WriteText(project, text);

    int quit = 0;
    DispatchMenuCommand(40041, quit);   // Run
    EXPECT_TRUE(w.kit->boxes.empty()) << ::testing::PrintToString(w.Boxes());
    std::vector<std::string> cycles;
    for (const std::string& line : w.Log())
        if (line.rfind(" CYCLE NUMBER =", 0) == 0) cycles.push_back(line);
    ASSERT_EQ(cycles.size(), 5u);
    EXPECT_EQ(cycles.back(), " CYCLE NUMBER =  5");

    DispatchMenuCommand(40030, quit);   // Update
    EXPECT_TRUE(w.kit->boxes.empty()) << ::testing::PrintToString(w.Boxes());
    EXPECT_EQ(w.Log().back(), "Project updated");
    const std::string updated = ReadText(project);
    EXPECT_NE(updated.find("\nRELX          5 "), std::string::npos);
    EXPECT_NE(updated.find("\nRVAL"), std::string::npos);   // the run's result
}
