// What an output may replace at the moment it is written: under its default
// or derived name anything but a file another program holds (and, for a
// command's output, the project's own files); a run's output under another
// name only a file holding that output (a working copy: project text) or
// nothing; and while the check lives no other program takes the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/base/output_write.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/shell_state.hpp"
#include "test_support.hpp"
#include "tests/other_program.hpp"

namespace fs = std::filesystem;
using namespace korvane;
using korvane::test::LockableBy;
using korvane::test::OtherProgram;
using korvane::test::TempDir;
using korvane::test::WriteText;

namespace {

// The head of a real run's listing.
const std::string LISTING =
    korvane::test::ReadText(std::filesystem::path(KORVANE_SOURCE_DIR) / "tests/engine/data/run_head_xray_refinement.out");
// A note that begins as the listing of a run failed at its job record does, then goes on.
const std::string FAILED_NOTE = " Notes\n\n Error reading the manual\n then the cell\n";
const std::string SUMMARY = " 20.000       120.0       117.5        10.0 1\n";
const std::string REFLECTIONS =
    " 999   1   0   1      1234.5        17.2     0.12345       -55.5     0.50000    -0.25000     26.6000\n";
const std::string PROJECT_TEXT = "TITL      another version\nPWPR      other.par\nEND\n";
const std::string NOTES = "refined twice\n";

}  // namespace

TEST(OutputWriteCheck, AnOutputReplacesItsOwnKindOrNothingUnderAnotherName) {
    const TempDir dir;
    const std::string project = dir.file("p.rec");
    WriteText(project, "TITL      p\nEND\n");
    struct Case {
        const char* key;
        const char* name;
        const std::string* bytes;   // what stands at name; none: nothing
        const char* fault;
    } cases[] = {
        {"PWUT", "%p.out", &NOTES, ""},   // the default names are the program's own
        {"PWPR", "%p.par", &LISTING, ""},
        {"PWUT", "run.lst", nullptr, ""},
        {"PWUT", "run.lst", &LISTING, ""},
        {"PWUT", "run.lst", &NOTES, "which holds no listing"},
        {"PWUT", "run.lst", &PROJECT_TEXT, "which holds no listing"},
        {"PWUT", "run.lst", &FAILED_NOTE, "which holds no listing"},
        {"PWSM", "run.sm", &SUMMARY, ""},
        {"PWSM", "run.sm", &LISTING, "which holds no pattern summary"},
        {"PWFO", "run.fo", &REFLECTIONS, ""},
        {"PWFO", "run.fo", &NOTES, "which holds no Fourier reflection file"},
        // A result carries the PWPR of the project run, which may name another file.
        {"PWPR", "work.par", &PROJECT_TEXT, ""},
        {"PWPR", "work.par", &LISTING, "which holds no project"},
        {"PWPR", "work.par", nullptr, ""},
        {"PWSM", "notes.lock", nullptr, "a lock file's name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.name);
        const std::string target = dir.file(c.name);
        fs::remove(target);
        if (c.bytes) WriteText(target, *c.bytes);
        EXPECT_EQ(OutputWriteCheck(c.key, target, project).Fault(), c.fault);
    }
}

TEST(OutputWriteCheck, NothingAnotherProgramHoldsIsReplacedAndTheCheckHoldsItsTarget) {
    const TempDir dir;
    const std::string project = dir.file("p.rec");
    WriteText(project, "TITL      p\nEND\n");
    // Another program's project at the default listing's name and at a name
    // that holds a listing: neither is replaced.
    for (const char* name : {"%p.out", "run.lst"}) {
        SCOPED_TRACE(name);
        const std::string target = dir.file(name);
        WriteText(target, LISTING);
        OtherProgram other([&] { return HoldOpenProject(target); });
        ASSERT_TRUE(other.Ready());
        EXPECT_EQ(OutputWriteCheck("PWUT", target, project).Fault(), "which another program holds");
    }
    // This program's own hold passes.
    const std::string workingCopy = dir.file("work.par");
    WriteText(workingCopy, PROJECT_TEXT);
    ASSERT_TRUE(HoldOpenProject(workingCopy));
    EXPECT_EQ(OutputWriteCheck("PWPR", workingCopy, project).Fault(), "");
    ReleaseOpenProject();
    // While the check lives, no other program takes the file it checked.
    const std::string listing = dir.file("run2.lst");
    WriteText(listing + ".lock", "");
    {
        const OutputWriteCheck check("PWUT", listing, project);
        EXPECT_FALSE(check.Refused());
        EXPECT_FALSE(LockableBy(listing + ".lock"));
    }
    EXPECT_TRUE(LockableBy(listing + ".lock"));
}

// A command's output of the open project takes its derived name whatever
// stands there, but never the project file, the working copy or the backup
// (Backup itself writes the backup).
TEST(OutputWriteCheck, ACommandsOutputSparesTheProjectsOwnFiles) {
    const TempDir dir;
    ProjectFiles& files = projectFiles();
    files = ProjectFiles{};
    files.projectPath = dir.file("p.rec");
    files.projectDirectory = dir.file("");
    files.baseName = "p";
    files.workingCopyFile = "work.par";
    WriteText(files.projectPath, "TITL      p\nEND\n");
    struct Case {
        CommandOutput output;
        const char* name;
        const char* fault;
    } cases[] = {
        {CommandOutput::Cif, "%p.cif", ""},
        {CommandOutput::Cif, "p.rec", "which is the project file"},
        {CommandOutput::Table, "work.par", "which is the project's working copy"},
        {CommandOutput::Jpg, "%p.bck", "which is the project's backup"},
        {CommandOutput::Backup, "%p.bck", ""},
        {CommandOutput::Backup, "work.par", "which is the project's working copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(dir.file(c.name), NOTES);
        EXPECT_EQ(OutputWriteCheck(c.output, dir.file(c.name)).Fault(), c.fault);
    }
    files = ProjectFiles{};
}

// The check holds its target from the check until the file is in place,
// whether a lock file stood there or not: meanwhile no other program opens a
// project whose working copy the output would replace. The lock file made
// for it stays, empty, as every lock file does.
TEST(OutputWriteCheck, TheHoldLastsWhetherALockFileStoodThereOrNot) {
    const TempDir dir;
    const std::string project = dir.file("p.rec");
    WriteText(project, "TITL      p\nEND\n");
    struct Case {
        const char* name;
        bool lockFileBefore;
    } cases[] = {{"%p.out", false}, {"%p.out", true}, {"run.lst", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.lockFileBefore ? " with a lock file" : " without a lock file"));
        const std::string target = dir.file(c.name), lock = target + ".lock";
        fs::remove(lock);
        if (c.lockFileBefore) WriteText(lock, "");
        {
            const OutputWriteCheck check("PWUT", target, project);
            EXPECT_FALSE(check.Refused());
            OtherProgram other([&] { return HoldOpenProject(target); });
            EXPECT_FALSE(other.Ready());
        }
        OtherProgram later([&] { return HoldOpenProject(target); });
        EXPECT_TRUE(later.Ready());
        EXPECT_EQ(fs::file_size(lock), 0u);
    }
}
