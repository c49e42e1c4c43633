#include "app/base/output_write.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_names.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/project_names.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "kit/atomic_file.hpp"

namespace korvane {
namespace {

// The default name of the output of key for projectFile, in its folder.
std::string DefaultName(std::string_view key, const std::string& projectFile) {
    return GetDirectoryPart(projectFile) + DerivedFileName(GetProjectStem(projectFile), DefaultOutputExtension(key));
}

// Which of the open project's own files a command's output at target would
// replace ("" when none): its project file, its working copy, and, but for
// Backup, its backup; with a batch file open, a project it lists.
std::string OwnFileAt(CommandOutput output, const std::string& target) {
    const ProjectFiles& files = projectFiles();
    if (TrimmedLength(files.projectPath) == 0) return {};
    const std::string workingCopy =
        TrimmedLength(files.workingCopyFile) > 0 ? InOpenProjectFolder(files.workingCopyFile) : std::string();
    if (WriteReplaces(target, files.projectPath)) return "which is the project file";
    if (WriteReplaces(target, workingCopy)) return "which is the project's working copy";
    if (output != CommandOutput::Backup &&
        WriteReplaces(target, InOpenProjectFolder(OpenProjectOutputName(CommandOutput::Backup))))
        return "which is the project's backup";
    if (files.projectKind != 0)
        for (const std::string& batchFile : {std::string(TrimRight(files.projectPath)), workingCopy})
            if (const std::string entry = BatchEntryAt(batchFile, target); !entry.empty())
                return "which is " + entry + ", a project the batch file lists";
    return {};
}

// "CIF file" -> "CIF file", "table" -> "Table": the kind at the start of a line.
std::string Capitalised(std::string_view kind) {
    std::string text(kind);
    if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// The file at a target before a new version replaces it, kept aside under
// a name of its own beside it (a hard link: nothing is copied, a link at
// the target is kept as a link) until the caller knows whether the new
// version stays; it goes when the keeper does. Where the folder takes no
// hard link, a regular file is kept as a copy of its bytes within the
// whole-file bound, and a symbolic link as the text it holds (nothing it
// leads to is read): each writer replaces a link at its name, so the link
// is what comes back.
class PreviousFile {
public:
    explicit PreviousFile(const std::string& target) : target_(target) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) {
            kept_ = errno == ENOENT;   // nothing stood there: putting back is removing
            error_ = errno;
            return;
        }
        for (int n = 0; n < 100 && !kept_; ++n) {
            const std::string aside = AsideName(n);
            if (::link(target.c_str(), aside.c_str()) == 0) {
                aside_ = aside;
                kept_ = true;
            } else if (errno != EEXIST) {
                error_ = errno;
                break;
            }
        }
        if (kept_) return;
        if (S_ISLNK(st.st_mode)) {
            std::string text(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
            const ssize_t length = ::readlink(target.c_str(), text.data(), text.size());
            if (length < 0 || size_t(length) >= text.size()) return;   // changed meanwhile: error_ stays
            text.resize(size_t(length));
            linkText_ = std::move(text);
            kept_ = true;
            return;
        }
        if (!S_ISREG(st.st_mode)) return;
        std::string bytes;
        if (ReadRegularFileWithin(target, WHOLE_FILE_LIMIT, bytes) != FileRead::Whole) return;
        bytes_ = std::move(bytes);
        kept_ = true;
    }
    ~PreviousFile() {
        if (!aside_.empty()) ::unlink(aside_.c_str());
    }
    PreviousFile(const PreviousFile&) = delete;
    PreviousFile& operator=(const PreviousFile&) = delete;

    bool Kept() const { return kept_; }
    int Error() const { return error_; }
    // The previous file back at the target (none: the target removed); false
    // when that failed.
    bool PutBack() {
        if (!kept_) return false;
        if (bytes_) return WriteWholeFile(target_, *bytes_) == 0;
        if (linkText_) return PutLinkBack();
        if (aside_.empty()) return ::unlink(target_.c_str()) == 0 || errno == ENOENT;
        if (::rename(aside_.c_str(), target_.c_str()) != 0) return false;
        aside_.clear();
        return true;
    }

private:
    std::string AsideName(int n) const {
        return target_ + ".korvane-old-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    }
    // The link made again beside the target and renamed over it.
    bool PutLinkBack() {
        for (int n = 0; n < 100; ++n) {
            const std::string aside = AsideName(n);
            if (::symlink(linkText_->c_str(), aside.c_str()) != 0) {
                if (errno == EEXIST) continue;
                return false;
            }
            if (::rename(aside.c_str(), target_.c_str()) == 0) return true;
            ::unlink(aside.c_str());
            return false;
        }
        return false;
    }

    std::string target_, aside_;
    std::optional<std::string> bytes_;
    std::optional<std::string> linkText_;   // a symbolic link kept as its text
    bool kept_ = false;
    int error_ = 0;
};

}  // namespace

std::function<void(const std::string& target)>& outputPlacingHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

bool OutputWriteCheck::Hold(const std::string& target, Moment moment) {
    hold_ = std::make_unique<ProjectHold>(target, moment == Moment::Write ? ProjectHold::Kind::Output
                                                                          : ProjectHold::Kind::Write);
    if (hold_->Why() == ProjectHold::Refusal::HeldElsewhere)
        fault_ = "which another program holds";
    else if (hold_->Refused())
        fault_ = "whose lock file " + ProjectLockName(target) + " cannot be used";
    return fault_.empty();
}

OutputWriteCheck::OutputWriteCheck(std::string_view key, std::string_view target, std::string_view projectFile,
                                   Moment moment) {
    const std::string name(TrimRight(target)), project(TrimRight(projectFile));
    if (!Hold(name, moment)) return;
    if (project.empty() || NamedLocation(name) != NamedLocation(DefaultName(key, project)))
        fault_ = OutputReplaceFault(key, name);
}

OutputWriteCheck::OutputWriteCheck(CommandOutput output, std::string_view target) {
    const std::string name(TrimRight(target));
    if (Hold(name, Moment::Write)) fault_ = OwnFileAt(output, name);
    if (!fault_.empty()) return;
    output_ = output;
    target_ = name;
}

OutputWriteCheck::~OutputWriteCheck() {
    if (!output_ || !wrote_) return;
    WriteLogLine(Capitalised(KindOfCommandOutput(*output_)) + " written: " + target_);
}

OutputWriteCheck::OutputWriteCheck(OutputWriteCheck&& other) noexcept
    : hold_(std::move(other.hold_)),
      fault_(std::move(other.fault_)),
      output_(std::exchange(other.output_, std::nullopt)),
      target_(std::move(other.target_)),
      wrote_(std::exchange(other.wrote_, false)) {}

std::string RefusedOutputText(std::string_view key, std::string_view target, std::string_view projectFile,
                              const OutputWriteCheck& check, std::string_view outcome) {
    return "The run of " + std::string(TrimRight(projectFile)) + " would write its " +
           std::string(KindOfOutput(key)) + " to " + std::string(TrimRight(target)) + ", " + check.Fault() + "; " +
           std::string(outcome);
}

std::optional<OutputWriteCheck> CheckCommandOutput(CommandOutput output, std::string_view target) {
    OutputWriteCheck check(output, target);
    if (!check.Refused()) return check;
    const std::string text = "The " + std::string(KindOfCommandOutput(output)) + " of " +
                             std::string(TrimRight(projectFiles().projectPath)) + " would be written to " +
                             std::string(TrimRight(target)) + ", " + check.Fault() + "; it is not written";
    ShowMessage("Error", text);
    WriteLogLine(text);
    return std::nullopt;
}

CommandOutputFile::CommandOutputFile(CommandOutput output, std::string_view target)
    : output_(output), target_(TrimRight(target)), check_(CheckCommandOutput(output, target)) {}

CommandOutputFile::~CommandOutputFile() { Drop(); }

bool CommandOutputFile::Open() {
    if (!check_ || slot_ > 0) return false;
    if (OpenFileOnFreeUnit(slot_, target_, "unknown") != 1) {
        slot_ = 0;
        return false;
    }
    // Cut through the open file, so that a version left empty replaces the
    // previous file too.
    if (TruncateSlot(slot_, 0)) return true;
    AbandonSlot(std::exchange(slot_, 0));
    return false;
}

bool CommandOutputFile::Finish() {
    if (slot_ <= 0) return false;
    if (FinishSlotWrites(slot_)) return true;
    AbandonSlot(std::exchange(slot_, 0));   // the log says why
    return false;
}

bool CommandOutputFile::PutInPlace() {
    if (slot_ <= 0) return false;
    if (outputPlacingHook()) outputPlacingHook()(target_);
    if (!CloseSlot(std::exchange(slot_, 0))) return false;   // not written whole: the log says why
    if (check_) check_->Wrote();
    return true;
}

bool CommandOutputFile::PutInPlaceWith(CommandOutputFile& second) {
    if (slot_ <= 0 || second.slot_ <= 0) return false;
    PreviousFile previous(target_);
    if (!previous.Kept()) {
        LogWriteError(target_, previous.Error());   // its previous file could not be kept aside
        Drop();
        second.Drop();
        return false;
    }
    if (!PutInPlace()) {
        second.Drop();
        return false;
    }
    if (second.PutInPlace()) return true;
    if (!previous.PutBack()) {
        WriteLogLine("Error putting back the previous " + std::string(KindOfCommandOutput(output_)) + " " + target_ +
                     ": it holds the new one, without a new " + std::string(KindOfCommandOutput(second.output_)));
        return false;
    }
    if (check_) check_->Wrote(false);
    WriteLogLine(Capitalised(KindOfCommandOutput(output_)) + " not written: " + target_ + " is left as it was");
    return false;
}

void CommandOutputFile::Drop() {
    if (slot_ <= 0) return;
    AbandonSlot(std::exchange(slot_, 0));
    WriteLogLine(Capitalised(KindOfCommandOutput(output_)) + " not written: " + target_ + " is left as it was");
}

std::string BatchEntryAt(std::string_view batchFile, std::string_view target) {
    const std::string batch(TrimRight(batchFile));
    if (batch.empty() || TrimmedLength(target) == 0) return {};
    std::string bytes;
    // A batch file larger than a whole-file read is judged by what was read.
    if (ReadRegularFileWithin(batch, WHOLE_FILE_LIMIT, bytes) == FileRead::Unreadable) return {};
    const std::string folder = GetDirectoryPart(batch);
    std::string found;
    ForEachTextLine(bytes, [&](std::string_view line) {
        std::string name(TrimRight(line.substr(0, FILE_NAME_LENGTH)));
        if (name.empty()) return true;
        std::vector<std::string> names = {name};
        std::string withExtension = name, extension = "rec";
        GetOrAddExtension(withExtension, extension);
        if (withExtension != name) names.push_back(withExtension);
        for (const std::string& entry : names) {
            std::string path = entry;
            PrefixDirectory(path, folder);
            if (WriteReplaces(target, path)) {
                found = entry;
                return false;
            }
        }
        return true;
    });
    return found;
}

}  // namespace korvane
