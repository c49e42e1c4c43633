// Files on numbered slots: the opener that hands out the highest free slot
// from 95 down to 2, line reading and writing on a slot, and closing.
// A file that was written is cut after its last written line when it is
// closed, as sequential text files are.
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

// Reads the next line (without its line end); false at the end of the file.
bool ReadSlotLine(int slot, std::string& line);
// Writes one line and a line end.
void WriteSlotLine(int slot, std::string_view line);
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
