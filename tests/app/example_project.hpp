// The shipped example project for the shell's tests: where it lies, its
// lines, and its lines made quick to refine.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_files.hpp"

namespace korvane::test {

inline const std::filesystem::path EXAMPLES = std::filesystem::path(KORVANE_SOURCE_DIR) / "examples";
constexpr const char* EXAMPLE_PATTERN = "data/SiC_Zn.gdf";

inline std::vector<std::string> ExampleLines() { return ReadLines(EXAMPLES / "example.rec"); }

// The example with one refinement cycle, and records replaced (by key) or
// added after its title.
inline std::vector<std::string> ExampleWithOneCycle(const std::vector<std::string>& records = {}) {
    std::vector<std::string> lines;
    for (std::string line : ExampleLines()) {
        if (line.rfind("RELX", 0) == 0)
            line = Rec("RELX", "    1  0.05 1.0  1.0  1.0  1.0     20.0      0.02     100.0");
        bool replaced = false;
        for (const std::string& r : records) replaced = replaced || line.compare(0, 4, r, 0, 4) == 0;
        if (!replaced) lines.push_back(line);
    }
    lines.insert(lines.begin() + 1, records.begin(), records.end());
    return lines;
}

}  // namespace korvane::test
