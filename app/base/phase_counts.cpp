// The phase records counted against JOBT's phase count.
#include "app/base/phase_counts.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "app/base/fixed_format.hpp"
#include "app/base/messages.hpp"
#include "app/base/record_store.hpp"

namespace korvane {
namespace {

// The keys of which a project holds one record per phase.
constexpr std::string_view PHASE_KEYS[] = {"PHTI", "PHNA", "PHMW", "SPGR", "SCAL", "CSCA", "CELL", "CCEL",
                                           "ASYM", "CASY", "HWTH", "CHWT", "STSZ", "CSTS", "PKSH", "CPKS"};

// The phases JOBT declares, 0 counting as 1; false without a JOBT record
// or with one that cannot be read.
bool PeekDeclaredPhases(int& phases) {
    std::string text;
    std::array<int, 8> items{};
    if (!PeekRecord("JOBT", text) || fixed::read(text, "(8I5)", items) != fixed::READ_OK) return false;
    phases = items[2] == 0 ? 1 : items[2];
    return true;
}

// The atom counts of the PHNA records of the first `phases` phases, as the
// run's input step reads them, taken without consuming a record; false when
// one is missing, cannot be read or is negative.
bool PeekAtomCounts(int phases, std::vector<int>& counts) {
    RecordStore& store = recordStore();
    const std::vector<std::string> kept = store.lines;
    bool read = true;
    std::string text;
    for (int p = 0; p < phases && read; ++p) {
        int count = 0;
        read = FindRecord("PHNA", text) && fixed::read(text, "(I5)", count) == fixed::READ_OK && count >= 0;
        counts.push_back(count);
    }
    store.lines = kept;
    return read;
}

}  // namespace

int DeclaredPhaseCount() {
    int phases = 0;
    return PeekDeclaredPhases(phases) ? phases : -1;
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

std::string AtomRecordsApartFromCounts(std::initializer_list<std::string_view> keys, bool fewerToo) {
    std::vector<int> counts;
    int declared = 0;
    if (!PeekDeclaredPhases(declared) || !PeekAtomCounts(declared, counts)) return {};
    long long counted = 0;
    std::string sum;
    for (int count : counts) {
        counted += count;
        sum += (sum.empty() ? "" : " + ") + std::to_string(count);
    }
    std::string held;
    bool apart = false;
    size_t k = 0;
    for (std::string_view key : keys) {
        const int n = CountRecords(key);
        apart = apart || n > counted || (fewerToo && k == 0 && n < counted);
        held += (k == 0 ? "" : k + 1 == keys.size() ? " and " : ", ") + std::to_string(n) + " " + std::string(key);
        ++k;
    }
    if (!apart) return {};
    return (counts.size() == 1 ? "The PHNA record counts " : "The PHNA records count ") + std::to_string(counted) +
           (counted == 1 ? " atom" : " atoms") + (counts.size() > 1 ? " (" + sum + ")" : "") +
           " but the project holds " + held + " records";
}

bool AtomRecordsMatchCounts(std::string_view notWritten) {
    const std::string apart = AtomRecordsApartFromCounts({"XYZ"}, true);
    if (apart.empty()) return true;
    const std::string why = apart + ": no reader can tell which phase each atom belongs to; mend the counts or the "
                                    "records with Edit all; " + std::string(notWritten);
    ShowMessage("Error", why);
    WriteLogLine(why);
    return false;
}

}  // namespace korvane
