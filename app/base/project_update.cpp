#include "app/base/project_update.hpp"

#include "app/base/messages.hpp"
#include "app/base/pending_question.hpp"
#include "app/base/record_writes.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {

bool RefusedWithoutProject(std::string_view failure) {
    if (TrimmedLength(projectFiles().projectPath) > 0) return false;
    WriteLogLine(std::string(failure) + ": no project is open");
    return true;
}

int UpdateProject() {
    const ProjectFiles& files = projectFiles();
    if (RefusedWithoutProject("Error updating project")) return 0;
    if (CopyFileAtNameChecked(TrimRight(files.workingCopyFile), TrimRight(files.projectPath)) == 1) {
        WriteLogLine("Project updated");
        return 1;
    }
    WriteLogLine("Error updating project");
    return 0;
}

void UpdateProjectWith(const PendingChangesAnswer& pending, const std::vector<std::string>& records) {
    if (!pending.DropIfAsked()) return;
    if (!WriteRecordBatch(std::string(TrimRight(projectFiles().workingCopyFile)), records)) return;
    UpdateProject();
}

}  // namespace korvane
