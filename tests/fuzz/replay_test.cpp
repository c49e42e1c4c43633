// Replays the inputs of one fuzz target under the normal build: its seed
// corpus (corpus/<target>) and every input that ever found a fault
// (crashes/<target>). The target must come through each of them; under the
// sanitizer build a fault it meets fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

#define REPLAY_TEST(target) TEST(FuzzReplay, target)

REPLAY_TEST(FUZZ_TARGET) {
    const fs::path inputs(FUZZ_INPUTS);
    const std::vector<fs::path> seeds = Inputs(inputs / "corpus" / FUZZ_TARGET_NAME);
    ASSERT_FALSE(seeds.empty()) << "no seed corpus for " << FUZZ_TARGET_NAME;
    std::vector<fs::path> all = seeds;
    for (const fs::path& f : Inputs(inputs / "crashes" / FUZZ_TARGET_NAME)) all.push_back(f);
    for (const fs::path& file : all) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

}  // namespace
