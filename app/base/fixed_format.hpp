// The fixed-column layer: one writer and one reader for the column layouts of
// records, listings and tables, such as "('SCAL      ',E12.5,F10.3)".
// Descriptors: Aw, Iw[.m], Fw.d, Ew.d, Gw.d, nX, quoted text, repeat counts,
// groups such as 3(...), "/" (new line) and "$" (keep the line open). Each
// layout is parsed once and kept in a per-thread cache.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace korvane::fixed {

// ---- writing ----

// One output value: an integer, a real or a text.
using Value = std::variant<long long, double, std::string_view>;

// Why a number of a record would not read back as written.
enum class Lost {
    None,
    TooWide,    // asterisks, or filling its field up to the value before it
    NoNumber,   // NaN or Infinity
    Zero,       // a value that is not zero, written as zero
    Apart,      // a value or text that the record lookup does not hand out as written
    Digits,     // fewer digits than the file it replaces holds
};

// Where one value or quoted text of a layout stands in the lines written:
// line, columns [start, end) and the value's index (-1 for a quoted text).
struct Placed {
    int line = 0;
    size_t start = 0, end = 0;
    int value = -1;
};

struct Output {
    std::vector<std::string> lines;   // the lines written, without line ends
    bool keepOpen = false;            // "$" was met: the last line stays open
    bool layoutError = false;         // the layout could not be parsed
    // The first number that no reader would read back as written: written as
    // asterisks (too wide for its field), as NaN or Infinity, filling its
    // field up to its first column right after the value before it, so that
    // the two run together, or (in a record) a value other than zero written
    // as zero. Its index among the values and its field's width; -1 and 0
    // when every number reads back.
    int lostValue = -1;
    int lostWidth = 0;
    Lost lostKind = Lost::None;
    std::vector<Placed> placed;       // every value and quoted text, in order
};

// How F fields take their decimals.
enum class Decimals {
    Layout,       // as the layout says
    KeepDigits,   // the layout's, more where they would drop digits (below)
    LeadingBlank, // the layout's, fewer where a value would fill its field (below)
};

// Writes values through layout. Output stops at the first data descriptor
// that has no value left; values left over at the end of the layout start a
// new line from the layout's beginning. A number that does not fit its field
// is written as asterisks over the whole field (and named by lostValue).
//
// With Decimals::KeepDigits an F field keeps the digits of its value, taken
// as a single-precision number: where the layout's decimals would round it to
// another number, the field takes further decimals, the fewest that read back
// as the value or, when the field cannot hold those behind one leading blank,
// the number that reads back nearest it; a value that the layout's decimals
// would take up to the field's first column loses decimals until a blank
// leads (a value too wide even without decimals is written as the layout
// says). The field's width and columns stay, so fixed-column readers and
// readers that split at blanks both read it.
//
// With Decimals::LeadingBlank an F field that the layout's decimals would
// fill up to its first column is written without the zero before its point
// (F5.2 of -0.05 as " -.05") or else with the fewest decimals fewer that
// leave a blank before it (F10.6 of 102.838448 as " 102.83845"), so that the
// record lookup, which joins the values of a record at their blanks, sees two
// values where two fields stand. A value too wide even without decimals is
// written as the layout says.
//
// Both record forms (LeadingBlank and KeepDigits) keep three significant
// digits of a small value: where the fixed form would keep fewer of a value
// that is not zero (F10.1 of 1.5123E-06 as "0.0000015"), the field holds it
// in the E form within its columns, behind one blank (" .1512E-05"), or, in
// a field too narrow for that, with more decimals (F5.2 of 0.005 as " .005").
// A value that not even so keeps a digit is lost (Lost::Zero): no reader
// would read it back.
//
// perValue, when not empty, gives each value its own form (one per value);
// decimals is then unused.
Output FormatValues(std::string_view layout, std::span<const Value> values,
                    Decimals decimals = Decimals::Layout, std::span<const Decimals> perValue = {});

namespace detail {
template <class T>
void Append(std::vector<Value>& out, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        out.emplace_back(static_cast<long long>(v));
    } else if constexpr (std::is_integral_v<T>) {
        out.emplace_back(static_cast<long long>(v));
    } else if constexpr (std::is_floating_point_v<T>) {
        out.emplace_back(static_cast<double>(v));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out.emplace_back(std::string_view(v));
    } else {
        for (const auto& item : v) Append(out, item);   // arrays, spans, vectors
    }
}

template <class... Args>
std::vector<Value> Collect(const Args&... args) {
    std::vector<Value> values;
    values.reserve(sizeof...(Args) + 8);
    (Append(values, args), ...);
    return values;
}

std::string Join(const Output& out, bool finalLineEnd);
double Number(const Value& value);   // 0 for a text
}  // namespace detail

// The lines written, each followed by a line end (none after the last when
// the layout kept it open with "$"): ready for a stream.
template <class... Args>
std::string format(std::string_view layout, const Args&... args) {
    auto values = detail::Collect(args...);
    return detail::Join(FormatValues(layout, values), true);
}

// The same without a final line end: one line for a one-line layout.
template <class... Args>
std::string formatLine(std::string_view layout, const Args&... args) {
    auto values = detail::Collect(args...);
    return detail::Join(FormatValues(layout, values), false);
}

// As formatLine, each F field keeping the digits of its value
// (Decimals::KeepDigits): for parameter records that a refinement or an
// editor rewrites with their fields where they stood.
template <class... Args>
std::string formatLineKeepingDigits(std::string_view layout, const Args&... args) {
    auto values = detail::Collect(args...);
    return detail::Join(FormatValues(layout, values, Decimals::KeepDigits), false);
}

// As formatLine, each F field keeping a blank before its value
// (Decimals::LeadingBlank): for records whose values a run rewrites and the
// record lookup reads back.
template <class... Args>
std::string formatLineWithLeadingBlanks(std::string_view layout, const Args&... args) {
    auto values = detail::Collect(args...);
    return detail::Join(FormatValues(layout, values, Decimals::LeadingBlank), false);
}

// The data descriptors of a layout in their order, repeat counts and groups
// expanded: 'A', 'I', 'F', 'E' or 'G', the width (-1 for A without one) and
// the decimals. Empty for a layout that cannot be parsed.
struct DataField {
    char kind;
    int width;
    int decimals;
};
std::vector<DataField> DataFields(std::string_view layout);

// A record line and whether every number of it reads back.
struct RecordText {
    std::string line;
    int lostValue = -1;   // as Output::lostValue
    int lostWidth = 0;
    double lost = 0;      // that value
    Lost lostKind = Lost::None;
    std::string lostText; // a text that would not read back as written
    bool ReadsBack() const { return lostValue < 0; }
};

// A record line written through layout with decimals (LeadingBlank or
// KeepDigits): what a writer of a record checks before it writes, since a
// value too wide for its field even without decimals must not reach a file
// a reader will read.
template <class... Args>
RecordText formatRecord(Decimals decimals, std::string_view layout, const Args&... args) {
    auto values = detail::Collect(args...);
    return RecordOf(FormatValues(layout, values, decimals), values);
}

// The record line of out (written from values) with its lost value.
RecordText RecordOf(const Output& out, std::span<const Value> values);

// Why a record cannot be written, for its messages: "RLIM: 1E+09 does not
// fit its 10 columns", "RELX: 0.0004 would be written as zero in its 5
// columns".
std::string LostValueText(std::string_view key, const RecordText& record);

// ---- reading ----

// Read results, as the status of a read: 0 all targets read, END_OF_FILE when
// no line was left to read, READ_ERROR for a field that is not a number of its
// kind (a letter, a second point) or a layout that cannot be parsed. Targets
// read before a failure keep their values.
constexpr int READ_OK = 0;
constexpr int END_OF_FILE = -1;
constexpr int READ_ERROR = 1;

using Target = std::variant<int*, long long*, float*, double*, std::string*>;

// Hands out the lines a read works on, one at a time.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual bool Next(std::string& line) = 0;   // false at the end
};

// How numeric fields end.
enum class Fields {
    // A field takes the text of its columns, ended early by a comma: lines
    // written in fixed columns, such as the lines of the pattern formats and
    // of the files the program writes in columns (summary, Fourier files).
    Columns,
    // The same, but a value that fills its field without meeting a comma
    // goes on up to its separator (a comma, a blank or the end of the line),
    // and that comma is its own: the data of a record as the record lookup
    // hands it out, whose values it separates with commas, so that a value
    // filling or overflowing its field is read as one value
    // ("4.359600012,4.3596" through 2F9.0 gives 4.359600012 and 4.3596).
    // A numeric field that holds two values apart ("1 2 3 4" through F10.0,
    // in data the lookup left unjoined because of a character no number
    // holds) is a read error, not the one number its digits would make.
    // Numbers are read as typed by hand: one without a decimal point is the
    // number typed (20 through F10.5 is 20, not 0.0002), an exponent needs
    // its E or D ("100-50" is a read error) and a sign or a point alone is
    // no number. Every reader of a record reads its values so.
    Separated,
};

// Reads targets through layout. A field takes the text of its columns (see
// Fields); a comma ends a numeric field early (the next field starts after
// it); blanks are ignored and a blank field reads 0; in columns an F, E or G
// field written without a decimal point gets the layout's implied decimals
// (a record's values are read as typed, Fields::Separated).
int ReadValues(LineSource& source, std::string_view layout, std::span<const Target> targets,
               Fields fields = Fields::Columns);

namespace detail {
template <class T>
void AppendTarget(std::vector<Target>& out, T& t) {
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, long long> ||
                  std::is_same_v<T, float> || std::is_same_v<T, double> ||
                  std::is_same_v<T, std::string>) {
        out.emplace_back(&t);
    } else {
        for (auto& item : t) AppendTarget(out, item);   // arrays, spans, vectors
    }
}

template <class... Args>
std::vector<Target> CollectTargets(Args&... args) {
    std::vector<Target> targets;
    targets.reserve(sizeof...(Args) + 8);
    (AppendTarget(targets, args), ...);
    return targets;
}

// Lines of a text separated by line ends.
class TextLines : public LineSource {
public:
    explicit TextLines(std::string_view text) : rest_(text) {}
    bool Next(std::string& line) override;
private:
    std::string_view rest_;
    bool done_ = false;
};

// Lines read from an open file slot.
class SlotLines : public LineSource {
public:
    explicit SlotLines(int slot) : slot_(slot) {}
    bool Next(std::string& line) override;
private:
    int slot_;
};
}  // namespace detail

// Reads the data of a record, as the record lookup hands it out, from text
// (lines separated by "\n"; a layout with "/" moves on to the next line):
// each value up to its separator, whatever its width (Fields::Separated).
template <class... Args>
int read(std::string_view text, std::string_view layout, Args&... targets) {
    detail::TextLines source(text);
    auto list = detail::CollectTargets(targets...);
    return ReadValues(source, layout, list, Fields::Separated);
}

// Reads a line written in fixed columns, such as a line of a pattern file,
// from text: each field the text of its columns (Fields::Columns).
template <class... Args>
int readColumns(std::string_view text, std::string_view layout, Args&... targets) {
    detail::TextLines source(text);
    auto list = detail::CollectTargets(targets...);
    return ReadValues(source, layout, list, Fields::Columns);
}

// Reads the next line(s) of a file open on slot, in fixed columns.
template <class... Args>
int readSlot(int slot, std::string_view layout, Args&... targets) {
    detail::SlotLines source(slot);
    auto list = detail::CollectTargets(targets...);
    return ReadValues(source, layout, list);
}

}  // namespace korvane::fixed
