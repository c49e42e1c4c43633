/*
 * Starts an outside program on a file and logs in plain words why it could not. StartProgramOnFile
 * checks that the file exists, then hands program and file to the kit. OpenInTextEditor passes it
 * the editor from the preferences. ReportProgramEnd is called later with the exit status of the
 * desktop opener the kit may have fallen back on.
 */
#include "app/base/program_start.hpp"

#include <filesystem>
#include <string>

#include "app/base/messages.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "kit/kit.hpp"

namespace korvane {
namespace {

constexpr const char* REMEDY = "set the program in Settings > Preferences";

}  // namespace

int StartProgramOnFile(std::string_view program, std::string_view file, std::string_view whenMissing) {
    std::error_code ec;
    // An error while checking (ec set) makes exists return false, so the file is logged as
    // missing.
    if (!std::filesystem::exists(std::string(file), ec)) {
        WriteLogLine(whenMissing.empty() ? "Cannot open " + std::string(file) + ": no such file"
                                         : std::string(whenMissing));
        return 0;
    }
    // Program and file go to the kit as separate arguments, never through a shell.
    if (kit::StartProgramOrOpenFile({std::string(TrimRight(program)), std::string(file)})) return 1;
    WriteLogLine("Cannot open " + std::string(file) + ": " + REMEDY);
    return 0;
}

int OpenInTextEditor(std::string_view file, std::string_view whenMissing) {
    return StartProgramOnFile(preferences().editorPath, file, whenMissing);
}

void ReportProgramEnd(int status, std::string_view file) {
    if (status == 0) return;
    WriteLogLine("Cannot open " + std::string(file) + ": " + kit::DESKTOP_OPENER + " exited with status " +
                 std::to_string(status) + "; " + REMEDY);
}

}  // namespace korvane
