#include "app/base/project_update.hpp"

#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {

int UpdateProject() {
    const ProjectFiles& files = projectFiles();
    if (CopyFileChecked(TrimRight(files.workingCopyFile), TrimRight(files.projectPath)) == 1) {
        WriteLogLine("Project updated");
        return 1;
    }
    WriteLogLine("Error updating project");
    return 0;
}

}  // namespace korvane
