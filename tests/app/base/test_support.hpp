// Helpers shared by the base library's tests: a scratch directory removed at
// the end of the test and fixture paths; whole files from tests/test_files.hpp.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/test_files.hpp"

namespace korvane::test {

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("korvane-base-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

inline std::string DataFile(const std::string& name) {
    return std::string(KORVANE_TEST_DATA) + "/data/" + name;
}

}  // namespace korvane::test
