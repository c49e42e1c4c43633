// The rewrites one command makes on one record file, all or none: the file
// is held as a snapshot before the first write, and when the record store
// refuses a write (the file would pass its MAX_RECORD_LINES lines, or a run
// elsewhere holds the project) the snapshot is put back over the writes made
// and the command stops there. A file too large for a snapshot is refused,
// with the snapshot's box, before the first write.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/base/file_snapshot.hpp"

namespace korvane {

class RecordWrites {
public:
    explicit RecordWrites(std::string path);

    // Each returns false once a write has been refused; the file is then as
    // it was before the first write and no further write is made. A write
    // that fails otherwise (the file cannot be opened or rewritten) is
    // reported by the store and the command goes on, as it always has.
    //
    // Batch writes lines with ReplaceRecords, or with jAddRec when that
    // placed none; Replace uses ReplaceRecords alone.
    bool Batch(const std::vector<std::string>& lines);
    bool Replace(const std::vector<std::string>& lines);
    bool Delete(std::string_view key);

    bool Refused() const { return refused_; }
    const std::string& Path() const { return path_; }

private:
    bool mayWrite();   // false once refused (a file too large to keep is refused now)
    bool accept(int result);

    std::string path_;
    FileSnapshot snapshot_;
    bool refused_ = false;
    bool written_ = false;   // a write went through: a refusal puts the snapshot back
};

// One batch on its own (see RecordWrites::Batch); false when refused.
bool WriteRecordBatch(const std::string& path, const std::vector<std::string>& lines);

}  // namespace korvane
