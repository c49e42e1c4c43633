// Fuzz target: the batch runner (RunEngine on an mlt, exp or edt file) over a
// folder of small projects, with a folder "outside" beside it that holds a
// victim file and a project, and links to both: "sub" to the folder,
// "link.rec" to its project. The first byte chooses the kind,
// the rest is the batch file. No box is answered, so the question about
// entries outside the folder takes its default, No, and the update question
// Yes. Whatever the batch file says, nothing outside its folder may change:
// the target aborts when a file there was written, removed or added. The
// engine's steps after the input of the control records are stand-ins (the
// engine has its own target), and a batch runs at most MAX_RUNS projects.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/base/file_slots.hpp"
#include "engine/engine_state.hpp"
#include "engine/input/batch_runs.hpp"
#include "engine/input/engine_input.hpp"
#include "engine/input/run_driver.hpp"
#include "fuzz_support.hpp"

using namespace korvane;
using namespace korvane::engine;
namespace fs = std::filesystem;

namespace {

constexpr const char* KINDS[] = {"batch.mlt", "batch.exp", "batch.edt"};
constexpr int MAX_RUNS = 16;

const char* const PROJECT =
    "TITL      fuzzed batch\n"
    "JOBT          0    1    1    0    0    0    1    1\n"
    "ELAM      1.5406\n"
    "RLIM      8 0 0 0 0 0 0 0\n"
    "RELX         10  0.1  1.0  1.0  1.0  1.0     10.0      0.02     100.0\n"
    "SCAL      1.0\n"
    "END\n";

int runs = 0;

void Write(const fs::path& file, const std::string& text) {
    fuzz::WriteFile(file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The files below dir with their bytes, links not followed.
std::map<std::string, std::string> Tree(const fs::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = fs::relative(it->path(), dir).string();
        files[name] = it->is_symlink() ? "link" : it->is_regular_file() ? fuzz::ReadFile(it->path()) : "folder";
    }
    return files;
}

// The stand-ins of the engine's later steps, installed once.
void InstallStandIns() {
    static bool done = false;
    if (done) return;
    done = true;
    const auto none = [](int&) {};
    inputStageHooks() = {none, none, none};
    const auto count = [](int& errorFlag) { errorFlag = ++runs > MAX_RUNS ? 1 : 0; };
    engineSteps() = {count, none, [](int&) {
                         WriteSlotLine(engineFiles().parameterFileSlot, "RVAL      run");
                     }};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::HeadlessKit();
    InstallStandIns();
    const fs::path root = fuzz::ScratchDirectory();
    const fs::path here = root / "batch", outside = root / "outside";
    std::error_code ec;
    fs::current_path(root, ec);
    fs::remove_all(here, ec);
    fs::remove_all(outside, ec);
    fs::create_directories(here / "real");
    fs::create_directories(outside);
    for (const char* name : {"a.rec", "b.rec", "real/c.rec"}) Write(here / name, PROJECT);
    Write(outside / "victim.txt", "export PATH=/usr/bin\n");
    Write(outside / "op.rec", PROJECT);
    fs::create_directory_symlink("../outside", here / "sub", ec);
    fs::create_symlink("../outside/op.rec", here / "link.rec", ec);
    const std::map<std::string, std::string> before = Tree(outside);
    const std::map<std::string, std::string> rootBefore = {{"batch", "folder"}, {"outside", "folder"}};

    const std::string batch = (here / KINDS[data[0] % 3]).string();
    fuzz::WriteFile(batch, data + 1, size - 1);
    fs::current_path(here, ec);   // as opening the batch file leaves it
    runs = 0;
    RunEngine(0, batch);
    fs::current_path(root, ec);

    std::map<std::string, std::string> rootAfter;
    for (const auto& e : fs::directory_iterator(root, ec))
        rootAfter[e.path().filename().string()] = e.is_directory() ? "folder" : "file";
    if (Tree(outside) != before || rootAfter != rootBefore) std::abort();   // written outside the folder
    for (int slot = LOWEST_FILE_SLOT; slot <= HIGHEST_FILE_SLOT; ++slot)
        if (IsSlotOpen(slot)) std::abort();   // a file left open
    return 0;
}
