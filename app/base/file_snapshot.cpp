// Whole-file snapshots: read into memory, restored through a FileReplacement.
#include "app/base/file_snapshot.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/atomic_file.hpp"

namespace korvane {
namespace fs = std::filesystem;

FileSnapshot::FileSnapshot(std::string path) : path_(std::move(path)) {
    std::ifstream in(path_, std::ios::binary);
    existed_ = in.is_open();
    if (existed_) bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileSnapshot::Restore() const {
    std::error_code ec;
    if (!existed_) return fs::remove(path_, ec) || !fs::exists(path_, ec);
    const fs::file_status status = fs::status(path_, ec);
    const fs::perms perms =
        fs::exists(status) ? status.permissions() : fs::perms::owner_read | fs::perms::owner_write;
    FileReplacement file(path_);
    file.Write(bytes_);
    return file.Commit(perms);
}

}  // namespace korvane
