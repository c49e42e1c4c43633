// Text and path routines on blank-padded texts: number-list cleaning, file
// name parts, case, blanks, substrings, words, adjustment and file appending.
// Paths take ':', '\' and '/' as separators; names are joined with '/'.
#pragma once
#include <string>
#include <string_view>

namespace korvane {

constexpr int FILE_NAME_LENGTH = 256;   // the longest file name the program forms

// The position (from 1) of the last non-blank character, 0 for a blank text.
int TrimmedLength(std::string_view text);
std::string_view TrimRight(std::string_view text);
// The text without its leading and trailing blanks.
std::string_view TrimBlanks(std::string_view text);

// Turns text into a comma-separated list of numbers: characters other than
// digits, + , - . / blank E e become blanks, runs of blanks between numbers
// one comma, leading blanks and commas vanish; "1,,2" keeps its empty item.
// Returns 1 (text untouched) for an all-blank text, else 0.
int CleanNumberList(std::string& text);

// The rewrite step of the cleaning alone, on text[begin, end): runs of blanks
// between values become one comma, blanks next to a comma and blanks and
// commas before the first value vanish, the rest of the range is blanked.
void JoinValuesWithCommas(std::string& text, size_t begin, size_t end);

// When the file part of name (after the last separator) holds a '.', ext
// receives the text after its last '.'; otherwise name becomes name + '.' + ext.
void GetOrAddExtension(std::string& name, std::string& ext);

// Puts directory + '/' in front of a name that holds no separator; one
// trailing separator of directory is dropped. A blank directory changes
// nothing. The name is never cut: false when it is then over
// FILE_NAME_LENGTH characters, for the caller to refuse or replace.
bool PrefixDirectory(std::string& name, std::string_view directory);

// The kind of a project path by the three characters after the last '.' of
// its file name (not of its directories): 1 for "mlt" or "MLT" (a project
// list), 2 for "exp" or "EXP" (a record-patch file), 3 for "edt" or "EDT" (a
// list with patches); 0, a single project, for anything else, mixed case
// such as "Mlt" and a name without '.' included.
int GetProjectKind(std::string_view path);

// Editors that save UTF-8 (Windows Notepad among them) may put a byte-order
// mark before the text. It is no part of the first line: every reader of a
// project, list or patch file takes the text after it.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// The text without the byte-order mark it begins with, if any.
inline std::string_view WithoutByteOrderMark(std::string_view text) {
    return text.starts_with(BYTE_ORDER_MARK) ? text.substr(BYTE_ORDER_MARK.size()) : text;
}

// Editors may also save text in UTF-16 (or UTF-32), led by its byte-order
// mark, which no reader of the program takes: the clause that refuses such
// a text after its name ("is in UTF-16 (little-endian): its first bytes are
// FF FE; save it as UTF-8 or ASCII text to read it"), or "" for a text that
// begins with no such mark.
std::string UnreadEncodingFault(std::string_view bytes);

// DOS editors may end a text file with an end-of-file byte (Ctrl-Z), after
// its last line end or right after its last text. It ends the text of a
// project, a batch list, a patch file and a CIF, as it ends a pattern file:
// what stands before it on its line is that line's last text, and nothing
// after it is read (a Ctrl-Z in the middle of a line ends the text there,
// as DOS editors mean it). No command writes one back.
inline constexpr char END_OF_FILE_BYTE = '\x1a';
// The text before its first end-of-file byte; all of it when it holds none.
inline std::string_view TextBeforeEndOfFile(std::string_view bytes) {
    return bytes.substr(0, bytes.find(END_OF_FILE_BYTE));
}

// Where the line of text that begins at begin ends: the position of its
// line end, which is a LF, a CR LF or a CR alone wherever it stands (files
// written on any system, and lines pasted from one into a file of another),
// with next set to where the following line begins; npos, next untouched,
// when no line end follows begin. Every reader of a project, a batch list,
// a patch block or a CIF splits its text here, ended by an end-of-file byte
// (ForEachTextLine, ReadUntilLine, and on a slot ReadSlotLinePart with
// LineEnds::Text), so a file reads as the same lines wherever it is read.
inline size_t FindLineEnd(std::string_view bytes, size_t begin, size_t& next) {
    const size_t end = bytes.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) return end;
    next = end + 1;
    if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
    return end;
}

// Calls each(line) for every line of the text bytes in order, a byte-order
// mark before the first and each line's end (FindLineEnd) taken off, up to
// an end-of-file byte (TextBeforeEndOfFile) or until each returns false.
template <class Each>
void ForEachTextLine(std::string_view bytes, Each each) {
    bytes = TextBeforeEndOfFile(WithoutByteOrderMark(bytes));
    for (size_t begin = 0; begin < bytes.size();) {
        size_t next = bytes.size();
        size_t end = FindLineEnd(bytes, begin, next);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(begin, end - begin);
        begin = next;
        if (!each(line)) return;
    }
}

// The path up to and including its last separator; blank when it has none.
std::string GetDirectoryPart(std::string_view path);
// The part after the last separator and before the first '.' that follows it.
std::string GetBaseName(std::string_view path);
// The stem of the names of a project's own files: the file name without its
// folder and without a final ".rec" in any case; every other dot stays, so
// that projects in one folder never share a file ("example.v2.rec" gives
// "example.v2", "example.mlt" and "example.rec1" stay whole). A name.rec
// without an inner dot gives what GetBaseName gives.
std::string GetProjectStem(std::string_view path);
// The name of a file the program derives from a project, by the project's
// stem: "%" + stem + extension ("%example.v2.par"), without a folder.
std::string DerivedFileName(std::string_view stem, std::string_view extension);
// True when two file names name the same file: both made absolute against
// the current directory, '\' taken as '/'; false when either is blank.
bool SameFileName(std::string_view a, std::string_view b);

void UpperCaseChar(char& c);
void UpperCaseKey(std::string& key);    // its first 4 characters
// True when column 4 of a record line holds a comma or a control character
// (a tab) right after three key characters ("XYZ,C1,6,..."): it ends the
// key, as a blank would, and the data begin right after it.
bool EndsThreeLetterKey(std::string_view line);
// The key of a record line: its first 4 characters, padded with blanks, in
// upper case; a three-letter key ended by a comma or a tab in column 4 is
// those three and a blank ("XYZ ").
std::string RecordKey(std::string_view line);
void UpperCaseText(std::string& text);
void LowerCaseChar(char& c);
void LowerCaseKey(std::string& key);
void LowerCaseText(std::string& text);
// Whether the name, trailing blanks off, ends in ending (given in lower
// case) in any case.
bool EndsWithAnyCase(std::string_view name, std::string_view ending);

// Closes up the blanks before the trimmed length; the field keeps its size.
void RemoveBlanks(std::string& text);
// First position (from 1) of the trimmed pattern in the trimmed text, 0 when
// absent, 1 for a blank pattern. Case-sensitive.
int FindSubstring(std::string_view text, std::string_view pattern);
// Replaces text by its n-th blank-separated word, cut after a ')'.
void GetWord(int n, std::string& text);
void AdjustLeft(std::string& text);
void AdjustRight(std::string& text);

// A dialog field's text as a real: a blank field reads 0; false (value
// unchanged) when the text, blanks cut on both sides, is not wholly a number.
bool ReadBlankOrReal(std::string_view text, float& value);

}  // namespace korvane
