#include "app/base/project_copy.hpp"

#include <sys/stat.h>

#include "app/base/record_store.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {

std::string ProjectCopyFault(std::string_view source, CopiedText text, CopiedFrom from) {
    const std::string name(TrimRight(source));
    const bool atName = from == CopiedFrom::AtName;
    if (text == CopiedText::Project) {
        std::string bytes;
        const FileRead read = atName ? ReadProjectTextAtName(name, bytes) : ReadProjectText(name, bytes);
        if (read == FileRead::TooLarge) return "holds no project (" + TooLongForAProject() + ")";
        if (read == FileRead::Whole && !IsProjectFileText(bytes)) return "holds no project";
    }
    struct stat st {};
    const int looked = atName ? ::lstat(name.c_str(), &st) : ::stat(name.c_str(), &st);
    if (looked == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) > WHOLE_FILE_LIMIT) return "holds " + TooLargeToRead();
    return {};
}

}  // namespace korvane
