// Reading the records of the loaded project as the commands take them: the
// next record of a key handed to its reader, and the first record since the
// load that its reader could not take as written. That one is reported once,
// with the box "Error" / "Error reading <KEY> record" and a log line naming
// the record, the file and the record's text; the command that reads it
// stops before it writes anything, so no record that is there is taken as
// zeros or defaults. A missing record is no failure: its reader keeps its
// defaults.
#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/base/fixed_format.hpp"

namespace korvane {

// How the next record of a key was read.
enum class RecordRead { Missing, Read, Unreadable };

// Takes the data of a record as the record lookup hands it out; false when
// it cannot take them as written.
using RecordDataReader = std::function<bool(const std::string& data)>;

// The next record of key (FindRecord) given to read. Missing when none is
// left; Unreadable when read returns false, reported when it is the first
// record since the load that could not be read.
RecordRead ReadRecordWith(std::string_view key, const RecordDataReader& read);

// The next record of key read through layout into targets as fixed::read
// reads a record's data (each value up to its separator); a read error (a
// letter in a number, two values apart in one field) makes it Unreadable.
template <class... Args>
RecordRead ReadRecord(std::string_view key, std::string_view layout, Args&... targets) {
    return ReadRecordWith(key, [&](const std::string& data) {
        return fixed::read(data, layout, targets...) != fixed::READ_ERROR;
    });
}

// Reads the values of a record's data, as the record lookup hands them out,
// in order into values, as every reader of a record reads them (fixed::read:
// each up to its comma, as typed). Values the text does not reach read 0, as
// blank fields do, and so does an empty field between two commas. False when
// a field is not a number of its kind (a letter, "100-50", two values apart
// in one field, the mark of a record the lookup refuses); the values before
// it are then set and the rest are 0.
bool ReadRealValues(std::string_view text, std::span<float> values);
bool ReadIntegerValues(std::string_view text, std::span<int> values);
// The number of values a record's data holds: items separated by commas up
// to the last that is not empty.
int CountRecordValues(std::string_view text);

// Notes the record of key whose data (as handed out) no reader takes, as
// ReadRecordWith does for a record its reader refuses: the box and the log
// line when it is the first since the load, each followed by why, when
// given ("Error reading SPGR record: the symbol reads as no space group").
void NoteUnreadableRecord(std::string_view key, std::string_view data, std::string_view why = {});

// The first record since the last load (or free) of the store that could
// not be read: its key, trailing blanks removed, its data as handed out and
// why, when a reader said; an empty key while every record read could be.
struct UnreadableRecord {
    std::string key, data, why;
};
const UnreadableRecord& FirstUnreadableRecord();
inline bool AnyRecordUnreadable() { return !FirstUnreadableRecord().key.empty(); }

// "Error reading KEY record", the box text.
std::string UnreadableRecordText(std::string_view key);
// "Error reading KEY record: " and the record's data as handed out (blanks
// around it and the mark of a refused record taken off): the line of a
// listing or log that reports it.
std::string UnreadableRecordLine(std::string_view key, std::string_view data);

// Forgets the unreadable record: the store's load and free call it.
void ForgetUnreadableRecord();

}  // namespace korvane
