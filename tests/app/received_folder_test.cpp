// A project folder received from elsewhere (archives carry links, hard links
// and FIFOs), opened and used through the shell's menu: links, names and
// batch entries that reach outside the folder or name the project's own
// inputs. Each row sets up the folder, opens a file, chooses a command and
// expects its boxes (none where the folder is harmless). In every row the
// files outside the folder and every input stay byte for byte as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "app/project_life.hpp"
#include "fourier/fourier_atoms.hpp"
#include "kit/dialogs.hpp"
#include "tests/app/project_scene.hpp"
#include "tests/app/workspace.hpp"
#include "tests/file_size_limit.hpp"

namespace korvane::test {
namespace {

constexpr const char* PATTERN = EXAMPLE_PATTERN;
constexpr int MENU_SAVE_JPG = 40004, MENU_SAVE_BMP = 40026, MENU_SAVE_EPS = 40027;
constexpr int MENU_RUN = 40041, MENU_ADD_FOURIER_ATOMS = 40051;
constexpr int OPEN_ONLY = 0;

const std::vector<std::string> PEAKS = {
    "XYZ       P 87     1   0.10000   0.20000   0.30000   0.10000   1.00000",
    "XYZ       P 52     1   0.40000   0.10000   0.20000   0.10000   1.00000"};

// The received folder with the example project and its pattern, and a folder
// beside it that the project must not reach: a victim file, a peak file and
// a project. "sub" in the folder is a link to that folder.
struct Folder {
    fs::path here, outside;

    explicit Folder(const Workspace& w) : here(w.data / "received"), outside(w.data / "outside") {
        fs::create_directories(here / "data");
        fs::create_directories(outside);
        WriteLines(here / "example.rec", ExampleWithOneCycle());
        fs::copy_file(EXAMPLES / PATTERN, here / PATTERN);
        WriteText(outside / "victim.txt", "export PATH=/usr/bin\n");
        WriteLines(outside / "victim.prm", PEAKS);
        WriteLines(outside / "op.rec", ExampleWithOneCycle());
        fs::create_directory_symlink("../outside", here / "sub");
    }
    void Project(const std::vector<std::string>& records) const {
        WriteLines(here / "example.rec", ExampleWithOneCycle(records));
    }
    void Link(const std::string& name, const std::string& outsideFile) const {
        fs::create_symlink(outside / outsideFile, here / name);
    }
    void HardLink(const std::string& name, const std::string& input) const {
        fs::create_hard_link(here / input, here / name);
    }
    std::vector<std::string> BatchBox(const std::string& batch, const std::string& entry) const {
        return {"Batch file: The batch file " + (here / batch).string() + " names files outside its folder:\n" +
                entry + "\nRun it?"};
    }
};

using Boxes = std::function<std::vector<std::string>(const Folder&)>;

struct Row {
    const char* what;
    std::function<void(const Folder&)> setup;
    const char* open;                      // the file opened
    int menu;                              // the command chosen then, or OPEN_ONLY
    Boxes boxes;                           // expected, "title: text", in order
    std::vector<const char*> written;      // regular files the row leaves in the folder (a link replaced)
    bool interrupted = false;              // Run ends with "Refinement interupted"
    std::function<void(Workspace&)> answers = nullptr;   // dialogs the command shows
};

const Boxes NONE = [](const Folder&) { return std::vector<std::string>{}; };
const std::string OUTSIDE = ", outside the project directory; ";

// The box of an output name given way to its default at the open; Run
// writes the files the open settled without a box of its own.
Boxes OnOpen(std::string key, std::string name, std::string reason, std::string extension) {
    return [=](const Folder&) {
        return std::vector<std::string>{"Error: " + key + " names " + name + reason + "%example" + extension +
                                        " is used instead"};
    };
}

const Row ROWS[] = {
    {"names inside the folder stand",
     [](const Folder& f) { f.Project({Rec("PWUT", "results/list.out")}); fs::create_directory(f.here / "results"); },
     "example.rec", MENU_RUN, NONE, {"results/list.out", "%example.sum", "%example.par"}},
    // Output names through a directory link.
    {"PWPR through a directory link, on open", [](const Folder& f) { f.Project({Rec("PWPR", "sub/victim.txt")}); },
     "example.rec", OPEN_ONLY,
     [](const Folder&) {
         return std::vector<std::string>{"Error: PWPR names sub/victim.txt" + OUTSIDE + "%example.par is used instead"};
     },
     {"%example.par"}},
    {"PWUT through a directory link, on Run", [](const Folder& f) { f.Project({Rec("PWUT", "sub/victim.txt")}); },
     "example.rec", MENU_RUN, OnOpen("PWUT", "sub/victim.txt", OUTSIDE, ".out"), {"%example.out"}},
    {"PWSM through a directory link, on Run", [](const Folder& f) { f.Project({Rec("PWSM", "sub/victim.txt")}); },
     "example.rec", MENU_RUN, OnOpen("PWSM", "sub/victim.txt", OUTSIDE, ".sum"), {"%example.sum"}},
    {"PWFO through a directory link, on Run", [](const Folder& f) { f.Project({Rec("PWFO", "sub/victim.txt")}); },
     "example.rec", MENU_RUN, OnOpen("PWFO", "sub/victim.txt", OUTSIDE, ".fou"), {"%example.fou"}},
    // Batch entries outside the folder, answered No (the default).
    {".mlt entry outside, answered No",
     [](const Folder& f) { WriteLines(f.here / "list.mlt", {"example", "../outside/op.rec"}); }, "list.mlt",
     MENU_RUN, [](const Folder& f) { return f.BatchBox("list.mlt", "../outside/op.rec"); }, {}, true},
    {".exp chain naming a file outside, answered No",
     [](const Folder& f) {
         WriteLines(f.here / "chain.exp", {"example", Rec("SCAL", "0.02"), "", f.outside.string() + "/op.rec"});
     },
     "chain.exp", MENU_RUN,
     [](const Folder& f) { return f.BatchBox("chain.exp", f.outside.string() + "/op.rec"); }, {}, true},
    // (A batch entry that is no project is refused before the question: the
    // entries here are a project outside.)
    {".edt patch of a file through a directory link, answered No",
     [](const Folder& f) { WriteLines(f.here / "patch.edt", {"sub/op.rec", Rec("TITL", "patched")}); },
     "patch.edt", MENU_RUN, [](const Folder& f) { return f.BatchBox("patch.edt", "sub/op.rec"); }, {}, true},
    {".exp patch of a file outside, answered No",
     [](const Folder& f) { WriteLines(f.here / "patch.exp", {"../outside/op.rec", Rec("TITL", "patched")}); },
     "patch.exp", MENU_RUN, [](const Folder& f) { return f.BatchBox("patch.exp", "../outside/op.rec"); }, {},
     true},
    // Links planted at the files the commands write: replaced, not followed.
    {"link at the JPG export", [](const Folder& f) { f.Link("example.jpg", "victim.txt"); }, "example.rec",
     MENU_SAVE_JPG, NONE, {"example.jpg"}},
    {"link at the BMP export", [](const Folder& f) { f.Link("example.bmp", "victim.txt"); }, "example.rec",
     MENU_SAVE_BMP, NONE, {"example.bmp"}},
    {"link at the EPS export", [](const Folder& f) { f.Link("example.eps", "victim.txt"); }, "example.rec",
     MENU_SAVE_EPS, NONE, {"example.eps"}},
    {"link at the peak file, Add Fourier atoms", [](const Folder& f) { f.Link("%example.prm", "victim.prm"); },
     "example.rec", MENU_ADD_FOURIER_ATOMS, NONE, {"%example.prm"}, false,
     [](Workspace& w) { w.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(kit::DIALOG_OK); }},
    // Outputs that name an input or each other.
    {"PWPR naming the pattern, on open", [](const Folder& f) { f.Project({Rec("PWPR", PATTERN)}); }, "example.rec",
     OPEN_ONLY,
     [](const Folder&) {
         return std::vector<std::string>{"Error: PWPR names data/SiC_Zn.gdf, which PWDT names too; "
                                         "%example.par is used instead"};
     },
     {"%example.par"}},
    {"PWUT naming the pattern, on Run", [](const Folder& f) { f.Project({Rec("PWUT", PATTERN)}); }, "example.rec",
     MENU_RUN, OnOpen("PWUT", PATTERN, ", which PWDT names too; ", ".out"), {"%example.out", "%example.sum"}},
    {"PWSM naming the listing, on Run",
     [](const Folder& f) { f.Project({Rec("PWUT", "result.txt"), Rec("PWSM", "./result.txt")}); }, "example.rec",
     MENU_RUN, OnOpen("PWSM", "./result.txt", ", which PWUT names too; ", ".sum"),
     {"result.txt", "%example.sum"}},
    // Hard links at the outputs: another name of an input, replaced by the output.
    {"listing hard-linked to the project file, Run", [](const Folder& f) { f.HardLink("%example.out", "example.rec"); },
     "example.rec", MENU_RUN, NONE, {"%example.out"}},
    {"summary hard-linked to the pattern, Run", [](const Folder& f) { f.HardLink("%example.sum", PATTERN); },
     "example.rec", MENU_RUN, NONE, {"%example.sum"}},
};

void Choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

}  // namespace

TEST(ReceivedFolder, WritesNothingOutsideAndNoOutputOverAnInput) {
    if (!fs::exists(EXAMPLES / PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.what);
        Workspace w;
        const Folder f(w);
        row.setup(f);
        const std::map<std::string, std::string> outsideBefore = Contents(f.outside);
        const std::map<std::string, std::string> inputsBefore = Contents(f.here);

        w.kit->fileAnswers = {(f.here / row.open).string()};
        OpenProject(0);
        if (row.answers) row.answers(w);
        if (row.menu != OPEN_ONLY) Choose(row.menu);

        EXPECT_EQ(w.Boxes(), row.boxes(f));
        EXPECT_EQ(Contents(f.outside), outsideBefore);
        const std::map<std::string, std::string> after = Contents(f.here);
        for (const auto& [name, bytes] : inputsBefore) {
            if (name.front() == '%') continue;   // the working copy and the run's outputs
            EXPECT_EQ(after.count(name) ? after.at(name) : "(gone)", bytes) << name;
        }
        for (const char* name : row.written) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.here / name))) << name;
        }
        if (row.menu == MENU_RUN) {
            EXPECT_EQ(w.Log().back() == "Refinement interupted", row.interrupted);
        }
    }
}

// A FIFO where a file is expected is refused at once, never waited on: named
// as the pattern, Run takes the reader's "Error opening" path; opened as the
// project, the project is not opened.
TEST(ReceivedFolder, AFifoIsRefusedNotWaitedOn) {
    Workspace w;
    const fs::path here = w.data / "received";
    fs::create_directories(here / "data");
    ASSERT_EQ(::mkfifo((here / PATTERN).c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((here / "fifo.rec").c_str(), 0600), 0);
    WriteLines(here / "example.rec", ReadLines(EXAMPLES / "example.rec"));
    ::alarm(60);   // a wait ends the test instead of hanging it

    w.kit->fileAnswers = {(here / "example.rec").string()};
    OpenProject(0);
    Choose(MENU_RUN);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: Error opening *.gdf raw data file"});
    EXPECT_EQ(w.Log().back(), "Refinement interupted");

    w.kit->boxes.clear();
    w.kit->fileAnswers = {(here / "fifo.rec").string()};
    OpenProject(0);
    ::alarm(0);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error opening: " + (here / "fifo.rec").string()});
    EXPECT_EQ(projectFiles().projectPath, " ");
}

// A huge file where a project is expected (a sparse one takes next to
// nothing on disk) is read no further than a project reaches, under a memory
// limit far below its length: opened, named as the working copy, chosen for
// Restore and named as an entry of a chain, it is refused as no project with
// the reason, and the program goes on. Each step says what it met when it
// fails; a read of the whole file ends the child with std::bad_alloc.
TEST(ReceivedFolder, AHugeFileIsNoProjectAndIsNotReadWhole) {
    if (UNDER_ADDRESS_SANITIZER) GTEST_SKIP() << "a memory limit cannot be set under the address sanitizer";
    constexpr off_t HUGE_BYTES = off_t(6) << 30;   // 6 GB
    constexpr rlim_t MEMORY = rlim_t(3) << 30;     // 3 GB
    Workspace w;
    const fs::path here = w.data / "received";
    fs::create_directories(here);
    for (const char* name : {"huge.rec", "huge.par", "huge.bck", "huge2.rec"}) {
        WriteText(here / name, Rec("TITL", "the start of a project, then nothing but zeros") + "\n");
        ASSERT_EQ(::truncate((here / name).c_str(), HUGE_BYTES), 0);
    }
    std::vector<std::string> lines = ExampleLines();
    lines.insert(lines.begin() + 1, Rec("PWPR", "huge.par"));
    WriteLines(here / "p.rec", lines);
    WriteLines(here / "chain.exp", {"p", Rec("SCAL", "0.02"), "", "huge2.rec"});
    const std::string tooLong = "more than 1048576 bytes before its end line";
    const std::string chain = (here / "chain.exp").string();

    const int result = RunWithMemoryLimit(MEMORY, [&] {
        int step = 0;
        auto expect = [&](const std::vector<std::string>& boxes) {
            ++step;
            if (w.Boxes() == boxes) return w.kit->boxes.clear(), true;
            for (const std::string& box : w.Boxes()) std::fprintf(stderr, "step %d, box: %s\n", step, box.c_str());
            return false;
        };
        w.kit->fileAnswers = {(here / "huge.rec").string()};
        OpenProject(0);
        if (!expect({"Error: Error reading recfile: " + (here / "huge.rec").string() + " holds " + tooLong +
                     ", more than any project"}) ||
            projectFiles().projectPath != " ")
            return 1;
        w.kit->fileAnswers = {(here / "p.rec").string()};
        OpenProject(0);
        if (!expect({"Error: PWPR names huge.par, which holds no project (" + tooLong + "); %p.par is used instead"}))
            return 2;
        w.kit->fileAnswers = {(here / "huge.bck").string()};
        RestoreProject();
        if (!expect({"Error: " + (here / "huge.bck").string() + " holds no project: " + tooLong +
                     "; the working copy %p.par stays as it is"}))
            return 3;
        w.kit->fileAnswers = {chain};
        OpenProject(0);
        Choose(MENU_RUN);
        if (!expect({"Error: The batch file " + chain + " would replace huge2.rec, which is not a project file (" +
                     tooLong + "); nothing is run"}) ||
            w.Log().back() != "Refinement interupted")
            return 4;
        return 0;
    });
    EXPECT_EQ(result, 0) << "-1: the child did not end normally";
    for (const char* name : {"huge.rec", "huge.par", "huge.bck", "huge2.rec"})
        EXPECT_EQ(fs::file_size(here / name), uintmax_t(HUGE_BYTES)) << name;
}

// A file without line ends listed in a batch file (received so, or cut
// from its line ends), just longer than a project's text may be: Tables,
// Distances and angles and Run read it no further than that bound and refuse
// it with a box naming it. A list that names only it keeps its last table
// and listing; a list with another entry treats it as any entry that does
// not load (Tables and Distances write the other's page, a run ends there).
// The bound itself, and that no more is read past it however long the file
// is, are the line reader's (tests/app/base/bounded_lines_test.cpp).
TEST(ReceivedFolder, AListedFileWithoutLineEndsIsRefusedAtAProjectsBound) {
    if (!fs::exists(EXAMPLES / PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    constexpr int MENU_TABLES = 40054, MENU_DISTANCES = 40046;
    const std::string refusal = "Error: Error reading recfile: huge.rec holds more than 1048576 bytes before its end "
                                "line, more than any project or batch file";
    const struct {
        const char* what;
        int menu;
        const char* output;   // the output kept or written
    } commands[] = {{"Tables", MENU_TABLES, "%l.mlt.tab"},
                    {"Distances and angles", MENU_DISTANCES, "%l.mlt.dis"},
                    {"Run", MENU_RUN, ""}};
    for (const auto& command : commands)
        for (bool alone : {true, false}) {
            SCOPED_TRACE(std::string(command.what) + (alone ? ", the huge entry alone" : ", after another entry"));
            Workspace w;
            const Folder f(w);
            std::string huge = Rec("TITL", "a project's start, then no line end");
            huge.resize(PROJECT_TEXT_LIMIT + 1, 'x');
            WriteText(f.here / "huge.rec", huge);
            WriteLines(f.here / "l.mlt", alone ? std::vector<std::string>{"huge.rec"}
                                               : std::vector<std::string>{"example.rec", "huge.rec"});
            if (*command.output) WriteText(f.here / command.output, "the last one\n");
            w.kit->fileAnswers = {(f.here / "l.mlt").string()};
            OpenProject(0);
            ASSERT_EQ(projectFiles().projectPath, (f.here / "l.mlt").string());
            w.kit->boxes.clear();
            const size_t logged = w.Log().size();
            Choose(command.menu);
            const std::vector<std::string> added(w.Log().begin() + long(logged), w.Log().end());
            auto logs = [&](const std::string& line) {
                return std::find(added.begin(), added.end(), line) != added.end();
            };
            EXPECT_EQ(w.Boxes(), std::vector<std::string>{refusal});
            EXPECT_EQ(ReadText(f.here / "huge.rec"), huge);
            if (command.menu == MENU_RUN) {
                EXPECT_TRUE(logs("Error opening or reading huge.rec"));
                EXPECT_EQ(w.Log().back(), "Refinement interupted");
                EXPECT_EQ(fs::exists(f.here / "%example.out"), !alone);
                continue;
            }
            const std::string written = ReadText(f.here / command.output);
            if (alone) {
                EXPECT_EQ(written, "the last one\n");
                const std::string kind = command.menu == MENU_TABLES ? "Table" : "Distance listing";
                EXPECT_TRUE(logs(kind + " not written: " + command.output + " is left as it was"));
            } else {
                EXPECT_NE(written.find("3C-SiC"), std::string::npos);   // the other entry's phase
                EXPECT_EQ(written.find("a project's start"), std::string::npos);
            }
        }
    // The list itself replaced, once open, by one without line ends past the
    // whole-file bound: refused with a box naming it, the last table and
    // listing kept, nothing run. And an entry whose end line stands before a
    // huge tail without line ends, in which the run looks for its scale record.
    for (const auto& command : commands) {
        SCOPED_TRACE(std::string(command.what) + ", the list without line ends");
        Workspace w;
        const Folder f(w);
        const fs::path list = f.here / "l.mlt";
        WriteLines(list, {"example.rec"});
        if (*command.output) WriteText(f.here / command.output, "the last one\n");
        w.kit->fileAnswers = {list.string()};
        OpenProject(0);
        ASSERT_EQ(projectFiles().projectPath, list.string());
        WriteText(list, "example.rec");
        ASSERT_EQ(::truncate(list.c_str(), off_t(1) << 30), 0);
        w.kit->boxes.clear();
        Choose(command.menu);
        const std::string bound = "Error: The batch file " + list.string() + " holds more than 16777216 bytes";
        EXPECT_EQ(w.Boxes(), std::vector<std::string>{
                                 bound + (command.menu == MENU_RUN
                                              ? " before its entries end, more than any batch file; nothing is run"
                                              : std::string(", more than any batch file; the ") +
                                                    (command.menu == MENU_TABLES ? "table" : "distance listing") +
                                                    " is not written")});
        if (*command.output) {
            EXPECT_EQ(ReadText(f.here / command.output), "the last one\n");
        }
        EXPECT_FALSE(fs::exists(f.here / "%example.out"));
    }
    Workspace w;
    const Folder f(w);
    WriteLines(f.here / "tail.rec", {Rec("TITL", "no scale record before its end line"), "END"});
    ASSERT_EQ(::truncate((f.here / "tail.rec").c_str(), off_t(1) << 30), 0);
    WriteLines(f.here / "l.mlt", {"tail.rec"});
    w.kit->fileAnswers = {(f.here / "l.mlt").string()};
    OpenProject(0);
    Choose(MENU_RUN);
    const std::vector<std::string>& log = w.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "tail.rec holds more than 16777216 bytes, more than any project"),
              log.end());
    EXPECT_EQ(log.back(), "Refinement interupted");
}

}  // namespace korvane::test
