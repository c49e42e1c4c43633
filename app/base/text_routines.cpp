/*
 * These are fixed-width text helpers that treat trailing blanks as padding. They trim text, change
 * case, clean up word and number lists, and split paths into directory, base name, stem and
 * extension, with ':', '\\' and '/' each counting as a separator. Most routines work on the
 * trimmed length and rewrite the string in place, blanking the tail positions they free so the
 * string keeps its size. The file also reads a real from a blank-or-number field, recognises
 * record keys and project kinds, reports text in UTF-16 or UTF-32, and compares file names by
 * their normalised absolute paths.
 */
#include "app/base/text_routines.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>


namespace korvane {
namespace {

bool IsSeparator(char c) { return c == ':' || c == '\\' || c == '/'; }

// Position (from 0) of the last separator within the trimmed path, or npos.
size_t LastSeparator(std::string_view path) {
    path = TrimRight(path);
    for (size_t i = path.size(); i-- > 0;)
        if (IsSeparator(path[i])) return i;
    return std::string_view::npos;
}

// These are the characters CleanNumberList keeps: digits, signs, a decimal point or comma, '/',
// blank and exponent letters; every other character becomes a blank.
bool IsNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || c == '.' || c == '/' ||
           c == ' ' || c == 'E' || c == 'e';
}

void CutName(std::string& name) {
    if (name.size() > size_t(FILE_NAME_LENGTH)) name.resize(FILE_NAME_LENGTH);
}

}  // namespace

int TrimmedLength(std::string_view text) {
    size_t n = text.find_last_not_of(' ');
    return n == std::string_view::npos ? 0 : int(n + 1);
}

std::string_view TrimRight(std::string_view text) { return text.substr(0, size_t(TrimmedLength(text))); }

std::string_view TrimBlanks(std::string_view text) {
    text = TrimRight(text);
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// Compacts text[begin, end) in place and blanks the freed tail. A run of blanks between two values
// becomes one comma, blanks beside a comma are dropped, and leading commas go. Example: "1  2 ,3"
// becomes "1,2,3" followed by two blanks.
void JoinValuesWithCommas(std::string& text, size_t begin, size_t end) {
    size_t w = begin;      // next position to write
    int blanks = 0;        // blanks since the last non-blank
    bool afterComma = false;
    for (size_t i = begin; i < end; ++i) {
        char c = text[i];
        if (c == ' ') {
            ++blanks;
        } else if (c == ',') {
            if (w > begin) text[w++] = ',';
            blanks = 0;
            afterComma = true;
        } else {
            if (blanks >= 1 && !afterComma && w > begin) text[w++] = ',';
            text[w++] = c;
            blanks = 0;
            afterComma = false;
        }
    }
    std::fill(text.begin() + long(w), text.begin() + long(end), ' ');
}

// Returns 1 for an all-blank text and leaves it unchanged; otherwise it returns 0 once stray
// characters are blanked and the values are joined by commas.
int CleanNumberList(std::string& text) {
    const size_t length = size_t(TrimmedLength(text));
    if (length == 0) return 1;
    for (size_t i = 0; i < length; ++i)
        if (!IsNumberCharacter(text[i])) text[i] = ' ';
    JoinValuesWithCommas(text, 0, length);
    return 0;
}

// An extension already in the file-name part is handed back in ext, and name is left unchanged.
// Otherwise the trimmed ext is appended after a dot and the name is cut to FILE_NAME_LENGTH. A dot
// inside a directory, as in "a.b/c", does not count.
void GetOrAddExtension(std::string& name, std::string& ext) {
    std::string_view trimmed = TrimRight(name);
    size_t separator = LastSeparator(trimmed);
    size_t fileStart = separator == std::string_view::npos ? 0 : separator + 1;
    size_t dot = trimmed.rfind('.');
    if (dot != std::string_view::npos && dot >= fileStart) {
        ext = std::string(trimmed.substr(dot + 1));
        return;
    }
    name = std::string(trimmed) + "." + std::string(TrimRight(ext));
    CutName(name);
}

// A name without a separator is joined to the directory with '/', after the directory's one
// trailing separator is dropped: "dat" in "C:\\proj\\" gives "C:\\proj/dat". The result is true
// while the trimmed name fits FILE_NAME_LENGTH.
bool PrefixDirectory(std::string& name, std::string_view directory) {
    std::string_view file = TrimRight(name);
    std::string_view dir = TrimRight(directory);
    if (!dir.empty() && IsSeparator(dir.back())) dir.remove_suffix(1);
    if (!std::any_of(file.begin(), file.end(), IsSeparator) && !dir.empty()) {
        std::string joined = std::string(dir) + "/" + std::string(file);
        AdjustLeft(joined);
        name = std::string(TrimRight(joined));
    }
    return TrimmedLength(name) <= FILE_NAME_LENGTH;
}

namespace {

constexpr std::string_view BATCH_ENDINGS_SMALL[] = {"mlt", "exp", "edt"};
constexpr std::string_view BATCH_ENDINGS_CAPITAL[] = {"MLT", "EXP", "EDT"};

// The position of the last '.' of the file name of a trimmed path, npos when
// the file name holds none.
size_t ExtensionDot(std::string_view trimmed) {
    const size_t separator = LastSeparator(trimmed);
    const size_t fileStart = separator == std::string_view::npos ? 0 : separator + 1;
    const size_t dot = trimmed.rfind('.');
    return dot != std::string_view::npos && dot >= fileStart ? dot : std::string_view::npos;
}

}  // namespace

// The result is empty unless the bytes begin with one of the four marks, so plain text or UTF-8
// with its own mark passes.
std::string UnreadEncodingFault(std::string_view bytes) {
    struct Mark {
        std::string_view bytes, encoding, shown;
    };
    // The UTF-32 marks first: the little-endian one begins as UTF-16's does.
    static constexpr Mark MARKS[] = {
        {std::string_view("\xFF\xFE\0\0", 4), "UTF-32 (little-endian)", "FF FE 00 00"},
        {std::string_view("\0\0\xFE\xFF", 4), "UTF-32 (big-endian)", "00 00 FE FF"},
        {"\xFF\xFE", "UTF-16 (little-endian)", "FF FE"},
        {"\xFE\xFF", "UTF-16 (big-endian)", "FE FF"},
    };
    for (const Mark& mark : MARKS)
        if (bytes.starts_with(mark.bytes))
            return "is in " + std::string(mark.encoding) + ": its first bytes are " + std::string(mark.shown) +
                   "; save it as UTF-8 or ASCII text to read it";
    return {};
}

// Only the first three characters after the file name's last dot are compared, in all-small or
// all-capital letters: "run.mltx" gives 1, while mixed case such as "Exp" gives 0.
int GetProjectKind(std::string_view path) {
    const std::string_view trimmed = TrimRight(path);
    const size_t dot = ExtensionDot(trimmed);
    if (dot == std::string_view::npos) return 0;
    const std::string_view ending = trimmed.substr(dot + 1, 3);
    for (int k = 0; k < 3; ++k)
        if (ending == BATCH_ENDINGS_SMALL[k] || ending == BATCH_ENDINGS_CAPITAL[k]) return k + 1;
    return 0;
}

// The separator is kept: "C:\\a\\b.rec" gives "C:\\a\\", and a bare name gives an empty string.
std::string GetDirectoryPart(std::string_view path) {
    size_t p = LastSeparator(path);
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

// The name is cut at its first dot, so "x.tar.rec" gives "x".
std::string GetBaseName(std::string_view path) {
    std::string_view trimmed = TrimRight(path);
    size_t p = LastSeparator(trimmed);
    std::string_view file = p == std::string_view::npos ? trimmed : trimmed.substr(p + 1);
    return std::string(file.substr(0, file.find('.')));
}

// Only a ".rec" ending, in any case, is taken off: "Run.REC" gives "Run", while "a.mlt" stays
// "a.mlt".
std::string GetProjectStem(std::string_view path) {
    std::string_view trimmed = TrimRight(path);
    const size_t p = LastSeparator(trimmed);
    std::string file(p == std::string_view::npos ? trimmed : trimmed.substr(p + 1));
    constexpr std::string_view PROJECT_EXTENSION = ".rec";
    if (EndsWithAnyCase(file, PROJECT_EXTENSION)) file.resize(file.size() - PROJECT_EXTENSION.size());
    return file;
}

std::string DerivedFileName(std::string_view stem, std::string_view extension) {
    return "%" + std::string(TrimRight(stem)) + std::string(extension);
}

void UpperCaseChar(char& c) {
    if (c >= 'a' && c <= 'z') c = char(c - 32);
}

void LowerCaseChar(char& c) {
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
}

void UpperCaseKey(std::string& key) {
    for (size_t i = 0; i < 4 && i < key.size(); ++i) UpperCaseChar(key[i]);
}

// True when the first three characters are all above blank and the fourth is a comma or a control
// character; a line shorter than four characters is never a match.
bool EndsThreeLetterKey(std::string_view line) {
    if (line.size() < 4 || !(line[3] == ',' || static_cast<unsigned char>(line[3]) < ' ')) return false;
    return std::none_of(line.begin(), line.begin() + 3, [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// A three-letter key gets one blank appended; otherwise the first four characters are taken and
// padded when shorter. All four are upper-cased: "abc,1" gives "ABC " and "atom" gives "ATOM".
std::string RecordKey(std::string_view line) {
    std::string key(line.substr(0, EndsThreeLetterKey(line) ? 3 : 4));
    key.resize(4, ' ');
    UpperCaseKey(key);
    return key;
}

void LowerCaseKey(std::string& key) {
    for (size_t i = 0; i < 4 && i < key.size(); ++i) LowerCaseChar(key[i]);
}

void UpperCaseText(std::string& text) {
    for (int i = 0, n = TrimmedLength(text); i < n; ++i) UpperCaseChar(text[size_t(i)]);
}

// The tail is lower-cased before the comparison, so ending must be given in small letters;
// trailing blanks of name are ignored.
bool EndsWithAnyCase(std::string_view name, std::string_view ending) {
    std::string tail(TrimRight(name));
    if (tail.size() < ending.size()) return false;
    tail = tail.substr(tail.size() - ending.size());
    LowerCaseText(tail);
    return tail == ending;
}

void LowerCaseText(std::string& text) {
    for (int i = 0, n = TrimmedLength(text); i < n; ++i) LowerCaseChar(text[size_t(i)]);
}

// Removes both leading and inner blanks; a text whose trimmed length is under 2 is left alone.
void RemoveBlanks(std::string& text) {
    const size_t t = size_t(TrimmedLength(text));
    if (t < 2) return;
    size_t w = 0;
    for (size_t i = 0; i < t; ++i)
        if (text[i] != ' ') text[w++] = text[i];
    std::fill(text.begin() + long(w), text.begin() + long(t), ' ');
}

// Returns the position of the trimmed pattern in the trimmed text, counting from 1, or 0 when it
// is absent; an all-blank pattern matches at 1.
int FindSubstring(std::string_view text, std::string_view pattern) {
    pattern = TrimRight(pattern);
    if (pattern.empty()) return 1;
    size_t at = TrimRight(text).find(pattern);
    return at == std::string_view::npos ? 0 : int(at + 1);
}

void AdjustLeft(std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos || first == 0) return;
    size_t t = size_t(TrimmedLength(text));
    std::copy(text.begin() + long(first), text.begin() + long(t), text.begin());
    std::fill(text.begin() + long(t - first), text.begin() + long(t), ' ');
}

void AdjustRight(std::string& text) {
    size_t t = size_t(TrimmedLength(text));
    if (t == 0 || t == text.size()) return;
    std::copy_backward(text.begin(), text.begin() + long(t), text.end());
    std::fill(text.begin(), text.end() - long(t), ' ');
}

// Word n, counting from 1 and separated by blanks, is left at the front with everything after it
// blanked, and a ')' ends the word just after itself. A step that finds no blank changes nothing,
// so past the last word the last word remains. Example: "a b c" with n 2 gives "b" and blanks.
void GetWord(int n, std::string& text) {
    const size_t length = size_t(TrimmedLength(text));
    AdjustLeft(text);
    for (int word = 2; word <= n; ++word) {
        size_t blank = text.substr(0, length).find(' ');
        if (blank == std::string::npos) continue;
        text.erase(0, blank);
        text.append(blank, ' ');
        AdjustLeft(text);
    }
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == ' ') {
            std::fill(text.begin() + long(i), text.end(), ' ');
            return;
        }
        if (text[i] == ')') {
            std::fill(text.begin() + long(i) + 1, text.end(), ' ');
            return;
        }
    }
}

// An all-blank field reads as 0. Otherwise the whole trimmed text must parse as a float, and value
// is left unchanged when it does not.
bool ReadBlankOrReal(std::string_view text, float& value) {
    const std::string t(TrimRight(text));
    const size_t first = t.find_first_not_of(' ');
    if (first == std::string::npos) {
        value = 0.0f;
        return true;
    }
    char* end = nullptr;
    const float v = std::strtof(t.c_str() + first, &end);
    if (end != t.c_str() + t.size()) return false;
    value = v;
    return true;
}

// Backslashes become slashes, and each name is made absolute against the current directory and
// normalised, so "a/../b" matches "b". Case is kept, and a blank name never matches.
bool SameFileName(std::string_view a, std::string_view b) {
    auto normal = [](std::string_view name) {
        std::string n(TrimRight(name));
        std::replace(n.begin(), n.end(), '\\', '/');
        std::error_code ec;
        return std::filesystem::absolute(std::filesystem::path(n), ec).lexically_normal();
    };
    return TrimmedLength(a) > 0 && TrimmedLength(b) > 0 && normal(a) == normal(b);
}

}  // namespace korvane
