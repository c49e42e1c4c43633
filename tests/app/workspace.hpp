// A started program in a scratch directory for the shell's tests: the
// headless kit, the program directory with its settings file, a data
// directory for projects, and helpers to write and read files and records.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/project_lock.hpp"
#include "app/base/shell_state.hpp"
#include "app/main_program.hpp"
#include "app/project_run.hpp"
#include "kit/headless.hpp"
#include "tests/test_files.hpp"

namespace korvane::test {
namespace fs = std::filesystem;

struct Workspace {
    fs::path start = fs::current_path();
    fs::path root;
    fs::path program, data;
    kit::HeadlessBackend* kit = nullptr;

    // iniLines: the settings file to start with; none: the program creates it.
    explicit Workspace(const std::vector<std::string>* iniLines = nullptr) {
        root = MakeScratchDirectory("korvane-shell-");
        program = root / "bin";
        data = root / "data";
        fs::create_directories(program);
        fs::create_directories(data);
        if (iniLines) WriteLines(program / "korvan.ini", *iniLines);
        fs::current_path(root);
        kit = &kit::InstallHeadless();
        StartUp({(program / "korvane").string()});
    }
    ~Workspace() {
        SetRunDriver(nullptr);
        ReleaseOpenProject();
        fs::current_path(start);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path Ini() const { return program / "korvan.ini"; }
    const std::vector<std::string>& Log() const { return kit->windows.at(shellState().logWindow).lines; }
    bool Enabled(int id) const { return kit->menu.at(id).enabled; }
    std::string MenuText(int id) const { return kit->menu.at(id).text; }
    // The titles and texts of the boxes shown, "title: text" each.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const auto& b : kit->boxes) out.push_back(b.title + ": " + b.text);
        return out;
    }
};

}  // namespace korvane::test
