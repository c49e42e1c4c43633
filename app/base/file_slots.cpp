#include "app/base/file_slots.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "app/base/messages.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

struct SlotFile {
    std::fstream stream;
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

std::string makeScratchName() {
    std::string pattern = (fs::temp_directory_path() / "korvane-scratch-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) return {};
    close(fd);
    return pattern;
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
        file->name = makeScratchName();
        file->scratch = true;
        if (file->name.empty()) return 0;
    } else {
        file->name = trimRight(name);
        if (file->name.empty()) return 0;
        for (int s = LOWEST_FILE_SLOT; s <= HIGHEST_FILE_SLOT; ++s)
            if (slots()[s] && !slots()[s]->scratch && sameFile(slots()[s]->name, file->name))
                CloseSlot(s);
        std::error_code ec;
        bool exists = fs::exists(file->name, ec);
        if (word == "OLD" && !exists) return 0;
        if (word == "NEW" && exists) return 0;
        if (exists && fs::is_directory(file->name, ec)) return 0;
        if (!exists) {
            std::ofstream create(file->name);
            if (!create) return 0;
        }
    }
    file->stream.open(file->name, std::ios::in | std::ios::out | std::ios::binary);
    if (!file->stream.is_open())   // a file we may not write is still opened for reading
        file->stream.open(file->name, std::ios::in | std::ios::binary);
    if (!file->stream.is_open()) return 0;
    slots()[slot] = std::move(file);
    return 1;
}

bool IsSlotOpen(int slot) { return slotFile(slot) != nullptr; }

void CloseSlot(int slot) {
    SlotFile* f = slotFile(slot);
    if (!f) return;
    f->stream.flush();
    f->stream.close();
    std::error_code ec;
    if (f->scratch)
        fs::remove(f->name, ec);
    else if (f->written)
        fs::resize_file(f->name, static_cast<std::uintmax_t>(f->writeEnd), ec);
    slots()[slot].reset();
}

const std::string& SlotFileName(int slot) {
    static const std::string none;
    SlotFile* f = slotFile(slot);
    return f ? f->name : none;
}

bool ReadSlotLine(int slot, std::string& line) {
    SlotFile* f = slotFile(slot);
    if (!f) return false;
    if (f->lastWasWrite) {
        f->stream.flush();
        f->stream.seekg(f->stream.tellp());
        f->lastWasWrite = false;
    }
    if (!std::getline(f->stream, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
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
