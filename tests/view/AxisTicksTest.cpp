// The chart's ticks: round values that read apart even on a counter of many digits, and round
// times of the PLC's own calendar, the same in every time zone.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "readout/PlcTime.h"
#include "testsupport/TempDir.h"
#include "view/AxisTicks.h"

namespace quillon::view {
namespace {

double Number(std::string label, char separator) {
    std::erase(label, ' ');
    for (char& c : label)
        if (c == separator) c = '.';
    return std::stod(label);
}

TEST(AxisTicks, ValueTicksAreRoundAndReadApart) {
    struct Case {
        double lo, hi;
        int max;
        char separator;
        std::vector<std::string> labels;
        std::string offset;
    };
    const std::vector<Case> cases{
        {0, 10, 5, '.', {"0", "2", "4", "6", "8", "10"}, ""},
        {0.13, 0.91, 4, ',', {"0,2", "0,4", "0,6", "0,8"}, ""},
        {0.13, 0.91, 3, ',', {"0,2", "0,4", "0,6", "0,8"}, ""},
        {0.1, 0.8, 2, ',', {"0,25", "0,50", "0,75"}, ""},
        {-3.2, 1.1, 5, '.', {"-3", "-2", "-1", "0", "1"}, ""},
        {1234567, 1734567, 5, '.', {"1 300 000", "1 400 000", "1 500 000", "1 600 000", "1 700 000"}, ""},
        // A Wh counter of 13 digits over one hour: the thousands of millions go into the offset.
        {4343450123456.7, 4343450223456.7, 5, ',',
         {"140 000", "160 000", "180 000", "200 000", "220 000"}, "+4 343 450 000 000"},
        // One value only: one tick at it.
        {7.5, 7.5, 5, ',', {"7,5"}, ""},
    };
    for (const Case& c : cases) {
        const ValueTicks t = NiceValueTicks(c.lo, c.hi, c.max, c.separator);
        EXPECT_EQ(t.labels, c.labels) << c.lo << " .. " << c.hi;
        EXPECT_EQ(t.offsetText, c.offset) << c.lo;
    }
}

TEST(AxisTicks, ZoomedCounterLabelsAreDistinctRoundAndExact) {
    // However far a 13-digit counter is zoomed, no two neighbouring ticks read the same, every
    // tick is a whole number of steps, and label plus offset gives the tick's value back.
    for (double span : {3.6e9, 3.6e6, 100000.0, 3600.0, 12.0, 0.5}) {
        const double lo = 4343450123456.789, hi = lo + span;
        const ValueTicks t = NiceValueTicks(lo, hi, 6, '.');
        ASSERT_GE(t.values.size(), 2u) << span;
        EXPECT_LE(t.values.size(), 7u) << span;
        EXPECT_EQ(std::set<std::string>(t.labels.begin(), t.labels.end()).size(), t.labels.size()) << span;
        for (std::size_t i = 0; i < t.values.size(); ++i) {
            EXPECT_NEAR(t.values[i] / t.step, std::round(t.values[i] / t.step), 1e-3) << span;
            // (A double near 4e12 is exact to 1/2048 only.)
            EXPECT_NEAR(Number(t.labels[i], '.') + t.offset, t.values[i], std::max(t.step * 1e-3, 1e-3)) << t.labels[i];
            EXPECT_LE(t.labels[i].size(), 17u) << t.labels[i];
            EXPECT_EQ(t.labels[i].find('e'), std::string::npos) << t.labels[i];
        }
    }
}

TEST(AxisTicks, TimeTicksFollowThePlcCalendarInAnyZone) {
    // The summer time of the PC changes nothing: 29.03.2026 has 24 hours of PLC time.
    test::ScopedEnv zone("TZ", "Europe/Prague");
    tzset();
    struct Case {
        std::uint32_t from, to;
        int max;
        std::uint32_t step;
        std::vector<std::string> labels;
    };
    const std::uint32_t day = MakePlcTime(2026, 3, 29, 0, 0, 0);
    const std::vector<Case> cases{
        {day, day + 5 * 3600, 5, 3600, {"00:00\n29.03.2026", "01:00", "02:00", "03:00", "04:00", "05:00"}},
        {day - 1800, day + 1800, 4, 900, {"23:30\n28.03.2026", "23:45", "00:00\n29.03.2026", "00:15", "00:30"}},
        {day + 7, day + 52, 3, 15, {"00:00:15\n29.03.2026", "00:00:30", "00:00:45"}},
        {day, day + 4 * 86400, 4, 86400, {"29.03.2026", "30.03.2026", "31.03.2026", "01.04.2026", "02.04.2026"}},
        {MakePlcTime(2026, 1, 15, 0, 0, 0), MakePlcTime(2026, 7, 15, 0, 0, 0), 6, 31 * 86400,
         {"02.2026", "03.2026", "04.2026", "05.2026", "06.2026", "07.2026"}},
        {MakePlcTime(2021, 5, 1, 0, 0, 0), MakePlcTime(2026, 5, 1, 0, 0, 0), 5, 366 * 86400,
         {"2022", "2023", "2024", "2025", "2026"}},
    };
    for (const Case& c : cases) {
        const TimeTicks t = NiceTimeTicks(c.from, c.to, c.max);
        EXPECT_EQ(t.step, c.step) << c.from;
        EXPECT_EQ(t.labels, c.labels) << c.from;
        for (std::uint32_t time : t.times) EXPECT_TRUE(time >= c.from && time <= c.to);
    }
}

}  // namespace
}  // namespace quillon::view
