// What a counter counted per record, day and month: steps down (a meter replaced) are marked and
// count as nothing, a reading at midnight closes the day before, and a clock set back loses and
// doubles nothing.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "readout/PlcTime.h"
#include "view/Consumption.h"

namespace quillon::view {
namespace {

// These tests build a one-column counter archive from readings given as text, compute its
// Consumption bars per record, day and month, and compare each bar's span, value, rows and reset
// mark with the expected text. Counter turns the readings into CArchiveData with ids from 0 and
// PLC times. Bars formats each ConsumptionBar so a whole case fits in three string lists. A
// further test lists units that IsCounterColumn must accept as counters and rates it must not.
struct Reading {
    const char* time;  // "DD.MM.YYYY HH:MM"
    double value;
};

CArchiveData Counter(const std::vector<Reading>& readings) {
    // Only ids, times and one value column are filled, so Consumption is always asked for column
    // 0.
    CArchiveData data;
    data.values.resize(1);
    std::uint16_t id = 0;
    for (const Reading& r : readings) {
        unsigned d, mo, y, h, mi;
        // Every time must be in the "DD.MM.YYYY HH:MM" form, as sscanf's result is not checked.
        std::sscanf(r.time, "%u.%u.%u %u:%u", &d, &mo, &y, &h, &mi);
        data.ids.push_back(id++);
        // Seconds are always 0.
        data.times.push_back(MakePlcTime(y, mo, d, h, mi, 0));
        data.values[0].push_back(r.value);
    }
    return data;
}

// "from–to value rows first–last", with "reset" when marked; times as "DD.MM HH:MM".
std::vector<std::string> Bars(const CArchiveData& data, ConsumptionPeriod period) {
    auto time = [](std::uint32_t t) {
        const PlcDateTime dt = BreakDownPlcTime(t);
        // Times are shown without the year, so a bar's span reads e.g. "31.01 00:00–01.02 00:00".
        return fmt::format("{:02}.{:02} {:02}:{:02}", dt.day, dt.month, dt.hour, dt.minute);
    };
    std::vector<std::string> out;
    for (const ConsumptionBar& b : Consumption(data, 0, period))
        out.push_back(fmt::format("{}–{} {} rows {}–{}{}", time(b.from), time(b.to), b.value, b.firstRow, b.lastRow,
                                  b.reset ? " reset" : ""));
    return out;
}

struct ConsumptionCase {
    const char* name;
    std::vector<Reading> readings;
    std::vector<std::string> records, days, months;
};

// gtest prints the case's name instead of its bytes in a failure message.
void PrintTo(const ConsumptionCase& c, std::ostream* os) { *os << c.name; }

class Consumptions : public testing::TestWithParam<ConsumptionCase> {};

TEST_P(Consumptions, PerRecordDayAndMonth) {
    const ConsumptionCase& c = GetParam();
    const CArchiveData data = Counter(c.readings);
    // The same readings give all three periods, so one case shows how record bars combine into day
    // and month bars.
    EXPECT_EQ(Bars(data, ConsumptionPeriod::Record), c.records);
    EXPECT_EQ(Bars(data, ConsumptionPeriod::Day), c.days);
    EXPECT_EQ(Bars(data, ConsumptionPeriod::Month), c.months);
}

// In the first case, 130 is followed by no value and then 5: bar rows 3–5 counts 0 and is marked
// reset. The day of 01.02 is then 0 + (25 − 5) = 20. January closes with the 01.02 00:00 reading
// at 130 − 100 = 30, and February is 0 + 20 + 15 = 35. A day's bar takes the difference of its end
// readings: 25691.44 − 1000.1 = 24691.34 rather than the sum of the two hourly bars.
INSTANTIATE_TEST_SUITE_P(
    Counters, Consumptions,
    testing::Values(
        ConsumptionCase{"AMeterReplacedAcrossAMonthBoundary",
                        {{"30.01.2026 23:00", 100}, {"31.01.2026 00:00", 110}, {"31.01.2026 12:00", 115},
                         {"01.02.2026 00:00", 130}, {"01.02.2026 06:00", kNoValue}, {"01.02.2026 12:00", 5},
                         {"02.02.2026 00:00", 25}, {"02.02.2026 12:00", 40}},
                        {"30.01 23:00–31.01 00:00 10 rows 0–1", "31.01 00:00–31.01 12:00 5 rows 1–2",
                         "31.01 12:00–01.02 00:00 15 rows 2–3", "01.02 00:00–01.02 12:00 0 rows 3–5 reset",
                         "01.02 12:00–02.02 00:00 20 rows 5–6", "02.02 00:00–02.02 12:00 15 rows 6–7"},
                        {"30.01 23:00–31.01 00:00 10 rows 0–1", "31.01 00:00–01.02 00:00 20 rows 1–3",
                         "01.02 00:00–02.02 00:00 20 rows 3–6 reset", "02.02 00:00–02.02 12:00 15 rows 6–7"},
                        {"30.01 23:00–01.02 00:00 30 rows 0–3", "01.02 00:00–02.02 12:00 35 rows 3–7 reset"}},
        // Two steps down in one day: what rose between them counts.
        ConsumptionCase{"TwoResetsInADay",
                        {{"05.03.2026 00:00", 50}, {"05.03.2026 06:00", 60}, {"05.03.2026 12:00", 2},
                         {"05.03.2026 18:00", 9}, {"05.03.2026 20:00", 1}, {"06.03.2026 00:00", 4}},
                        {"05.03 00:00–05.03 06:00 10 rows 0–1", "05.03 06:00–05.03 12:00 0 rows 1–2 reset",
                         "05.03 12:00–05.03 18:00 7 rows 2–3", "05.03 18:00–05.03 20:00 0 rows 3–4 reset",
                         "05.03 20:00–06.03 00:00 3 rows 4–5"},
                        {"05.03 00:00–06.03 00:00 20 rows 0–5 reset"},
                        {"05.03 00:00–06.03 00:00 20 rows 0–5 reset"}},
        // The clock set back over midnight: the day it returns to gets a bar of its own, and the
        // bars add up to what the counter counted.
        ConsumptionCase{"AClockSetBackOverMidnight",
                        {{"31.01.2026 23:30", 10}, {"01.02.2026 00:30", 20}, {"31.01.2026 23:45", 25},
                         {"01.02.2026 00:15", 27}},
                        {"31.01 23:30–01.02 00:30 10 rows 0–1", "01.02 00:30–31.01 23:45 5 rows 1–2",
                         "31.01 23:45–01.02 00:15 2 rows 2–3"},
                        {"31.01 23:30–01.02 00:30 10 rows 0–1", "01.02 00:30–31.01 23:45 5 rows 1–2",
                         "31.01 23:45–01.02 00:15 2 rows 2–3"},
                        {"31.01 23:30–01.02 00:30 10 rows 0–1", "01.02 00:30–31.01 23:45 5 rows 1–2",
                         "31.01 23:45–01.02 00:15 2 rows 2–3"}},
                // Not a sum of its steps, which rounds to 24691.339999999997.
        ConsumptionCase{"ADayIsOneDifferenceOfItsReadings",
                        {{"10.03.2026 00:00", 1000.1}, {"10.03.2026 01:00", 13345.77}, {"10.03.2026 02:00", 25691.44}},
                        {"10.03 00:00–10.03 01:00 12345.67 rows 0–1", "10.03 01:00–10.03 02:00 12345.669999999998 rows 1–2"},
                        {"10.03 00:00–10.03 02:00 24691.34 rows 0–2"},
                        {"10.03 00:00–10.03 02:00 24691.34 rows 0–2"}},
        ConsumptionCase{"OneReadingHasNoConsumption", {{"10.03.2026 00:00", 5}, {"10.03.2026 01:00", kNoValue}}, {}, {}, {}}),
    [](const testing::TestParamInfo<ConsumptionCase>& info) { return std::string(info.param.name); });

TEST(Consumption, CounterColumnsAreEnergyAndVolume) {
    // Energy and volume units count, written in any case ("KWH") or in brackets; rates per time
    // such as "kWh/h" or "m3/h" do not.
    for (const char* unit : {"Wh", "kWh", "MWh", "GJ", "MJ", "m3", "m^3", "l", "L", "[kWh]", "KWH", "Gcal", "kvarh"}) {
        ArchiveColumnInfo c;
        c.unit = unit;
        EXPECT_TRUE(IsCounterColumn(c)) << unit;
    }
    for (const char* unit : {"W", "kW", "MW", "m3/h", "l/h", "°C", "K", "bar", "date-time", "", "h", "kWh/h"}) {
        ArchiveColumnInfo c;
        c.unit = unit;
        EXPECT_FALSE(IsCounterColumn(c)) << unit;
    }
}

}  // namespace
}  // namespace quillon::view
