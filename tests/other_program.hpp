// Another program for the tests of what two programs may do to one project:
// a child process that runs a body (opening or holding a project, say),
// reports whether it succeeded and then waits until it is killed. Its locks
// are its own, as another program's would be.
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace korvane::test {

// True when a descriptor of this process's own (as another program's would
// be) can lock the file exclusively now.
inline bool LockableBy(const std::string& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

constexpr uid_t NOBODY = 65534;   // another user of a shared folder

// Makes this process (a child: there is no way back) the user nobody, without
// root's rights over files; false when that fails (only root can do it).
inline bool BecomeAnotherUser() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0;
}

class OtherProgram {
public:
    explicit OtherProgram(const std::function<bool()>& body) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const char done = body() ? 'y' : 'n';
            if (::write(ready[1], &done, 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        if (::read(ready[0], &done_, 1) != 1) done_ = 0;
        ::close(ready[0]);
    }
    ~OtherProgram() { Kill(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // True when the body succeeded.
    bool Ready() const { return done_ == 'y'; }
    // Ends the program as a crash would (SIGKILL) and waits for it.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    char done_ = 0;
};

}  // namespace korvane::test
