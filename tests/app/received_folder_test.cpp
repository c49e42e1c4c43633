// A project folder received from elsewhere, opened and run through the shell:
// links, names and batch entries that reach outside the folder or name the
// project's own inputs. Each row expects its boxes (none where the folder is
// harmless); in every row the files outside the folder and every input stay
// byte for byte as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "app/open_project.hpp"
#include "app/project_run.hpp"
#include "tests/app/workspace.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

const fs::path EXAMPLES = fs::path(KORVANE_SOURCE_DIR) / "examples";
constexpr const char* PATTERN = "data/SiC_Zn.gdf";

// The files below dir, by path relative to it, with their bytes.
std::map<std::string, std::string> Contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && !e.is_symlink()) files[fs::relative(e.path(), dir).string()] = ReadText(e.path());
    return files;
}

// The example project with one refinement cycle, and records replaced or added.
std::vector<std::string> Example(const std::vector<std::string>& records) {
    std::vector<std::string> lines;
    for (std::string line : ReadLines(EXAMPLES / "example.rec")) {
        if (line.rfind("RELX", 0) == 0) line = Rec("RELX", "    1  0.05 1.0  1.0  1.0  1.0     20.0      0.02     100.0");
        bool replaced = false;
        for (const std::string& r : records) replaced = replaced || line.compare(0, 4, r, 0, 4) == 0;
        if (!replaced) lines.push_back(line);
    }
    lines.insert(lines.begin() + 1, records.begin(), records.end());
    return lines;
}

// The received folder, with a link "sub" to the folder beside it that holds
// a victim file and a project of its own.
struct Folder {
    fs::path here, outside;
    std::string Dir() const { return here.string() + "/"; }
    std::string BatchBox(const std::string& batch, const std::string& entry) const {
        return "Batch file: The batch file " + (here / batch).string() + " names files outside its folder:\n" +
               entry + "\nRun it?";
    }
};

struct Row {
    const char* what;
    std::function<void(const Folder&)> prepare;   // writes the folder's files
    const char* open;                              // the file opened
    bool run;
    std::function<std::vector<std::string>(const Folder&)> boxes;   // expected, in order
    std::vector<const char*> written;              // files the row must leave in the folder
};

void Project(const Folder& f, const std::vector<std::string>& records) {
    WriteLines(f.here / "example.rec", Example(records));
}

}  // namespace

TEST(ReceivedFolder, WritesNothingOutsideAndNoOutputOverAnInput) {
    if (!fs::exists(EXAMPLES / PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::string outside = ", outside the project directory; ";
    // The box of an output name given way to its default, on open and again on
    // Run, where the default has the project's directory in front.
    const auto onOpenAndRun = [](std::string key, std::string name, std::string reason, std::string extension) {
        return [=](const Folder& f) {
            const std::string box = "Error: " + key + " names " + name + reason;
            return std::vector<std::string>{box + "%example" + extension + " is used instead",
                                            box + f.Dir() + "%example" + extension + " is used instead"};
        };
    };
    const Row rows[] = {
        {"names inside the folder stand",
         [](const Folder& f) { Project(f, {Rec("PWUT", "results/list.out")}); fs::create_directory(f.here / "results"); },
         "example.rec", true, [](const Folder&) { return std::vector<std::string>{}; },
         {"results/list.out", "%example.sum", "%example.par"}},
        {"PWPR through a directory link, on open",
         [](const Folder& f) { Project(f, {Rec("PWPR", "sub/victim.txt")}); }, "example.rec", false,
         [&](const Folder&) {
             return std::vector<std::string>{"Error: PWPR names sub/victim.txt" + outside + "%example.par is used instead"};
         },
         {"%example.par"}},
        {"PWUT through a directory link, on Run",
         [](const Folder& f) { Project(f, {Rec("PWUT", "sub/victim.txt")}); }, "example.rec", true,
         onOpenAndRun("PWUT", "sub/victim.txt", outside, ".out"), {"%example.out"}},
        {"PWSM through a directory link, on Run",
         [](const Folder& f) { Project(f, {Rec("PWSM", "sub/victim.txt")}); }, "example.rec", true,
         onOpenAndRun("PWSM", "sub/victim.txt", outside, ".sum"), {"%example.sum"}},
        {"PWFO through a directory link, on Run",
         [](const Folder& f) { Project(f, {Rec("PWFO", "sub/victim.txt")}); }, "example.rec", true,
         onOpenAndRun("PWFO", "sub/victim.txt", outside, ".fou"), {"%example.fou"}},
        {".mlt entry outside, answered No",
         [](const Folder& f) { WriteLines(f.here / "list.mlt", {"example", "../outside/op.rec"}); Project(f, {}); },
         "list.mlt", true, [](const Folder& f) { return std::vector<std::string>{f.BatchBox("list.mlt", "../outside/op.rec")}; },
         {}},
        {".exp chain naming a file outside, answered No",
         [](const Folder& f) {
             WriteLines(f.here / "chain.exp", {"example", Rec("SCAL", "0.02"), "", f.outside.string() + "/victim.txt"});
             Project(f, {});
         },
         "chain.exp", true,
         [](const Folder& f) { return std::vector<std::string>{f.BatchBox("chain.exp", f.outside.string() + "/victim.txt")}; },
         {}},
        {".edt patch of a file through a directory link, answered No",
         [](const Folder& f) { WriteLines(f.here / "patch.edt", {"sub/victim.txt", "export PATH=/evil:$PATH"}); },
         "patch.edt", true, [](const Folder& f) { return std::vector<std::string>{f.BatchBox("patch.edt", "sub/victim.txt")}; },
         {}},
        {".exp patch of a file outside, answered No",
         [](const Folder& f) { WriteLines(f.here / "patch.exp", {"../outside/victim.txt", "export PATH=/evil:$PATH"}); },
         "patch.exp", true, [](const Folder& f) { return std::vector<std::string>{f.BatchBox("patch.exp", "../outside/victim.txt")}; },
         {}},
        {"PWPR naming the pattern, on open",
         [](const Folder& f) { Project(f, {Rec("PWPR", PATTERN)}); }, "example.rec", false,
         [](const Folder&) {
             return std::vector<std::string>{"Error: PWPR names data/SiC_Zn.gdf, which PWDT names too; "
                                             "%example.par is used instead"};
         },
         {"%example.par"}},
        {"PWUT naming the pattern, on Run",
         [](const Folder& f) { Project(f, {Rec("PWUT", PATTERN)}); }, "example.rec", true,
         onOpenAndRun("PWUT", PATTERN, ", which PWDT names too; ", ".out"), {"%example.out", "%example.sum"}},
        {"PWSM naming the listing, on Run",
         [](const Folder& f) { Project(f, {Rec("PWUT", "result.txt"), Rec("PWSM", "./result.txt")}); },
         "example.rec", true, onOpenAndRun("PWSM", "./result.txt", ", which PWUT names too; ", ".sum"),
         {"result.txt", "%example.sum"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Workspace w;
        const Folder f{w.data / "received", w.data / "outside"};
        fs::create_directories(f.here / "data");
        fs::copy_file(EXAMPLES / PATTERN, f.here / PATTERN);
        WriteText(f.outside / "victim.txt", "export PATH=/usr/bin\n");
        WriteLines(f.outside / "op.rec", Example({}));
        fs::create_directory_symlink("../outside", f.here / "sub");
        row.prepare(f);
        const std::map<std::string, std::string> outsideBefore = Contents(f.outside);
        const std::map<std::string, std::string> inputsBefore = Contents(f.here);

        w.kit->fileAnswers = {(f.here / row.open).string()};
        OpenProject(0);
        if (row.run) RunProject();

        EXPECT_EQ(w.Boxes(), row.boxes(f));
        EXPECT_EQ(Contents(f.outside), outsideBefore);
        const std::map<std::string, std::string> after = Contents(f.here);
        for (const auto& [name, bytes] : inputsBefore) {
            if (name.front() == '%') continue;   // the working copy and the run's outputs
            EXPECT_EQ(after.count(name) ? after.at(name) : "(gone)", bytes) << name;
        }
        for (const char* name : row.written) EXPECT_TRUE(after.count(name)) << name;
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
    RunProject();
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: Error opening *.gdf raw data file"});
    EXPECT_EQ(w.Log().back(), "Refinement interupted");

    w.kit->boxes.clear();
    w.kit->fileAnswers = {(here / "fifo.rec").string()};
    OpenProject(0);
    ::alarm(0);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error opening: " + (here / "fifo.rec").string()});
    EXPECT_EQ(projectFiles().projectPath, " ");
}
