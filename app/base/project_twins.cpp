/*
 * Finds projects that share a stem in one folder. TwinProjectFile tries the stem alone and with
 * each case of ".rec". It skips the project's own name and any name that resolves to the same
 * file, and returns the first candidate that reads whole as project text. TwinProjectRefused turns
 * that twin into an error box. AreTwinProjects instead compares two given paths.
 */
#include "app/base/project_twins.hpp"

#include <sys/stat.h>

#include <array>

#include "app/base/messages.hpp"
#include "app/base/output_names.hpp"
#include "app/base/record_store.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

constexpr std::string_view PROJECT_EXTENSION = ".rec";

// The file name carries the project's stem in every way a twin may: alone,
// or followed by ".rec" in each of its eight cases.
std::array<std::string, 9> StemNames(const std::string& stem) {
    std::array<std::string, 9> names;
    names[0] = stem;
    for (int cases = 0; cases < 8; ++cases) {
        std::string extension(PROJECT_EXTENSION);
        for (int i = 0; i < 3; ++i)
            if (cases & (1 << i)) UpperCaseChar(extension[size_t(i) + 1]);
        names[size_t(cases) + 1] = stem + extension;
    }
    return names;
}

// True when both names lead to one existing file.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    // Both stats must succeed, so a missing name never matches; equal device and inode mean two
    // names of one file.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool HoldsAProject(const std::string& name) {
    std::string bytes;
    return ReadProjectText(name, bytes) == FileRead::Whole && IsProjectFileText(bytes);
}

}  // namespace

std::string TwinProjectFile(std::string_view project) {
    const std::string path(TrimRight(project));
    const std::string stem = GetProjectStem(path);
    if (stem.empty()) return {};
    const std::string folder = GetDirectoryPart(path);
    // The project's own file name as written, compared byte for byte with each candidate name so
    // that the project never counts as its own twin.
    const std::string own = path.substr(folder.size());
    for (const std::string& name : StemNames(stem)) {
        const std::string candidate = folder + name;
        if (name == own || SameFile(candidate, path)) continue;
        if (HoldsAProject(candidate)) return candidate;
    }
    return {};
}

bool AreTwinProjects(std::string_view a, std::string_view b) {
    const std::string first(TrimRight(a)), second(TrimRight(b));
    // Only whether each stat succeeds matters, so both paths must exist.
    struct stat st {};
    return GetProjectStem(first) == GetProjectStem(second) &&
           SameDirectory(GetDirectoryPart(first), GetDirectoryPart(second)) && ::stat(first.c_str(), &st) == 0 &&
           ::stat(second.c_str(), &st) == 0 && !SameFile(first, second);
}

bool TwinProjectRefused(std::string_view project, std::string_view outcome) {
    const std::string twin = TwinProjectFile(project);
    if (twin.empty()) return false;
    ShowMessage("Error", std::string(TrimRight(project)) + " and " + twin +
                             " have the same name less a final .rec, so they would share their working copy, "
                             "outputs and backup; " + std::string(outcome));
    return true;
}

}  // namespace korvane
