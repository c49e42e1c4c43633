// All-or-none rewrites of a record file through the record store.
#include "app/base/record_writes.hpp"

#include "app/base/record_store.hpp"

namespace korvane {

RecordWrites::RecordWrites(std::string path) : path_(std::move(path)), snapshot_(path_) {}

// Once refused, every later call returns false at once, so the refusal box from snapshot_ is shown
// only once.
bool RecordWrites::mayWrite() {
    if (refused_) return false;
    if (!snapshot_.Refused()) return true;
    snapshot_.ShowRefusal();   // before anything is written
    refused_ = true;
    return false;
}

// A refused result marks the object refused and calls snapshot_.Restore() only when an earlier
// call here wrote lines.
bool RecordWrites::accept(int result) {
    if (!RecordWriteRefused(result)) {
        written_ = written_ || result > 0;
        return true;
    }
    refused_ = true;
    if (written_) snapshot_.Restore();
    return false;
}

bool RecordWrites::Batch(const std::vector<std::string>& lines) {
    // An empty list writes nothing and only reports whether an earlier call was refused.
    if (lines.empty()) return !refused_;
    if (!mayWrite()) return false;
    const int placed = ReplaceRecords(path_, lines);
    if (!accept(placed)) return false;
    // ReplaceRecords returns 0 when the key of lines[0] is absent, so jAddRec then drops those
    // keys' lines and appends the records instead.
    return placed >= 1 || accept(jAddRec(path_, lines));
}

bool RecordWrites::Replace(const std::vector<std::string>& lines) {
    if (lines.empty()) return !refused_;
    return mayWrite() && accept(ReplaceRecords(path_, lines));
}

bool RecordWrites::Delete(std::string_view key) {
    return mayWrite() && accept(DeleteRecords(path_, key));
}

bool WriteRecordBatch(const std::string& path, const std::vector<std::string>& lines) {
    return RecordWrites(path).Batch(lines);
}

}  // namespace korvane
