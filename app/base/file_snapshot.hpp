// A copy of a file held in memory while a command rewrites the file in
// several steps, so that a refused step can put the file back byte for byte.
#pragma once
#include <string>

namespace korvane {

class FileSnapshot {
public:
    // Reads the whole file; a file that does not exist is remembered as such.
    explicit FileSnapshot(std::string path);

    // Puts the file back as it was when the snapshot was taken (removes it
    // when it did not exist then), keeping its permissions. False when the
    // file cannot be written.
    bool Restore() const;

private:
    std::string path_;
    bool existed_ = false;
    std::string bytes_;
};

}  // namespace korvane
