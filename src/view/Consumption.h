#pragma once
// What a counter column (energy, volume) counted per record, per calendar day or per calendar
// month: the difference of its readings, in PLC time (plain calendar time, no time zone).
//
// A step between two readings belongs to the period in which its later reading was taken, a
// reading at the very start of a period closing the period before (the reading at 00:00 of a day
// ends the day before, as a meter read at midnight is billed). A step whose counter goes down (the
// meter was replaced or reset) is marked and counts as nothing: what was counted across it is not
// known, and a huge negative bar would misstate the period; a period with such a step is marked
// too and holds what its other steps counted. Steps follow the rows' order, so a clock set back
// loses and doubles nothing: the period it returns to gets a bar of its own after the one before.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "view/ArchiveData.h"

namespace quillon::view {

// Whether the column counts energy or volume (Wh, kWh, MWh, GJ, MJ, m3, l, …, as meters write
// them), and so has a consumption; power, flow, temperatures and date-time values have none.
bool IsCounterColumn(const ArchiveColumnInfo& column);

enum class ConsumptionPeriod { Record, Day, Month };

struct ConsumptionBar {
    std::uint32_t from, to;  // the times of the reading it starts from and of its last reading
    double value;            // what the counter counted meanwhile (steps down count as nothing)
    bool reset;              // the counter went down within it
    std::size_t firstRow, lastRow;  // the rows of those readings
};

// The bars of column `column` in the rows' order; rows without a number are passed over.
std::vector<ConsumptionBar> Consumption(const CArchiveData& data, std::size_t column, ConsumptionPeriod period);

}  // namespace quillon::view
