// File and directory selection for the shell's commands: the kit's dialogs
// with a cancelled dialog coming back as a blank name.
#pragma once
#include <string>
#include <string_view>

#include "kit/kit.hpp"

namespace korvane {

// The chosen name, or "" when the dialog was cancelled. initialName is the
// name the dialog starts with.
std::string ChooseFile(kit::FileDialogKind kind, std::string_view initialName,
                       std::string_view filter, std::string_view title);
std::string ChooseDirectory(std::string_view initialDirectory, std::string_view title);

// True for a name that callers refuse: blank, or beginning with '*'.
bool IsInvalidSelection(std::string_view name);

}  // namespace korvane
