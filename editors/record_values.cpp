// Reading the values of record data parts.
#include "editors/record_values.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

constexpr size_t LABEL_FIELD = 10;

// The records of the last run that are matched to atoms and phases by position.
constexpr std::array<std::string_view, 10> RUN_RESULT_KEYS = {"SDXY", "SDBI", "SDBE", "SDSC", "SDCE",
                                                              "SDHW", "SDTZ", "SDAS", "SDPK", "RVAL"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The next field of text from position at: the characters up to the next
// comma or blank, blanks before it skipped, the comma after it consumed. An
// empty field between two commas gives "". False at the end of the text.
bool nextField(std::string_view text, size_t& at, std::string& field) {
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at >= text.size()) return false;
    size_t end = at;
    while (end < text.size() && text[end] != ',' && !isBlank(text[end])) ++end;
    field.assign(text.substr(at, end - at));
    at = end;
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at < text.size() && text[at] == ',') ++at;
    return true;
}

bool parseReal(const std::string& field, float& value) {
    if (field.empty()) return true;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(field.c_str(), &end);
    if (end == field.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    value = static_cast<float>(v);
    return true;
}

bool parseInteger(const std::string& field, int& value) {
    if (field.empty()) return true;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(field.c_str(), &end, 10);
    if (end == field.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

template <class T, class Parse>
bool readValues(std::string_view text, std::span<T> values, Parse parse) {
    std::fill(values.begin(), values.end(), T{});
    size_t at = 0;
    std::string field;
    for (T& v : values) {
        if (!nextField(text, at, field)) return true;
        if (!parse(field, v)) {
            v = T{};
            return false;
        }
    }
    return true;
}

std::string valuePart(std::string_view key, const std::string& data) {
    std::string k(key.substr(0, 4));
    k.resize(4, ' ');
    UpperCaseKey(k);
    if (!IsLabelKey(k)) return data;
    return data.size() > LABEL_FIELD ? data.substr(LABEL_FIELD) : std::string();
}

template <class T>
RecordRead nextRecordValues(std::string_view key, std::span<T> values, std::string* data) {
    std::vector<T> read(values.size());
    const RecordRead r = ReadRecordWith(key, [&](const std::string& text) {
        if (data) *data = text;
        if constexpr (std::is_same_v<T, int>) return ReadIntegerValues(valuePart(key, text), read);
        else return ReadRealValues(valuePart(key, text), read);
    });
    if (r == RecordRead::Read) std::copy(read.begin(), read.end(), values.begin());
    return r;
}

}  // namespace

bool ReadRealValues(std::string_view text, std::span<float> values) {
    return readValues(text, values, parseReal);
}

bool ReadIntegerValues(std::string_view text, std::span<int> values) {
    return readValues(text, values, parseInteger);
}

bool NextRecord(std::string_view key, std::string& data) {
    return FindRecord(key, data) == 1;
}

RecordRead NextRealRecord(std::string_view key, std::span<float> values, std::string* data) {
    return nextRecordValues(key, values, data);
}

RecordRead NextIntegerRecord(std::string_view key, std::span<int> values, std::string* data) {
    return nextRecordValues(key, values, data);
}

bool ReadJobRecord(const std::array<int, JOBT_ITEMS>& defaults) {
    std::array<int, JOBT_ITEMS> items = defaults;
    if (NextIntegerRecord("JOBT", items) == RecordRead::Unreadable) return false;
    SetJobItems(jobControls(), items);
    return true;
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

std::span<const std::string_view> RunResultKeys() { return RUN_RESULT_KEYS; }

bool RemoveRunResultRecords(RecordWrites& writes) {
    std::vector<std::string_view> present;
    if (LoadProjectRecords(writes.Path()) >= 1) {
        std::string data;
        for (std::string_view key : RUN_RESULT_KEYS)
            if (NextRecord(key, data)) present.push_back(key);
    }
    FreeProjectRecords();
    for (std::string_view key : present)
        if (!writes.Delete(key)) return false;
    if (!present.empty()) WriteLogLine("Atoms or phases changed: the e.s.d. and result records of the last run are removed");
    return true;
}

std::string Trimmed(std::string_view text) { return std::string(TrimRight(text)); }

std::string RecordLine(std::string_view key, std::string_view data) {
    std::string line(key.substr(0, 4));
    line.resize(10, ' ');
    line += data;
    return line;
}

}  // namespace korvane
