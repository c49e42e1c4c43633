// The phase records counted against JOBT's phase count.
#include "app/base/phase_counts.hpp"

#include <algorithm>
#include <array>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"

namespace korvane {
namespace {

// The keys of which a project holds one record per phase.
constexpr std::string_view PHASE_KEYS[] = {"PHTI", "PHNA", "PHMW", "SPGR", "SCAL", "CSCA", "CELL", "CCEL",
                                           "ASYM", "CASY", "HWTH", "CHWT", "STSZ", "CSTS", "PKSH", "CPKS"};

}  // namespace

int DeclaredPhaseCount() {
    std::string text;
    std::array<int, 8> items{};
    if (!PeekRecord("JOBT", text) || fixed::read(text, "(8I5)", items) != fixed::READ_OK) return -1;
    return items[2] == 0 ? 1 : items[2];
}

std::string PhaseRecordsBeyondCount() {
    const int declared = DeclaredPhaseCount();
    if (declared < 0) return {};
    int blocks = 0;
    for (std::string_view key : PHASE_KEYS) blocks = std::max(blocks, CountRecords(key));
    if (blocks <= declared) return {};
    std::string text;
    std::array<int, 8> items{};
    PeekRecord("JOBT", text);
    fixed::read(text, "(8I5)", items);
    return "JOBT declares " + std::to_string(items[2]) + (items[2] == 1 ? " phase" : " phases") +
           " but the project holds the records of " + std::to_string(blocks);
}

bool PhaseRecordsMatchCount(std::string_view notWritten) {
    const std::string beyond = PhaseRecordsBeyondCount();
    if (beyond.empty()) return true;
    const std::string why = beyond + ": no reader can tell which phase they belong to; " + std::string(notWritten);
    ShowMessage("Error", why);
    WriteLogLine(why);
    return false;
}

}  // namespace korvane
