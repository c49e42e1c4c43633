// Readers of the data of CELL, "XYZ " and CRES records as the record lookup
// returns them, and the writer and reader of the 100-column lines of the Fourier
// reflection file (4I4, 2F12.1, F12.5, F12.1, 2F12.5, F12.4; 999 ends it).
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "app/base/record_reads.hpp"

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

// The next CELL record of the loaded project read through ParseCellRecord,
// the one reading of the record every reader takes (the run, the editors,
// the phase commands and the outputs); one it cannot read is reported as
// ReadRecordWith reports it (app/base/record_reads.hpp). Missing leaves cell
// as it is.
RecordRead ReadCellRecord(std::array<float, 6>& cell);

// The highest scattering set an atom type names (100, deuterium); a higher
// one reads as it, as the refinement clips it.
constexpr int MAX_ATOM_TYPE = 100;

struct AtomRecord {
    std::string label;   // 4 characters
    int type = 0;        // scattering-set number, 1 to MAX_ATOM_TYPE; -1 for an unreadable line
    float x = 0, y = 0, z = 0, occupancy = 0, b = 0;
    std::array<int, 4> flags{};   // the site divisor and the special-position flags of x, y and z
};

// The one reading of an XYZ record, for the refinement, the editors, the
// phase commands and the outputs alike: "label, type, x, y, z, occupancy,
// B, four flags" (A4,6X,I4,5F9.0,4I3), each value as typed. False, with
// type -1, for a record that cannot be read so: a type that is no whole
// number of at least 1 (never read as hydrogen), a letter or two points in
// a value, flags that are no whole numbers, more values than the record has
// (HoldsSurplusValues), or the mark of a record the lookup refuses. Its
// callers read it through ReadRecordWith (app/base/record_reads.hpp) or the
// run's record reader, which report it, and stop.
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
