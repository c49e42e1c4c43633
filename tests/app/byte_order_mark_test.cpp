// Files saved by an editor that puts a byte-order mark before UTF-8 text
// (Windows Notepad, with CR LF line ends or not): the mark is no part of the
// first line. A list so saved runs, tabulates and lists its first entry, and
// no output is written over that entry; a project so saved opens with its
// title, runs with its title in the listing, shows it in the files editor
// and keeps one title record through the editor's OK.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/base/shell_state.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "editors/project_editors.hpp"
#include "tests/app/example_project.hpp"
#include "tests/app/workspace.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr int MENU_RUN = 40041, MENU_DISTANCES = 40046, MENU_TABLES = 40054;
constexpr int DIALOG_FILES = 101, FIELD_TITLE = 1012;
const std::string MARK = "\xEF\xBB\xBF";

const std::pair<const char*, std::string> LINE_ENDS[] = {{"LF", "\n"}, {"CRLF", "\r\n"}};

void Choose(int menu) {
    int quit = 0;
    DispatchMenuCommand(menu, quit);
}

// The example, refined one cycle, under its own title, its lines joined by
// end and the whole led by the mark when marked.
std::string Example(const std::string& title, const std::string& end, bool marked) {
    std::string text = marked ? MARK : "";
    for (const std::string& line : ExampleWithOneCycle())
        text += (line.rfind("TITL", 0) == 0 ? Rec("TITL", title).substr(0, 10 + title.size()) : line) + end;
    return text;
}

// A workspace holding the example's pattern.
void CopyPattern(const Workspace& w) {
    fs::create_directories(w.data / "data");
    fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, w.data / EXAMPLE_PATTERN);
}

void Open(Workspace& w, const std::string& name) {
    w.kit->fileAnswers = {(w.data / name).string()};
    OpenProject(0);
}

bool Holds(const fs::path& file, const std::string& text) {
    return fs::exists(file) && ReadText(file).find(text) != std::string::npos;
}

}  // namespace

TEST(ByteOrderMark, AListSavedWithAMarkRunsTabulatesAndListsItsFirstEntry) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const auto& [endName, end] : LINE_ENDS)
        for (const char* first : {"x", "x.rec"}) {
            SCOPED_TRACE(std::string(endName) + ", first entry " + first);
            Workspace w;
            CopyPattern(w);
            WriteText(w.data / "x.rec", Example("x first", end, false));
            WriteText(w.data / "y.rec", Example("y second", end, false));
            WriteText(w.data / "list.mlt", MARK + first + end + "y.rec" + end);
            Open(w, "list.mlt");
            ASSERT_EQ(w.Boxes(), std::vector<std::string>{});

            w.kit->boxAnswers = {0};   // the update question: No, the list stays open
            Choose(MENU_RUN);
            EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Update: Do you want to update all project files?"});
            const std::vector<std::string>& log = w.Log();
            EXPECT_NE(std::find(log.begin(), log.end(), "Running x.rec (1 of 2)"), log.end());
            EXPECT_TRUE(Holds(w.data / "%x.out", "x first"));
            EXPECT_TRUE(Holds(w.data / "%y.out", "y second"));

            w.kit->boxes.clear();
            Choose(MENU_TABLES);
            EXPECT_TRUE(Holds(w.data / "%list.mlt.tab", "x first"));
            EXPECT_TRUE(Holds(w.data / "%list.mlt.tab", "y second"));
            Choose(MENU_DISTANCES);
            EXPECT_TRUE(Holds(w.data / "%list.mlt.dis", "x first"));
            EXPECT_TRUE(Holds(w.data / "%list.mlt.dis", "y second"));
            EXPECT_EQ(w.Boxes(), std::vector<std::string>{});
        }
}

// An output of the open list whose name is the list's first entry is not
// written over that project.
TEST(ByteOrderMark, NoOutputIsWrittenOverTheFirstEntryOfAMarkedList) {
    for (const auto& [endName, end] : LINE_ENDS) {
        SCOPED_TRACE(endName);
        Workspace w;
        const std::string project = "TITL      an entry of the list" + end + "JOBT          0    1    1" + end;
        WriteText(w.data / "%list.mlt.tab", project);
        WriteText(w.data / "a.rec", project);
        WriteText(w.data / "list.mlt", MARK + "%list.mlt.tab" + end + "a.rec" + end);
        Open(w, "list.mlt");
        ASSERT_EQ(w.Boxes(), std::vector<std::string>{});
        Choose(MENU_TABLES);
        EXPECT_EQ(ReadText(w.data / "%list.mlt.tab"), project);
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: The table of " + (w.data / "list.mlt").string() +
                                                      " would be written to %list.mlt.tab, which is %list.mlt.tab, a "
                                                      "project the batch file lists; it is not written"});
    }
}

TEST(ByteOrderMark, AProjectSavedWithAMarkOpensWithItsTitleAndRuns) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const auto& [endName, end] : LINE_ENDS) {
        SCOPED_TRACE(endName);
        Workspace w;
        CopyPattern(w);
        WriteText(w.data / "x.rec", Example("x saved as UTF-8", end, true));
        Open(w, "x.rec");
        ASSERT_EQ(w.Boxes(), std::vector<std::string>{});
        EXPECT_EQ(projectFiles().projectTitle, "x saved as UTF-8");

        Choose(MENU_RUN);
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{});
        EXPECT_TRUE(Holds(w.data / "%x.out", " x saved as UTF-8"));

        w.kit->ScriptDialog(DIALOG_FILES).Press(1);
        EditFiles();
        const kit::RecordedDialog* files = w.kit->LastDialog(DIALOG_FILES);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->shown.at(FIELD_TITLE), "x saved as UTF-8");
        const std::vector<std::string> lines = ReadLines(w.data / "%x.par");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("TITL") != std::string::npos; }),
                  1);
        EXPECT_EQ(projectFiles().projectTitle, "x saved as UTF-8");
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{});
    }
}
