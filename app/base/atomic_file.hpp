// Whole-file rewrites that a crash or a kill cannot tear: the new content is
// written to a unique temporary file beside the target, synced, renamed over
// the target, and the directory is synced. Temporary files that a killed
// rewrite left behind are removed at the next rewrite of the same target.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/unique_fd.hpp"

namespace korvane {

// Temporary files are named target + TEMPORARY_INFIX + six characters.
constexpr std::string_view TEMPORARY_INFIX = ".korvane-tmp-";
// A leftover temporary file is removed only when it is older than this, so a
// writer that is still at work beside us keeps its file.
constexpr int STALE_TEMPORARY_SECONDS = 60;

// The new version of one file. The target changes only on Commit; a
// replacement that is not committed removes its temporary file.
class FileReplacement {
public:
    // Removes stale temporary files of target, then creates a new one
    // (exclusively, so no planted file or link is written through).
    explicit FileReplacement(const std::string& target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool IsOpen() const { return fd_.valid(); }
    const std::string& TemporaryName() const { return temporary_; }
    // Appends bytes; false once any write has failed.
    bool Write(std::string_view bytes);
    // Syncs the file, gives it permissions, renames it over the target and
    // syncs the directory. False (target unchanged) when any step fails.
    bool Commit(std::filesystem::perms permissions);

private:
    std::string target_, temporary_;
    UniqueFd fd_;
    bool failed_ = false;
};

// True when target does not exist or its owner may write it; perms receives
// the permissions a new version should carry (those of the existing target,
// or fallback for a new one).
bool WritableTarget(const std::string& target, std::filesystem::perms fallback,
                    std::filesystem::perms& perms);

// Replaces the content of the existing file target by lines, each followed by
// a line end, keeping its permissions. False, with target unchanged, when
// target is missing or not writable or the write failed.
bool ReplaceFileLines(const std::string& target, const std::vector<std::string>& lines);

// Removes the regular files named target + TEMPORARY_INFIX + six letters or
// digits that are older than STALE_TEMPORARY_SECONDS. Links and younger
// files stay.
void RemoveStaleTemporaries(const std::string& target);

}  // namespace korvane
