#include "app/base/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "app/base/text_routines.hpp"

namespace korvane {

namespace {

constexpr const char* A_LINK = "a symbolic link";
constexpr const char* NOT_REGULAR = "not a regular file";

}  // namespace

std::string TooLargeToRead() { return "more than " + std::to_string(WHOLE_FILE_LIMIT) + " bytes"; }

UniqueFd KeepIfRegular(UniqueFd fd) {
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UniqueFd();
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

UniqueFd OpenRegularFile(const std::string& name) {
    return KeepIfRegular(UniqueFd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)));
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

FileRead ReadUntilLine(int fd, size_t limit, const std::function<bool(std::string_view line)>& isLast,
                       std::string& bytes) {
    bytes.clear();
    std::array<char, 65536> buffer;
    size_t lineStart = 0;   // the first line not looked at yet
    bool ended = false;     // an end-of-file byte was met: the text is over
    for (;;) {
        if (isLast) {
            // Lines end as FindLineEnd ends them; a CR that the bytes read so
            // far end with waits for the next byte, which may be its LF.
            for (size_t end, next; (end = FindLineEnd(bytes, lineStart, next)) != std::string::npos &&
                                   (bytes[end] != '\r' || end + 1 < bytes.size() || ended);
                 lineStart = next) {
                std::string_view line = std::string_view(bytes).substr(lineStart, end - lineStart);
                if (lineStart == 0) line = WithoutByteOrderMark(line);
                if (isLast(line)) {
                    bytes.resize(next);
                    return FileRead::Whole;
                }
            }
            // The text's last line, if any, is what stood before the byte.
            if (ended && bytes.size() <= limit) return FileRead::Whole;
        }
        if (bytes.size() > limit) {
            // The last line may begin within the bound and run past it.
            std::string_view last = std::string_view(bytes).substr(lineStart);
            if (lineStart == 0) last = WithoutByteOrderMark(last);
            const bool lastBegun = isLast && lineStart < limit && isLast(last);
            bytes.resize(limit);
            return lastBegun ? FileRead::Whole : FileRead::TooLarge;
        }
        const ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), limit + 1 - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileRead::Unreadable;
        if (n == 0) return FileRead::Whole;
        const size_t from = bytes.size();
        bytes.append(buffer.data(), size_t(n));
        if (const size_t end = bytes.find(END_OF_FILE_BYTE, from); isLast && end != std::string::npos) {
            bytes.resize(end);
            ended = true;
        }
    }
}

FileRead ReadRegularFileUntilLine(const std::string& name, size_t limit,
                                  const std::function<bool(std::string_view line)>& isLast, std::string& bytes) {
    bytes.clear();
    const UniqueFd fd = OpenRegularFile(name);
    if (!fd.valid()) return FileRead::Unreadable;
    return ReadUntilLine(fd.get(), limit, isLast, bytes);
}

FileRead ReadRegularFileWithin(const std::string& name, size_t limit, std::string& bytes) {
    return ReadRegularFileUntilLine(name, limit, nullptr, bytes);
}

bool ReadRegularFile(const std::string& name, std::string& bytes) {
    if (ReadRegularFileWithin(name, WHOLE_FILE_LIMIT, bytes) == FileRead::Whole) return true;
    bytes.clear();
    return false;
}

bool ReadRegularFileAtName(const std::string& name, std::string& bytes, std::string& reason) {
    bytes.clear();
    const UniqueFd fd = OpenRegularFileAtName(name, reason);
    if (!fd.valid()) return false;
    const FileRead read = ReadUntilLine(fd.get(), WHOLE_FILE_LIMIT, nullptr, bytes);
    if (read == FileRead::Whole) return true;
    reason = read == FileRead::TooLarge ? TooLargeToRead() : std::strerror(errno);
    bytes.clear();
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
    // Longer than limit: its lines up to the last line end within it.
    const size_t lineEnd = bytes.find_last_of("\r\n", limit - 1);
    bytes.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
    return true;
}

}  // namespace korvane
