// The CIF file read whole into tokens, line by line from its slot, and cut
// into data blocks.
#include "phases/cif_file.hpp"

#include <algorithm>
#include <cctype>

#include "app/base/file_slots.hpp"
#include "app/base/text_routines.hpp"

namespace korvane {
namespace {

CifToken::Kind kindOf(std::string_view word) {
    if (word[0] == '_') return CifToken::ITEM;
    const std::string reserved = CifLowerCase(word);
    if (reserved == "loop_") return CifToken::LOOP;
    if (reserved == "global_") return CifToken::GLOBAL;
    if (reserved.rfind("data_", 0) == 0) return CifToken::DATA;
    if (reserved == "stop_" || reserved.rfind("save_", 0) == 0) return CifToken::END_OF_ROWS;
    return CifToken::VALUE;
}

constexpr std::string_view SAVE_WORD = "save_";

// save_name opens a save frame, save_ alone closes it.
bool isSaveWord(const CifToken& token) {
    return token.kind == CifToken::END_OF_ROWS && CifNameStartsWith(token.text, SAVE_WORD);
}

// The first line of a CIF 2.0 file.
constexpr std::string_view CIF2_MAGIC = "#\\#CIF_2.0";

bool isOpeningBracket(char c) { return c == '[' || c == '{'; }
bool isClosingBracket(char c) { return c == ']' || c == '}'; }

// Blanks and line ends around a value.
std::string trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \n");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \n") - first + 1));
}

// The tokens of the file open on a slot: words separated by blanks (a tab
// reads as a blank); a word that starts with a quote runs to the same quote
// followed by a blank or the line end and is one value without its quotes,
// and a quote that the line does not close makes the rest of the line the
// value; a "#" that starts a word begins a comment to the line end; a line
// that begins with ";" opens a text field, one value up to the next line
// that begins with ";"; a word that starts with a bracket is a CIF2 list or
// table up to its matching bracket.
class Tokeniser {
public:
    Tokeniser(int slot, const std::string& path) : slot_(slot), path_(path) {}

    // The next token; nullopt at the end of the file and once Problem() is set.
    std::optional<CifToken> Next() {
        while (problem_.empty()) {
            if (pos_ >= line_.size()) {
                if (!NextLine()) return std::nullopt;
                if (!line_.empty() && line_[0] == ';') return TextField();
                if (overLong_) problem_ = LongLine();
                continue;
            }
            const char c = line_[pos_];
            if (c == ' ') {
                ++pos_;
                continue;
            }
            if (c == '#') {
                pos_ = line_.size();
                continue;
            }
            if (c == '\'' || c == '"') return Quoted(c);
            if (isOpeningBracket(c)) {
                std::optional<CifToken> list = List();
                if (list || !problem_.empty()) return list;
            }
            const size_t end = std::min(line_.find(' ', pos_), line_.size());
            std::string word = line_.substr(pos_, end - pos_);
            pos_ = end;
            const CifToken::Kind kind = kindOf(word);
            if (kind == CifToken::ITEM) std::replace(word.begin(), word.end(), '.', '_');
            return CifToken{kind, std::move(word), lineNumber_};
        }
        return std::nullopt;
    }
    // Why the file cannot be read; empty while it can.
    const std::string& Problem() const { return problem_; }

private:
    // Reads the next line whole, its lines split as every reader of text
    // splits them (ReadSlotLinePart with LineEnds::Text): a line ends at a
    // line feed, a carriage return and line feed, or a carriage return alone
    // (files written with the old Macintosh line ends), and an end-of-file
    // byte (Ctrl-Z, as DOS editors end a file) ends the file, nothing after
    // it read. overLong_ when the line is longer than a line outside a text
    // field may be; at most the slot's line bound of it is kept.
    bool NextLine() {
        pos_ = 0;
        line_.clear();
        overLong_ = false;
        bool any = false;
        for (LinePart part = LinePart::Cut; part == LinePart::Cut;) {
            part = ReadSlotLinePart(slot_, chunk_, MAX_SLOT_LINE_LENGTH, LineEnds::Text);
            if (part == LinePart::None) break;
            any = true;
            const size_t room = MAX_SLOT_LINE_LENGTH - std::min(line_.size(), MAX_SLOT_LINE_LENGTH);
            line_.append(chunk_, 0, std::min(chunk_.size(), room));
            overLong_ = overLong_ || chunk_.size() > room || line_.size() > CIF_LINE_LENGTH;
        }
        if (!any) return false;
        if (++lineNumber_ == 1) {
            // Text in UTF-16 would read as no item at all: it is refused.
            if (const std::string fault = UnreadEncodingFault(line_); !fault.empty()) {
                problem_ = path_ + " " + fault;
                line_.clear();
                overLong_ = false;
                return true;
            }
            line_ = std::string(WithoutByteOrderMark(line_));   // as a UTF-8 editor may save it
            cif2_ = line_.rfind(CIF2_MAGIC, 0) == 0;
        }
        std::replace(line_.begin(), line_.end(), '\t', ' ');
        return true;
    }
    std::string LongLine() const {
        return "Line " + std::to_string(lineNumber_) + " of " + path_ + " is longer than " +
               std::to_string(CIF_LINE_LENGTH) + " characters";
    }
    // The quoted value at pos_.
    CifToken Quoted(char quote) {
        size_t close = line_.find(quote, pos_ + 1);
        while (close != std::string::npos && close + 1 < line_.size() && line_[close + 1] != ' ')
            close = line_.find(quote, close + 1);
        CifToken value{CifToken::VALUE, {}, lineNumber_};
        if (close == std::string::npos) {
            value.text = std::string(TrimRightBlanks(std::string_view(line_).substr(pos_ + 1)));
            value.unclosedQuote = true;
            pos_ = line_.size();
        } else {
            value.text = line_.substr(pos_ + 1, close - pos_ - 1);
            pos_ = close + 1;
        }
        return value;
    }
    // The list or table whose bracket stands at pos_, up to the matching
    // bracket (brackets inside quoted strings and comments do not count). In
    // a CIF 2.0 file it may run over lines, and a file that ends inside it
    // cannot be read. In another file it is one only when it closes on its
    // line before a blank or the line end: nullopt, and the word is read as
    // any other, when it does not.
    std::optional<CifToken> List() {
        CifToken list{CifToken::VALUE, {}, lineNumber_};
        list.list = true;
        const int opening = lineNumber_;
        int depth = 0;
        for (size_t i = pos_;; ++i) {
            if (i >= line_.size()) {
                if (!cif2_) return std::nullopt;
                list.text += line_.substr(pos_) + "\n";
                if (!NextLine()) {
                    problem_ = "The list that opens on line " + std::to_string(opening) + " of " + path_ +
                               " is not closed";
                    return std::nullopt;
                }
                if (overLong_) {
                    problem_ = LongLine();
                    return std::nullopt;
                }
                i = pos_ = 0;
                if (line_.empty()) continue;
            }
            const char c = line_[i];
            if (c == '\'' || c == '"') {
                const size_t close = line_.find(c, i + 1);
                if (close != std::string::npos) i = close;
            } else if (c == '#' && (i == 0 || line_[i - 1] == ' ')) {
                i = line_.size() - 1;
            } else if (isOpeningBracket(c)) {
                ++depth;
            } else if (isClosingBracket(c) && --depth == 0) {
                if (!cif2_ && i + 1 < line_.size() && line_[i + 1] != ' ') return std::nullopt;
                list.text += line_.substr(pos_, i + 1 - pos_);
                pos_ = i + 1;
                return list;
            }
        }
    }
    // The text field that the current line opens, up to the line that closes
    // it; reading goes on after the closing ";". A line inside the field may
    // be of any length; the closing line is one outside it.
    CifToken TextField() {
        CifToken field{CifToken::VALUE, line_.substr(1), lineNumber_};
        const int opening = lineNumber_;
        for (;;) {
            if (!NextLine()) {
                problem_ = "The text field that opens on line " + std::to_string(opening) + " of " + path_ +
                           " is not closed";
                return field;
            }
            if (!line_.empty() && line_[0] == ';') break;
            field.text += "\n" + line_;
        }
        if (overLong_) problem_ = LongLine();
        pos_ = 1;
        return field;
    }
    static std::string_view TrimRightBlanks(std::string_view text) {
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    int slot_;
    const std::string& path_;
    std::string line_;
    std::string chunk_;   // the part of a line the slot gave last
    size_t pos_ = 0;
    int lineNumber_ = 0;
    bool overLong_ = false;
    bool cif2_ = false;   // the file's first line is CIF2_MAGIC
    std::string problem_;
};

}  // namespace

bool CifNameStartsWith(std::string_view name, std::string_view start) {
    return CifLowerCase(name).rfind(start, 0) == 0;
}

std::string CifLowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string CifFile::Read(int slot, std::string_view path) {
    path_ = path;
    tokens_.clear();
    begin_ = end_ = 0;
    heading_.clear();
    structures_ = 0;
    Tokeniser tokeniser(slot, path_);
    // A save frame (save_name ... save_) stands in the stream as its heading
    // alone, which ends the rows of a loop before it; its items and loops
    // belong to no block. A data_ heading or global_ ends a frame left open.
    bool inFrame = false;
    while (std::optional<CifToken> token = tokeniser.Next()) {
        if (token->kind == CifToken::DATA || token->kind == CifToken::GLOBAL) inFrame = false;
        if (isSaveWord(*token)) {
            const bool heading = token->text.size() > SAVE_WORD.size();
            if (!inFrame) tokens_.push_back(std::move(*token));
            inFrame = heading;
            continue;
        }
        if (!inFrame) tokens_.push_back(std::move(*token));
    }
    if (!tokeniser.Problem().empty()) return tokeniser.Problem();

    // The blocks: the text before the first heading, then each data_ heading
    // up to the next heading or global_; a global_ section is no block.
    struct Range {
        size_t begin, end;
        std::string heading;
        bool global;
    };
    std::vector<Range> blocks = {{0, 0, "", false}};
    for (size_t i = 0; i < tokens_.size(); ++i) {
        const CifToken& t = tokens_[i];
        if (t.kind != CifToken::DATA && t.kind != CifToken::GLOBAL) continue;
        blocks.back().end = i;
        blocks.push_back({i + 1, 0, t.kind == CifToken::DATA ? t.text : "", t.kind == CifToken::GLOBAL});
    }
    blocks.back().end = tokens_.size();
    const Range* withAtoms = nullptr;
    const Range* withItem = nullptr;
    for (const Range& b : blocks) {
        if (b.global) continue;
        bool item = false, atoms = false;
        for (size_t i = b.begin; i < b.end; ++i)
            if (tokens_[i].kind == CifToken::ITEM) {
                item = true;
                atoms = atoms || CifNameStartsWith(tokens_[i].text, CIF_ATOM_POSITION_ITEM);
            }
        if (atoms && structures_++ == 0) withAtoms = &b;
        if (item && !withItem) withItem = &b;
    }
    if (const Range* read = withAtoms ? withAtoms : withItem) {
        begin_ = read->begin;
        end_ = read->end;
        heading_ = read->heading;
    }
    return {};
}

std::span<const CifToken> CifFile::Block() const {
    return std::span<const CifToken>(tokens_).subspan(begin_, end_ - begin_);
}

std::optional<std::string> CifFile::FindValue(std::string_view tag) const {
    const std::string wanted = CifLowerCase(tag);
    const std::span<const CifToken> block = Block();
    for (size_t i = 0; i < block.size(); ++i) {
        if (block[i].kind != CifToken::ITEM || CifLowerCase(block[i].text) != wanted) continue;
        return i + 1 < block.size() && block[i + 1].kind == CifToken::VALUE ? trimmed(block[i + 1].text)
                                                                            : std::string();
    }
    return std::nullopt;
}

std::vector<std::string> CifFile::SaveFrames() const {
    std::vector<std::string> frames;
    for (const CifToken& token : Block())
        if (isSaveWord(token) && token.text.size() > SAVE_WORD.size()) frames.push_back(token.text);
    return frames;
}

std::vector<std::vector<std::string>> CifFile::LoopHeaders() const {
    std::vector<std::vector<std::string>> headers;
    FindLoop([&](const std::vector<std::string>& items) {
        headers.push_back(items);
        return false;
    });
    return headers;
}

bool CifFile::HasItemStartingWith(std::string_view start) const {
    const std::span<const CifToken> block = Block();
    return std::any_of(block.begin(), block.end(), [&](const CifToken& t) {
        return t.kind == CifToken::ITEM && CifNameStartsWith(t.text, start);
    });
}

bool CifFile::HasItemContaining(std::string_view part) const {
    const std::span<const CifToken> block = Block();
    return std::any_of(block.begin(), block.end(), [&](const CifToken& t) {
        return t.kind == CifToken::ITEM && CifLowerCase(t.text).find(part) != std::string::npos;
    });
}

}  // namespace korvane
