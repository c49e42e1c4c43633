// Limits for one piece of a test, run in a child process: a full disk (no
// file may grow past a limit: RLIMIT_FSIZE, with SIGXFSZ ignored, so a write
// past it fails with EFBIG as a write on a full disk fails), or a memory
// limit (RLIMIT_AS: an allocation past it fails, so a program that reads a
// huge file whole ends with std::bad_alloc instead of taking the machine's
// memory).
#pragma once
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace korvane::test {

// The address sanitizer reserves far more address space than any memory
// limit a test sets, so tests under one are skipped (saying so).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif

// Runs body in a child with resource limited to limitBytes and returns its
// result (0 for success, as an exit status), or -1 when the child did not
// end normally (an abort, say).
inline int RunWithResourceLimit(int resource, rlim_t limitBytes, const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {limitBytes, limitBytes};
        if (::setrlimit(resource, &limit) != 0) ::_exit(100);
        const int result = body();
        std::fflush(nullptr);
        ::_exit(result);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// No file may grow past limitBytes in the child.
inline int RunWithFileSizeLimit(rlim_t limitBytes, const std::function<int()>& body) {
    return RunWithResourceLimit(RLIMIT_FSIZE, limitBytes, body);
}

// The child's address space is at most limitBytes.
inline int RunWithMemoryLimit(rlim_t limitBytes, const std::function<int()>& body) {
    return RunWithResourceLimit(RLIMIT_AS, limitBytes, body);
}

}  // namespace korvane::test
