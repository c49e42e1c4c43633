#include "app/base/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace korvane {

UniqueFd KeepIfRegular(UniqueFd fd) {
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UniqueFd();
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

UniqueFd OpenRegularFile(const std::string& name) {
    return KeepIfRegular(UniqueFd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)));
}

bool ReadRegularFile(const std::string& name, std::string& bytes) {
    bytes.clear();
    const UniqueFd fd = OpenRegularFile(name);
    if (!fd.valid()) return false;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer.data(), size_t(n));
    }
}

bool ReadRegularFileStart(const std::string& name, size_t limit, std::string& bytes) {
    bytes.clear();
    const UniqueFd fd = OpenRegularFile(name);
    if (!fd.valid()) return false;
    std::array<char, 65536> buffer;
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd.get(), buffer.data(), std::min(buffer.size(), limit + 1 - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer.data(), size_t(n));
    }
    // Longer than limit: its lines up to the last newline within it.
    const size_t newline = bytes.rfind('\n', limit - 1);
    bytes.resize(newline == std::string::npos ? 0 : newline + 1);
    return true;
}

}  // namespace korvane
