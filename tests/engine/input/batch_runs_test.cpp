// Batch runs through RunEngine: project lists, record-patch files and lists
// with patches over three small projects, the update question, the copies of
// results, the patch blocks, recent-file slot 4 and the reopening hook.
#include "engine/input/batch_runs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/base/file_slots.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "engine/input/run_driver.hpp"
#include "run_support.hpp"

namespace korvane::engine::testing {
namespace {

constexpr int REFINEMENT = 0, CALCULATION = 2;   // JOBT item 1

// A project that the input step reads through (its later stages are stand-ins).
std::string Project(int jobCode, const std::string& scale = "1.0") {
    return Rec("JOBT", "    " + std::to_string(jobCode) + "    1    1    0    0    0    1    1") +
           Rec("ELAM", "1.5406") + Rec("RLIM", "8 0 0 0 0 0 0 0") +
           Rec("RELX", "   10  0.1  1.0  1.0  1.0  1.0     10.0      0.02     100.0") +
           Rec("SCAL", scale) + "END\n";
}

// A scene whose engine steps pass, the final output leaving "RVAL      run n"
// in the temporary parameter file, and whose reopening hook records its slot.
class BatchScene : public RunScene {
public:
    BatchScene() : saved_(engineSteps()) {
        auto pass = [](int&) {};
        engineSteps() = {pass, pass, [this](int&) {
                             WriteSlotLine(engineFiles().parameterFileSlot,
                                           "RVAL      run " + std::to_string(++runs_));
                         }};
        reopenProjectHook() = [this](int slot) { reopened_.push_back(slot); };
        recentFiles().recentPath = {"one", "two", "three", "four"};
    }
    ~BatchScene() {
        engineSteps() = saved_;
        reopenProjectHook() = nullptr;
    }
    int Run(const std::string& batchName, const std::string& text) {
        Write(batchName, text);
        return RunEngine(0, path(batchName));
    }
    bool Holds(const std::string& file, const std::string& text) const {
        return Read(file).find(text) != std::string::npos;
    }
    std::vector<std::string> Questions() const {
        std::vector<std::string> asked;
        for (const auto& box : const_cast<BatchScene*>(this)->kit().boxes)
            asked.push_back(box.title + "/" + box.text);
        return asked;
    }
    const std::vector<int>& Reopened() const { return reopened_; }

private:
    EngineSteps saved_;
    int runs_ = 0;
    std::vector<int> reopened_;
};

std::vector<std::string> Updated(const std::vector<std::string>& log) {
    std::vector<std::string> lines;
    for (const auto& line : log)
        if (line.find("updat") != std::string::npos || line.find("Error") != std::string::npos)
            lines.push_back(line);
    return lines;
}

TEST(BatchRuns, ProjectListUpdatesTheRefinementsOnYes) {
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        BatchScene scene;
        scene.Write("a.rec", Project(REFINEMENT));
        scene.Write("b.rec", Project(CALCULATION));
        scene.Write("c.rec", Project(REFINEMENT));
        scene.Write("%b.par", "stale result of an earlier refinement\n");
        scene.kit().boxAnswers.push_back(answer);
        ASSERT_EQ(scene.Run("list.mlt", "a\nb.rec\nc\n"), 0);
        EXPECT_EQ(scene.Questions(), std::vector<std::string>{"Update/" + std::string(kUpdateQuestion)});
        EXPECT_TRUE(scene.Holds("%a.par", "RVAL      run 1"));
        EXPECT_TRUE(scene.Holds("%c.par", "RVAL      run 3"));
        EXPECT_EQ(scene.Read("b.rec"), Project(CALCULATION));   // a calculation updates nothing
        if (answer == 1) {
            EXPECT_EQ(scene.Read("a.rec"), scene.Read("%a.par"));
            EXPECT_EQ(scene.Read("c.rec"), scene.Read("%c.par"));
            EXPECT_EQ(Updated(scene.LogLines()), (std::vector<std::string>{"a.rec updated", "c.rec updated"}));
            const std::vector<std::string> log = scene.LogLines();
            EXPECT_EQ(std::count(log.begin(), log.end(),
                                 "b.rec is left as it was: its run was a calculation, which gives no result"),
                      1);
            EXPECT_EQ(recentFiles().recentPath[3], scene.path("c.rec"));
            EXPECT_EQ(scene.Reopened(), std::vector<int>{4});
        } else {
            EXPECT_EQ(scene.Read("a.rec"), Project(REFINEMENT));
            EXPECT_EQ(scene.Read("c.rec"), Project(REFINEMENT));
            EXPECT_TRUE(Updated(scene.LogLines()).empty());
            EXPECT_EQ(recentFiles().recentPath[3], "four");
            EXPECT_TRUE(scene.Reopened().empty());
        }
    }
}

TEST(BatchRuns, ProjectListEndsAtItsFirstBlankLine) {
    BatchScene scene;
    for (const char* name : {"a.rec", "b.rec", "c.rec"}) scene.Write(name, Project(REFINEMENT));
    scene.kit().boxAnswers.push_back(0);
    ASSERT_EQ(scene.Run("list.mlt", "a\nb.rec\n\nc\n"), 0);
    EXPECT_TRUE(scene.Exists("%b.par"));
    EXPECT_FALSE(scene.Exists("%c.par"));

    BatchScene empty;
    empty.Write("a.rec", Project(REFINEMENT));
    empty.kit().boxAnswers.push_back(1);
    ASSERT_EQ(empty.Run("list.mlt", "\na\n"), 0);   // no project, still the question
    EXPECT_FALSE(empty.Exists("%a.par"));
    EXPECT_EQ(empty.Questions().size(), 1u);
    EXPECT_TRUE(empty.Reopened().empty());
}

TEST(BatchRuns, ListWithPatchesWritesEachBlockBeforeItsRun) {
    BatchScene scene;
    for (const char* name : {"a.rec", "b.rec"}) scene.Write(name, Project(REFINEMENT));
    scene.Write("c.rec", Rec("PTIT", "old title") + Project(REFINEMENT));
    scene.kit().boxAnswers.push_back(1);
    const std::string batch =
        "a\n" + Rec("SCAL", "2.5") +                       // replaces the scale
        "\nb\n\n" +                                         // no block: runs unchanged
        "c\n" + Rec("CELL", "5.0 5.0 5.0") + Rec("PTIT", "");   // c has no CELL: not applied
    ASSERT_EQ(scene.Run("patch.edt", batch), 0);
    EXPECT_TRUE(scene.Holds("%a.par", "SCAL      2.5"));
    EXPECT_FALSE(scene.Holds("%a.par", "SCAL      1.0"));
    EXPECT_TRUE(scene.Holds("%b.par", "SCAL      1.0"));
    EXPECT_TRUE(scene.Holds("%c.par", "PTIT      old title"));
    EXPECT_FALSE(scene.Holds("%c.par", "CELL"));
    const std::vector<std::string> log = scene.LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "Patch not applied: no CELL record in c.rec"), log.end());
    EXPECT_EQ(Updated(scene.LogLines()),
              (std::vector<std::string>{"a.rec updated", "b.rec updated", "c.rec updated"}));
    EXPECT_EQ(recentFiles().recentPath[3], scene.path("c.rec"));
    EXPECT_EQ(scene.Reopened(), std::vector<int>{4});
}

// Two different projects of a list whose runs would put their results into
// one working copy (a PWPR they share, in their files or from their patch
// blocks) refuse the batch with a box before anything runs; a block without
// a place in its project names nothing, and a project listed twice is one.
TEST(BatchRuns, EntriesSharingOneWorkingCopyAreRefusedBeforeAnyRun) {
    const std::string same = Rec("PWPR", "same.par"), scale = Rec("SCAL", "2.0");
    struct Case {
        const char* what;
        const char* batch;
        std::string text, a, b;   // the batch file and the two projects' first records
        bool refused;
    } cases[] = {
        {"a list of two projects with one PWPR", "both.mlt", "a\nb.rec\n", same, same, true},
        {"a list naming one project twice", "twice.mlt", "a\na.rec\n", same, same, false},
        {"blocks giving both one PWPR", "both.edt", "a\n" + scale + same + "\nb\n" + scale + same, "", "", true},
        {"a block giving one its own PWPR", "own.edt", "a\n\nb\n" + scale + Rec("PWPR", "b.par"), same, same,
         false},
        {"blocks without a place", "none.edt", "a\n" + Rec("CELL", "5 5 5") + same + "\nb\n" + Rec("CELL", "5 5 5") + same,
         "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchScene scene;
        scene.Write("a.rec", c.a + Project(REFINEMENT));
        scene.Write("b.rec", c.b + Project(REFINEMENT));
        EXPECT_EQ(scene.Run(c.batch, c.text), c.refused ? 1 : 0);
        if (!c.refused) continue;
        EXPECT_EQ(scene.Questions(),
                  std::vector<std::string>{"Error/The batch file " + scene.path(c.batch) +
                                           " lists a.rec and b.rec, whose runs would both put their results into " +
                                           std::filesystem::weakly_canonical(scene.path("same.par")).string() +
                                           "; nothing is run"});
        EXPECT_FALSE(scene.Exists("same.par"));
        EXPECT_FALSE(scene.Holds("a.rec", "SCAL      2.0"));   // nothing patched
    }
}

// A project of a list whose file name holds a tab is refused, naming the
// record, before anything runs.
TEST(BatchRuns, AnEntrysNameHoldingATabIsRefusedBeforeAnyRun) {
    for (const char* key : {"PWDT", "PWUT"}) {
        SCOPED_TRACE(key);
        BatchScene scene;
        scene.Write("a.rec", Project(REFINEMENT));
        scene.Write("b.rec", Rec(key, "scan.xy\t") + Project(REFINEMENT));
        EXPECT_EQ(scene.Run("list.mlt", "a\nb\n"), 1);
        EXPECT_EQ(scene.Questions(), std::vector<std::string>{"Error/Error reading " + std::string(key) + " record"});
        EXPECT_FALSE(scene.Exists("%a.par"));
        EXPECT_FALSE(scene.Holds("a.rec", "RVAL"));
    }
}

TEST(BatchRuns, PatchBlocksHoldAtMostOneHundredLines) {
    BatchScene scene;
    scene.Write("a.rec", Rec("EXRG", "0.0 0.5") + Project(REFINEMENT));
    scene.Write("b.rec", Project(REFINEMENT));
    std::string block;
    for (int k = 1; k <= MAX_PATCH_LINES; ++k) block += Rec("EXRG", std::to_string(k) + ".0 " + std::to_string(k) + ".5");
    scene.kit().boxAnswers.push_back(0);
    ASSERT_EQ(scene.Run("patch.edt", "a\n" + block + "b\n"), 0);   // b is the 101st line
    EXPECT_TRUE(scene.Holds("a.rec", "EXRG      100.0 100.5"));
    EXPECT_TRUE(scene.Exists("%b.par"));
}

// A line in record form after a full block of 100 is a 101st patch line, not
// a project name: the batch is refused before anything runs, with a box
// naming the block and the limit, and no file is created or patched.
TEST(BatchRuns, PatchBlockOfMoreThanOneHundredLinesIsRefused) {
    std::string block;
    for (int k = 1; k <= MAX_PATCH_LINES; ++k) block += Rec("EXRG", std::to_string(k) + ".0 " + std::to_string(k) + ".5");
    struct Case {
        const char* batch;
        std::string text;
        const char* blockOf;
        const char* next;
    } cases[] = {
        {"patch.exp", "a\n" + block + Rec("LIMP", "19 1.0"), "a.rec", "LIMP      19 1.0"},
        {"patch.edt", "a\n" + block + Rec("LIMP", "19 1.0") + "b\n", "a.rec", "LIMP      19 1.0"},
        {"later.edt", "a\n" + Rec("SCAL", "2.0") + "\nb\n" + block + "LIMP,19 1.0\n", "b.rec", "LIMP,19 1.0"},
        {"later.exp", "a\n" + Rec("SCAL", "2.0") + "\nb\n" + block + "XYZ       O1    2 0.5 0.5 0.5 1.0 1.0\n",
         "b.rec", "XYZ       O1    2 0.5 0.5 0.5 1.0 1.0"},
    };
    for (const Case& c : cases) {
        BatchScene scene;
        scene.Write("a.rec", Rec("EXRG", "0.0 0.5") + Project(REFINEMENT));
        scene.Write("b.rec", Rec("EXRG", "0.0 0.5") + Project(REFINEMENT));
        scene.Write(c.batch, c.text);
        const std::vector<std::string> before = scene.Entries();
        const std::string a = scene.Read("a.rec"), b = scene.Read("b.rec");
        EXPECT_EQ(RunEngine(0, scene.path(c.batch)), 1) << c.batch;
        EXPECT_EQ(scene.Questions(),
                  std::vector<std::string>{"Error/The patch block of " + std::string(c.blockOf) + " in the batch file " +
                                           scene.path(c.batch) + " holds more than 100 record lines (\"" + c.next +
                                           "\" follows the 100th); a block holds at most 100: nothing is run"})
            << c.batch;
        EXPECT_EQ(scene.Entries(), before) << c.batch;   // no project made of the line, no result
        EXPECT_EQ(scene.Read("a.rec"), a) << c.batch;
        EXPECT_EQ(scene.Read("b.rec"), b) << c.batch;
    }
}

TEST(BatchRuns, RecordPatchFileChainsItsProjects) {
    BatchScene scene;
    scene.Write("a.rec", Project(REFINEMENT));
    scene.Write("%c.par", "stale result of an earlier refinement\n");
    // b and c start as copies of the result before them; c's block makes it
    // a calculation, whose project file keeps its patch.
    const std::string batch = "a\n" + Rec("SCAL", "2.0") + "\nb\n" + Rec("SCAL", "3.0") + "\nc\n" +
                              Rec("JOBT", "    2    1    1    0    0    0    1    1");
    ASSERT_EQ(scene.Run("chain.exp", batch), 0);
    EXPECT_TRUE(scene.Questions().empty());   // no question for a record-patch file
    EXPECT_TRUE(scene.Holds("a.rec", "SCAL      2.0"));
    EXPECT_TRUE(scene.Holds("a.rec", "RVAL      run 1"));
    EXPECT_TRUE(scene.Holds("b.rec", "SCAL      3.0"));
    EXPECT_TRUE(scene.Holds("b.rec", "RVAL      run 2"));
    EXPECT_TRUE(scene.Holds("c.rec", "SCAL      3.0"));   // b's result, patched
    EXPECT_TRUE(scene.Holds("c.rec", "JOBT          2"));
    EXPECT_FALSE(scene.Holds("c.rec", "stale"));
    EXPECT_EQ(Updated(scene.LogLines()), (std::vector<std::string>{"a.rec updated", "b.rec updated"}));
    EXPECT_EQ(recentFiles().recentPath[3], scene.path("b.rec"));
    EXPECT_EQ(scene.Reopened(), std::vector<int>{4});
}

TEST(BatchRuns, RecordPatchFileOfOneCalculationUpdatesNothing) {
    BatchScene scene;
    scene.Write("a.rec", Project(CALCULATION));
    scene.Write("%a.par", "stale result of an earlier refinement\n");
    ASSERT_EQ(scene.Run("one.exp", "a.rec\n" + Rec("SCAL", "4.0")), 0);
    EXPECT_TRUE(scene.Holds("a.rec", "SCAL      4.0"));   // the patch is not lost
    EXPECT_TRUE(scene.Holds("%a.par", "stale"));
    EXPECT_TRUE(Updated(scene.LogLines()).empty());
    EXPECT_TRUE(scene.Reopened().empty());
}

// A calculation leaves no result to carry on: the next project of the chain
// starts as a copy of the calculation's project file, patch included.
TEST(BatchRuns, RecordPatchFileGoesOnAfterACalculation) {
    BatchScene scene;
    scene.Write("a.rec", Project(CALCULATION));
    scene.Write("%a.par", "stale result of an earlier refinement\n");
    const std::string batch = "a\n" + Rec("SCAL", "4.0") + "\nd\n" +
                              Rec("JOBT", "    0    1    1    0    0    0    1    1");
    ASSERT_EQ(scene.Run("chain.exp", batch), 0);
    EXPECT_TRUE(scene.Holds("a.rec", "SCAL      4.0"));
    EXPECT_FALSE(scene.Holds("a.rec", "stale"));
    EXPECT_FALSE(scene.Holds("a.rec", "RVAL"));   // nothing copied over the calculation
    EXPECT_TRUE(scene.Holds("d.rec", "SCAL      4.0"));
    EXPECT_TRUE(scene.Holds("d.rec", "JOBT          0"));
    EXPECT_TRUE(scene.Holds("d.rec", "RVAL      run 2"));
    EXPECT_EQ(Updated(scene.LogLines()), std::vector<std::string>{"d.rec updated"});
    EXPECT_TRUE(scene.Questions().empty());
    EXPECT_EQ(scene.Reopened(), std::vector<int>{4});
}

// Blocks whose first key the project lacks change none of its lines, not
// even those of their other keys.
TEST(BatchRuns, BlocksWithoutAPlaceLeaveTheProjectAsItWas) {
    BatchScene scene;
    std::string project = Project(REFINEMENT);
    project.replace(project.find("    1    1    0"), 15, "    1    2    0");   // two phases, two CELL records
    const std::string text = Rec("CELL", "5") + Rec("CSCA", "11") + Rec("CELL", "6") + Rec("CSCA", "21") + project;
    scene.Write("p.rec", text);
    scene.kit().boxAnswers.push_back(0);
    const std::string batch = "p\n" + Rec("DAMP", "2.0") + Rec("CELL", "7 7 7") + "\np\n" + Rec("DAMP", "") +
                              Rec("CSCA", "");
    ASSERT_EQ(scene.Run("patch.edt", batch), 0);
    EXPECT_EQ(scene.Read("p.rec"), text);
    const std::vector<std::string> log = scene.LogLines();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Patch not applied: no DAMP record in p.rec"), 2);
    EXPECT_TRUE(scene.Holds("%p.par", "CSCA      21"));   // the runs saw every record
}

// A batch file saved by an editor that puts a byte-order mark before UTF-8
// text (Windows Notepad, with CR LF line ends or not): the mark is no part
// of the first entry's name, which runs with its patch block, as the entries
// after it do. The project files are marked too, their first record a TITL.
TEST(BatchRuns, ABatchFileSavedWithAByteOrderMarkRunsItsFirstEntry) {
    const std::string mark = "\xEF\xBB\xBF";
    for (const std::string end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : "CRLF");
        const struct {
            const char* name;
            std::string text;
            const char* patched;   // the result of a, patched
        } batches[] = {
            {"list.mlt", mark + "a" + end + "b.rec" + end, "%a.par"},
            {"patch.edt", mark + "a" + end + Rec("SCAL", "2.5") + end + "b" + end, "%a.par"},
            {"chain.exp", mark + "a" + end + Rec("SCAL", "2.5") + end + "b" + end, "a.rec"},
        };
        for (const auto& batch : batches) {
            SCOPED_TRACE(batch.name);
            BatchScene scene;
            for (const char* name : {"a.rec", "b.rec"}) scene.Write(name, mark + Rec("TITL", name) + Project(REFINEMENT));
            scene.kit().boxAnswers.push_back(0);   // a list's update: No
            ASSERT_EQ(scene.Run(batch.name, batch.text), 0);
            const std::vector<std::string> log = scene.LogLines();
            EXPECT_NE(std::find(log.begin(), log.end(), "Running a.rec (1 of 2)"), log.end());
            EXPECT_TRUE(scene.Holds("%a.par", "RVAL      run 1"));
            EXPECT_TRUE(scene.Holds("%b.par", "RVAL      run 2"));
            if (std::string(batch.name) != "list.mlt") {
                EXPECT_TRUE(scene.Holds(batch.patched, "SCAL      2.5"));
            }
        }
    }
}

TEST(BatchRuns, FailureInTheSecondProjectEndsTheBatch) {
    // The second project loses its JOBT record, so its input step fails.
    const std::string deleteJob = Rec("JOBT", "");
    struct Case { const char* batchName; std::string text; } cases[] = {
        {"list.mlt", "a\nb\nc\n"},
        {"patch.edt", "a\n\nb\n" + deleteJob + "\nc\n"},
        {"chain.exp", "a\n\nb\n" + deleteJob + "\nc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batchName);
        BatchScene scene;
        scene.Write("a.rec", Project(REFINEMENT));
        scene.Write("b.rec", std::string(c.batchName) == "list.mlt" ? Rec("SCAL", "1.0") + "END\n"
                                                                     : Project(REFINEMENT));
        scene.Write("c.rec", Project(REFINEMENT));
        EXPECT_EQ(scene.Run(c.batchName, c.text), 1);
        EXPECT_TRUE(scene.Holds("%a.par", "RVAL      run 1"));
        EXPECT_FALSE(scene.Exists("%c.par"));
        EXPECT_TRUE(scene.Questions().empty());
        EXPECT_TRUE(scene.Reopened().empty());
        EXPECT_FALSE(IsSlotOpen(95));   // the batch file is closed
    }
}

// Three versions of one project in a batch, of no cycle, good and failing:
// the log names each entry as it starts, each project file an update leaves
// as it was with why, and at the failure the entry that ended the batch and
// the projects that received no result. A list is updated only at its end,
// so none was; a chain updated the good version.
TEST(BatchRuns, TheLogNamesEachEntryAndTheProjectsNotUpdated) {
    const std::string noCycle = Rec("RELX", "    0  0.1  1.0  1.0  1.0  1.0     10.0      0.02     100.0");
    const std::string noJob = Rec("JOBT", "");
    const std::string ended = "The batch ended at x.v3.rec (3 of 3); not updated: ";
    const std::string left = "x.rec is left as it was: no cycle was run (cycle count 0)";
    struct Case {
        const char* batchName;
        std::string text;
        std::vector<std::string> lines;   // the batch's own log lines, in order
    } cases[] = {
        {"versions.mlt", "x\nx.v2.rec\nx.v3.rec\n",
         {"Running x.rec (1 of 3)", "Running x.v2.rec (2 of 3)", "Running x.v3.rec (3 of 3)",
          ended + "x.rec, x.v2.rec, x.v3.rec"}},
        {"versions.edt", "x\n" + noCycle + "\nx.v2.rec\n\nx.v3.rec\n" + noJob,
         {"Running x.rec (1 of 3)", "Running x.v2.rec (2 of 3)", "Running x.v3.rec (3 of 3)",
          ended + "x.rec, x.v2.rec, x.v3.rec"}},
        {"versions.exp", "x\n" + noCycle + "\nx.v2.rec\n" + Rec("RELX", "   10") + "\nx.v3.rec\n" + noJob,
         {"Running x.rec (1 of 3)", left, "Running x.v2.rec (2 of 3)", "x.v2.rec updated",
          "Running x.v3.rec (3 of 3)", ended + "x.rec, x.v3.rec"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batchName);
        BatchScene scene;
        const std::string project = Project(REFINEMENT);
        const bool list = std::string(c.batchName) == "versions.mlt";
        scene.Write("x.rec", list ? project.substr(0, project.find("RELX")) + noCycle + project.substr(project.find("SCAL"))
                                  : project);
        scene.Write("x.v2.rec", project);
        scene.Write("x.v3.rec", list ? Rec("SCAL", "1.0") + "END\n" : project);
        EXPECT_EQ(scene.Run(c.batchName, c.text), 1);
        std::vector<std::string> lines;
        for (const std::string& line : scene.LogLines())
            if (line.rfind("Running ", 0) == 0 || line.find(" updated") != std::string::npos ||
                line.find(" is left as it was: ") != std::string::npos || line.rfind("The batch ended", 0) == 0)
                lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(scene.Questions().empty());
    }
}

// A project edited outside the program after its run began is not replaced
// by that run's result unless a second question, naming it, is answered
// Yes: edited while the update question is shown (a list, a list with
// patches) or while its run goes on (every kind). The others are updated;
// the batch's own patches and a project listed twice are no outside edit. A
// record-patch chain, which asks nothing, keeps the edited project and ends
// there as a failed batch.
TEST(BatchRuns, AProjectEditedSinceItsRunIsReplacedOnlyAfterASecondYes) {
    const std::string edited = Rec("TITL", "typed in another editor") + Project(REFINEMENT);
    const std::string kept = "b.rec is left as it was: changed outside the program since its run";
    const std::string second = "Update/This project file has been changed outside the program since its run:\nb.rec"
                               "\nYes: replace it with the run's result too, and lose those changes.\nNo: leave it "
                               "as it is and update the others.";
    enum class When { Never, AtTheQuestion, DuringItsRun };
    struct Case {
        const char* what;
        const char* batchName;
        std::string text;
        When when;
        std::vector<int> answers;
        std::vector<std::string> updated;   // the batch's "updated" and "left as it was" lines
        bool secondQuestion;
        int result;
    } cases[] = {
        {"list, at the question, No", "l.mlt", "a\nb\n", When::AtTheQuestion, {1, 0},
         {"a.rec updated", kept}, true, 0},
        {"list, at the question, the default", "l.mlt", "a\nb\n", When::AtTheQuestion, {1},
         {"a.rec updated", kept}, true, 0},
        {"list, at the question, Yes", "l.mlt", "a\nb\n", When::AtTheQuestion, {1, 1},
         {"a.rec updated", "b.rec updated"}, true, 0},
        {"list, during its run", "l.mlt", "b\na\n", When::DuringItsRun, {1, 0}, {kept, "a.rec updated"}, true, 0},
        {"list, No to the first question", "l.mlt", "a\nb\n", When::AtTheQuestion, {0}, {}, false, 0},
        {"list, b listed twice, edited", "l.mlt", "b\na\nb\n", When::AtTheQuestion, {1, 0},
         {"a.rec updated", kept}, true, 0},
        {"list, b listed twice, not edited", "l.mlt", "b\na\nb\n", When::Never, {1},
         {"a.rec updated", "b.rec updated"}, false, 0},
        {"patched list, its own patch only", "l.edt", "a\n" + Rec("SCAL", "2.0") + "\nb\n" + Rec("SCAL", "3.0"),
         When::Never, {1}, {"a.rec updated", "b.rec updated"}, false, 0},
        {"patched list, at the question", "l.edt", "a\n" + Rec("SCAL", "2.0") + "\nb\n" + Rec("SCAL", "3.0"),
         When::AtTheQuestion, {1, 0}, {"a.rec updated", kept}, true, 0},
        {"chain, during its run", "l.exp", "a\n" + Rec("SCAL", "2.0") + "\nb\n" + Rec("SCAL", "3.0") + "\nc\n",
         When::DuringItsRun, {}, {"a.rec updated", kept}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchScene scene;
        for (const char* name : {"a.rec", "b.rec", "c.rec"}) scene.Write(name, Project(REFINEMENT));
        for (int answer : c.answers) scene.kit().boxAnswers.push_back(answer);
        if (c.when == When::AtTheQuestion)
            scene.kit().whileBoxShown = [&](const kit::RecordedBox& box) {
                if (box.text == kUpdateQuestion) scene.Write("b.rec", edited);
            };
        if (c.when == When::DuringItsRun) {
            const EngineSteps steps = engineSteps();
            engineSteps().assignReflections = [&scene, &edited, steps](int& error) {
                if (TrimRight(engineFiles().projectFileName).ends_with("b.rec")) scene.Write("b.rec", edited);
                steps.assignReflections(error);
            };
        }
        EXPECT_EQ(scene.Run(c.batchName, c.text), c.result);
        std::vector<std::string> lines;
        for (const std::string& line : scene.LogLines())
            if (line.ends_with(" updated") || line.find(" is left as it was: ") != std::string::npos)
                lines.push_back(line);
        EXPECT_EQ(lines, c.updated);
        const std::vector<std::string> asked = scene.Questions();
        EXPECT_EQ(std::count(asked.begin(), asked.end(), second), c.secondQuestion ? 1 : 0);
        const bool replaced = std::find(c.updated.begin(), c.updated.end(), "b.rec updated") != c.updated.end();
        if (c.when != When::Never) {
            EXPECT_EQ(scene.Read("b.rec") == edited, !replaced);
        }
        if (std::string(c.batchName) == "l.exp") {   // the chain ends at b: c is neither run nor reopened
            EXPECT_FALSE(scene.Exists("%c.par"));
            EXPECT_TRUE(scene.Reopened().empty());
            EXPECT_EQ(scene.LogLines().back(), "The batch ended at b.rec (2 of 3); not updated: b.rec, c.rec");
        }
    }
    // A project edited while the second question is shown is named by a
    // third one, before anything is updated.
    BatchScene scene;
    for (const char* name : {"a.rec", "b.rec"}) scene.Write(name, Project(REFINEMENT));
    scene.kit().boxAnswers = {1, 1, 0};
    scene.kit().whileBoxShown = [&](const kit::RecordedBox& box) {
        if (box.text == kUpdateQuestion) scene.Write("b.rec", edited);
        if (box.text == second.substr(std::string("Update/").size())) scene.Write("a.rec", edited);
    };
    EXPECT_EQ(scene.Run("l.mlt", "a\nb\n"), 0);
    const std::vector<std::string> asked = scene.Questions();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1], second);
    EXPECT_NE(asked[2].find("changed outside the program since its run:\na.rec\n"), std::string::npos) << asked[2];
    EXPECT_EQ(scene.Read("a.rec"), edited);       // kept by the third answer
    EXPECT_NE(scene.Read("b.rec"), edited);       // replaced by the second
    const std::vector<std::string> log = scene.LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "a.rec is left as it was: changed outside the program since its run"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "b.rec updated"), log.end());
}

// A project file the list names under several names (a link to it, another
// spelling of its path, the same name twice) is judged and updated once, by
// its last refined run: that result goes to the entry naming the file
// itself, a link entry beside it stays a link, and a change made outside the
// program since that run (the batch's own patches are none) is named by the
// second question. One line says what became of each file. Where only a link
// names it, the link is replaced at its name, and nothing outside the
// folder is written through it.
TEST(BatchRuns, AProjectFileListedUnderSeveralNamesIsUpdatedOnceByItsLastRefinedRun) {
    namespace fs = std::filesystem;
    const std::string kept = "b.rec is left as it was: changed outside the program since its run";
    const std::string noCycle = Rec("RELX", "    0  0.1  1.0  1.0  1.0  1.0     10.0      0.02     100.0");
    const std::string asCalculation = Rec("TITL", "made a calculation outside") + Project(CALCULATION);
    const std::string project = Project(REFINEMENT);
    const std::string withoutCycles = Rec("TITL", "its cycles taken out outside") +
                                      project.substr(0, project.find("RELX")) + noCycle +
                                      project.substr(project.find("SCAL"));
    const std::string second = "Update/This project file has been changed outside the program since its run:\n";
    struct Case {
        const char* what;
        const char* batchName;
        std::string text;
        std::vector<std::pair<std::string, std::string>> links;   // name, what it leads to
        const char* during;      // the project whose run the edit is made in ("": none)
        std::string edited;      // the edit's file
        std::string edit;        // its text
        std::vector<int> answers;
        const char* questioned;  // the project the second question names ("": none)
        std::vector<std::string> lines;   // the batch's update lines; none: not looked at
        std::string file;        // the project file looked at afterwards
        std::string holds;       // a line it holds then
        bool editKept;           // and the edit's title
    } cases[] = {
        {"c.rec and a link to it, edited while b runs", "l.mlt", "c.rec\nb.rec\ne.rec\n", {{"e.rec", "c.rec"}},
         "b.rec", "c.rec", Rec("TITL", "saved in another editor") + Project(REFINEMENT), {1}, "",
         {"b.rec updated", "c.rec updated"}, "c.rec", "RVAL      run 3", true},
        {"b twice, made a calculation outside between its runs, No", "l.mlt", "b\na\nb\n", {}, "a.rec", "b.rec",
         asCalculation, {1, 0}, "b.rec", {"a.rec updated", kept}, "b.rec", "JOBT          2", true},
        {"b twice, made a calculation outside between its runs, Yes", "l.mlt", "b\na\nb\n", {}, "a.rec", "b.rec",
         asCalculation, {1, 1}, "b.rec", {"a.rec updated", "b.rec updated"}, "b.rec", "RVAL      run 1", false},
        {"b twice, its cycles taken out between its runs", "l.mlt", "b\na\nb\n", {}, "a.rec", "b.rec",
         withoutCycles, {1, 0}, "b.rec", {"a.rec updated", kept}, "b.rec", "RELX          0", true},
        {"b twice in a list with patches, its own block makes the second run a calculation", "l.edt",
         "b\n\na\n\nb\n" + Rec("JOBT", "    2    1    1    0    0    0    1    1"), {}, "", "", "", {1}, "",
         {"a.rec updated", "b.rec updated"}, "b.rec", "RVAL      run 1", false},
        // As before: the edit kept, the last run's result in place.
        {"c.rec and ./c.rec, edited while b runs", "l.mlt", "c.rec\nb.rec\n./c.rec\n", {}, "b.rec", "c.rec",
         Rec("TITL", "saved in another editor") + Project(REFINEMENT), {1}, "", {}, "c.rec", "RVAL      run 3", true},
        {"c.rec and sub/../c.rec, edited while b runs", "l.mlt", "c.rec\nb.rec\nsub/../c.rec\n", {}, "b.rec",
         "c.rec", Rec("TITL", "saved in another editor") + Project(REFINEMENT), {1}, "", {}, "c.rec",
         "RVAL      run 3", true},
        {"the list with patches whose own block makes the second run a calculation", "l.edt",
         "b\n\na\n\nb\n" + Rec("JOBT", "    2    1    1    0    0    0    1    1"), {}, "", "", "", {1}, "", {},
         "b.rec", "RVAL      run 1", false},
        {"only a link names it", "l.mlt", "b.rec\ne.rec\n", {{"e.rec", "c.rec"}}, "", "", "", {1}, "",
         {"b.rec updated", "e.rec updated"}, "e.rec", "RVAL      run 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchScene scene;
        fs::create_directory(scene.path("sub"));
        for (const char* name : {"a.rec", "b.rec", "c.rec"}) scene.Write(name, Project(REFINEMENT));
        for (const auto& [name, target] : c.links) fs::create_symlink(target, scene.path(name));
        scene.kit().boxAnswers.assign(c.answers.begin(), c.answers.end());
        const EngineSteps steps = engineSteps();
        bool edited = false;
        engineSteps().assignReflections = [&, steps](int& error) {
            if (!edited && *c.during && TrimRight(engineFiles().projectFileName).ends_with(c.during)) {
                scene.Write(c.edited, c.edit);
                edited = true;
            }
            steps.assignReflections(error);
        };
        EXPECT_EQ(scene.Run(c.batchName, c.text), 0);
        const std::vector<std::string> asked = scene.Questions();
        EXPECT_EQ(asked.size(), c.answers.size());
        if (*c.questioned) {
            EXPECT_TRUE(asked.size() > 1 && asked[1].rfind(second + c.questioned + "\n", 0) == 0);
        }
        if (!c.lines.empty()) {
            std::vector<std::string> lines;
            for (const std::string& line : scene.LogLines())
                if (line.ends_with(" updated") || line.find(" is left as it was: ") != std::string::npos)
                    lines.push_back(line);
            EXPECT_EQ(lines, c.lines);
        }
        EXPECT_TRUE(scene.Holds(c.file, c.holds)) << scene.Read(c.file);
        if (!c.edit.empty()) {
            EXPECT_EQ(scene.Holds(c.file, c.edit.substr(0, c.edit.find('\n'))), c.editKept) << scene.Read(c.file);
        }
        for (const auto& [name, target] : c.links) {
            if (name == c.file) {   // replaced at its name: a file of its own, what it led to untouched
                EXPECT_FALSE(fs::is_symlink(scene.path(name)));
                EXPECT_EQ(scene.Read(target), Project(REFINEMENT));
            } else {
                EXPECT_TRUE(fs::is_symlink(scene.path(name)));
            }
        }
    }
    // A link to a project outside the folder: after Yes to running it, the
    // update replaces the link, and the project outside stays as it was.
    BatchScene scene;
    fs::create_directory(scene.path("work"));
    scene.Write("outside.rec", Project(REFINEMENT));
    scene.Write("work/a.rec", Project(REFINEMENT));
    fs::create_symlink("../outside.rec", scene.path("work/e.rec"));
    scene.Write("work/l.mlt", "a\ne\n");
    fs::current_path(scene.path("work"));
    scene.kit().boxAnswers = {1, 1};   // run it, then update
    EXPECT_EQ(RunEngine(0, scene.path("work/l.mlt")), 0);
    EXPECT_EQ(scene.Read("outside.rec"), Project(REFINEMENT));
    EXPECT_FALSE(fs::is_symlink(scene.path("work/e.rec")));
    EXPECT_TRUE(scene.Holds("work/e.rec", "RVAL      run 2"));
}

// A batch still refuses a project one of whose outputs names its own file,
// with a box naming it, before anything runs.
TEST(BatchRuns, AProjectNamedAsItsOwnOutputIsRefused) {
    for (const char* key : {"PWPR", "PWUT"}) {
        SCOPED_TRACE(key);
        BatchScene scene;
        scene.Write("a.rec", Project(REFINEMENT));
        const std::string self = Rec(key, "self.rec") + Project(REFINEMENT);
        scene.Write("self.rec", self);
        EXPECT_EQ(scene.Run("l.mlt", "a\nself\n"), 1);
        EXPECT_EQ(scene.Questions(), std::vector<std::string>{"Error/The project file self.rec"
                                                              " is named as one of its own output files"});
        EXPECT_EQ(scene.Read("self.rec"), self);
        EXPECT_FALSE(scene.Exists("%a.par"));
    }
}

TEST(BatchRuns, BatchFilesThatCannotBeOpenedOrRead) {
    struct Case { const char* batchName; const char* text; const char* line; } cases[] = {
        {"missing.mlt", nullptr, "Error opening mlt file"},
        {"missing.EXP", nullptr, "Error opening exp file"},
        {"missing.edt", nullptr, "Error opening edt file"},
        {"blank.exp", "\na\n", "Error reading new project file name"},
        {"empty.exp", "", "Error reading new project file name"},
    };
    for (const Case& c : cases) {
        BatchScene scene;
        if (c.text != nullptr) scene.Write(c.batchName, c.text);
        EXPECT_EQ(RunEngine(0, scene.path(c.batchName)), 1) << c.batchName;
        const std::vector<std::string> log = scene.LogLines();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.line);
    }
}

// The files below dir with their bytes, links not followed.
std::map<std::string, std::string> Tree(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (!e.is_symlink() && e.is_regular_file())
            files[std::filesystem::relative(e.path(), dir).string()] = korvane::test::ReadText(e.path());
    return files;
}

// A batch file may name projects in other folders (a user's own lists do),
// but one received from elsewhere must not patch, run or create files there
// unasked: before anything runs, one question lists the entries outside the
// batch file's folder, decided on where they really are. No, the default,
// runs nothing and changes nothing.
TEST(BatchRuns, EntriesOutsideTheFolderRunOnlyAfterYes) {
    namespace fs = std::filesystem;
    struct Case { const char* batchName; std::string text; std::vector<std::string> outside; } cases[] = {
        // An entry named twice is listed once; "sub" is a link to the folder above.
        {"list.mlt", "a\n../b.rec\nsub/c\n../b.rec\n", {"../b.rec", "sub/c.rec"}},
        {"patch.edt", "a\n" + Rec("SCAL", "2.0") + "\nsub/c\n" + Rec("SCAL", "3.0") + "\n", {"sub/c.rec"}},
        {"chain.exp", "a\n" + Rec("SCAL", "2.0") + "\n../made.rec\n", {"../made.rec"}},
        {"inside.mlt", "a\nreal/d\n", {}},   // a real folder below is inside
    };
    for (const Case& c : cases) {
        for (int answer : {0, 1}) {
            SCOPED_TRACE(std::string(c.batchName) + (answer ? " Yes" : " No"));
            BatchScene scene;
            fs::create_directories(scene.path("work/real"));
            fs::create_directory_symlink("..", scene.path("work/sub"));
            for (const char* name : {"work/a.rec", "b.rec", "c.rec", "work/real/d.rec"})
                scene.Write(name, Project(REFINEMENT));
            scene.Write("work/" + std::string(c.batchName), c.text);
            fs::current_path(scene.path("work"));   // as opening the batch file left it
            const auto before = Tree(scene.path(""));
            if (!c.outside.empty()) scene.kit().boxAnswers.push_back(answer);

            const int result = RunEngine(0, scene.path("work/" + std::string(c.batchName)));

            const std::vector<std::string> questions = scene.Questions();
            if (c.outside.empty()) {
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(questions.empty() || questions[0].starts_with("Update/"));
                continue;
            }
            std::string text = "Batch file/The batch file " + scene.path("work/" + std::string(c.batchName)) +
                               " names files outside its folder:";
            for (const std::string& name : c.outside) text += "\n" + name;
            ASSERT_FALSE(questions.empty());
            EXPECT_EQ(questions[0], text + "\nRun it?");
            EXPECT_EQ(scene.kit().boxes[0].kind, kit::BoxKind::YesNoDefaultNo);
            if (answer == 0) {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(questions.size(), 1u);
                EXPECT_EQ(Tree(scene.path("")), before);
                EXPECT_FALSE(IsSlotOpen(95));
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(scene.Exists("work/%a.par"));
            }
        }
    }
}

// Before the first run of a chain, every project it would create or replace
// is checked where it really is: a new name or an existing project file
// goes on; a file a project of the chain reads (the first project's records
// or any patch block's, taken against that project's folder) or a file that
// is no project refuses the batch, and nothing is run, patched or copied.
TEST(BatchRuns, ChainTargetsAreCheckedBeforeAnyRun) {
    struct Case {
        const char* what;
        std::string chain;   // after the first project and its block
        const char* refusal; // "" when the chain runs
    } cases[] = {
        {"the first project's pattern through a folder and ..", "sub/../scan.xy\n",
         "sub/../scan.xy, which PWDT names"},
        {"a background a later block names", "b\n" + Rec("PWBG", "bg.xy") + "\nbg.xy\n", "bg.xy, which PWBG names"},
        {"a pattern named from a project's own folder", "sub/p\n" + Rec("PWDT", "x.xy") + "\nsub/x.xy\n",
         "sub/x.xy, which PWDT names"},
        {"a file that is no project", "notes.txt\n", "notes.txt, which is not a project file"},
        {"an existing project", "c\n", ""},
        {"a new name", "new\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchScene scene;
        std::filesystem::create_directory(scene.path("sub"));
        scene.Write("a.rec", Rec("PWDT", "scan.xy") + Project(REFINEMENT));
        scene.Write("c.rec", Project(REFINEMENT));
        for (const char* name : {"scan.xy", "bg.xy", "sub/x.xy"}) scene.Write(name, "10.0 1\n");
        scene.Write("notes.txt", "\x01\x02 binary\n");
        scene.Write("chain.exp", "a\n" + Rec("SCAL", "2.0") + "\n" + c.chain);   // Rec ends its line
        const auto before = Tree(scene.path(""));

        const int result = RunEngine(0, scene.path("chain.exp"));

        if (*c.refusal) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(scene.Questions(), std::vector<std::string>{"Error/The batch file " + scene.path("chain.exp") +
                                                                  " would replace " + c.refusal +
                                                                  "; nothing is run"});
            EXPECT_EQ(Tree(scene.path("")), before);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(scene.Questions().empty());
            const std::string target = std::string(c.chain.substr(0, c.chain.size() - 1)) + ".rec";
            EXPECT_TRUE(scene.Holds(target, "RVAL      run 2"));
        }
    }
}

}  // namespace
}  // namespace korvane::engine::testing
