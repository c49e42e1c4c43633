// Projects, lists, patch blocks and CIFs saved with any line ends: LF, CR
// LF, a CR alone (old Macintosh programs, some editors), a mixture, and a LF
// project with a phase pasted from a CR-only text; and as DOS editors save
// them, CR LF lines and an end-of-file byte (Ctrl-Z) after the last line end
// or right after the last text, a project with its end line or without. Each
// is read as its lines by every command: it opens without a box, an
// untouched phase editor's OK and Update write it back as the LF project, a
// run refines it as the LF project, a list with patches patches and runs it
// so, a project list runs, backs up and tabulates, and New project from the
// CIF writes the LF CIF's project; what the program writes of it it writes
// with LF and without the byte. Files in UTF-16 or holding a NUL, projects
// and lists, make no command write anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/ui_request.hpp"
#include "app/menu_commands.hpp"
#include "app/new_project.hpp"
#include "app/open_project.hpp"
#include "app/project_life.hpp"
#include "editors/project_editors.hpp"
#include "tests/app/example_project.hpp"
#include "tests/app/workspace.hpp"

namespace korvane::test {
namespace {

constexpr int MENU_RUN = 40041, MENU_TABLES = 40054, MENU_BACKUP = 40059, DIALOG_PHASE = 113;

void Choose(int menu) {
    int quit = 0;
    DispatchMenuCommand(menu, quit);
}

// Where a DOS editor puts the end-of-file byte (Ctrl-Z) that ends a file.
enum class CtrlZ { None, AfterTheLastLineEnd, RightAfterTheLastText };

// How the lines of a file end: the end of line i (from 0) in the text, from
// the line of the second phase's title on for a CR-only tail; and how the
// file ends.
struct Ending {
    const char* what;
    std::vector<std::string> ends;   // taken in turn
    bool crTail = false;             // LF, then a CR alone from the second PHTI on
    CtrlZ ctrlZ = CtrlZ::None;
    bool withoutEndLine = false;     // a project's END line left out
};
const Ending ENDINGS[] = {
    {"LF", {"\n"}},
    {"CR LF", {"\r\n"}},
    {"CR", {"\r"}},
    {"LF, CR LF and CR in turn", {"\n", "\r\n", "\r"}},
    {"LF with a phase pasted from a CR-only text", {"\n"}, true},
    {"CR LF, then a Ctrl-Z", {"\r\n"}, false, CtrlZ::AfterTheLastLineEnd},
    {"CR LF, a Ctrl-Z right after the last text", {"\r\n"}, false, CtrlZ::RightAfterTheLastText},
    {"CR LF without the end line, then a Ctrl-Z", {"\r\n"}, false, CtrlZ::AfterTheLastLineEnd, true},
    {"CR LF without the end line, a Ctrl-Z right after the last text", {"\r\n"}, false,
     CtrlZ::RightAfterTheLastText, true},
    {"LF, then a Ctrl-Z", {"\n"}, false, CtrlZ::AfterTheLastLineEnd},
};

std::string Joined(const std::vector<std::string>& lines, const Ending& e) {
    std::string text, end;
    int phases = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("PHTI", 0) == 0) ++phases;
        if (e.withoutEndLine && lines[i].rfind("END", 0) == 0) continue;
        end = e.crTail && phases >= 2 ? "\r" : e.ends[i % e.ends.size()];
        text += lines[i] + end;
    }
    if (e.ctrlZ == CtrlZ::RightAfterTheLastText) text.resize(text.size() - end.size());
    if (e.ctrlZ != CtrlZ::None) text += '\x1a';
    return text;
}

// The keys of a project text's records before its end line, counted.
std::map<std::string, int> KeysOf(const std::string& text) {
    std::map<std::string, int> keys;
    for (const std::string& line : RecordLinesInText(text)) ++keys[RecordKey(line)];
    return keys;
}

// What the commands made of a project, a list with patches, a project list
// and a CIF in one line-end style.
struct Outcome {
    std::vector<std::string> openBoxes;
    std::string title;
    std::string afterOk;     // the project after an untouched OK of phase 2 and Update
    std::string runResult;   // the working copy after a run of one cycle
    std::string patched;     // the project after a list with patches patched and ran it
    std::string runLog;      // the lines of the lists' runs that start a project
    std::string listBackup;  // what the log says of the project list's Backup
    size_t tabulated = 0;    // the pages of the project list's table
    std::vector<std::string> boxes;   // every other box shown
    std::string fromCif;     // the project New project wrote from the CIF, its walk cancelled
    std::vector<std::string> cifBoxes;
};

// Quartz as a CIF of a database gives it.
const std::vector<std::string> QUARTZ_CIF = {
    "data_quartz", "_space_group_name_H-M_alt 'P 32 2 1'", "_cell_length_a 4.9134", "_cell_length_b 4.9134",
    "_cell_length_c 5.4053", "_cell_angle_alpha 90.0", "_cell_angle_beta 90.0", "_cell_angle_gamma 120.0",
    "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
    "_atom_site_B_iso_or_equiv", "Si1 0.4697 0 0 0.5", "O1 0.4135 0.2669 0.1191 1.0"};

// New project from the CIF in the line ends e, every editor of its walk
// cancelled.
void PlayCif(const Ending& e, Outcome& o) {
    Workspace w;
    WriteText(w.data / "quartz.cif", Joined(QUARTZ_CIF, e));
    w.kit->ScriptDialog(DIALOG_NEW_FROM_CIF).Press(BUTTON_BROWSE_CIF).Press(BUTTON_BROWSE_NEW_PROJECT).Press(1);
    w.kit->fileAnswers = {(w.data / "quartz.cif").string(), (w.data / "q.rec").string()};
    projectFiles().newProjectMode = 2;
    NewProject();
    o.fromCif = fs::exists(w.data / "q.rec") ? ReadText(w.data / "q.rec") : "(none)";
    o.cifBoxes = w.Boxes();
}

Outcome Play(const Ending& e) {
    Outcome o;
    PlayCif(e, o);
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
    const size_t logged = w.Log().size();
    Choose(MENU_BACKUP);
    for (size_t i = logged; i < w.Log().size(); ++i)
        if (w.Log()[i].rfind("Backup written", 0) != 0) o.listBackup += w.Log()[i];
    Choose(MENU_TABLES);
    const std::string table = fs::exists(w.data / "%list.mlt.tab") ? ReadText(w.data / "%list.mlt.tab") : "";
    for (size_t at = 0; (at = table.find(o.title, at)) != std::string::npos; at += o.title.size()) ++o.tabulated;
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
    EXPECT_EQ(lf.listBackup, "Project backed up");
    EXPECT_EQ(lf.tabulated, 2u);
    EXPECT_EQ(lf.cifBoxes, std::vector<std::string>{});
    EXPECT_NE(lf.fromCif.find("SPGR      P 32 2 1"), std::string::npos);
    EXPECT_NE(lf.fromCif.find("XYZ       O1"), std::string::npos);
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
        EXPECT_EQ(o.listBackup, lf.listBackup);
        EXPECT_EQ(o.tabulated, lf.tabulated);
        EXPECT_EQ(o.boxes, lf.boxes);
        EXPECT_EQ(o.fromCif, lf.fromCif);
        EXPECT_EQ(o.cifBoxes, lf.cifBoxes);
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
        if (GetProjectKind(c.name) == 0) {
            EXPECT_EQ(after, before);
        }
        for (const auto& [name, bytes] : before) EXPECT_EQ(after.at(name), bytes) << name;
        std::string box = c.box;
        if (const size_t at = box.find('@'); at != std::string::npos) box.replace(at, 1, (w.data / c.name).string());
        ASSERT_FALSE(w.Boxes().empty());
        EXPECT_EQ(w.Boxes().front().substr(0, box.size()), box);
    }
}

}  // namespace korvane::test
