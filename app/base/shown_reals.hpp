// The reals a dialog's fields (or grid cells) were filled with, each with the
// text it was shown as: a field whose text is still that text reads back the
// value in full, not the fewer decimals its display shows, so that a dialog
// closed without a change gives back every digit it was given. And the text
// a field shows for a real: what it holds, to three significant digits.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The text a real field shows for value, given the text its own format makes
// of it (formatted): that text where it reads back as value, or to at least
// three significant digits of it ("1.0", "0.33333"), and a zero as it is;
// otherwise (a scale of 2.5e-7 in seven decimals, asterisks) its
// ShortestRealText ("2.5e-07").
std::string ShownRealText(float value, std::string_view formatted);
// The shortest text that reads back as value: without an exponent while that
// takes at most eight characters ("0.0004", "1234567"), else with one
// ("2.5e-07", "3e+38").
std::string ShortestRealText(float value);

template <class Key>
class ShownReals {
public:
    void Put(const Key& key, std::string text, float value) { shown_[key] = {std::move(text), value}; }
    void Forget(const Key& key) { shown_.erase(key); }
    // The value the field was filled with while text is the text it was
    // shown as; nothing once the text changed (the caller reads the text).
    std::optional<float> Kept(const Key& key, std::string_view text) const {
        const auto it = shown_.find(key);
        if (it == shown_.end() || it->second.text != text) return std::nullopt;
        return it->second.value;
    }

private:
    struct Shown {
        std::string text;
        float value = 0.0f;
    };
    std::map<Key, Shown> shown_;
};

}  // namespace korvane
