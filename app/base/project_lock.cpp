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
constexpr int OPEN_FLAGS = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
constexpr mode_t LOCK_FILE_MODE = 0666;   // every user of the folder can lock it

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

// One log line per lock file: where the file system offers no locks, or
// where it gives only a shared one.
void LogOnce(const std::string& lockName, const std::string& line) {
    static std::set<std::string> reported;
    if (reported.insert(lockName).second) WriteLogLine(line);
}

void LogUnlocked(const std::string& lockName, int error) {
    LogOnce(lockName, "The project is not locked against other programs: " + lockName + ": " + std::strerror(error));
}

void LogSharedOnly(const std::string& lockName) {
    LogOnce(lockName, "The project is locked against other programs only by a shared lock: " + lockName + ": " +
                          std::strerror(EBADF) + " for an exclusive lock of the read-only lock file");
}

struct Opened {
    enum class State { Open, Missing, Again, Unusable } state = State::Unusable;
    UniqueFd fd;
    std::string reason;       // why it is unusable, or why a missing one cannot be made
    int error = 0;            // the errno of a lock file that cannot be made
    bool deletable = false;   // a lock file this user cannot open at all
    bool mayAdjust = false;   // a plain empty lock file (no link), whose mode may be set
};

// Opens an existing file for reading and writing where this user may,
// read-only otherwise.
UniqueFd OpenReadWriteOrReadOnly(const std::string& name) {
    UniqueFd fd(::open(name.c_str(), OPEN_FLAGS | O_RDWR));
    if (!fd.valid() && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = UniqueFd(::open(name.c_str(), OPEN_FLAGS | O_RDONLY));
    return fd;
}

// Opens the lock file, for reading and writing where allowed. A link at its
// name is followed to a regular file, but nothing is ever created through a
// link; a missing file is created (exclusively, mode 0666 whatever the
// umask) only when create is set. Nothing at the name is removed or changed:
// a folder, FIFO, device or socket there is unusable.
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
        out.fd = UniqueFd(::open(name.c_str(), OPEN_FLAGS | O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, LOCK_FILE_MODE));
        if (out.fd.valid()) {
            ::fchmod(out.fd.get(), LOCK_FILE_MODE);   // past the umask; a folder that keeps its own modes is left so
            out.state = State::Open;
        } else if (errno == EEXIST) {
            out.state = State::Again;
        } else {
            out.reason = std::strerror(out.error = errno);   // no lock file can be made
        }
        return out;
    }
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(name.c_str(), &st) != 0) {
        out.reason = errno == ENOENT ? "a link that leads nowhere" : std::strerror(errno);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return out;
    }
    out.fd = OpenReadWriteOrReadOnly(name);
    if (!out.fd.valid()) {
        if (errno == ENOENT) {
            out.state = State::Again;   // removed meanwhile
        } else {
            out.reason = std::strerror(errno);
            out.deletable = true;
        }
        return out;
    }
    if (::fstat(out.fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        out.fd.reset();
        out.state = State::Again;   // replaced meanwhile: looked at anew
        return out;
    }
    out.mayAdjust = !link && st.st_size == 0;
    out.state = State::Open;
    return out;
}

// A lock file of this user's with another mode (those of earlier versions
// are 0644) is made 0666 once it is held; a file that holds something, one
// reached through a link, or one with another name besides (a hard link, say
// to an empty file elsewhere) is not the program's to change.
void AdjustLockFileMode(const Opened& file) {
    struct stat st {};
    if (file.mayAdjust && ::fstat(file.fd.get(), &st) == 0 && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
        (st.st_mode & 07777) != LOCK_FILE_MODE)
        ::fchmod(file.fd.get(), LOCK_FILE_MODE);
}

// True when fd was opened for reading only.
bool ReadOnly(int fd) { return (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY; }

// The outcome of taking a lock: the lock (none when there is no lock file
// and none was to be made) or why it was refused.
struct Taken {
    std::shared_ptr<Lock> lock;
    Refusal refusal = Refusal::None;
    std::string reason;
    bool deletable = false;
};

// Locks fd without waiting. Where the file system refuses an exclusive lock
// on a descriptor opened read-only (EBADF, as NFS does), a shared lock is
// taken instead, which an exclusive holder refuses; the log says so once.
int LockFile(int fd, bool exclusive, const std::string& lockName) {
    const int result = projectLockCall()(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    if (result == 0 || !exclusive || errno != EBADF || !ReadOnly(fd)) return result;
    if (projectLockCall()(fd, LOCK_SH | LOCK_NB) != 0) return -1;
    LogSharedOnly(lockName);
    return 0;
}

Taken TakeLock(const std::string& lockName, bool exclusive, bool create, bool quietIfNotMade = false) {
    using State = Opened::State;
    Taken taken;
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        Opened file = OpenLockFile(lockName, create);
        if (file.state == State::Again) continue;
        if (file.state == State::Unusable) {
            taken.refusal = Refusal::LockFileUnusable;
            taken.reason = file.reason;
            taken.deletable = file.deletable;
            return taken;
        }
        if (file.state == State::Missing) {
            if (!file.reason.empty()) {   // a lock file was to be made but cannot be
                taken.lock = std::make_shared<Lock>();
                taken.lock->unlocked = true;
                if (!quietIfNotMade) LogUnlocked(lockName, file.error);
            }
            return taken;
        }
        if (LockFile(file.fd.get(), exclusive, lockName) != 0) {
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
        AdjustLockFileMode(file);
        taken.lock = std::make_shared<Lock>();
        taken.lock->fd = std::move(file.fd);
        return taken;
    }
    taken.refusal = Refusal::LockFileUnusable;
    taken.reason = "it keeps changing";
    return taken;
}

// Takes a lock, exclusive (kept among this program's locks) or shared. One
// this program holds already passes; should its lock file have been removed
// or replaced from outside, the file now there is locked.
Taken TakeHold(const std::string& lockName, bool exclusive, bool create, bool quietIfNotMade = false) {
    if (std::shared_ptr<Lock> own = ownLock(lockName)) {
        if (!own->unlocked && !StillNamed(lockName, own->fd.get())) {
            Taken taken = TakeLock(lockName, true, true);
            if (taken.refusal != Refusal::None) return taken;
            if (taken.lock) *own = std::move(*taken.lock);
        }
        Taken taken;
        if (exclusive) taken.lock = own;
        return taken;
    }
    Taken taken = TakeLock(lockName, exclusive, create, quietIfNotMade);
    if (exclusive && taken.lock) heldLocks()[lockName] = taken.lock;
    return taken;
}

int LockWithFlock(int fd, int operation) { return ::flock(fd, operation); }

}  // namespace

LockCall& projectLockCall() {
    static LockCall call = LockWithFlock;
    return call;
}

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
    // A run creates the lock file of an existing project; a missing lock
    // file holds nothing for a write; an output makes it whether its file
    // exists yet or not.
    std::error_code ec;
    const bool create = kind == Kind::Output || (run && fs::exists(fs::path(projectPath_), ec));
    Taken taken = TakeHold(lockName_, run, create, kind == Kind::Output);
    refusal_ = taken.refusal;
    refusedWorkingCopy_ = false;
    refusedName_ = projectPath_;
    refusedLock_ = lockName_;
    reason_ = taken.reason;
    deletable_ = taken.deletable;
    lock_ = std::move(taken.lock);
}

ProjectHold::~ProjectHold() = default;

bool ProjectHold::HoldWorkingCopy(std::string_view workingCopy) {
    const std::string name(TrimRight(workingCopy));
    const std::string lockName = ProjectLockName(name);
    Taken taken = TakeHold(lockName, true, true);
    refusal_ = taken.refusal;
    if (Refused()) {
        refusedWorkingCopy_ = true;
        refusedName_ = name;
        refusedLock_ = lockName;
        reason_ = taken.reason;
        deletable_ = taken.deletable;
        return false;
    }
    workingCopy_ = name;
    workingCopyLock_ = std::move(taken.lock);   // the one held before goes now
    return true;
}

std::string ProjectHold::RefusalText() const {
    const bool project = !refusedWorkingCopy_;
    const std::string named = (project ? "The project " : "The working copy ") + refusedName_;
    if (refusal_ == Refusal::HeldElsewhere)
        return named + (project ? " is open or being run in another program"
                                : " is in use by a project open or being run in another program");
    if (refusal_ == Refusal::LockFileUnusable)
        return named + " cannot be locked: " + refusedLock_ + ": " + reason_ +
               (deletable_ ? "; the file may be deleted when no program uses the project" : "");
    return {};
}

void ProjectHold::ShowRefusal() const {
    if (Refused()) ShowMessage("Error", RefusalText());
}

namespace {

// Shows the refusal of hold and hands its text to refusal when asked for.
void Refuse(const ProjectHold& hold, std::string* refusal) {
    hold.ShowRefusal();
    if (refusal) *refusal = hold.RefusalText();
}

}  // namespace

bool HoldOpenProject(std::string_view projectPath, std::string* refusal) {
    auto hold = std::make_unique<ProjectHold>(projectPath, ProjectHold::Kind::Run);
    if (hold->Refused()) {
        Refuse(*hold, refusal);
        return false;
    }
    openProjectHold() = std::move(hold);   // the previous project's hold goes now
    return true;
}

bool HoldOpenWorkingCopy(std::string_view workingCopy, std::string* refusal) {
    ProjectHold* hold = openProjectHold().get();
    if (!hold || hold->HoldWorkingCopy(workingCopy)) return true;
    Refuse(*hold, refusal);
    return false;
}

void ReleaseOpenProject() { openProjectHold().reset(); }

WorkingCopyMove::WorkingCopyMove(std::string_view newWorkingCopy) : hold_("", ProjectHold::Kind::Run) {
    refused_ = !hold_.HoldWorkingCopy(newWorkingCopy);
    if (refused_) hold_.ShowRefusal();
}

void WorkingCopyMove::Commit() {
    ProjectHold* open = openProjectHold().get();
    if (refused_ || !open) return;
    open->workingCopy_ = std::move(hold_.workingCopy_);
    open->workingCopyLock_ = std::move(hold_.workingCopyLock_);   // the old one goes now
}

bool ProjectHoldRefused(std::string_view projectPath, std::string* refusal) {
    const ProjectHold hold(projectPath, ProjectHold::Kind::Write);
    if (hold.Refused()) Refuse(hold, refusal);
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
        fileHold_->NameAsWorkingCopy();
        if (fileHold_->Refused()) std::swap(hold_, fileHold_);
    }
    if (hold_->Refused()) hold_->ShowRefusal();
}

}  // namespace korvane
