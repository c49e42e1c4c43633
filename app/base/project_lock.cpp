#include "app/base/project_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

constexpr int LOCK_ATTEMPTS = 8;   // a lock file removed or replaced meanwhile is opened again

// The lock files this process holds for its runs: its own writes pass.
std::set<std::string>& heldByThisProcess() {
    static std::set<std::string> held;
    return held;
}

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The lock file opened, never through a link or into a FIFO. A run removes
// anything at its name that is no regular file (removed is then true, and
// the run tries again); a write takes it for no lock.
struct LockFile {
    UniqueFd fd;
    bool removed = false;
};

LockFile OpenLockFile(const std::string& name, bool create) {
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0);
    LockFile lock;
    lock.fd = UniqueFd(::open(name.c_str(), O_RDWR | flags, 0666));
    if (!lock.fd.valid() && errno == EACCES) lock.fd = UniqueFd(::open(name.c_str(), O_RDONLY | (flags & ~O_CREAT)));
    const bool link = !lock.fd.valid() && errno == ELOOP;
    struct stat st {};
    if (lock.fd.valid() && ::fstat(lock.fd.get(), &st) == 0 && S_ISREG(st.st_mode)) return lock;
    if (create && (lock.fd.valid() || link)) lock.removed = ::unlink(name.c_str()) == 0;
    lock.fd.reset();
    return lock;
}

// True when fd is still the file named name.
bool StillNamed(const std::string& name, int fd) {
    struct stat byName {}, byFd {};
    return ::lstat(name.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && SameInode(byName, byFd);
}

}  // namespace

std::string ProjectLockName(std::string_view projectPath) {
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(std::string(TrimRight(projectPath))), ec).lexically_normal();
    return path.string() + std::string(PROJECT_LOCK_EXTENSION);
}

ProjectHold::ProjectHold(std::string_view projectPath, Kind kind)
    : lockName_(ProjectLockName(projectPath)), kind_(kind) {
    if (heldByThisProcess().count(lockName_)) return;   // this process's own run
    const bool run = kind_ == Kind::Run;
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        LockFile lock = OpenLockFile(lockName_, run);
        if (lock.removed) continue;
        if (!lock.fd.valid()) return;   // no lock file: nothing holds the project (or none can be made)
        if (::flock(lock.fd.get(), (run ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            refused_ = errno == EWOULDBLOCK;
            return;
        }
        if (!StillNamed(lockName_, lock.fd.get())) continue;   // a run ended and removed it meanwhile
        fd_ = std::move(lock.fd);
        if (run) heldByThisProcess().insert(lockName_);
        return;
    }
}

ProjectHold::~ProjectHold() {
    if (!fd_.valid()) return;
    if (kind_ == Kind::Run) {
        ::unlink(lockName_.c_str());   // still held: no other run can have taken it
        heldByThisProcess().erase(lockName_);
    }
    fd_.reset();
}

bool ProjectHeldElsewhere(std::string_view projectPath) {
    return ProjectHold(projectPath, ProjectHold::Kind::Write).Refused();
}

void ShowProjectHeldMessage(std::string_view projectPath) {
    ShowMessage("Error", "The project " + std::string(TrimRight(projectPath)) +
                             " is being run elsewhere; try again when that run has ended");
}

ProjectWriteGuard::ProjectWriteGuard(std::string_view file) {
    // The file as a project file (Update, a batch's update), or the working
    // copy of the open project.
    const ProjectFiles& files = projectFiles();
    std::string project(TrimRight(file));
    if (SameFileName(file, files.workingCopyFile)) project = std::string(TrimRight(files.projectPath));
    hold_ = std::make_unique<ProjectHold>(project, ProjectHold::Kind::Write);
    if (hold_->Refused()) ShowProjectHeldMessage(project);
}

}  // namespace korvane
