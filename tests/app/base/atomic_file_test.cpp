#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "kit/atomic_file.hpp"
#include "app/base/messages.hpp"
#include "kit/headless.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace korvane;
using korvane::test::ReadText;
using korvane::test::TempDir;
using korvane::test::WriteText;

namespace {

// Sets the modification time of name seconds into the past.
void Age(const fs::path& name, int seconds) {
    const struct timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
}

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Every writer leaves the target with the new content, the old permissions
// and no temporary file; a target that may not be written stays as it was.
TEST(AtomicFile, WritersReplaceWholeFilesAndKeepPermissions) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string source = dir.file("source"), target = dir.file("target");
    WriteText(source, "new\n");
    WriteText(target, "old\n");
    const auto rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(target, rw);
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(CopyFileChecked(source, target), 1);
    EXPECT_EQ(ReadText(target), "new\n");
    EXPECT_EQ(fs::status(target).permissions(), rw);
    EXPECT_TRUE(ReplaceFileLines(target, {"a", "b"}));
    EXPECT_EQ(ReadText(target), "a\nb\n");
    EXPECT_EQ(fs::status(target).permissions(), rw);

    // A new target takes the source's permissions.
    EXPECT_EQ(CopyFileChecked(source, dir.file("fresh")), 1);
    EXPECT_EQ(fs::status(dir.file("fresh")).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // Refusals: a read-only target, a missing source, a missing target for a
    // rewrite, a directory as the source.
    fs::permissions(target, fs::perms::owner_read);
    EXPECT_EQ(CopyFileChecked(source, target), 0);
    EXPECT_FALSE(ReplaceFileLines(target, {"c"}));
    EXPECT_EQ(ReadText(target), "a\nb\n");
    EXPECT_EQ(CopyFileChecked(dir.file("none"), dir.file("fresh")), 0);
    EXPECT_FALSE(ReplaceFileLines(dir.file("none"), {"c"}));
    EXPECT_EQ(CopyFileChecked(dir.path.string(), dir.file("fresh")), 0);
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"fresh", "source", "target"}));
}

// Temporary files are unique: a link planted at the name that older versions
// used is neither followed nor removed.
TEST(AtomicFile, PlantedLinksAreNeverWrittenThrough) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string target = dir.file("target"), victim = dir.file("victim");
    WriteText(dir.file("source"), "new\n");
    WriteText(victim, "precious\n");
    fs::create_symlink(victim, target + ".korvane-tmp");
    fs::create_symlink(victim, target + ".korvane-tmp-AAAAAA");
    Age(target + ".korvane-tmp-AAAAAA", 3600);
    EXPECT_EQ(CopyFileChecked(dir.file("source"), target), 1);
    EXPECT_TRUE(ReplaceFileLines(target, {"x"}));
    EXPECT_EQ(ReadText(victim), "precious\n");
    EXPECT_EQ(ReadText(target), "x\n");
    EXPECT_TRUE(fs::is_symlink(target + ".korvane-tmp-AAAAAA"));
}

// Only regular files named exactly after the target and older than a minute
// are taken for leftovers of a killed rewrite; never one that a project's
// record names (here through a link), nor a run's temporary file, which only
// a later run of its project removes.
TEST(AtomicFile, StaleTemporariesAreRemovedAtTheNextRewrite) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string target = dir.file("p.rec");
    WriteText(target, "old\n");
    struct Case { const char* name; int age; bool removed; };
    const Case cases[] = {
        {"p.rec.korvane-tmp-a1B2c3", 3600, true},
        {"p.rec.korvane-tmp-Zz9Yy8", 61, true},
        {"p.rec.korvane-tmp-q7w8e9", 5, false},          // a writer still at work
        {"p.rec.korvane-tmp-abcdefg", 3600, false},      // seven characters
        {"p.rec.korvane-tmp-ab.def", 3600, false},       // not a letter or digit
        {"q.rec.korvane-tmp-a1B2c3", 3600, false},       // another file's
        {"p.rec.XXXXXX", 3600, false},
        {"p.rec.korvane-tmp-Input1", 3600, false},       // a pattern, named by a record
        {"p.rec.korvane-run-a1B2c3", 3600, false},       // a run's
    };
    for (const Case& c : cases) {
        WriteText(dir.file(c.name), "left over\n");
        Age(dir.file(c.name), c.age);
    }
    fs::create_symlink(dir.file("p.rec.korvane-tmp-Input1"), dir.file("data.gdf"));
    SpareFromSweeps(SparedFiles::OpenProject, {fs::canonical(dir.file("data.gdf")).string()});
    EXPECT_TRUE(ReplaceFileLines(target, {"new"}));
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.file(c.name)), !c.removed) << c.name;
    EXPECT_EQ(ReadText(target), "new\n");

    SpareFromSweeps(SparedFiles::OpenProject, {});
    EXPECT_TRUE(ReplaceFileLines(target, {"newer"}));
    EXPECT_FALSE(fs::exists(dir.file("p.rec.korvane-tmp-Input1")));
}
