// A scratch directory as the current directory, the headless kit with a log
// window and a fixed clock, and helpers to write record files and read the
// files that DISTAN and TABLE write.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/shell_state.hpp"
#include "kit/headless.hpp"
#include "kit/kit.hpp"
#include "tests/test_files.hpp"

namespace korvane::test {
namespace fs = std::filesystem;

// Index of the first line that holds text at or after from; -1 when none.
inline int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[i].find(text) != std::string::npos) return i;
    return -1;
}

inline int CountLines(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

struct OutputWorkspace {
    fs::path start = fs::current_path();
    fs::path root;
    kit::HeadlessBackend* kit = nullptr;

    OutputWorkspace() {
        root = MakeScratchDirectory("korvane-output-");
        fs::current_path(root);
        kit = &kit::InstallHeadless();
        shellState().logWindow = kit->OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
        kit::SetFixedClock({2026, 3, 7, 14, 5, 0});
        preferences().editorPath = "editor";
    }
    ~OutputWorkspace() {
        kit::UseSystemClock();
        fs::current_path(start);
        std::error_code ec;
        if (!std::getenv("KORVANE_KEEP")) fs::remove_all(root, ec);
    }
    const std::vector<std::string>& Log() const { return kit->LogLines(); }

    // Opens name as the project: its working copy is "%<base>.par", a copy.
    void OpenProject(const std::string& name, const std::vector<std::string>& lines) {
        WriteLines(root / name, lines);
        ProjectFiles& files = projectFiles();
        files.projectPath = (root / name).string();
        files.baseName = fs::path(name).stem().string();
        files.projectDirectory = root.string() + "/";
        files.workingCopyFile = "%" + files.baseName + ".par";
        WriteLines(root / files.workingCopyFile, lines);
    }
};

}  // namespace korvane::test
