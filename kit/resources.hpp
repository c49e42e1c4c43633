// Menu and accelerator resources: data files in resources/ read by both back
// ends. "menu_<id>.txt" holds the popups and items, "accelerators_<id>.txt"
// the keys; the format is described at the top of each file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace korvane::kit {

// An item caption may carry a key name after a backspace character, shown
// right-aligned in the menu ("Files\bF5").
constexpr char MENU_KEY_SEPARATOR = '\b';

struct MenuNode {
    enum class Kind { Popup, Item, Separator };
    Kind kind = Kind::Item;
    int id = 0;
    std::string caption;
    std::vector<MenuNode> children;   // popups only
};

struct Accelerator {
    std::string key;   // "F5", "Shift+F4", "Ctrl+B"
    int command = 0;   // menu item id
};

// The directory of the resource files: the one set here, else "resources"
// next to the program when it exists, else the source tree's resources/.
std::string ResourceDirectory();
void SetResourceDirectory(std::string_view directory);

// Reads a menu; the root's children are the popups of the menu bar. False
// (with a reason in error) when the file is missing or malformed.
bool LoadMenuResource(int id, MenuNode& root, std::string& error);
bool LoadAcceleratorResource(int id, std::vector<Accelerator>& keys, std::string& error);

// The caption without its key name, and the key name (empty when none).
std::string_view CaptionText(std::string_view caption);
std::string_view CaptionKey(std::string_view caption);

// Every popup and item below root, depth first (separators left out).
std::vector<const MenuNode*> MenuEntries(const MenuNode& root);

}  // namespace korvane::kit
