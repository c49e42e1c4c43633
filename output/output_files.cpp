// Project-list names, the editor start and the project update of DISTAN and TABLE.
#include "output/output_files.hpp"

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "kit/kit.hpp"

namespace korvane {

bool IsProjectListName(std::string_view name) {
    name = TrimRight(name);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string_view ext = name.substr(dot + 1, 3);
    return ext == "MLT" || ext == "mlt";
}

std::string OutputCommandInput() {
    const ProjectFiles& files = projectFiles();
    if (IsProjectListName(files.projectPath)) return std::string(TrimRight(files.projectPath));
    return std::string(TrimRight(files.workingCopyFile));
}

std::string OutputCommandFileName(std::string_view extension) {
    return "%" + std::string(TrimRight(projectFiles().baseName)) + std::string(extension);
}

void OpenInTextEditor(std::string_view file) {
    kit::StartProgramOrOpenFile({std::string(TrimRight(preferences().editorPath)), std::string(file)});
}

void UpdateProjectFromWorkingCopy() {
    const ProjectFiles& files = projectFiles();
    if (CopyFileChecked(TrimRight(files.workingCopyFile), TrimRight(files.projectPath)) == 1)
        WriteLogLine("Project updated");
    else
        WriteLogLine("Error updating project");
}

bool ReadFieldReal(std::string_view text, float& value) {
    float v = 0.0f;
    if (fixed::read(std::string(text), "(F40.0)", v) != fixed::READ_OK) return false;
    value = v;
    return true;
}

bool ReadFieldInteger(std::string_view text, int& value) {
    int v = 0;
    if (fixed::read(std::string(text), "(I40)", v) != fixed::READ_OK) return false;
    value = v;
    return true;
}

}  // namespace korvane
