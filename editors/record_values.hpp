// Reading the values of a record's data part as the record lookup returns it
// (numbers separated by commas or blanks), finding a record by its key, and
// the record writes the editors and the phase commands share.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/job_controls.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/record_writes.hpp"

namespace korvane {

// The data part of the next record of key in the record store; false when
// there is none left.
bool NextRecord(std::string_view key, std::string& data);

// The next record of key with its values read into values (those after the
// ten-column label field for a label key); data, when given, receives the
// data part. Missing leaves values as they are; Unreadable is reported
// (ReadRecordWith, app/base/record_reads.hpp: the box "Error" / "Error
// reading KEY record" and a log line), after which the command refuses: it
// shows and writes nothing.
RecordRead NextRealRecord(std::string_view key, std::span<float> values, std::string* data = nullptr);
RecordRead NextIntegerRecord(std::string_view key, std::span<int> values, std::string* data = nullptr);

// Sets the JOBT items of the job controls from the next JOBT record (items
// it does not hold read 0, as the refinement reads them), or to defaults when
// there is none. False, after the box, when the record cannot be read.
bool ReadJobRecord(const std::array<int, JOBT_ITEMS>& defaults);

// Loads the working copy of an open project of the ordinary kind into the
// record store and gives its path; false for another kind of project, and
// false with " Error opening parfile " logged when the load fails.
bool LoadWorkingCopyRecords(std::string& path);

// Removes the e.s.d. and result records of the last run that pair with atoms
// (SDXY, SDBI, SDBE) and phases (SDSC ... SDPK, RVAL) by their position,
// after a command changed the number or order of the atoms or phases; the
// next run writes them again. One log line when any were there.
bool RemoveRunResultRecords(RecordWrites& writes);
// The keys of those records.
std::span<const std::string_view> RunResultKeys();

// The text with trailing blanks removed.
std::string Trimmed(std::string_view text);

// A record line: key (4 characters, blank-filled) and 6 blanks, then data.
std::string RecordLine(std::string_view key, std::string_view data);

}  // namespace korvane
