// Files read by name: only a regular file is read, so that a FIFO, device or
// folder planted at the name never makes the program wait or read endlessly,
// and never more of it than a bound, so that a huge file (a sparse one takes
// next to nothing on disk) costs no more memory than the bound. The
// program's own copies of a project (the working copy, a backup) are read
// only at their own names: a link put in their place is not followed.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "kit/unique_fd.hpp"

namespace korvane {

// The most of a file read into memory whole (a copy kept to put back, a
// comparison, a file copied with changes): far above any record file the
// program writes (1100 lines of 256 columns).
constexpr size_t WHOLE_FILE_LIMIT = size_t(16) << 20;
// Why a file larger than that is not read: "more than 16777216 bytes".
std::string TooLargeToRead();

// How a bounded read ended: the file read whole (or up to the line it was
// read for), none read, or more in the file than the bound allows.
enum class FileRead { Whole, Unreadable, TooLarge };

// fd when it is open on a regular file, set to wait on reads again (it was
// opened with O_NONBLOCK so that no FIFO or device made the open wait);
// otherwise an invalid descriptor.
UniqueFd KeepIfRegular(UniqueFd fd);

// name opened for reading when it is a regular file (a link to one is
// followed); otherwise an invalid descriptor. Never waits.
UniqueFd OpenRegularFile(const std::string& name);

// name opened for reading when it is a regular file at the name itself (a
// link there is not followed); otherwise an invalid descriptor, and reason
// says why ("a symbolic link", "not a regular file", or the system's text).
// Never waits.
UniqueFd OpenRegularFileAtName(const std::string& name, std::string& reason);

// The content of the open file fd from where it stands up to and including
// the first line (as FindLineEnd ends it, text_routines.hpp; its line end
// taken off for isLast, kept in bytes) for which isLast is true, or all
// of it when no line is (isLast empty: all of it, every byte): Whole. Read
// so as text (isLast given), an end-of-file byte (Ctrl-Z) ends it: bytes
// hold what stands before it, and nothing after it is read. TooLarge when
// more than limit bytes come before such a line, bytes then holding the
// first of them; no more than that is read. Unreadable on a read error
// (errno set).
FileRead ReadUntilLine(int fd, size_t limit, const std::function<bool(std::string_view line)>& isLast,
                       std::string& bytes);

// ReadUntilLine on the regular file name (OpenRegularFile); Unreadable when
// it is none.
FileRead ReadRegularFileUntilLine(const std::string& name, size_t limit,
                                  const std::function<bool(std::string_view line)>& isLast, std::string& bytes);

// The whole content of the regular file name when it holds at most limit
// bytes (ReadRegularFileUntilLine without a last line).
FileRead ReadRegularFileWithin(const std::string& name, size_t limit, std::string& bytes);

// The whole content of the regular file name; false when it is none, cannot
// be read or holds more than WHOLE_FILE_LIMIT bytes.
bool ReadRegularFile(const std::string& name, std::string& bytes);

// The whole content of the regular file at the name itself, as
// OpenRegularFileAtName opens it; false, with reason, when it cannot be read
// or holds more than WHOLE_FILE_LIMIT bytes.
bool ReadRegularFileAtName(const std::string& name, std::string& bytes, std::string& reason);

// The whole lines among the first limit bytes of the regular file name (all
// of a shorter file, its last line with or without its line end); false when
// it is none or cannot be read.
bool ReadRegularFileStart(const std::string& name, size_t limit, std::string& bytes);

}  // namespace korvane
