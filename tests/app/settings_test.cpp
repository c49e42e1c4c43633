/*
 * Tests how the settings file is created, read and rewritten, and what the Preferences and About
 * dialogs show. Each test builds a Workspace whose program folder holds the settings file, or lets
 * the program create it, and then reads the shared state through preferences() and recentFiles().
 * The headless kit records boxes, menu texts, file requests and dialogs, so answers and button
 * presses are scripted before the show call and checked after it returns. Tests that change
 * XDG_CONFIG_HOME, file modes or the current folder put them back before they end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/base/shell_state.hpp"
#include "app/open_project.hpp"
#include "app/settings.hpp"
#include "tests/app/workspace.hpp"
#include "tests/other_program.hpp"

using namespace korvane;
using namespace korvane::test;

namespace {

// The twenty lines the program writes when the file is missing, compared line for line, blanks
// included.
const std::vector<std::string> CREATED_LINES = {
    "ini-file for korvan",
    "",
    "! Starting directory",
    "",
    "DIR=C:\\Users\\",
    "",
    "! Editor",
    "",
    "EDT=C:\\WINDOWS\\NOTEPAD.EXE",
    "",
    "! Structure plot program",
    "",
    "VIS=C:\\Program files (x86)\\CCDC\\Mercury 3.6\\mercury.exe",
    "",
    "! Minimum Cagliotti parameters",
    "",
    "MINU=0.",
    "MINV=0.",
    "MINW=0.01",
    "",
};

constexpr int PREFS = 133;

}  // namespace

// A missing file is written with the defaults and then read back, so the preferences hold the
// written values rather than separate built-in ones.
TEST(SettingsFile, MissingFileIsCreatedWithItsTwentyLinesAndRead) {
    Workspace w;
    EXPECT_EQ(ReadLines(w.Ini()), CREATED_LINES);
    const Preferences& p = preferences();
    EXPECT_EQ(p.iniPath, (w.program / "korvan.ini").string());
    EXPECT_EQ(p.editorPath, "C:\\WINDOWS\\NOTEPAD.EXE");
    EXPECT_EQ(p.startDirectory, "C:\\Users\\");
    EXPECT_EQ(p.viewerPath, "C:\\Program files (x86)\\CCDC\\Mercury 3.6\\mercury.exe");
    EXPECT_EQ((std::array{p.minU, p.minV, p.minW}), (std::array{0.0f, 0.0f, 0.01f}));
    // A created file has no recent section, so no recent entries are counted and the first recent
    // menu item stays empty.
    EXPECT_EQ(recentFiles().recentCount, 0);
    EXPECT_EQ(w.MenuText(40018), "");
    // A start folder that does not exist leaves the current folder where the Workspace put it,
    // with no error box.
    EXPECT_EQ(fs::current_path(), w.program);   // "C:\Users\" is no directory here
    EXPECT_TRUE(w.kit->boxes.empty());
}

TEST(SettingsFile, ReaderKeysValuesAndRecentSection) {
    struct Case {
        std::vector<std::string> lines;
        std::string editor, viewer, directory;
        float minU, minW;
        // Menu items 40018 to 40021 carry these labels in order; an empty string is an unused
        // slot.
        std::vector<std::string> recent;   // the four menu labels
    } cases[] = {
        {{"edt=D:\\tools\\ed.exe"}, "D:\\tools\\ed.exe", " ", "C:\\", 0, 0.01f, {"", "", "", ""}},
        {{"EDT=  /usr/bin/ed  "}, "/usr/bin/ed", " ", "C:\\", 0, 0.01f, {"", "", "", ""}},
        {{"DIR=D:\\work", "VIS= v.exe", "Edt=mixed.exe", "EDT"},
         "c:\\windows\\notepad.exe", " v.exe", "D:\\work\\", 0, 0.01f, {"", "", "", ""}},
        {{"DIR=", "MINW=0.02", "MINW=0.03", "MINU=abc"}, "c:\\windows\\notepad.exe", " ", "\\", 0,
         0.03f, {"", "", "", ""}},
        {{"OLD KORVAN FILES", "/p/a.rec", "", " /p/blank-led.rec", "/p/b.rec", "/p/c.rec",
          "/p/d.rec", "EDT=after.exe", "END KORVAN FILES"},
         "after.exe", " ", "C:\\", 0, 0.01f, {"/p/a.rec", "/p/b.rec", "/p/c.rec", "/p/d.rec"}},
        {{"old korvan files", "/p/a.rec", "! comment", "/p/b.rec", "end korvan files",
          "minu=0.5"},
         "c:\\windows\\notepad.exe", " ", "C:\\", 0.5f, 0.01f, {"/p/a.rec", "", "", ""}},
    };
    // Cases trace the reader. Values are trimmed at both ends for EDT but keep a leading blank for
    // VIS. DIR gains a trailing backslash, and an empty DIR becomes one backslash. The last MINW
    // wins (0.03), and an unreadable MINU keeps 0. The all-lowercase edt key is read, while Edt
    // and a bare EDT leave the default. In the recent section, blank and blank-led lines are
    // skipped and the next four paths fill the slots. A "!" line ends the list after /p/a.rec, and
    // keys after the section are still read.
    for (const Case& c : cases) {
        Workspace w(&c.lines);
        const Preferences& p = preferences();
        // Names the failing case by its first line, since several cases share the same
        // expectations.
        SCOPED_TRACE(c.lines[0]);
        EXPECT_EQ(p.editorPath, c.editor);
        EXPECT_EQ(p.viewerPath, c.viewer);
        EXPECT_EQ(p.startDirectory, c.directory);
        EXPECT_FLOAT_EQ(p.minU, c.minU);
        EXPECT_FLOAT_EQ(p.minW, c.minW);
        std::vector<std::string> labels;
        for (int id = 40018; id <= 40021; ++id) labels.push_back(w.MenuText(id));
        EXPECT_EQ(labels, c.recent);
    }
}

TEST(SettingsFile, StartDirectoryBecomesCurrent) {
    fs::path target = fs::temp_directory_path();
    std::vector<std::string> lines = {"DIR=" + target.string()};
    Workspace w(&lines);
    // A path without a trailing backslash gets one appended, while the current folder is compared
    // without it.
    EXPECT_EQ(preferences().startDirectory, target.string() + "\\");
    EXPECT_EQ(fs::current_path(), target);
}

TEST(SettingsFile, FileGoesToTheConfigurationDirectoryWhenTheProgramsCannotTakeIt) {
    Workspace w;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", (w.root / "config").c_str(), 1);
    // The program folder does not exist, so the path falls back to the korvane folder under
    // XDG_CONFIG_HOME, which is created on the way.
    EXPECT_EQ(SettingsFilePath((w.root / "no-such-dir").string() + "/"),
              (w.root / "config" / "korvane" / "korvan.ini").string());
    EXPECT_TRUE(fs::is_directory(w.root / "config" / "korvane"));
    // A usable program folder still wins over the configuration folder.
    EXPECT_EQ(SettingsFilePath(w.program.string() + "/"), (w.program / "korvan.ini").string());
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

// A user of a shared installation who cannot rewrite the settings file
// beside the program (a read-only file, or a folder the user cannot write:
// the file is rewritten through a new version renamed over it) keeps the
// settings in ~/.config/korvane/, whose first version is the program's file,
// so its editor and start folder carry over. Opening a project then keeps
// the recent list there without a box, and the program's file stays as it
// was. The user is another one (nobody) when the test runs as root, whom
// modes do not stop.
TEST(SettingsFile, ASharedInstallationsFileThatThisUserCannotWriteIsCopiedForTheUser) {
    // Each row makes the program's file unwritable in one way: a read-only file, or a folder the
    // user cannot write, since a rewrite renames a new file over the old one.
    struct Row {
        const char* what;
        fs::perms folder, file;
    } rows[] = {
        {"a read-only file in a writable folder", fs::perms::all, fs::perms(0444)},
        {"a writable file in a folder this user cannot write", fs::perms(0555), fs::perms(0666)},
    };
    const bool asRoot = ::geteuid() == 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path root = MakeScratchDirectory("korvane-shared-");
        const fs::path program = root / "bin", home = root / "home", data = root / "data";
        for (const fs::path& dir : {program, home, data}) fs::create_directories(dir);
        const std::vector<std::string> shared = {"ini-file for korvan", "EDT=/opt/shared/editor",
                                                 "DIR=" + data.string()};
        WriteLines(program / "korvan.ini", shared);
        WriteLines(data / "q.rec", {Rec("TITL", "q"), "END"});
        // The root must stay traversable so the other user can reach the program and data folders.
        fs::permissions(root, fs::perms(0755));
        // When running as root, the home and data folders and the project are handed to the other
        // user so that user can write them.
        for (const fs::path& own : {home, data, data / "q.rec"})
            if (asRoot) {
                ASSERT_EQ(::chown(own.c_str(), NOBODY, NOBODY), 0);
            }
        // Modes are set last, after every file has been written.
        fs::permissions(program / "korvan.ini", row.file);
        fs::permissions(program, row.folder);
        const fs::path ownFile = home / ".config" / "korvane" / "korvan.ini";

        // All checks run inside the lambda, so they see that user's HOME and settings; the test
        // learns only the combined boolean.
        OtherProgram user([&] {
            if (asRoot && !BecomeAnotherUser()) return false;
            ::setenv("HOME", home.c_str(), 1);
            ::unsetenv("XDG_CONFIG_HOME");
            kit::HeadlessBackend& kit = kit::InstallHeadless();
            StartUp({(program / "korvane").string()});
            // The file answer is queued before OpenProject asks for a project.
            kit.fileAnswers = {(data / "q.rec").string()};
            OpenProject(0);
            const bool ok = preferences().iniPath == ownFile.string() &&
                            preferences().editorPath == "/opt/shared/editor" && kit.boxes.empty() &&
                            projectFiles().projectPath == (data / "q.rec").string();
            // Any box is printed to stderr, because the boolean alone would not say why it failed.
            for (const auto& b : kit.boxes) std::fprintf(stderr, "box: %s: %s\n", b.title.c_str(), b.text.c_str());
            return ok;
        });
        EXPECT_TRUE(user.Ready());
        user.Kill();
        // The expected copy is the shared lines followed by a recent section with four empty
        // slots. Shared has three lines, so index 4 is the first slot, filled with q.rec.
        std::vector<std::string> kept = shared;
        for (const char* line : {"OLD KORVAN FILES", "", "", "", "", "END KORVAN FILES"}) kept.push_back(line);
        kept[shared.size() + 1] = (data / "q.rec").string();
        EXPECT_EQ(ReadLines(ownFile), kept);
        // The program's own file must stay exactly as written.
        EXPECT_EQ(ReadLines(program / "korvan.ini"), shared);
        // Write permission comes back so remove_all can delete the tree.
        fs::permissions(program, fs::perms::all);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
}

TEST(SettingsFile, FileThatCannotBeCreatedLeavesTheDefaults) {
    Workspace w;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    // /dev/null is not a folder, so no configuration folder can be made under it and the fallback
    // fails too.
    setenv("XDG_CONFIG_HOME", "/dev/null/korvane-none", 1);   // no directory can be made there
    preferences().programDirectory = (w.root / "no-such-dir").string() + "/";
    // Values set in advance show what the failed read resets (minW returns to 0.01) and what it
    // leaves alone (the recent menu text).
    preferences().minW = 0.5f;
    w.kit->SetMenuItemText(40018, "kept");
    ReadIniFile();
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: Error creating ini-file"});
    EXPECT_FLOAT_EQ(preferences().minW, 0.01f);
    EXPECT_EQ(w.MenuText(40018), "kept");
    EXPECT_EQ(fs::current_path(), w.program);
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

// The file is padded to sixty lines so the rewrite must keep every line it does not own.
TEST(Preferences, DialogShowsTheSettingsAndUpdateRewritesTheFile) {
    // 60 lines, the recent section in the middle, no MINV line.
    std::vector<std::string> lines = {"ini-file for korvan", "EDT=old.exe", "DIR=D:\\old\\",
                                      "VIS=", "MINU=0.", "MINW=0.01", "OLD KORVAN FILES",
                                      "/p/a.rec", "END KORVAN FILES"};
    while (lines.size() < 60) lines.push_back("! comment " + std::to_string(lines.size() + 1));
    Workspace w(&lines);
    // Presses are scripted before the dialog is shown. Field 1426 gets trailing blanks, which the
    // write must trim, and button 1 accepts.
    w.kit->ScriptDialog(PREFS)
        .Set(1426, "/usr/bin/ed   ")
        .Set(1432, "0.5")
        .Set(1434, "0.02")
        .Set(1428, "/data/")
        .Press(1);
    ShowPreferencesDialog();

    const kit::RecordedDialog* d = w.kit->LastDialog(PREFS);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->layout.title, "Preferences");
    EXPECT_EQ(d->mode, kit::DialogMode::SemiModal);
    EXPECT_FALSE(d->open);
    // The dialog shows the file's values, with floats formatted as ".00000", and an empty VIS.
    EXPECT_EQ(d->shown, (std::map<int, std::string>{{1426, "old.exe"}, {1427, ""},
                                                     {1428, "D:\\old\\"}, {1432, ".00000"},
                                                     {1433, ".00000"}, {1434, ".01000"}}));
    EXPECT_TRUE(w.kit->dialogErrors.empty());

    std::vector<std::string> expected = lines;
    expected[1] = "EDT=/usr/bin/ed";
    expected[2] = "DIR=/data/";
    expected[3] = "VIS=";
    expected[4] = "MINU=   .50000";
    expected[5] = "MINW=   .02000";
    // The missing MINV key is inserted at index 6, just before OLD KORVAN FILES, so the recent
    // section stays last.
    expected.insert(expected.begin() + 6, "MINV=   .00000");   // added before the section
    EXPECT_EQ(ReadLines(w.Ini()), expected);
    // The new start folder is stored but not entered until the next start.
    EXPECT_EQ(fs::current_path(), w.program);   // the start directory waits for the next start

    // Rereading confirms the formatted values parse back and the recent section survives the
    // rewrite.
    ReadIniFile();
    EXPECT_FLOAT_EQ(preferences().minW, 0.02f);
    EXPECT_FLOAT_EQ(preferences().minU, 0.5f);
    EXPECT_EQ(preferences().editorPath, "/usr/bin/ed");
    EXPECT_EQ(w.MenuText(40018), "/p/a.rec");
}

TEST(Preferences, BrowseButtonsFillTheirFieldsAndCancelChangesNothing) {
    Workspace w;
    const std::string before = ReadText(w.Ini());
    w.kit->fileAnswers = {"/opt/edit/bin/editor  ", "", "*.exe"};
    w.kit->directoryAnswers = {"/srv/projects"};
    // 1429 browses for the editor and fills 1426. 1430 browses twice for the visualizer: an empty
    // (cancelled) answer and a "*.exe" pattern must both leave 1427 unchanged. 1431 browses for a
    // folder and fills 1428. Button 2 cancels.
    w.kit->ScriptDialog(PREFS).Press(1429).Press(1430).Press(1430).Press(1431).Press(2);
    ShowPreferencesDialog();

    const kit::RecordedDialog* d = w.kit->LastDialog(PREFS);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pressed, (std::vector<int>{1429, 1430, 1430, 1431, 2}));
    // The trailing blanks of the chosen file are trimmed.
    EXPECT_EQ(d->fields.at(1426), "/opt/edit/bin/editor");
    EXPECT_EQ(d->fields.at(1427), d->shown.at(1427));   // cancelled and "*" answers
    EXPECT_EQ(d->fields.at(1428), "/srv/projects");
    ASSERT_EQ(w.kit->fileRequests.size(), 3u);
    const kit::SelectionRequest& r = w.kit->fileRequests[0];
    EXPECT_EQ(r.title, "Select editor");
    EXPECT_EQ(r.filter, "*.exe|");
    EXPECT_EQ(r.initialName, "*.exe");
    EXPECT_EQ(w.kit->fileRequests[1].title, "Select visualizer");
    ASSERT_EQ(w.kit->directoryRequests.size(), 1u);
    EXPECT_EQ(w.kit->directoryRequests[0].title, "Select starting directory");
    EXPECT_EQ(w.kit->directoryRequests[0].initialName, "C:\\");

    // Cancel writes nothing and leaves the in-memory editor unchanged.
    EXPECT_EQ(ReadText(w.Ini()), before);
    EXPECT_EQ(preferences().editorPath, "C:\\WINDOWS\\NOTEPAD.EXE");
}

TEST(Preferences, MissingSettingsFileIsReportedAndTheSettingsStayInMemory) {
    Workspace w;
    // With the file gone, OK reports the error but still keeps the new minW in memory and does not
    // recreate the file.
    fs::remove(w.Ini());
    w.kit->ScriptDialog(PREFS).Set(1434, "0.04").Press(1);
    ShowPreferencesDialog();
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: Error opening inifile"});
    EXPECT_FLOAT_EQ(preferences().minW, 0.04f);
    EXPECT_FALSE(fs::exists(w.Ini()));
}

// A settings file that may not be written is left whole, and the user told.
TEST(Preferences, ReadOnlySettingsFileIsReportedAndKept) {
    Workspace w;
    const std::string before = ReadText(w.Ini());
    // Owner-read only, so the rewrite fails and must leave the old text whole.
    fs::permissions(w.Ini(), fs::perms::owner_read);
    w.kit->ScriptDialog(PREFS).Set(1434, "0.04").Press(1);
    ShowPreferencesDialog();
    EXPECT_EQ(w.Boxes(), std::vector<std::string>{"Error: Error writing inifile"});
    EXPECT_EQ(ReadText(w.Ini()), before);
    // Write permission is restored so the Workspace can clean up.
    fs::permissions(w.Ini(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(About, ShowsTheVersionTextUntilOk) {
    Workspace w;
    w.kit->ScriptDialog(102).Press(1);
    ShowAboutDialog();
    const kit::RecordedDialog* d = w.kit->LastDialog(102);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->layout.title, "About KORVAN");
    EXPECT_FALSE(d->open);
    const std::string& text = d->shown.at(1001);
    // The text starts with "KORVANE ", its first line (up to CRLF) ends in a parenthesised part,
    // and a later line reads exactly "Rietveld refinement framework".
    EXPECT_EQ(text.rfind("KORVANE ", 0), 0u);
    std::string firstLine = text.substr(0, text.find("\r\n"));
    EXPECT_NE(firstLine.find('('), std::string::npos);
    EXPECT_EQ(firstLine.back(), ')');
    EXPECT_NE(text.find("\r\nRietveld refinement framework\r\n"), std::string::npos);
}
