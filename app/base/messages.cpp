#include "app/base/messages.hpp"

#include <filesystem>

#include "app/base/number_text.hpp"
#include "app/base/shell_state.hpp"
#include "app/base/text_routines.hpp"
#include "kit/kit.hpp"

namespace korvane {
namespace fs = std::filesystem;
namespace {

std::string trimRight(std::string_view s) { return std::string(TrimRight(s)); }

}  // namespace

void WriteLogLine(std::string_view text) {
    ShellState& s = shellState();
    ++s.logLineCount;
    if (!kit::IsInstalled()) return;
    if (s.logWindow >= 0) kit::backend().AppendTextLine(s.logWindow, trimRight(text));
    kit::backend().SelectWindow(s.mainWindow);
}

void ShowMessage(std::string_view title, std::string_view text) {
    if (kit::IsInstalled()) kit::backend().MessageBox(kit::BoxKind::Ok, title, text);
}

int AskYesNo(std::string_view title, std::string_view question) {
    if (!kit::IsInstalled()) return 0;
    return kit::backend().MessageBox(kit::BoxKind::YesNo, title, question) == 1 ? 1 : 0;
}

void SetStatusBarText(int part, std::string_view text) {
    if (!kit::IsInstalled()) return;
    kit::backend().SelectWindow(shellState().mainWindow);
    kit::backend().SetStatusBarText(part, trimRight(text));
}

std::string FormatDateTime(int length) {
    std::string text(length > 0 ? length : 0, ' ');
    if (length < 10) return text;
    kit::DateTime now = kit::Now();
    std::string date = FormatInteger(now.year, 4, 1) + "-" + FormatInteger(now.month, 2, 2) + "-" +
                       FormatInteger(now.day, 2, 2);
    if (length >= 18)
        date += "   " + FormatInteger(now.hour, 2, 2) + ":" + FormatInteger(now.minute, 2, 2);
    text.replace(0, date.size(), date);
    return text;
}

// Copies through a temporary file in the target's directory, renamed over the
// target, so a failed copy leaves an existing target whole; the target's
// permissions are kept.
int CopyFileChecked(std::string_view source, std::string_view target) {
    std::string from = trimRight(source), to = trimRight(target);
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) return 0;
    fs::path dest(to);
    bool existed = fs::exists(dest, ec);
    fs::perms perms = existed ? fs::status(dest, ec).permissions() : fs::perms::unknown;
    if (existed && (perms & fs::perms::owner_write) == fs::perms::none) return 0;
    fs::path temp = dest;
    temp += ".korvane-tmp";
    if (!kit::CopyFile(from, temp.string())) {
        fs::remove(temp, ec);
        return 0;
    }
    if (existed) fs::permissions(temp, perms, ec);
    fs::rename(temp, dest, ec);
    if (ec) {
        fs::remove(temp, ec);
        return 0;
    }
    return 1;
}

int DeleteFileChecked(std::string_view name) {
    return kit::DeleteFile(trimRight(name)) ? 1 : 0;
}

}  // namespace korvane
