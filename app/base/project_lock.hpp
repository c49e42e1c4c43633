// The hold of a run on its project: an advisory lock (flock) on the lock file
// beside the project file, "<project file>.lock". The lock goes with the
// process that holds it, so a killed run leaves no project held; the file
// itself means nothing. A run holds its project exclusively; an Update or a
// write of the working copy takes it shared for the moment of the write, so
// neither happens while a run of that project is going on elsewhere.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "kit/unique_fd.hpp"

namespace korvane {

constexpr std::string_view PROJECT_LOCK_EXTENSION = ".lock";

// The lock file of a project file (beside the file its name resolves to).
std::string ProjectLockName(std::string_view projectPath);

class ProjectHold {
public:
    enum class Kind { Run, Write };
    // Takes the project's lock without waiting. A run creates the lock file
    // when it is missing; a write takes an existing one only.
    ProjectHold(std::string_view projectPath, Kind kind);
    // A run removes its lock file while it still holds it.
    ~ProjectHold();
    ProjectHold(const ProjectHold&) = delete;
    ProjectHold& operator=(const ProjectHold&) = delete;

    // True when a run of the project elsewhere (another process) holds it.
    bool Refused() const { return refused_; }

private:
    std::string lockName_;
    Kind kind_;
    UniqueFd fd_;
    bool refused_ = false;
};

// True when a run of the project in another process holds it now.
bool ProjectHeldElsewhere(std::string_view projectPath);

// The box of a refused run, Update or write: "Error", naming the project.
void ShowProjectHeldMessage(std::string_view projectPath);

// A write of file: when it is the open project's file or working copy, takes
// the project for the write (see ProjectHold). Refused (with the box shown)
// while a run of that project elsewhere holds it.
class ProjectWriteGuard {
public:
    explicit ProjectWriteGuard(std::string_view file);
    bool Refused() const { return hold_ && hold_->Refused(); }

private:
    std::unique_ptr<ProjectHold> hold_;
};

}  // namespace korvane
