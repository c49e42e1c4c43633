// What a project is, as every command that takes a file as one sees it. A
// table of texts (projects as users write them, notes, CIFs, and the files
// the program's own commands write on the example) goes through every user
// of the one project test, each driven through the shell's menu: each must
// give the answer the table gives. Then the projects users have run, update,
// back up and restore, and a note that looks like a failed run's listing
// stays the user's.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>

#include "app/base/fixed_format.hpp"
#include "app/base/output_content.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "app/project_run.hpp"
#include "kit/headless.hpp"
#include "tests/app/example_project.hpp"
#include "tests/app/workspace.hpp"

namespace korvane::test {
namespace {

constexpr int MENU_SAVE_AS = 40025, MENU_UPDATE = 40030, MENU_BACKUP = 40059, MENU_RESTORE = 40060,
              MENU_RUN = 40041, MENU_UPDATE_AND_RUN = 40043, MENU_LOG_SAVE = 40082;
constexpr int MENU_CIF = 40056, MENU_CIF_RAW_DATA = 40057, MENU_TABLE = 40054, MENU_DISTANCES = 40046,
              MENU_FOURIER = 40049, MENU_SAVE_JPG = 40004, MENU_SAVE_BMP = 40026, MENU_SAVE_EPS = 40027;

void Choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

std::string Joined(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

bool Shown(const Workspace& w, const std::string& part) {
    for (const std::string& box : w.Boxes())
        if (box.find(part) != std::string::npos) return true;
    return false;
}

// The example as its user may have written it: each line's key (columns
// 1-4) rewritten by key, or the blanks between its values by values.
std::vector<std::string> ExampleWith(const std::function<std::string(std::string)>& key,
                                     const std::function<std::string(std::string)>& values = nullptr) {
    std::vector<std::string> lines;
    for (std::string line : ExampleWithOneCycle()) {
        if (line.size() >= 4) line = key(line.substr(0, 4)) + line.substr(4);
        if (values) line = values(line);
        lines.push_back(line);
    }
    return lines;
}

std::string Lower(std::string key) {
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// "Titl", "Jobt", "Xyz ": the first letter upper, the rest lower.
std::string Mixed(std::string key) {
    key = Lower(key);
    key[0] = char(std::toupper(static_cast<unsigned char>(key[0])));
    return key;
}

// A tab after the key and between the values of numeric records.
std::string Tabbed(std::string line) {
    static const std::regex TEXT_KEYS("^(TITL|PHTI|SPGR|PWDT|END)");
    if (line.size() <= 10 || std::regex_search(line, TEXT_KEYS)) return line;
    std::string data = std::regex_replace(line.substr(10), std::regex("^ +| +$"), "");
    return line.substr(0, 4) + "\t" + std::regex_replace(data, std::regex(" +"), "\t");
}

// The files the program's commands write on the example (the one-cycle
// example with a Fourier map titled TITL): a run, CIF, CIF raw data, Table,
// Distances, the Fourier calculation, Save EPS/JPG/BMP, and the listing of a
// run failed at its job record; by file name.
const std::map<std::string, std::string>& ProgramOutputs() {
    static const std::map<std::string, std::string> outputs = [] {
        std::map<std::string, std::string> files;
        Workspace w;
        fs::create_directories(w.data / "data");
        fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, w.data / EXAMPLE_PATTERN);
        const std::string ford = fixed::formatLine("('FORD      ',3I5,F10.0,3F10.2)", 2, 300, 0, 0.0f, 2.0f, 0.0f, -2.0f);
        WriteLines(w.data / "example.rec", ExampleWithOneCycle({ford, Rec("PTIT", "TITL")}));
        w.kit->fileAnswers = {(w.data / "example.rec").string()};
        OpenProject(0);
        for (int id : {MENU_RUN, MENU_CIF, MENU_CIF_RAW_DATA, MENU_TABLE, MENU_DISTANCES, MENU_FOURIER, MENU_SAVE_EPS,
                       MENU_SAVE_JPG, MENU_SAVE_BMP})
            Choose(id);
        std::vector<std::string> noJob;
        for (const std::string& line : ExampleWithOneCycle())
            if (line.rfind("JOBT", 0) != 0) noJob.push_back(line);
        WriteLines(w.data / "nojob.rec", noJob);
        w.kit->fileAnswers = {(w.data / "nojob.rec").string()};
        OpenProject(0);
        Choose(MENU_RUN);
        for (const auto& entry : fs::directory_iterator(w.data))
            if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadText(entry.path());
        return files;
    }();
    return outputs;
}

std::string Output(const std::string& name) {
    const auto& outputs = ProgramOutputs();
    const auto found = outputs.find(name);
    EXPECT_NE(found, outputs.end()) << name << " was not written";
    return found == outputs.end() ? std::string() : found->second;
}

struct Text {
    std::string what;
    std::string bytes;
    bool project;
};

std::vector<Text> Texts() {
    std::vector<std::string> unkeyed = ExampleWithOneCycle();
    unkeyed.insert(unkeyed.begin(), "! weighed on Monday");
    unkeyed.insert(unkeyed.begin() + 4, " 12.5 mg weighed");
    std::vector<std::string> untitled, unended, untitledUnended;
    for (const std::string& line : ExampleWithOneCycle()) {
        const bool titled = line.rfind("TITL", 0) == 0 || line.rfind("JOBT", 0) == 0, end = line.rfind("END", 0) == 0;
        if (!titled) untitled.push_back(line);
        if (!end) unended.push_back(line);
        if (!titled && !end) untitledUnended.push_back(line);
    }
    const std::string dos = Joined(unended, "\r\n");
    const fs::path corpus = fs::path(KORVANE_SOURCE_DIR) / "tests/phases/cif-corpus";
    const fs::path corpusCif = corpus / "libavogadro-data/usr/share/avogadro2/crystals/hydrides/NaH.cif";
    return {
        {"the example", ReadText(EXAMPLES / "example.rec"), true},
        {"a project with unkeyed lines", Joined(unkeyed), true},
        {"mixed-case keys", Joined(ExampleWith(Mixed)), true},
        {"lower-case keys", Joined(ExampleWith(Lower)), true},
        {"CRLF line ends", Joined(ExampleWithOneCycle(), "\r\n"), true},
        {"CR line ends", Joined(ExampleWithOneCycle(), "\r"), true},
        {"tabs between values", Joined(ExampleWith([](std::string k) { return k; }, Tabbed)), true},
        // Saved by a DOS editor: an end-of-file byte (Ctrl-Z) ends the text,
        // after the last line end or right after the last text.
        {"CR LF lines and a Ctrl-Z, no end line", dos + "\x1a", true},
        {"a Ctrl-Z right after the last text", dos.substr(0, dos.size() - 2) + "\x1a", true},
        {"a title after a Ctrl-Z", Joined(untitledUnended, "\r\n") + "\x1a" + Joined(ExampleWithOneCycle()), false},
        {"no TITL and JOBT", Joined(untitled), false},
        {"a user's note", "Quartz, second run\n- the zero point first\n 12.5 mg weighed\n", false},
        {"a user's note beginning Title", "Title of my notes\nJobs: the zero point\n", false},
        {"a CIF of a database", fs::exists(corpusCif) ? ReadText(corpusCif) : ReadText(fs::path(KORVANE_SOURCE_DIR) /
                                                                                     "tests/fuzz/corpus/cif_import/quartz.cif"),
         false},
        {"a CIF carrying a program's input", "data_q\n_shelx_res_file\n;\nTITL q in P3(2)21\nCELL 0.71 4.9 4.9 5.4\n;\n",
         false},
        // A first line beginning data_ or global_ makes a CIF only of a file
        // that holds a data name or loop_ outside its text fields, or its
        // title and job records only inside them.
        {"a project headed data_", "data_2024 from the beamline, sample 17\n" + Joined(ExampleWithOneCycle()), true},
        {"a project headed global_", "  GLOBAL_ notes, see the log book\n" + Joined(ExampleWithOneCycle()), true},
        {"a CIF embedding refinement instructions only",
         "data_q\n;\nTITL q in P3(2)21\nJOBT          0    1    1\n;\n", false},
        {"a CIF whose instructions follow a data name",
         "data_q\n_iucr_refine_instructions_details\n;\n" + Joined(ExampleWithOneCycle()) + ";\n", false},
        {"the CIF export", Output("%example.cif"), false},
        {"the CIF raw-data report", Output("%example.rcf"), false},
        {"PostScript", Output("example.eps"), false},
        {"a listing", Output("%example.out"), false},
        {"a failed run's listing", Output("%nojob.out"), false},
        {"a JPEG image", Output("example.jpg"), false},
        {"a BMP image", Output("example.bmp"), false},
        {"a table", Output("%example.tab"), false},
        {"distances", Output("%example.dis"), false},
        {"a Fourier map titled TITL", Output("%example.plo"), false},
        {"Fourier peaks", Output("%example.prm"), false},
        {"a pattern summary", Output("%example.sum"), false},
        {"a Fourier reflection file", Output("%example.fou"), false},
    };
}

// The received folder of a user's check: p.rec, the one-cycle example with
// the records given, and its pattern.
struct Folder {
    Workspace& w;
    fs::path here;

    Folder(Workspace& workspace, const std::vector<std::string>& records = {})
        : w(workspace), here(workspace.data) {
        fs::create_directories(here / "data");
        fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, here / EXAMPLE_PATTERN);
        WriteLines(here / "p.rec", ExampleWithOneCycle(records));
    }
    std::string Path(const std::string& name) const { return (here / name).string(); }
    void Open(const std::string& name = "p.rec") const {
        w.kit->fileAnswers = {Path(name)};
        OpenProject(0);
    }
    void Write(const std::string& name, const std::string& bytes) const { WriteText(here / name, bytes); }
    std::string Read(const std::string& name) const { return fs::exists(here / name) ? ReadText(here / name) : "(none)"; }
};

// A user of the project test: sets up the folder with text where it looks
// for a project, gives its command, and says whether it took text as one.
struct User {
    const char* what;
    std::function<bool(const Folder&, const std::string& text)> tookAsProject;
};

// A command that copies the working copy, holding text, to target.
User CopyOfTheWorkingCopy(const char* what, int menu, std::string target) {
    return {what, [=](const Folder& f, const std::string& text) {
                f.Open();
                f.Write("%p.par", text);
                Choose(menu);
                return f.Read(target) == text;
            }};
}

const User USERS[] = {
    {"the open", [](const Folder& f, const std::string& text) {
         f.Write("t.rec", text);
         f.Open("t.rec");
         return std::string(TrimRight(projectFiles().projectPath)) == f.Path("t.rec");
     }},
    CopyOfTheWorkingCopy("Update", MENU_UPDATE, "p.rec"),
    CopyOfTheWorkingCopy("Update and run", MENU_UPDATE_AND_RUN, "p.rec"),
    CopyOfTheWorkingCopy("Backup", MENU_BACKUP, "%p.bck"),
    {"Restore", [](const Folder& f, const std::string& text) {
         f.Open();
         f.Write("%p.bck", text);
         f.w.kit->fileAnswers = {f.Path("%p.bck")};
         Choose(MENU_RESTORE);
         return f.Read("%p.par") == text;
     }},
    {"Save as carrying the pending changes", [](const Folder& f, const std::string& text) {
         f.Open();
         f.Write("%p.par", text);
         f.w.kit->boxAnswers = {kit::BOX_YES};   // carry them
         f.w.kit->fileAnswers = {f.Path("new.rec")};
         Choose(MENU_SAVE_AS);
         return f.Read("new.rec") == text;
     }},
    {"the run's working-copy check", [](const Folder& f, const std::string& text) {
         f.Write("p.rec", Joined(ExampleWithOneCycle({Rec("PWPR", "wc.par")})));
         f.Open();
         f.Write("wc.par", text);
         f.w.kit->boxAnswers = {kit::BOX_NO};   // run the project as last updated
         Choose(MENU_RUN);
         return !Shown(f.w, "wc.par, which holds no project; nothing is run") && f.Read("wc.par") != text;
     }},
    {"the open's working-copy name", [](const Folder& f, const std::string& text) {
         f.Write("p.rec", Joined(ExampleWithOneCycle({Rec("PWPR", "wc.par")})));
         f.Write("wc.par", text);
         f.Open();
         return !Shown(f.w, "PWPR names wc.par, which holds no project");
     }},
    {"the title", [](const Folder& f, const std::string& text) {
         f.Write("p.rec", Joined(ExampleWithOneCycle({Rec("TITL", "before")})));
         f.Open();
         f.Write("%p.par", text);
         SetRunDriver([](int, std::string_view) { return 1; });   // a run that fails at once
         f.w.kit->boxAnswers = {kit::BOX_NO};
         Choose(MENU_RUN);
         return std::string(TrimRight(projectFiles().projectTitle)) != "before";
     }},
    {"the twin test", [](const Folder& f, const std::string& text) {
         f.Write("p.Rec", text);
         f.Open();
         return Shown(f.w, "have the same name less a final .rec");
     }},
    {"Log save", [](const Folder& f, const std::string& text) {
         f.Open();
         f.Write("log.txt", text);
         f.w.kit->fileAnswers = {f.Path("log.txt")};
         Choose(MENU_LOG_SAVE);
         return Shown(f.w, "Log save would destroy " + f.Path("log.txt") + ", which holds a project");
     }},
    {"a list's check", [](const Folder& f, const std::string& text) {
         f.Write("t.rec", text);
         f.Write("patch.edt", Joined({"t.rec", Rec("SCAL", "0.02")}));
         f.Open("patch.edt");
         Choose(MENU_RUN);
         return !Shown(f.w, "would patch t.rec, which is not a project file");
     }},
};

}  // namespace

// Every user of the project test gives the test's own answer for every text.
TEST(ProjectText, EveryUserTakesWhatTheOneTestTakes) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const Text& text : Texts()) {
        SCOPED_TRACE(text.what);
        EXPECT_EQ(IsProjectFileText(text.bytes), text.project);
        for (const User& user : USERS) {
            Workspace w;
            const Folder f(w);
            EXPECT_EQ(user.tookAsProject(f, text.bytes), text.project) << user.what << "; boxes:\n"
                                                                      << Joined(w.Boxes());
        }
    }
}

// A project as users write it, with lines of notes, keys in mixed case and
// a working copy of its own name (PWPR wc.par): it opens without a box, runs
// into its working copy, updates, backs up and restores.
TEST(ProjectText, AProjectWithNotesAndMixedCaseKeysLivesAsAnyOther) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    Workspace w;
    const Folder f(w);
    std::vector<std::string> lines = ExampleWith(Mixed);
    lines.insert(lines.begin(), "! weighed on Monday");
    lines.insert(lines.begin() + 2, Rec("Pwpr", "wc.par"));
    lines.insert(lines.begin() + 5, " 12.5 mg weighed");
    f.Write("p.rec", Joined(lines));

    f.Open();
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{});
    EXPECT_EQ(projectFiles().workingCopyFile, "wc.par");
    EXPECT_EQ(w.Log().back(), "Started project: SiC + Zn, Cu K-alpha1, 20-100 degrees two-theta (fityk data)");

    Choose(MENU_RUN);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{});
    EXPECT_NE(w.Log().back(), "Refinement interupted");
    std::string result;
    EXPECT_TRUE(FindRecordInText(f.Read("wc.par"), "RVAL", result)) << "the run's result is in the working copy";
    EXPECT_NE(f.Read("wc.par").find(" 12.5 mg weighed"), std::string::npos);

    Choose(MENU_UPDATE);
    EXPECT_EQ(w.Log().back(), "Project updated");
    EXPECT_EQ(f.Read("p.rec"), f.Read("wc.par"));
    Choose(MENU_BACKUP);
    EXPECT_EQ(w.Log().end()[-2], "Project backed up");
    EXPECT_EQ(w.Log().back(), "Backup written: " + f.Path("%p.bck"));
    EXPECT_EQ(f.Read("%p.bck"), f.Read("wc.par"));

    const std::string backup = f.Read("%p.bck");
    f.Write("wc.par", backup + "Cell      5.0 5.0 5.0\n");
    w.kit->boxAnswers = {kit::BOX_NO};   // drop the pending edit
    w.kit->fileAnswers = {f.Path("%p.bck")};
    Choose(MENU_RESTORE);
    EXPECT_EQ(w.Log().back(), "Project restored");
    EXPECT_EQ(f.Read("wc.par"), backup);
}

// A user's note at a received project's listing name that looks like the
// listing of a run failed at its job record, but goes on after the failure
// line, or that quotes the banner alone, is no listing: the open gives the
// name up for its default, and a run finding the note there afterwards is
// refused; the note stays. The program's own listing, notes appended or
// not, is replaced by the next run.
TEST(ProjectText, ANoteLikeAFailedRunsListingStaysTheUsers) {
    if (!fs::exists(EXAMPLES / EXAMPLE_PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    const std::string failedNote = " Notes on quartz\n\n Error reading the manual first\n then the zero point\n";
    const std::string bannerNote = " Notes on quartz\n\n RIETVELD ANALYSIS PROGRAM QOLT 1\n is the engine\n";
    for (const std::string& note : {failedNote, bannerNote}) {
        SCOPED_TRACE(note);
        {   // the note there at the open
            Workspace w;
            const Folder f(w, {Rec("PWUT", "notes.txt")});
            f.Write("notes.txt", note);
            f.Open();
            EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: PWUT names notes.txt, which holds no listing; "
                                                          "%p.out is used instead"});
            Choose(MENU_RUN);
            EXPECT_NE(w.Log().back(), "Refinement interupted");
            EXPECT_EQ(f.Read("notes.txt"), note);
            EXPECT_TRUE(IsListingText(f.Read("%p.out")));
        }
        {   // the note put there after the open
            Workspace w;
            const Folder f(w, {Rec("PWUT", "notes.txt")});
            f.Open();
            f.Write("notes.txt", note);
            Choose(MENU_RUN);
            const std::string refusal = "The run of " + f.Path("p.rec") + " would write its listing to " +
                                        f.Path("notes.txt") + ", which holds no listing; nothing is run";
            EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: " + refusal});
            EXPECT_EQ(f.Read("notes.txt"), note);
            EXPECT_EQ(w.Log().back(), "Refinement interupted");
        }
    }
    Workspace w;
    const Folder f(w, {Rec("PWUT", "notes.txt")});
    f.Open();
    Choose(MENU_RUN);
    const std::string listing = f.Read("notes.txt");
    ASSERT_TRUE(IsListingText(listing));
    Choose(MENU_UPDATE);   // the run's results into the project: nothing is pending
    f.Write("notes.txt", listing + "\n checked on Monday\n");
    Choose(MENU_RUN);
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{});
    EXPECT_TRUE(IsListingText(f.Read("notes.txt")));
    EXPECT_EQ(f.Read("notes.txt").find("checked on Monday"), std::string::npos);
}

}  // namespace korvane::test
