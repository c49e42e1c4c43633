// Reading a project or batch file line by line on a slot no further than
// the program's bound for such a file: a received file that holds no line
// end (a huge sparse one takes next to nothing on disk) is refused once its
// reading passes the bound, and the rest of it is never read. Pattern files
// are read by their own readers, long lines and all.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// How the reading of a line ended: a line read, the end of the file, or
// the bound passed before the line ended.
enum class BoundedRead { Line, End, PastBound };

// The next line of the file on slot (without its line end: a LF, a CR LF
// or a CR alone, as FindLineEnd ends a line; and for the file's first line
// without a byte-order mark before it: WithoutByteOrderMark), at most keep
// characters of it, the rest passed over; an end-of-file byte (Ctrl-Z)
// ends the line it stands in and the file (End at the next reading, and
// every one after: TextBeforeEndOfFile); the line ends no further than
// limit bytes from the file's start, or PastBound, and nothing more of the
// file is read. A line for which isLast holds (seen in its first keep
// characters) ends the reading: the rest of it is not read either.
BoundedRead ReadSlotLineWithin(int slot, std::string& line, size_t keep, size_t limit,
                               const std::function<bool(std::string_view line)>& isLast = {});

}  // namespace korvane
