// Pending changes: the commands that give the working copy up or run the
// project file ask first, in one box, whether to update the project with
// what the working copy holds beyond the project file; opening itself (and
// so a batch run's reopening) never asks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "app/main_program.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "app/pending_changes.hpp"
#include "app/project_life.hpp"
#include "app/project_run.hpp"
#include "editors/project_editors.hpp"
#include "output/distances.hpp"
#include "output/tables.hpp"
#include "phases/phase_commands.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/workspace.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr const char* PENDING = "Pending changes";
constexpr const char* RESULT_LINE = "CIF1      refined by the run";

void choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
    shellState().quitRequested = quit;
}

// The example project p.rec open, with another project and a backup of p
// beside it, and a run driver that records its calls and, when refining,
// puts its result over the working copy as the engine's driver does.
struct Scene {
    Workspace w;
    int runs = 0;
    bool refines = true;
    fs::path project = w.data / "p.rec", workingCopy = w.data / "%p.par", other = w.data / "other.rec",
             backup = w.data / "%p.bck";

    Scene() {
        WriteLines(project, ExampleLines());
        fs::create_directories(w.data / "data");
        fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, w.data / EXAMPLE_PATTERN);
        WriteLines(other, {Rec("TITL", "Other"), "END"});
        WriteLines(backup, {Rec("TITL", "From the backup"), "END"});
        SetRunDriver([this](int, std::string_view path) {
            ++runs;
            if (refines) WriteText(workingCopy, ReadText(std::string(path)) + RESULT_LINE + "\n");
            return 0;
        });
        w.kit->fileAnswers = {project.string()};
        OpenProject(0);
        w.kit->boxes.clear();
    }
    std::vector<std::string> PendingBoxes() const {
        std::vector<std::string> out;
        for (const auto& b : w.kit->boxes)
            if (b.title == PENDING) out.push_back(b.text);
        return out;
    }
};

// How the working copy came to differ from the project file, or not.
enum class Before { EditorOk, RunResult, CalculationRun, Nothing };

void bringAbout(Scene& s, Before before) {
    switch (before) {
    case Before::EditorOk:
        uiRequest().editPhaseNumber = 1;
        s.w.kit->ScriptDialog(113).Set(1227, "Edited title").Press(1);
        EditPhase();
        break;
    case Before::RunResult: RunProject(); break;
    case Before::CalculationRun:
        s.refines = false;   // a calculation leaves the working copy as it was
        RunProject();
        break;
    case Before::Nothing: break;
    }
    s.runs = 0;
    s.w.kit->boxes.clear();
}

struct Command {
    const char* name;
    std::function<void(Scene&)> issue;
    std::function<bool(Scene&)> wentOn;
    const char* yes;   // what the box says each answer does
    const char* no;
};

bool otherIsOpen(Scene& s) { return fs::path(projectFiles().projectPath) == s.other; }

const std::vector<Command> COMMANDS = {
    {"Run", [](Scene&) { choose(40041); }, [](Scene& s) { return s.runs == 1; },
     "update the project with them, then run it.",
     "run the project as last updated; its results replace the changes."},
    {"Open project",
     [](Scene& s) {
         s.w.kit->fileAnswers = {s.other.string()};
         choose(40016);
     },
     otherIsOpen, "update the project with them, then open a project.", "drop them and open a project."},
    {"recent entry",
     [](Scene& s) {
         recentFiles().recentPath[1] = s.other.string();
         choose(40019);
     },
     otherIsOpen, "update the project with them, then open a project.", "drop them and open a project."},
    {"New project",
     [](Scene& s) {
         s.w.kit->fileAnswers = {(s.w.data / "new.rec").string()};
         choose(40002);
     },
     [](Scene& s) { return fs::path(projectFiles().projectPath) == s.w.data / "new.rec"; },
     "update the project with them, then make a new project.", "drop them and make a new project."},
    {"Restore",
     [](Scene& s) {
         s.w.kit->fileAnswers = {s.backup.string()};
         choose(40060);
     },
     [](Scene& s) { return ReadText(s.workingCopy) == ReadText(s.backup); },
     "update the project with them, then restore a backup over the working copy.",
     "drop them and restore a backup over the working copy."},
    {"Exit", [](Scene&) { choose(CMD_EXIT); }, [](Scene&) { return shellState().quitRequested == 1; },
     "update the project with them, then end the program.", "drop them and end the program."},
    {"close box",
     [](Scene&) { HandleMessage({kit::MSG_CLOSE_REQUEST, kit::MAIN_WINDOW}, DefaultMessageHandlers()); },
     [](Scene&) { return shellState().quitRequested == 1; },
     "update the project with them, then end the program.", "drop them and end the program."},
};

// The commands that update the project with a change of their own, each
// with a line of its change in the project file and what its box says each
// answer does.
struct UpdatingCommand {
    const char* name;
    std::function<void(Scene&)> issue;
    const char* own;   // a line of the command's own change in the project file
    const char* yes;
    const char* no;
};
const UpdatingCommand UPDATING[] = {
    {"Add phase",
     [](Scene& s) {
         s.w.kit->ScriptDialog(DIALOG_ADD_PHASE).Set(1335, "0").Set(1334, "1").Press(1);
         s.w.kit->ScriptDialog(113).Press(2);   // the phase editor on the new phase
         choose(40078);
     },
     "PHTI      Default phase", "put them into the project with the added phase.",
     "drop them and add the phase to the project as last updated."},
    {"Delete phase",
     [](Scene& s) {
         s.w.kit->boxAnswers.push_back(kit::BOX_YES);   // "Delete phase 2 (Zn) from the project?"
         choose(40069);
     },
     "JOBT          0    1    1", "put them into the project with the deletion.",
     "drop them and delete the phase from the project as last updated."},
    {"Table options",
     [](Scene& s) {
         s.w.kit->ScriptDialog(DIALOG_TABLE_OPTIONS).Set(1377, "5").Press(1);
         choose(40080);
     },
     "TABL          5", "put them into the project with the table options.",
     "drop them and put the table options into the project as last updated."},
    {"Distance options",
     [](Scene& s) {
         s.w.kit->ScriptDialog(DIALOG_DISTANCE_OPTIONS).Set(1373, "4.5").Press(1);
         choose(40047);
     },
     "DIST         4.50000", "put them into the project with the distance options.",
     "drop them and put the distance options into the project as last updated."},
    {"Fourier options",
     [](Scene& s) {
         s.w.kit->ScriptDialog(129).Press(1418);
         choose(40085);
     },
     "FORD", "put them into the project with the Fourier options.",
     "drop them and put the Fourier options into the project as last updated."},
};

constexpr const char* LEAD =
    "p.rec has pending changes: edits or a run's results that are only in its working copy %p.par.";

enum class Answer { Yes, YesButUpdateFails, No, Cancel };

// Every command with the given pending changes: Yes updates and goes on, a
// failed Update stops the command, No goes on without, Cancel changes
// nothing; the box says so for the command.
void expectEveryCommandToAsk(Before before) {
    const Answer answers[] = {Answer::Yes, Answer::YesButUpdateFails, Answer::No, Answer::Cancel};
    for (const Command& c : COMMANDS)
        for (Answer answer : answers) {
            Scene s;
            bringAbout(s, before);
            const std::string where = std::string(c.name) + (before == Before::EditorOk ? " after OK" : " after a run") +
                                      " answer " + std::to_string(int(answer));
            const std::string projectBefore = ReadText(s.project), workingBefore = ReadText(s.workingCopy);
            ASSERT_NE(projectBefore, workingBefore) << where;
            ASSERT_TRUE(HasPendingChanges()) << where;
            if (answer == Answer::YesButUpdateFails) fs::permissions(s.project, fs::perms::owner_write, fs::perm_options::remove);
            s.w.kit->boxAnswers = {answer == Answer::No ? kit::BOX_NO : answer == Answer::Cancel ? kit::BOX_CANCEL : kit::BOX_YES};

            c.issue(s);
            fs::permissions(s.project, fs::perms::owner_write, fs::perm_options::add);

            const std::vector<std::string> asked = s.PendingBoxes();
            ASSERT_EQ(asked.size(), 1u) << where;
            EXPECT_EQ(asked[0], std::string(LEAD) + "\nYes: " + c.yes + "\nNo: " + c.no + "\nCancel: do nothing.")
                << where;
            const bool updated = answer == Answer::Yes;
            EXPECT_EQ(ReadText(s.project), updated ? workingBefore : projectBefore) << where;
            EXPECT_EQ(c.wentOn(s), answer == Answer::Yes || answer == Answer::No) << where;
            if (answer == Answer::YesButUpdateFails) {
                EXPECT_EQ(s.w.Log().back(), "Error updating project") << where;
            }
            if (answer == Answer::Cancel || answer == Answer::YesButUpdateFails) {
                EXPECT_EQ(ReadText(s.workingCopy), workingBefore) << where;
            }
        }
}

// Every scene opens the example, whose pattern scripts/fetch-example-data fetches.
class ExampleScene : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    }
};

}  // namespace

using PendingChanges = ExampleScene;

TEST_F(PendingChanges, AfterAnEditorsOkEveryCommandAsksFirst) { expectEveryCommandToAsk(Before::EditorOk); }
TEST_F(PendingChanges, AfterARunsResultEveryCommandAsksFirst) { expectEveryCommandToAsk(Before::RunResult); }

// Nothing pending (just opened, or after a calculation that left the working
// copy alone): nothing is asked and every command goes on.
TEST_F(PendingChanges, WithoutPendingChangesNothingIsAsked) {
    for (Before before : {Before::Nothing, Before::CalculationRun})
        for (const Command& c : COMMANDS) {
            Scene s;
            bringAbout(s, before);
            ASSERT_FALSE(HasPendingChanges()) << c.name;
            const std::string projectBefore = ReadText(s.project);
            c.issue(s);
            EXPECT_TRUE(s.PendingBoxes().empty()) << c.name;
            EXPECT_TRUE(c.wentOn(s)) << c.name;
            EXPECT_EQ(ReadText(s.project), projectBefore) << c.name;
        }
}

// A change made outside the program (Edit all) counts too.
TEST_F(PendingChanges, AnOutsideEditCounts) {
    Scene s;
    WriteText(s.workingCopy, ReadText(s.workingCopy) + "LIMP         19       1.0\n");
    EXPECT_TRUE(HasPendingChanges());
    s.w.kit->boxAnswers = {kit::BOX_CANCEL};
    choose(40041);
    EXPECT_EQ(s.PendingBoxes().size(), 1u);
    EXPECT_EQ(s.runs, 0);
}

// A FIFO planted at the working copy's name holds nothing to update and is
// never waited on.
TEST_F(PendingChanges, AFifoAtTheWorkingCopyIsNotWaitedOn) {
    Scene s;
    fs::remove(s.workingCopy);
    ASSERT_EQ(::mkfifo(s.workingCopy.c_str(), 0600), 0);
    ::alarm(30);   // a wait on the FIFO ends the test instead of hanging it
    EXPECT_FALSE(HasPendingChanges());
    ::alarm(0);
}

// Save as: Yes writes the working copy under the new name and leaves the old
// project file; No copies the project file; Cancel does nothing.
TEST_F(PendingChanges, SaveAsCarriesThemOnlyWhenAsked) {
    struct Case { Before before; int answer; bool asked; bool carried; bool made; } cases[] = {
        {Before::EditorOk, kit::BOX_YES, true, true, true},
        {Before::EditorOk, kit::BOX_NO, true, false, true},
        {Before::EditorOk, kit::BOX_CANCEL, true, false, false},
        {Before::RunResult, kit::BOX_YES, true, true, true},
        {Before::Nothing, kit::BOX_YES, false, false, true},
    };
    for (const Case& c : cases) {
        Scene s;
        bringAbout(s, c.before);
        const std::string projectBefore = ReadText(s.project), workingBefore = ReadText(s.workingCopy);
        const fs::path copy = s.w.data / "copy.rec";
        s.w.kit->fileAnswers = {copy.string()};
        s.w.kit->boxAnswers = {c.answer};
        const size_t requests = s.w.kit->fileRequests.size();
        choose(40025);
        const std::string where = "case " + std::to_string(&c - cases);
        EXPECT_EQ(s.PendingBoxes().size(), c.asked ? 1u : 0u) << where;
        EXPECT_EQ(ReadText(s.project), projectBefore) << where;
        EXPECT_EQ(fs::exists(copy), c.made) << where;
        if (!c.made) {
            EXPECT_EQ(s.w.kit->fileRequests.size(), requests) << where;   // no dialog either
            EXPECT_EQ(fs::path(projectFiles().projectPath), s.project) << where;
            continue;
        }
        EXPECT_EQ(ReadText(copy), c.carried ? workingBefore : projectBefore) << where;
        EXPECT_EQ(ReadText(s.w.data / "%copy.par"), ReadText(copy)) << where;
        EXPECT_EQ(fs::path(projectFiles().projectPath), copy) << where;
    }
    // The edit is in the new project: its title reached the phase record.
    Scene s;
    bringAbout(s, Before::EditorOk);
    s.w.kit->fileAnswers = {(s.w.data / "copy.rec").string()};
    choose(40025);
    EXPECT_NE(ReadText(s.w.data / "copy.rec").find("PHTI      Edited title"), std::string::npos);
    EXPECT_EQ(ReadText(s.project).find("Edited title"), std::string::npos);
}

// Run's No says where the changes go: a refinement's result replaces them, a
// calculation leaves the working copy alone. The job is the project file's
// (JOBT item 1: 0 and 1 refine, 2 to 5 calculate; 0 without the record).
TEST_F(PendingChanges, RunSaysWhatNoDoesForTheJobOfTheProjectFile) {
    constexpr const char* REFINEMENT = "\nNo: run the project as last updated; its results replace the changes.\n";
    constexpr const char* CALCULATION = "\nNo: run the project as last updated; the changes stay in the working copy.\n";
    struct Case { const char* jobt; bool refinement; } cases[] = {
        {"    0    1    2", true}, {"    1    1    2", true}, {"    2    1    2", false},
        {"    3    1    2", false}, {"    5    1    2", false}, {nullptr, true},
    };
    for (const Case& c : cases) {
        Scene s;
        std::vector<std::string> lines;
        for (const std::string& line : ExampleLines())
            if (line.rfind("JOBT", 0) != 0) lines.push_back(line);
            else if (c.jobt) lines.push_back(Rec("JOBT", c.jobt));
        WriteLines(s.project, lines);
        s.w.kit->fileAnswers = {s.project.string()};   // opened as it now stands
        OpenProject(0);
        WriteText(s.workingCopy, ReadText(s.project) + "LIMP         19       1.0\n");
        s.refines = c.refinement;
        s.w.kit->boxAnswers = {kit::BOX_NO};
        choose(40041);
        const std::vector<std::string> asked = s.PendingBoxes();
        ASSERT_EQ(asked.size(), 1u) << (c.jobt ? c.jobt : "no JOBT");
        EXPECT_NE(asked[0].find(c.refinement ? REFINEMENT : CALCULATION), std::string::npos) << asked[0];
        EXPECT_EQ(s.runs, 1);
    }
}

// The commands that update the project with a change of their own ask first
// when other changes are pending. Yes: they go in with the command's change;
// No: the command works on the project as last updated and the changes are
// dropped; Cancel: nothing happens. Without pending changes nothing is asked.
TEST_F(PendingChanges, CommandsThatUpdateTheProjectAskFirst) {
    auto holds = [](const std::string& text, const std::string& line) {
        return text.find("\n" + line) != std::string::npos;
    };
    const std::string edit = "PHTI      Edited title";
    for (const auto& c : UPDATING)
        for (int answer : {kit::BOX_YES, kit::BOX_NO, kit::BOX_CANCEL}) {
            const std::string where = std::string(c.name) + " answer " + std::to_string(answer);
            Scene s;
            bringAbout(s, Before::EditorOk);
            const std::string projectBefore = ReadText(s.project), workingBefore = ReadText(s.workingCopy);
            ASSERT_TRUE(holds(workingBefore, edit)) << where;
            s.w.kit->boxAnswers = {answer};
            c.issue(s);
            const std::vector<std::string> asked = s.PendingBoxes();
            ASSERT_EQ(asked.size(), 1u) << where;
            EXPECT_EQ(asked[0], std::string(LEAD) + "\nYes: " + c.yes + "\nNo: " + c.no + "\nCancel: do nothing.")
                << where;
            const std::string project = ReadText(s.project);
            if (answer == kit::BOX_CANCEL) {
                EXPECT_EQ(project, projectBefore) << where;
                EXPECT_EQ(ReadText(s.workingCopy), workingBefore) << where;
                continue;
            }
            EXPECT_TRUE(holds(project, c.own)) << where;
            EXPECT_EQ(holds(project, edit), answer == kit::BOX_YES) << where;
            EXPECT_EQ(holds(ReadText(s.workingCopy), edit), answer == kit::BOX_YES) << where;
        }
    // Nothing pending: no question, and the command does its work.
    for (const auto& c : UPDATING) {
        Scene s;
        c.issue(s);
        EXPECT_TRUE(s.PendingBoxes().empty()) << c.name;
        EXPECT_TRUE(holds(ReadText(s.project), c.own)) << c.name;
    }
}

// No, then the command's own dialog cancelled: the changes are dropped only
// when the command writes, so nothing is lost.
TEST_F(PendingChanges, NoThenACancelledDialogLosesNothing) {
    Scene s;
    bringAbout(s, Before::EditorOk);
    const std::string projectBefore = ReadText(s.project), workingBefore = ReadText(s.workingCopy);
    s.w.kit->boxAnswers = {kit::BOX_NO};
    s.w.kit->ScriptDialog(DIALOG_TABLE_OPTIONS).Set(1377, "5").Press(2);
    choose(40080);
    EXPECT_EQ(s.PendingBoxes().size(), 1u);
    EXPECT_EQ(ReadText(s.project), projectBefore);
    EXPECT_EQ(ReadText(s.workingCopy), workingBefore);
}

// An open refused before the pending-changes question (a project or batch
// file another program holds, a project with a twin in its folder), from
// File > Open or a recent entry: nothing is asked, and the open project
// stays open with its pending changes and its screen, so that a following
// Update puts them into its file. A refusal found after the question (a
// file that is no project) keeps its order: the question first, then the
// failed open, which leaves no project open.
TEST_F(PendingChanges, AnOpenRefusedBeforeTheQuestionKeepsTheOpenProject) {
    enum class Refusal { Held, Twin, NoProject };
    struct Case {
        const char* what;
        const char* file;
        Refusal refusal;
    } cases[] = {
        {"a project another program holds", "held/h.rec", Refusal::Held},
        {"a batch file another program holds", "held/l.mlt", Refusal::Held},
        {"a project with a twin", "twins/x.rec", Refusal::Twin},
        {"a file that is no project", "note.rec", Refusal::NoProject},
    };
    for (const Case& c : cases)
        for (int menu : {40016, 40019})   // File > Open, the second recent entry
            for (Before before : {Before::EditorOk, Before::RunResult})
                for (int answer : {kit::BOX_YES, kit::BOX_NO}) {
                    if (c.refusal != Refusal::NoProject && answer == kit::BOX_NO) continue;   // nothing is asked
                    const std::string where = std::string(c.what) + (menu == 40016 ? ", File > Open" : ", recent") +
                                              (before == Before::EditorOk ? ", after OK" : ", after a run") +
                                              (answer == kit::BOX_YES ? ", Yes" : ", No");
                    SCOPED_TRACE(where);
                    Scene s;
                    bringAbout(s, before);
                    const fs::path chosen = s.w.data / c.file;
                    fs::create_directories(chosen.parent_path());
                    WriteLines(chosen, c.refusal == Refusal::NoProject ? std::vector<std::string>{"a note", "END"}
                                       : chosen.extension() == ".mlt" ? std::vector<std::string>{"h.rec"}
                                                                       : std::vector<std::string>{Rec("TITL", "h"), "END"});
                    if (c.refusal == Refusal::Twin) WriteLines(s.w.data / "twins" / "x.REC", {Rec("TITL", "X"), "END"});
                    int lock = -1;
                    if (c.refusal == Refusal::Held) {   // a descriptor of the test's own holds its lock
                        lock = ::open((chosen.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
                    }
                    const std::string projectBefore = ReadText(s.project), workingBefore = ReadText(s.workingCopy);
                    const std::string title = s.w.kit->statusBar[STATUS_PART_TITLE];
                    const size_t drawn = s.w.kit->Drawing().ops.size();
                    s.w.kit->boxAnswers = {answer};
                    if (menu == 40016) s.w.kit->fileAnswers = {chosen.string()};
                    else recentFiles().recentPath[1] = chosen.string();
                    choose(menu);
                    if (lock >= 0) ::close(lock);

                    const bool asked = c.refusal == Refusal::NoProject;
                    EXPECT_EQ(s.PendingBoxes().size(), asked ? 1u : 0u);
                    ASSERT_EQ(s.w.kit->boxes.size(), asked ? 2u : 1u);
                    EXPECT_EQ(s.w.kit->boxes.back().title, "Error");
                    if (asked) {   // today's order: no project open after the failed open
                        EXPECT_EQ(projectFiles().projectPath, " ");
                        EXPECT_EQ(ReadText(s.project), answer == kit::BOX_YES ? workingBefore : projectBefore);
                        continue;
                    }
                    EXPECT_EQ(fs::path(projectFiles().projectPath), s.project);
                    EXPECT_EQ(s.w.kit->statusBar[STATUS_PART_TITLE], title);
                    EXPECT_EQ(s.w.kit->Drawing().ops.size(), drawn);
                    EXPECT_FALSE(fs::exists(chosen.parent_path() / ("%" + chosen.stem().string() + ".par")));
                    EXPECT_EQ(ReadText(s.workingCopy), workingBefore);
                    EXPECT_EQ(ReadText(s.project), projectBefore);
                    // The loss would show here: the pending changes reach the project file.
                    s.w.kit->boxes.clear();
                    choose(40030);
                    EXPECT_EQ(s.w.Log().back(), "Project updated");
                    EXPECT_EQ(ReadText(s.project), workingBefore);
                }
    // A batch file open with an edit of its list pending keeps it alike.
    Workspace w;
    WriteLines(w.data / "l.mlt", {"a.rec"});
    WriteLines(w.data / "x.rec", {Rec("TITL", "x"), "END"});
    WriteLines(w.data / "x.REC", {Rec("TITL", "X"), "END"});
    w.kit->fileAnswers = {(w.data / "l.mlt").string()};
    OpenProject(0);
    WriteLines(w.data / "%l.mlt.par", {"a.rec", "b.rec"});
    w.kit->boxes.clear();
    w.kit->fileAnswers = {(w.data / "x.rec").string()};
    choose(40016);
    EXPECT_EQ(w.kit->boxes.size(), 1u);
    EXPECT_EQ(fs::path(projectFiles().projectPath), w.data / "l.mlt");
    choose(40030);
    EXPECT_EQ(ReadText(w.data / "l.mlt"), "a.rec\nb.rec\n");
}

// Delete phase asks first; No writes no file.
TEST(DeletePhase, AskedFirstAndNoChangesNothing) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    Scene s;
    const std::string projectBefore = ReadText(s.project), workingBefore = ReadText(s.workingCopy);
    s.w.kit->boxAnswers = {kit::BOX_NO};
    choose(40069);
    ASSERT_EQ(s.w.kit->boxes.size(), 1u);
    EXPECT_EQ(s.w.kit->boxes[0].title, "Delete phase");
    EXPECT_EQ(s.w.kit->boxes[0].text, "Delete phase 2 (Zn) from the project?");
    EXPECT_EQ(ReadText(s.project), projectBefore);
    EXPECT_EQ(ReadText(s.workingCopy), workingBefore);

    s.w.kit->boxAnswers = {kit::BOX_YES};
    choose(40069);
    EXPECT_EQ(s.w.Log().end()[-2], "Phase no.  2 has been deleted");
    EXPECT_EQ(ReadText(s.project).find("PHTI      Zn"), std::string::npos);
}

namespace {

// RELX's cycle count 20 -> 5 typed into the project file in a text editor
// while it is open, as users type records by hand.
constexpr const char* RELX_20 = "RELX         20";
constexpr const char* RELX_5 = "RELX          5";
void typeIntoTheProjectFile(Scene& s) {
    std::string text = ReadText(s.project);
    text.replace(text.find(RELX_20), std::string(RELX_20).size(), RELX_5);
    WriteText(s.project, text);
}

constexpr const char* OUTSIDE_LEAD = "p.rec has been changed outside the program since the program last read or "
                                     "wrote it; its working copy %p.par does not hold those changes.";
constexpr const char* REPLACING = "replacing the changes made outside the program";

// Every command that would copy the working copy over the project file, as
// the user gives it, with what it asks when nothing is pending.
struct Overwriter {
    std::string name;
    std::function<void(Scene&)> issue;
    bool asksWithoutPending;   // it updates the project whatever is pending
    bool yesNoOnly;            // its box has no Cancel
    std::vector<int> before = {};   // answers to boxes before its question (Save as: carry the changes)
};

std::vector<Overwriter> overwriters() {
    std::vector<Overwriter> all = {
        {"Update", [](Scene&) { choose(40030); }, true, true},
        {"Save (update) project", [](Scene&) { choose(40024); }, true, true},
        {"Update and run", [](Scene&) { choose(40043); }, true, true},
        {"Save as onto the project file, carrying the changes",
         [](Scene& s) {
             s.w.kit->fileAnswers = {s.project.string()};
             choose(40025);
         },
         false, true, {kit::BOX_YES}},
    };
    for (const Command& c : COMMANDS) all.push_back({c.name, c.issue, false, false});
    for (const UpdatingCommand& c : UPDATING) all.push_back({c.name, c.issue, true, false});
    return all;
}

}  // namespace

// A project file changed outside the program (RELX 20 -> 5 typed into it) is
// never replaced by the working copy unless a box named it as "changed
// outside the program" and its answer said so: every command that would copy
// the working copy over it, with and without pending changes, each answer.
// Yes replaces the change (as its line says), No keeps it, Cancel changes
// nothing; the shell's own commands ask nothing when nothing is pending, and
// the project then keeps the change.
TEST_F(PendingChanges, AChangeMadeOutsideIsReplacedOnlyWhereABoxSaysSo) {
    for (const Overwriter& c : overwriters())
        for (bool pending : {false, true})
            for (int answer : {kit::BOX_YES, kit::BOX_NO, kit::BOX_CANCEL}) {
                if (answer == kit::BOX_CANCEL && c.yesNoOnly) continue;
                const std::string where = c.name + (pending ? " with pending changes" : "") + " answer " +
                                          std::to_string(answer);
                Scene s;
                if (pending) bringAbout(s, Before::EditorOk);
                typeIntoTheProjectFile(s);
                const std::string projectBefore = ReadText(s.project);
                ASSERT_EQ(HasPendingChanges(), pending) << where;
                ASSERT_TRUE(ProjectChangedOutside()) << where;
                std::vector<int> answers = pending ? c.before : std::vector<int>{};
                answers.push_back(answer);
                s.w.kit->boxAnswers.assign(answers.begin(), answers.end());

                c.issue(s);

                const std::string project = ReadText(s.project);
                const bool kept = project.find(RELX_5) != std::string::npos;
                // The boxes that named the change made outside, with the answers they got.
                std::vector<std::pair<std::string, int>> named;
                size_t given = 0;
                for (const auto& box : s.w.kit->boxes) {
                    const int got = box.kind == kit::BoxKind::Ok ? kit::BOX_YES
                                    : given < answers.size()     ? answers[given++]
                                                                 : -1;
                    if (box.text.find("changed outside the program") != std::string::npos) named.push_back({box.text, got});
                }
                if (!kept) {   // replaced: only by a Yes to a box that said so
                    ASSERT_EQ(named.size(), 1u) << where;
                    EXPECT_EQ(named[0].second, kit::BOX_YES) << where;
                    const size_t yes = named[0].first.find("\nYes: ");
                    ASSERT_NE(yes, std::string::npos) << where;
                    EXPECT_NE(named[0].first.find(REPLACING, yes), std::string::npos) << where;
                    EXPECT_LT(named[0].first.find(REPLACING, yes), named[0].first.find("\nNo: ")) << where;
                }
                if (!pending && !c.asksWithoutPending) {
                    EXPECT_TRUE(named.empty()) << where;
                    EXPECT_TRUE(s.PendingBoxes().empty()) << where;
                    EXPECT_TRUE(kept) << where;
                    continue;
                }
                ASSERT_EQ(named.size(), 1u) << where;
                // Update's own box names the change alone; the pending-changes box both.
                const std::string lead = pending && !c.yesNoOnly ? std::string(LEAD) + "\n" + OUTSIDE_LEAD : OUTSIDE_LEAD;
                EXPECT_EQ(named[0].first.rfind(lead, 0), 0u) << named[0].first;
                if (answer == kit::BOX_YES) {
                    EXPECT_FALSE(kept) << where;
                    EXPECT_NE(project.find(RELX_20), std::string::npos) << where;
                } else if (answer == kit::BOX_NO) {
                    EXPECT_TRUE(kept) << where;
                } else {
                    EXPECT_EQ(project, projectBefore) << where;
                }
            }
}

// The issue's case: with RELX's count typed into the project file, Run asks
// nothing, runs the project as it stands, and its result (made from the
// change) goes into the project with Update, also with the project's own
// question gone: nothing pending after the Update.
TEST_F(PendingChanges, AChangeMadeOutsideIsRunAndKept) {
    Scene s;
    typeIntoTheProjectFile(s);
    choose(40041);
    EXPECT_TRUE(s.PendingBoxes().empty());
    EXPECT_EQ(s.runs, 1);
    EXPECT_NE(ReadText(s.workingCopy).find(RELX_5), std::string::npos);
    EXPECT_TRUE(HasPendingChanges());       // the run's result
    EXPECT_FALSE(ProjectChangedOutside());  // the working copy comes from the change
    choose(40030);
    EXPECT_TRUE(s.w.kit->boxes.empty());
    EXPECT_NE(ReadText(s.project).find(RELX_5), std::string::npos);
    EXPECT_NE(ReadText(s.project).find(RESULT_LINE), std::string::npos);
    EXPECT_FALSE(HasPendingChanges());
    EXPECT_EQ(s.w.Log().back(), "Project updated");
}

// Edits made to the working copy with Edit all (the user's editor) are
// still pending after a change made outside to the project file, and the
// box names both; a calculation that leaves the working copy alone does not
// make the change its own.
TEST_F(PendingChanges, EditAllAndAChangeMadeOutsideAreBothNamed) {
    Scene s;
    WriteText(s.workingCopy, ReadText(s.workingCopy) + "LIMP         19       1.0\n");
    typeIntoTheProjectFile(s);
    EXPECT_TRUE(HasPendingChanges());
    EXPECT_TRUE(ProjectChangedOutside());
    s.w.kit->boxAnswers = {kit::BOX_CANCEL};
    choose(CMD_EXIT);
    ASSERT_EQ(s.PendingBoxes().size(), 1u);
    EXPECT_EQ(s.PendingBoxes()[0],
              std::string(LEAD) + "\n" + OUTSIDE_LEAD +
                  "\nYes: update the project with them, replacing the changes made outside the program, then end "
                  "the program.\nNo: drop them and end the program.\nCancel: do nothing.");

    Scene c;
    typeIntoTheProjectFile(c);
    c.refines = false;
    choose(40041);
    EXPECT_EQ(c.runs, 1);
    EXPECT_TRUE(ProjectChangedOutside());
    c.w.kit->boxAnswers = {kit::BOX_NO};
    choose(40030);
    EXPECT_NE(ReadText(c.project).find(RELX_5), std::string::npos);
    EXPECT_EQ(c.w.Log().back(), "Project not updated: " + c.project.string() +
                                    " has been changed outside the program");
}
