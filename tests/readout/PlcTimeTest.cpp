/*
 * Tests conversion between an unsigned 32-bit count of seconds from 1 January 1970 and calendar
 * fields, in both directions. It covers leap years, the top of the range, two-digit years,
 * clamping, and the day-first text forms.
 */
#include <gtest/gtest.h>

#include "readout/PlcTime.h"

using namespace quillon;

TEST(PlcTime, BreaksDownAndRebuilds) {
    // The weekday counts from Sunday as 1, so Thursday 1 January 1970 is 5 and Tuesday 29 February
    // 2000 is 3.
    struct Case {
        std::uint32_t t;
        unsigned y, mo, d, h, mi, s, weekday;
    } cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 5},
        {951782400, 2000, 2, 29, 0, 0, 0, 3},           // leap day of a century leap year
        {1675209600 + 3723, 2023, 2, 1, 1, 2, 3, 4},
        {68212800, 1972, 2, 29, 12, 0, 0, 3},           // the first leap day
        {4107542399, 2100, 2, 28, 23, 59, 59, 1},       // 2100 is no leap year: the next day is
        {4107542400, 2100, 3, 1, 0, 0, 0, 2},           // 1 March
        {1735689599, 2024, 12, 31, 23, 59, 59, 3},
        {0xFFFFFFFF, 2106, 2, 7, 6, 28, 15, 1},
    };
    // Rebuilding each broken-down case with MakePlcTime must give the same count back, up to
    // 0xFFFFFFFF on 7 February 2106.
    for (const auto& c : cases) {
        PlcDateTime dt = BreakDownPlcTime(c.t);
        EXPECT_EQ(dt.year, c.y) << c.t;
        EXPECT_EQ(dt.month, c.mo) << c.t;
        EXPECT_EQ(dt.day, c.d) << c.t;
        EXPECT_EQ(dt.hour, c.h) << c.t;
        EXPECT_EQ(dt.minute, c.mi) << c.t;
        EXPECT_EQ(dt.second, c.s) << c.t;
        EXPECT_EQ(dt.weekday, c.weekday) << c.t;
        EXPECT_EQ(MakePlcTime(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second), c.t);
    }
}

// Years below 100 get 2000 added. Results past the range clamp to 1 January 2106 (4291747200), and
// results before it clamp to 0. 135 counts as 2135, but 136 is taken as the year 136.
TEST(PlcTime, TwoDigitYearsAndClamping) {
    const struct {
        unsigned y, mo, d;
        std::uint32_t t;
    } cases[] = {
        {23, 2, 1, 1675209600},   // two digits: 2023
        {0, 1, 1, 946684800},     // 2000
        {135, 1, 1, 4291747200},  // 2135, clamped to 2106
        {136, 1, 1, 0},           // the year 136, clamped to 1970
        {1900, 1, 1, 0},
        {2106, 1, 1, 4291747200},
        {1970, 1, 2, 86400},
    };
    for (const auto& c : cases) EXPECT_EQ(MakePlcTime(c.y, c.mo, c.d, 0, 0, 0), c.t) << c.y;
}

// FormatPlcTimeC follows the C asctime layout, with a space-padded day of the month.
TEST(PlcTime, TextsAreDayFirst) {
    PlcDateTime dt = BreakDownPlcTime(1675209600 + 3723);
    EXPECT_EQ(FormatPlcDate(dt), "01.02.2023");
    EXPECT_EQ(FormatPlcTime(dt), "01:02:03");
    EXPECT_EQ(FormatPlcTimeC(0), "Thu Jan  1 00:00:00 1970");
}
