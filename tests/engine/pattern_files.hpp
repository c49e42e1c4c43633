// Test helpers of the pattern reader and the point grid: gdf texts, a scratch
// directory for them, and an engine reset that also clears the file slots.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine_state.hpp"

namespace korvane::engine::testing {

// A gdf text: nine header lines, the marker on line 10, start, end and step,
// three skipped lines, then the count lines as given.
inline std::string GdfText(const std::string& start, const std::string& end,
                           const std::string& step, const std::vector<std::string>& countLines) {
    std::string text;
    for (int k = 1; k <= 9; ++k)
        text += "header line " + std::to_string(k) + "\n";
    text += "<endc>\n" + start + "\n" + end + "\n" + step + "\nskip\nskip\nskip\n";
    for (const std::string& line : countLines)
        text += line + "\n";
    return text;
}

inline std::vector<std::string> CountLines(const std::vector<int>& counts) {
    std::vector<std::string> lines;
    for (int c : counts)
        lines.push_back(std::to_string(c));
    return lines;
}

// The lines of a reference table in tests/engine/data, without its blank
// and comment ("#") lines.
inline std::vector<std::string> ReferenceLines(const std::string& name) {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

// A directory of its own for the files of one test, removed at the end.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane_pattern_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string Write(const std::string& name, const std::string& text) const {
        const std::string file = (path_ / name).string();
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The engine as the reset leaves it for a new project, with no weights or
// background file named (the reset keeps the slots of the last run).
inline void ResetEngineForPattern() {
    AllocatePointArrays();
    ZeroEngineData();
    EngineFiles& files = engineFiles();
    files.rawDataFileSlot = files.weightFileSlot = files.backgroundFileSlot = 0;
    InstrumentSettings& s = instrumentSettings();
    s.chebyshevStart = s.chebyshevEnd = 0;
    s.crystallinityLimits = {};
}

}  // namespace korvane::engine::testing
