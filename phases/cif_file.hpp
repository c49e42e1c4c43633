// A CIF file as the import reads it: a stream of item names, reserved words
// and values (quoted strings and text fields among them), cut into data
// blocks, of which one is read. Lines outside text fields hold at most 2048
// characters, as CIF 1.1 allows; item names are read in one spelling, a
// period in them read as an underscore (_cell.length_a is _cell_length_a).
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

constexpr size_t CIF_LINE_LENGTH = 2048;
// The start of the items that give an atom position: a block that holds one holds a structure.
constexpr std::string_view CIF_ATOM_POSITION_ITEM = "_atom_site_fract_";

// An item name or reserved word in lower case, as CIF compares them.
std::string CifLowerCase(std::string_view text);
// True when the item name starts with `start` (lower case), in any case.
bool CifNameStartsWith(std::string_view name, std::string_view start);

// One token of the file: an item name, loop_, a data block heading (data_...),
// global_, a word that ends the rows of a loop (stop_, save_...), or a value.
struct CifToken {
    enum Kind { ITEM, LOOP, DATA, GLOBAL, END_OF_ROWS, VALUE };
    Kind kind;
    std::string text;   // a value without its quotes; the lines of a text field joined by line ends
    int line = 0;       // the line it starts on, from 1
    // A value whose opening quote the line does not close: the rest of the line.
    bool unclosedQuote = false;
    // A CIF2 list or table ("[0.1 0.2 0.3]", "{'a':1}"), its brackets included.
    bool list = false;
};

// The header of a loop (every item name after loop_) and its values, as many
// to a row as it has items.
struct CifLoop {
    std::vector<std::string> items;
    std::vector<std::string> values;
    size_t Rows() const { return values.size() / items.size(); }
    // The value of a row (from 0) at a column (from 1; 0 = no such column): blank for none.
    std::string Field(size_t row, int column) const {
        return column >= 1 ? values[row * items.size() + size_t(column - 1)] : std::string();
    }
};

class CifFile {
public:
    // Reads the file open on the slot whole (it is not read again) and
    // chooses the block to read: the text before the first data_ line is a
    // block of its own when it holds an item; the block read is the first
    // that holds an atom position (an _atom_site_fract_ item), else the first
    // that holds an item. A global_ section belongs to no block, nor do the
    // items and loops of a save frame: they are not read. Empty, or the
    // reason the file cannot be read: a line longer than CIF_LINE_LENGTH
    // outside a text field, or a text field that is not closed.
    std::string Read(int slot, std::string_view path);

    const std::string& Path() const { return path_; }
    // The heading of the block read ("data_..."); blank for the text before the first data_ line.
    const std::string& Heading() const { return heading_; }
    // How many blocks hold an atom position.
    int Structures() const { return structures_; }
    // The tokens of the block read. A save frame in it is its heading alone:
    // the frame's items and loops are not the block's.
    std::span<const CifToken> Block() const;
    // The headings ("save_...") of the save frames in the block read.
    std::vector<std::string> SaveFrames() const;

    // The first item of that name (any case) in the block read, with its
    // value (blanks and line ends around it removed), or with an empty value
    // when the next token is no value; nullopt when the block holds no such item.
    std::optional<std::string> FindValue(std::string_view tag) const;
    // True when an item name of the block, inside a loop or not, starts with
    // `start` (lower case), or contains `part` (lower case).
    bool HasItemStartingWith(std::string_view start) const;
    bool HasItemContaining(std::string_view part) const;
    // The item names of each loop of the block, in order.
    std::vector<std::vector<std::string>> LoopHeaders() const;
    // The first loop of the block whose header `wanted` accepts, with its
    // values up to the token that ends its rows (an item name, loop_, stop_,
    // save_ or the end of the block). nullopt when no header is accepted.
    template <typename Accept>
    std::optional<CifLoop> FindLoop(Accept&& wanted) const {
        const std::span<const CifToken> block = Block();
        for (size_t i = 0; i < block.size();) {
            if (block[i++].kind != CifToken::LOOP) continue;
            CifLoop loop;
            for (; i < block.size() && block[i].kind == CifToken::ITEM; ++i) loop.items.push_back(block[i].text);
            const bool accepted = !loop.items.empty() && wanted(loop.items);
            for (; i < block.size() && block[i].kind == CifToken::VALUE; ++i)
                if (accepted) loop.values.push_back(block[i].text);
            if (accepted) return loop;
        }
        return std::nullopt;
    }

private:
    std::string path_;
    std::vector<CifToken> tokens_;
    size_t begin_ = 0, end_ = 0;   // the block read: tokens_[begin_, end_)
    std::string heading_;
    int structures_ = 0;
};

}  // namespace korvane
