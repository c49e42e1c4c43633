// A project in a scratch directory with the example's measured pattern, set
// up as opening it would: its working copy made from it, the names of
// ProjectFiles set, the shell's commands installed as the editors' hooks.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/base/job_controls.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/ui_request.hpp"
#include "app/command_hooks_install.hpp"
#include "editors/project_model.hpp"
#include "kit/headless.hpp"
#include "tests/app/example_project.hpp"
#include "tests/test_files.hpp"

namespace korvane::test {

// Files above this size (sparse ones, standing in for huge received files)
// are known by their size, their inode and their first MiB: a new version
// put in place has another inode.
constexpr std::uintmax_t CONTENTS_READ_LIMIT = std::uintmax_t(64) << 20;

// The regular files below dir, by path relative to it, with their bytes;
// links are not followed and not listed.
inline std::map<std::string, std::string> Contents(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.is_symlink()) continue;
        std::string& bytes = files[std::filesystem::relative(e.path(), dir).string()];
        if (e.file_size() <= CONTENTS_READ_LIMIT) {
            bytes = ReadText(e.path());
            continue;
        }
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        std::ifstream in(e.path(), std::ios::binary);
        std::string head(std::size_t(1) << 20, '\0');
        in.read(head.data(), std::streamsize(head.size()));
        bytes = std::to_string(e.file_size()) + " bytes, inode " + std::to_string(st.st_ino) + ": " + head;
    }
    return files;
}

// The regular files of dir as Contents gives them, but the empty lock files
// the holds leave.
inline std::map<std::string, std::string> FilesIn(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files = Contents(dir);
    std::erase_if(files, [](const auto& f) { return f.first.ends_with(".lock") && f.second.empty(); });
    return files;
}

// The names of the files made, changed or removed from before to after, each
// followed by a blank.
inline std::string ChangedFiles(const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& after) {
    std::string changed;
    for (const auto& [name, bytes] : after)
        if (!before.contains(name) || before.at(name) != bytes) changed += name + " ";
    for (const auto& [name, bytes] : before)
        if (!after.contains(name)) changed += name + " ";
    return changed;
}

struct ProjectScene {
    std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::path dir = MakeScratchDirectory("korvane-scene-");
    kit::HeadlessBackend* kit = &kit::InstallHeadless();

    // The project p.rec with these lines and its working copy %p.par.
    explicit ProjectScene(const std::vector<std::string>& lines) {
        namespace fs = std::filesystem;
        fs::create_directories(dir / "data");
        if (fs::exists(EXAMPLES / EXAMPLE_PATTERN)) fs::copy_file(EXAMPLES / EXAMPLE_PATTERN, dir / EXAMPLE_PATTERN);
        WriteLines(dir / "p.rec", lines);
        fs::current_path(dir);
        shellState() = ShellState{};
        kit->OpenMainWindow(kit::WindowSpec{});
        shellState().logWindow = kit->OpenTextWindow(kit::WindowSpec{}, 10);
        InstallCommandHooks();
        projectModel() = ProjectModel{};
        jobControls() = JobControls{};
        uiRequest() = UiRequest{};
        ProjectFiles& f = projectFiles();
        f = ProjectFiles{};
        f.projectPath = (dir / "p.rec").string();
        f.baseName = "p";
        f.projectDirectory = dir.string() + "/";
        f.workingCopyFile = "%p.par";
        f.listingFile = "%p.out";
        f.summaryFile = "%p.sum";
        f.fourierFile = "%p.fou";
        fs::copy_file(dir / "p.rec", dir / "%p.par");
    }
    ~ProjectScene() {
        std::error_code ec;
        std::filesystem::current_path(start, ec);
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path WorkingCopy() const { return dir / "%p.par"; }
    std::filesystem::path Project() const { return dir / "p.rec"; }
    const std::vector<std::string>& Log() const { return kit->LogLines(); }
    // Update: the working copy over the project file.
    void Update() const {
        std::filesystem::copy_file(WorkingCopy(), Project(), std::filesystem::copy_options::overwrite_existing);
    }
};

}  // namespace korvane::test
