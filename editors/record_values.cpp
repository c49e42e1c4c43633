// Reading the values of record data parts.
#include "editors/record_values.hpp"

#include <algorithm>

#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

// A label key's data part holds the label in its first ten columns, so its values start after
// them.
constexpr size_t LABEL_FIELD = 10;

// The records of the last run that are matched to atoms and phases by position.
constexpr std::array<std::string_view, 10> RUN_RESULT_KEYS = {"SDXY", "SDBI", "SDBE", "SDSC", "SDCE",
                                                              "SDHW", "SDTZ", "SDAS", "SDPK", "RVAL"};

// The key is cut or blank-filled to four characters and upper-cased before the label-key test. For
// a label key, the ten label columns are dropped. A data part of ten characters or fewer then
// leaves an empty string to read.
std::string valuePart(std::string_view key, const std::string& data) {
    std::string k(key.substr(0, 4));
    k.resize(4, ' ');
    UpperCaseKey(k);
    if (!IsLabelKey(k)) return data;
    return data.size() > LABEL_FIELD ? data.substr(LABEL_FIELD) : std::string();
}

// Values are read into a scratch vector and copied out only when the result is Read. On Missing or
// Unreadable, the caller's values keep what they held. data receives the text before it is parsed,
// so it is set even for a record that fails to read.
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

// Only a FindRecord result of 1 counts as a record found.
bool NextRecord(std::string_view key, std::string& data) {
    return FindRecord(key, data) == 1;
}

RecordRead NextRealRecord(std::string_view key, std::span<float> values, std::string* data) {
    return nextRecordValues(key, values, data);
}

RecordRead NextIntegerRecord(std::string_view key, std::span<int> values, std::string* data) {
    return nextRecordValues(key, values, data);
}

// items starts as the defaults. A Missing JOBT still sets the job controls, from those defaults.
bool ReadJobRecord(const std::array<int, JOBT_ITEMS>& defaults) {
    std::array<int, JOBT_ITEMS> items = defaults;
    if (NextIntegerRecord("JOBT", items) == RecordRead::Unreadable) return false;
    SetJobItems(jobControls(), items);
    return true;
}

bool LoadWorkingCopyRecords(std::string& path) {
    const ProjectFiles& files = projectFiles();
    // A project of another kind is turned away before anything is loaded, and nothing is logged.
    if (files.projectKind != 0) return false;
    path = Trimmed(files.workingCopyFile);
    if (LoadProjectRecords(path) < 1) {
        WriteLogLine(" Error opening parfile ");
        return false;
    }
    return true;
}

std::span<const std::string_view> RunResultKeys() { return RUN_RESULT_KEYS; }

// The file the writes target is loaded only to learn which keys are present. Each key is checked
// once, through its first record. The store is freed before any delete, even when the load failed,
// which leaves nothing present and returns true without a log line. Deletes stop at the first one
// refused.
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

// A key longer than four characters is cut. For example, "XYZ" becomes "XYZ" plus seven blanks,
// and the data starts at column 11.
std::string RecordLine(std::string_view key, std::string_view data) {
    std::string line(key.substr(0, 4));
    line.resize(10, ' ');
    line += data;
    return line;
}

}  // namespace korvane
