// A project folder received from elsewhere (archives carry links and hard
// links), opened and used through the shell's menu: each row sets up the
// folder, chooses a command and expects its box or none. In every row a file
// outside the folder and every input of the project stay byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/menu_commands.hpp"
#include "app/open_project.hpp"
#include "fourier/fourier_atoms.hpp"
#include "kit/dialogs.hpp"
#include "tests/app/workspace.hpp"

namespace korvane::test {
namespace {

const fs::path EXAMPLES = fs::path(KORVANE_SOURCE_DIR) / "examples";
constexpr const char* PATTERN = "data/SiC_Zn.gdf";
constexpr const char* NONE = "none";
constexpr int MENU_SAVE_JPG = 40004, MENU_SAVE_BMP = 40026, MENU_SAVE_EPS = 40027;
constexpr int MENU_RUN = 40041, MENU_ADD_FOURIER_ATOMS = 40051;

const std::vector<std::string> PEAKS = {
    "XYZ       P 87     1   0.10000   0.20000   0.30000   0.10000   1.00000",
    "XYZ       P 52     1   0.40000   0.10000   0.20000   0.10000   1.00000"};

// The example project received as folder/example.rec with its pattern, and a
// folder beside it that the project must not reach.
struct Received {
    Workspace& w;
    fs::path folder = w.data / "received";
    fs::path outside = w.data / "outside";

    explicit Received(Workspace& workspace) : w(workspace) {
        fs::create_directories(folder / "data");
        fs::create_directories(outside);
        fs::copy_file(EXAMPLES / "example.rec", folder / "example.rec");
        fs::copy_file(EXAMPLES / PATTERN, folder / PATTERN);
        WriteText(outside / "victim.txt", "precious\n");
        WriteLines(outside / "victim.prm", PEAKS);
    }
    void Link(const std::string& name, const std::string& outsideFile) const {
        fs::create_symlink(outside / outsideFile, folder / name);
    }
    void HardLink(const std::string& name, const std::string& input) const {
        fs::create_hard_link(folder / input, folder / name);
    }
    // Every file outside the folder and every input, with its bytes.
    std::map<fs::path, std::string> Untouchables() const {
        std::map<fs::path, std::string> files;
        for (const auto& e : fs::directory_iterator(outside)) files[e.path()] = ReadText(e.path());
        for (const char* input : {"example.rec", PATTERN}) files[folder / input] = ReadText(folder / input);
        return files;
    }
};

struct Row {
    const char* name;
    std::function<void(Received&)> setup;
    std::function<void(Received&)> command;
    const char* message;           // the box's text, or NONE
    const char* replacedLink = "";  // a link the command replaces by its own file
};

void Choose(int id) {
    int quit = 0;
    DispatchMenuCommand(id, quit);
}

const Row ROWS[] = {
    {"link at the JPG export", [](Received& r) { r.Link("example.jpg", "victim.txt"); },
     [](Received&) { Choose(MENU_SAVE_JPG); }, NONE, "example.jpg"},
    {"link at the BMP export", [](Received& r) { r.Link("example.bmp", "victim.txt"); },
     [](Received&) { Choose(MENU_SAVE_BMP); }, NONE, "example.bmp"},
    {"link at the EPS export", [](Received& r) { r.Link("example.eps", "victim.txt"); },
     [](Received&) { Choose(MENU_SAVE_EPS); }, NONE, "example.eps"},
    {"link at the peak file, Add Fourier atoms", [](Received& r) { r.Link("%example.prm", "victim.prm"); },
     [](Received& r) {
         r.w.kit->ScriptDialog(DIALOG_FOURIER_PEAKS).Press(kit::DIALOG_OK);
         Choose(MENU_ADD_FOURIER_ATOMS);
     },
     NONE, "%example.prm"},
    {"listing hard-linked to the project file, Run", [](Received& r) { r.HardLink("%example.out", "example.rec"); },
     [](Received&) { Choose(MENU_RUN); }, NONE},
    {"summary hard-linked to the pattern, Run", [](Received& r) { r.HardLink("%example.sum", PATTERN); },
     [](Received&) { Choose(MENU_RUN); }, NONE},
};

TEST(ReceivedFolder, WritesNothingOutsideAndNoInput) {
    if (!fs::exists(EXAMPLES / PATTERN)) GTEST_SKIP() << "run scripts/fetch-example-data";
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.name);
        Workspace w;
        Received r(w);
        row.setup(r);
        const std::map<fs::path, std::string> before = r.Untouchables();
        w.kit->fileAnswers = {(r.folder / "example.rec").string()};
        OpenProject(0);
        ASSERT_EQ(TrimRight(projectFiles().projectPath), (r.folder / "example.rec").string());
        w.kit->boxes.clear();
        row.command(r);

        std::vector<std::string> texts;
        for (const auto& box : w.kit->boxes) texts.push_back(box.text);
        EXPECT_EQ(texts, std::string(row.message) == NONE ? std::vector<std::string>{}
                                                          : std::vector<std::string>{row.message});
        EXPECT_EQ(r.Untouchables(), before);
        if (*row.replacedLink) {
            const fs::path replaced = r.folder / row.replacedLink;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(replaced))) << replaced;
        }
        EXPECT_NE(w.Log().back(), "Refinement interupted");
    }
}

}  // namespace
}  // namespace korvane::test
