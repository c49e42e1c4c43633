// Reading the dialog template files.
#include "kit/dialogs.hpp"

#include <array>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "kit/resources.hpp"

namespace korvane::kit {
namespace {

// Template keywords are matched against this table exactly and case-sensitively, by a linear scan
// in kindOfWord.
constexpr std::array<std::pair<std::string_view, ControlKind>, 9> KIND_WORDS = {{
    {"label", ControlKind::Label},
    {"text", ControlKind::Text},
    {"real", ControlKind::Real},
    {"integer", ControlKind::Integer},
    {"check", ControlKind::Check},
    {"memo", ControlKind::Memo},
    {"button", ControlKind::Button},
    {"radio", ControlKind::Radio},
    {"grid", ControlKind::Grid},
}};

bool kindOfWord(std::string_view word, ControlKind& kind) {
    for (const auto& [name, k] : KIND_WORDS)
        if (name == word) {
            kind = k;
            return true;
        }
    return false;
}

// A quoted caption; "\"" and "\\" stand for themselves.
bool readQuoted(std::istream& in, std::string& text) {
    text.clear();
    in >> std::ws;
    // Leading whitespace is skipped, but the caption itself must open with a quote.
    if (in.get() != '"') return false;
    for (int c = in.get(); c != EOF; c = in.get()) {
        if (c == '"') return true;
        if (c == '\\') {
            c = in.get();
            // Any other escaped character rejects the caption, and so does reaching EOF before the
            // closing quote.
            if (c != '"' && c != '\\') return false;
        }
        text += static_cast<char>(c);
    }
    return false;
}

// A limit of a range as the resource writes it ("-2.0", "180"): a finite
// number and nothing else.
bool readLimit(std::istream& in, std::string& text, double& value) {
    if (!(in >> text)) return false;
    const char* end = text.data() + text.size();
    // from_chars rejects a leading "+" or blank, and requiring stop == end rejects trailing text
    // such as "1.5x"; the text is kept for messages.
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && stop == end && std::isfinite(value);
}

// The options after a caption: "columns <template>" for a grid, "width <n>"
// for a column, "range <low> <high>" and "name <quoted>" for a real or
// integer field; false for anything else.
bool readOptions(std::istream& in, DialogControl& control) {
    const bool numeric = control.kind == ControlKind::Real || control.kind == ControlKind::Integer;
    std::string key;
    while (in >> key) {
        if (key == "range" && numeric) {
            // Both limits must parse and low must not exceed high, otherwise the whole template
            // line is rejected.
            control.ranged = readLimit(in, control.lowText, control.low) &&
                             readLimit(in, control.highText, control.high) && control.low <= control.high;
            if (!control.ranged) return false;
            continue;
        }
        if (key == "name" && numeric) {
            if (!readQuoted(in, control.name)) return false;
            continue;
        }
        // The value is read before the key is checked, so any other key, or a width or columns
        // value of zero or less, fails the line.
        int value = 0;
        if (!(in >> value) || value <= 0) return false;
        if (key == "columns" && control.kind == ControlKind::Grid) control.columnTemplate = value;
        else if (key == "width") control.width = value;
        else return false;
    }
    return true;
}

// A field's text as the dialogs read it: blank is 0, otherwise a number
// that fills the text (blanks around it aside), whole for an integer field.
bool fieldNumber(const std::string& text, ControlKind kind, double& value) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        // Blank text counts as 0, so a range that excludes 0 refuses an empty field.
        value = 0.0;
        return true;
    }
    const size_t last = text.find_last_not_of(" \t");
    const std::string number = text.substr(first, last - first + 1);
    char* end = nullptr;
    // errno is reset so that an ERANGE seen afterwards comes from this conversion.
    errno = 0;
    // Base-10 strtol stops at "." in "2.5", so a fraction fails the end check for an integer
    // field.
    if (kind == ControlKind::Integer) value = static_cast<double>(std::strtol(number.c_str(), &end, 10));
    else value = std::strtod(number.c_str(), &end);
    return end == number.c_str() + number.size() && errno != ERANGE && std::isfinite(value);
}

bool isBlankOrComment(const std::string& line) {
    // "\r" is skipped too, so lines ending in CRLF that are otherwise blank count as blank.
    size_t first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

}  // namespace

const DialogControl* DialogTemplate::Find(int controlId) const {
    for (const DialogControl& c : controls)
        if (c.id == controlId && c.kind != ControlKind::Label) return &c;
    return nullptr;
}

bool DialogTemplate::HasField(int controlId) const {
    const DialogControl* c = Find(controlId);
    // Every kind other than label, button and grid counts, including check, radio and memo.
    return c && c->kind != ControlKind::Button && c->kind != ControlKind::Grid;
}

bool DialogTemplate::HasGrid(int controlId) const {
    const DialogControl* c = Find(controlId);
    return c && c->kind == ControlKind::Grid;
}

// Returns the consecutive run of radio buttons holding controlId, where any other control ends a
// run. Example: Radio 5, Radio 6, Label, Radio 7 gives {5,6} for 6 and {7} for 7.
std::vector<int> DialogTemplate::RadioGroup(int controlId) const {
    std::vector<int> run;
    bool holds = false;
    for (const DialogControl& c : controls) {
        if (c.kind == ControlKind::Radio) {
            run.push_back(c.id);
            holds = holds || c.id == controlId;
            continue;
        }
        if (holds) return run;
        run.clear();
    }
    return holds ? run : std::vector<int>{};
}

bool DialogTemplate::HasButton(int controlId) const {
    const DialogControl* c = Find(controlId);
    return c && c->kind == ControlKind::Button;
}

bool LoadDialogResource(int id, DialogTemplate& dialog, std::string& error) {
    std::filesystem::path name =
        std::filesystem::path(ResourceDirectory()) / ("dialog_" + std::to_string(id) + ".txt");
    std::ifstream in(name);
    if (!in) {
        error = "cannot read " + name.string();
        return false;
    }
    // The template is reset first, so on failure it holds whatever was parsed up to the bad line.
    dialog = DialogTemplate();
    bool headerSeen = false;
    std::string line;
    // Blank and comment lines are counted too, so number matches the file's line in messages.
    for (int number = 1; std::getline(in, line); ++number) {
        if (isBlankOrComment(line)) continue;
        std::istringstream words(line);
        std::string keyword;
        int controlId = 0;
        std::string caption;
        words >> keyword;
        // Every line, the header included, needs a keyword, an integer id and a quoted caption.
        bool ok = static_cast<bool>(words >> controlId) && readQuoted(words, caption);
        DialogControl control{ControlKind::Label, controlId, caption};
        // Only the first "dialog" line is the header; a second one reaches kindOfWord, which
        // rejects it, and so do controls before the header.
        if (ok && keyword == "dialog" && !headerSeen) {
            dialog.id = controlId;
            dialog.title = caption;
            headerSeen = true;
        } else if (ok && headerSeen && kindOfWord(keyword, control.kind) && readOptions(words, control)) {
            dialog.controls.push_back(control);
        } else {
            error = name.string() + ":" + std::to_string(number) +
                    ": expected a kind, an id, a quoted caption and the options of its kind";
            return false;
        }
    }
    // The header's id must equal the requested one.
    if (!headerSeen || dialog.id != id) {
        error = name.string() + ": no dialog line for " + std::to_string(id);
        return false;
    }
    return true;
}

bool LoadGridColumns(const DialogControl& grid, std::vector<DialogControl>& columns, std::string& error) {
    columns.clear();
    if (grid.columnTemplate == 0) {
        // Without a column template the caption is split on "|": "X|Y" gives text columns 1 "X"
        // and 2 "Y".
        std::istringstream headings(grid.caption);
        int n = 0;
        for (std::string heading; std::getline(headings, heading, '|');)
            columns.push_back({ControlKind::Text, ++n, heading});
        return true;
    }
    DialogTemplate columnTemplate;
    // A failed nested load leaves its own message in error.
    if (!LoadDialogResource(grid.columnTemplate, columnTemplate, error)) return false;
    columns = std::move(columnTemplate.controls);
    return true;
}

std::string RangeRefusal(
    const DialogTemplate& dialog, const std::function<bool(int field, std::string& text)>& fieldText,
    const std::function<bool(int grid, int row, int column, std::string& text)>& cellText) {
    // Text that does not parse counts as outside the range.
    auto outside = [](const DialogControl& c, const std::string& text) {
        double value = 0.0;
        return !(fieldNumber(text, c.kind, value) && value >= c.low && value <= c.high);
    };
    auto must = [](const DialogControl& c, const std::string& name) {
        const char* kind = c.kind == ControlKind::Integer ? "a whole number" : "a number";
        return name + " must be " + kind + " from " + c.lowText + " to " + c.highText;
    };
    for (const DialogControl& c : dialog.controls) {
        if (!c.ranged) continue;
        std::string text;
        // A field whose text the caller cannot supply is skipped.
        if (!fieldText(c.id, text) || !outside(c, text)) continue;
        const std::string name = !c.name.empty()      ? c.name
                                 : !c.caption.empty() ? c.caption
                                                      : "Field " + std::to_string(c.id);
        return must(c, name);
    }
    // Without a cell reader, only the plain fields are checked.
    if (!cellText) return std::string();
    for (const DialogControl& grid : dialog.controls) {
        std::vector<DialogControl> columns;
        std::string error;
        // Only grids with a column template can carry ranges, and templates that fail to load are
        // skipped silently.
        if (grid.kind != ControlKind::Grid || grid.columnTemplate == 0 || !LoadGridColumns(grid, columns, error))
            continue;
        for (size_t column = 0; column < columns.size(); ++column) {
            const DialogControl& c = columns[column];
            if (!c.ranged) continue;
            std::string text;
            // Rows and columns are 1-based, and rows are read until cellText returns false; the
            // first bad cell found, column by column, is reported.
            for (int row = 1; cellText(grid.id, row, int(column) + 1, text); ++row) {
                if (!outside(c, text)) continue;
                const std::string name = !c.name.empty() ? c.name : c.caption;
                return must(c, name + " in row " + std::to_string(row));
            }
        }
    }
    // An empty result means every checked value lies within its range.
    return std::string();
}

}  // namespace korvane::kit
