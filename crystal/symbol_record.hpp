// A phase's SPGR record as every reader takes it (the run, the editors, the
// CIF export, Tables, Distances and the Fourier calculation): the symbol the
// program reads from the record's 20 columns, with its note and mark, or why
// no reader takes it.
#pragma once
#include <string>
#include <string_view>

#include "crystal/space_group_operators.hpp"

namespace korvane::crystal {

enum class SymbolRecordStatus {
    Read,         // the symbol names a group the program builds
    Unreadable,   // the symbol reads as no group ("Q 9 9", "Pnmx", operators that form no
                  // group, "P 1 21/b 1"), or its parts cannot be told apart ("P4/nmmm"), or
                  // the interpreter puts its centre of symmetry off the origin
    Refused,      // a mark the program does not read, or a word that may be meant as the axes mark
};

// How the 20 columns of an SPGR record read. The symbol is a lattice letter,
// at most three direction parts and an origin or axes mark:
// - symbols or parts typed together are read as the CIF import reads a
//   file's symbol: the setting of the program's table with those letters
//   ("C4221" is C 4 2 21), else spaced by FormatSpaceGroupSymbol ("F-43m",
//   "Fm-3m", "P63/mmc", "F -43m", "F-4 3 m" read as F -4 3 M, F M 3 M,
//   P 63/M M C), where that reading splits them and keeps every character;
//   a symbol whose parts are each a lattice letter or one direction symbol is
//   read as typed, as the interpreter has always read it ("C -1", "P 31 2 1"),
//   and one whose parts neither reading tells apart is refused ("P4/nmmm");
//   the lattice R has no screw axes ("R 32" is R 3 2);
// - a full symbol typed spaced ("P 21/m 2/m 2/a", "P 4/n 21/m 2/m", "R -3 2/c")
//   is read as the setting of the table its short symbol names, as the CIF
//   import reduces a file's, unless the interpreter reads it as typed as that
//   group (at the program's origin or the Tables'), which it keeps;
// - subscripts written "2_1" or "4(2)" read as "21" and "42" ("P2_1/c",
//   "P4(2)/mnm"); e-glide symbols ("Cmce", "C m c e", "Ccce") as the older
//   symbol of the same setting (C M C A, C C C A at origin choice 2);
// - a monoclinic short symbol of a b glide ("P 21/b", "P b", "I 2/b") reads as
//   the setting of unique axis c it names (P 1 1 21/b), where the table has one;
//   a monoclinic symbol whose glide lies along its unique axis ("P 1 21/b 1",
//   "C 2/b") names no group and is refused; short symbols of the lattice B
//   keep their reading on axis b;
// - the first word that holds anything but direction symbols ("cubic", "SiC",
//   "#"), and every word after the third direction part and its mark, begin
//   the note, which no reader takes as part of the symbol;
// - ":1" or ":2" names an origin choice, read where the program builds the
//   group at that origin ("Fd-3m:2") and refused otherwise ("Fd-3m:1");
//   ":H" and ":R" (and a bare H or R closing a symbol of the lattice R) name
//   the hexagonal and the rhombohedral axes of a rhombohedral group;
// - after a rhombohedral symbol without a mark, a note that begins with a
//   word beginning with R or H ("rhombohedral", "hexagonal axes") may be
//   meant as the mark, and is refused.
struct SymbolRecord {
    SymbolRecordStatus status = SymbolRecordStatus::Unreadable;
    std::string symbol;     // what the interpreter reads: 20 characters, upper case
    std::string shown;      // the symbol as read, for a listing: as typed, or spaced ("F -4 3 M")
    std::string name;       // the symbol as typed with its mark, note left out, blanks and the marks
                            // of subscripts removed ("F-43m", "Fd-3m:2", "P21/c" of "P2_1/c")
    std::string typed;      // the symbol part of the record as typed (trailing blanks removed)
    std::string note;       // the words after the symbol
    std::string mark;       // "1", "2", "H" or "R" as typed after a colon or closing an R symbol
    bool spaced = false;    // read through the spacing of compact symbols
    bool asNamed = false;   // read as the setting a full symbol, subscripts, an e glide or a short
                            // monoclinic symbol of a b glide name ("P 21/m 2/m 2/a" as P M M A)
    std::string refusal;    // why no reader takes it (status not Read): "the symbol reads as no space group"
    int operatorCount = 0;  // the operators of a symbol read: the run's own
    OperatorList operators{};
};

// Reads the data of an SPGR record as the record lookup hands it out (a note
// after "!" already gone); only its first 20 characters are the symbol's field.
SymbolRecord ReadSymbolRecord(std::string_view data);

// The line that says how the record was read when it was not read as typed
// (spaced, read as named, a mark, a note): "SPGR F-43m is read as F -4 3 M";
// empty otherwise.
std::string SymbolReadingText(const SymbolRecord& record);

// The operators of a record's symbol for the editors, as the library's entry
// point GenerateSpaceGroupOperators gives them: the symbol is upper-cased in
// place and read as every reader reads it; one that does not read is
// reported in that routine's box ("Spacegroup problems (1)" or "(2)",
// "Reset to P 1") and replaced by "P 1" (the caller keeps it).
void GenerateRecordOperators(std::string& symbol, int& operatorCount, OperatorList& operators);

// The symbol of a record the readers that show it take: the symbol read when
// the record reads, else its 20 columns as typed (the fields an editor sets up
// from a symbol it cannot read, as for any symbol that names no group).
std::string SymbolOfRecord(std::string_view data);

}  // namespace korvane::crystal
