// Whole-file writes that a crash, a kill or a full disk cannot tear: the new
// content is written to a unique temporary file beside the target, synced,
// renamed over the target, and the directory is synced. A link planted at the
// target's name is replaced by the new file, never written through, and a
// hard link at that name keeps the file it shares. Temporary files that a
// killed writer left behind are removed at the next write of the same target,
// unless a project's record names them.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/unique_fd.hpp"

namespace korvane {

// Temporary files are named target + TEMPORARY_INFIX + six characters.
constexpr std::string_view TEMPORARY_INFIX = ".korvane-tmp-";
// A run's temporary parameter file is named the project file +
// RUN_TEMPORARY_INFIX + six characters (engine/input/run_files.hpp).
constexpr std::string_view RUN_TEMPORARY_INFIX = ".korvane-run-";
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
    int Descriptor() const { return fd_.get(); }
    const std::string& TemporaryName() const { return temporary_; }
    // Appends bytes; false once any write has failed.
    bool Write(std::string_view bytes);
    // Gives the file its permissions, syncs and closes it: the new version
    // is whole but not yet in place. False when any step fails.
    bool Complete(std::filesystem::perms permissions);
    // Completes the file when that is still to do, renames it over the
    // target and syncs the directory. False (target unchanged) when any
    // step fails.
    bool Commit(std::filesystem::perms permissions);
    // The errno of the first step that failed; 0 while none has.
    int Error() const { return error_; }

private:
    bool Fail(int error);

    std::string target_, temporary_;
    UniqueFd fd_;
    int error_ = 0;
    bool completed_ = false;
};

// True when target does not exist (or is a link, which a replacement
// replaces) or its owner may write it; perms receives the permissions a new
// version should carry (those of the existing target, or fallback).
bool WritableTarget(const std::string& target, std::filesystem::perms fallback,
                    std::filesystem::perms& perms);

// The permissions a file created now gets: read and write for all, less the
// process's file-mode mask.
std::filesystem::perms NewFilePermissions();

// Replaces the content of the existing file target by lines, each followed by
// a line end, keeping its permissions. False, with target unchanged, when
// target is missing or not writable or the write failed.
bool ReplaceFileLines(const std::string& target, const std::vector<std::string>& lines);

// Writes bytes as the whole new content of target, created when missing,
// keeping the permissions of an existing one. Returns 0, or the errno of the
// step that failed (EACCES for a target that may not be written), with the
// target unchanged.
int WriteWholeFile(const std::string& target, std::string_view bytes);

// Files that no sweep removes, whatever their names: those that the records
// of the open project and of the project being run name, by real location
// (absolute, every link resolved). Each owner sets its whole list.
enum class SparedFiles { OpenProject, Run };
void SpareFromSweeps(SparedFiles owner, std::vector<std::string> realLocations);

// Removes the regular files named target + infix + six letters or digits
// that are older than STALE_TEMPORARY_SECONDS. Links, younger files and
// spared files stay.
void RemoveStaleTemporaries(const std::string& target, std::string_view infix = TEMPORARY_INFIX);

}  // namespace korvane
