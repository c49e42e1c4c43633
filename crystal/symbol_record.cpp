// The words of an SPGR record: lattice letter, direction parts, mark, note.
#include "crystal/symbol_record.hpp"

#include <algorithm>
#include <cctype>
#include <span>
#include <vector>

#include "app/base/messages.hpp"
#include "crystal/space_group_parser.hpp"
#include "crystal/symbol_format.hpp"
#include "crystal/symbol_settings.hpp"
#include "crystal/tables_settings.hpp"

namespace korvane::crystal {
namespace {

constexpr std::string_view LATTICE_LETTERS = "PABCFIR";
constexpr std::string_view DIRECTION_CHARACTERS = "123456-/MNABCD";
constexpr std::string_view PLANE_LETTERS = "MNABCD";
constexpr std::string_view DOUBLE_GLIDE_PLANES = "MNABCDE";
constexpr std::string_view MONOCLINIC_UNIQUE_C_LATTICES = "PIAC";   // B keeps its reading on axis b
constexpr std::string_view CUBIC_BAR_AFTER = "MNDA";   // m-3, n-3, d-3, a-3
constexpr int MAX_DIRECTION_PARTS = 3;
constexpr const char* NO_GROUP = "the symbol reads as no space group";
constexpr const char* CENTRE_OFF_ORIGIN =
    "the interpreter reads a centre of symmetry off the origin in it, which the program does not build";

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
char Upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

bool DirectionCharacters(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return DIRECTION_CHARACTERS.find(c) != std::string_view::npos; });
}

// One direction symbol: a plane ("m"), a rotation with its bar ("-4") or its
// screw subscript ("21", "63"), or a rotation and a plane ("21/c", "4/n").
// The groups of the lattice R have no threefold screw axes: "32" is two
// symbols there.
bool OneDirectionSymbol(std::string_view part, char lattice, std::string_view planes = PLANE_LETTERS) {
    if (part.empty()) return false;
    if (part.size() == 1 && planes.find(part[0]) != std::string_view::npos) return true;
    size_t i = 0;
    if (part[0] == '-') {
        if (part.size() != 2) return false;
        i = 1;
    }
    if (i >= part.size() || part[i] < '1' || part[i] > '6') return false;
    const char axis = part[i++];
    const bool screws = lattice != 'R' || axis != '3';
    if (screws && i < part.size() && part[i] >= '1' && part[i] < axis) ++i;   // a screw subscript
    if (i == part.size()) return true;
    return part.size() == i + 2 && part[i] == '/' && planes.find(part[i + 1]) != std::string_view::npos;
}

// The field with the marks of subscripts left out ("P2_1/c", "P4(2)/mnm" ->
// "P21/c", "P42/mnm"): an underscore between two digits, and one digit in
// parentheses after a digit. A word in brackets after the symbol ("(albite)")
// stays. `column` gives the field's column of each character kept, and the
// field's length after the last.
struct Unmarked {
    std::string text;
    std::vector<size_t> column;
};

Unmarked WithoutSubscriptMarks(std::string_view field) {
    auto digit = [&](size_t i) { return i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); };
    Unmarked out;
    for (size_t i = 0; i < field.size(); ++i) {
        const bool afterDigit = i > 0 && digit(i - 1);
        if (field[i] == '_' && afterDigit && digit(i + 1)) continue;
        if (field[i] == '(' && afterDigit && digit(i + 1) && i + 2 < field.size() && field[i + 2] == ')') {
            out.text += field[i + 1];
            out.column.push_back(i + 1);
            i += 2;
            continue;
        }
        out.text += field[i];
        out.column.push_back(i);
    }
    out.column.push_back(field.size());
    return out;
}

struct Word {
    size_t begin = 0, end = 0;   // columns of the field
    std::string text;            // upper case
};

std::vector<Word> Words(std::string_view field) {
    std::vector<Word> words;
    for (size_t i = 0; i < field.size();) {
        if (IsBlank(field[i])) {
            ++i;
            continue;
        }
        Word w;
        w.begin = i;
        while (i < field.size() && !IsBlank(field[i])) w.text += Upper(field[i++]);
        w.end = i;
        words.push_back(w);
    }
    return words;
}

enum class MarkKind { None, Word, Glued, Colon };

// The record's field taken apart: the typed parts of the symbol (the first
// with its lattice letter), its mark, and where its note begins.
struct Scan {
    bool symbol = false;              // begins with a lattice letter followed by direction symbols
    char lattice = ' ';
    std::vector<Word> parts;
    MarkKind markKind = MarkKind::None;
    std::string mark;
    size_t colon = std::string::npos;    // the colon's column
    size_t noteBegin = std::string::npos;
};

Scan ScanField(std::string_view field) {
    Scan s;
    const std::vector<Word> words = Words(field);
    if (words.empty() || LATTICE_LETTERS.find(words[0].text[0]) == std::string_view::npos) return s;
    s.lattice = words[0].text[0];
    // The characters a part holds after the lattice letter of the first word.
    auto directions = [](const Word& w, size_t k) { return std::string_view(w.text).substr(k == 0 ? 1 : 0); };
    auto noteFrom = [&](size_t k) {
        if (k < words.size()) s.noteBegin = words[k].begin;
    };
    for (size_t k = 0; k < words.size(); ++k) {
        const Word& w = words[k];
        const size_t colon = w.text.find(':');
        if (colon != std::string::npos) {
            Word before{w.begin, w.begin + colon, w.text.substr(0, colon)};
            const bool typedBefore = !before.text.empty();
            if ((k == 0 && !typedBefore) || (typedBefore && !DirectionCharacters(directions(before, k)))) {
                if (k == 0) return s;
                noteFrom(k);
                break;
            }
            if (typedBefore) s.parts.push_back(before);
            s.markKind = MarkKind::Colon;
            s.colon = w.begin + colon;
            s.mark = w.text.substr(colon + 1);
            size_t next = k + 1;
            if (s.mark.empty() && next < words.size()) s.mark = words[next++].text;
            noteFrom(next);
            break;
        }
        if (DirectionCharacters(directions(w, k))) {
            s.parts.push_back(w);
            continue;
        }
        // A bare or glued H or R closes a symbol of the lattice R ("R -3 M R", "R-3mH").
        const std::string_view before = std::string_view(w.text).substr(0, w.text.size() - 1);
        const char last = w.text.back();
        if (s.lattice == 'R' && (last == 'H' || last == 'R') && (k > 0 || !before.empty()) &&
            DirectionCharacters(k == 0 ? before.substr(1) : before)) {
            if (!before.empty()) s.parts.push_back(Word{w.begin, w.end - 1, std::string(before)});
            s.markKind = before.empty() ? MarkKind::Word : MarkKind::Glued;
            s.mark = std::string(1, last);
            noteFrom(k + 1);
            break;
        }
        if (k == 0) return s;
        noteFrom(k);
        break;
    }
    s.symbol = !s.parts.empty();
    return s;
}

// The operators of a symbol as the run builds them: its parse accepted (a
// centre of symmetry off the origin included) and its generators closing to
// a group. False for a symbol that reads as no group, or holds a character
// the interpreter skips.
bool BuildsGroup(const std::string& symbol, int& count, OperatorList& operators) {
    const SpaceGroupParse parse = ParseSpaceGroup(symbol);
    if (parse.error != PARSE_OK && parse.error != PARSE_CENTRE_OFF_ORIGIN) return false;
    PositionSet positions;
    count = 0;
    return BuildOperatorList(parse.generatorCodes, positions, count, operators) == 0 && count >= 1;
}

// The symbol the program stores for the settings of its table whose letters
// these are ("C4221" -> C 4 2 21, "P21/c11" -> P 21/C 1 1), as the CIF import
// finds a file's symbol; empty when the table has none. The rhombohedral
// axes are left to their mark.
std::string TableReading(const std::string& compact) {
    for (const TablesSetting* s : FindSettingsByCompactName(compact))
        if (SettingMark(s->name) != "R") return StoreFileSymbol(s->name).symbol;
    return {};
}

// The reading of the first k typed parts by the table of settings, else by
// the spacing of compact symbols (as the CIF import reads them): the spaced
// symbol when it keeps every character, keeps every part that is one
// direction symbol (or the lattice letter alone) whole, and splits another
// part; empty otherwise. `whole` is set when it reads the parts as typed.
std::string SpacedParts(const std::vector<Word>& parts, size_t k, bool& whole) {
    whole = false;
    std::string compact;
    std::vector<size_t> typedEnds;   // characters kept to the end of each part
    for (size_t p = 0; p < k; ++p) compact += parts[p].text;
    size_t kept = 0, at = 0;
    for (size_t p = 0; p < k; ++p) {
        for (size_t i = 0; i < parts[p].text.size(); ++i, ++at) {
            const bool cubicBar = compact[at] == '-' && at > 0 && at + 1 < compact.size() && compact[at + 1] == '3' &&
                                  CUBIC_BAR_AFTER.find(compact[at - 1]) != std::string_view::npos;
            if (!cubicBar) ++kept;
        }
        typedEnds.push_back(kept);
    }
    std::string spaced = TableReading(compact);
    if (spaced.empty()) {
        spaced = compact;
        FormatSpaceGroupSymbol(spaced);
    }
    spaced.erase(spaced.find_last_not_of(' ') + 1);
    if (!FormatUsedEveryCharacter(compact, spaced)) return {};
    std::vector<size_t> spacedEnds;
    size_t count = 0;
    for (size_t i = 0; i < spaced.size(); ++i) {
        if (spaced[i] != ' ') ++count;
        if (spaced[i] != ' ' && (i + 1 == spaced.size() || spaced[i + 1] == ' ')) spacedEnds.push_back(count);
    }
    bool split = false;
    size_t before = 0;
    for (size_t p = 0; p < k; ++p) {
        const size_t end = typedEnds[p];
        if (!std::binary_search(spacedEnds.begin(), spacedEnds.end(), end)) return {};
        const auto pieces = std::count_if(spacedEnds.begin(), spacedEnds.end(),
                                          [&](size_t e) { return e > before && e <= end; });
        const bool one = p == 0 ? parts[0].text.size() == 1 : OneDirectionSymbol(parts[p].text, parts[0].text[0]);
        if (pieces > 1 && one) return {};   // a part typed as one symbol stays one
        split = split || pieces > 1;
        before = end;
    }
    whole = !split;
    return spaced;
}

size_t DirectionParts(const std::string& spaced) {
    return size_t(std::count(spaced.begin(), spaced.end(), ' '));
}

std::string TrimmedRight(std::string text) {
    const size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (char c : text)
        if (!IsBlank(c)) out += c;
    return out;
}

// The letters of an e-glide symbol at the start of the field turned, in
// place, into those of the older symbol of the same setting ("CMCE" ->
// "CMCA", "C M C E" -> "C M C A", "C 2/M 2/C 21/E" -> "C 2/M 2/C 21/A"), as
// the CIF import reads a file's: a compact symbol alone, or a lattice letter
// and direction symbols each one, before any mark. False when there is none.
bool ReadDoubleGlideAsOlder(std::string& upper) {
    std::vector<Word> symbol;
    for (Word w : Words(upper)) {
        const size_t colon = w.text.find(':');
        if (colon != std::string::npos) {
            w.text.resize(colon);
            w.end = w.begin + colon;
        }
        if (!w.text.empty()) symbol.push_back(w);
        if (colon != std::string::npos || symbol.size() == size_t(MAX_DIRECTION_PARTS) + 1) break;
    }
    for (size_t n = symbol.size(); n >= 1; --n) {
        std::string typed = symbol[0].text;
        bool parts = n == 1 || typed.size() == 1;
        for (size_t k = 1; k < n && parts; ++k) {
            parts = OneDirectionSymbol(symbol[k].text, typed[0], DOUBLE_GLIDE_PLANES);
            typed += ' ' + symbol[k].text;
        }
        if (!parts) continue;
        const std::string reduced = n == 1 ? typed : ReduceFullSymbol(typed);
        const std::string from = CompactSymbol(reduced), to = CompactSymbol(ReplaceDoubleGlideSymbol(reduced));
        if (from == to || from.size() != to.size()) continue;
        std::string letters;   // what each e becomes, in order
        for (size_t i = 0; i < from.size(); ++i)
            if (from[i] == 'E') letters += to[i];
        std::vector<size_t> columns;
        for (size_t k = 0; k < n; ++k)
            for (size_t c = symbol[k].begin; c < symbol[k].end; ++c)
                if (upper[c] == 'E') columns.push_back(c);
        if (columns.size() != letters.size()) continue;
        for (size_t i = 0; i < columns.size(); ++i) upper[columns[i]] = letters[i];
        return true;
    }
    return false;
}

// Whether the parts are a full symbol typed spaced ("P 21/M 2/M 2/A", "P 4/N
// 21/M 2/M", "R -3 2/C"): a lattice letter and direction symbols each one,
// which the short symbol has fewer of.
bool FullSymbol(const std::vector<Word>& parts) {
    if (parts.size() < 3 || parts[0].text.size() != 1) return false;
    std::string typed = parts[0].text;
    for (size_t p = 1; p < parts.size(); ++p) {
        if (!OneDirectionSymbol(parts[p].text, typed[0])) return false;
        typed += ' ' + parts[p].text;
    }
    return CompactSymbol(ReduceFullSymbol(typed)) != CompactSymbol(typed);
}

// The parts, a blank between them: in upper case, or as written in the
// columns of `written`.
std::string PartsText(const std::vector<Word>& parts, std::string_view written = {}) {
    std::string text;
    for (const Word& w : parts)
        text += (text.empty() ? "" : " ") +
                (written.empty() ? w.text : std::string(written.substr(w.begin, w.end - w.begin)));
    return text;
}

// The reading of a full symbol: the setting of the program's table its short
// symbol names (P M M A, P 4/N M M, R -3 C), as the CIF import reduces a
// file's full symbol. Empty when that names no setting of the table.
std::string FullSymbolReading(const std::vector<Word>& parts) {
    return TableReading(CompactSymbol(ReduceFullSymbol(PartsText(parts))));
}

// Whether the interpreter reads a full symbol as typed as the group it
// names: its parse accepted, and its operators those of the named reading,
// or those seen from the Tables' origin where the program builds the named
// setting at another ("A 21/M 2/A 2/M" as the Tables' A m a m). Such a
// symbol keeps the reading it always had.
bool TypedReadsAsNamed(const std::string& typed, const std::string& named) {
    int typedCount = 0, namedCount = 0;
    OperatorList typedOps{}, namedOps{};
    if (ParseSpaceGroup(typed).error != PARSE_OK || !BuildsGroup(typed, typedCount, typedOps)) return false;
    if (!BuildsGroup(named, namedCount, namedOps)) return true;
    const auto keys = OperatorKeys(std::span<const Operator>(typedOps.data(), size_t(typedCount)));
    if (keys == OperatorKeys(std::span<const Operator>(namedOps.data(), size_t(namedCount)))) return true;
    const auto shift = StoredSymbolOriginShift(named);
    if (!shift) return false;
    for (int i = 0; i < namedCount; ++i) namedOps[size_t(i)] = AtTablesOrigin(namedOps[size_t(i)], *shift);
    return keys == OperatorKeys(std::span<const Operator>(namedOps.data(), size_t(namedCount)));
}

// A monoclinic symbol whose glide lies along its unique axis. A short
// symbol of a b glide ("P 21/B", "P B", "I 2/B"), which no setting of unique
// axis b has, is read as the setting of unique axis c it names (P 1 1 21/B)
// where the program's table has one; a full one ("P 1 21/B 1", "P 1 1 C")
// names no group. Returns the symbol to read: the one given when neither,
// empty for none. Short symbols of the lattice B keep their reading.
std::string UniqueAxisReading(const std::string& symbol) {
    const std::vector<Word> words = Words(symbol);
    if (words.empty() || words[0].text.size() != 1) return symbol;
    const char lattice = words[0].text[0];
    if (words.size() == 2 && MONOCLINIC_UNIQUE_C_LATTICES.find(lattice) != std::string_view::npos) {
        const std::string& d = words[1].text;
        if (d == "B" || d == "2/B" || d == "21/B") return TableReading(std::string(1, lattice) + "11" + d);
        return symbol;
    }
    if (words.size() != size_t(MAX_DIRECTION_PARTS) + 1) return symbol;
    int ones = 0;
    size_t unique = 0;
    for (size_t k = 1; k < words.size(); ++k) {
        if (words[k].text == "1") ++ones;
        else unique = k;
    }
    if (ones == 2 && words[unique].text.back() == "ABC"[unique - 1]) return {};
    return symbol;
}

// The H-M name other programs read of a full symbol or a short monoclinic
// symbol of a b glide, for the CIF: the short symbol of a full one ("P 21/m
// 2/m 2/a" -> "Pmma"), the setting of unique axis c a short symbol names
// ("P 21/b" -> "P1121/b"), in the case typed, with the mark; `written` is
// the symbol part of the field.
std::string NameOfSetting(const std::vector<Word>& parts, std::string_view written, bool uniqueC) {
    const std::string mark = WithoutBlanks(written.substr(parts.back().end));
    const std::string typed = PartsText(parts, written);
    if (!uniqueC) return WithoutBlanks(ReduceFullSymbol(typed)) + mark;
    const std::string compact = WithoutBlanks(typed);
    return compact.substr(0, 1) + "11" + compact.substr(1) + mark;
}

// Whether the mark names the setting the program builds of the symbol read;
// the reason when it does not.
std::string MarkRefusal(const SymbolRecord& r, char lattice) {
    if (r.mark.empty()) return {};
    if (r.mark == "H" || r.mark == "R") {
        if (lattice == 'R') return {};
        return "the axes mark :" + r.mark + " belongs to a symbol of the lattice R";
    }
    if (r.mark == "1" || r.mark == "2") {
        const std::string name = StandardSpaceGroupName(r.symbol, r.operatorCount, r.operators);
        const bool marked = name.size() > 3 && name.substr(name.size() - 3, 2) == " :";
        const std::string setting = marked ? name.substr(name.size() - 1) : "";
        if (setting == r.mark) return {};
        const std::string shown = TrimmedRight(r.symbol);
        if (setting.empty())
            return "the group " + shown + " has one origin: the program reads no origin choice " + r.mark + " of it";
        return "the program builds " + shown + " at origin choice " + setting + " only, not " + r.mark;
    }
    return "the mark :" + r.mark + " is none of :1, :2, :H and :R";
}

}  // namespace

SymbolRecord ReadSymbolRecord(std::string_view data) {
    SymbolRecord r;
    std::string field(data.substr(0, std::min<size_t>(data.size(), SYMBOL_LENGTH)));
    for (char& c : field)
        if (IsBlank(c)) c = ' ';
    r.typed = TrimmedRight(field);

    // Scanned without the marks of subscripts, an e glide read as the older
    // letter; the columns of the field are those of `unmarked`.
    const Unmarked unmarked = WithoutSubscriptMarks(field);
    std::string upper = unmarked.text;
    for (char& c : upper) c = Upper(c);
    bool asNamed = ReadDoubleGlideAsOlder(upper) || unmarked.text.size() != field.size();

    Scan s = ScanField(upper);
    std::string text = upper;   // the interpreter's 20 columns: the note and a colon's mark blanked
    if (!s.symbol) {
        // No lattice letter and direction symbols: read as the interpreter reads it.
        std::string typedUpper = field;
        for (char& c : typedUpper) c = Upper(c);
        r.symbol = PadSymbol(typedUpper);
        r.shown = r.typed;
        r.name = WithoutBlanks(r.typed);
        r.refusal = NO_GROUP;
        return r;
    }

    // The compact reading of the longest run of parts that reads so; what
    // follows its third direction part is the note.
    const bool axesR = s.lattice == 'R' && s.mark == "R";
    std::string spaced;
    for (size_t k = s.parts.size(); k >= 1 && spaced.empty(); --k) {
        bool whole = false;
        const std::string reading = SpacedParts(s.parts, k, whole);
        if (reading.empty()) continue;
        const std::string withMark = reading + (axesR ? " R" : "");
        int count = 0;
        OperatorList ops{};
        if (!BuildsGroup(PadSymbol(withMark), count, ops)) continue;
        if ((whole && s.markKind != MarkKind::Glued) ||
            (k < s.parts.size() && DirectionParts(reading) < size_t(MAX_DIRECTION_PARTS)))
            break;   // read as typed
        spaced = reading;
        if (k < s.parts.size()) {   // the rest, the mark with it, is the note
            s.noteBegin = s.parts[k].begin;
            s.parts.resize(k);
            s.markKind = MarkKind::None;
            s.mark.clear();
        }
    }
    if (spaced.empty() && s.parts[0].text.size() == 1 && s.parts.size() > size_t(MAX_DIRECTION_PARTS) + 1) {
        s.noteBegin = s.parts[MAX_DIRECTION_PARTS + 1].begin;   // past the third direction part
        s.parts.resize(MAX_DIRECTION_PARTS + 1);
        s.markKind = MarkKind::None;
        s.mark.clear();
    }
    // Read as typed, a part that is no single direction symbol ("4/nmmm",
    // "MN") would be read by the interpreter as other parts.
    bool apart = true;
    for (size_t p = 0; p < s.parts.size() && spaced.empty(); ++p)
        apart = apart && (p == 0 ? s.parts[0].text.size() == 1 : OneDirectionSymbol(s.parts[p].text, s.lattice));
    r.mark = s.mark;
    r.spaced = !spaced.empty();
    const size_t noteBegin = std::min(s.noteBegin, upper.size());   // in the columns of `unmarked`
    if (s.noteBegin != std::string::npos) {
        r.note = TrimmedRight(field.substr(unmarked.column[noteBegin]));
        for (size_t i = noteBegin; i < text.size(); ++i) text[i] = ' ';
    }
    r.typed = TrimmedRight(field.substr(0, unmarked.column[noteBegin]));
    r.name = WithoutBlanks(unmarked.text.substr(0, noteBegin));

    std::string symbol;   // the symbol read, before its mark
    const bool full = !r.spaced && apart && FullSymbol(s.parts);
    if (r.spaced) {
        symbol = spaced + (axesR && !s.mark.empty() ? " R" : "");
    } else {
        if (s.markKind == MarkKind::Colon)   // the colon and its mark are no part of the symbol; the R axes are
            text = TrimmedRight(text.substr(0, s.colon)) + (axesR ? " R" : "");
        symbol = TrimmedRight(text);
        // A full symbol the interpreter does not read as the group it names
        // is read as its short symbol.
        const std::string named = full ? FullSymbolReading(s.parts) : "";
        if (!named.empty() && !TypedReadsAsNamed(PadSymbol(text), PadSymbol(named + (axesR ? " R" : "")))) {
            symbol = named + (axesR ? " R" : "");
            asNamed = true;
        }
    }
    const std::string unique = UniqueAxisReading(symbol);
    const bool uniqueC = !unique.empty() && unique != symbol;
    if (full || uniqueC) r.name = NameOfSetting(s.parts, unmarked.text.substr(0, noteBegin), uniqueC);
    r.asNamed = asNamed || unique != symbol;
    if (r.spaced || r.asNamed) {
        r.symbol = PadSymbol(unique.empty() ? symbol : unique);
        r.shown = TrimmedRight(r.symbol) + (s.mark == "1" || s.mark == "2" ? " :" + s.mark : "");
    } else {
        r.symbol = PadSymbol(text);
        r.shown = r.typed;
    }

    if (unique.empty()) {
        r.refusal = "its glide lies along its unique axis: the symbol names no space group of that axis";
        return r;
    }
    if (!apart) {
        r.refusal = "its parts cannot be told apart: type the symbol with a blank between its parts";
        return r;
    }
    if (!BuildsGroup(r.symbol, r.operatorCount, r.operators)) {
        r.operatorCount = 0;
        r.refusal = NO_GROUP;
        return r;
    }
    // The library's entry point resets such a symbol to P 1: no reader takes it.
    if (ParseSpaceGroup(r.symbol).error != PARSE_OK) {
        r.operatorCount = 0;
        r.refusal = CENTRE_OFF_ORIGIN;
        return r;
    }
    r.status = SymbolRecordStatus::Refused;
    if (const std::string why = MarkRefusal(r, s.lattice); !why.empty()) {
        r.refusal = why;
        return r;
    }
    // The note's first letter or digit ("{rhombohedral axes}", "# hexagonal").
    const auto first = std::find_if(r.note.begin(), r.note.end(),
                                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    if (s.lattice == 'R' && r.mark.empty() && first != r.note.end() && (Upper(*first) == 'R' || Upper(*first) == 'H')) {
        r.refusal = "the word after a rhombohedral symbol may be meant as its axes mark: type R (rhombohedral "
                    "axes) or H (hexagonal axes) after the symbol, and a note after \"!\"";
        return r;
    }
    r.status = SymbolRecordStatus::Read;
    return r;
}

std::string SymbolReadingText(const SymbolRecord& r) {
    const bool otherwise = r.spaced || r.asNamed;   // not read as typed
    const bool marked = !r.mark.empty() && (otherwise || r.name.find(':') != std::string::npos);
    if (!otherwise && !marked && r.note.empty()) return {};
    std::string text = "SPGR " + r.typed;
    if (otherwise || marked) {
        text += " is read as " + TrimmedRight(r.symbol);
        if (r.mark == "1" || r.mark == "2") text += ", origin choice " + r.mark;
        if (r.mark == "H") text += ", hexagonal axes";
        if (r.mark == "R") text += ", rhombohedral axes";
    }
    if (!r.note.empty())
        text += (otherwise || marked ? "; the words after it are a note: "
                                     : ": the words after the symbol are a note: ") + r.note;
    return text;
}

std::string SymbolOfRecord(std::string_view data) {
    const SymbolRecord r = ReadSymbolRecord(data);
    if (r.status == SymbolRecordStatus::Read) return TrimmedRight(r.symbol);
    return std::string(data.substr(0, std::min<size_t>(data.size(), SYMBOL_LENGTH)));
}

void GenerateRecordOperators(std::string& symbol, int& operatorCount, OperatorList& operators) {
    for (char& c : symbol) c = Upper(c);
    const SymbolRecord r = ReadSymbolRecord(symbol);
    if (r.status != SymbolRecordStatus::Read) {
        const bool interpreted = r.refusal == NO_GROUP && ParseSpaceGroup(r.symbol).error == PARSE_OK;
        ShowMessage(interpreted ? "Spacegroup problems (2)" : "Spacegroup problems (1)", "Reset to P 1");
        symbol = PadSymbol("P 1");
        operatorCount = 1;
        operators[0] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        return;
    }
    operatorCount = r.operatorCount;
    std::copy(r.operators.begin(), r.operators.begin() + r.operatorCount, operators.begin());
}

}  // namespace korvane::crystal
