// The records of the loaded project read by the commands, and the first one
// that could not be read.
#include "app/base/record_reads.hpp"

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
    ShowMessage("Error", text);
    std::string line = text;
    const std::string& file = recordStore().path;
    if (!file.empty()) line += " in " + file;
    WriteLogLine(line + ": " + std::string(TrimBlanks(record.data)));
}

}  // namespace

RecordRead ReadRecordWith(std::string_view key, const RecordDataReader& read) {
    std::string data;
    if (FindRecord(key, data) != 1) return RecordRead::Missing;
    if (read(data)) return RecordRead::Read;
    UnreadableRecord& first = unreadable();
    if (first.key.empty()) {
        first = {std::string(TrimRight(key)), data};
        report(first);
    }
    return RecordRead::Unreadable;
}

const UnreadableRecord& FirstUnreadableRecord() { return unreadable(); }

std::string UnreadableRecordText(std::string_view key) {
    return "Error reading " + std::string(TrimRight(key)) + " record";
}

void ForgetUnreadableRecord() { unreadable() = {}; }

}  // namespace korvane
