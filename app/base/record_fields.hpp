// Readers of the data of CELL, "XYZ " and CRES records as the record lookup
// returns them, and the writer and reader of the 100-column lines of the Fourier
// reflection file (4I4, 2F12.1, F12.5, F12.1, 2F12.5, F12.4; 999 ends it).
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

constexpr int REFLECTION_LINE_LENGTH = 100;
constexpr int END_OF_REFLECTIONS = 999;   // first integer of the closing line

// True when a value of a record's data text, as the record lookup returns it,
// holds two decimal points: two values written into each other's columns
// ("5.431000102.838448", by a writer that filled a field up to its first
// column), which a fixed-width read would split in the wrong place. The
// label field of a label key is not looked at.
bool HoldsRunTogetherValues(std::string_view key, std::string_view text);

// The values an XYZ record holds after its label: the type, x, y, z,
// occupancy, B and four flags.
constexpr int ATOM_RECORD_VALUES = 10;

// True when a record's data, as the record lookup returns it, holds more
// values than the record has: an XYZ record with more than
// ATOM_RECORD_VALUES after its label field, as when a comma typed in the
// label ("Si,1") ended the label there and moved every value a place on.
// Other keys are not looked at (their readers take the values they need).
bool HoldsSurplusValues(std::string_view key, std::string_view text);

// Reads a, b, c, alpha, beta, gamma (Angstrom, degrees). When the record holds
// seven values and the first is below 2.5, that first value is the leading
// value and the cell follows it; otherwise leadingValue keeps what it was.
// An angle of exactly 0 becomes 90. False, with a cell of no volume, for a
// record that cannot be read as written (run-together values, a letter in a
// number, two values apart in one field): its callers read it through
// ReadRecordWith (app/base/record_reads.hpp), which reports it, and stop.
bool ParseCellRecord(std::string_view text, std::array<float, 6>& cell, float& leadingValue);

struct AtomRecord {
    std::string label;   // 4 characters
    int type = 0;        // scattering-set number; -1 for an unreadable line
    float x = 0, y = 0, z = 0, occupancy = 0, b = 0;
};

// Reads "label, type, x, y, z, occupancy, B" (the type as I4); when the type is missing or not a
// whole number, "label, x, y, z, occupancy, type, B". False, with type -1,
// for a line that reads in neither or holds surplus values (HoldsSurplusValues): its callers read it through
// ReadRecordWith (app/base/record_reads.hpp), which reports it, and stop.
bool ParseAtomRecord(std::string_view text, AtomRecord& atom);

// A distance restraint's record (CRES): the central atom's label, the target
// distance in Angstrom and the restraint's weight.
struct RestraintRecord {
    std::string label;        // 4 characters
    float distance = 0, weight = 0;
    bool weightFirst = false; // written in the order of earlier versions
};

// Reads "label, distance, weight", the order the records are written in
// (distance in columns 21-30, weight in 31-40). Earlier versions of the
// restraints dialog wrote the weight first, as a whole number with its point
// and no decimals ("2500."), then the distance with decimals ("1.890"); a
// record whose first value is written so and whose second holds decimal
// digits is read in that order, with weightFirst set. False when the record
// cannot be read. The phase editor and the refinement both read CRES here.
bool ParseRestraintRecord(std::string_view text, RestraintRecord& restraint);

// Writes one 100-column line on the file open on slot.
void WriteReflectionLine(int slot, std::span<const int, 4> integers, std::span<const float, 7> reals);
// Reads the next line; at the end of the file or on a read error integers[0]
// becomes END_OF_REFLECTIONS (values read before stay as read).
void ReadReflectionLine(int slot, std::span<int, 4> integers, std::span<float, 7> reals);

}  // namespace korvane
