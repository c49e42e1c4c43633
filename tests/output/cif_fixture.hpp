// A scratch directory with the headless kit and a log window for the CIF
// tests, and helpers to write record files and read back written files.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/base/shell_state.hpp"
#include "kit/headless.hpp"
#include "tests/test_files.hpp"

namespace korvane::cif_test {
namespace fs = std::filesystem;

using test::MakeScratchDirectory;
using test::Rec;
using test::ReadLines;
using test::ReadText;
using test::WriteLines;

// Index of the first line equal to text, or -1.
inline int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (size_t i = size_t(from); i < lines.size(); ++i)
        if (lines[i] == text) return int(i);
    return -1;
}

// The first line that starts with prefix, or "".
inline std::string LineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) return l;
    return "";
}

// Runs a test in its own directory (made current) with the headless kit.
struct CifWorkspace {
    fs::path start = fs::current_path();
    fs::path dir;
    kit::HeadlessBackend& kit = kit::InstallHeadless();

    CifWorkspace() {
        dir = MakeScratchDirectory("korvane_cif_");
        fs::current_path(dir);
        shellState() = ShellState{};
        shellState().logWindow = kit.OpenTextWindow({0, 0, 10, 10, "KORVANE Log", 0}, 10);
    }
    ~CifWorkspace() {
        fs::current_path(start);
        if (!std::getenv("KORVANE_KEEP")) fs::remove_all(dir);   // kept on request, to look at
    }
    std::vector<std::string> Log() const { return kit.LogLines(); }
};

// A file of tests/output/data.
inline fs::path DataFile(const std::string& name) {
    return fs::path(KORVANE_TEST_DATA) / "data" / name;
}

}  // namespace korvane::cif_test
