// Writes fixed-column layouts to a text file open on a slot, keeping a line
// open after a layout that ends in "$" so that the next write continues it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/base/fixed_format.hpp"

namespace korvane {

class ListingWriter {
public:
    ListingWriter() = default;
    explicit ListingWriter(int slot) : slot_(slot) {}
    void Attach(int slot) { slot_ = slot; open_.clear(); }
    int slot() const { return slot_; }

    template <class... Args>
    void Write(std::string_view layout, const Args&... args) {
        auto values = fixed::detail::Collect(args...);
        Put(fixed::FormatValues(layout, values));
    }
    void Put(const fixed::Output& out);
    // Ends a line left open and writes it.
    void Finish();

private:
    int slot_ = 0;
    std::string open_;
    bool hasOpen_ = false;
};

}  // namespace korvane
