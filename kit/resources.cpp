// Reading the menu and accelerator data files.
#include "kit/resources.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace korvane::kit {
namespace fs = std::filesystem;
namespace {

// A function-local static holds the directory chosen by SetResourceDirectory; empty means none was
// chosen.
std::string& chosenDirectory() {
    static std::string directory;
    return directory;
}

// Reads the Linux /proc/self/exe link; on failure the path is empty, so ResourceDirectory then
// looks for a "resources" directory relative to the working directory.
fs::path programFileDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// Kind "menu" and id 3 give menu_3.txt in the resource directory.
fs::path resourceFile(const char* kind, int id) {
    return fs::path(ResourceDirectory()) / (std::string(kind) + "_" + std::to_string(id) + ".txt");
}

// Reads a quoted caption; "\b" is the backspace, "\\" and "\"" stand for themselves.
bool readCaption(std::istream& in, std::string& caption) {
    caption.clear();
    in >> std::ws;
    if (in.get() != '"') return false;
    for (int c = in.get(); c != EOF; c = in.get()) {
        if (c == '"') return true;
        if (c == '\\') {
            int next = in.get();
            if (next == 'b') caption += MENU_KEY_SEPARATOR;
            else if (next == '"' || next == '\\') caption += static_cast<char>(next);
            else return false;
        } else {
            caption += static_cast<char>(c);
        }
    }
    return false;
}

bool isBlankOrComment(const std::string& line) {
    // The carriage return counts as blank so that files with CRLF line ends skip their empty lines
    // too.
    size_t first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

}  // namespace

std::string ResourceDirectory() {
    if (!chosenDirectory().empty()) return chosenDirectory();
    std::error_code ec;
    fs::path beside = programFileDirectory() / "resources";
    if (fs::is_directory(beside, ec)) return beside.string();
    return KORVANE_RESOURCE_DIR;
}

void SetResourceDirectory(std::string_view directory) { chosenDirectory() = std::string(directory); }

bool LoadMenuResource(int id, MenuNode& root, std::string& error) {
    fs::path name = resourceFile("menu", id);
    std::ifstream in(name);
    if (!in) {
        error = "cannot read " + name.string();
        return false;
    }
    // The stack holds the popups still open, innermost last; only the innermost one's children
    // grow, so the pointers to its ancestors stay valid.
    root = MenuNode();
    root.kind = MenuNode::Kind::Popup;
    root.id = id;
    std::vector<MenuNode*> open{&root};
    std::string line;
    // Lines are counted even when skipped, so error messages name the line in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (isBlankOrComment(line)) continue;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        auto fail = [&](const char* why) {
            error = name.string() + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        if (keyword == "end") {
            // The root is never closed by end, so an extra end is an error.
            if (open.size() < 2) return fail("end without popup");
            open.pop_back();
        } else if (keyword == "separator") {
            MenuNode separator;
            separator.kind = MenuNode::Kind::Separator;
            open.back()->children.push_back(separator);
        } else if (keyword == "popup" || keyword == "item") {
            MenuNode node;
            node.kind = keyword == "popup" ? MenuNode::Kind::Popup : MenuNode::Kind::Item;
            // A line such as item 101 "Files\bF5" gives the id and the caption with its key name.
            if (!(words >> node.id) || !readCaption(words, node.caption))
                return fail("expected an id and a quoted caption");
            open.back()->children.push_back(std::move(node));
            if (keyword == "popup") open.push_back(&open.back()->children.back());
        } else {
            return fail("unknown keyword");
        }
    }
    // A popup still open at the end of the file is an error.
    if (open.size() != 1) {
        error = name.string() + ": popup without end";
        return false;
    }
    return true;
}

bool LoadAcceleratorResource(int id, std::vector<Accelerator>& keys, std::string& error) {
    fs::path name = resourceFile("accelerators", id);
    std::ifstream in(name);
    if (!in) {
        error = "cannot read " + name.string();
        return false;
    }
    // The keys are cleared only once the file opens; a malformed line returns with the keys read
    // before it kept.
    keys.clear();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (isBlankOrComment(line)) continue;
        std::istringstream words(line);
        Accelerator key;
        // Words after the command id are ignored.
        if (!(words >> key.key >> key.command)) {
            error = name.string() + ":" + std::to_string(number) + ": expected a key and an id";
            return false;
        }
        keys.push_back(key);
    }
    return true;
}

std::string_view CaptionText(std::string_view caption) {
    // With no separator, find gives npos and substr keeps the whole caption; "Files\bF5" gives
    // "Files" here and "F5" from CaptionKey.
    return caption.substr(0, caption.find(MENU_KEY_SEPARATOR));
}

std::string_view CaptionKey(std::string_view caption) {
    size_t at = caption.find(MENU_KEY_SEPARATOR);
    return at == std::string_view::npos ? std::string_view() : caption.substr(at + 1);
}

namespace {
// Pre-order: each popup comes before its own entries, and separators' children are skipped with
// them.
void collect(const MenuNode& node, std::vector<const MenuNode*>& out) {
    for (const MenuNode& child : node.children) {
        if (child.kind == MenuNode::Kind::Separator) continue;
        out.push_back(&child);
        collect(child, out);
    }
}
}  // namespace

std::vector<const MenuNode*> MenuEntries(const MenuNode& root) {
    std::vector<const MenuNode*> out;
    collect(root, out);
    return out;
}

}  // namespace korvane::kit
