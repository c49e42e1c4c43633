#include "app/base/program_start.hpp"

#include <string>

#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "kit/kit.hpp"

namespace korvane {

int StartProgramOnFile(std::string_view program, std::string_view file) {
    // Program and file go to the kit as separate arguments, never through a shell.
    if (kit::StartProgramOrOpenFile({std::string(TrimRight(program)), std::string(file)})) return 1;
    WriteLogLine("Cannot open " + std::string(file) + ": set the program in Settings > Preferences");
    return 0;
}

int OpenInTextEditor(std::string_view file) { return StartProgramOnFile(preferences().editorPath, file); }

}  // namespace korvane
