// File and directory selection with a blank name for a cancelled dialog.
#include "app/file_selection.hpp"

#include "app/base/text_routines.hpp"

namespace korvane {

std::string ChooseFile(kit::FileDialogKind kind, std::string_view initialName,
                       std::string_view filter, std::string_view title) {
    std::string name(initialName);
    return kit::backend().SelectFile(kind, title, filter, name) ? name : std::string();
}

std::string ChooseDirectory(std::string_view initialDirectory, std::string_view title) {
    std::string name(initialDirectory);
    return kit::backend().SelectDirectory(title, name) ? name : std::string();
}

bool IsInvalidSelection(std::string_view name) {
    return TrimmedLength(name) == 0 || name.front() == '*';
}

}  // namespace korvane
