// The program started on Qt's offscreen platform for a test: the Qt session,
// the start-up with the artefact directory as program directory, and the
// current directory put back at the end.
#pragma once
#include <cstdlib>
#include <filesystem>

#include "app/main_program.hpp"
#include "kit/qt/qt_backend.hpp"

namespace korvane::test {

struct CurrentDirectoryKept {
    std::filesystem::path start = std::filesystem::current_path();
    ~CurrentDirectoryKept() { std::filesystem::current_path(start); }
};

inline std::filesystem::path ArtefactDirectory() {
    std::filesystem::path artefacts = KORVANE_ARTEFACT_DIR;
    std::filesystem::create_directories(artefacts);
    return artefacts;
}

struct QtProgram {
    static inline int argc = 1;
    static inline char name[] = "kit_qt_tests";
    static inline char* argv[] = {name, nullptr};

    CurrentDirectoryKept kept;
    std::filesystem::path artefacts = ArtefactDirectory();
    kit::QtSession session{(setenv("QT_QPA_PLATFORM", "offscreen", 0), argc), argv};

    QtProgram() { StartUp({(artefacts / "korvane").string()}); }
};

}  // namespace korvane::test
