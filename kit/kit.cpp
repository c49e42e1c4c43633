// Back-end selection, message-type switches, the clock and file operations,
// which are the same for every back end.
#include "kit/kit.hpp"

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace korvane::kit {
namespace {

std::unique_ptr<Backend>& current() {
    static std::unique_ptr<Backend> instance;
    return instance;
}

std::array<bool, MAX_MESSAGE_TYPE + 1>& enabledTypes() {
    static std::array<bool, MAX_MESSAGE_TYPE + 1> enabled = [] {
        std::array<bool, MAX_MESSAGE_TYPE + 1> e{};
        e.fill(true);
        e[MSG_MOUSE_UP] = false;
        e[MSG_MOUSE_MOVE] = false;
        return e;
    }();
    return enabled;
}

std::optional<DateTime>& fixedClock() {
    static std::optional<DateTime> when;
    return when;
}

}  // namespace

void Install(std::unique_ptr<Backend> backend) {
    current() = std::move(backend);
    enabledTypes() = {};
    enabledTypes().fill(true);
    enabledTypes()[MSG_MOUSE_UP] = false;
    enabledTypes()[MSG_MOUSE_MOVE] = false;
}

Backend& backend() {
    if (!current()) throw std::logic_error("no kit back end installed");
    return *current();
}

bool IsInstalled() { return current() != nullptr; }

void EnableMessageType(int type, bool on) {
    if (type >= 0 && type <= MAX_MESSAGE_TYPE) enabledTypes()[type] = on;
}

bool IsMessageTypeEnabled(int type) {
    return type >= 0 && type <= MAX_MESSAGE_TYPE ? enabledTypes()[type] : true;
}

DateTime Now() {
    if (fixedClock()) return *fixedClock();
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour, local.tm_min, local.tm_sec};
}

void SetFixedClock(const DateTime& when) { fixedClock() = when; }
void UseSystemClock() { fixedClock().reset(); }

bool CopyFile(const std::string& source, const std::string& target) {
    std::error_code ec;
    std::filesystem::copy_file(source, target,
                               std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

bool DeleteFile(const std::string& name) {
    std::error_code ec;
    return std::filesystem::remove(name, ec) && !ec;
}

}  // namespace korvane::kit
