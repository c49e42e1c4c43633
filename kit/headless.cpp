// The scripted back end used by tests, benchmarks and CI.
#include "kit/headless.hpp"

namespace korvane::kit {

void HeadlessBackend::OpenMainWindow(const WindowSpec& spec) {
    RecordedWindow& w = windows[0];
    w.spec = spec;
    w.open = true;
}

int HeadlessBackend::OpenTextWindow(const WindowSpec& spec, int fontPoints) {
    int handle = nextHandle_++;
    RecordedWindow& w = windows[handle];
    w.spec = spec;
    w.open = true;
    w.isText = true;
    w.fontPoints = fontPoints;
    return handle;
}

void HeadlessBackend::CloseWindow(int window) {
    auto it = windows.find(window);
    if (it == windows.end()) return;
    it->second.open = false;
    if (window == 0)   // closing the main window closes its children
        for (auto& [handle, w] : windows) w.open = false;
}

bool HeadlessBackend::IsWindowOpen(int window) {
    auto it = windows.find(window);
    return it != windows.end() && it->second.open;
}

void HeadlessBackend::SetStatusBarParts(int parts) {
    statusBarParts = parts;
    statusBar.assign(parts > 0 ? parts : 0, std::string());
}

void HeadlessBackend::SetStatusBarText(int part, std::string_view text) {
    if (part >= 1 && part <= static_cast<int>(statusBar.size()))
        statusBar[part - 1] = std::string(text);
}

void HeadlessBackend::AppendTextLine(int window, std::string_view line) {
    auto it = windows.find(window);
    if (it == windows.end() || !it->second.open) return;   // a closed log drops lines
    it->second.lines.emplace_back(line);
}

int HeadlessBackend::MessageBox(BoxKind kind, std::string_view title, std::string_view text) {
    boxes.push_back({kind, std::string(title), std::string(text)});
    if (kind == BoxKind::Ok) return 1;
    if (boxAnswers.empty()) return 1;
    int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

Message HeadlessBackend::NextMessage() {
    while (!messages.empty()) {
        Message m = messages.front();
        messages.pop_front();
        if (IsMessageTypeEnabled(m.type)) return m;
    }
    // The script has run out: ask the main window to close so loops end.
    return Message{MSG_CLOSE_REQUEST, 0, 0, 0.0f, 0.0f};
}

bool HeadlessBackend::StartProgram(const std::vector<std::string>& argv) {
    startedPrograms.push_back(argv);
    return programsStart;
}

const std::vector<std::string>& HeadlessBackend::LogLines() const {
    static const std::vector<std::string> none;
    for (const auto& [handle, w] : windows)
        if (w.isText) return w.lines;
    return none;
}

HeadlessBackend& InstallHeadless() {
    auto b = std::make_unique<HeadlessBackend>();
    HeadlessBackend& ref = *b;
    Install(std::move(b));
    return ref;
}

}  // namespace korvane::kit
