// The hold of a program on a project: refused to other programs while one
// holds it, reached through any name of the project file, gone with a killed
// holder, passing the holder's own runs and writes, and never changing what
// stands at the lock file's name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app/base/project_lock.hpp"
#include "app/base/shell_state.hpp"
#include "kit/headless.hpp"
#include "test_support.hpp"
#include "tests/other_program.hpp"

namespace fs = std::filesystem;
using namespace korvane;
using korvane::test::OtherProgram;
using korvane::test::ReadText;
using korvane::test::TempDir;
using korvane::test::WriteText;

namespace {

using Kind = ProjectHold::Kind;
using Refusal = ProjectHold::Refusal;

// True when a descriptor of this process's own (as another program's would
// be) can lock the file exclusively now.
bool LockableBy(const std::string& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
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
// project's hold.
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
    EXPECT_EQ(kit.boxes[0].text, "The project " + other + " is open or being run in another program");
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
