#include "app/base/record_store.hpp"

#include <algorithm>
#include <optional>

#include "kit/atomic_file.hpp"
#include "app/base/bounded_lines.hpp"
#include "app/base/file_slots.hpp"
#include "app/base/messages.hpp"
#include "app/base/output_content.hpp"
#include "app/base/project_lock.hpp"
#include "app/base/record_reads.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

const std::string& BlankLine() {
    static const std::string blank(RECORD_LINE_LENGTH, ' ');
    return blank;
}

std::string Fitted(std::string_view text) {
    std::string line(text.substr(0, RECORD_LINE_LENGTH));
    line.resize(RECORD_LINE_LENGTH, ' ');
    return line;
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < ' '; }
bool IsEndKey(std::string_view key) { return key.substr(0, 3) == "END"; }
bool IsLoaderEnd(std::string_view line) { return line.substr(0, 3) == "END" || line.substr(0, 3) == "end"; }

// Keys whose columns 5-10 hold a label of the writer's, which no reader takes.
bool HoldsLabelInColumn5(std::string_view key) { return key == "CXYZ" || key == "CBET"; }

// Where the data of a record line start: column 11, or right after a comma
// (or another control character) in columns 5-10, or right after one in
// column 4 that ends a three-letter key ("XYZ,C1,6,..."). A record of values
// typed from a column in 5-10 ("SCAL 0.0012 0.5", "HWTH 0.01 -0.005") has
// its data from that column: its first value is not cut. So has a text (a
// title, a symbol, a file name) typed after a blank column 5 ("TITL My SiC
// sample", "PWDT data/SiC_Zn.gdf"); one whose column 5 holds more of a key
// word ("TITLE     My sample") keeps column 11. LRES and the CXYZ and CBET
// labels keep their columns.
size_t DataStart(std::string_view line) {
    if (EndsThreeLetterKey(line)) return 4;
    const std::string key = RecordKey(line);
    const bool text = IsTextKey(key);
    const bool values = !text && key != "LRES" && !HoldsLabelInColumn5(key);
    for (size_t i = 4; i < 10 && i < line.size(); ++i) {
        if (line[i] == ',' || IsControl(line[i])) return i + 1;
        if (values && line[i] != ' ') return i;
        if (text && i > 4 && line[4] == ' ' && line[i] != ' ') return i;
    }
    return std::min<size_t>(10, line.size());
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Keys whose text names a file.
bool IsNameKey(std::string_view key) { return IsTextKey(key) && key.substr(0, 2) == "PW"; }

// A text record's data as every reader takes it. In a title, a phase or
// map title and a space-group symbol a tab or another control character is
// a blank; a space-group record's note after "!" ("F -4 3 M ! typed by
// hand") is no part of its symbol. A file name stays as typed.
std::string ReadText(std::string_view key, std::string_view data) {
    std::string text(data);
    if (IsNameKey(key)) return text;
    if (key == "SPGR") text = text.substr(0, text.find('!'));
    for (char& c : text)
        if (IsControl(c)) c = ' ';
    return text;
}

bool IsValueCharacter(char c) {
    return IsDigit(c) || c == '+' || c == ',' || c == '-' || c == '.' || c == '/' || c == ' ' || c == 'E' ||
           c == 'e';
}

// A D (or d) between the digits of a number and its exponent, as in 1D-3:
// the exponent letter of double precision, which the readers take as E.
bool IsExponentD(std::string_view text, size_t i) {
    if (text[i] != 'D' && text[i] != 'd') return false;
    if (i == 0 || i + 1 >= text.size()) return false;
    const char before = text[i - 1], after = text[i + 1];
    return (IsDigit(before) || before == '.') && (IsDigit(after) || after == '+' || after == '-');
}

// True when the values from position begin hold only characters a number
// may hold (a control character counts as a blank, a D exponent as E): the
// values the lookup joins with commas.
bool HoldsNumbersOnly(std::string_view line, size_t begin) {
    const size_t end = size_t(TrimmedLength(line));
    for (size_t i = begin; i < end; ++i)
        if (!IsControl(line[i]) && !IsValueCharacter(line[i]) && !IsExponentD(line, i)) return false;
    return true;
}

// Joins the numeric values from position begin with commas, an exponent
// written with D turned into E; a character that cannot belong to a number
// leaves the values as they stand.
void NormaliseValues(std::string& line, size_t begin) {
    if (!HoldsNumbersOnly(line, begin)) return;
    const size_t end = size_t(TrimmedLength(line));
    for (size_t i = begin; i < end; ++i) {
        if (IsControl(line[i])) line[i] = ' ';
        else if (line[i] == 'D' || line[i] == 'd') line[i] = 'E';
    }
    if (end > begin) JoinValuesWithCommas(line, begin, end);
}

bool EndsNumber(char c) { return c == ' ' || c == ',' || IsControl(c); }

// A comma at position i that may be a decimal comma ("5,431", "-0,05"): a
// digit right before and after it, no point or exponent in the number before
// it and no point in the number after it ("0.0012,0.5" and "1E2,5" are two
// values whatever else the record holds).
bool MayBeDecimalComma(std::string_view text, size_t i) {
    if (text[i] != ',' || i == 0 || i + 1 >= text.size() || !IsDigit(text[i - 1]) || !IsDigit(text[i + 1]))
        return false;
    for (size_t j = i; j-- > 0 && !EndsNumber(text[j]);)
        if (text[j] == '.' || std::string_view("EeDd").find(text[j]) != std::string_view::npos) return false;
    for (size_t j = i + 1; j < text.size() && !EndsNumber(text[j]); ++j)
        if (text[j] == '.') return false;
    return true;
}

// True when blanks alone (no comma beside them) stand between two values.
bool SeparatedByBlanks(std::string_view text) {
    char before = 0;   // the last character that is no blank
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || IsControl(text[i])) continue;
        if (i > 0 && (text[i - 1] == ' ' || IsControl(text[i - 1])) && before != 0 && before != ',' && text[i] != ',')
            return true;
        before = text[i];
    }
    return false;
}

// Keys whose records hold whole numbers only, where a comma between digits
// can only separate two.
bool HoldsWholeNumbersOnly(std::string_view key) {
    for (std::string_view k : {"JOBT", "UTPT", "DSPL", "ICLT", "FRMT", "TABL", "ARES"})
        if (key == k) return true;
    return false;
}

// Which values of a record of key (after the label of a label key, from 0)
// are whole numbers: the I fields of the layouts every reader takes the
// record with. A codeword is a real whose fraction is its multiplier, and
// no whole-number field.
bool IsWholeNumberField(std::string_view key, int position) {
    if (HoldsWholeNumbersOnly(key)) return true;
    struct Fields {
        std::string_view key;
        std::vector<int> positions;
    };
    static const Fields FIELDS[] = {
        {"RELX", {0}},    {"PHNA", {0}},       {"PHMW", {0}}, {"ASYM", {3}},          {"LIMP", {0}},
        {"BLOK", {0, 2}}, {"DIST", {4}},       {"FORD", {0, 1, 2}},                   {"RVAL", {0, 1, 2, 8}},
        {"XYZ ", {0, 6, 7, 8, 9}},   // the atom type and the four flags
    };
    for (const Fields& f : FIELDS)
        if (f.key == key) return std::find(f.positions.begin(), f.positions.end(), position) != f.positions.end();
    return false;
}

// True when text is a whole number as a record holds one: digits after an
// optional sign, or nothing (a blank field reads 0). "3.0", "3." and "3E0"
// are none: a whole-number field typed as a real is refused, whatever its
// fraction, by every reader alike.
bool IsWholeNumberText(std::string_view text) {
    text = TrimBlanks(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    return std::all_of(text.begin(), text.end(), IsDigit);
}

// True when every whole-number field of a record of key, its values joined
// by commas from position begin of line, holds a whole number.
bool WholeNumberFieldsRead(std::string_view key, std::string_view line, size_t begin) {
    const std::string_view values = TrimRight(line.substr(std::min(begin, line.size())));
    int position = 0;
    for (size_t start = 0; start <= values.size(); ++position) {
        const size_t end = std::min(values.find(',', start), values.size());
        if (IsWholeNumberField(key, position) && !IsWholeNumberText(values.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

// The most values a reader of key takes (after the label of a label key);
// 0 for a key not listed here.
int RecordValueCount(std::string_view key) {
    struct Count {
        std::string_view key;
        int values;
    };
    static constexpr Count COUNTS[] = {
        {"CWAV", 1}, {"DAMP", 1}, {"CBGS", 1}, {"WRES", 1}, {"WAVE", 2}, {"BGSC", 2}, {"SCAL", 2},
        {"CSCA", 2}, {"STSZ", 2}, {"CSTS", 2}, {"EXRG", 2}, {"ANOM", 2}, {"CRES", 2}, {"LIMP", 2},
        {"ELAM", 3}, {"CASY", 3}, {"SPLC", 3}, {"BLOK", 3}, {"ASYM", 4}, {"PHMW", 4}, {"CRYS", 4},
        {"BKGR", 5}, {"CBKG", 5}, {"POLY", 5}, {"CXYZ", 5}, {"DIST", 5}, {"ZETT", 6}, {"CZET", 6},
        {"AXID", 6}, {"CAXI", 6}, {"CCEL", 6}, {"HWTH", 6}, {"CHWT", 6}, {"PKSH", 6}, {"CPKS", 6},
        {"BETA", 6}, {"CBET", 6}, {"FLIM", 6}, {"CELL", 7}, {"FORD", 7}, {"RLIM", 8}, {"RELX", 9},
        {"PHNA", 10}, {"XYZ ", 10}};
    for (const Count& c : COUNTS)
        if (c.key == key) return c.values;
    return 0;
}

// True when the values of a record of key, as typed from position begin of
// line (numbers only), cannot be read without taking a decimal comma for a
// separator or the other way round: a comma that may be a decimal comma in
// a record of values otherwise separated by blanks ("ZETT      -0,05 0 0",
// "CELL      5,431 5,431 ..."), or in one separated by commas alone, more
// values than a reader of the record takes ("DAMP      1,5"). A record of
// whole numbers is read as typed, and so is one separated by commas
// throughout ("CELL      5.431,5.431,5.431,90,90,90", "PHNA      2,1").
bool DecimalCommaRefused(std::string_view key, std::string_view line, size_t begin) {
    if (HoldsWholeNumbersOnly(key)) return false;
    const size_t end = std::max(begin, size_t(TrimmedLength(line)));
    std::string_view values = line.substr(std::min(begin, line.size()), end - begin);
    values.remove_prefix(std::min(values.size(), values.find_first_not_of(" ,")));
    bool decimalComma = false;
    for (size_t i = 0; i < values.size() && !decimalComma; ++i) decimalComma = MayBeDecimalComma(values, i);
    if (!decimalComma) return false;
    if (SeparatedByBlanks(values)) return true;
    const int most = RecordValueCount(key);
    return most > 0 && CountRecordValues(values) > most;
}

// Columns 11-20 of a label key's line (from 0: 10 to 19) hold its label.
constexpr size_t LABEL_FIELD_FIRST = 10, LABEL_FIELD_END = 20;

bool EndsValue(char c) { return c == ' ' || c == ',' || IsControl(c); }

// The text from position from up to the next blank, comma or control character.
std::string_view ValueAt(std::string_view line, size_t from) {
    size_t end = from;
    while (end < line.size() && !EndsValue(line[end])) ++end;
    return line.substr(from, end - from);
}

// One number written with a sign, a decimal point or an exponent ("-10.5",
// "0.0012345", "+2", ".5", "1D-3"), which begins the values where it follows
// a label; "1" (as in "O 1"), "3+" and "2-" are none and stay in a label.
bool IsSignedOrDecimalNumber(std::string_view text) {
    size_t i = 0;
    const bool sign = !text.empty() && (text[0] == '+' || text[0] == '-');
    if (sign) ++i;
    bool point = false, digits = false;
    for (; i < text.size() && (IsDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
        point = point || text[i] == '.';
        digits = digits || IsDigit(text[i]);
    }
    if (!digits) return false;
    bool exponent = false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        if (++i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const size_t first = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        exponent = i > first;
        if (!exponent) return false;
    }
    return i == text.size() && (sign || point || exponent);
}

// Where the label of a label key's line ends and where its values begin.
struct LabelEnd {
    size_t label = LABEL_FIELD_END;   // the label is columns 11 up to this one
    size_t values = LABEL_FIELD_END;  // the values begin here
};

// The label field ends at the first of
// - a comma or control character (the values follow it),
// - for "XYZ ", a digit in columns 15-20 (the atom type begins there),
// - a number with a sign, a point or an exponent after a blank that follows
//   the label ("ANOM      Zn -10.5 2.5"; the number begins the values).
// Without one, a value that runs on from the label field into column 21
// ("BETA      Si  0.0012345") begins after the last blank before it, the
// label being what stands before; one that fills the field from column 11 on
// leaves no label and the whole text for values, which no number reader
// takes. Otherwise the label is the ten columns and the values follow them.
LabelEnd FindLabelEnd(std::string_view line, std::string_view key) {
    bool labelSeen = false;
    for (size_t j = LABEL_FIELD_FIRST; j < LABEL_FIELD_END; ++j) {
        const char c = line[j];
        if (c == ',' || IsControl(c)) return {j, j + 1};
        if (key == "XYZ " && j >= 14 && IsDigit(c)) return {j, j};
        if (labelSeen && line[j - 1] == ' ' && c != ' ' && IsSignedOrDecimalNumber(ValueAt(line, j))) return {j, j};
        labelSeen = labelSeen || c != ' ';
    }
    const size_t last = LABEL_FIELD_END - 1;
    if (line[last] == ' ' || EndsValue(line[LABEL_FIELD_END])) return {};
    size_t first = last;
    while (first > LABEL_FIELD_FIRST && line[first - 1] != ' ') --first;
    return {first, first};
}

// True when the values from position at begin with an atom type: a whole
// number of at least 1, as "6" or "+14" (not "0", "0.25" or "-1").
bool BeginsWithAtomType(std::string_view line, size_t at) {
    while (at < line.size() && line[at] == ' ') ++at;
    std::string_view type = ValueAt(line, at);
    if (!type.empty() && type[0] == '+') type.remove_prefix(1);
    return !type.empty() && std::all_of(type.begin(), type.end(), IsDigit) &&
           type.find_first_not_of('0') != std::string_view::npos;
}

// An XYZ label typed with one blank before its atom type ("C1 6 0.25 ...",
// "Zn 30 0 0.333 ..."), which the digit rule of columns 15-20 cuts in the
// wrong place: the label ends at the first blank in its field that follows
// it and is followed by an atom type, which begins the values. Nothing when
// the field holds none.
std::optional<LabelEnd> LabelBeforeAtomType(std::string_view line) {
    bool labelSeen = false;
    for (size_t j = LABEL_FIELD_FIRST; j + 1 < LABEL_FIELD_END; ++j) {
        const char c = line[j];
        if (c == ',' || IsControl(c)) return std::nullopt;
        if (labelSeen && c == ' ' && IsDigit(line[j + 1]) && BeginsWithAtomType(line, j + 1)) return LabelEnd{j, j + 1};
        labelSeen = labelSeen || c != ' ';
    }
    return std::nullopt;
}

// Splits the label of a label-key line off: the label in columns 11-20, the
// rest of the field blank, the values from column 21. An XYZ record whose
// label, so ended, leaves no atom type to begin the values is read with the
// label before the first type its field holds, if any (a type in columns
// 15-20 that the rule finds, as "Si 14" giving "Si 1" and 4, stays).
void SeparateLabel(std::string& result, std::string_view key) {
    LabelEnd end = FindLabelEnd(result, key);
    if (key == "XYZ " && !BeginsWithAtomType(result, end.values))
        if (const std::optional<LabelEnd> typed = LabelBeforeAtomType(result)) end = *typed;
    if (end.label == LABEL_FIELD_END && end.values == LABEL_FIELD_END) return;
    std::string values = result.substr(end.values);
    std::fill(result.begin() + long(end.label), result.begin() + long(LABEL_FIELD_END), ' ');
    result.replace(LABEL_FIELD_END, std::string::npos, values);
    result.resize(RECORD_LINE_LENGTH, ' ');
}

// The store lines before the end line (at most MAX_RECORD_LINES).
std::vector<const std::string*> LinesBeforeEnd() {
    std::vector<const std::string*> lines;
    for (const std::string& line : recordStore().lines) {
        if (IsEndKey(RecordKey(line))) break;
        lines.push_back(&line);
    }
    return lines;
}

// Loads path for a rewrite: 1 when its lines are in the store, 0 after the
// failure has been shown.
int LoadForRewrite(std::string_view path) {
    int loaded = LoadProjectRecords(path);
    if (loaded == RECORDS_TOO_MANY) {
        ShowMessage("Error updating", TrimRight(path));
        return 0;
    }
    if (loaded < 1) {
        ShowMessage("Error opening", TrimRight(path));
        return 0;
    }
    return 1;
}

// The last step of every rewriter: write, free the store, report a failure.
// A result the store could not load again is not written, nor a working copy
// whose project another program holds.
int Finish(std::string_view path, const std::vector<std::string>& lines, int result) {
    FreeProjectRecords();
    if (lines.size() > size_t(MAX_RECORD_LINES)) {
        ShowMessage("Error updating",
                    std::string(TrimRight(path)) + ": more than " + std::to_string(MAX_RECORD_LINES) + " lines");
        return RECORDS_TOO_MANY;
    }
    const ProjectWriteGuard guard(path);
    if (guard.Refused()) return RECORDS_HELD;
    if (!ReplaceFileLines(std::string(TrimRight(path)), lines)) {
        ShowMessage("Error updating", TrimRight(path));
        return 0;
    }
    return result;
}

std::vector<std::string> NonBlankKeys(std::span<const std::string> records) {
    std::vector<std::string> keys;
    for (const std::string& record : records) {
        std::string key = RecordKey(record);
        if (key != "    ") keys.push_back(key);
    }
    return keys;
}

bool HasKey(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

namespace {

// Calls each(line) for the lines of bytes before the loader's end line, each
// line's end taken off (ForEachTextLine); stops early when each returns false.
template <class Each>
void ForEachLineBeforeEnd(std::string_view bytes, Each each) {
    ForEachTextLine(bytes, [&](std::string_view line) { return !IsLoaderEnd(line) && each(line); });
}

// A title or job record as the lookup finds it, its key in any case: the
// key alone in columns 1-4, then a blank, a comma, a control character (a
// tab) or the line's end, as the record format has it ("Title of my notes"
// begins no title record).
bool IsTitleOrJobRecord(std::string_view line) {
    if (line.size() < 4) return false;
    const std::string key = RecordKey(line);
    if (key != "TITL" && key != "JOBT") return false;
    return line.size() == 4 || line[4] == ' ' || line[4] == ',' || IsControl(line[4]);
}

}  // namespace

bool IsProjectFileText(std::string_view bytes) {
    bool fits = true, titled = false, listed = true;   // listed: before the lookup's end line
    ForEachLineBeforeEnd(bytes, [&](std::string_view line) {
        for (char c : line)
            if (IsControl(c) && c != '\t' && c != '\r') fits = false;
        listed = listed && !IsEndKey(RecordKey(line));
        titled = titled || (listed && IsTitleOrJobRecord(line));
        return fits;
    });
    return fits && titled && !IsProgramOutputText(bytes);
}

std::string TooLongForAProject() {
    return "more than " + std::to_string(PROJECT_TEXT_LIMIT) + " bytes before its end line";
}

FileRead ReadProjectText(std::string_view name, std::string& bytes) {
    return ReadRegularFileUntilLine(std::string(TrimRight(name)), PROJECT_TEXT_LIMIT, IsLoaderEnd, bytes);
}

FileRead ReadProjectTextAtName(std::string_view name, std::string& bytes) {
    bytes.clear();
    std::string reason;
    const UniqueFd fd = OpenRegularFileAtName(std::string(TrimRight(name)), reason);
    if (!fd.valid()) return FileRead::Unreadable;
    return ReadUntilLine(fd.get(), PROJECT_TEXT_LIMIT, IsLoaderEnd, bytes);
}

bool NamesBatchFile(std::string_view name) {
    return EndsWithAnyCase(name, "mlt") || EndsWithAnyCase(name, "exp") || EndsWithAnyCase(name, "edt");
}

bool IsProjectTarget(std::string_view name, std::string_view bytes) {
    return !NamesBatchFile(name) && IsProjectFileText(bytes);
}

int RecordLinesBeforeEnd(std::string_view bytes) {
    int lines = 0;
    ForEachLineBeforeEnd(bytes, [&](std::string_view) { return ++lines, true; });
    return lines;
}

int RecordLinesOfOtherKeys(std::string_view bytes, std::span<const std::string_view> keys) {
    int lines = 0;
    ForEachLineBeforeEnd(bytes, [&](std::string_view line) {
        const std::string key = RecordKey(line);
        lines += std::none_of(keys.begin(), keys.end(), [&](std::string_view k) { return RecordKey(k) == key; });
        return true;
    });
    return lines;
}

std::string RecordData(std::string_view line) {
    const std::string key = RecordKey(line);
    const std::string_view data = line.substr(DataStart(line));
    return NameAsRecorded(IsTextKey(key) ? ReadText(key, data) : data);
}

std::string NameAsRecorded(std::string_view name) { return std::string(TrimBlanks(name)); }

namespace {

// The line of the first record of key in the text of a project file, before
// its end line, cut as the loader cuts it; false when there is none.
bool FindLineInText(std::string_view bytes, std::string_view key, std::string_view& found) {
    const std::string wanted = RecordKey(key);
    bool held = false;
    ForEachTextLine(bytes, [&](std::string_view line) {
        line = line.substr(0, RECORD_LINE_LENGTH);
        const std::string lineKey = RecordKey(line);
        if (IsEndKey(lineKey)) return false;
        if (lineKey != wanted) return true;
        found = line;
        held = true;
        return false;
    });
    return held;
}

// Puts the mark of a record no reader takes before its values.
void MarkUnreadable(std::string& line, size_t values) {
    line.insert(values, 1, UNREADABLE_VALUES_MARK);
    line.resize(RECORD_LINE_LENGTH);
}

// A record line as FindRecord hands it out: values from column 1 (a label
// key's label in columns 1-10, its values from column 11), numeric values
// joined by commas except for LRES.
std::string HandedOutValues(const std::string& key, std::string_view stored) {
    std::string result = key + std::string(6, ' ') + std::string(stored.substr(DataStart(stored)));
    result.resize(RECORD_LINE_LENGTH, ' ');
    const bool labelled = IsLabelKey(key);
    if (labelled) SeparateLabel(result, key);
    const size_t values = labelled ? LABEL_FIELD_END : LABEL_FIELD_FIRST;
    if (IsTextKey(key)) {
        result = std::string(10, ' ') + ReadText(key, result.substr(10));
        result.resize(RECORD_LINE_LENGTH, ' ');
    } else if (key == "LRES") {
        // LRES's labels in their columns stay as they stand
    } else if (HoldsNumbersOnly(result, values) && DecimalCommaRefused(key, result, values)) {
        for (size_t i = values; i < result.size(); ++i)
            if (IsControl(result[i])) result[i] = ' ';
        MarkUnreadable(result, values);
    } else {
        NormaliseValues(result, values);
        if (HoldsNumbersOnly(result, values) && !WholeNumberFieldsRead(key, result, values))
            MarkUnreadable(result, values);
    }
    return result.substr(10) + std::string(10, ' ');
}

}  // namespace

bool FindRecordInText(std::string_view bytes, std::string_view key, std::string& data) {
    std::string_view line;
    if (!FindLineInText(bytes, key, line)) return false;
    data = RecordData(line);
    return true;
}

bool FindRecordValuesInText(std::string_view bytes, std::string_view key, std::string& line) {
    std::string_view found;
    if (!FindLineInText(bytes, key, found)) return false;
    line = HandedOutValues(RecordKey(key), found);
    return true;
}

std::string LabelRefusal(std::string_view label) {
    std::string typed(label.substr(0, std::min(label.size(), LABEL_FIELD_END - LABEL_FIELD_FIRST)));
    typed.resize(LABEL_FIELD_END - LABEL_FIELD_FIRST, ' ');
    const std::string quoted = "\"" + std::string(TrimRight(label)) + "\" cannot stand as a label: ";
    if (typed.find(',') != std::string::npos) return quoted + "a comma ends the label of a record";
    if (std::any_of(typed.begin(), typed.end(), IsControl))
        return quoted + "a control character ends the label of a record";
    // As the writers put a label: an XYZ record's in four columns before its
    // atom type (columns 18-20), a BETA record's before its values.
    const std::string atom = typed.substr(0, 4) + std::string(LABEL_FIELD_END - LABEL_FIELD_FIRST - 4, ' ');
    for (std::string_view key : {"XYZ ", "BETA"}) {
        const bool xyz = key == "XYZ ";
        std::string line = std::string(key) + std::string(6, ' ') + (xyz ? atom.substr(0, 9) + "1" : typed);
        line += "  0.50000";
        line.resize(RECORD_LINE_LENGTH, ' ');
        SeparateLabel(line, key);
        if (xyz) line[LABEL_FIELD_END - 1] = ' ';   // the type's column
        const std::string& written = xyz ? atom : typed;
        const std::string read(TrimRight(line.substr(LABEL_FIELD_FIRST, written.size())));
        if (line.compare(LABEL_FIELD_FIRST, written.size(), written) != 0)
            return quoted + "a record would read the label \"" + read + "\" and take the rest for a value";
    }
    return std::string();
}

std::string HandedOutRecord(std::string_view line) {
    return HandedOutValues(RecordKey(line), line.substr(0, RECORD_LINE_LENGTH));
}

RecordStore& recordStore() {
    static RecordStore store;
    return store;
}

bool IsLabelKey(std::string_view key) {
    return std::find(LABEL_KEYS.begin(), LABEL_KEYS.end(), key) != LABEL_KEYS.end();
}

bool IsTextKey(std::string_view key) {
    return std::find(TEXT_KEYS.begin(), TEXT_KEYS.end(), key) != TEXT_KEYS.end();
}

std::string ShownRecordData(std::string_view data) {
    std::string shown(data);
    std::erase(shown, UNREADABLE_VALUES_MARK);
    return shown;
}

int LoadProjectRecords(std::string_view path) {
    RecordStore& store = recordStore();
    if (store.lines.empty()) store.lines.assign(MAX_RECORD_LINES, BlankLine());
    store.path = std::string(TrimRight(path));
    ForgetUnreadableRecord();
    int slot = 0;
    if (!OpenFileOnFreeUnit(slot, path, "old")) {
        ShowMessage("Error opening", TrimRight(path));
        return RECORDS_NOT_OPENED;
    }
    SlotGuard guard(slot);
    // No more is read of a file than a project holds before its end line: a
    // received file without line ends is refused there, the rest unread.
    const auto nextLine = [slot](std::string& text) {
        return ReadSlotLineWithin(slot, text, RECORD_LINE_LENGTH + 1, PROJECT_TEXT_LIMIT, IsLoaderEnd);
    };
    const auto tooLong = [&path] {
        ShowMessage("Error", std::string(ERROR_READING_RECFILE) + ": " + std::string(TrimRight(path)) + " holds " +
                                 TooLongForAProject() + ", more than any project or batch file");
        return RECORDS_TOO_MANY;
    };
    std::string text;
    int stored = 0;
    int longLine = 0;   // the first line cut to RECORD_LINE_LENGTH, from 1
    bool ended = false;
    while (!ended && stored < MAX_RECORD_LINES) {
        const BoundedRead read = nextLine(text);
        if (read == BoundedRead::PastBound) return tooLong();
        if (read == BoundedRead::End) {
            if (stored == 0) {
                ShowMessage("Error", ERROR_READING_RECFILE);
                return RECORDS_EMPTY;
            }
            text = "END";
        }
        if (longLine == 0 && text.size() > RECORD_LINE_LENGTH) longLine = stored + 1;
        store.lines[size_t(stored++)] = Fitted(text);
        ended = IsLoaderEnd(text);
    }
    // The store is full: the file must end here, or it is too long to hold.
    if (!ended) {
        const BoundedRead read = nextLine(text);
        if (read == BoundedRead::PastBound) return tooLong();
        if (read == BoundedRead::Line && !IsLoaderEnd(text)) {
            ShowMessage("Error", "More than 1100 lines in " + std::string(TrimRight(path)));
            return RECORDS_TOO_MANY;
        }
    }
    // A cut line (a long file name) would be stored cut by the next rewrite.
    if (longLine > 0)
        ShowMessage("Warning", "Line " + std::to_string(longLine) + " (" +
                                   std::string(TrimRight(store.lines[size_t(longLine - 1)].substr(0, 4))) +
                                   ") of " + std::string(TrimRight(path)) + " is longer than " +
                                   std::to_string(RECORD_LINE_LENGTH) + " characters and is cut");
    return stored;
}

void FreeProjectRecords() {
    std::vector<std::string>().swap(recordStore().lines);
    recordStore().path.clear();
    ForgetUnreadableRecord();
}

namespace {

// Hands out the next not yet handed-out record of key (upper case) before
// the end line as a whole line: the key, six blanks and its data from column
// 11; false when none is left.
bool HandOutRecord(const std::string& key, std::string& result) {
    for (std::string& stored : recordStore().lines) {
        const std::string lineKey = RecordKey(stored);
        if (IsEndKey(lineKey)) return false;
        if (lineKey != key) continue;
        result = key + std::string(6, ' ') + stored.substr(DataStart(stored));
        result.resize(RECORD_LINE_LENGTH, ' ');
        stored = Fitted("XXXX");
        return true;
    }
    return false;
}

}  // namespace

int FindRecordLine(std::string_view keyText, std::string& line) {
    if (!HandOutRecord(RecordKey(keyText), line)) return 0;
    line.resize(TrimmedLength(line));
    return 1;
}

int FindNameRecord(std::string_view key, std::string& name) {
    std::string line;
    if (!HandOutRecord(RecordKey(key), line)) return 0;
    name = RecordData(line);
    if (HoldsControlCharacter(name)) NoteUnreadableRecord(key, name);
    return 1;
}

bool HoldsControlCharacter(std::string_view name) { return std::any_of(name.begin(), name.end(), IsControl); }

int FindRecord(std::string_view keyText, std::string& line) {
    const std::string key = RecordKey(keyText);
    std::string handed;
    if (!HandOutRecord(key, handed)) return 0;
    line = HandedOutValues(key, handed);
    return 1;
}

int PeekRecord(std::string_view key, std::string& line) {
    auto& lines = recordStore().lines;
    const std::vector<std::string> kept = lines;
    const int found = FindRecord(key, line);
    lines = kept;
    return found;
}

int CountRecords(std::string_view keyText) {
    const std::string key = RecordKey(keyText);
    int count = 0;
    for (const std::string& line : recordStore().lines) {
        const std::string lineKey = RecordKey(line);
        if (IsEndKey(lineKey)) break;
        if (lineKey == key) ++count;
    }
    return count;
}

namespace {

// Keys a project holds one record of: every reader takes the first, and an
// editor writes one in its place.
bool IsOncePerProjectKey(std::string_view key) {
    static constexpr std::string_view ONCE[] = {
        "TITL", "JOBT", "FRMT", "BGSC", "CBGS", "ENVI", "PWDT", "PWBG", "PWWG", "PWUT", "PWPR",
        "PWSM", "PWFO", "UTPT", "ELAM", "RLIM", "RELX", "DAMP", "ICLT", "WRES", "ZETT", "CZET",
        "AXID", "CAXI", "WAVE", "CWAV", "DSPL", "DIST", "TABL", "FORD", "FLIM", "PTIT", "CRYS"};
    return std::find(std::begin(ONCE), std::end(ONCE), key) != std::end(ONCE);
}

// The keys of once-per-project records that records write one line of (with
// data in columns 11-20, which ReplaceRecords writes): a rewrite replaces
// the first line of such a key and keeps its later ones as they stand (the
// readers never reach them), so an untouched OK deletes none. A key whose
// record goes (a blank one) takes all its lines with it, as before.
std::vector<std::string> WrittenOnce(std::span<const std::string> records) {
    const std::vector<std::string> keys = NonBlankKeys(records);
    std::vector<std::string> once;
    for (const std::string& record : records) {
        const std::string key = RecordKey(record);
        if (IsOncePerProjectKey(key) && std::count(keys.begin(), keys.end(), key) == 1 &&
            TrimmedLength(Fitted(record).substr(10, 10)) > 0)
            once.push_back(key);
    }
    return once;
}

// Sorts the lines of a rewrite: those of no key of records go to out, those
// of the records' keys are dropped, except the second and later lines of a
// key written once, which go to out too once the records stand there
// (placed) and wait in kept until then (they must follow the record every
// reader takes).
struct RewrittenLines {
    explicit RewrittenLines(std::span<const std::string> records)
        : keys(NonBlankKeys(records)), once(WrittenOnce(records)) {}
    void Take(const std::string& line, bool placed, std::vector<std::string>& out) {
        const std::string key = RecordKey(line);
        if (!HasKey(keys, key)) {
            out.push_back(line);
        } else if (HasKey(once, key)) {
            if (!HasKey(seen, key)) seen.push_back(key);   // the record the written one replaces
            else (placed ? out : kept).push_back(line);
        }
    }
    std::vector<std::string> keys, once, seen, kept;
};

// The lines of ReplaceRecords: lines with every line of the records' keys
// taken out (but the later lines of a key written once) and the records
// whose columns 11-20 are not blank put where the first line of the first
// record's key stood (written counts them). False when lines hold no line
// of that key: nothing is replaced then.
bool ReplacedLines(const std::vector<const std::string*>& lines, std::span<const std::string> records,
                   std::vector<std::string>& out, int& written) {
    RewrittenLines sorted(records);
    std::string firstKey = records.empty() ? std::string() : RecordKey(records[0]);
    written = 0;
    bool placed = false;
    for (const std::string* line : lines) {
        std::string key = RecordKey(*line);
        if (!placed && key == firstKey) {
            for (const std::string& record : records) {
                if (TrimmedLength(Fitted(record).substr(10, 10)) == 0) continue;
                out.push_back(Fitted(record));
                ++written;
            }
            out.insert(out.end(), sorted.kept.begin(), sorted.kept.end());
            placed = true;
        }
        sorted.Take(*line, placed, out);
    }
    return placed;
}

}  // namespace

int ReplaceRecords(std::string_view path, std::span<const std::string> records) {
    if (!LoadForRewrite(path)) return 0;
    std::vector<std::string> out;
    int written = 0;
    if (!ReplacedLines(LinesBeforeEnd(), records, out, written)) {   // the file keeps all its lines
        FreeProjectRecords();
        return 0;
    }
    return Finish(path, out, written);
}

std::vector<std::string> RecordLinesInText(std::string_view bytes) {
    std::vector<std::string> lines;
    ForEachTextLine(bytes, [&](std::string_view line) {
        if (IsEndKey(RecordKey(line))) return false;
        lines.push_back(Fitted(line));
        return true;
    });
    return lines;
}

std::string ReplaceRecordsInText(std::string_view bytes, std::span<const std::string> records) {
    const std::vector<std::string> lines = RecordLinesInText(bytes);
    std::vector<const std::string*> pointers;
    for (const std::string& line : lines) pointers.push_back(&line);
    std::vector<std::string> out;
    int written = 0;
    if (!ReplacedLines(pointers, records, out, written)) return std::string(bytes);
    std::string text;
    for (const std::string& line : out) (text += TrimRight(line)) += '\n';
    return text;
}

int jAddRec(std::string_view path, std::span<const std::string> records) {
    if (!LoadForRewrite(path)) return 0;
    RewrittenLines sorted(records);
    std::vector<std::string> out;
    for (const std::string* line : LinesBeforeEnd()) sorted.Take(*line, false, out);
    for (const std::string& record : records) out.push_back(Fitted(record));
    out.insert(out.end(), sorted.kept.begin(), sorted.kept.end());
    return Finish(path, out, int(out.size()));
}

int AppendRecords(std::string_view path, std::span<const std::string> records) {
    if (!LoadForRewrite(path)) return 0;
    std::vector<std::string> out;
    for (const std::string* line : LinesBeforeEnd()) out.push_back(*line);
    for (const std::string& record : records) out.push_back(Fitted(record));
    return Finish(path, out, int(out.size()));
}

int DeleteRecords(std::string_view path, std::string_view keyText) {
    if (!LoadForRewrite(path)) return 0;
    std::string key = RecordKey(keyText);
    std::vector<std::string> out;
    for (const std::string* line : LinesBeforeEnd())
        if (RecordKey(*line) != key) out.push_back(*line);
    return Finish(path, out, int(out.size()));
}

}  // namespace korvane
