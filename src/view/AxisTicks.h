#pragma once
// Where a chart's axes put their ticks and what the ticks read: round values (1, 2, 2.5 or 5 times
// a power of ten) written in full with the file's decimal separator, and round calendar times of
// the PLC's clock (no time zone). A counter of many digits zoomed in reads as a short label plus an
// offset the axis shows once, so that neighbouring ticks never read alike.

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::view {

struct ValueTicks {
    double step = 0;
    std::vector<double> values;
    std::vector<std::string> labels;  // each value, less `offset`
    double offset = 0;
    std::string offsetText;           // "+4 343 400 000 000", empty without an offset
};

// Ticks within [lo, hi], about `maxTicks` of them at most.
ValueTicks NiceValueTicks(double lo, double hi, int maxTicks, char decimalSeparator = '.');

// `value` with `decimals` digits after the separator and the thousands set apart by spaces.
std::string GroupedNumber(double value, int decimals, char decimalSeparator = '.');

struct TimeTicks {
    std::uint32_t step = 0;           // seconds; a month is 2 678 400 and a year 31 622 400 by convention
    std::vector<std::uint32_t> times;
    // Two lines: the clock, then the date where it changes (and at the first tick); for steps of
    // days and more, the date alone.
    std::vector<std::string> labels;
};

// Round PLC times within [from, to], about `maxTicks` of them at most.
TimeTicks NiceTimeTicks(std::uint32_t from, std::uint32_t to, int maxTicks);

}  // namespace quillon::view
