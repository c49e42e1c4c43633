/*
 * Checks the menu and accelerator resources against the source tree's resources directory: the
 * main menu's popups, submenus and item captions, that accelerators and captions name the same
 * keys, and that malformed menu files are refused with an error. The resource directory is global
 * state, so each test sets it first; the malformed-file test points it at a temporary directory
 * and clears it at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "kit/resources.hpp"

namespace fs = std::filesystem;
using namespace korvane::kit;

namespace {

// A failed load is reported with its error text, but the root is still returned, so the caller's
// own checks then fail on it.
MenuNode loadMainMenu() {
    SetResourceDirectory(KORVANE_SOURCE_DIR "/resources");
    MenuNode root;
    std::string error;
    EXPECT_TRUE(LoadMenuResource(30001, root, error)) << error;
    return root;
}

// Looks through the entries MenuEntries lists for root and returns the first with this id, or
// nullptr when none has it.
const MenuNode* find(const MenuNode& root, int id) {
    for (const MenuNode* n : MenuEntries(root))
        if (n->id == id) return n;
    return nullptr;
}

}  // namespace

TEST(Resources, MainMenuPopupsAndTheirIds) {
    MenuNode root = loadMainMenu();
    struct Top { int id; const char* caption; } tops[] = {
        {40001, "&File"}, {40012, "Settings"}, {40014, "Edit project"}, {40040, "Run"},
        {40007, "Plot"}, {40048, "Fourier"}, {40053, "Output"},
    };
    // The top level must hold exactly these seven popups, in this order.
    ASSERT_EQ(root.children.size(), std::size(tops));
    for (size_t i = 0; i < std::size(tops); ++i) {
        EXPECT_EQ(root.children[i].id, tops[i].id);
        EXPECT_EQ(root.children[i].caption, tops[i].caption);
    }
    // The submenus, each inside the popup the menu table puts it in.
    struct Sub { int id; const char* caption; int parent; } subs[] = {
        {40017, "New project", 40001}, {40003, "Save graphics", 40001},
        {40010, "Log text size", 40001}, {40036, "More phases", 40014},
        {40067, "Delete phase", 40014},
    };
    for (const Sub& s : subs) {
        // The submenu is looked for among the parent's direct children only, so one placed a level
        // deeper fails here.
        const MenuNode* parent = find(root, s.parent);
        ASSERT_NE(parent, nullptr);
        auto it = std::find_if(parent->children.begin(), parent->children.end(),
                               [&](const MenuNode& n) { return n.id == s.id; });
        ASSERT_NE(it, parent->children.end()) << s.caption;
        EXPECT_EQ(it->kind, MenuNode::Kind::Popup);
        EXPECT_EQ(it->caption, s.caption);
    }
}

TEST(Resources, MainMenuItemsHaveUniqueIdsAndExactCaptions) {
    MenuNode root = loadMainMenu();
    std::set<int> ids;
    int items = 0;
    for (const MenuNode* n : MenuEntries(root)) {
        // insert reports false for an id already seen, so a duplicate anywhere in the menu fails
        // here.
        EXPECT_TRUE(ids.insert(n->id).second) << "duplicate id " << n->id;
        if (n->kind == MenuNode::Kind::Item) ++items;
    }
    EXPECT_EQ(items, 72);   // 20 File, 3 Settings, 29 Edit project, 3 Run, 4 Plot, 5 Fourier, 8 Output
    // Captions whose spelling, blanks or key names are easy to get wrong.
    struct Case { int id; const char* caption; } cases[] = {
        {40011, "  8"}, {40006, "E&xit"}, {40028, "About KORVAN"},
        {40015, "Edit all (Notepad)"}, {40047, "Distans options"}, {40018, "empty"},
        {40021, "empty"}, {40029, "Files\bF5"}, {40037, "Phase 4\bShift+F4"},
        {40066, "Phase 10\bShift+F10"}, {40077, "Phase 10"}, {40043, "Update and run\bCtrl+U"},
        {40046, "Distances and angles\bCtrl+D"}, {40055, "Table+"},
    };
    for (const Case& c : cases) {
        const MenuNode* n = find(root, c.id);
        ASSERT_NE(n, nullptr) << c.id;
        EXPECT_EQ(n->caption, c.caption) << c.id;
    }
    // This id must not appear anywhere in the menu.
    EXPECT_EQ(find(root, 40058), nullptr);
}

TEST(Resources, EveryAcceleratorMatchesTheKeyNameOfItsItem) {
    MenuNode root = loadMainMenu();
    std::vector<Accelerator> keys;
    std::string error;
    ASSERT_TRUE(LoadAcceleratorResource(30001, keys, error)) << error;
    EXPECT_EQ(keys.size(), 21u);
    std::set<std::string> seen;
    for (const Accelerator& k : keys) {
        // Each key is bound only once.
        EXPECT_TRUE(seen.insert(k.key).second) << k.key;
        const MenuNode* n = find(root, k.command);
        ASSERT_NE(n, nullptr) << k.key;
        // The item an accelerator runs must show that same key name in its caption.
        EXPECT_EQ(CaptionKey(n->caption), k.key);
    }
    // And every key name shown in a caption has its accelerator.
    int captionsWithKeys = 0;
    for (const MenuNode* n : MenuEntries(root))
        if (!CaptionKey(n->caption).empty()) ++captionsWithKeys;
    // The 21 accelerators have distinct keys and each matches a caption, so 21 captions with keys
    // means none shows a key that has no accelerator.
    EXPECT_EQ(captionsWithKeys, 21);
    EXPECT_EQ(CaptionText("Files\bF5"), "Files");
}

TEST(Resources, MalformedMenuFilesAreRefused) {
    // The process id in the name keeps parallel test runs from sharing the directory.
    fs::path dir = fs::temp_directory_path() / ("korvane-res-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    SetResourceDirectory(dir.string());
    const char* bad[] = {
        "popup 1 \"A\"\n  item 2 \"B\"\n",        // popup without end
        "item 2 \"B\"\nend\n",                     // end without popup
        "popup 1 A\nend\n",                        // caption not quoted
        "popup 1 \"A\nend\n",                      // caption not closed
        "popup x \"A\"\nend\n",                    // no id
        "menu 1 \"A\"\n",                          // unknown keyword
    };
    for (const char* text : bad) {
        // Each bad text overwrites the same file, which is then loaded as menu 7.
        std::ofstream(dir / "menu_7.txt") << text;
        MenuNode root;
        std::string error;
        EXPECT_FALSE(LoadMenuResource(7, root, error)) << text;
        // A refusal must always come with a message.
        EXPECT_FALSE(error.empty());
    }
    MenuNode root;
    std::string error;
    EXPECT_FALSE(LoadMenuResource(8, root, error));   // no such file
    fs::remove_all(dir);
    // Clears the setting so that no later lookup reads the directory just removed.
    SetResourceDirectory("");
}
