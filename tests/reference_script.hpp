// Runs a committed script of tests/reference with Debian's /usr/bin/python3
// (which has gemmi, PyCifRW, numpy and scipy) as an argument vector, without a
// shell, and gives back its exit status and everything it printed.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace korvane::test {

constexpr const char* DEBIAN_PYTHON3 = "/usr/bin/python3";

struct ScriptRun {
    int status = -1;      // the exit status; -1 when the script could not be run
    std::string output;   // standard output and standard error together
};

inline ScriptRun RunReferenceScript(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {DEBIAN_PYTHON3,
                                      std::string(KORVANE_SOURCE_DIR) + "/tests/reference/" + script};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    ScriptRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return run;
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return run;
    }
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace korvane::test
