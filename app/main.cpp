// The program korvane: starts the Qt back end and runs the shell. The only
// argument is the optional path of a project file.
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_program.hpp"
#include "kit/qt/qt_backend.hpp"

namespace {

// The program file itself, so its directory is found however it was started.
std::string programFile(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.string();
    return std::filesystem::absolute(argv0, ec).string();
}

}  // namespace

int main(int argc, char** argv) {
    korvane::kit::QtSession session(argc, argv);
    std::vector<std::string> arguments{programFile(argv[0])};
    if (argc > 1) arguments.emplace_back(argv[1]);
    return korvane::RunProgram(arguments);
}
