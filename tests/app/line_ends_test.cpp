// Projects, lists and patch blocks saved with any line ends: LF, CR LF, a CR
// alone (old Macintosh programs, some editors), a mixture, and a LF project
// with a phase pasted from a CR-only text. Each is read as its lines by every
// command: it opens without a box, an untouched phase editor's OK and Update
// write it back as the LF project, a run refines it as the LF project, and a
// list with patches patches and runs it so; what the program writes of it it
// writes with LF. Files in UTF-16 or holding a NUL, projects and lists, make
// no command write anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "app/project_life.hpp"
#include "editors/project_editors.hpp"
#include "tests/app/example_project.hpp"
#include "tests/app/workspace.hpp"

namespace korvane::test {
namespace {

constexpr int MENU_RUN = 40041, DIALOG_PHASE = 113;

void Choose(int menu) {
    int quit = 0;
    DispatchMenuCommand(menu, quit);
}

// How the lines of a file end: the end of line i (from 0) in the text, from
// the line of the second phase's title on for a CR-only tail.
struct Ending {
    const char* what;
    std::vector<std::string> ends;   // taken in turn
    bool crTail = false;             // LF, then a CR alone from the second PHTI on
};
const Ending ENDINGS[] = {
    {"LF", {"\n"}},
    {"CR LF", {"\r\n"}},
    {"CR", {"\r"}},
    {"LF, CR LF and CR in turn", {"\n", "\r\n", "\r"}},
    {"LF with a phase pasted from a CR-only text", {"\n"}, true},
};

std::string Joined(const std::vector<std::string>& lines, const Ending& e) {
    std::string text;
    int phases = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("PHTI", 0) == 0) ++phases;
        text += lines[i] + (e.crTail && phases >= 2 ? "\r" : e.ends[i % e.ends.size()]);
    }
    return text;
}

// The keys of a project text's records before its end line, counted.
std::map<std::string, int> KeysOf(const std::string& text) {
    std::map<std::string, int> keys;
    for (const std::string& line : RecordLinesInText(text)) ++keys[RecordKey(line)];
    return keys;
}

// What the commands made of a project, a list with patches and a project
// list in one line-end style.
struct Outcome {
    std::vector<std::string> openBoxes;
    std::string title;
    std::string afterOk;     // the project after an untouched OK of phase 2 and Update
    std::string runResult;   // the working copy after a run of one cycle
    std::string patched;     // the project after a list with patches patched and ran it
    std::string runLog;      // the lines of the lists' runs that start a project
    std::vector<std::string> boxes;   // every other box shown
};

Outcome Play(const Ending& e) {
    Outcome o;
    Workspace w;
    fs::create_directories(w.data / "data");
    fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, w.data / EXAMPLE_PATTERN);
    const std::string project = Joined(ExampleWithOneCycle(), e);
    WriteText(w.data / "x.rec", project);
    WriteText(w.data / "y.rec", project);

    w.kit->fileAnswers = {(w.data / "x.rec").string()};
    OpenProject(0);
    o.openBoxes = w.Boxes();
    o.title = projectFiles().projectTitle;
    w.kit->boxes.clear();

    w.kit->ScriptDialog(DIALOG_PHASE).Press(1);
    uiRequest().editPhaseNumber = 2;
    EditPhase();
    UpdateProject();
    o.afterOk = ReadText(w.data / "x.rec");

    WriteText(w.data / "x.rec", project);
    w.kit->fileAnswers = {(w.data / "x.rec").string()};
    OpenProject(0);
    Choose(MENU_RUN);
    o.runResult = ReadText(w.data / "%x.par");

    // The list, in the same line ends, patches the relaxation of both.
    WriteText(w.data / "x.rec", project);
    const std::string relax = Rec("RELX", "    1  0.04 1.0  1.0  1.0  1.0     20.0      0.02     100.0");
    WriteText(w.data / "list.edt", Joined({"x.rec", relax, "", "y.rec", relax}, e));
    w.kit->fileAnswers = {(w.data / "list.edt").string()};
    OpenProject(0);
    w.kit->boxAnswers = {kit::BOX_NO};   // the update question
    Choose(MENU_RUN);
    o.patched = ReadText(w.data / "x.rec");

    // A project list in the same line ends.
    WriteText(w.data / "list.mlt", Joined({"x.rec", "y.rec"}, e));
    w.kit->fileAnswers = {(w.data / "list.mlt").string()};
    OpenProject(0);
    w.kit->boxAnswers = {kit::BOX_NO};
    Choose(MENU_RUN);
    for (const std::string& line : w.Log())
        if (line.rfind("Running ", 0) == 0) o.runLog += line + "\n";
    o.boxes = w.Boxes();
    return o;
}

}  // namespace

TEST(LineEnds, AProjectAndItsPatchesReadAsTheirLinesWhateverTheirEnds) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const Outcome lf = Play(ENDINGS[0]);
    // The LF project, as every other must read.
    const std::map<std::string, int> held = KeysOf(ReadText(EXAMPLES / "example.rec"));
    EXPECT_EQ(lf.openBoxes, std::vector<std::string>{});
    EXPECT_EQ(lf.title, "SiC + Zn, Cu K-alpha1, 20-100 degrees two-theta (fityk data)");
    for (const std::string* text : {&lf.afterOk, &lf.runResult, &lf.patched}) {
        const std::map<std::string, int> keys = KeysOf(*text);
        for (const auto& [key, count] : held) EXPECT_GE(keys.count(key) ? keys.at(key) : 0, count) << key;
        EXPECT_EQ(text->find('\r'), std::string::npos);
    }
    EXPECT_NE(lf.patched.find("RELX          1  0.04"), std::string::npos);
    EXPECT_NE(lf.runResult.find("RVAL"), std::string::npos);
    EXPECT_EQ(lf.runLog, "Running x.rec (1 of 2)\nRunning y.rec (2 of 2)\nRunning x.rec (1 of 2)\nRunning y.rec (2 of 2)\n");
    const std::string update = "Update: Do you want to update all project files?";
    EXPECT_EQ(lf.boxes, (std::vector<std::string>{update, update}));
    for (const Ending& e : ENDINGS) {
        SCOPED_TRACE(e.what);
        const Outcome o = Play(e);
        EXPECT_EQ(o.openBoxes, lf.openBoxes);
        EXPECT_EQ(o.title, lf.title);
        EXPECT_EQ(o.afterOk, lf.afterOk);
        EXPECT_EQ(o.runResult, lf.runResult);
        EXPECT_EQ(o.patched, lf.patched);
        EXPECT_EQ(o.runLog, lf.runLog);
        EXPECT_EQ(o.boxes, lf.boxes);
    }
}

}  // namespace korvane::test

namespace korvane::test {
namespace {

// Every file of a folder, by name, with its bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadText(entry.path());
    return files;
}

// ASCII text as UTF-16 little-endian, led by its byte-order mark.
std::string Utf16(const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) wide += std::string{c, '\0'};
    return wide;
}

}  // namespace

// A project or a list saved in UTF-16, or holding a NUL, is no text the
// program reads: the project does not open and nothing is written; the
// list's entries and patch blocks change no file that stood in its folder
// (a list whose NUL stands after an entry runs that entry, whose outputs are
// written; a patch line holding a NUL refuses the batch).
TEST(LineEnds, ProjectsAndListsInUtf16OrWithANulWriteNothing) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    std::string example;
    for (const std::string& line : ExampleWithOneCycle()) example += line + "\n";
    std::string withNul = example;
    withNul.insert(withNul.find("PWDT"), std::string(1, '\0'));
    const struct {
        const char* name;
        std::string bytes;
        std::string box;   // the first box shown
    } cases[] = {
        {"u.rec", Utf16(example), "Error: Error reading recfile"},
        {"n.rec", withNul, "Error: Error reading recfile"},
        {"u.mlt", Utf16("x.rec\ny.rec\n"), "Error opening: \xFF\xFEx"},
        {"n.mlt", std::string("x.rec\n\0y.rec\n", 13), "Error: The project "},
        {"u.edt", Utf16("x.rec\nRELX      2\n"), "Error: The batch file @ would patch \xFF\xFEx"},
        {"n.edt", std::string("x.rec\nRELX\0     2\n", 18),
         "Error: The batch file @ would patch x.rec with a RELX line that holds a control character, which no "
         "project holds; nothing is run"},
        {"n.exp", std::string("x.rec\nRELX      2\0\ny.rec\n", 25),
         "Error: The batch file @ would patch x.rec with a RELX line that holds a control character, which no "
         "project holds; nothing is run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        fs::create_directories(w.data / "data");
        fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, w.data / EXAMPLE_PATTERN);
        WriteText(w.data / "x.rec", example);
        WriteText(w.data / "y.rec", example);
        WriteText(w.data / c.name, c.bytes);
        const std::map<std::string, std::string> before = FolderFiles(w.data);
        w.kit->fileAnswers = {(w.data / c.name).string()};
        OpenProject(0);
        w.kit->boxAnswers = {kit::BOX_YES, kit::BOX_YES};
        Choose(MENU_RUN);
        UpdateProject();
        const std::map<std::string, std::string> after = FolderFiles(w.data);
        if (GetProjectKind(c.name) == 0) EXPECT_EQ(after, before);
        for (const auto& [name, bytes] : before) EXPECT_EQ(after.at(name), bytes) << name;
        std::string box = c.box;
        if (const size_t at = box.find('@'); at != std::string::npos) box.replace(at, 1, (w.data / c.name).string());
        ASSERT_FALSE(w.Boxes().empty());
        EXPECT_EQ(w.Boxes().front().substr(0, box.size()), box);
    }
}

}  // namespace korvane::test
