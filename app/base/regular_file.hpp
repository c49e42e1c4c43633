// Files read by name: only a regular file is read, so that a FIFO, device or
// folder planted at the name never makes the program wait or read endlessly.
// The program's own copies of a project (the working copy, a backup) are
// read only at their own names: a link put in their place is not followed.
#pragma once
#include <string>

#include "kit/unique_fd.hpp"

namespace korvane {

// fd when it is open on a regular file, set to wait on reads again (it was
// opened with O_NONBLOCK so that no FIFO or device made the open wait);
// otherwise an invalid descriptor.
UniqueFd KeepIfRegular(UniqueFd fd);

// name opened for reading when it is a regular file (a link to one is
// followed); otherwise an invalid descriptor. Never waits.
UniqueFd OpenRegularFile(const std::string& name);

// The whole content of the regular file name; false when it is none or
// cannot be read.
bool ReadRegularFile(const std::string& name, std::string& bytes);

// name opened for reading when it is a regular file at the name itself (a
// link there is not followed); otherwise an invalid descriptor, and reason
// says why ("a symbolic link", "not a regular file", or the system's text).
// Never waits.
UniqueFd OpenRegularFileAtName(const std::string& name, std::string& reason);

// The whole content of the regular file at the name itself, as
// OpenRegularFileAtName opens it; false, with reason, when it cannot be read.
bool ReadRegularFileAtName(const std::string& name, std::string& bytes, std::string& reason);

// The whole lines among the first limit bytes of the regular file name (all
// of a shorter file, its last line with or without its newline); false when
// it is none or cannot be read.
bool ReadRegularFileStart(const std::string& name, size_t limit, std::string& bytes);

}  // namespace korvane
