#include "app/pending_changes.hpp"

#include <filesystem>
#include <string>

#include "app/base/messages.hpp"
#include "app/base/project_update.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "kit/kit.hpp"

namespace korvane {
namespace {

constexpr const char* PENDING_TITLE = "Pending changes";

std::string trimmed(std::string_view text) { return std::string(TrimRight(text)); }

// "<project> has pending changes: ..." naming the project file and working copy.
std::string pendingText(std::string_view question) {
    const ProjectFiles& files = projectFiles();
    const std::string project = std::filesystem::path(trimmed(files.projectPath)).filename().string();
    return project + " has pending changes: edits or a run's results that are only in its working copy " +
           trimmed(files.workingCopyFile) + ". " + std::string(question);
}

int askYesNoCancel(std::string_view question) {
    if (!kit::IsInstalled()) return kit::BOX_CANCEL;
    return kit::backend().MessageBox(kit::BoxKind::YesNoCancel, PENDING_TITLE, pendingText(question));
}

}  // namespace

bool HasPendingChanges() {
    const ProjectFiles& files = projectFiles();
    if (TrimmedLength(files.projectPath) == 0 || TrimmedLength(files.workingCopyFile) == 0) return false;
    // Regular files only: a FIFO or device at a name is never waited on.
    std::string workingCopy, project;
    if (!ReadRegularFile(trimmed(files.workingCopyFile), workingCopy)) return false;   // nothing to carry
    return !ReadRegularFile(trimmed(files.projectPath), project) || project != workingCopy;
}

bool SettlePendingChanges() {
    if (!HasPendingChanges()) return true;
    switch (askYesNoCancel("Update the project with the pending changes?")) {
    case kit::BOX_YES: return UpdateProject() == 1;
    case kit::BOX_NO: return true;
    default: return false;
    }
}

CarryChoice AskCarryPendingChanges() {
    if (!HasPendingChanges()) return CarryChoice::Leave;
    switch (askYesNoCancel("Carry the pending changes into the new project?")) {
    case kit::BOX_YES: return CarryChoice::Carry;
    case kit::BOX_NO: return CarryChoice::Leave;
    default: return CarryChoice::Cancel;
    }
}

}  // namespace korvane
