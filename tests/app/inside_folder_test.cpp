// Files inside a project folder that the names a project or a batch file
// carries must not destroy: the measured pattern, the batch file, the project
// file and the project's own files. Each row sets up the received folder,
// opens a file, gives one command through the shell's menu with its answers
// and expects its boxes (none where the command is harmless). In every row
// the pattern, the batch files and the project file stay byte for byte as
// they were, unless the row names them as changed.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/base/shell_state.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "tests/app/example_project.hpp"
#include "tests/app/workspace.hpp"

namespace korvane::test {
namespace {

constexpr const char* PATTERN = EXAMPLE_PATTERN;
constexpr const char* PROJECT = "example.rec";
constexpr int MENU_SAVE_AS = 40025, MENU_FILES = 40029, MENU_RUN = 40041;
constexpr int DIALOG_FILES = 101, FIELD_WORKING_COPY = 1017, BOX_WORKING_COPY_DEFAULT = 1032;

// The received folder: the example project and its pattern.
struct Folder {
    fs::path here;

    explicit Folder(const Workspace& w) : here(w.data / "received") {
        fs::create_directories(here / "data");
        WriteLines(here / PROJECT, ExampleWithOneCycle());
        fs::copy_file(EXAMPLES / PATTERN, here / PATTERN);
    }
    std::string Path(const std::string& name) const { return (here / name).lexically_normal().string(); }
    void Project(const std::vector<std::string>& records) const {
        WriteLines(here / PROJECT, ExampleWithOneCycle(records));
    }
    // A record-patch file: the example with a new title, then the entries given.
    void Chain(const std::vector<std::string>& next) const {
        std::vector<std::string> lines = {"example", Rec("TITL", "patched"), ""};
        lines.insert(lines.end(), next.begin(), next.end());
        WriteLines(here / "chain.exp", lines);
    }
};

using Boxes = std::function<std::vector<std::string>(const Folder&)>;
using Command = std::function<void(Workspace&, const Folder&)>;

struct Row {
    const char* what;
    std::function<void(const Folder&)> setup;   // what the folder holds besides the example
    const char* open;                           // the file opened first
    Command command;                            // given through the menu, with its answers
    Boxes boxes;                                // expected, "title: text", in order
    std::vector<std::string> changes = {};      // the watched files the row changes
    std::vector<std::string> kept = {};         // further files that must stay as they were
    Command check = nullptr;                    // what else holds afterwards
};

const Boxes NONE = [](const Folder&) { return std::vector<std::string>{}; };

Boxes Box(std::function<std::string(const Folder&)> text) {
    return [=](const Folder& f) { return std::vector<std::string>{"Error: " + text(f)}; };
}

void Choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

// The Files editor with its working-copy name set to name, closed with OK.
Command FilesEditorWorkingCopy(std::string name) {
    return [=](Workspace& w, const Folder&) {
        w.kit->ScriptDialog(DIALOG_FILES)
            .Change(BOX_WORKING_COPY_DEFAULT, "0")
            .Set(FIELD_WORKING_COPY, name)
            .Press(kit::DIALOG_OK);
        Choose(MENU_FILES);
    };
}

// Save as with the name chosen in the file dialog, relative to the folder.
Command SaveAs(std::string name) {
    return [=](Workspace& w, const Folder& f) {
        w.kit->fileAnswers = {f.Path(name)};
        Choose(MENU_SAVE_AS);
    };
}

const Command RUN = [](Workspace&, const Folder&) { Choose(MENU_RUN); };

// A run that ended well logs no "Refinement interupted" last.
void Refined(Workspace& w) {
    ASSERT_FALSE(w.Log().empty());
    EXPECT_NE(w.Log().back(), "Refinement interupted");
}

// A batch refused before its first run: nothing ran, so no listing exists.
void NothingRun(Workspace& w, const Folder& f) {
    EXPECT_EQ(w.Log().back(), "Refinement interupted");
    EXPECT_FALSE(fs::exists(f.here / "%example.out"));
}

std::string ChainBox(const Folder& f, const std::string& entry, const std::string& why) {
    return "The batch file " + f.Path("chain.exp") + " would replace " + entry + ", " + why + "; nothing is run";
}

const Row ROWS[] = {
    // The Files editor applies the rule of open and Run before it writes.
    {"Files editor: PWPR = the pattern", nullptr, PROJECT, FilesEditorWorkingCopy(PATTERN),
     Box([](const Folder&) {
         return std::string("PWPR names data/SiC_Zn.gdf, which PWDT names too; %example.par is used instead");
     }),
     {}, {}, [](Workspace&, const Folder&) { EXPECT_EQ(projectFiles().workingCopyFile, "%example.par"); }},
    {"Files editor: PWPR = the background file",
     [](const Folder& f) {
         f.Project({Rec("PWBG", "data/bg.gdf")});
         fs::copy_file(f.here / PATTERN, f.here / "data/bg.gdf");
     },
     PROJECT, FilesEditorWorkingCopy("data/bg.gdf"),
     Box([](const Folder&) {
         return std::string("PWPR names data/bg.gdf, which PWBG names too; %example.par is used instead");
     }),
     {}, {"data/bg.gdf"}},
    {"Files editor: PWPR = the project through a link and ..",
     [](const Folder& f) {
         fs::create_directory(f.here / "other");
         fs::create_directory_symlink("../other", f.here / "data/x");   // data/x/.. is the folder itself
     },
     PROJECT, FilesEditorWorkingCopy("data/x/../example.rec"),
     Box([](const Folder& f) {
         return "The project file " + f.Path(PROJECT) + " is named as one of its own output files";
     })},
    // Each entry an .exp chain creates or replaces is checked before the first run.
    {".exp chain naming the pattern", [](const Folder& f) { f.Chain({PATTERN}); }, "chain.exp", RUN,
     Box([](const Folder& f) { return ChainBox(f, PATTERN, "which PWDT names"); }), {}, {}, NothingRun},
    {".exp chain naming the batch file", [](const Folder& f) { f.Chain({"chain.exp"}); }, "chain.exp", RUN,
     Box([](const Folder& f) { return ChainBox(f, "chain.exp", "which is the batch file itself"); }), {}, {},
     NothingRun},
    {".exp chain naming a file that is no project",
     [](const Folder& f) {
         f.Chain({"notes.png"});
         WriteText(f.here / "notes.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
     },
     "chain.exp", RUN, Box([](const Folder& f) { return ChainBox(f, "notes.png", "which is not a project file"); }),
     {}, {"notes.png"}, NothingRun},
    {".exp chain naming a new project", [](const Folder& f) { f.Chain({"next"}); }, "chain.exp", RUN, NONE,
     {PROJECT},   // patched, then updated with its result
     {},
     [](Workspace& w, const Folder& f) {
         Refined(w);
         EXPECT_EQ(ReadLines(f.here / PROJECT)[0].substr(0, 17), Rec("TITL", "patched"));
         EXPECT_TRUE(fs::exists(f.here / "next.rec"));
         EXPECT_EQ(projectFiles().projectPath, f.Path("next.rec"));   // the one updated last, reopened
     }},
    // Save as never writes over a file of the open project but the project file.
    {"Save as onto the pattern", nullptr, PROJECT, SaveAs(PATTERN),
     Box([](const Folder& f) { return "Save as would destroy " + f.Path(PATTERN) + ", the project's pattern"; }), {},
     {}, [](Workspace&, const Folder& f) { EXPECT_EQ(projectFiles().projectPath, f.Path(PROJECT)); }},
    {"Save as onto the backup",
     [](const Folder& f) { WriteLines(f.here / "%example.bck", ExampleWithOneCycle({Rec("TITL", "backed up")})); },
     PROJECT,
     SaveAs("%example.bck"),
     Box([](const Folder& f) { return "Save as would destroy " + f.Path("%example.bck") + ", the project's backup"; }),
     {}, {"%example.bck"}},
    {"Save as into another folder, then Run", [](const Folder& f) { fs::create_directory(f.here / "../moved"); },
     PROJECT,
     [](Workspace& w, const Folder& f) {
         SaveAs("../moved/copy.rec")(w, f);
         Choose(MENU_RUN);
     },
     NONE, {}, {},
     [](Workspace& w, const Folder& f) {
         const std::string pattern = (fs::canonical(f.here) / PATTERN).string();
         const std::vector<std::string>& log = w.Log();
         EXPECT_NE(std::find(log.begin(), log.end(), "PWDT names " + pattern + " instead of " + PATTERN), log.end());
         Refined(w);
         const fs::path moved = f.here / "../moved";
         EXPECT_EQ(ReadLines(moved / "copy.rec")[2], Rec("PWDT", pattern));
         bool resultRecords = false;
         for (const std::string& line : ReadLines(moved / "%copy.par")) resultRecords |= line.rfind("RVAL", 0) == 0;
         EXPECT_TRUE(resultRecords);
         EXPECT_GT(plotState().loadedPointCount, 0);
     }},
};

// The bytes of the watched files of a row: the pattern, the project file,
// every batch file in the folder and the row's further files, less the ones
// it changes.
std::map<std::string, std::string> Watched(const Folder& f, const Row& row) {
    std::vector<std::string> names = {PROJECT, PATTERN};
    for (const auto& e : fs::directory_iterator(f.here))
        for (const char* ending : {".exp", ".mlt", ".edt"})
            if (e.path().extension() == ending) names.push_back(e.path().filename().string());
    names.insert(names.end(), row.kept.begin(), row.kept.end());
    std::map<std::string, std::string> bytes;
    for (const std::string& name : names)
        if (std::find(row.changes.begin(), row.changes.end(), name) == row.changes.end())
            bytes[name] = fs::exists(f.here / name) ? ReadText(f.here / name) : "(missing)";
    return bytes;
}

}  // namespace

TEST(InsideFolder, NoNameDestroysAFileOfTheFolder) {
    if (!fs::exists(EXAMPLES / PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.what);
        Workspace w;
        const Folder f(w);
        if (row.setup) row.setup(f);
        const std::map<std::string, std::string> before = Watched(f, row);

        w.kit->fileAnswers = {f.Path(row.open)};
        OpenProject(0);
        ASSERT_TRUE(w.Boxes().empty());
        row.command(w, f);

        EXPECT_EQ(w.Boxes(), row.boxes(f));
        EXPECT_EQ(Watched(f, row), before);
        if (row.check) row.check(w, f);
    }
}

}  // namespace korvane::test
