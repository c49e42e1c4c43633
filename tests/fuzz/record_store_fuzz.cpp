// Fuzz target: a project record file through the record store's loader and
// lookup, every record through the cell and atom parsers, and the file
// through the reflection-line reader.
#include <array>
#include <set>
#include <string>

#include "app/base/file_slots.hpp"
#include "app/base/record_fields.hpp"
#include "app/base/record_store.hpp"
#include "app/base/text_routines.hpp"
#include "fuzz_support.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteInput("project.rec", data, size);
    if (LoadProjectRecords(path) >= 1) {
        std::set<std::string> keys;   // every key the store holds, as a lookup asks for it
        for (std::string line : recordStore().lines) {
            UpperCaseKey(line);
            keys.insert(line.substr(0, 4));
        }
        keys.erase("XXXX");   // the mark of a handed-out line, never asked for
        std::string record;
        for (const std::string& key : keys) {
            while (FindRecord(key, record) == 1) {
                std::array<float, 6> cell{};
                float leading = 0;
                ParseCellRecord(record, cell, leading);
                AtomRecord atom;
                ParseAtomRecord(record, atom);
            }
        }
        FreeProjectRecords();
    }
    int slot = 0;
    if (OpenFileOnFreeUnit(slot, path, "old") == 1) {
        std::array<int, 4> integers{};
        std::array<float, 7> reals{};
        do ReadReflectionLine(slot, integers, reals);
        while (integers[0] != END_OF_REFLECTIONS);
        CloseSlot(slot);
    }
    return 0;
}
