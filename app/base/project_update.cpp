/*
 * Copies the working copy over the open project file. Both UpdateProject overloads lead into
 * updateProject, which checks in turn for an open project, for readable content and for permission
 * to replace, then copies and logs the outcome. UpdateProjectWith first drops pending changes and
 * writes records into the working copy.
 */
#include "app/base/project_update.hpp"

#include "app/base/messages.hpp"
#include "app/base/project_copy.hpp"
#include "app/base/record_writes.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

int updateProject(UpdateThen then, const PendingChangesAnswer* answered) {
    const ProjectFiles& files = projectFiles();
    if (RefusedWithoutProject("Error updating project")) return 0;
    // Only project text goes into a project (a batch file opened as the
    // project takes its list), and nothing larger than a whole-file read.
    const std::string workingCopy(TrimRight(files.workingCopyFile));
    // Kind 0 must hold project text; any other kind is checked as a list.
    const CopiedText text = files.projectKind == 0 ? CopiedText::Project : CopiedText::List;
    if (const std::string fault = ProjectCopyFault(workingCopy, text, CopiedFrom::AtName); !fault.empty()) {
        const std::string line = "Error updating project: " + workingCopy + " " + fault;
        ShowMessage("Error", line);
        WriteLogLine(line);
        return 0;
    }
    // The content check runs before the question, so a working copy that would be refused never
    // prompts; the plain overload passes no earlier answer.
    if (!MayReplaceProjectFile(then, answered)) return 0;
    std::string copied;
    if (CopyFileAtNameChecked(workingCopy, TrimRight(files.projectPath), &copied) == 1) {
        NoteWorkingCopyMade(copied);
        WriteLogLine("Project updated");
        return 1;
    }
    WriteLogLine("Error updating project");
    return 0;
}

}  // namespace

bool RefusedWithoutProject(std::string_view failure) {
    if (TrimmedLength(projectFiles().projectPath) > 0) return false;
    WriteLogLine(std::string(failure) + ": no project is open");
    return true;
}

int UpdateProject(UpdateThen then) { return updateProject(then, nullptr); }

int UpdateProject(const PendingChangesAnswer& answered) { return updateProject(UpdateThen::Nothing, &answered); }

void UpdateProjectWith(const PendingChangesAnswer& pending, const std::vector<std::string>& records) {
    // A false DropIfAsked or a refused record write returns before any copy is made.
    if (!pending.DropIfAsked()) return;
    if (!WriteRecordBatch(std::string(TrimRight(projectFiles().workingCopyFile)), records)) return;
    UpdateProject(pending);
}

}  // namespace korvane
