// Files on numbered slots: the opener that hands out the highest free slot
// from 95 down to 2, line reading and writing on a slot, and closing.
// A file that was written is cut after its last written line when it is
// closed, as sequential text files are. Files opened to be created (UNKNOWN,
// NEW) are never reached through a link planted at their name.
#pragma once
#include <fstream>
#include <string>
#include <string_view>

namespace korvane {

constexpr int HIGHEST_FILE_SLOT = 95;
constexpr int LOWEST_FILE_SLOT = 2;

// Opens name with the status word UNKNOWN, OLD, NEW or SCRATCH (any case,
// trailing blanks allowed). For SCRATCH, name is the form and the file is an
// unnamed temporary one. Returns 1 with slot set, 0 on any failure.
int OpenFileOnFreeUnit(int& slot, std::string_view name, std::string_view status);

bool IsSlotOpen(int slot);
void CloseSlot(int slot);                 // keeps the file (a scratch file goes)
const std::string& SlotFileName(int slot);

// Lines are read with a bound, so a huge line without an end costs no more
// memory than this; the characters beyond it are passed over.
constexpr size_t MAX_SLOT_LINE_LENGTH = 65536;

// Reads the next line (without its line end), at most MAX_SLOT_LINE_LENGTH
// characters of it; false at the end of the file.
bool ReadSlotLine(int slot, std::string& line);

// Reads at most maxLength characters of the next line: Whole when the line
// ended within them, Cut when the rest is still to be read (the next call
// continues it), None at the end of the file.
enum class LinePart { None, Whole, Cut };
LinePart ReadSlotLinePart(int slot, std::string& line, size_t maxLength);
// Writes one line and a line end.
void WriteSlotLine(int slot, std::string_view line);
// Cuts the file of slot to length bytes (through the open file, not its name).
bool TruncateSlot(int slot, std::streamoff length);
// Goes back to the start of the file for reading.
void RewindSlot(int slot);
std::fstream& SlotStream(int slot);

// Closes its slot when it goes out of scope.
class SlotGuard {
public:
    explicit SlotGuard(int slot) : slot_(slot) {}
    ~SlotGuard() { if (slot_ > 0) CloseSlot(slot_); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;
    int slot() const { return slot_; }
    void release() { slot_ = 0; }
private:
    int slot_;
};

}  // namespace korvane
