/*
 * Replaces a file's whole content through a temporary file beside it. FileReplacement first sweeps
 * stale temporaries of the target and creates its own with mkostemp. Write appends bytes to it,
 * Complete sets permissions, syncs and closes it, and Commit renames it over the target and syncs
 * the directory. The first errno is kept in error_, and every later step refuses to continue. The
 * sweep spares any file whose resolved path is in either list of a process-wide array that
 * SpareFromSweeps fills for each owner.
 */
#include "kit/atomic_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>

namespace korvane {
namespace fs = std::filesystem;
namespace {

constexpr int RANDOM_SUFFIX_LENGTH = 6;   // the "XXXXXX" of mkstemp

bool IsSuffixCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// True when entry is exactly prefix followed by six letters or digits.
bool IsTemporaryOf(std::string_view entry, std::string_view prefix) {
    // Example: for prefix "a.txt.korvane-tmp-", "a.txt.korvane-tmp-Ab3x9Z" matches, but a longer
    // suffix or one containing "_" does not.
    if (entry.size() != prefix.size() + RANDOM_SUFFIX_LENGTH || entry.substr(0, prefix.size()) != prefix)
        return false;
    for (char c : entry.substr(prefix.size()))
        if (!IsSuffixCharacter(c)) return false;
    return true;
}

fs::path DirectoryOf(const std::string& target) {
    fs::path parent = fs::path(target).parent_path();
    // A bare name such as "a.txt" has an empty parent, so the current directory is swept and
    // synced.
    return parent.empty() ? fs::path(".") : parent;
}

// Makes a rename in directory durable.
void SyncDirectory(const fs::path& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened, so a directory that cannot be opened is skipped without
    // reporting an error.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The real locations each owner (SparedFiles) keeps from the sweeps.
std::array<std::vector<std::string>, 2>& sparedFiles() {
    // Indexed by the SparedFiles value, so the two slots match the enum's two owners.
    static std::array<std::vector<std::string>, 2> spared;
    return spared;
}

// True when a record names the file at path.
bool IsSpared(const fs::path& path) {
    char resolved[PATH_MAX];
    // A path that cannot be resolved is counted as spared, so the sweep never deletes it.
    if (::realpath(path.c_str(), resolved) == nullptr) return true;   // cannot tell: kept
    for (const std::vector<std::string>& list : sparedFiles())
        if (std::find(list.begin(), list.end(), resolved) != list.end()) return true;
    return false;
}

}  // namespace

void SpareFromSweeps(SparedFiles owner, std::vector<std::string> realLocations) {
    // Replaces the owner's whole list; an empty vector clears it.
    sparedFiles()[static_cast<size_t>(owner)] = std::move(realLocations);
}

void RemoveStaleTemporaries(const std::string& target, std::string_view infix) {
    const std::string prefix = fs::path(target).filename().string() + std::string(infix);
    const fs::path directory = DirectoryOf(target);
    // Example: at time 1000 the limit is 940, and only files whose mtime is below 940 are removed.
    const std::time_t limit = std::time(nullptr) - STALE_TEMPORARY_SECONDS;
    std::error_code ec;
    // A directory that cannot be read, or an iteration error, ends the sweep without reporting
    // anything.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryOf(name, prefix)) continue;
        struct stat st {};
        // lstat does not follow links, so a link with a temporary's name is skipped rather than
        // followed.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_mtime < limit && !IsSpared(it->path())) ::unlink(it->path().c_str());
    }
}

FileReplacement::FileReplacement(const std::string& target) : target_(target) {
    RemoveStaleTemporaries(target_);
    // mkostemp fills in the six trailing X's in place, so afterwards temporary_ names the created
    // file.
    temporary_ = target_ + std::string(TEMPORARY_INFIX) + std::string(RANDOM_SUFFIX_LENGTH, 'X');
    fd_ = UniqueFd(::mkostemp(temporary_.data(), O_CLOEXEC));
    if (!fd_.valid()) {
        Fail(errno);
        // The name is cleared so that the destructor unlinks nothing.
        temporary_.clear();
    }
}

FileReplacement::~FileReplacement() {
    fd_.reset();
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool FileReplacement::Fail(int error) {
    // Only the first error is kept, and an errno of zero becomes EIO so that a failure never reads
    // as success.
    if (error_ == 0) error_ = error != 0 ? error : EIO;
    return false;
}

bool FileReplacement::Write(std::string_view bytes) {
    while (error_ == 0 && fd_.valid() && !bytes.empty()) {
        const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write is recorded as ENOSPC so that the loop cannot spin.
        if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
        else bytes.remove_prefix(size_t(n));
    }
    return fd_.valid() && error_ == 0;
}

bool FileReplacement::Complete(fs::perms permissions) {
    // A repeat call, such as Commit after an explicit Complete, returns the earlier outcome
    // without touching the closed descriptor.
    if (completed_) return error_ == 0;
    if (!fd_.valid() || error_ != 0) return Fail(EBADF);
    // The mask keeps only the mode bits, and the mode is set before fsync so that it is made
    // durable together with the content.
    if (::fchmod(fd_.get(), static_cast<mode_t>(permissions) & 07777) != 0 || ::fsync(fd_.get()) != 0)
        return Fail(errno);
    if (!fd_.reset()) return Fail(errno);
    completed_ = true;
    return true;
}

bool FileReplacement::Commit(fs::perms permissions) {
    if (!Complete(permissions)) return false;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(errno);
    // The temporary is now the target, so the destructor must not unlink it.
    temporary_.clear();
    SyncDirectory(DirectoryOf(target_));
    return true;
}

bool WritableTarget(const std::string& target, fs::perms fallback, fs::perms& perms) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    // symlink_status does not follow a planted link, so the link's destination lends no
    // permissions.
    if (!fs::exists(status) || fs::is_symlink(status)) {
        perms = fallback;
        return true;
    }
    perms = status.permissions();
    return (perms & fs::perms::owner_write) != fs::perms::none;
}

fs::perms NewFilePermissions() {
    // The mask can only be read by setting it, so it is restored at once; for example, a mask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<fs::perms>(0666 & ~mask);
}

bool ReplaceFileLines(const std::string& target, const std::vector<std::string>& lines) {
    std::error_code ec;
    fs::perms perms{};
    if (!fs::exists(target, ec) || !WritableTarget(target, NewFilePermissions(), perms)) return false;
    std::string text;
    for (const std::string& line : lines) (text += line) += '\n';
    FileReplacement file(target);
    // Write's result can be ignored because Commit fails on the recorded error.
    file.Write(text);
    return file.Commit(perms);
}

int WriteWholeFile(const std::string& target, std::string_view bytes) {
    fs::perms perms{};
    if (!WritableTarget(target, NewFilePermissions(), perms)) return EACCES;
    FileReplacement file(target);
    file.Write(bytes);
    return file.Commit(perms) ? 0 : file.Error();
}

}  // namespace korvane
