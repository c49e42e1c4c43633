// A scratch working copy for the editors' tests: the headless kit, a fresh
// project model and job controls, and helpers to write a working copy and
// read its lines back with trailing blanks removed.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/base/job_controls.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "app/base/command_hooks.hpp"
#include "editors/project_model.hpp"
#include "kit/headless.hpp"
#include "tests/test_files.hpp"

namespace korvane::test {
namespace fs = std::filesystem;

struct EditorFixture {
    fs::path start = fs::current_path();
    fs::path dir;
    fs::path parFile;
    kit::HeadlessBackend* kit = nullptr;
    int runs = 0;
    int menuUpdates = 0;

    EditorFixture() {
        dir = MakeScratchDirectory("korvane_editors_");
        fs::current_path(dir);   // opening a project makes its directory current
        kit = &kit::InstallHeadless();
        shellState() = ShellState{};
        kit->OpenMainWindow(kit::WindowSpec{});
        shellState().logWindow = kit->OpenTextWindow(kit::WindowSpec{}, 10);
        projectModel() = ProjectModel{};
        jobControls() = JobControls{};
        uiRequest() = UiRequest{};
        projectFiles() = ProjectFiles{};
        preferences() = Preferences{};
        parFile = dir / "%test.par";
        ProjectFiles& f = projectFiles();
        f.projectPath = (dir / "test.rec").string();
        f.baseName = "test";
        f.projectDirectory = dir.string() + "/";
        f.workingCopyFile = "%test.par";
        commandHooks().updateAndRun = [this] { ++runs; };
        commandHooks().setPhaseMenuState = [this] { ++menuUpdates; };
    }
    ~EditorFixture() {
        commandHooks() = CommandHooks{};
        std::error_code ec;
        fs::current_path(start, ec);
        fs::remove_all(dir, ec);
    }

    void Write(const std::vector<std::string>& lines, const fs::path& file = {}) const {
        std::ofstream out(file.empty() ? parFile : file);
        for (const std::string& l : lines) out << l << "\n";
    }
    const std::vector<std::string>& Log() const { return kit->LogLines(); }
    std::vector<std::string> Lines(const fs::path& file = {}) const {
        std::ifstream in(file.empty() ? parFile : file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            line.erase(line.find_last_not_of(' ') + 1);
            lines.push_back(line);
        }
        return lines;
    }
    // The lines of one key, in file order.
    std::vector<std::string> Records(const std::string& key) const {
        std::vector<std::string> found;
        for (const std::string& l : Lines())
            if (l.compare(0, key.size(), key) == 0) found.push_back(l);
        return found;
    }
};

}  // namespace korvane::test
