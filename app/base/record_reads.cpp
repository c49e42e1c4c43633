// The records of the loaded project read by the commands, and the first one
// that could not be read.
#include "app/base/record_reads.hpp"

#include <algorithm>
#include <vector>

#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

UnreadableRecord& unreadable() {
    static UnreadableRecord record;
    return record;
}

// The box and the log line of the first record since the load that cannot
// be read.
void report(const UnreadableRecord& record) {
    const std::string text = UnreadableRecordText(record.key);
    const std::string why = record.why.empty() ? "" : ": " + record.why;
    ShowMessage("Error", text + why);
    std::string line = text;
    const std::string& file = recordStore().path;
    if (!file.empty()) line += " in " + file;
    WriteLogLine(line + ": " + std::string(TrimBlanks(ShownRecordData(record.data))) + why);
}

// Reads values in order through count fields of kind ("F10.0" or "I10") as
// every reader of a record reads its values (fixed::read: each up to its
// separator, as typed); values the text does not reach read 0. False when a
// field is no number of its kind: the values before it are then set and the
// rest are 0.
template <class T>
bool readValues(std::string_view text, std::span<T> values, std::string_view kind) {
    std::fill(values.begin(), values.end(), T{});
    if (values.empty()) return true;
    std::vector<T> read(values.size());
    const std::string layout = "(" + std::to_string(values.size()) + std::string(kind) + ")";
    const int status = fixed::read(std::string(TrimRight(text)), layout, read);
    std::copy(read.begin(), read.end(), values.begin());
    return status != fixed::READ_ERROR;
}

}  // namespace

bool ReadRealValues(std::string_view text, std::span<float> values) { return readValues(text, values, "F10.0"); }

bool ReadIntegerValues(std::string_view text, std::span<int> values) { return readValues(text, values, "I10"); }

int CountRecordValues(std::string_view text) {
    text = TrimRight(text);
    int count = 0, item = 0;
    for (size_t start = 0; start <= text.size(); ++item) {
        const size_t end = std::min(text.find(',', start), text.size());
        if (TrimmedLength(text.substr(start, end - start)) > 0) count = item + 1;
        start = end + 1;
    }
    return count;
}

void NoteUnreadableRecord(std::string_view key, std::string_view data, std::string_view why) {
    UnreadableRecord& first = unreadable();
    if (!first.key.empty()) return;
    first = {std::string(TrimRight(key)), std::string(data), std::string(why)};
    report(first);
}

RecordRead ReadRecordWith(std::string_view key, const RecordDataReader& read) {
    std::string data;
    if (FindRecord(key, data) != 1) return RecordRead::Missing;
    if (read(data)) return RecordRead::Read;
    NoteUnreadableRecord(key, data);
    return RecordRead::Unreadable;
}

const UnreadableRecord& FirstUnreadableRecord() { return unreadable(); }

std::string UnreadableRecordText(std::string_view key) {
    return "Error reading " + std::string(TrimRight(key)) + " record";
}

std::string UnreadableRecordLine(std::string_view key, std::string_view data) {
    return UnreadableRecordText(key) + ": " + std::string(TrimBlanks(ShownRecordData(data)));
}

void ForgetUnreadableRecord() { unreadable() = {}; }

}  // namespace korvane
