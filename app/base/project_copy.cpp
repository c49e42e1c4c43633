/*
 * Decides whether a file may be copied into a project, its working copy or its backup.
 * ProjectCopyFault reads the source according to the kind of text the copy takes, applies the
 * project test or BatchTextFault, and then bounds the size with a stat of the name. BatchTextFault
 * builds on HoldsNoText, which drops a byte-order mark and anything after an end-of-file byte
 * before looking for text.
 */
#include "app/base/project_copy.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "app/base/output_content.hpp"
#include "app/base/record_store.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {

bool HoldsNoText(std::string_view bytes) {
    bytes = TextBeforeEndOfFile(WithoutByteOrderMark(bytes));
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

std::string BatchTextFault(std::string_view bytes) {
    // A list without a line of text would leave the batch file with no entry.
    if (HoldsNoText(bytes)) return "is empty";
    // The list is the text before an end-of-file byte; nothing after it is read.
    const std::string_view list = TextBeforeEndOfFile(bytes);
    // Any byte below a space other than tab, CR and LF marks the list as no text; bytes at 0x80
    // and above pass through the unsigned cast, so UTF-8 names are kept.
    const bool text = std::none_of(list.begin(), list.end(), [](char c) {
        return static_cast<unsigned char>(c) < ' ' && c != '\t' && c != '\r' && c != '\n';
    });
    if (!text) return "holds no text";
    // A list in UTF-16 would be read as no name the list holds.
    if (std::string fault = UnreadEncodingFault(bytes); !fault.empty()) return fault;
    if (IsProgramOutputText(bytes)) return "holds one of the program's outputs";
    return {};
}

std::string ProjectCopyFault(std::string_view source, CopiedText text, CopiedFrom from) {
    const std::string name(TrimRight(source));
    const bool atName = from == CopiedFrom::AtName;
    std::string bytes;
    if (text == CopiedText::Project) {
        const FileRead read = atName ? ReadProjectTextAtName(name, bytes) : ReadProjectText(name, bytes);
        if (read == FileRead::TooLarge) return "holds no project (" + TooLongForAProject() + ")";
        if (read == FileRead::Whole && !IsProjectFileText(bytes)) return "holds no project";
    } else if (text == CopiedText::List) {
        std::string reason;
        const FileRead read = atName ? (ReadRegularFileAtName(name, bytes, reason) ? FileRead::Whole : FileRead::Unreadable)
                                     : ReadRegularFileWithin(name, WHOLE_FILE_LIMIT, bytes);
        if (read == FileRead::Whole)
            if (std::string fault = BatchTextFault(bytes); !fault.empty()) return fault;
    }
    struct stat st {};
    // lstat for AtName measures a link at the name itself rather than its target. The size check
    // runs for every kind of text, including Any, whose content is never read.
    const int looked = atName ? ::lstat(name.c_str(), &st) : ::stat(name.c_str(), &st);
    if (looked == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) > WHOLE_FILE_LIMIT) return "holds " + TooLargeToRead();
    return {};
}

}  // namespace korvane
