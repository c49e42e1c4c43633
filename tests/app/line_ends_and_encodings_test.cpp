// Projects, lists and CIF files in every line end and encoding users bring:
// no project is written from a reading that lost lines. A project whose
// lines end in CR LF, a lone CR, or a mixture is read as its lines (an
// editor's untouched OK and Update leave every value the run reads) or
// refused at the open with nothing written; so is a list's patch of one.
// UTF-16 and NUL projects and lists are refused with nothing written; a
// UTF-16 CIF is refused by Add phase and New project, a CR-only one
// imported as its LF twin; a file of a UTF-16 mark alone is not restored
// into an open list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "app/menu_commands.hpp"
#include "app/new_project.hpp"
#include "app/open_project.hpp"
#include "app/project_life.hpp"
#include "editors/project_editors.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/input/input_end.hpp"
#include "engine/input/run_driver.hpp"
#include "phases/phase_commands.hpp"
#include "tests/app/example_project.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/run_reading.hpp"
#include "tests/app/workspace.hpp"

namespace korvane::test {
namespace {

constexpr int DIALOG_CONTROLS = 104, DIALOG_GLOBALS = 112, DIALOG_PHASE = 113, OK = 1, MENU_RUN = 40041;

// Lines joined by end.
std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// ASCII text in UTF-16, little- or big-endian, led by its mark.
std::string Utf16(const std::string& text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : text) {
        bytes += little ? c : '\0';
        bytes += little ? '\0' : c;
    }
    return bytes;
}

// A workspace holding the example's pattern and p.rec with these bytes.
struct Folder {
    Workspace w;
    explicit Folder(const std::string& project = "") {
        if (fs::exists(EXAMPLES / EXAMPLE_PATTERN)) {
            fs::create_directories(w.data / "data");
            fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, w.data / EXAMPLE_PATTERN);
        }
        if (!project.empty()) WriteText(w.data / "p.rec", project);
    }
    void Open(const std::string& name) {
        w.kit->fileAnswers = {(w.data / name).string()};
        OpenProject(0);
    }
    fs::path Path(const std::string& name) const { return w.data / name; }
};

// The example's lines in each line end users' files hold, and mixtures.
struct Text {
    const char* name;
    std::string bytes;
};
std::vector<Text> ProjectTexts() {
    const std::vector<std::string> lines = ExampleLines();
    const auto secondPhase = std::find(lines.begin(), lines.end(), Rec("PHTI", "Zn"));
    const std::vector<std::string> head(lines.begin(), secondPhase), tail(secondPhase, lines.end());
    std::string mixed;
    for (size_t i = 0; i < lines.size(); ++i) mixed += lines[i] + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
    return {
        {"LF", Joined(lines, "\n")},
        {"CR LF", Joined(lines, "\r\n")},
        {"CR alone", Joined(lines, "\r")},
        {"LF, the second phase pasted from a text of CR line ends", Joined(head, "\n") + Joined(tail, "\r")},
        {"CR LF, CR and LF mixed", mixed},
    };
}

// The line ends of each row.
class LineEnds : public ::testing::TestWithParam<size_t> {};

// An editor closed untouched on the open project, then Update: the project
// file reads as the run read its lines before, or the open refused the file
// with a box and nothing changed.
TEST_P(LineEnds, AProjectIsWrittenOnlyFromAReadingThatKeptItsLines) {
    const std::vector<std::pair<const char*, std::function<void(kit::HeadlessBackend&)>>> commands = {
        {"phase 1, OK",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(DIALOG_PHASE).Press(OK);
             uiRequest().editPhaseNumber = 1;
             EditPhase();
         }},
        {"Controls, OK",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(DIALOG_CONTROLS).Press(OK);
             EditControls();
         }},
        {"Globals, OK",
         [](kit::HeadlessBackend& k) {
             k.ScriptDialog(DIALOG_GLOBALS).Press(OK);
             EditGlobals();
         }},
    };
    const Text text = ProjectTexts().at(GetParam());
    const RunReading lines = ReadTextAsTheRun(AsLines(text.bytes));
    ASSERT_TRUE(lines.read) << lines.failure;
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        Folder f(text.bytes);
        f.Open("p.rec");
        const bool refused = !f.w.kit->boxes.empty();
        command(*f.w.kit);
        UpdateProject();
        const std::string now = ReadText(f.Path("p.rec"));
        if (refused && now == text.bytes) continue;   // refused at the open, naming its line ends
        EXPECT_EQ(ReadingChanges(lines, ReadAsTheRun(f.Path("p.rec"))), "") << testing::PrintToString(f.w.Boxes());
    }
}

// A list with patches whose patch block gives the example a new title: the
// run reads the project's lines with the patch in (whatever the project's
// line ends), or the list is refused with nothing patched.
TEST_P(LineEnds, AListsPatchOfAProjectKeepsItsLines) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::string patch = Rec("TITL", "patched by the list");
    const Text text = ProjectTexts().at(GetParam());
    std::string patched;
    for (const std::string& line : ReadLines(EXAMPLES / "example.rec"))
        patched += (line.rfind("TITL", 0) == 0 ? patch : line) + "\n";
    const RunReading expected = ReadTextAsTheRun(patched);
    ASSERT_TRUE(expected.read) << expected.failure;

    Folder f(text.bytes);
    WriteText(f.Path("list.edt"), "p\n" + patch + "\n");
    std::vector<std::string> read;   // what each run of the batch read
    engine::inputStageHooks().finishInput = [&read](int& error) {
        read.push_back(ReadText(engine::engineFiles().projectFileName));
        engine::FinishInput(error);
    };
    f.w.kit->boxAnswers = {kit::BOX_YES, kit::BOX_YES};
    const fs::path back = fs::current_path();
    fs::current_path(f.w.data);
    engine::RunEngine(0, f.Path("list.edt").string());
    fs::current_path(back);
    engine::inputStageHooks() = engine::DefaultInputStageHooks();
    if (!read.empty()) EXPECT_EQ(ReadingChanges(expected, ReadTextAsTheRun(read.front())), "");
    else if (ReadText(f.Path("p.rec")) != text.bytes)   // refused before any run: nothing patched
        ADD_FAILURE() << "p.rec was patched, and no run read it:\n"
                      << ReadingChanges(expected, ReadAsTheRun(f.Path("p.rec")));
}

std::string LineEndsName(const ::testing::TestParamInfo<size_t>& info) {
    const char* const names[] = {"LF", "CRLF", "CR", "LF_with_a_CR_tail", "mixed"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(LineEnds, LineEnds, ::testing::Range(size_t(0), size_t(5)), LineEndsName);

// ---- encodings ----

// UTF-16 and NUL projects: the open refuses them and nothing in the folder
// changes, through an editor's OK and Update after it. UTF-16 lists (and a
// list with a NUL after its first entry): opened, run and updated, the list
// and the project it names stay as they were.
TEST(Encodings, Utf16AndNulProjectsAndListsWriteNothing) {
    const std::string example = Joined(ExampleLines(), "\n");
    const std::string withNul = example.substr(0, 200) + std::string(1, '\0') + example.substr(200);
    const struct {
        const char* name;
        std::string bytes;
    } projects[] = {
        {"a UTF-16 project, little-endian", Utf16(example, true)},
        {"a UTF-16 project, big-endian", Utf16(example, false)},
        {"a project holding a NUL", withNul},
    };
    for (const auto& row : projects) {
        SCOPED_TRACE(row.name);
        Folder f(row.bytes);
        const auto before = FilesIn(f.w.data);
        f.Open("p.rec");
        EXPECT_FALSE(f.w.kit->boxes.empty()) << "no box at the open";
        f.w.kit->ScriptDialog(DIALOG_PHASE).Press(OK);
        uiRequest().editPhaseNumber = 1;
        EditPhase();
        UpdateProject();
        f.w.kit->dialogScripts.clear();
        EXPECT_EQ(ChangedFiles(before, FilesIn(f.w.data)), "");
    }
    const struct {
        const char* name;
        std::string bytes;
    } lists[] = {
        {"a UTF-16 list, little-endian", Utf16("p.rec\n", true)},
        {"a UTF-16 list, big-endian", Utf16("p.rec\n", false)},
        {"a list holding a NUL", std::string("p.rec\n\0\n", 8)},
    };
    for (const auto& row : lists) {
        SCOPED_TRACE(row.name);
        Folder f(example);
        WriteText(f.Path("list.mlt"), row.bytes);
        f.Open("list.mlt");
        f.w.kit->boxAnswers = {kit::BOX_YES, kit::BOX_YES};
        int quit = 0;
        DispatchMenuCommand(MENU_RUN, quit);
        UpdateProject();
        EXPECT_EQ(ReadText(f.Path("list.mlt")), row.bytes);
        EXPECT_EQ(ReadText(f.Path("p.rec")), example);
    }
}

// A rock-salt CIF in line ends of LF, CR LF and CR, and in UTF-16.
std::string RockSalt(const std::string& end) {
    return Joined({"data_NaCl", "_symmetry_space_group_name_H-M 'F m -3 m'", "_cell_length_a 5.6402",
                   "_cell_length_b 5.6402", "_cell_length_c 5.6402", "_cell_angle_alpha 90", "_cell_angle_beta 90",
                   "_cell_angle_gamma 90", "loop_", "_atom_site_label", "_atom_site_type_symbol",
                   "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_B_iso_or_equiv",
                   "Na1 Na 0 0 0 1.2", "Cl1 Cl 0.5 0.5 0.5 1.1"},
                  end);
}

// Add phase from the CIF into the open example; the working copy after.
struct Added {
    std::vector<std::string> boxes;
    RunReading reading;
    std::string workingCopy;
};
Added AddPhaseFromCif(const std::string& cif) {
    Folder f(Joined(ExampleLines(), "\n"));
    WriteText(f.Path("phase.cif"), cif);
    f.Open("p.rec");
    uiRequest().addPhaseSource = 3;
    uiRequest().addPhaseSourceFile = f.Path("phase.cif").string();
    f.w.kit->ScriptDialog(DIALOG_ADD_PHASE).Press(OK);
    f.w.kit->ScriptDialog(DIALOG_PHASE).Press(OK);
    AddPhase();
    f.w.kit->dialogScripts.clear();
    Added a;
    a.boxes = f.w.Boxes();
    a.workingCopy = ReadText(f.Path("%p.par"));
    a.reading = ReadAsTheRun(f.Path("%p.par"));
    return a;
}

// A CIF whose lines end in CR LF or a lone CR imports as its LF twin.
TEST(Encodings, ACifOfCrOrCrLfLineEndsImportsAsItsLfTwin) {
    const Added lf = AddPhaseFromCif(RockSalt("\n"));
    ASSERT_TRUE(lf.reading.read) << lf.reading.failure;
    ASSERT_EQ(lf.reading.phases.size(), 3u);
    for (const char* end : {"\r\n", "\r"}) {
        SCOPED_TRACE(end[1] ? "CR LF" : "CR");
        const Added added = AddPhaseFromCif(RockSalt(end));
        EXPECT_EQ(added.boxes, lf.boxes);
        EXPECT_EQ(ReadingChanges(lf.reading, added.reading), "");
    }
}

// A CIF in UTF-16 is refused by Add phase (a box, no phase added) and by
// New project (a box, no project made).
TEST(Encodings, AUtf16CifIsRefused) {
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "UTF-16, little-endian" : "UTF-16, big-endian");
        const Added added = AddPhaseFromCif(Utf16(RockSalt("\n"), little));
        EXPECT_FALSE(added.boxes.empty()) << "no box";
        ASSERT_TRUE(added.reading.read) << added.reading.failure;
        EXPECT_EQ(added.reading.phases.size(), 2u) << "a phase was added";

        Folder f;
        WriteText(f.Path("phase.cif"), Utf16(RockSalt("\n"), little));
        f.w.kit->ScriptDialog(DIALOG_NEW_FROM_CIF).Press(BUTTON_BROWSE_CIF).Press(BUTTON_BROWSE_NEW_PROJECT).Press(OK);
        f.w.kit->fileAnswers = {f.Path("phase.cif").string(), f.Path("new").string()};
        projectFiles().newProjectMode = 2;
        NewProject();
        f.w.kit->dialogScripts.clear();
        EXPECT_FALSE(f.w.Boxes().empty()) << "no box";
        EXPECT_FALSE(fs::exists(f.Path("new.rec"))) << "a project was made";
    }
}

// A file of a UTF-16 mark alone, restored into an open list and answered
// Yes, then Update: a box refuses it and the list keeps its entries.
TEST(Encodings, AUtf16MarkAloneIsNotRestoredIntoAList) {
    for (const char* mark : {"\xFF\xFE", "\xFE\xFF"}) {
        SCOPED_TRACE(mark[0] == '\xFF' ? "FF FE" : "FE FF");
        Folder f(Joined(ExampleLines(), "\n"));
        WriteText(f.Path("list.mlt"), "p.rec\n");
        f.Open("list.mlt");
        ASSERT_EQ(f.w.Boxes(), std::vector<std::string>{});
        WriteText(f.Path("marked.bck"), mark);
        f.w.kit->fileAnswers = {f.Path("marked.bck").string()};
        f.w.kit->boxAnswers = {kit::BOX_YES, kit::BOX_YES};
        RestoreProject();
        UpdateProject();
        EXPECT_FALSE(f.w.kit->boxes.empty());
        EXPECT_EQ(ReadText(f.Path("list.mlt")), "p.rec\n");
    }
}

}  // namespace
}  // namespace korvane::test
