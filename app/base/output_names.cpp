#include "app/base/output_names.hpp"

#include <algorithm>
#include <filesystem>

#include "app/base/messages.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

// name made absolute against base, '\' read as '/', without "." and "..",
// and without a trailing separator.
fs::path NormalisedPath(std::string_view name, const fs::path& base) {
    std::string text(TrimRight(name));
    std::replace(text.begin(), text.end(), '\\', '/');
    const fs::path path(text);
    fs::path normal = (path.is_absolute() ? path : base / path).lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

}  // namespace

bool LiesInsideDirectory(std::string_view name, std::string_view directory) {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    const fs::path inside = NormalisedPath(TrimmedLength(directory) > 0 ? directory : ".", current);
    const fs::path relative = NormalisedPath(name, current).lexically_relative(inside);
    return !relative.empty() && *relative.begin() != "..";
}

std::string ConfinedOutputName(std::string_view key, std::string_view name, std::string_view defaultName,
                               std::string_view directory) {
    if (LiesInsideDirectory(name, directory)) return std::string(name);
    ShowMessage("Error", std::string(key) + " names " + std::string(TrimRight(name)) +
                             ", outside the project directory; " + std::string(defaultName) +
                             " is used instead");
    return std::string(defaultName);
}

}  // namespace korvane
