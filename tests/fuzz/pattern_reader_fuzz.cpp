// Fuzz target: a measured-pattern file through ReadMeasuredPattern. The first
// byte chooses the FRMT code (0-10, the invalid ones too) and whether the
// weights and background files (the same file again) and the automatic
// divergence correction take part; the rest is the file.
#include <string>

#include "engine/engine_state.hpp"
#include "engine/formats/pattern_reader.hpp"
#include "fuzz_support.hpp"

using namespace korvane;
using namespace korvane::engine;

namespace {

constexpr int FORMAT_CODES = 11;      // 0 to 10
constexpr int WITH_WEIGHTS = 1;       // option bits above the format code
constexpr int WITH_BACKGROUND = 2;
constexpr int WITH_CORRECTION = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int formatCode = data[0] % FORMAT_CODES;
    const int options = data[0] / FORMAT_CODES;
    const std::string path = fuzz::WriteInput("pattern", data + 1, size - 1);

    AllocatePointArrays();
    ZeroEngineData();
    EngineFiles& files = engineFiles();
    files.rawDataFileSlot = files.weightFileSlot = files.backgroundFileSlot = 0;
    files.listFileSlot = 0;   // listing lines are formatted, not written
    files.rawDataFileName = path;
    files.weightFileName = path;
    const bool background = (options & WITH_BACKGROUND) != 0;
    files.backgroundFileName = background ? path : "";
    files.backgroundFileSlot = background ? 12 : 0;

    int scheme = (options & WITH_WEIGHTS) != 0 ? 2 : 1;
    float start = 0, step = 0;
    ReadMeasuredPattern(scheme, formatCode, (options & WITH_CORRECTION) != 0 ? 1.f : 0.f, start, step);
    return 0;
}
