// The atomic writers under SIGKILL: a child process rewrites one file over
// and over with two versions, and is killed at random moments. Whatever the
// moment, the file must be one of the two whole versions, and the temporary
// files the kills left behind must go at the next rewrite of that file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kit/atomic_file.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/settings.hpp"
#include "kit/headless.hpp"
#include "tests/test_files.hpp"

namespace korvane::test {
namespace {
namespace fs = std::filesystem;

constexpr int KILLS_PER_WRITER = 100;
constexpr int MAX_DELAY_MICROSECONDS = 20000;   // a few rewrites of the child

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(TEMPORARY_INFIX) != std::string::npos)
            names.push_back(e.path().string());
    return names;
}

// One writer: what it writes as its first and second version, and the
// rewrite that puts version `which` into target.
struct Writer {
    const char* name;
    std::string first, second;
    std::function<void(int which)> rewrite;
};

// Kills a child looping on the writer at random moments and checks the
// target after every kill; then the leftovers go at the next rewrite.
void KillWhileRewriting(const Writer& w, const fs::path& target, unsigned seed) {
    SCOPED_TRACE(w.name);
    w.rewrite(0);
    ASSERT_EQ(ReadText(target), w.first);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, MAX_DELAY_MICROSECONDS);
    int torn = 0;
    for (int k = 0; k < KILLS_PER_WRITER; ++k) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int which = 1;; which ^= 1) w.rewrite(which);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string text = ReadText(target);
        if (text != w.first && text != w.second) ++torn;
    }
    EXPECT_EQ(torn, 0);

    // What the kills left behind is older than a minute by the next rewrite.
    for (const std::string& name : Temporaries(target.parent_path())) {
        const struct timespec old[2] = {{time(nullptr) - 2 * STALE_TEMPORARY_SECONDS, 0},
                                        {time(nullptr) - 2 * STALE_TEMPORARY_SECONDS, 0}};
        utimensat(AT_FDCWD, name.c_str(), old, AT_SYMLINK_NOFOLLOW);
    }
    w.rewrite(1);
    EXPECT_EQ(ReadText(target), w.second);
    EXPECT_EQ(Temporaries(target.parent_path()), std::vector<std::string>{});
}

class AtomicRewrites : public ::testing::Test {
protected:
    void SetUp() override {
        kit::InstallHeadless();
        dir_ = MakeScratchDirectory("korvane-kill-");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

// The record store's rewrite of a project of 1000 full-width lines.
TEST_F(AtomicRewrites, RecordStoreRewrite) {
    const fs::path project = dir_ / "p.rec";
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) lines.push_back(Rec("ZZZZ", std::to_string(i)));
    std::vector<std::string> records[2];
    for (int which = 0; which < 2; ++which) {
        std::string record = Rec("TABL", which == 0 ? "first" : "second");
        record.resize(RECORD_LINE_LENGTH, ' ');
        records[which] = {record};
    }
    auto full = [&](int which) {
        std::vector<std::string> out;
        for (std::string l : lines) {
            l.resize(RECORD_LINE_LENGTH, ' ');
            out.push_back(l);
        }
        out.push_back(records[which][0]);
        return Joined(out);
    };
    WriteLines(project, lines);
    Writer w{"record store", full(0), full(1),
             [&](int which) { jAddRec(project.string(), records[which]); }};
    KillWhileRewriting(w, project, 1);
}

// CopyFileChecked over an existing target, from two sources of 300 kB.
TEST_F(AtomicRewrites, CopyFileChecked) {
    const fs::path target = dir_ / "%p.par";
    const std::string first(300000, 'a'), second(250000, 'b');
    WriteText(dir_ / "a.rec", first);
    WriteText(dir_ / "b.rec", second);
    Writer w{"copy", first, second, [&](int which) {
                 CopyFileChecked((dir_ / (which == 0 ? "a.rec" : "b.rec")).string(), target.string());
             }};
    KillWhileRewriting(w, target, 2);
}

// The settings file, rewritten by the writer behind Preferences and the
// recent-file list.
TEST_F(AtomicRewrites, SettingsFile) {
    const fs::path ini = dir_ / "korvan.ini";
    preferences().iniPath = ini.string();
    std::vector<std::string> versions[2];
    for (int i = 0; i < 2000; ++i) {
        versions[0].push_back("! comment " + std::to_string(i));
        versions[1].push_back("! other " + std::to_string(i));
    }
    WriteText(ini, "");
    Writer w{"settings", Joined(versions[0]), Joined(versions[1]),
             [&](int which) { WriteSettingsLines(versions[which]); }};
    KillWhileRewriting(w, ini, 3);
}

}  // namespace
}  // namespace korvane::test
