// A copy of a file held in memory while a command rewrites the file in
// several steps, so that a refused step can put the file back byte for byte.
// A copy is never cut short: a file too large to keep whole is not kept,
// and the command is refused before it writes anything.
#pragma once
#include <string>

namespace korvane {

class FileSnapshot {
public:
    // Reads the whole file; a file that does not exist is remembered as such.
    // One of more than WHOLE_FILE_LIMIT bytes is not read (Refused()).
    explicit FileSnapshot(std::string path);

    // True when the file was too large to keep: nothing may be written to it
    // under this snapshot.
    bool Refused() const { return tooLarge_; }
    // The box of that refusal ("Error updating", naming the file and why).
    void ShowRefusal() const;

    // Puts the file back as it was when the snapshot was taken (removes it
    // when it did not exist then), keeping its permissions. False when the
    // file cannot be written, or was too large to keep (then it is left as
    // it is).
    bool Restore() const;

private:
    std::string path_;
    bool existed_ = false;
    bool tooLarge_ = false;
    std::string bytes_;
};

}  // namespace korvane
