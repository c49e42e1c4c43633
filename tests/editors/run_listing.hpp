// What the next run reads from a working copy, for the editors' and the
// phase commands' tests: the example's measured pattern beside a scratch
// project, the lines of the listing of a run of the working copy as it
// stands, and the widths a run takes for a phase without HWTH.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/run_driver.hpp"
#include "tests/test_files.hpp"

namespace korvane::test {

inline const std::filesystem::path EXAMPLE_DATA = std::filesystem::path(KORVANE_SOURCE_DIR) / "examples/data";
constexpr const char* EXAMPLE_PATTERN_NAME = "SiC_Zn.gdf";

inline bool HaveExamplePattern() { return std::filesystem::exists(EXAMPLE_DATA / EXAMPLE_PATTERN_NAME); }

// The example's pattern as data/SiC_Zn.gdf in dir, where the example's PWDT
// record names it.
inline void CopyExamplePattern(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "data");
    std::filesystem::copy_file(EXAMPLE_DATA / EXAMPLE_PATTERN_NAME, dir / "data" / EXAMPLE_PATTERN_NAME,
                               std::filesystem::copy_options::overwrite_existing);
}

// The lines of the listing of a run of the working copy (copied beside it
// as run.rec, a project of its own) that begin with one of starts, each
// followed by the next line (the values a listing line runs on with), in
// listing order.
inline std::vector<std::string> ListedAfterRun(const std::filesystem::path& workingCopy,
                                               const std::vector<std::string_view>& starts) {
    const std::filesystem::path dir = workingCopy.parent_path();
    std::filesystem::copy_file(workingCopy, dir / "run.rec", std::filesystem::copy_options::overwrite_existing);
    engine::RunEngine(0, (dir / "run.rec").string());
    const std::vector<std::string> listing = ReadLines(dir / "%run.out");
    std::vector<std::string> found;
    for (size_t i = 0; i < listing.size(); ++i)
        for (std::string_view start : starts)
            if (listing[i].rfind(start, 0) == 0) {
                found.push_back(listing[i]);
                found.push_back(i + 1 < listing.size() ? listing[i + 1] : "");
            }
    return found;
}

// A phase without HWTH under a profile function (JOBT item 2) of single or
// split peaks: the HWTH data that holds the widths a run takes without it
// (w 0.03, and under split peaks the right side's w too), and the listing
// lines that show them.
struct WidthsWithoutHwth {
    const char* profile;
    const char* written;
    std::vector<std::string_view> listed;
};

inline const std::vector<WidthsWithoutHwth> WIDTHS_WITHOUT_HWTH = {
    {"1", "  0.000000  0.000000  0.030000  0.000000  0.000000  0.000000", {" HALF-WIDTH PARAMETERS"}},
    {"6", "  0.000000  0.000000  0.030000  0.000000  0.000000  0.030000",
     {"  LEFT SIDE HALF-WIDTH PARAMETERS", " RIGHT SIDE HALF-WIDTH PARAMETERS"}},
};

}  // namespace korvane::test
