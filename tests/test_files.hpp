// File helpers shared by the tests: scratch directories, record lines, and
// whole files written from and read back into text or lines.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::test {

// A new empty directory under the system's temporary one, named from prefix,
// the process id and a count, so that tests side by side never share one.
inline std::filesystem::path MakeScratchDirectory(const std::string& prefix) {
    static int counter = 0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      (prefix + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A record line: the key in columns 1-4, data from column 11.
inline std::string Rec(std::string key, const std::string& data) {
    key.resize(10, ' ');
    return key + data;
}

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Writes text, making the file's directory first when it has one.
inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Writes the lines, each ended by a newline.
inline void WriteLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    WriteText(file, text);
}

}  // namespace korvane::test
