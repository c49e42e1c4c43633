// The one instances of the DISTAN work area and of the option values.
#include "output/distan_data.hpp"
#include "output/option_records.hpp"

namespace korvane {

DistanData& distanData() {
    static DistanData data;
    return data;
}

OptionRecords& optionRecords() {
    static OptionRecords options;
    return options;
}

}  // namespace korvane
