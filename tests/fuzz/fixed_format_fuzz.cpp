// Fuzz target: text through the fixed-column reader with the layouts the
// readers of records and patterns use (the first byte chooses one, and
// whether its fields are columns or separated values), and the values read
// back through the writer with the same layout.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/fixed_format.hpp"

using namespace korvane;

namespace {

// A layout and its targets: 's' a text, 'i' an integer, 'f' a real.
struct LayoutCase {
    std::string_view layout;
    std::string_view targets;
};

constexpr std::array<LayoutCase, 18> LAYOUTS = {{
    {"(8I5)", "iiiiiiii"},
    {"(7F10.0)", "fffffff"},
    {"(A4,6X,I3,5F9.5)", "sifffff"},
    {"(A4,6X,6F10.0)", "sffffff"},
    {"(4I4,7F12.0)", "iiiifffffff"},
    {"(2f15.0)", "ff"},
    {"(3f15.0)", "fff"},
    {"(i8)", "i"},
    {"(f10.0)", "f"},
    {"(8f9.0)", "ffffffff"},
    {"(10f8.0)", "ffffffffff"},
    {"(25x,f3.0)", "f"},
    {"(15x,2f10.0)", "ff"},
    {"(13x,f8.0)", "f"},
    {"(f10.6)", "f"},
    {"(f15.6)", "f"},
    {"(f20.0)", "f"},
    {"(E12.4,G12.4/2I6)", "ffii"},
}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const LayoutCase& c = LAYOUTS[data[0] % LAYOUTS.size()];
    const fixed::Fields fields = (data[0] / LAYOUTS.size()) % 2 ? fixed::Fields::Separated : fixed::Fields::Columns;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::string> texts(c.targets.size());
    std::vector<int> integers(c.targets.size());
    std::vector<float> reals(c.targets.size());
    std::vector<fixed::Target> targets;
    for (size_t k = 0; k < c.targets.size(); ++k) {
        if (c.targets[k] == 's') targets.emplace_back(&texts[k]);
        else if (c.targets[k] == 'i') targets.emplace_back(&integers[k]);
        else targets.emplace_back(&reals[k]);
    }
    fixed::detail::TextLines lines(text);
    fixed::ReadValues(lines, c.layout, targets, fields);

    std::vector<fixed::Value> values;
    for (size_t k = 0; k < c.targets.size(); ++k) {
        if (c.targets[k] == 's') values.emplace_back(std::string_view(texts[k]));
        else if (c.targets[k] == 'i') values.emplace_back(static_cast<long long>(integers[k]));
        else values.emplace_back(static_cast<double>(reals[k]));
    }
    fixed::FormatValues(c.layout, values,
                        fields == fixed::Fields::Separated ? fixed::Decimals::LeadingBlank : fixed::Decimals::Layout);
    return 0;
}
