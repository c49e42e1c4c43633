#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>

#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "kit/headless.hpp"
#include "test_support.hpp"
#include "tests/file_size_limit.hpp"

namespace fs = std::filesystem;
using namespace korvane;

using korvane::test::TempDir;
using korvane::test::WriteText;

TEST(FileSlots, StatusWordsAndResults) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    TempDir dir;
    std::string existing = dir.file("old.txt");
    WriteText(existing, "x\n");
    std::string missing = dir.file("missing.txt");
    struct Case { std::string name; const char* status; int result; const char* box; };
    const Case cases[] = {
        {existing, "OLD", 1, nullptr},
        {existing, "old", 1, nullptr},
        {existing, "Old       ", 1, nullptr},
        {existing, "old       x", 1, nullptr},   // cut to its first 10 characters
        {existing, "OLDX", 0, "Unknown file status"},
        {existing, "unknown", 1, nullptr},
        {existing, "APPEND", 0, "Unknown file status"},
        {existing, "NEW", 0, nullptr},
        {missing, "OLD", 0, nullptr},
        {"", "SCRATCH", 1, nullptr},
    };
    for (const Case& c : cases) {
        kit.boxes.clear();
        int slot = 0;
        int result = OpenFileOnFreeUnit(slot, c.name, c.status);
        EXPECT_EQ(result, c.result) << c.name << " " << c.status;
        if (c.box) {
            ASSERT_EQ(kit.boxes.size(), 1u);
            EXPECT_EQ(kit.boxes[0].title, "Error");
            EXPECT_EQ(kit.boxes[0].text, c.box);
        } else {
            EXPECT_TRUE(kit.boxes.empty()) << c.status;
        }
        if (result == 1) {
            EXPECT_EQ(slot, HIGHEST_FILE_SLOT);
            CloseSlot(slot);
        }
    }
    EXPECT_FALSE(fs::exists(missing));
}

TEST(FileSlots, SlotsAreHandedOutDownwardsAndReopeningMovesTheFile) {
    kit::InstallHeadless();
    TempDir dir;
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(OpenFileOnFreeUnit(a, dir.file("a"), "UNKNOWN"), 1);
    ASSERT_EQ(OpenFileOnFreeUnit(b, dir.file("b"), "UNKNOWN"), 1);
    ASSERT_EQ(OpenFileOnFreeUnit(c, dir.file("c"), "UNKNOWN"), 1);
    EXPECT_EQ(a, 95);
    EXPECT_EQ(b, 94);
    EXPECT_EQ(c, 93);
    int again = 0;
    ASSERT_EQ(OpenFileOnFreeUnit(again, dir.file("a"), "OLD"), 1);
    EXPECT_EQ(again, 92);           // the free slot is found before the old connection goes
    EXPECT_FALSE(IsSlotOpen(95));   // the earlier connection was closed
    for (int s : {again, b, c}) CloseSlot(s);
}

TEST(FileSlots, RunningOutOfSlotsSaysSo) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    std::vector<int> taken;
    for (int i = 0; i < 94; ++i) {
        int slot = 0;
        ASSERT_EQ(OpenFileOnFreeUnit(slot, "", "SCRATCH"), 1);
        taken.push_back(slot);
    }
    EXPECT_EQ(taken.back(), 2);
    int slot = 0;
    EXPECT_EQ(OpenFileOnFreeUnit(slot, "", "SCRATCH"), 0);
    ASSERT_EQ(kit.boxes.size(), 1u);
    EXPECT_EQ(kit.boxes[0].text, "No available unit number");
    for (int s : taken) CloseSlot(s);
}

TEST(FileSlots, WritingCutsTheFileAfterTheLastLine) {
    kit::InstallHeadless();
    TempDir dir;
    std::string name = dir.file("t.txt");
    WriteText(name, "one\ntwo\nthree\nfour\n");
    int slot = 0;
    ASSERT_EQ(OpenFileOnFreeUnit(slot, name, "OLD"), 1);
    std::string line;
    ASSERT_TRUE(ReadSlotLine(slot, line));
    EXPECT_EQ(line, "one");
    WriteSlotLine(slot, "TWO");
    CloseSlot(slot);
    std::ifstream in(name);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all, "one\nTWO\n");
}

TEST(Messages, FormatDateTimeLengths) {
    kit::InstallHeadless();
    kit::SetFixedClock({2016, 7, 8, 9, 5, 41});
    EXPECT_EQ(FormatDateTime(10), "2016-07-08");
    EXPECT_EQ(FormatDateTime(20), "2016-07-08   09:05  ");
    EXPECT_EQ(FormatDateTime(8), "        ");
    kit::UseSystemClock();
}

TEST(Messages, LogCountsEveryLineAndAskYesNo) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    shellState() = ShellState{};
    shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
    kit.SetStatusBarParts(5);
    kit.SelectWindow(7);   // a caller drawing elsewhere gets the main window back
    WriteLogLine("first   ");
    EXPECT_EQ(kit.SelectedWindow(), 0);
    WriteLogLine("second");
    kit.SelectWindow(7);
    SetStatusBarText(2, "2Th  12.34   ");
    EXPECT_EQ(kit.SelectedWindow(), 0);
    EXPECT_EQ(kit.statusBar[1], "2Th  12.34");
    EXPECT_EQ(shellState().logLineCount, 2);
    EXPECT_EQ(kit.LogLines(), (std::vector<std::string>{"first", "second"}));
    kit.boxAnswers = {0, 1};
    EXPECT_EQ(AskYesNo("Question", "Go?"), 0);
    EXPECT_EQ(AskYesNo("Question", "Go?"), 1);
}

TEST(Messages, CopyFileCheckedKeepsTargetOnFailure) {
    kit::InstallHeadless();
    TempDir dir;
    std::string src = dir.file("src"), dst = dir.file("dst");
    WriteText(src, "new\n");
    WriteText(dst, "old\n");
    fs::permissions(dst, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(CopyFileChecked(src, dst), 1);
    EXPECT_EQ(fs::status(dst).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(CopyFileChecked(dir.file("nothing"), dst), 0);
    std::ifstream in(dst);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all, "new\n");
    EXPECT_EQ(DeleteFileChecked(dst), 1);
    EXPECT_EQ(DeleteFileChecked(dst), 0);
}

// Files opened to be created or rewritten (UNKNOWN, NEW) are never reached
// through a link planted at their name: UNKNOWN replaces the link when the
// file is closed, NEW refuses it; an OLD file may be a link.
TEST(FileSlots, CreatedFilesDoNotFollowLinks) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string victim = dir.file("victim"), link = dir.file("%quartz.out");
    WriteText(victim, "precious\n");
    fs::create_symlink(victim, link);
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    int slot = 0;
    EXPECT_EQ(OpenFileOnFreeUnit(slot, link, "NEW"), 0);
    for (const std::string& name : {link, dir.file("dangling")}) {
        ASSERT_EQ(OpenFileOnFreeUnit(slot, name, "UNKNOWN"), 1) << name;
        WriteSlotLine(slot, "listing");
        EXPECT_TRUE(CloseSlot(slot));
        EXPECT_FALSE(fs::is_symlink(name)) << name;
        EXPECT_EQ(test::ReadText(name), "listing\n");
    }
    EXPECT_FALSE(fs::exists(dir.file("nowhere")));
    EXPECT_EQ(test::ReadText(victim), "precious\n");

    fs::create_symlink(victim, dir.file("input"));
    ASSERT_EQ(OpenFileOnFreeUnit(slot, dir.file("input"), "OLD"), 1);
    std::string line;
    EXPECT_TRUE(ReadSlotLine(slot, line));
    EXPECT_EQ(line, "precious");
    CloseSlot(slot);
}

// An UNKNOWN file is a new version of the file: what was there stays until
// the slot is closed, and goes then only when something was written or cut,
// or the file is new. A hard link at the name keeps the file it shares.
TEST(FileSlots, UnknownFilesReplaceTheirNameWhenClosed) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string out = dir.file("%q.out"), project = dir.file("q.rec");
    WriteText(project, "project\n");
    fs::create_hard_link(project, out);
    int slot = 0;
    ASSERT_EQ(OpenFileOnFreeUnit(slot, out, "unknown"), 1);
    WriteSlotLine(slot, "listing");
    EXPECT_EQ(test::ReadText(out), "project\n");
    EXPECT_TRUE(CloseSlot(slot));
    EXPECT_EQ(test::ReadText(out), "listing\n");
    EXPECT_EQ(test::ReadText(project), "project\n");

    ASSERT_EQ(OpenFileOnFreeUnit(slot, out, "unknown"), 1);   // nothing written
    EXPECT_TRUE(CloseSlot(slot));
    EXPECT_EQ(test::ReadText(out), "listing\n");
    ASSERT_EQ(OpenFileOnFreeUnit(slot, out, "unknown"), 1);   // cut
    EXPECT_TRUE(TruncateSlot(slot, 0));
    EXPECT_TRUE(CloseSlot(slot));
    EXPECT_EQ(test::ReadText(out), "");
    ASSERT_EQ(OpenFileOnFreeUnit(slot, dir.file("new"), "unknown"), 1);
    EXPECT_TRUE(CloseSlot(slot));
    EXPECT_TRUE(fs::is_regular_file(dir.file("new")));
    for (const auto& e : fs::directory_iterator(dir.path))
        EXPECT_EQ(e.path().string().find(".korvane-tmp-"), std::string::npos) << e.path();
}

// A file that may not be written, and a FIFO or a folder at the name, are no
// file to write: the open fails at once and leaves them as they are.
TEST(FileSlots, UnknownRefusesWhatItCannotReplace) {
    kit::InstallHeadless();
    TempDir dir;
    WriteText(dir.file("locked"), "keep\n");
    fs::permissions(dir.file("locked"), fs::perms::owner_read);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder"));
    for (const char* name : {"locked", "fifo", "folder"}) {
        int slot = 0;
        EXPECT_EQ(OpenFileOnFreeUnit(slot, dir.file(name), "unknown"), 0) << name;
    }
    EXPECT_EQ(test::ReadText(dir.file("locked")), "keep\n");
    EXPECT_TRUE(fs::is_fifo(dir.file("fifo")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 3);
}

// A file that cannot be written whole (no file may pass 1000 bytes, as on a
// full disk) keeps its previous version, and closing it says why in the log.
TEST(FileSlots, FailedWritesKeepThePreviousFileAndAreLogged) {
    TempDir dir;
    const std::string out = dir.file("%q.sum");
    WriteText(out, "previous\n");
    const int result = test::RunWithFileSizeLimit(1000, [&] {
        kit::HeadlessBackend& kit = kit::InstallHeadless();
        shellState() = ShellState{};
        shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
        int slot = 0;
        if (OpenFileOnFreeUnit(slot, out, "unknown") != 1) return 1;
        for (int i = 0; i < 500; ++i) WriteSlotLine(slot, "0123456789");
        if (CloseSlot(slot)) return 2;
        return kit.LogLines() == std::vector<std::string>{"Error writing " + out + ": File too large"} ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(test::ReadText(out), "previous\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// Only regular files are read: a FIFO, a device or a folder at the name (or
// behind a link there) is refused at once and never waited on, by the OLD
// opener and by CopyFileChecked as its source.
TEST(FileSlots, OnlyRegularFilesAreOpened) {
    kit::InstallHeadless();
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_symlink(dir.file("fifo"), dir.file("to-fifo"));
    fs::create_directory(dir.file("folder"));
    ::alarm(30);   // a wait on the FIFO ends the test instead of hanging it
    for (const std::string& name : {dir.file("fifo"), dir.file("to-fifo"), std::string("/dev/null"),
                                    std::string("/dev/zero"), dir.file("folder")}) {
        SCOPED_TRACE(name);
        int slot = 0;
        EXPECT_EQ(OpenFileOnFreeUnit(slot, name, "OLD"), 0);
        EXPECT_EQ(CopyFileChecked(name, dir.file("copy")), 0);
    }
    ::alarm(0);
    EXPECT_FALSE(fs::exists(dir.file("copy")));
}

// The file read is the one the opener checked: a name that is switched
// between a link to a regular file and a link to a FIFO while files are
// opened is never waited on, and what is read is the regular file. A reader
// that may not write the file opens it for reading only, which is what would
// wait on a FIFO: the opens run in a child without root's rights.
TEST(FileSlots, TheFileCheckedIsTheFileRead) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string name = dir.file("data");
    WriteText(dir.file("regular"), "regular\n");
    ASSERT_EQ(::chmod(dir.file("regular").c_str(), 0444), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.path.c_str(), 0777), 0);
    fs::create_symlink("regular", name);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::getuid() == 0 && ::setuid(65534) != 0) ::_exit(10);   // nobody
        ::alarm(20);   // a wait on the FIFO ends the child
        std::atomic<bool> done{false};
        std::thread switcher([&] {
            const std::string link = name + ".new";
            for (int i = 0; !done; ++i) {
                ::unlink(link.c_str());
                if (::symlink(i % 2 ? "fifo" : "regular", link.c_str()) == 0) ::rename(link.c_str(), name.c_str());
            }
        });
        int opened = 0, result = 0;
        for (int i = 0; i < 20000 && result == 0; ++i) {
            int slot = 0;
            if (OpenFileOnFreeUnit(slot, name, "OLD") != 1) continue;   // a FIFO at the check
            ++opened;
            std::string line;
            if (!ReadSlotLine(slot, line) || line != "regular") result = 2;
            CloseSlot(slot);
        }
        done = true;
        switcher.join();
        ::_exit(result != 0 ? result : opened > 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child waited on the FIFO";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Lines are read with a bound: the part reader hands a long line out piece
// by piece, the line reader keeps its first MAX_SLOT_LINE_LENGTH characters.
TEST(FileSlots, LongLinesAreReadWithABound) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string name = dir.file("long.txt");
    const std::string huge(3 * MAX_SLOT_LINE_LENGTH + 5, 'x');
    WriteText(name, "abcdefg\r\n" + huge + "\nlast");
    int slot = 0;
    ASSERT_EQ(OpenFileOnFreeUnit(slot, name, "OLD"), 1);
    std::string part;
    EXPECT_EQ(ReadSlotLinePart(slot, part, 3), LinePart::Cut);
    EXPECT_EQ(part, "abc");
    EXPECT_EQ(ReadSlotLinePart(slot, part, 3), LinePart::Cut);
    EXPECT_EQ(part, "def");
    EXPECT_EQ(ReadSlotLinePart(slot, part, 3), LinePart::Whole);
    EXPECT_EQ(part, "g");
    std::string line;
    ASSERT_TRUE(ReadSlotLine(slot, line));
    EXPECT_EQ(line.size(), MAX_SLOT_LINE_LENGTH);
    ASSERT_TRUE(ReadSlotLine(slot, line));
    EXPECT_EQ(line, "last");
    EXPECT_EQ(ReadSlotLinePart(slot, part, 3), LinePart::None);
    CloseSlot(slot);
}
