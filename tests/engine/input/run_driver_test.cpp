// The run driver: the input kind, the order of the steps, the result of a
// refinement copied over the parameter file, the elapsed-time line, the debug
// boxes, the failure path that keeps the listing, the run's own temporary
// file removed whatever the outcome, and the hold on the project.
#include "engine/input/run_driver.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <ctime>

#include <gtest/gtest.h>

#include "run_support.hpp"

namespace korvane::engine::testing {
namespace {

TEST(RunDriver, InputKindByExtension) {
    struct Case {
        const char* path;
        int kind;
    } cases[] = {
        {"quartz.rec", SINGLE_PROJECT},   {"quartz", SINGLE_PROJECT},
        {"batch.mlt", PROJECT_LIST},      {"BATCH.MLT  ", PROJECT_LIST},
        {"batch.Mlt", SINGLE_PROJECT},    {"a.b/patch.exp", RECORD_PATCH_FILE},
        {"patch.EXP", RECORD_PATCH_FILE}, {"list.edt", LIST_WITH_PATCHES},
        {"list.eDT", SINGLE_PROJECT},     {"list.edt2", LIST_WITH_PATCHES},
    };
    for (const auto& c : cases) EXPECT_EQ(GetInputKind(c.path), c.kind) << c.path;
}

// Replaces the engine's steps for one test: each records its name, and the
// final output appends a result record to the temporary file.
class StepScript {
public:
    StepScript() : saved_(engineSteps()) {
        engineSteps().assignReflections = [this](int& e) { Step("assign", e); };
        engineSteps().runLeastSquaresCycles = [this](int& e) { Step("cycles", e); };
        engineSteps().writeFinalOutput = [this](int& e) {
            WriteSlotLine(engineFiles().parameterFileSlot, "RVAL      12.5");
            Step("output", e);
        };
    }
    ~StepScript() { engineSteps() = saved_; }
    std::vector<std::string> ran;
    std::string failAt;             // the step that sets the error flag
    kit::DateTime clockAtOutput{};  // set at the final output when year != 2000
private:
    void Step(const std::string& name, int& errorFlag) {
        ran.push_back(name);
        if (name == failAt) errorFlag = 1;
        if (name == "output" && clockAtOutput.year != 2000) kit::SetFixedClock(clockAtOutput);
    }
    EngineSteps saved_;
};

// True when no temporary file of a run or a rewrite is left in the scene.
bool NoTemporaries(const RunScene& scene) {
    for (const std::string& name : scene.Entries())
        if (name.find(".korvane-") != std::string::npos) return false;
    return true;
}

std::string Project(const std::string& jobt) {
    return Rec("TITL", "Driver test") + Rec("JOBT", jobt) + Rec("ELAM", "1.5406") +
           Rec("RLIM", "8 0 0 0 0 0 0 0") +
           Rec("RELX", "   10  0.1  1.0  1.0  1.0  1.0     10.0      0.02     100.0") +
           Rec("SCAL", "0.5") + Rec("CELL", "5 5 5") + "END\n";
}

TEST(RunDriver, RefinementResultReplacesTheParameterFile) {
    RunScene scene;
    StepScript steps;
    scene.Write("p.rec", Project("    0    1    1"));
    scene.Write("%p.par", "OLD\n");
    kit::SetFixedClock({2026, 3, 14, 23, 59, 50});
    steps.clockAtOutput = {2026, 3, 15, 0, 0, 20};

    EXPECT_EQ(RunEngine(0, scene.path("p.rec") + "   "), 0);
    EXPECT_EQ(steps.ran, (std::vector<std::string>{"assign", "cycles", "output"}));
    // The project is already in engine order: the records without the end
    // line, then the result record of the final output.
    std::string result = Project("    0    1    1");
    result.replace(result.find("END\n"), 4, "RVAL      12.5\n");
    EXPECT_EQ(scene.Read("%p.par"), result);
    EXPECT_TRUE(NoTemporaries(scene));
    EXPECT_TRUE(scene.Exists("p.rec.lock"));   // left in place: it holds nothing once the run ended
    EXPECT_EQ(scene.LogLines().back(), "     30 seconds elapsed");  // across midnight
    EXPECT_TRUE(scene.kit().boxes.empty());                         // no debug boxes
    EXPECT_TRUE(normalEquations().normalMatrix.empty());            // released
    EXPECT_TRUE(scene.Exists("%p.out"));
}

TEST(RunDriver, CalculationLeavesTheParameterFile) {
    for (const char* job : {"    2    1    1", "    5    1    1"}) {
        RunScene scene;
        StepScript steps;
        scene.Write("p.rec", Project(job));
        scene.Write("%p.par", "OLD\n");
        EXPECT_EQ(RunEngine(0, scene.path("p.rec")), 0);
        EXPECT_EQ(scene.Read("%p.par"), "OLD\n");
        EXPECT_TRUE(NoTemporaries(scene));
        EXPECT_EQ(scene.LogLines().back(), "      0 seconds elapsed");
    }
}

TEST(RunDriver, FailedStepEndsTheRunAndKeepsTheListing) {
    struct Case {
        std::string project;
        std::string failAt;
        std::vector<std::string> ran;
    } cases[] = {
        {Project("    9    1    1"), "", {}},  // the input step fails
        {Project("    0    1    1"), "assign", {"assign"}},
        {Project("    0    1    1"), "cycles", {"assign", "cycles"}},
        {Project("    0    1    1"), "output", {"assign", "cycles", "output"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        RunScene scene;
        StepScript steps;
        steps.failAt = c.failAt;
        scene.Write("p.rec", c.project);
        scene.Write("%p.par", "OLD\n");
        const size_t logLines = scene.LogLines().size();
        EXPECT_EQ(RunEngine(0, scene.path("p.rec")), 1);
        EXPECT_EQ(steps.ran, c.ran);
        EXPECT_EQ(scene.Read("%p.par"), "OLD\n");
        EXPECT_TRUE(NoTemporaries(scene));   // the run's temporary file goes all the same
        EXPECT_TRUE(scene.Exists("%p.out"));
        EXPECT_FALSE(IsSlotOpen(engineFiles().listFileSlot));
        EXPECT_FALSE(IsSlotOpen(engineFiles().parameterFileSlot));
        EXPECT_FALSE(normalEquations().normalMatrix.empty());  // kept for the next run
        if (c.failAt.empty()) {
            EXPECT_EQ(SplitLines(scene.Read("%p.out")).back(), " Wrong JOBTYP");
            // "jobtype = ", then the failing step's complaint from the listing.
            ASSERT_EQ(scene.LogLines().size(), logLines + 2);
            EXPECT_EQ(scene.LogLines().back(), " Wrong JOBTYP");
        }
    }
    // The next run works with the matrices the failed one left.
    RunScene scene;
    StepScript steps;
    scene.Write("p.rec", Project("    0    1    1"));
    EXPECT_EQ(RunEngine(0, scene.path("p.rec")), 0);
}

TEST(RunDriver, DebugBoxesAfterEachStep) {
    RunScene scene;
    StepScript steps;
    scene.Write("p.rec", Project("    0    1    1"));
    EXPECT_EQ(RunEngine(1, scene.path("p.rec")), 0);
    std::vector<std::string> boxes;
    for (const auto& b : scene.kit().boxes) boxes.push_back(b.title + ": " + b.text);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Progress: Allocation done", "Progress: Zero done", "Progress: Files done",
                         "List file: " + scene.path("%p.out"), "Progress: Input done",
                         "Progress: Assignment done", "Progress: Iterations done",
                         "Progress: Output done"}));
    engineJob().engineDebug = 0;
}

// Each run has a temporary file of its own: a file or a FIFO at the name
// runs used to share is neither read nor touched, and what a killed run left
// behind goes (only when it is older than a minute, as with the atomic
// writer's own temporary files); the atomic writer's are not the run's. The
// folder holds nothing else but the lock files the run and its writes made.
TEST(RunDriver, ForeignFilesAtTheOldTemporaryNameAreLeftAlone) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "file");
        RunScene scene;
        StepScript steps;
        scene.Write("p.rec", Project("    0    1    1"));
        if (fifo) ASSERT_EQ(::mkfifo(scene.path("%par.tmp").c_str(), 0600), 0);
        else scene.Write("%par.tmp", "RVAL      99.9  another project's result\n");
        scene.Write("p.rec.korvane-run-Kill3d", "left by a killed run\n");
        scene.Write("p.rec.korvane-run-Young1", "a run still at work\n");
        scene.Write("p.rec.korvane-tmp-Write1", "left by a killed Update\n");
        const struct timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        for (const char* name : {"p.rec.korvane-run-Kill3d", "p.rec.korvane-tmp-Write1"})
            ASSERT_EQ(::utimensat(AT_FDCWD, scene.path(name).c_str(), hourAgo, 0), 0);

        EXPECT_EQ(RunEngine(0, scene.path("p.rec")), 0);
        std::string result = Project("    0    1    1");
        result.replace(result.find("END\n"), 4, "RVAL      12.5\n");
        EXPECT_EQ(scene.Read("%p.par"), result);
        if (fifo) EXPECT_TRUE(std::filesystem::is_fifo(scene.path("%par.tmp")));
        else EXPECT_EQ(scene.Read("%par.tmp"), "RVAL      99.9  another project's result\n");
        // The listing's lock file was made for its write, as the run's own is.
        EXPECT_EQ(scene.Entries(),
                  (std::vector<std::string>{"%p.out", "%p.out.lock", "%p.par", "%p.par.lock", "%par.tmp", "p.rec",
                                            "p.rec.korvane-run-Young1", "p.rec.korvane-tmp-Write1", "p.rec.lock"}));
    }
}

// While another program holds the project (here a descriptor of the test's
// own holds its lock) a run of it is refused with a box and writes nothing;
// another project in the same folder runs meanwhile, and once the hold ends
// the project runs too.
TEST(RunDriver, HeldProjectIsRefusedWithABox) {
    RunScene scene;
    StepScript steps;
    scene.Write("p.rec", Project("    0    1    1"));
    scene.Write("q.rec", Project("    0    1    1"));
    scene.Write("%p.par", "OLD\n");
    const int lock = ::open(scene.path("p.rec.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(RunEngine(0, scene.path("p.rec")), 1);
    ASSERT_EQ(scene.kit().boxes.size(), 1u);
    EXPECT_EQ(scene.kit().boxes[0].title, "Error");
    EXPECT_EQ(scene.kit().boxes[0].text,
              "The project " + scene.path("p.rec") + " is open or being run in another program");
    EXPECT_TRUE(steps.ran.empty());
    EXPECT_EQ(scene.Entries(), (std::vector<std::string>{"%p.par", "p.rec", "p.rec.lock", "q.rec"}));
    EXPECT_EQ(scene.Read("%p.par"), "OLD\n");

    EXPECT_EQ(RunEngine(0, scene.path("q.rec")), 0);
    EXPECT_TRUE(scene.Exists("%q.par"));

    ::close(lock);
    EXPECT_EQ(RunEngine(0, scene.path("p.rec")), 0);
    EXPECT_NE(scene.Read("%p.par"), "OLD\n");
}

TEST(RunDriver, MissingProjectOrBatchFileFails) {
    RunScene scene;
    StepScript steps;
    EXPECT_EQ(RunEngine(0, scene.path("absent.rec")), 1);
    EXPECT_EQ(scene.LogLines().back(), "Error opening or reading " + scene.path("absent.rec"));
    EXPECT_EQ(RunEngine(0, scene.path("batch.mlt")), 1);
    EXPECT_EQ(scene.LogLines().back(), "Error opening mlt file");
    EXPECT_TRUE(steps.ran.empty());
}

}  // namespace
}  // namespace korvane::engine::testing
