// The hold of a program on a project: an advisory lock (flock) on the lock
// file beside the project file, "<project file>.lock". A
// program holds the project it has open, and a run the project it runs,
// exclusively, and with it the project's working copy through the working
// copy's own lock file ("<working copy>.lock"); an Update or another write
// of a project takes it shared for the moment of the write. So no other
// program opens, runs or writes a project that one program has open or is
// running, nor rebuilds its working copy. The lock goes with the process
// that holds it, so a killed program leaves no project held; the lock file
// itself means nothing and is never removed, truncated or written. It is
// made readable and writable by all (0666, whatever the umask), so that every
// user of a shared folder can lock it; where the file system refuses an
// exclusive lock on a file opened read-only (NFS), the hold is a shared lock,
// which keeps out an exclusive holder but not another shared one.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "kit/unique_fd.hpp"

namespace korvane {

constexpr std::string_view PROJECT_LOCK_EXTENSION = ".lock";

// The lock file of a project file, in the real location of the project's
// folder (every link on the way followed), so that every name of the project
// through folder links and ".." leads to one lock file. A project file that
// is itself a link is held under the link's name: nothing is created where
// the link leads.
std::string ProjectLockName(std::string_view projectPath);

class ProjectHold {
public:
    enum class Kind { Run, Write, Output };
    // Why a hold could not be taken: another program holds the project, or
    // the lock file's name holds something that cannot be locked (a folder,
    // a FIFO, a link leading nowhere, a file that cannot be opened).
    enum class Refusal { None, HeldElsewhere, LockFileUnusable };

    // Takes the project's lock without waiting. A run creates a missing lock
    // file; a write takes an existing one only (a missing lock file holds
    // nothing). An output (a file the program writes under a name it settled
    // or derived) takes the lock shared, creating a missing lock file, so
    // that from its check until it is in place no other program opens or
    // runs a project whose working copy bears its name; a lock file that
    // cannot be made (the write will fail there too) leaves it unlocked
    // without a word. What this program holds already passes. Where the file
    // system offers no locks the hold goes on unlocked, with one log line.
    ProjectHold(std::string_view projectPath, Kind kind);
    ~ProjectHold();
    ProjectHold(const ProjectHold&) = delete;
    ProjectHold& operator=(const ProjectHold&) = delete;

    bool Refused() const { return refusal_ != Refusal::None; }
    Refusal Why() const { return refusal_; }
    // The "Error" box of a refusal: naming the project, or the working copy,
    // when another program holds it, the lock file when that cannot be used.
    void ShowRefusal() const;
    // Its text ("" when nothing was refused).
    std::string RefusalText() const;
    // The file held is the open project's working copy: a refusal names it so.
    void NameAsWorkingCopy() { refusedWorkingCopy_ = true; }

    // The open's or the run's hold takes the working copy too, exclusively,
    // creating its lock file; what this program holds already passes. False,
    // Why() telling why (the box not shown yet), while another program's open
    // project or run holds it; the working copy held before is kept then, and
    // given up when another one is held.
    bool HoldWorkingCopy(std::string_view workingCopy);

    struct Lock;   // a lock this program holds, shared by the holds on it

private:
    friend class WorkingCopyMove;

    std::string projectPath_, lockName_;
    std::shared_ptr<Lock> lock_;
    std::string workingCopy_;
    std::shared_ptr<Lock> workingCopyLock_;
    Refusal refusal_ = Refusal::None;
    bool refusedWorkingCopy_ = false;
    std::string refusedName_;   // the project or the working copy refused
    std::string refusedLock_;   // and its lock file
    std::string reason_;        // why the lock file cannot be used
    bool deletable_ = false;    // a lock file that cannot be opened at all
};

// The call that takes a lock (flock, the default); a test may stand in for a
// file system that behaves otherwise.
using LockCall = int (*)(int fd, int operation);
LockCall& projectLockCall();

// The project this program has open is held from its open until the next
// open, Save as, New project, a failed open or the program's end. True when
// the program holds projectPath now (also when it held it already); false
// after the refusal's box, the previous hold being kept (the caller then
// closes the project, which releases it). refusal, when given, receives the
// box's text.
bool HoldOpenProject(std::string_view projectPath, std::string* refusal = nullptr);
// The open project's working copy is held with it, from its open (and from
// a change of its name) on; false after the refusal's box.
bool HoldOpenWorkingCopy(std::string_view workingCopy, std::string* refusal = nullptr);
void ReleaseOpenProject();

// A new name of the open project's working copy (the Files editor's): held
// besides the working copy in use from its construction, so that neither is
// free while the old one is copied to the new name. Commit makes the new one
// the working copy the open project holds and lets the old one go; without
// Commit (the copy failed) the new one is let go and the old one has been
// held throughout.
class WorkingCopyMove {
public:
    // Holds newWorkingCopy; Refused() after the box when another program's
    // open project or run holds it.
    explicit WorkingCopyMove(std::string_view newWorkingCopy);
    bool Refused() const { return refused_; }
    void Commit();

private:
    ProjectHold hold_;   // holds the new working copy only
    bool refused_ = false;
};

// True, after the refusal's box, when the project could not be held now
// (another program holds it, or its lock file cannot be used); takes nothing.
// Checked before a command asks anything about the project it gives up.
bool ProjectHoldRefused(std::string_view projectPath, std::string* refusal = nullptr);

// True when file, taken as a project file, could not be held for a write
// now: another program holds it, or its lock file cannot be used. Shows no
// box and takes nothing.
bool HeldByAnotherProgram(std::string_view file);

// A write of file: when it is a project file or the open project's working
// copy (by real location), takes that project for the write (see
// ProjectHold); a working copy is also taken as a project file of its own,
// since a received name may make it one. Refused, with the box shown, while
// another program holds either.
class ProjectWriteGuard {
public:
    explicit ProjectWriteGuard(std::string_view file);
    bool Refused() const { return hold_ && hold_->Refused(); }

private:
    std::unique_ptr<ProjectHold> hold_, fileHold_;
};

}  // namespace korvane
