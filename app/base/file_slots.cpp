#include "app/base/file_slots.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "app/base/messages.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/text_routines.hpp"
#include "app/base/unique_fd.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

struct SlotFile {
    std::fstream stream;
    UniqueFd fd;   // the file itself, whatever happens to its name meanwhile
    std::string name;
    bool scratch = false;
    bool lastWasWrite = false;
    bool written = false;
    std::streamoff writeEnd = 0;
};

std::array<std::unique_ptr<SlotFile>, HIGHEST_FILE_SLOT + 1>& slots() {
    static std::array<std::unique_ptr<SlotFile>, HIGHEST_FILE_SLOT + 1> table;
    return table;
}

SlotFile* slotFile(int slot) {
    if (slot < 0 || slot > HIGHEST_FILE_SLOT) return nullptr;
    return slots()[slot].get();
}

std::string trimRight(std::string_view s) { return std::string(TrimRight(s)); }

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

// Opens the file of a status word. UNKNOWN and NEW create the file and never
// follow a link planted at its name; OLD takes the file a link points to. A
// file that may not be written is opened for reading. Only a regular file is
// taken: a folder, device or FIFO is refused, and opening one never waits.
UniqueFd openByStatus(const std::string& name, const std::string& word) {
    int create = 0;
    if (word == "UNKNOWN") create = O_CREAT | O_NOFOLLOW;
    else if (word == "NEW") create = O_CREAT | O_EXCL;
    UniqueFd fd(::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | create, 0666));
    if (!fd.valid() && (errno == EACCES || errno == EROFS || errno == EISDIR))
        fd = UniqueFd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (create & O_NOFOLLOW)));
    return KeepIfRegular(std::move(fd));
}

// True when the stream opened by name reached the file of fd: the name has
// not been replaced by another file or (for a created file) by a link.
bool nameStillNamesFile(const std::string& name, int fd, bool followLink) {
    struct stat byName {}, byFd {};
    const int named = followLink ? ::stat(name.c_str(), &byName) : ::lstat(name.c_str(), &byName);
    return named == 0 && ::fstat(fd, &byFd) == 0 && byName.st_dev == byFd.st_dev &&
           byName.st_ino == byFd.st_ino;
}

}  // namespace

int OpenFileOnFreeUnit(int& slot, std::string_view name, std::string_view status) {
    std::string word(status.substr(0, 10));   // the status is a 10-character field
    UpperCaseText(word);
    word = trimRight(word);
    if (word != "UNKNOWN" && word != "OLD" && word != "NEW" && word != "SCRATCH") {
        ShowMessage("Error", "Unknown file status");
        return 0;
    }
    int free = 0;
    for (int s = HIGHEST_FILE_SLOT; s >= LOWEST_FILE_SLOT; --s)
        if (!slots()[s]) { free = s; break; }
    if (free == 0) {
        ShowMessage("Error", "No available unit number");
        return 0;
    }
    slot = free;

    auto file = std::make_unique<SlotFile>();
    if (word == "SCRATCH") {
        file->name = (fs::temp_directory_path() / "korvane-scratch-XXXXXX").string();
        file->fd = UniqueFd(::mkostemp(file->name.data(), O_CLOEXEC));
        file->scratch = true;
        if (!file->fd.valid()) return 0;
    } else {
        file->name = trimRight(name);
        if (file->name.empty()) return 0;
        for (int s = LOWEST_FILE_SLOT; s <= HIGHEST_FILE_SLOT; ++s)
            if (slots()[s] && !slots()[s]->scratch && sameFile(slots()[s]->name, file->name))
                CloseSlot(s);
        file->fd = openByStatus(file->name, word);
        if (!file->fd.valid()) return 0;
    }
    const bool writable = (::fcntl(file->fd.get(), F_GETFL) & O_ACCMODE) == O_RDWR;
    file->stream.open(file->name, writable ? std::ios::in | std::ios::out | std::ios::binary
                                           : std::ios::in | std::ios::binary);
    if (!file->stream.is_open() || !nameStillNamesFile(file->name, file->fd.get(), word == "OLD")) {
        if (file->scratch) ::unlink(file->name.c_str());
        return 0;
    }
    slots()[slot] = std::move(file);
    return 1;
}

bool IsSlotOpen(int slot) { return slotFile(slot) != nullptr; }

void CloseSlot(int slot) {
    SlotFile* f = slotFile(slot);
    if (!f) return;
    f->stream.flush();
    f->stream.close();
    if (f->scratch)
        ::unlink(f->name.c_str());
    else if (f->written && ::ftruncate(f->fd.get(), static_cast<off_t>(f->writeEnd)) != 0)
        f->written = false;   // the file keeps its old tail, as before the cut
    slots()[slot].reset();
}

const std::string& SlotFileName(int slot) {
    static const std::string none;
    SlotFile* f = slotFile(slot);
    return f ? f->name : none;
}

LinePart ReadSlotLinePart(int slot, std::string& line, size_t maxLength) {
    line.clear();
    SlotFile* f = slotFile(slot);
    if (!f) return LinePart::None;
    if (f->lastWasWrite) {
        f->stream.flush();
        f->stream.seekg(f->stream.tellp());
        f->lastWasWrite = false;
    }
    std::streambuf* buffer = f->stream.rdbuf();
    bool any = false;
    for (int c = buffer->sgetc(); c != std::char_traits<char>::eof(); c = buffer->sgetc()) {
        any = true;
        if (c == '\n') {
            buffer->sbumpc();
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return LinePart::Whole;
        }
        if (line.size() >= maxLength) return LinePart::Cut;
        line.push_back(static_cast<char>(c));
        buffer->sbumpc();
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any ? LinePart::Whole : LinePart::None;
}

bool ReadSlotLine(int slot, std::string& line) {
    const LinePart part = ReadSlotLinePart(slot, line, MAX_SLOT_LINE_LENGTH);
    if (part == LinePart::Cut) {   // the rest of the line is passed over
        std::string rest;
        while (ReadSlotLinePart(slot, rest, MAX_SLOT_LINE_LENGTH) == LinePart::Cut) {}
    }
    return part != LinePart::None;
}

void WriteSlotLine(int slot, std::string_view line) {
    SlotFile* f = slotFile(slot);
    if (!f) return;
    if (!f->lastWasWrite) {
        f->stream.clear();
        std::streamoff at = f->stream.tellg();
        f->stream.seekp(at < 0 ? 0 : at);
        f->lastWasWrite = true;
    }
    f->stream.write(line.data(), static_cast<std::streamsize>(line.size()));
    f->stream.put('\n');
    if (!f->stream) return;   // a file opened for reading only takes no lines
    f->written = true;
    f->writeEnd = f->stream.tellp();
}

bool TruncateSlot(int slot, std::streamoff length) {
    SlotFile* f = slotFile(slot);
    if (!f || length < 0) return false;
    f->stream.flush();
    return ::ftruncate(f->fd.get(), static_cast<off_t>(length)) == 0;
}

void RewindSlot(int slot) {
    SlotFile* f = slotFile(slot);
    if (!f) return;
    f->stream.flush();
    f->stream.clear();
    f->stream.seekg(0);
    f->stream.seekp(0);
    f->lastWasWrite = false;
}

std::fstream& SlotStream(int slot) {
    static std::fstream closed;
    SlotFile* f = slotFile(slot);
    return f ? f->stream : closed;
}

}  // namespace korvane
