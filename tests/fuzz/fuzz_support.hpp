// Shared by the fuzz targets: the input written to a file of this process's
// own scratch directory, for the readers that take a file name, and the
// headless kit for the targets that run whole commands.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/base/shell_state.hpp"
#include "kit/headless.hpp"

namespace korvane::fuzz {

// The scratch directory, made at the first call and removed at exit.
inline const std::filesystem::path& ScratchDirectory() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-fuzz-XXXXXX").string();
        std::filesystem::path made = mkdtemp(pattern.data()) ? std::filesystem::path(pattern)
                                                             : std::filesystem::temp_directory_path();
        static const std::filesystem::path removed = made;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        return made;
    }();
    return dir;
}

// Writes bytes as the whole content of file.
inline void WriteFile(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// The whole content of file ("" when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& file) {
    std::string bytes;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// Writes bytes as the whole content of the file name in the scratch
// directory and returns its path.
inline std::string WriteInput(const char* name, const uint8_t* data, size_t size) {
    const std::string path = (ScratchDirectory() / name).string();
    WriteFile(path, data, size);
    return path;
}

// For the targets that run whole commands: the headless kit with a log
// window and a fixed clock, installed at the first call; each call clears
// the boxes, answers and log lines of the input before.
inline kit::HeadlessBackend& HeadlessKit() {
    static kit::HeadlessBackend& kit = [] () -> kit::HeadlessBackend& {
        kit::HeadlessBackend& installed = kit::InstallHeadless();
        shellState().logWindow = installed.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
        kit::SetFixedClock({2026, 1, 1, 12, 0, 0});
        return installed;
    }();
    kit.boxes.clear();
    kit.boxAnswers.clear();
    kit.windows.at(shellState().logWindow).lines.clear();
    return kit;
}

}  // namespace korvane::fuzz
