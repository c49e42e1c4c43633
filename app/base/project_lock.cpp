#include "app/base/project_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "app/base/messages.hpp"
#include "app/base/output_names.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace fs = std::filesystem;

// A lock this program holds on a lock file; unlocked where the file system
// offers no locks (the program then goes on without).
struct ProjectHold::Lock {
    UniqueFd fd;
    bool unlocked = false;
};

namespace {

using Lock = ProjectHold::Lock;
using Refusal = ProjectHold::Refusal;

constexpr int LOCK_ATTEMPTS = 8;   // a lock file replaced meanwhile is opened again
constexpr int OPEN_FLAGS = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The locks this program holds for its open project and its runs, by lock
// file name: its own runs and writes of those projects pass.
std::map<std::string, std::weak_ptr<Lock>>& heldLocks() {
    static std::map<std::string, std::weak_ptr<Lock>> held;
    return held;
}

std::shared_ptr<Lock> ownLock(const std::string& lockName) {
    auto it = heldLocks().find(lockName);
    if (it == heldLocks().end()) return nullptr;
    std::shared_ptr<Lock> lock = it->second.lock();
    if (!lock) heldLocks().erase(it);
    return lock;
}

std::unique_ptr<ProjectHold>& openProjectHold() {
    static std::unique_ptr<ProjectHold> hold;
    return hold;
}

// True when fd is still the file that name leads to.
bool StillNamed(const std::string& name, int fd) {
    struct stat byName {}, byFd {};
    return ::stat(name.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && byName.st_dev == byFd.st_dev &&
           byName.st_ino == byFd.st_ino;
}

// One log line per lock file that cannot be locked where the file system
// offers no locks.
void LogUnlocked(const std::string& lockName, int error) {
    static std::set<std::string> reported;
    if (reported.insert(lockName).second)
        WriteLogLine("The project is not locked against other programs: " + lockName + ": " + std::strerror(error));
}

struct Opened {
    enum class State { Open, Missing, Again, Unusable } state = State::Unusable;
    UniqueFd fd;
    std::string reason;   // why it is unusable, or why a missing one cannot be made
    int error = 0;        // the errno of a lock file that cannot be made
};

// Opens the lock file for reading only. A link at its name is followed to a
// regular file, but nothing is ever created through a link; a missing file
// is created (exclusively) only when create is set. Nothing at the name is
// removed or changed: a folder, FIFO, device or socket there is unusable.
Opened OpenLockFile(const std::string& name, bool create) {
    using State = Opened::State;
    Opened out;
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            out.reason = std::strerror(errno);
            return out;
        }
        out.state = State::Missing;
        if (!create) return out;
        out.fd = UniqueFd(::open(name.c_str(), OPEN_FLAGS | O_CREAT | O_EXCL | O_NOFOLLOW, 0666));
        if (out.fd.valid()) out.state = State::Open;
        else if (errno == EEXIST) out.state = State::Again;
        else out.reason = std::strerror(out.error = errno);   // no lock file can be made
        return out;
    }
    if (S_ISLNK(st.st_mode) && ::stat(name.c_str(), &st) != 0) {
        out.reason = errno == ENOENT ? "a link that leads nowhere" : std::strerror(errno);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return out;
    }
    out.fd = UniqueFd(::open(name.c_str(), OPEN_FLAGS));
    if (!out.fd.valid()) {
        if (errno == ENOENT) out.state = State::Again;   // removed meanwhile
        else out.reason = std::strerror(errno);
        return out;
    }
    if (::fstat(out.fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        out.fd.reset();
        out.state = State::Again;   // replaced meanwhile: looked at anew
        return out;
    }
    out.state = State::Open;
    return out;
}

// The outcome of taking a lock: the lock (none when there is no lock file
// and none was to be made) or why it was refused.
struct Taken {
    std::shared_ptr<Lock> lock;
    Refusal refusal = Refusal::None;
    std::string reason;
};

Taken TakeLock(const std::string& lockName, bool exclusive, bool create) {
    using State = Opened::State;
    Taken taken;
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        Opened file = OpenLockFile(lockName, create);
        if (file.state == State::Again) continue;
        if (file.state == State::Unusable) {
            taken.refusal = Refusal::LockFileUnusable;
            taken.reason = file.reason;
            return taken;
        }
        if (file.state == State::Missing) {
            if (!file.reason.empty()) {   // a lock file was to be made but cannot be
                taken.lock = std::make_shared<Lock>();
                taken.lock->unlocked = true;
                LogUnlocked(lockName, file.error);
            }
            return taken;
        }
        if (::flock(file.fd.get(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                taken.refusal = Refusal::HeldElsewhere;
            } else if (error == ENOLCK || error == EOPNOTSUPP) {
                taken.lock = std::make_shared<Lock>();
                taken.lock->unlocked = true;
                LogUnlocked(lockName, error);
            } else {
                taken.refusal = Refusal::LockFileUnusable;
                taken.reason = std::strerror(error);
            }
            return taken;
        }
        if (!StillNamed(lockName, file.fd.get())) continue;   // replaced while it was being locked
        taken.lock = std::make_shared<Lock>();
        taken.lock->fd = std::move(file.fd);
        return taken;
    }
    taken.refusal = Refusal::LockFileUnusable;
    taken.reason = "it keeps changing";
    return taken;
}

}  // namespace

std::string ProjectLockName(std::string_view projectPath) {
    std::string location = NamedLocation(projectPath);
    if (location.empty()) {   // a link on the way leads nowhere: the name as typed
        std::error_code ec;
        location = fs::absolute(fs::path(std::string(TrimRight(projectPath))), ec).lexically_normal().string();
    }
    return location + std::string(PROJECT_LOCK_EXTENSION);
}

ProjectHold::ProjectHold(std::string_view projectPath, Kind kind)
    : projectPath_(TrimRight(projectPath)), lockName_(ProjectLockName(projectPath)) {
    if (TrimmedLength(projectPath_) == 0) return;   // no project: nothing to hold
    const bool run = kind == Kind::Run;
    if (std::shared_ptr<Lock> own = ownLock(lockName_)) {
        // This program holds the project. Should its lock file have been
        // removed or replaced from outside, the file now there is locked.
        if (!own->unlocked && !StillNamed(lockName_, own->fd.get())) {
            Taken taken = TakeLock(lockName_, true, true);
            refusal_ = taken.refusal;
            reason_ = taken.reason;
            if (Refused()) return;
            if (taken.lock) *own = std::move(*taken.lock);
        }
        if (run) lock_ = own;
        return;
    }
    // A run creates the lock file of an existing project; a missing lock
    // file holds nothing for a write.
    std::error_code ec;
    const bool create = run && fs::exists(fs::path(projectPath_), ec);
    Taken taken = TakeLock(lockName_, run, create);
    refusal_ = taken.refusal;
    reason_ = taken.reason;
    lock_ = std::move(taken.lock);
    if (run && lock_) heldLocks()[lockName_] = lock_;
}

ProjectHold::~ProjectHold() = default;

void ProjectHold::ShowRefusal() const {
    if (refusal_ == Refusal::HeldElsewhere)
        ShowMessage("Error", "The project " + projectPath_ + " is open or being run in another program");
    else if (refusal_ == Refusal::LockFileUnusable)
        ShowMessage("Error", "The project " + projectPath_ + " cannot be locked: " + lockName_ + ": " + reason_);
}

bool HoldOpenProject(std::string_view projectPath) {
    auto hold = std::make_unique<ProjectHold>(projectPath, ProjectHold::Kind::Run);
    if (hold->Refused()) {
        hold->ShowRefusal();
        return false;
    }
    openProjectHold() = std::move(hold);   // the previous project's hold goes now
    return true;
}

void ReleaseOpenProject() { openProjectHold().reset(); }

bool ProjectHoldRefused(std::string_view projectPath) {
    const ProjectHold hold(projectPath, ProjectHold::Kind::Write);
    if (hold.Refused()) hold.ShowRefusal();
    return hold.Refused();
}

bool HeldByAnotherProgram(std::string_view file) {
    return ProjectHold(file, ProjectHold::Kind::Write).Refused();
}

ProjectWriteGuard::ProjectWriteGuard(std::string_view file) {
    // The file as a project file (Update, a batch's update), or the working
    // copy of the open project, by where the names lead.
    const ProjectFiles& files = projectFiles();
    std::string project(TrimRight(file));
    if (TrimmedLength(files.projectPath) > 0 && TrimmedLength(files.workingCopyFile) > 0) {
        const std::string location = RealLocation(file);
        if (!location.empty() && location == RealLocation(files.workingCopyFile))
            project = std::string(TrimRight(files.projectPath));
    }
    hold_ = std::make_unique<ProjectHold>(project, ProjectHold::Kind::Write);
    if (!hold_->Refused() && project != TrimRight(file)) {
        fileHold_ = std::make_unique<ProjectHold>(file, ProjectHold::Kind::Write);
        if (fileHold_->Refused()) std::swap(hold_, fileHold_);
    }
    if (hold_->Refused()) hold_->ShowRefusal();
}

}  // namespace korvane
