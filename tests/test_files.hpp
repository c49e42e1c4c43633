// File helpers shared by the tests: record lines, and whole files written
// from and read back into text or lines.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::test {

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
