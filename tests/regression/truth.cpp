// The truth of a regression case; see truth.hpp.
#include "truth.hpp"

#include <cmath>
#include <cstdlib>

namespace korvane::regression {
namespace {

// A recursive-descent reader over the text; the first fault stops it.
class JsonReader {
public:
    // Holds the text as a string_view, so the text must outlive the reader; at_ is the only cursor
    // and every step moves it forward.
    explicit JsonReader(std::string_view text) : text_(text) {}

    // Reads one value and then allows only blanks after it. The error carries the first fault's
    // reason and the offset where reading stopped: for "1 x", Value reads 1, Blanks moves to
    // offset 2, and the result is "text after the value at offset 2".
    std::optional<Json> Document(std::string& error) {
        Json value;
        if (Value(value)) {
            Blanks();
            if (at_ == text_.size()) return value;
            Fail("text after the value");
        }
        error = error_ + " at offset " + std::to_string(at_);
        return std::nullopt;
    }

private:
    static constexpr int MAX_DEPTH = 64;

    // Keeps only the first reason, so later Fail calls made while the fault unwinds cannot replace
    // it. It returns false so that callers can write return Fail(...).
    bool Fail(const char* why) {
        if (error_.empty()) error_ = why;
        return false;
    }
    void Blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Skips blanks before looking. On a miss the cursor stays past those blanks, which is where a
    // later error reports its offset.
    bool Take(char c) {
        Blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Called after Value has matched the first letter. substr stops at the text's end, so a word
    // cut short by the end of the text also fails as "unknown word".
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return Fail("unknown word");
        at_ += word.size();
        return true;
    }

    // The depth count stops nesting beyond 64 before recursion goes deeper. The first character
    // chooses the kind; "null" keeps the default Null kind. Any other character goes to Number,
    // which rejects it as "not a value".
    bool Value(Json& v) {
        if (++depth_ > MAX_DEPTH) return Fail("nested too deeply");
        Blanks();
        if (at_ >= text_.size()) return Fail("value missing");
        bool ok = false;
        switch (text_[at_]) {
        case '{': ok = Object(v); break;
        case '[': ok = List(v); break;
        case '"': v.kind = Json::Kind::Text; ok = Text(v.text); break;
        case 't': v.kind = Json::Kind::Flag; v.flag = true; ok = Word("true"); break;
        case 'f': v.kind = Json::Kind::Flag; ok = Word("false"); break;
        case 'n': ok = Word("null"); break;
        default: v.kind = Json::Kind::Number; ok = Number(v.number);
        }
        --depth_;
        return ok;
    }

    // The cursor sits on the '{'. Members are appended in file order and duplicate names are all
    // kept; Member later returns the first.
    bool Object(Json& v) {
        v.kind = Json::Kind::Object;
        ++at_;
        if (Take('}')) return true;
        // A comma must be followed by another member, so {"a":1,} fails with "member name
        // missing".
        do {
            Blanks();
            std::pair<std::string, Json> member;
            if (at_ >= text_.size() || text_[at_] != '"') return Fail("member name missing");
            if (!Text(member.first)) return false;
            if (!Take(':')) return Fail("':' missing");
            if (!Value(member.second)) return false;
            v.members.push_back(std::move(member));
        } while (Take(','));
        return Take('}') || Fail("'}' missing");
    }

    bool List(Json& v) {
        v.kind = Json::Kind::List;
        ++at_;
        if (Take(']')) return true;
        do {
            // The item is placed first and filled where it stands. For "[1,]", the ']' after the
            // comma reaches Number and fails as "not a value".
            v.items.emplace_back();
            if (!Value(v.items.back())) return false;
        } while (Take(','));
        return Take(']') || Fail("']' missing");
    }

    // A quoted text; escapes of four hex digits are kept as UTF-8.
    bool Text(std::string& out) {
        // The cursor sits on the opening quote. Bytes other than control characters and
        // backslashes are copied unchanged, and a backslash at the very end falls through to "text
        // not closed".
        ++at_;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a text");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) break;
            const char e = text_[at_++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (at_ + 4 > text_.size()) return Fail("short \\u escape");
                const std::string hex(text_.substr(at_, 4));
                char* end = nullptr;
                // All four characters must be hex digits: for "12G4", strtoul stops at G, so end
                // is not hex.c_str() + 4 and the escape is rejected.
                const unsigned long code = std::strtoul(hex.c_str(), &end, 16);
                if (end != hex.c_str() + 4) return Fail("bad \\u escape");
                at_ += 4;
                // Encodes the code as UTF-8 in one to three bytes. For example, 0x00E9 is at least
                // 0x80 and below 0x800, so it becomes 0xC3 (0xC0 | 3) followed by 0xA9 (0x80 |
                // 0x29).
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            default: return Fail("bad escape");
            }
        }
        return Fail("text not closed");
    }

    // A number as JSON writes one: -?digits[.digits][(e|E)[+-]digits].
    bool Number(double& out) {
        // Checks the grammar itself before converting, so strtod only ever sees the checked span.
        // A leading '+' or ".5" fails as "not a value", and "1." fails for lack of digits after
        // the point.
        const size_t start = at_;
        auto digits = [&] {
            const size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ > from;
        };
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        if (!digits()) return Fail("not a value");
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (!digits()) return Fail("digits missing after the point");
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (!digits()) return Fail("exponent missing");
        }
        const std::string number(text_.substr(start, at_ - start));
        out = std::strtod(number.c_str(), nullptr);
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
    int depth_ = 0;
    std::string error_;
};

}  // namespace

const Json* Json::Member(std::string_view name) const {
    for (const auto& [key, value] : members)
        if (key == name) return &value;
    return nullptr;
}

std::optional<Json> ParseJson(std::string_view text, std::string& error) {
    return JsonReader(text).Document(error);
}

// None never holds. Relative scales with the truth: amount 0.01 and truth 5.0 allow a distance of
// 0.05, while truth 0 allows only an exact match.
bool Tolerance::Holds(double value, double truth) const {
    switch (kind) {
    case Kind::None: return false;
    case Kind::Relative: return std::fabs(value - truth) <= amount * std::fabs(truth);
    case Kind::Absolute: return std::fabs(value - truth) <= amount;
    }
    return false;
}

// Gives 0 when sum_w_y2 is not positive or no points remain beyond the refined parameters. For
// N=1000, P=10 and sum 4e6, it gives 100*sqrt(990)/2000, about 1.573.
double Truth::ExpectedRwp(int refined) const {
    if (sumWeightedSquares <= 0 || points <= refined) return 0;
    return 100.0 * std::sqrt(static_cast<double>(points - refined)) / std::sqrt(sumWeightedSquares);
}

const Check* Truth::Find(std::string_view name) const {
    for (const Check& c : checks)
        if (c.name == name) return &c;
    return nullptr;
}

// The first missing field or bad check stops the whole read, with one reason in error. n_points is
// cut to an int, so 1000.7 becomes 1000.
std::optional<Truth> ReadTruth(std::string_view json, std::string& error) {
    const std::optional<Json> root = ParseJson(json, error);
    if (!root) return std::nullopt;
    const Json* checks = root->Member("checks");
    const Json* points = root->Member("n_points");
    const Json* sum = root->Member("sum_w_y2");
    if (!checks || checks->kind != Json::Kind::Object || !points || points->kind != Json::Kind::Number || !sum ||
        sum->kind != Json::Kind::Number) {
        error = "checks, n_points or sum_w_y2 missing";
        return std::nullopt;
    }
    Truth truth;
    truth.points = static_cast<int>(points->number);
    truth.sumWeightedSquares = sum->number;
    for (const auto& [name, entry] : checks->members) {
        const Json* value = entry.Member("true");
        if (!value || value->kind != Json::Kind::Number) {
            error = "check " + name + " has no true value";
            return std::nullopt;
        }
        Check c{name, value->number, {}};
        // An absent or null "tol" leaves the tolerance as None.
        if (const Json* tol = entry.Member("tol"); tol && tol->kind != Json::Kind::Null) {
            const bool pair = tol->kind == Json::Kind::List && tol->items.size() == 2 &&
                              tol->items[0].kind == Json::Kind::Text && tol->items[1].kind == Json::Kind::Number;
            // Anything other than a two-item list of text then number gives an empty kind and is
            // rejected below, so items[1] is read only from a checked pair.
            const std::string kind = pair ? tol->items[0].text : "";
            if (kind != "rel" && kind != "abs") {
                error = "check " + name + " has a tolerance other than [\"rel\", x] or [\"abs\", x]";
                return std::nullopt;
            }
            c.tolerance = {kind == "rel" ? Tolerance::Kind::Relative : Tolerance::Kind::Absolute,
                           tol->items[1].number};
        }
        truth.checks.push_back(c);
    }
    return truth;
}

}  // namespace korvane::regression
