#include "app/base/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace korvane {

namespace {

constexpr const char* A_LINK = "a symbolic link";
constexpr const char* NOT_REGULAR = "not a regular file";

// Reads fd to its end into bytes; false on a read error.
bool readAll(int fd, std::string& bytes) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer.data(), size_t(n));
    }
}

}  // namespace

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
    return fd.valid() && readAll(fd.get(), bytes);
}

UniqueFd OpenRegularFileAtName(const std::string& name, std::string& reason) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return UniqueFd();
    }
    if (!S_ISREG(st.st_mode)) {
        reason = S_ISLNK(st.st_mode) ? A_LINK : NOT_REGULAR;
        return UniqueFd();
    }
    // Whatever was put at the name since it was looked at: never a link
    // followed, never anything but a regular file read.
    UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!fd.valid()) {
        reason = errno == ELOOP ? A_LINK : std::strerror(errno);
        return UniqueFd();
    }
    fd = KeepIfRegular(std::move(fd));
    if (!fd.valid()) reason = NOT_REGULAR;
    return fd;
}

bool ReadRegularFileAtName(const std::string& name, std::string& bytes, std::string& reason) {
    bytes.clear();
    const UniqueFd fd = OpenRegularFileAtName(name, reason);
    if (!fd.valid()) return false;
    if (readAll(fd.get(), bytes)) return true;
    reason = std::strerror(errno);
    return false;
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
