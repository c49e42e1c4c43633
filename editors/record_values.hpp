// Reading the values of a record's data part as the record lookup returns it
// (numbers separated by commas or blanks), and finding a record by its key.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/job_controls.hpp"

namespace korvane {

// Reads numbers in order into values; true when every one was read. A text
// that is not a number stops the reading; values not reached keep theirs.
bool ReadRealValues(std::string_view text, std::span<float> values);
bool ReadIntegerValues(std::string_view text, std::span<int> values);

// The data part of the next record of key in the record store; false when
// there is none left.
bool NextRecord(std::string_view key, std::string& data);

// Sets the JOBT items of the job controls from the next JOBT record, or to
// defaults when there is none or it does not read.
void ReadJobRecord(const std::array<int, JOBT_ITEMS>& defaults);

// Loads the working copy of an open project of the ordinary kind into the
// record store and gives its path; false for another kind of project, and
// false with " Error opening parfile " logged when the load fails.
bool LoadWorkingCopyRecords(std::string& path);

// Writes record lines into the file with ReplaceRecords, or with jAddRec
// when that placed none.
void WriteRecordBatch(const std::string& path, const std::vector<std::string>& lines);

// The text with trailing blanks removed.
std::string Trimmed(std::string_view text);

// A record line: key (4 characters, blank-filled) and 6 blanks, then data.
std::string RecordLine(std::string_view key, std::string_view data);

}  // namespace korvane
