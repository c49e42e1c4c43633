// The project record store: one record file held in memory as at most 1100
// lines, a lookup that hands out the records of a key in file order, and the
// rewriters that replace, append and delete records of a file on disk.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/regular_file.hpp"

namespace korvane {

constexpr int MAX_RECORD_LINES = 1100;
constexpr int RECORD_LINE_LENGTH = 256;

// Results of LoadProjectRecords besides the number of lines stored.
constexpr int RECORDS_EMPTY = -1;       // the file holds no line
constexpr int RECORDS_NOT_OPENED = -2;  // the file cannot be opened
constexpr int RECORDS_TOO_MANY = -3;    // more than MAX_RECORD_LINES lines, or more than
                                        // PROJECT_TEXT_LIMIT bytes, before the end line
                                        // (also the rewriters' refusal, below)
constexpr int RECORDS_HELD = -4;        // a rewrite refused: another program holds the project
// The box text ("Error" title) of a file from which no line can be read.
constexpr const char* ERROR_READING_RECFILE = "Error reading recfile";

// True for the results of a rewrite that was refused (the file stays as it
// was and the caller stops there): RECORDS_TOO_MANY and RECORDS_HELD.
inline bool RecordWriteRefused(int result) { return result == RECORDS_TOO_MANY || result == RECORDS_HELD; }

// Keys whose first ten data columns (line columns 11-20) are a label.
constexpr std::array<std::string_view, 15> LABEL_KEYS = {
    "XYZ ", "BETA", "BISO", "XSCA", "ANOM", "SDXY", "AXTB", "BXTB",
    "CXTB", "FXYZ", "SDBE", "SDBI", "PXYZ", "QPLO", "CRES"};

// Keys whose data are a text (a title, a space-group symbol, a file name):
// handed out as typed, no numbers joined, from column 11 (or after a comma
// or tab in columns 5-10).
constexpr std::array<std::string_view, 11> TEXT_KEYS = {
    "TITL", "PHTI", "SPGR", "PTIT", "PWPR", "PWUT", "PWSM", "PWFO", "PWDT", "PWBG", "PWWG"};

// FindRecord hands out the values of a record that no reader may take as
// typed behind this mark, where they begin: a decimal comma among values
// separated by blanks ("ZETT      -0,05 0 0"), or more values separated by
// commas alone than a reader of the record takes ("DAMP      1,5"). No
// number reader takes it, so every reader refuses the record as one it
// cannot read; messages show the record without it (ShownRecordData). No
// line read from a file holds it: that byte (Ctrl-Z) ends the file's text.
constexpr char UNREADABLE_VALUES_MARK = '\x1a';

struct RecordStore {
    // MAX_RECORD_LINES lines of RECORD_LINE_LENGTH characters once created by
    // the first load; empty after FreeProjectRecords. The loaded lines end with
    // an end line ("END"); a handed-out line is overwritten with "XXXX".
    std::vector<std::string> lines;
    std::string path;   // the file loaded, as given; empty after FreeProjectRecords
};
RecordStore& recordStore();   // the program's one store

bool IsLabelKey(std::string_view key);
bool IsTextKey(std::string_view key);

// A record's data as FindRecord hands it out, for a message: without the
// mark of a record no reader takes (UNREADABLE_VALUES_MARK).
std::string ShownRecordData(std::string_view data);

// Why a label cannot stand in the label field of a record as written (in
// columns 11 on, blanks up to column 20, the values after it): it holds a
// comma or a control character, which end a label, or a blank and then a
// number with a sign, a point or an exponent ("O -1"), where the record
// lookup begins the values. Empty when every label key reads it back whole.
// The editors refuse such a label where it is typed.
std::string LabelRefusal(std::string_view label);

// The one test of what a project is, wherever a file is taken as one (the
// open, Update, Update and run, Backup, Restore, Save as, the run's working
// copy, the twin and title tests, Log save, a batch's entries): text that
// before its end line (a line beginning "END" or "end", where the loader
// stops, or an end-of-file byte, Ctrl-Z, where the text stops: see
// TextBeforeEndOfFile) holds no control character besides tab, CR and LF,
// and holds a TITL or JOBT record before the lookup's end (its key in any
// case, then a blank, a comma, a tab or the line's end), whatever its other
// lines (records, blank lines, lines of notes); and that is none of the program's
// outputs (IsProgramOutputText: a listing, a CIF, a map, an image ...).
// Batch files opened as the project are judged by their extension, not by
// this.
bool IsProjectFileText(std::string_view bytes);

// The most text a project file holds before its end line: 1100 records of
// 256 columns, with room to spare for line ends and longer hand-written
// lines. The tests of project text read no further.
constexpr size_t PROJECT_TEXT_LIMIT = size_t(1) << 20;
// Why a file is no project when more comes before its end line.
std::string TooLongForAProject();   // "more than 1048576 bytes before its end line"

// The text of the regular file name as far as the loader reads it: up to
// and including its end line (a line beginning "END" or "end"), or all of
// it, up to an end-of-file byte (Ctrl-Z) without that byte (ReadUntilLine).
// TooLarge, without reading on, when more than PROJECT_TEXT_LIMIT bytes
// come before the end line: no project. The tests of project text above
// take this text.
FileRead ReadProjectText(std::string_view name, std::string& bytes);
// The same read of the regular file at the name itself (a link there is
// not followed: OpenRegularFileAtName), as the program's own copies of a
// project are read.
FileRead ReadProjectTextAtName(std::string_view name, std::string& bytes);

// True for a name ending in "mlt", "exp" or "edt" in any case: a batch file,
// never a project.
bool NamesBatchFile(std::string_view name);

// A file that may be replaced by a project: project text, not a batch file.
bool IsProjectTarget(std::string_view name, std::string_view bytes);

// The lines before the end line (a line beginning "END" or "end"), counted
// as a run counts its result's lines; more than MAX_RECORD_LINES is a file
// the store cannot load.
int RecordLinesBeforeEnd(std::string_view bytes);
// Of those lines, the ones whose key (compared in upper case) is none of
// keys: the lines that a rewrite of the records of those keys keeps.
int RecordLinesOfOtherKeys(std::string_view bytes, std::span<const std::string_view> keys);

// The data of one record line, blanks around it removed: from column 11,
// or right after a comma in columns 5-10, as FindRecord takes them (numbers
// not joined, no label taken off).
std::string RecordData(std::string_view line);

// The longest file name a record holds: its data part, columns 11-256.
constexpr size_t RECORD_NAME_LENGTH = 246;
// A file name as a record that holds it gives it back (RecordData): the
// blanks around it dropped. Names are kept, settled and written in this
// form, so that the name a command uses is the one every reader of the
// record takes.
std::string NameAsRecorded(std::string_view name);

// The data (as RecordData) of the first record of key in the text of a
// project file held whole, before its end line; false when there is none.
// Reads as the store would, without loading it and without a box.
bool FindRecordInText(std::string_view bytes, std::string_view key, std::string& data);
// The first record of key in such text as FindRecord hands it out (values
// from column 1, numbers joined), without the store; false when there is none.
bool FindRecordValuesInText(std::string_view bytes, std::string_view key, std::string& line);
// One record line as FindRecord would hand it out: values from column 1 (a
// label key's label in columns 1-10), numbers joined, blank-filled to
// RECORD_LINE_LENGTH. What every reader of the record takes from it.
std::string HandedOutRecord(std::string_view line);
// The lines of a project's text before the lookup's end line (a key "END"
// in any case), each cut or blank-filled to RECORD_LINE_LENGTH.
std::vector<std::string> RecordLinesInText(std::string_view bytes);

// Loads path into the store, its lines up to its end line or an end-of-file
// byte (ReadSlotLineWithin; a file without an end line gets one). Returns
// the number of lines stored (the end line included), RECORDS_EMPTY,
// RECORDS_NOT_OPENED or RECORDS_TOO_MANY, each failure with its message
// box. No more of the file is read than PROJECT_TEXT_LIMIT bytes before its
// end line: a file that holds more there (one without line ends, say) is
// refused with a box naming it, unread past the bound.
int LoadProjectRecords(std::string_view path);
void FreeProjectRecords();

// The next not yet handed-out record of key (compared in upper case) before
// the end line: 1 with line set (values from column 1, or label in columns
// 1-10 and values from column 11 for a label key; numeric values joined by
// commas except for LRES and the texts of TEXT_KEYS; behind
// UNREADABLE_VALUES_MARK for a record no reader may take as typed), 0 when
// none is left. An XYZ label that the digit of columns 15-20 would end with
// no atom type after it ends before the type typed after a blank in its
// field ("C1 6 0.25 ..." is C1 and 6).
int FindRecord(std::string_view key, std::string& line);
// The next not yet handed-out record of key as FindRecord hands it out, but
// as a whole record line the way the file holds it (key in upper case, data
// from column 11, trailing blanks removed), for a record kept as it is.
int FindRecordLine(std::string_view key, std::string& line);

// The next not yet handed-out record of key as the name of a file: its data
// as RecordData takes them (as written, moved left, no numbers joined), the
// one reading of the records that name files (PWPR, PWUT, PWSM, PWFO, PWDT,
// PWBG, PWWG) wherever they are read, from the store or (FindRecordInText)
// from a file's text. 1 with name set, 0 when none is left.
int FindNameRecord(std::string_view key, std::string& name);

// A name holding a tab or another control character names no file any
// reader may take: FindNameRecord hands it out as read but notes its record
// as one that cannot be read (NoteUnreadableRecord: the box "Error reading
// PWDT record" and a log line), and the commands stop, as at any record they
// cannot read; the settling of a project's names refuses it too.
bool HoldsControlCharacter(std::string_view name);

// The same without handing the record out: the next FindRecord of key still
// finds it.
int PeekRecord(std::string_view key, std::string& line);

// The number of records of key not yet handed out, before the end line.
int CountRecords(std::string_view key);

// Rewrite path with records in place of the lines of their keys; records are
// complete lines (key in columns 1-4, data from column 11). Each returns 0 on
// a failure, leaving the file unchanged, with a message box. ReplaceRecords,
// jAddRec and AppendRecords refuse a rewrite that would leave more than
// MAX_RECORD_LINES lines, a file the store could not load again: the result
// is RECORDS_TOO_MANY, the box "Error updating" names the file and the limit,
// and the file stays as it was. Every rewriter refuses to write the project
// file or working copy of a project that another program holds (or whose lock
// file cannot be used): the result is RECORDS_HELD, with the box of
// project_lock.hpp. A caller stops at either
// (it does not append instead).
//
// ReplaceRecords writes the records where the first line with the key of
// records[0] stands (skipping records whose columns 11-20 are blank) and
// returns how many it wrote. When that key is absent it returns 0 and leaves
// the file untouched.
int ReplaceRecords(std::string_view path, std::span<const std::string> records);
// The text of a project file as ReplaceRecords would leave it (its lines
// before the end line, cut to RECORD_LINE_LENGTH and without trailing
// blanks), or bytes unchanged when that key is absent; without a box.
std::string ReplaceRecordsInText(std::string_view bytes, std::span<const std::string> records);
// jAddRec drops the lines with the records' keys, appends the records and
// returns the number of lines written.
int jAddRec(std::string_view path, std::span<const std::string> records);
// DeleteRecords drops the lines of key and returns the number of lines written.
int DeleteRecords(std::string_view path, std::string_view key);
// AppendRecords keeps every line and appends the records after the last one,
// before where the end line stood; returns the number of lines written.
int AppendRecords(std::string_view path, std::span<const std::string> records);

}  // namespace korvane
