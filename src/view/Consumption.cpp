#include "view/Consumption.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "readout/PlcTime.h"

namespace quillon::view {

namespace {

// The period a reading at `time` closes: the one that holds the second before it.
std::uint32_t PeriodOf(std::uint32_t time, ConsumptionPeriod period) {
    const PlcDateTime t = BreakDownPlcTime(time ? time - 1 : 0);
    return period == ConsumptionPeriod::Day ? t.year * 10000 + t.month * 100 + t.day : t.year * 100 + t.month;
}

}  // namespace

bool IsCounterColumn(const ArchiveColumnInfo& column) {
    std::string unit;
    for (const char c : column.unit)
        if (c != ' ' && c != '[' && c != ']') unit += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    static constexpr std::array<std::string_view, 34> kCounters = {
        // energy
        "wh", "kwh", "mwh", "gwh", "twh", "j", "kj", "mj", "gj", "tj", "cal", "kcal", "mcal", "gcal", "varh", "kvarh",
        "mvarh", "vah", "kvah", "mvah",
        // volume
        "m3", "m^3", "m\xC2\xB3", "dm3", "dm^3", "l", "hl", "ml", "ft3", "ft^3", "gal", "usgal", "ukgal", "bbl"};
    return std::find(kCounters.begin(), kCounters.end(), unit) != kCounters.end();
}

std::vector<ConsumptionBar> Consumption(const CArchiveData& data, std::size_t column, ConsumptionPeriod period) {
    std::vector<ConsumptionBar> bars;
    if (column >= data.values.size()) return bars;
    const auto& values = data.values[column];
    bool havePrevious = false;
    std::size_t previous = 0;
    std::uint32_t current = 0;  // the period of the last bar
    // The last bar's value: the steps before its last step down, and the rise since then. Taken
    // as one difference of readings wherever it can, so a day of small steps adds no rounding.
    double closed = 0;
    std::size_t since = 0;
    for (std::size_t r = 0; r < values.size(); ++r) {
        const double v = values[r];
        if (std::isnan(v)) continue;
        if (!havePrevious) {
            havePrevious = true;
            previous = r;
            continue;
        }
        const std::uint32_t key = period == ConsumptionPeriod::Record ? 0 : PeriodOf(data.times[r], period);
        if (period == ConsumptionPeriod::Record || bars.empty() || key != current) {
            bars.push_back({data.times[previous], data.times[r], 0, false, previous, r});
            current = key;
            closed = 0;
            since = previous;
        }
        ConsumptionBar& bar = bars.back();
        if (v < values[previous]) {
            closed += values[previous] - values[since];
            since = r;
            bar.reset = true;
        }
        bar.to = data.times[r];
        bar.lastRow = r;
        bar.value = closed + (v - values[since]);
        previous = r;
    }
    return bars;
}

}  // namespace quillon::view
