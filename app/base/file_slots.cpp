#include "app/base/file_slots.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <ext/stdio_filebuf.h>
#include <memory>

#include "app/base/messages.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/text_routines.hpp"
#include "kit/atomic_file.hpp"
#include "kit/unique_fd.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view UNIQUE_SUFFIX = "XXXXXX";   // the six characters of mkostemp

// A file buffer on a descriptor of the file itself (never reopened by name),
// keeping the errno of its first failed write, so that a full disk is
// reported when the file is closed instead of being passed over. It owns the
// descriptor it is given and closes it with the buffer.
class CheckedFileBuffer : public __gnu_cxx::stdio_filebuf<char> {
public:
    CheckedFileBuffer(int fd, std::ios::openmode mode) : stdio_filebuf(fd, mode) {}
    int Error() const { return error_; }
    void Fail(int error) {
        if (error_ == 0) error_ = error != 0 ? error : EIO;
    }

protected:
    int_type overflow(int_type c) override {
        errno = 0;
        const int_type result = stdio_filebuf::overflow(c);
        if (traits_type::eq_int_type(result, traits_type::eof())) Fail(errno);
        return result;
    }
    std::streamsize xsputn(const char_type* s, std::streamsize n) override {
        errno = 0;
        const std::streamsize written = stdio_filebuf::xsputn(s, n);
        if (written < n) Fail(errno);
        return written;
    }
    int sync() override {
        errno = 0;
        const int result = stdio_filebuf::sync();
        if (result != 0) Fail(errno);
        return result;
    }

private:
    int error_ = 0;
};

struct SlotFile {
    std::unique_ptr<CheckedFileBuffer> buffer;   // on a duplicate of the file's descriptor
    std::iostream stream{nullptr};
    UniqueFd fd;   // the file itself, whatever happens to its name meanwhile
    // UNKNOWN: the new version of the file, renamed over name when closed.
    std::unique_ptr<FileReplacement> replacement;
    fs::perms permissions{};   // of the new version
    bool targetExisted = false;
    std::string name;
    bool scratch = false;
    bool lastWasWrite = false;
    bool written = false;
    bool touched = false;      // written or cut
    std::streamoff writeEnd = 0;
    bool ended = false;        // written out (FinishSlotWrites or closing)
    int endError = 0;

    int descriptor() const { return replacement ? replacement->Descriptor() : fd.get(); }
    // An UNKNOWN file replaces its name when it was written or cut, or is new.
    bool replaces() const { return replacement && (touched || !targetExisted); }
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

// Opens an existing file (OLD, following a link) or creates a new one (NEW,
// never through a link). A file that may not be written is opened for
// reading. Only a regular file is taken: a folder, device or FIFO is
// refused, and opening one never waits.
UniqueFd openByStatus(const std::string& name, const std::string& word) {
    const int create = word == "NEW" ? O_CREAT | O_EXCL : 0;
    UniqueFd fd(::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | create, 0666));
    if (!fd.valid() && (errno == EACCES || errno == EROFS || errno == EISDIR))
        fd = UniqueFd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    return KeepIfRegular(std::move(fd));
}

// Prepares the new version of an UNKNOWN file: a temporary beside name. A
// link at name is replaced when the file is closed; a regular file there
// keeps its permissions and must be writable; anything else (a folder, a
// FIFO, a device) is no file to write.
bool openReplacement(SlotFile& file) {
    struct stat st {};
    if (::lstat(file.name.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) return false;
        file.targetExisted = true;
    }
    if (!WritableTarget(file.name, NewFilePermissions(), file.permissions)) return false;
    file.replacement = std::make_unique<FileReplacement>(file.name);
    return file.replacement->IsOpen();
}

// Opens the stream of a file whose descriptor is open, on a duplicate of that
// descriptor: it reads and writes the file that was checked, whatever has
// happened to its name meanwhile.
bool openStream(SlotFile& file) {
    const int fd = file.descriptor();
    const bool writable = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
    UniqueFd duplicate(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!duplicate.valid()) return false;
    const std::ios::openmode mode = writable ? std::ios::in | std::ios::out | std::ios::binary
                                             : std::ios::in | std::ios::binary;
    file.buffer = std::make_unique<CheckedFileBuffer>(duplicate.get(), mode);
    if (!file.buffer->is_open()) return false;   // the duplicate is still ours to close
    duplicate.release();
    file.stream.rdbuf(file.buffer.get());
    return true;
}

// The highest free slot, or 0 after the box.
int freeSlot() {
    for (int s = HIGHEST_FILE_SLOT; s >= LOWEST_FILE_SLOT; --s)
        if (!slots()[s]) return s;
    ShowMessage("Error", "No available unit number");
    return 0;
}

// Writes the file of a slot out: the buffer flushed and closed, a written
// file cut after its last line, a new version complete. 0, or the errno of
// the first failure, logged once (a replaced file keeps its previous version).
int endWrites(SlotFile& f) {
    if (f.ended) return f.endError;
    f.ended = true;
    errno = 0;
    if (!f.buffer->close() && f.buffer->Error() == 0) f.buffer->Fail(errno);
    if (f.scratch) return 0;
    int error = f.buffer->Error();
    if (error == 0 && f.written && ::ftruncate(f.descriptor(), static_cast<off_t>(f.writeEnd)) != 0)
        error = errno;
    if (error == 0 && f.replaces() && !f.replacement->Complete(f.permissions)) error = f.replacement->Error();
    if (error != 0) LogWriteError(f.name, error);
    return f.endError = error;
}

// Ends the file of a slot; false when it could not be written whole.
bool finishFile(SlotFile& f) {
    if (endWrites(f) != 0) return false;
    if (f.scratch) {
        ::unlink(f.name.c_str());
        return true;
    }
    if (!f.replaces() || f.replacement->Commit(f.permissions)) return true;
    LogWriteError(f.name, f.replacement->Error());
    return false;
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
    const int free = freeSlot();
    if (free == 0) return 0;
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
        if (word == "UNKNOWN") {
            if (!openReplacement(*file)) return 0;
        } else {
            file->fd = openByStatus(file->name, word);
            if (!file->fd.valid()) return 0;
        }
    }
    if (!openStream(*file)) {
        if (file->scratch) ::unlink(file->name.c_str());
        return 0;
    }
    slots()[slot] = std::move(file);
    return 1;
}

int OpenUniqueFileOnFreeUnit(int& slot, std::string_view prefix) {
    const int free = freeSlot();
    if (free == 0) return 0;
    auto file = std::make_unique<SlotFile>();
    file->name = trimRight(prefix) + std::string(UNIQUE_SUFFIX);
    file->fd = UniqueFd(::mkostemp(file->name.data(), O_CLOEXEC));
    if (!file->fd.valid()) return 0;
    ::fchmod(file->fd.get(), static_cast<mode_t>(NewFilePermissions()));   // as any file created
    if (!openStream(*file)) {
        ::unlink(file->name.c_str());
        return 0;
    }
    slot = free;
    slots()[slot] = std::move(file);
    return 1;
}

bool IsSlotOpen(int slot) { return slotFile(slot) != nullptr; }

bool CloseSlot(int slot) {
    SlotFile* f = slotFile(slot);
    if (!f) return true;
    const bool finished = finishFile(*f);
    slots()[slot].reset();
    return finished;
}

bool FinishSlotWrites(int slot) {
    SlotFile* f = slotFile(slot);
    return f && endWrites(*f) == 0;
}

void AbandonSlot(int slot) {
    SlotFile* f = slotFile(slot);
    if (!f) return;
    if (!f->replacement) {
        CloseSlot(slot);
        return;
    }
    if (!f->ended) f->buffer->close();
    slots()[slot].reset();   // the new version goes with its replacement
}

const std::string& SlotFileName(int slot) {
    static const std::string none;
    SlotFile* f = slotFile(slot);
    return f ? f->name : none;
}

LinePart ReadSlotLinePart(int slot, std::string& line, size_t maxLength, LineEnds ends) {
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
        if (c == END_OF_FILE_BYTE && ends == LineEnds::Text) break;
        any = true;
        if (c == '\n') {
            buffer->sbumpc();
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return LinePart::Whole;
        }
        if (c == '\r' && ends == LineEnds::Text) {
            buffer->sbumpc();
            if (buffer->sgetc() == '\n') buffer->sbumpc();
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
    if (!f->stream) {   // the line is lost: the file cannot be completed
        f->buffer->Fail(EBADF);
        return;
    }
    f->written = f->touched = true;
    f->writeEnd = f->stream.tellp();
}

bool TruncateSlot(int slot, std::streamoff length) {
    SlotFile* f = slotFile(slot);
    if (!f || length < 0) return false;
    f->stream.flush();
    if (::ftruncate(f->descriptor(), static_cast<off_t>(length)) != 0) return false;
    f->touched = true;
    if (f->writeEnd > length) f->writeEnd = length;
    return true;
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

std::iostream& SlotStream(int slot) {
    static std::iostream closed(nullptr);
    SlotFile* f = slotFile(slot);
    return f ? f->stream : closed;
}

}  // namespace korvane
