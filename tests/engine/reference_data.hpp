// Reading the committed reference tables of the engine tests: lines of the
// form "tag values | values" under tests/engine/data.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::engine::testing {

struct ReferenceLine {
    std::string tag;
    std::vector<double> left;    // the values before the bar
    std::vector<double> right;   // the values after it
};

inline std::vector<ReferenceLine> ReadReference(const std::string& file, const std::string& tag) {
    std::ifstream in(std::string(KORVANE_TEST_DATA) + "/data/" + file);
    std::vector<ReferenceLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        ReferenceLine line;
        if (!(words >> line.tag) || line.tag != tag)
            continue;
        std::string word;
        bool right = false;
        while (words >> word) {
            if (word == "|") { right = true; continue; }
            (right ? line.right : line.left).push_back(std::stod(word));
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace korvane::engine::testing
