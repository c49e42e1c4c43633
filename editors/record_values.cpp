// Reading the values of record data parts.
#include "editors/record_values.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

bool isSeparator(char c) { return c == ',' || c == ' ' || c == '\t'; }

// The next number word of text from position at; false at the end.
bool nextWord(std::string_view text, size_t& at, std::string& word) {
    while (at < text.size() && isSeparator(text[at])) ++at;
    if (at >= text.size()) return false;
    size_t end = at;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    word.assign(text.substr(at, end - at));
    at = end;
    return true;
}

bool parseReal(const std::string& word, float& value) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    value = static_cast<float>(v);
    return true;
}

}  // namespace

bool ReadRealValues(std::string_view text, std::span<float> values) {
    size_t at = 0;
    std::string word;
    for (float& v : values) {
        float read = 0.0f;
        if (!nextWord(text, at, word) || !parseReal(word, read)) return false;
        v = read;
    }
    return true;
}

bool ReadIntegerValues(std::string_view text, std::span<int> values) {
    size_t at = 0;
    std::string word;
    for (int& v : values) {
        char* end = nullptr;
        if (!nextWord(text, at, word)) return false;
        long read = std::strtol(word.c_str(), &end, 10);
        if (end == word.c_str() || *end != '\0') return false;
        v = static_cast<int>(read);
    }
    return true;
}

bool NextRecord(std::string_view key, std::string& data) {
    return FindRecord(key, data) == 1;
}

void ReadJobRecord(const std::array<int, JOBT_ITEMS>& defaults) {
    std::array<int, JOBT_ITEMS> items{};
    std::string data;
    if (!NextRecord("JOBT", data) || !ReadIntegerValues(data, items)) items = defaults;
    SetJobItems(jobControls(), items);
}

bool LoadWorkingCopyRecords(std::string& path) {
    const ProjectFiles& files = projectFiles();
    if (files.projectKind != 0) return false;
    path = Trimmed(files.workingCopyFile);
    if (LoadProjectRecords(path) < 1) {
        WriteLogLine(" Error opening parfile ");
        return false;
    }
    return true;
}

void WriteRecordBatch(const std::string& path, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    if (ReplaceRecords(path, lines) < 1) jAddRec(path, lines);
}

std::string Trimmed(std::string_view text) { return std::string(TrimRight(text)); }

std::string RecordLine(std::string_view key, std::string_view data) {
    std::string line(key.substr(0, 4));
    line.resize(10, ' ');
    line += data;
    return line;
}

}  // namespace korvane
