/*
 * Derives the project title from a TITL record and, for an open project of kind 0, reads that
 * title from the working copy into the shared project state and the status bar.
 */
#include "app/base/project_title.hpp"

#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {

constexpr size_t TITLE_LENGTH = 60;

std::string ProjectTitle(bool found, const std::string& data) {
    const std::string title = found ? std::string(TrimRight(std::string_view(data).substr(0, TITLE_LENGTH))) : "";
    return title.empty() ? "UNTITLED" : title;
}

void ShowWorkingCopyTitle() {
    ProjectFiles& files = projectFiles();
    // No open project or a nonzero kind leaves the stored title as it was.
    if (TrimmedLength(files.projectPath) == 0 || files.projectKind != 0) return;
    std::string bytes, data;
    if (ReadProjectTextAtName(TrimRight(files.workingCopyFile), bytes) != FileRead::Whole || !IsProjectFileText(bytes))
        return;
    files.projectTitle = ProjectTitle(FindRecordValuesInText(bytes, "TITL", data), data);
    ShowStatusBarTitle(files.projectTitle);
}

}  // namespace korvane
