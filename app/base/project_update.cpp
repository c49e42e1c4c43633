#include "app/base/project_update.hpp"

#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {

void UpdateProject() {
    const ProjectFiles& files = projectFiles();
    if (CopyFileChecked(TrimRight(files.workingCopyFile), TrimRight(files.projectPath)) == 1)
        WriteLogLine("Project updated");
    else
        WriteLogLine("Error updating project");
}

}  // namespace korvane
