#include "app/base/messages.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <utility>

#include "kit/atomic_file.hpp"
#include "app/base/number_text.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "kit/unique_fd.hpp"
#include "kit/kit.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

constexpr size_t COPY_BUFFER_SIZE = 65536;

std::string trimRight(std::string_view s) { return std::string(TrimRight(s)); }

// The last lines of the log with their numbers (logLineCount after each).
std::deque<std::pair<int, std::string>>& keptLogLines() {
    static std::deque<std::pair<int, std::string>> lines;
    return lines;
}

}  // namespace

void WriteLogLine(std::string_view text) {
    ShellState& s = shellState();
    ++s.logLineCount;
    std::deque<std::pair<int, std::string>>& kept = keptLogLines();
    if (!kept.empty() && kept.back().first >= s.logLineCount) kept.clear();   // the count started again
    if (kept.size() == LOG_LINES_KEPT) kept.pop_front();
    kept.emplace_back(s.logLineCount, trimRight(text));
    if (!kit::IsInstalled()) return;
    if (s.logWindow >= 0) {
        kit::backend().AppendTextLine(s.logWindow, trimRight(text));
        if (s.logWindowHidden != 0) kit::backend().SetWindowShown(s.logWindow, true);
        s.logWindowHidden = 0;
    }
    kit::backend().SelectWindow(s.mainWindow);
}

bool LoggedSince(int since, std::string_view text) {
    const std::string wanted = trimRight(text);
    for (const auto& [number, line] : keptLogLines())
        if (number > since && line == wanted) return true;
    return false;
}

void LogWriteError(std::string_view file, int error) {
    WriteLogLine("Error writing " + trimRight(file) + ": " + std::strerror(error));
}

void ShowMessage(std::string_view title, std::string_view text) {
    if (kit::IsInstalled()) kit::backend().MessageBox(kit::BoxKind::Ok, title, text);
}

int AskYesNo(std::string_view title, std::string_view question) {
    if (!kit::IsInstalled()) return 0;
    return kit::backend().MessageBox(kit::BoxKind::YesNo, title, question) == 1 ? 1 : 0;
}

int AskYesNoDefaultNo(std::string_view title, std::string_view question) {
    if (!kit::IsInstalled()) return 0;
    return kit::backend().MessageBox(kit::BoxKind::YesNoDefaultNo, title, question) == 1 ? 1 : 0;
}

void ShowStatusBarTitle(std::string_view title) {
    const std::string shown = trimRight(title).empty() ? "UNTITLED" : trimRight(title);
    SetStatusBarText(STATUS_PART_TITLE, shown.substr(0, STATUS_TITLE_LENGTH));
}

void SetStatusBarText(int part, std::string_view text) {
    if (!kit::IsInstalled()) return;
    kit::backend().SelectWindow(shellState().mainWindow);
    kit::backend().SetStatusBarText(part, trimRight(text));
}

std::string FormatDateTime(int length) {
    std::string text(length > 0 ? length : 0, ' ');
    if (length < 10) return text;
    kit::DateTime now = kit::Now();
    std::string date = FormatInteger(now.year, 4, 1) + "-" + FormatInteger(now.month, 2, 2) + "-" +
                       FormatInteger(now.day, 2, 2);
    if (length >= 18)
        date += "   " + FormatInteger(now.hour, 2, 2) + ":" + FormatInteger(now.minute, 2, 2);
    text.replace(0, date.size(), date);
    return text;
}

namespace {

// Where a copy reads its source: following a link at its name, or only a
// regular file at the name itself.
enum class CopySource { FollowingLinks, AtName };
// What a copy's target is: any file (an existing one that its owner may not
// write is refused), or the working copy, the program's own file.
enum class CopyTarget { AnyFile, WorkingCopy };

// Copies through a unique temporary file beside the target, renamed over it,
// so a failed or killed copy leaves an existing target whole; a source of
// more than WHOLE_FILE_LIMIT bytes is not copied ("Error reading <source>:
// more than 16777216 bytes"); an existing
// target keeps its permissions, a new one takes the source's (a working copy
// gains owner read and write). A project file or working copy is not written
// while another program holds its project. A target that cannot be written
// logs "Error writing <target>: <reason>". A blank source or target names
// no file: 0, and nothing is read or written. copied, when given, receives
// the text put in place.
int copyFile(std::string_view source, std::string_view target, CopySource from, CopyTarget kind,
             std::string* copied = nullptr) {
    const std::string in = trimRight(source), to = trimRight(target);
    if (in.empty() || to.empty()) return 0;
    const ProjectWriteGuard guard(to);
    if (guard.Refused()) return 0;
    std::string reason;
    UniqueFd fd = from == CopySource::AtName ? OpenRegularFileAtName(in, reason) : OpenRegularFile(in);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        if (from == CopySource::AtName) WriteLogLine("Error reading " + in + ": " + reason);
        return 0;
    }
    // No copy of a project or batch file takes more than a whole-file read
    // may: a huge (perhaps sparse) file would fill the disk.
    if (size_t(st.st_size) > WHOLE_FILE_LIMIT) {
        WriteLogLine("Error reading " + in + ": " + TooLargeToRead());
        return 0;
    }
    fs::perms perms{};
    const bool writable = WritableTarget(to, static_cast<fs::perms>(st.st_mode & 07777), perms);
    if (kind == CopyTarget::WorkingCopy) {
        perms |= fs::perms::owner_read | fs::perms::owner_write;
    } else if (!writable) {
        LogWriteError(to, EACCES);
        return 0;
    }
    FileReplacement copy(to);
    std::array<char, COPY_BUFFER_SIZE> buffer;
    std::string text;
    for (size_t length = 0;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (from == CopySource::AtName) WriteLogLine("Error reading " + in + ": " + std::strerror(errno));
            return 0;
        }
        if (n == 0) break;
        if ((length += size_t(n)) > WHOLE_FILE_LIMIT) {   // grown since it was looked at
            WriteLogLine("Error reading " + in + ": " + TooLargeToRead());
            return 0;
        }
        if (!copy.Write(std::string_view(buffer.data(), size_t(n)))) break;
        if (copied) text.append(buffer.data(), size_t(n));
    }
    if (copy.Commit(perms)) {
        if (copied) *copied = std::move(text);
        return 1;
    }
    LogWriteError(to, copy.Error());
    return 0;
}

}  // namespace

int CopyFileChecked(std::string_view source, std::string_view target) {
    return copyFile(source, target, CopySource::FollowingLinks, CopyTarget::AnyFile);
}

int CopyFileAtNameChecked(std::string_view source, std::string_view target, std::string* copied) {
    return copyFile(source, target, CopySource::AtName, CopyTarget::AnyFile, copied);
}

int MakeWorkingCopy(std::string_view project, std::string_view workingCopy, std::string* copied) {
    return copyFile(project, workingCopy, CopySource::FollowingLinks, CopyTarget::WorkingCopy, copied);
}

int DeleteFileChecked(std::string_view name) {
    return kit::DeleteFile(trimRight(name)) ? 1 : 0;
}

}  // namespace korvane
