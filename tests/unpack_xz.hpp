// Unpacks an xz file for the tests that read the regression sets' patterns.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

extern char** environ;

namespace korvane::test {

// Runs xz (by its argument vector) to unpack packed into plain; "" or why it
// could not.
inline std::string UnpackXz(const std::filesystem::path& packed, const std::filesystem::path& plain) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = "xz", decompress = "-dc", end = "--", file = packed.string();
    char* argv[] = {program.data(), decompress.data(), end.data(), file.data(), nullptr};
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, "xz", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return "xz cannot be started (the Debian package xz-utils): it unpacks the patterns";
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return "xz was lost";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "xz could not unpack " + packed.string();
    return "";
}

}  // namespace korvane::test
