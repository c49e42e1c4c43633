// The run files of a project: names from the file-name records and their
// "%" defaults in the project's directory, the run's own temporary file
// beside the project, the cut of the project name, and the failures of the
// step.
#include "engine/input/run_files.hpp"

#include <gtest/gtest.h>

#include "run_support.hpp"

namespace korvane::engine::testing {
namespace {

const std::string MINIMAL = Rec("TITL", "t") + Rec("SCAL", "1.0") + "END\n";

struct FilesResult {
    int errorFlag = -1;
    std::string projectName;
};

FilesResult OpenFiles(RunScene& scene, std::string projectName) {
    FilesResult r;
    ZeroEngineData();
    OpenRunFiles(projectName, r.errorFlag);
    r.projectName = projectName;
    return r;
}

TEST(RunFiles, DefaultNamesInTheProjectDirectory) {
    RunScene scene;
    std::filesystem::create_directories(scene.path("work"));
    scene.Write("work/quartz.rec", Rec("PWPR", "") + MINIMAL);
    FilesResult r = OpenFiles(scene, scene.path("work/quartz.rec"));
    ASSERT_EQ(r.errorFlag, 0);
    const EngineFiles& f = engineFiles();
    const std::string dir = scene.path("work/");
    EXPECT_EQ(f.projectFileName, dir + "quartz.rec");
    EXPECT_EQ(f.parameterFileName, dir + "%quartz.par");
    EXPECT_EQ(f.listFileName, dir + "%quartz.out");
    EXPECT_EQ(f.summaryFileName, dir + "%quartz.sum");
    EXPECT_EQ(f.fourierFileName, dir + "%quartz.fou");
    // The run's own temporary file beside the project, with a name pattern
    // of its own.
    const std::string prefix = dir + "quartz.rec.korvane-run-";
    ASSERT_EQ(f.temporaryFileName.size(), prefix.size() + 6);
    EXPECT_EQ(f.temporaryFileName.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(std::filesystem::is_regular_file(f.temporaryFileName));
    EXPECT_FALSE(scene.Exists("%par.tmp"));
    EXPECT_EQ(f.rawDataFileName, "");
    EXPECT_EQ(f.backgroundFileName, "");
    EXPECT_EQ(f.weightFileName, "");
    EXPECT_EQ(f.backgroundFileSlot, 0);
    EXPECT_TRUE(IsSlotOpen(f.listFileSlot));
    EXPECT_TRUE(IsSlotOpen(f.parameterFileSlot));
    std::string text;
    EXPECT_EQ(FindRecord("PWPR", text), 0);  // consumed
    EXPECT_EQ(FindRecord("TITL", text), 1);  // left for the input step
    // The listing takes its name when it is closed.
    EXPECT_FALSE(scene.Exists("work/%quartz.out"));
    EXPECT_TRUE(CloseSlot(f.listFileSlot));
    EXPECT_TRUE(scene.Exists("work/%quartz.out"));
}

TEST(RunFiles, NamesFromTheRecords) {
    RunScene scene;
    std::filesystem::create_directories(scene.path("work"));
    const std::string absolute = scene.path("data/bg.dat");
    scene.Write("work/quartz.recXYZ", Rec("PWDT", "scan.xy") + Rec("PWBG", absolute) +
                                          Rec("PWWG", "w.dat") + Rec("PWPR", "result.par") +
                                          Rec("PWUT", "list.out") + Rec("PWSM", "s.sum") +
                                          Rec("PWFO", "f.fou") + MINIMAL);
    scene.Write("work/quartz.rec", Rec("PWDT", "other.xy") + MINIMAL);   // not the file named
    // The file named is run, by its whole name.
    FilesResult r = OpenFiles(scene, scene.path("work/quartz.recXYZ"));
    ASSERT_EQ(r.errorFlag, 0);
    const std::string dir = scene.path("work/");
    EXPECT_EQ(r.projectName, dir + "quartz.recXYZ");
    EXPECT_EQ(engineFiles().projectFileName, dir + "quartz.recXYZ");
    const EngineFiles& f = engineFiles();
    EXPECT_EQ(f.rawDataFileName, dir + "scan.xy");
    EXPECT_EQ(f.backgroundFileName, absolute);  // a path stays as written
    EXPECT_EQ(f.backgroundFileSlot, BACKGROUND_FILE_MARKER);
    EXPECT_EQ(f.weightFileName, dir + "w.dat");
    EXPECT_EQ(f.parameterFileName, dir + "result.par");
    EXPECT_EQ(f.listFileName, dir + "list.out");
    EXPECT_EQ(f.summaryFileName, dir + "s.sum");
    EXPECT_EQ(f.fourierFileName, dir + "f.fou");
}

// A file name holding a tab (inside it or after it) names no file: the run
// refuses it with the box naming its record, and makes none of its files.
TEST(RunFiles, ANameHoldingATabIsRefusedNamingItsRecord) {
    for (const char* key : {"PWDT", "PWBG", "PWWG", "PWPR", "PWUT", "PWSM", "PWFO"})
        for (const char* name : {"scan\t1.xy", "scan.xy\t"}) {
            SCOPED_TRACE(std::string(key) + " " + name);
            RunScene scene;
            scene.Write("quartz.rec", Rec(key, name) + MINIMAL);
            FilesResult r = OpenFiles(scene, scene.path("quartz.rec"));
            EXPECT_EQ(r.errorFlag, 1);
            ASSERT_EQ(scene.kit().boxes.size(), 1u);
            EXPECT_EQ(scene.kit().boxes[0].text, "Error reading " + std::string(key) + " record");
            EXPECT_EQ(scene.Entries(), std::vector<std::string>{"quartz.rec"});
            FreeProjectRecords();
        }
}

// Output names that reach outside the project's directory, also through a
// directory link, give way to their defaults with a box, so a run never
// writes over a file elsewhere; names inside the directory stand.
TEST(RunFiles, OutputNamesOutsideTheProjectDirectoryTakeTheirDefaults) {
    RunScene scene;
    std::filesystem::create_directories(scene.path("work/sub"));
    std::filesystem::current_path(scene.path("work"));   // as opening the project left it
    const std::string dir = scene.path("work/");
    struct Output { const char* key; const char* fallback; std::string EngineFiles::*name; };
    const Output outputs[] = {{"PWPR", "%quartz.par", &EngineFiles::parameterFileName},
                              {"PWUT", "%quartz.out", &EngineFiles::listFileName},
                              {"PWSM", "%quartz.sum", &EngineFiles::summaryFileName},
                              {"PWFO", "%quartz.fou", &EngineFiles::fourierFileName}};
    std::filesystem::create_directory_symlink("..", scene.path("work/up"));   // a link that leads out
    const std::string outsideNames[] = {"../notes.txt", scene.path("notes.txt"), "sub/../../notes.txt",
                                        "..\\notes.txt", "up/notes.txt"};
    for (const Output& o : outputs) {
        for (const std::string& name : outsideNames) {
            SCOPED_TRACE(std::string(o.key) + " " + name);
            scene.Write("notes.txt", "my notes\n");
            scene.Write("work/quartz.rec", Rec(o.key, name) + MINIMAL);
            scene.kit().boxes.clear();
            FilesResult r = OpenFiles(scene, dir + "quartz.rec");
            ASSERT_EQ(r.errorFlag, 0);
            EXPECT_EQ(engineFiles().*o.name, dir + o.fallback);
            ASSERT_EQ(scene.kit().boxes.size(), 1u);
            EXPECT_EQ(scene.kit().boxes[0].title, "Error");
            EXPECT_EQ(scene.kit().boxes[0].text, std::string(o.key) + " names " + name +
                                                     ", outside the project directory; " + dir +
                                                     o.fallback + " is used instead");
            CloseSlot(engineFiles().listFileSlot);
            CloseSlot(engineFiles().parameterFileSlot);
            EXPECT_EQ(scene.Read("notes.txt"), "my notes\n");
        }
        // Each output a name of its own: an earlier one's file holds no other output.
        for (const std::string& name : {"sub/" + std::string(o.key), dir + "abs." + o.key}) {
            SCOPED_TRACE(std::string(o.key) + " " + name);
            scene.Write("work/quartz.rec", Rec(o.key, name) + MINIMAL);
            scene.kit().boxes.clear();
            FilesResult r = OpenFiles(scene, dir + "quartz.rec");
            ASSERT_EQ(r.errorFlag, 0);
            EXPECT_EQ(engineFiles().*o.name, name);
            EXPECT_TRUE(scene.kit().boxes.empty());
            CloseSlot(engineFiles().listFileSlot);
            CloseSlot(engineFiles().parameterFileSlot);
        }
    }
}

// Before anything is written, an output that is an input of the run or an
// earlier output takes its default; when the default is taken too the run
// stops with nothing opened or created.
TEST(RunFiles, OutputsThatAreInputsOrEachOtherTakeTheirDefaults) {
    RunScene scene;
    std::filesystem::create_directories(scene.path("work"));
    std::filesystem::current_path(scene.path("work"));   // as opening the project left it
    const std::string dir = scene.path("work/");
    scene.Write("work/scan.xy", "1 2\n");
    scene.Write("work/quartz.rec", Rec("PWDT", "scan.xy") + Rec("PWUT", "scan.xy") + Rec("PWSM", "s.txt") +
                                       Rec("PWFO", "./s.txt") + MINIMAL);
    FilesResult r = OpenFiles(scene, dir + "quartz.rec");
    ASSERT_EQ(r.errorFlag, 0);
    EXPECT_EQ(engineFiles().listFileName, dir + "%quartz.out");
    EXPECT_EQ(engineFiles().summaryFileName, dir + "s.txt");   // a name with a path stays as written
    EXPECT_EQ(engineFiles().fourierFileName, dir + "%quartz.fou");
    std::vector<std::string> boxes;
    for (const auto& b : scene.kit().boxes) boxes.push_back(b.text);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "PWUT names " + dir + "scan.xy, which PWDT names too; " + dir + "%quartz.out is used instead",
                         "PWFO names ./s.txt, which PWSM names too; " + dir + "%quartz.fou is used instead"}));
    EXPECT_EQ(scene.Read("work/scan.xy"), "1 2\n");
    CloseSlot(engineFiles().listFileSlot);
    CloseSlot(engineFiles().parameterFileSlot);

    RunScene refused;
    refused.Write("quartz.rec", Rec("PWBG", "%quartz.par") + MINIMAL);
    r = OpenFiles(refused, refused.path("quartz.rec"));
    EXPECT_EQ(r.errorFlag, 1);
    ASSERT_EQ(refused.kit().boxes.size(), 1u);
    EXPECT_EQ(refused.kit().boxes[0].text, "PWPR names " + refused.path("%quartz.par") + ", which PWBG names too");
    EXPECT_EQ(engineFiles().parameterFileSlot, 0);
    EXPECT_EQ(engineFiles().listFileSlot, 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(refused.path("")),
                            std::filesystem::directory_iterator()),
              1);   // the project file alone
}

// A link planted at the listing is never written through: the listing
// replaces the link when it is closed and the linked file stays. The old
// fixed temporary name means nothing any more.
TEST(RunFiles, PlantedLinksAreReplacedNotFollowed) {
    for (const char* link : {"%par.tmp", "%quartz.out"}) {
        RunScene scene;
        scene.Write("victim.txt", "precious\n");
        std::filesystem::create_symlink(scene.path("victim.txt"), scene.path(link));
        scene.Write("quartz.rec", MINIMAL);
        FilesResult r = OpenFiles(scene, scene.path("quartz.rec"));
        ASSERT_EQ(r.errorFlag, 0) << link;
        WriteListingLine(" listing");
        EXPECT_TRUE(CloseSlot(engineFiles().listFileSlot));
        EXPECT_TRUE(scene.kit().boxes.empty()) << link;
        EXPECT_EQ(scene.Read("victim.txt"), "precious\n") << link;
        EXPECT_EQ(scene.Read("%quartz.out"), " listing\n") << link;
        EXPECT_EQ(std::filesystem::is_symlink(scene.path(link)), std::string(link) == "%par.tmp");
    }
}

// The defaults are the names the shell gives the open project's files: the
// whole file name but a final ".rec", however long.
TEST(RunFiles, DefaultNamesUseTheProjectsWholeStem) {
    const std::string longName(100, 'q');
    const struct { std::string project, stem; } cases[] = {
        {longName + ".rec", longName},
        {"example.v2.rec", "example.v2"},
        {"example.rec1", "example.rec1"},
        {"example.mlt.REC", "example.mlt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        RunScene scene;
        scene.Write(c.project, MINIMAL);
        FilesResult r = OpenFiles(scene, c.project);  // no directory
        ASSERT_EQ(r.errorFlag, 0);
        EXPECT_EQ(engineFiles().parameterFileName, "%" + c.stem + ".par");
        EXPECT_EQ(engineFiles().listFileName, "%" + c.stem + ".out");
        EXPECT_EQ(engineFiles().summaryFileName, "%" + c.stem + ".sum");
        EXPECT_EQ(engineFiles().fourierFileName, "%" + c.stem + ".fou");
    }
}

// Names are never cut at 256 characters: an output name that does not fit
// with the project's folder takes its default with a box; an input name, or
// a default that does not fit, refuses the run before anything is written.
TEST(RunFiles, NamesOverTheLengthLimitWithTheirFolder) {
    struct Case {
        const char* what;
        size_t folder;        // characters of the project's folder, without its final '/'
        const char* key;      // the record given a name, or "" for none
        size_t nameLength;    // of that name
        bool refused;
        const char* box;      // '@' for the folder, '#' for the name
    } cases[] = {
        {"a listing that fits exactly", 200, "PWUT", 55, false, ""},
        {"a listing one over", 200, "PWUT", 56, false,
         "PWUT names #, over 256 characters with its folder; @/%q.out is used instead"},
        {"a summary one over", 200, "PWSM", 56, false,
         "PWSM names #, over 256 characters with its folder; @/%q.sum is used instead"},
        {"a pattern one over", 200, "PWDT", 56, true, "PWDT names #, over 256 characters with its folder"},
        {"a background one over", 200, "PWBG", 56, true, "PWBG names #, over 256 characters with its folder"},
        // "@/q.rec" is 256 characters, "@/%q.par" one more.
        {"defaults one over", 250, "", 0, true, "PWPR takes its default @/%q.par, over 256 characters with its folder"},
        {"a listing and its default over", 250, "PWUT", 10, true,
         "PWPR takes its default @/%q.par, over 256 characters with its folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunScene scene;
        std::string folder = scene.path("");
        while (folder.back() == '/') folder.pop_back();
        ASSERT_LT(folder.size() + 2, c.folder);
        folder += "/" + std::string(c.folder - folder.size() - 1, 'f');
        ASSERT_EQ(folder.size(), c.folder);
        std::filesystem::create_directory(folder);
        const std::string name(c.nameLength, 'n');
        std::ofstream(folder + "/q.rec") << (*c.key ? Rec(c.key, name) : std::string()) << MINIMAL;
        FilesResult r = OpenFiles(scene, folder + "/q.rec");
        EXPECT_EQ(r.errorFlag, c.refused ? 1 : 0);
        std::string box = c.box;
        for (size_t at; (at = box.find_first_of("@#")) != std::string::npos;)
            box.replace(at, 1, box[at] == '@' ? folder : name);
        std::vector<std::string> boxes;
        for (const auto& b : scene.kit().boxes) boxes.push_back(b.title + ": " + b.text);
        EXPECT_EQ(boxes, box.empty() ? std::vector<std::string>{} : std::vector<std::string>{"Error: " + box});
        if (c.refused) {
            EXPECT_EQ(engineFiles().listFileSlot, 0);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
                      1);   // the project file alone: nothing was written
        } else if (std::string(c.key) == "PWUT") {
            EXPECT_EQ(engineFiles().listFileName, box.empty() ? folder + "/" + name : folder + "/%q.out");
        }
    }
}

TEST(RunFiles, FailuresLeaveNothingOpen) {
    {
        RunScene scene;
        FilesResult r = OpenFiles(scene, scene.path("absent.rec"));
        EXPECT_EQ(r.errorFlag, 1);
        EXPECT_EQ(scene.LogLines().back(), "Error opening or reading " + scene.path("absent.rec"));
    }
    {
        RunScene scene;
        scene.Write("p.rec", Rec("TITL", "t") + "END\n");
        FilesResult r = OpenFiles(scene, scene.path("p.rec"));
        EXPECT_EQ(r.errorFlag, 1);
        EXPECT_EQ(scene.LogLines().back(), "Missing scale factor for KELMIR");
        EXPECT_EQ(engineFiles().parameterFileSlot, 0);
        EXPECT_EQ(engineFiles().listFileSlot, 0);
        // Closed, and named for the driver, which removes it.
        EXPECT_TRUE(std::filesystem::exists(engineFiles().temporaryFileName));
        EXPECT_FALSE(scene.Exists("%p.out"));
    }
    {
        RunScene scene;
        scene.Write("p.rec", Rec("PWUT", scene.path("no/such/dir/p.out")) + MINIMAL);
        FilesResult r = OpenFiles(scene, scene.path("p.rec"));
        EXPECT_EQ(r.errorFlag, 1);
        ASSERT_FALSE(scene.kit().boxes.empty());
        EXPECT_EQ(scene.kit().boxes.back().title, "Error");
        EXPECT_EQ(scene.kit().boxes.back().text, "Error opening list file");
        EXPECT_EQ(engineFiles().parameterFileSlot, 0);
        EXPECT_EQ(engineFiles().listFileSlot, 0);
    }
}

}  // namespace
}  // namespace korvane::engine::testing
