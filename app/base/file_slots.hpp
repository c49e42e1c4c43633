// Files on numbered slots: the opener that hands out the highest free slot
// from 95 down to 2, line reading and writing on a slot, and closing.
// A file that was written is cut after its last written line when it is
// closed, as sequential text files are. A file opened UNKNOWN is written as
// a new version beside it (kit/atomic_file.hpp) that replaces it when the
// slot is closed and every write went through, so a link or a hard link at
// its name is replaced, never written through, and a failed write keeps the
// previous file. NEW creates a file that did not exist, never through a link.
// A slot reads and writes through the descriptor the opener checked, never
// through the name again, so a name switched meanwhile changes nothing.
#pragma once
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

namespace korvane {

constexpr int HIGHEST_FILE_SLOT = 95;
constexpr int LOWEST_FILE_SLOT = 2;

// Opens name with the status word UNKNOWN, OLD, NEW or SCRATCH (any case,
// trailing blanks allowed). For SCRATCH, name is the form and the file is an
// unnamed temporary one. UNKNOWN starts the new version empty (nothing of an
// existing file is read); an existing file that may not be written, and a
// folder, FIFO or device at name, fail. Returns 1 with slot set, 0 on any
// failure.
int OpenFileOnFreeUnit(int& slot, std::string_view name, std::string_view status);

// Creates a file named prefix + six letters or digits, exclusively (never
// through a planted file or link), and opens it for reading and writing in
// place. SlotFileName gives its name; closing keeps it. 1 or 0 as above.
int OpenUniqueFileOnFreeUnit(int& slot, std::string_view prefix);

bool IsSlotOpen(int slot);
// Closes the slot, keeping the file (a scratch file goes). An UNKNOWN file
// replaces its name now when it was written or cut, or did not exist. False
// when a write, the flush or the close failed: then "Error writing <name>:
// <reason>" is in the log and the file named keeps its previous version.
bool CloseSlot(int slot);
// Writes the file of a slot out whole without putting it in place: an
// UNKNOWN file's new version is then complete, and CloseSlot only puts it in
// place. False, with "Error writing <name>: <reason>" in the log, when it
// could not be written whole. The slot is neither read nor written after.
bool FinishSlotWrites(int slot);
// Closes the slot without putting an UNKNOWN file's new version in place:
// the file named keeps its previous version.
void AbandonSlot(int slot);
const std::string& SlotFileName(int slot);

// Lines are read with a bound, so a huge line without an end costs no more
// memory than this; the characters beyond it are passed over.
constexpr size_t MAX_SLOT_LINE_LENGTH = 65536;

// Reads the next line (without its line end), at most MAX_SLOT_LINE_LENGTH
// characters of it; false at the end of the file.
bool ReadSlotLine(int slot, std::string& line);

// Reads at most maxLength characters of the next line: Whole when the line
// ended within them, Cut when the rest is still to be read (the next call
// continues it), None at the end of the file. A line ends at a LF, a CR
// before it taken off. LineEnds::Text reads the lines of a text as
// FindLineEnd and TextBeforeEndOfFile (text_routines.hpp) split it: a CR
// alone ends a line too, wherever it stands, and an end-of-file byte
// (Ctrl-Z) ends the file there, left unread, so every later read ends
// there too: the lines of projects, batch lists, patch blocks and CIFs,
// whatever system wrote them.
enum class LinePart { None, Whole, Cut };
enum class LineEnds { Lf, Text };
LinePart ReadSlotLinePart(int slot, std::string& line, size_t maxLength, LineEnds ends = LineEnds::Lf);
// Writes one line and a line end.
void WriteSlotLine(int slot, std::string_view line);
// Cuts the file of slot to length bytes (through the open file, not its name).
bool TruncateSlot(int slot, std::streamoff length);
// Goes back to the start of the file for reading.
void RewindSlot(int slot);
std::iostream& SlotStream(int slot);

// Closes its slot when it goes out of scope.
class SlotGuard {
public:
    explicit SlotGuard(int slot) : slot_(slot) {}
    ~SlotGuard() { if (slot_ > 0) CloseSlot(slot_); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;
    int slot() const { return slot_; }
    void release() { slot_ = 0; }
    // Closes the slot now; the result of CloseSlot.
    bool Close() { return CloseSlot(std::exchange(slot_, 0)); }
private:
    int slot_;
};

// A slot whose new version replaces its file only through PutInPlace; on any
// other way out of scope it is abandoned and the previous file stays.
class DraftSlotGuard {
public:
    explicit DraftSlotGuard(int slot) : slot_(slot) {}
    ~DraftSlotGuard() { if (slot_ > 0) AbandonSlot(slot_); }
    DraftSlotGuard(const DraftSlotGuard&) = delete;
    DraftSlotGuard& operator=(const DraftSlotGuard&) = delete;
    // Closes the slot, its file put in place; the result of CloseSlot.
    bool PutInPlace() { return CloseSlot(std::exchange(slot_, 0)); }
private:
    int slot_;
};

}  // namespace korvane
