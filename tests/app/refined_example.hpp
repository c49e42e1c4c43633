// The example refined once and updated, with its listing, summary, Fourier
// file and a peak file, made in a scratch folder for tests to copy from.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "tests/app/example_project.hpp"
#include "tests/app/workspace.hpp"
#include "tests/test_files.hpp"

namespace korvane::test {

class RefinedExample {
public:
    // The files copied into dir: the project, its run's outputs, the peak
    // file and the pattern.
    RefinedExample(const std::string& prefix, const std::vector<std::string>& peaks)
        : dir(MakeScratchDirectory(prefix)) {
        constexpr int MENU_UPDATE = 40030, MENU_RUN = 40041;
        Workspace w;
        const std::filesystem::path here = w.data / "received";
        std::filesystem::create_directories(here / "data");
        WriteLines(here / "example.rec", ExampleWithOneCycle());
        std::filesystem::copy_file(EXAMPLES / EXAMPLE_PATTERN, here / EXAMPLE_PATTERN);
        w.kit->fileAnswers = {(here / "example.rec").string()};
        OpenProject(0);
        int quit = 0;
        DispatchMenuCommand(MENU_RUN, quit);
        DispatchMenuCommand(MENU_UPDATE, quit);
        WriteLines(here / "%example.prm", peaks);
        std::filesystem::create_directories(dir / "data");
        for (const char* name : {"example.rec", "%example.out", "%example.sum", "%example.fou", "%example.prm",
                                 EXAMPLE_PATTERN})
            std::filesystem::copy_file(here / name, dir / name);
    }
    ~RefinedExample() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    RefinedExample(const RefinedExample&) = delete;
    RefinedExample& operator=(const RefinedExample&) = delete;

    const std::filesystem::path dir;
};

}  // namespace korvane::test
