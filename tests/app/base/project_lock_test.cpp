// The hold of a program on a project: refused to other programs while one
// holds it, reached through any name of the project file, gone with a killed
// holder, passing the holder's own runs and writes, and never changing what
// stands at the lock file's name. Lock files any user of a shared folder can
// lock, and a shared hold where the file system refuses an exclusive lock of
// a read-only lock file (NFS, stood in for by a lock call that does so).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app/base/messages.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/shell_state.hpp"
#include "kit/headless.hpp"
#include "test_support.hpp"
#include "tests/other_program.hpp"

namespace fs = std::filesystem;
using namespace korvane;
using korvane::test::LockableBy;
using korvane::test::OtherProgram;
using korvane::test::ReadText;
using korvane::test::TempDir;
using korvane::test::WriteText;

namespace {

using Kind = ProjectHold::Kind;
using Refusal = ProjectHold::Refusal;

mode_t ModeOf(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The lock call of NFS, as flock(2) describes it: an exclusive lock needs a
// file opened for writing (EBADF otherwise). It notes how the last file it
// was given had been opened.
int lastAccessMode = -1;
int NfsLock(int fd, int operation) {
    lastAccessMode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if ((operation & LOCK_EX) && lastAccessMode == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return ::flock(fd, operation);
}

// The NFS lock call for the time of a test (and of the programs it starts).
struct OnNfs {
    LockCall before = projectLockCall();
    OnNfs() { projectLockCall() = NfsLock; }
    ~OnNfs() { projectLockCall() = before; }
};

using test::NOBODY;
constexpr uid_t THIRD_USER = 4321;   // the owner of a lock file neither program owns

// body run in another user's program: the user nobody, without root's
// rights over files and without this program's holds. Only root can start one.
std::function<bool()> AsAnotherUser(std::function<bool()> body) {
    return [body] {
        ReleaseOpenProject();
        return test::BecomeAnotherUser() && body();
    };
}

// A headless program with a log window, whose lines the test reads.
kit::HeadlessBackend& ProgramWithLog() {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    shellState().logWindow = kit.OpenTextWindow(kit::WindowSpec{}, 10);
    return kit;
}

}  // namespace

TEST(ProjectLock, AnotherProgramsHoldRefusesEveryNameOfTheProjectUntilItEnds) {
    kit::InstallHeadless();
    TempDir dir;
    fs::create_directories(dir.path / "received");
    fs::create_directories(dir.path / "outside");
    fs::create_directory_symlink("../outside", dir.path / "received" / "sub");
    const std::string project = dir.file("received/p.rec"), lock = project + ".lock";
    WriteText(project, "TITL      p\n");
    OtherProgram other([&] { return HoldOpenProject(project); });
    ASSERT_TRUE(other.Ready());

    struct Case { std::string name; Refusal run, write; } cases[] = {
        {project, Refusal::HeldElsewhere, Refusal::HeldElsewhere},
        {dir.file("received/./p.rec"), Refusal::HeldElsewhere, Refusal::HeldElsewhere},
        // sub leads to outside, so sub/.. is the folder above received.
        {dir.file("received/sub/../received/p.rec"), Refusal::HeldElsewhere, Refusal::HeldElsewhere},
        {dir.file("received/q.rec"), Refusal::None, Refusal::None},   // another project beside it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProjectHold(c.name, Kind::Run).Why(), c.run);
        EXPECT_EQ(ProjectHold(c.name, Kind::Write).Why(), c.write);
    }
    EXPECT_EQ(ProjectLockName(dir.file("received/sub/../received/p.rec")), lock);

    other.Kill();   // a killed program leaves its lock file, which holds nothing
    ASSERT_TRUE(fs::is_regular_file(lock));
    EXPECT_FALSE(ProjectHold(project, Kind::Write).Refused());
    {
        const ProjectHold run(project, Kind::Run);
        EXPECT_FALSE(run.Refused());
    }
    EXPECT_TRUE(fs::is_regular_file(lock));   // never removed
}

// The program holds the project it has open: its own runs and writes pass,
// any other holder is kept out until the next open or the release.
TEST(ProjectLock, TheOpenProjectIsHeldUntilTheNextOpenOrTheRelease) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string p = dir.file("p.rec"), q = dir.file("q.rec");
    WriteText(p, "TITL      p\n");
    WriteText(q, "TITL      q\n");
    ASSERT_TRUE(HoldOpenProject(p));
    EXPECT_FALSE(LockableBy(p + ".lock"));
    EXPECT_FALSE(ProjectHold(p, Kind::Run).Refused());
    EXPECT_FALSE(ProjectHold(p, Kind::Write).Refused());
    ASSERT_TRUE(HoldOpenProject(p));   // opened again: still held
    EXPECT_FALSE(LockableBy(p + ".lock"));

    ASSERT_TRUE(HoldOpenProject(q));
    EXPECT_TRUE(LockableBy(p + ".lock"));
    EXPECT_FALSE(LockableBy(q + ".lock"));
    ReleaseOpenProject();
    EXPECT_TRUE(LockableBy(q + ".lock"));
}

// A working copy that another program holds as its project (a received
// working-copy name can make it one) is not written through the open
// project's hold; the box calls it the working copy it is here.
TEST(ProjectLock, AWorkingCopyHeldAsAnotherProjectIsNotWritten) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    TempDir dir;
    const std::string p = dir.file("p.rec"), other = dir.file("other.prj");
    WriteText(p, "TITL      p\n");
    WriteText(other, "TITL      other\n");
    OtherProgram program([&] { return HoldOpenProject(other); });
    ASSERT_TRUE(program.Ready());
    ASSERT_TRUE(HoldOpenProject(p));
    projectFiles().projectPath = p;
    projectFiles().workingCopyFile = other;
    EXPECT_TRUE(ProjectWriteGuard(other).Refused());
    ASSERT_EQ(kit.boxes.size(), 1u);
    EXPECT_EQ(kit.boxes[0].text,
              "The working copy " + other + " is in use by a project open or being run in another program");
    program.Kill();
    EXPECT_FALSE(ProjectWriteGuard(other).Refused());
    projectFiles() = ProjectFiles{};
    ReleaseOpenProject();
}

// Whatever stands at the lock file's name stays as it was: a regular file
// (say, a pattern named so) is locked and kept byte for byte, a link to one
// is followed; what cannot be locked refuses the hold with a box naming the
// lock file. A write finds no lock file and goes on without making one.
TEST(ProjectLock, WhatStandsAtTheLockNameIsNeverChanged) {
    struct Case {
        const char* what;
        std::function<void(const std::string& lock, const std::string& victim)> plant;
        const char* reason;   // of the refusal, "" for none
    } cases[] = {
        {"a pattern", [](const std::string& lock, const std::string&) { WriteText(lock, "  20.0  110\n"); }, ""},
        {"a link to a file", [](const std::string& lock, const std::string& victim) { fs::create_symlink(victim, lock); },
         ""},
        // Empty as a lock file, but another name's too: its mode stays.
        {"a hard link to another empty file",
         [](const std::string& lock, const std::string& victim) {
             WriteText(victim + ".empty", "");
             fs::create_hard_link(victim + ".empty", lock);
         },
         ""},
        {"a link leading nowhere",
         [](const std::string& lock, const std::string& victim) { fs::create_symlink(victim + ".none", lock); },
         "a link that leads nowhere"},
        {"a folder", [](const std::string& lock, const std::string&) { fs::create_directory(lock); },
         "Is a directory"},
        {"a FIFO", [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::HeadlessBackend& kit = kit::InstallHeadless();
        TempDir dir;
        const std::string project = dir.file("p.rec"), lock = project + ".lock", victim = dir.file("victim");
        WriteText(project, "TITL      p\n");
        WriteText(victim, "precious\n");
        c.plant(lock, victim);
        if (fs::is_regular_file(lock)) fs::permissions(lock, fs::perms(0644));
        ::chmod(victim.c_str(), 0644);
        const fs::file_status before = fs::symlink_status(lock);
        const std::string bytes = fs::is_regular_file(before) ? ReadText(lock) : "";
        for (Kind kind : {Kind::Run, Kind::Write}) {
            const ProjectHold hold(project, kind);
            EXPECT_EQ(hold.Refused(), *c.reason != '\0');
            hold.ShowRefusal();
        }
        if (*c.reason) {
            const std::string box = "The project " + project + " cannot be locked: " + lock + ": " + c.reason;
            ASSERT_EQ(kit.boxes.size(), 2u);
            EXPECT_EQ(kit.boxes[0].title, "Error");
            EXPECT_EQ(kit.boxes[0].text, box);
        } else {
            EXPECT_TRUE(kit.boxes.empty());
        }
        EXPECT_EQ(fs::symlink_status(lock).type(), before.type());
        if (fs::is_regular_file(before)) {
            EXPECT_EQ(ReadText(lock), bytes);
        }
        EXPECT_EQ(ReadText(victim), "precious\n");
        EXPECT_EQ(ModeOf(victim), 0644u);   // a file that holds something keeps its mode
        if (fs::is_regular_file(before)) {
            EXPECT_EQ(ModeOf(lock), 0644u);
        }
        EXPECT_FALSE(fs::exists(victim + ".none"));
    }

    kit::InstallHeadless();
    TempDir dir;
    const std::string project = dir.file("p.rec");
    WriteText(project, "TITL      p\n");
    EXPECT_FALSE(ProjectHold(project, Kind::Write).Refused());
    EXPECT_FALSE(fs::exists(project + ".lock"));
    EXPECT_FALSE(ProjectHold(dir.file("absent.rec"), Kind::Run).Refused());   // its run fails on its own
    EXPECT_FALSE(fs::exists(dir.file("absent.rec.lock")));
}

// A lock file is made for every user of a shared folder: created 0666 under
// any umask (openable for writing by another user), and one of this user's
// of another mode (earlier versions made them 0644) made so when the hold
// is taken. It is opened for writing, so that an exclusive lock works on NFS.
TEST(ProjectLock, TheLockFileIsOpenedReadWriteAndWritableByAll) {
    kit::HeadlessBackend& kit = ProgramWithLog();
    const OnNfs nfs;
    TempDir dir;
    const std::string p = dir.file("p.rec"), q = dir.file("q.rec");
    WriteText(p, "TITL      p\n");
    WriteText(q, "TITL      q\n");
    const mode_t umask = ::umask(077);
    const bool held = HoldOpenProject(p);
    ::umask(umask);
    ASSERT_TRUE(held);
    EXPECT_EQ(ModeOf(p + ".lock"), 0666u);
    EXPECT_EQ(lastAccessMode, O_RDWR);
    EXPECT_FALSE(LockableBy(p + ".lock"));   // held exclusively
    EXPECT_TRUE(kit.LogLines().empty());

    WriteText(q + ".lock", "");
    fs::permissions(q + ".lock", fs::perms(0644));
    ASSERT_TRUE(HoldOpenProject(q));
    EXPECT_EQ(ModeOf(q + ".lock"), 0666u);
    EXPECT_EQ(lastAccessMode, O_RDWR);

    if (::geteuid() != 0) GTEST_SKIP() << "another user's program needs root to start";
    test::OtherProgram other(AsAnotherUser([&] {
        const int fd = ::open((p + ".lock").c_str(), O_RDWR | O_CLOEXEC);
        return fd >= 0 && ::close(fd) == 0;
    }));
    EXPECT_TRUE(other.Ready());
    ReleaseOpenProject();
}

// Another user's program can open a lock file neither owns for reading only.
// Where the file system then refuses an exclusive lock (NFS), it holds the
// project by a shared lock, with one log line: refused while a program holds
// the project exclusively, keeping out exclusive holders, not shared ones. A
// lock file it cannot open at all refuses the project with a box that says
// the file may go.
TEST(ProjectLock, AReadOnlyLockFileOnNfsGivesASharedHold) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's program needs root to start";
    kit::HeadlessBackend& kit = ProgramWithLog();
    const OnNfs nfs;
    TempDir dir;
    const std::string project = dir.file("p.rec"), lock = project + ".lock";
    WriteText(project, "TITL      p\n");
    WriteText(lock, "");
    ASSERT_EQ(::chown(lock.c_str(), THIRD_USER, THIRD_USER), 0);
    fs::permissions(lock, fs::perms(0644));
    const std::string sharedLine = "The project is locked against other programs only by a shared lock: " + lock +
                                   ": Bad file descriptor for an exclusive lock of the read-only lock file";
    const std::string heldBox = "The project " + project + " is open or being run in another program";
    // The other user's hold, Why() of its refusal and what it showed and logged.
    const auto otherUsersHold = [&](Refusal expected, const std::vector<std::string>& boxes,
                                    const std::vector<std::string>& log) {
        return AsAnotherUser([&, expected, boxes, log] {
            kit.boxes.clear();
            const size_t logged = kit.LogLines().size();
            auto hold = std::make_unique<ProjectHold>(project, Kind::Run);
            hold->ShowRefusal();
            std::vector<std::string> shown;
            for (const auto& b : kit.boxes) shown.push_back(b.text);
            const std::vector<std::string> added(kit.LogLines().begin() + long(logged), kit.LogLines().end());
            const bool as = hold->Why() == expected && shown == boxes && added == log;
            hold.release();   // held until the program is killed
            return as;
        });
    };

    ASSERT_TRUE(HoldOpenProject(project));   // this program holds it exclusively
    {
        test::OtherProgram refused(otherUsersHold(Refusal::HeldElsewhere, {heldBox}, {}));
        EXPECT_TRUE(refused.Ready());
    }
    ReleaseOpenProject();
    test::OtherProgram shared(otherUsersHold(Refusal::None, {}, {sharedLine}));
    ASSERT_TRUE(shared.Ready());
    EXPECT_EQ(ProjectHold(project, Kind::Run).Why(), Refusal::HeldElsewhere);
    EXPECT_EQ(ProjectHold(project, Kind::Write).Why(), Refusal::None);   // a write shares the project
    test::OtherProgram sharedToo(otherUsersHold(Refusal::None, {}, {sharedLine}));
    EXPECT_TRUE(sharedToo.Ready());
    shared.Kill();
    sharedToo.Kill();
    EXPECT_EQ(ModeOf(lock), 0644u);   // not this user's, nor the other's, to change

    fs::permissions(lock, fs::perms(0600));
    test::OtherProgram unopenable(otherUsersHold(
        Refusal::LockFileUnusable,
        {"The project " + project + " cannot be locked: " + lock +
         ": Permission denied; the file may be deleted when no program uses the project"},
        {}));
    EXPECT_TRUE(unopenable.Ready());
}

// A project's working copy is held with it: another program's hold of a
// project with the same working copy is refused with a box naming it, and
// the working copy the hold had before is kept then.
TEST(ProjectLock, TheWorkingCopyIsHeldWithTheProject) {
    kit::HeadlessBackend& kit = kit::InstallHeadless();
    TempDir dir;
    const std::string p = dir.file("p.rec"), q = dir.file("q.rec"), shared = dir.file("shared.par");
    WriteText(p, "TITL      p\n");
    WriteText(q, "TITL      q\n");
    test::OtherProgram first([&] { return HoldOpenProject(p) && HoldOpenWorkingCopy(shared); });
    ASSERT_TRUE(first.Ready());

    ProjectHold hold(q, Kind::Run);
    ASSERT_FALSE(hold.Refused());
    ASSERT_TRUE(hold.HoldWorkingCopy(dir.file("%q.par")));
    EXPECT_FALSE(LockableBy(dir.file("%q.par.lock")));
    EXPECT_FALSE(hold.HoldWorkingCopy(shared));
    EXPECT_EQ(hold.Why(), Refusal::HeldElsewhere);
    hold.ShowRefusal();
    ASSERT_EQ(kit.boxes.size(), 1u);
    EXPECT_EQ(kit.boxes[0].text,
              "The working copy " + shared + " is in use by a project open or being run in another program");
    EXPECT_FALSE(LockableBy(dir.file("%q.par.lock")));   // still held

    first.Kill();
    EXPECT_TRUE(hold.HoldWorkingCopy(shared));
    EXPECT_TRUE(LockableBy(dir.file("%q.par.lock")));    // given up for the new one
    EXPECT_FALSE(LockableBy(shared + ".lock"));
}
