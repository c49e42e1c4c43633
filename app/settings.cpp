// The settings file: reader, writer, Preferences and About.
#include "app/settings.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "kit/atomic_file.hpp"
#include "app/base/shown_reals.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/number_text.hpp"
#include "app/base/regular_file.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "app/file_selection.hpp"
#include "kit/dialogs.hpp"
#include "kit/kit.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

// Pairs a settings key with the two spellings that IniKeyOf accepts at the start of a line, all
// capitals or all small letters.
struct KeyName {
    IniKey key;
    std::string_view upper, lower;
};
// The order of this table decides the order in which WriteIniFile inserts settings that the file
// lacks.
constexpr std::array<KeyName, 6> INI_KEYS = {{
    {IniKey::Editor, "EDT", "edt"},
    {IniKey::Directory, "DIR", "dir"},
    {IniKey::Viewer, "VIS", "vis"},
    {IniKey::MinU, "MINU", "minu"},
    {IniKey::MinV, "MINV", "minv"},
    {IniKey::MinW, "MINW", "minw"},
}};

// The file written when none exists.
constexpr std::array<std::string_view, 20> DEFAULT_INI_LINES = {
    "ini-file for korvan",
    "",
    "! Starting directory",
    "",
    "DIR=C:\\Users\\",
    "",
    "! Editor",
    "",
    "EDT=C:\\WINDOWS\\NOTEPAD.EXE",
    "",
    "! Structure plot program",
    "",
    "VIS=C:\\Program files (x86)\\CCDC\\Mercury 3.6\\mercury.exe",
    "",
    "! Minimum Cagliotti parameters",
    "",
    "MINU=0.",
    "MINV=0.",
    "MINW=0.01",
    "",
};

// Preferences dialog controls.
constexpr int FIELD_EDITOR = 1426;
constexpr int FIELD_VIEWER = 1427;
constexpr int FIELD_START_DIRECTORY = 1428;
constexpr int BUTTON_BROWSE_EDITOR = 1429;
constexpr int BUTTON_BROWSE_VIEWER = 1430;
constexpr int BUTTON_BROWSE_DIRECTORY = 1431;
constexpr int FIELD_MIN_U = 1432;
constexpr int FIELD_MIN_V = 1433;
constexpr int FIELD_MIN_W = 1434;
constexpr int FIELD_ABOUT_TEXT = 1001;

constexpr std::string_view VERSION_LINES[] = {
    "KORVANE 1.0 (12 December 2026)",
    "Rietveld refinement framework",
    "",
    "Refinement of powder-diffraction patterns with",
    "profile functions, restraints and Fourier maps.",
    "Written by the KORVANE developers.",
};

// substr clamps to the text's length, so a text shorter than head never matches.
bool startsWith(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

bool isBlank(std::string_view line) { return TrimmedLength(line) == 0; }

std::string trimmed(std::string_view text) { return std::string(TrimRight(text)); }

// Leading and trailing blanks cut.
std::string trimmedBoth(std::string_view text) { return std::string(TrimBlanks(text)); }

// The first 10 characters of text as an F10.0 field; false when they are no number.
bool readIniReal(std::string_view text, float& value) {
    // Only the first 10 characters after '=' are read, so a longer value is cut before it is
    // parsed.
    std::string field(text.substr(0, 10));
    float v = 0.0f;
    if (fixed::readColumns(field, "(F10.0)", v) != fixed::READ_OK) return false;
    value = v;
    return true;
}

std::string fieldText(float value) { return ShownRealText(value, trimmedBoth(FormatReal(value, 12, 5))); }

// The line that WriteIniFile writes for a key.
std::string settingLine(IniKey key) {
    const Preferences& p = preferences();
    auto minLine = [](std::string_view name, float v) {
        // The minimum parameters are written with FormatReal(v, 9, 5) and their trailing blanks
        // cut, so the reader's 10-column field takes the whole value back.
        return std::string(name) + "=" + trimmed(FormatReal(v, 9, 5));
    };
    switch (key) {
    case IniKey::Editor: return "EDT=" + trimmed(p.editorPath);
    case IniKey::Directory: return "DIR=" + trimmed(p.startDirectory);
    case IniKey::Viewer: return "VIS=" + trimmed(p.viewerPath);
    case IniKey::MinU: return minLine("MINU", p.minU);
    case IniKey::MinV: return minLine("MINV", p.minV);
    case IniKey::MinW: return minLine("MINW", p.minW);
    case IniKey::None: break;
    }
    return {};
}

// Takes one line of the file into Preferences.
void takeSetting(IniKey key, const std::string& line) {
    // A key line without '=' changes nothing.
    size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    std::string value = line.substr(equals + 1);
    Preferences& p = preferences();
    switch (key) {
    case IniKey::Editor: p.editorPath = trimmedBoth(value); break;   // blanks of a hand-edited file cut
    // The viewer path is kept untrimmed; Preferences and WriteIniFile trim it later.
    case IniKey::Viewer: p.viewerPath = value; break;
    case IniKey::Directory: {
        p.startDirectory = trimmed(value);
        // An empty directory takes the ' ' branch and becomes "\"; "C:\Users" becomes "C:\Users\",
        // and "C:\Users\" stays as it is.
        char last = p.startDirectory.empty() ? ' ' : p.startDirectory.back();
        if (last != '\\' && last != '/') p.startDirectory += '\\';
        break;
    }
    case IniKey::MinU: readIniReal(value, p.minU); break;   // an unreadable value keeps the old one
    case IniKey::MinV: readIniReal(value, p.minV); break;
    case IniKey::MinW: readIniReal(value, p.minW); break;
    case IniKey::None: break;
    }
}

// Labels every recent-file menu item, so items beyond recentCount get empty text.
void labelRecentItems() {
    const RecentFiles& r = recentFiles();
    for (int i = 0; i < MAX_RECENT_FILES; ++i)
        kit::backend().SetMenuItemText(MENU_RECENT_FIRST + i, trimmed(r.recentPath[i]));
}

// The start directory as this platform takes it: without the trailing '\'.
void changeToStartDirectory(const std::string& directory) {
    std::string d = trimmed(directory);
    // The size check keeps a lone "\" intact; "C:\Users\" becomes "C:\Users".
    if (d.size() > 1 && d.back() == '\\') d.pop_back();
    std::error_code ec;
    if (!d.empty()) fs::current_path(d, ec);   // a failure leaves the current directory
}

bool writeDefaultFile(const std::string& path) {
    int slot = 0;
    // The "UNKNOWN" status lets the file be created. The guard closes the slot if writing stops
    // early, and the result of Close is returned so a failed final close counts as failure.
    if (!OpenFileOnFreeUnit(slot, path, "UNKNOWN")) return false;
    SlotGuard guard(slot);
    for (std::string_view line : DEFAULT_INI_LINES) WriteSlotLine(slot, line);
    return guard.Close();
}

}  // namespace

IniKey IniKeyOf(std::string_view line) {
    for (const KeyName& k : INI_KEYS)
        if (startsWith(line, k.upper) || startsWith(line, k.lower)) return k.key;
    return IniKey::None;
}

bool IsRecentSectionStart(std::string_view line) {
    return startsWith(line, "OLD KORVAN") || startsWith(line, "old korvan");
}

bool IsRecentSectionEnd(std::string_view line) {
    return startsWith(line, "END KORVAN") || startsWith(line, "end korvan");
}

std::string SettingsFilePath(const std::string& programDirectory) {
    std::string directory = trimmed(programDirectory);
    std::error_code ec;
    const fs::path here = directory.empty() ? fs::path(".") : fs::path(directory);
    const fs::path beside = here / INI_FILE_NAME;
    // The file beside the program is rewritten through a new version renamed
    // over it in that folder: it serves this user only when the user can
    // write the folder and, when it is there, the file (as the writer tests).
    fs::perms perms{};
    // Both tests must pass. A folder the user can write still loses to the configuration directory
    // when the existing file there cannot be replaced.
    if (::access(here.c_str(), W_OK) == 0 && WritableTarget(beside.string(), NewFilePermissions(), perms))
        return directory + INI_FILE_NAME;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // XDG_CONFIG_HOME is used when it is set and not empty; otherwise $HOME/.config, and with no
    // HOME, ./.config.
    fs::path config = xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : ".") / ".config";
    config /= "korvane";
    // Errors are only collected in ec. If the folder cannot be made, the returned path simply
    // fails to open later.
    fs::create_directories(config, ec);
    const fs::path own = config / INI_FILE_NAME;
    // Its first version is the program's file, when that can be read, so that
    // a shared installation's editor and start folder carry over; else the
    // reader creates the defaults.
    std::string bytes;
    // symlink_status counts a dangling link as present, so the copy never writes through an
    // existing link. An unreadable program file leaves no copy, and the reader then writes the
    // defaults.
    if (!fs::exists(fs::symlink_status(own, ec)) && ReadRegularFile(beside.string(), bytes))
        WriteWholeFile(own.string(), bytes);
    return own.string();
}

void ReadIniFile() {
    Preferences& p = preferences();
    RecentFiles& r = recentFiles();
    // The path is chosen again on every read, because the writability of the program folder can
    // change between runs.
    p.iniPath = SettingsFilePath(p.programDirectory);                          // 1
    // Every setting is reset to the default Preferences values first, so a key missing from the
    // file keeps its default rather than a value from an earlier read.
    const Preferences defaults;
    p.editorPath = defaults.editorPath;
    p.viewerPath = defaults.viewerPath;
    p.startDirectory = defaults.startDirectory;
    p.minU = defaults.minU;
    p.minV = defaults.minV;
    p.minW = defaults.minW;
    r.recentCount = 0;
    r.recentPath.fill(std::string());

    int slot = 0;                                                               // 2
    // This open only tests whether the file exists; the slot is closed at once and the file is
    // reopened below for reading.
    if (OpenFileOnFreeUnit(slot, p.iniPath, "OLD")) {
        CloseSlot(slot);
    } else if (!writeDefaultFile(p.iniPath)) {
        ShowMessage("Error", "Error creating ini-file");
        return;
    }

    if (!OpenFileOnFreeUnit(slot, p.iniPath, "OLD")) {                         // 3
        ShowMessage("Error", "Error opening ini-file");
        return;
    }
    {
        // The guard closes the slot at the end of this block, before the menu is labeled.
        SlotGuard guard(slot);
        bool inSection = false;
        std::string line;
        while (ReadSlotLine(slot, line)) {                                      // 4
            if (isBlank(line)) continue;
            if (inSection) {
                if (IsRecentSectionEnd(line)) {
                    inSection = false;
                    continue;
                }
                // A comment or bracket line ends the list and then falls through, so it can still
                // open a section or carry a setting.
                if (line[0] == '!' || line[0] == '[') {
                    inSection = false;
                } else {
                    // Lines starting with a blank or a control character are skipped inside the
                    // section, but they do not end it.
                    if (static_cast<unsigned char>(line[0]) <= 32) continue;
                    // This cannot overrun: the section is entered only while recentCount <
                    // MAX_RECENT_FILES, and it is left as soon as the count reaches that limit.
                    r.recentPath[r.recentCount++] = trimmedBoth(line);
                    if (r.recentCount == MAX_RECENT_FILES) inSection = false;
                    continue;
                }
            }
            if (IsRecentSectionStart(line)) {
                // A second section start after a full list does not reopen the section.
                inSection = r.recentCount < MAX_RECENT_FILES;
                continue;
            }
            // Lines that are neither keys nor section markers reach takeSetting as IniKey::None
            // and change nothing.
            takeSetting(IniKeyOf(line), line);
        }
    }
    labelRecentItems();                                                         // 5
    // The current directory changes only here, on a read, and not when Preferences are saved.
    changeToStartDirectory(p.startDirectory);
}

bool ReadSettingsLines(std::vector<std::string>& lines) {
    lines.clear();
    int slot = 0;
    if (!OpenFileOnFreeUnit(slot, preferences().iniPath, "OLD")) {
        ShowMessage("Error", "Error opening inifile");
        return false;
    }
    SlotGuard guard(slot);
    // Lines are kept exactly as read, including comments and the recent-file section, so
    // WriteIniFile can write them back in place.
    for (std::string line; ReadSlotLine(slot, line);) lines.push_back(line);
    return true;
}

void WriteSettingsLines(const std::vector<std::string>& lines) {
    std::vector<std::string> trimmedLines;
    for (const std::string& l : lines) trimmedLines.push_back(trimmed(l));
    if (!ReplaceFileLines(trimmed(preferences().iniPath), trimmedLines))
        ShowMessage("Error", "Error writing inifile");
}

void WriteIniFile() {
    std::vector<std::string> lines;                                             // 1, 2
    if (!ReadSettingsLines(lines)) return;
    // The array is indexed by the enum's value: None is 0 and the six keys are 1 to 6, which gives
    // 7 slots.
    std::array<bool, INI_KEYS.size() + 1> present{};
    size_t sectionStart = std::string::npos;
    for (size_t i = 0; i < lines.size(); ++i) {
        IniKey key = IniKeyOf(lines[i]);
        if (key != IniKey::None) {
            // Each line that starts with a key is replaced, so a duplicated key is written with
            // the same current value at every place it appears.
            lines[i] = settingLine(key);
            present[static_cast<size_t>(key)] = true;
        } else if (sectionStart == std::string::npos && IsRecentSectionStart(lines[i])) {
            sectionStart = i;
        }
    }
    // A setting the file lacks goes in before the recent-file section.
    std::vector<std::string> missing;
    for (const KeyName& k : INI_KEYS)
        if (!present[static_cast<size_t>(k.key)]) missing.push_back(settingLine(k.key));
    // With no recent-file section, missing settings are appended at the end. For example, a file
    // lacking MINV gets "MINV=..." inserted just above its "OLD KORVAN" line.
    size_t at = sectionStart == std::string::npos ? lines.size() : sectionStart;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), missing.begin(), missing.end());
    WriteSettingsLines(lines);                                                  // 3
}

std::string VersionText() {
    std::string text;
    for (std::string_view line : VERSION_LINES) {
        // The separator goes only between lines, so the text has no trailing "\r\n".
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

void ShowPreferencesDialog() {
    kit::Backend& kit = kit::backend();
    Preferences& p = preferences();
    // A negative handle means the dialog did not open, and nothing is changed.
    int dialog = kit.OpenDialog(DIALOG_PREFERENCES, kit::DialogMode::SemiModal);   // 1
    if (dialog < 0) return;
    kit.SetDialogField(dialog, FIELD_EDITOR, trimmed(p.editorPath));
    kit.SetDialogField(dialog, FIELD_VIEWER, trimmed(p.viewerPath));
    kit.SetDialogField(dialog, FIELD_START_DIRECTORY, trimmed(p.startDirectory));
    kit.SetDialogField(dialog, FIELD_MIN_U, fieldText(p.minU));
    kit.SetDialogField(dialog, FIELD_MIN_V, fieldText(p.minV));
    kit.SetDialogField(dialog, FIELD_MIN_W, fieldText(p.minW));

    // A cancelled or invalid selection leaves the field as it was.
    auto browseFile = [&](int field, std::string_view title) {                   // 2
        std::string name = ChooseFile(kit::FileDialogKind::Open, "*.exe", "*.exe|", title);
        if (!IsInvalidSelection(name)) kit.SetDialogField(dialog, field, trimmed(name));
    };
    for (;;) {
        kit::Message m = kit.NextDialogMessage(dialog);
        // A close request leaves without saving, the same as Cancel.
        if (m.type == kit::MSG_CLOSE_REQUEST) break;
        if (m.type != kit::MSG_PUSH_BUTTON) continue;
        if (m.value == BUTTON_BROWSE_EDITOR) {
            browseFile(FIELD_EDITOR, "Select editor");
        } else if (m.value == BUTTON_BROWSE_VIEWER) {
            browseFile(FIELD_VIEWER, "Select visualizer");
        } else if (m.value == BUTTON_BROWSE_DIRECTORY) {
            std::string name = ChooseDirectory("C:\\", "Select starting directory");
            if (!IsInvalidSelection(name)) kit.SetDialogField(dialog, FIELD_START_DIRECTORY, trimmed(name));
        } else if (m.value == kit::DIALOG_CANCEL) {                                 // 3
            break;
        } else if (m.value == kit::DIALOG_OK) {                                     // 4
            std::string text;
            // A field that cannot be read keeps its previous setting. The start directory is
            // stored without the trailing separator that takeSetting adds, and it gains one on the
            // next read.
            if (kit.DialogField(dialog, FIELD_EDITOR, text)) p.editorPath = trimmed(text);
            if (kit.DialogField(dialog, FIELD_VIEWER, text)) p.viewerPath = trimmed(text);
            if (kit.DialogField(dialog, FIELD_START_DIRECTORY, text)) p.startDirectory = trimmed(text);
            if (kit.DialogField(dialog, FIELD_MIN_U, text)) ReadBlankOrReal(text, p.minU);
            if (kit.DialogField(dialog, FIELD_MIN_V, text)) ReadBlankOrReal(text, p.minV);
            if (kit.DialogField(dialog, FIELD_MIN_W, text)) ReadBlankOrReal(text, p.minW);
            // The new values reach the file through WriteIniFile, but the current directory stays
            // unchanged until ReadIniFile runs again.
            WriteIniFile();
            break;
        }
    }
    kit.CloseDialog(dialog);
}

void ShowAboutDialog() {
    kit::Backend& kit = kit::backend();
    // Only an OK button or a close request ends the loop; every other message is ignored.
    int dialog = kit.OpenDialog(DIALOG_ABOUT, kit::DialogMode::Modal);
    if (dialog < 0) return;
    kit.SetDialogField(dialog, FIELD_ABOUT_TEXT, VersionText());
    for (;;) {
        kit::Message m = kit.NextDialogMessage(dialog);
        if (m.type == kit::MSG_CLOSE_REQUEST) break;
        if (m.type == kit::MSG_PUSH_BUTTON && m.value == kit::DIALOG_OK) break;
    }
    kit.CloseDialog(dialog);
}

}  // namespace korvane
