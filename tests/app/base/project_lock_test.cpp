// The hold of a run on its project: refused to a second run and to writes
// while a run elsewhere holds it, gone with a killed holder, passing this
// process's own writes, and never reached through what is planted at the
// lock file's name.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/base/project_lock.hpp"
#include "kit/headless.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace korvane;
using korvane::test::ReadText;
using korvane::test::TempDir;
using korvane::test::WriteText;

namespace {

using Kind = ProjectHold::Kind;

// A child process that holds project for a run until it is killed.
class RunElsewhere {
public:
    explicit RunElsewhere(const std::string& project) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ProjectHold hold(project, Kind::Run);
            const char held = hold.Refused() ? 'r' : 'h';
            if (::write(ready[1], &held, 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        if (::read(ready[0], &held_, 1) != 1) held_ = 0;
        ::close(ready[0]);
    }
    ~RunElsewhere() { Kill(); }
    bool Holds() const { return held_ == 'h'; }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    char held_ = 0;
};

}  // namespace

TEST(ProjectLock, ARunElsewhereHoldsItsProjectUntilItEnds) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string project = dir.file("p.rec");
    WriteText(project, "TITL      p\n");
    RunElsewhere other(project);
    ASSERT_TRUE(other.Holds());
    EXPECT_TRUE(ProjectHold(project, Kind::Run).Refused());
    EXPECT_TRUE(ProjectHold(project, Kind::Write).Refused());
    EXPECT_TRUE(ProjectHold(dir.file("./p.rec"), Kind::Run).Refused());   // the same file
    EXPECT_FALSE(ProjectHold(dir.file("q.rec"), Kind::Run).Refused());   // another project runs beside it

    other.Kill();   // a killed run leaves its lock file, which holds nothing
    EXPECT_TRUE(fs::exists(project + ".lock"));
    EXPECT_FALSE(ProjectHold(project, Kind::Write).Refused());
    {
        const ProjectHold run(project, Kind::Run);
        EXPECT_FALSE(run.Refused());
    }
    EXPECT_FALSE(fs::exists(project + ".lock"));
}

// The process's own run passes its own writes; a write takes no lock file of
// its own, and a run removes the one it made.
TEST(ProjectLock, ThisProcessRunPassesItsOwnWrites) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string project = dir.file("p.rec");
    EXPECT_FALSE(ProjectHold(project, Kind::Write).Refused());
    EXPECT_FALSE(fs::exists(project + ".lock"));
    {
        const ProjectHold run(project, Kind::Run);
        EXPECT_FALSE(run.Refused());
        EXPECT_TRUE(fs::is_regular_file(project + ".lock"));
        EXPECT_FALSE(ProjectHold(project, Kind::Write).Refused());
    }
    EXPECT_FALSE(fs::exists(project + ".lock"));
}

// A link or a FIFO at the lock file's name is replaced by the lock file: the
// linked file stays, and nothing waits on the FIFO.
TEST(ProjectLock, WhatIsPlantedAtTheLockFileIsReplaced) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string project = dir.file("p.rec"), lock = project + ".lock";
    WriteText(dir.file("victim"), "precious\n");
    fs::create_symlink(dir.file("victim"), lock);
    {
        const ProjectHold run(project, Kind::Run);
        EXPECT_FALSE(run.Refused());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    }
    EXPECT_EQ(ReadText(dir.file("victim")), "precious\n");

    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    EXPECT_FALSE(ProjectHold(project, Kind::Write).Refused());
    {
        const ProjectHold run(project, Kind::Run);
        EXPECT_FALSE(run.Refused());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    }
    EXPECT_FALSE(fs::exists(lock));
}
