// Whole-file snapshots: read into memory, restored through a FileReplacement.
#include "app/base/file_snapshot.hpp"

#include <filesystem>

#include "app/base/messages.hpp"
#include "app/base/regular_file.hpp"
#include "kit/atomic_file.hpp"

namespace korvane {
namespace fs = std::filesystem;

FileSnapshot::FileSnapshot(std::string path) : path_(std::move(path)) {
    const FileRead read = ReadRegularFileWithin(path_, WHOLE_FILE_LIMIT, bytes_);
    // Any result but Unreadable counts as existing, TooLarge included; Restore checks tooLarge_
    // first, so such a snapshot is never written back.
    existed_ = read != FileRead::Unreadable;
    tooLarge_ = read == FileRead::TooLarge;
    // A refused snapshot keeps no partial copy in memory.
    if (tooLarge_) bytes_.clear();
}

void FileSnapshot::ShowRefusal() const {
    ShowMessage("Error updating", path_ + ": more than " + std::to_string(WHOLE_FILE_LIMIT) +
                                      " bytes, too large to keep a copy that could put it back; nothing is written");
}

bool FileSnapshot::Restore() const {
    if (tooLarge_) return false;
    std::error_code ec;
    // Succeeds when the removal happened or nothing stands at the path any more; remove alone
    // reports false for an absent file.
    if (!existed_) return fs::remove(path_, ec) || !fs::exists(path_, ec);
    const fs::file_status status = fs::status(path_, ec);
    // A file that vanished since is recreated readable and writable by its owner only.
    const fs::perms perms =
        fs::exists(status) ? status.permissions() : fs::perms::owner_read | fs::perms::owner_write;
    FileReplacement file(path_);
    file.Write(bytes_);
    return file.Commit(perms);
}

}  // namespace korvane
