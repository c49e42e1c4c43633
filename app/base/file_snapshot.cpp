// Whole-file snapshots: read into memory, restored through a temporary file
// in the same directory that is renamed over the target.
#include "app/base/file_snapshot.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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
    const fs::perms perms = fs::status(path_, ec).permissions();
    std::string temp = path_ + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    close(fd);
    bool ok = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes_.data(), std::streamsize(bytes_.size()));
        out.flush();
        ok = out.good();
    }
    if (ok && perms != fs::perms::unknown) fs::permissions(temp, perms, ec);
    if (ok) fs::rename(temp, path_, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace korvane
