#include <gtest/gtest.h>

#include "readout/PlcTime.h"

using namespace quillon;

TEST(PlcTime, BreaksDownAndRebuilds) {
    struct Case {
        std::uint32_t t;
        unsigned y, mo, d, h, mi, s, weekday;
    } cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 5},
        {951782400, 2000, 2, 29, 0, 0, 0, 3},           // leap day of a century leap year
        {1675209600 + 3723, 2023, 2, 1, 1, 2, 3, 4},
        {0xFFFFFFFF, 2106, 2, 7, 6, 28, 15, 1},
    };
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

TEST(PlcTime, TwoDigitYearsAndClamping) {
    EXPECT_EQ(MakePlcTime(23, 2, 1, 0, 0, 0), MakePlcTime(2023, 2, 1, 0, 0, 0));
    EXPECT_EQ(MakePlcTime(135, 1, 1, 0, 0, 0), MakePlcTime(2135 > 2106 ? 2106 : 2135, 1, 1, 0, 0, 0));
    EXPECT_EQ(MakePlcTime(1900, 1, 1, 0, 0, 0), 0u);
}

TEST(PlcTime, TextsAreDayFirst) {
    PlcDateTime dt = BreakDownPlcTime(1675209600 + 3723);
    EXPECT_EQ(FormatPlcDate(dt), "01.02.2023");
    EXPECT_EQ(FormatPlcTime(dt), "01:02:03");
    EXPECT_EQ(FormatPlcTimeC(0), "Thu Jan  1 00:00:00 1970");
}
