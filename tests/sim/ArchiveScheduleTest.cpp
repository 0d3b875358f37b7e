// When records fall due: Time0, periods in seconds and months, bursts, the end of a one-off.
#include <gtest/gtest.h>

#include <cstdio>

#include "sim/ArchiveSchedule.h"
#include "sim/PlcCalendar.h"

using plcsim::ArchiveSchedule;

namespace {

// value() on the parsed optional throws std::bad_optional_access for a malformed case string,
// rather than yielding a wrong time.
std::uint32_t T(const char* text) {
    return plcsim::ParsePlcTime(text).value();
}

// The top two bits of rptPar choose the unit: kSeconds for a period in seconds, kMonths for whole
// calendar months. An rptPar of 0 is a single record at Time0, as the "once" case shows.
constexpr std::uint32_t kSeconds = 1u << 30, kMonths = 2u << 30;

struct DueCase {
    const char* what;
    std::uint32_t time0, rptPar, rptSampPar;
    const char* from;
    // Each case's times are fed back in, one second after the previous due time, so the list is a
    // walk through the schedule.
    std::vector<const char*> due;  // the next times due, in order, from `from` on ("" = none left)
};

TEST(ArchiveScheduleTest, RecordsFallDueByTime0PeriodAndBurst) {
    // rptSampPar holds the burst count from bit 27 up and the burst spacing in seconds in the low
    // bits. With 2u << 27 | 600 after 10:00 the burst gives 10:10 and 10:20; with 31 samples 1500
    // s apart, only 10:25 and 10:50 come before 11:00 cuts the burst off.
    const std::vector<DueCase> cases{
        {"nothing before Time0", T("2026-03-01 10:00:00"), kSeconds | 900, 0, "2026-01-01 00:00:00",
         {"2026-03-01 10:00:00", "2026-03-01 10:15:00"}},
        {"a period in seconds, from between two samples", T("2026-03-01 10:00:00"), kSeconds | 900, 0,
         "2026-03-01 10:07:00", {"2026-03-01 10:15:00", "2026-03-01 10:30:00"}},
        {"a time that is due is due", T("2026-03-01 10:00:00"), kSeconds | 900, 0, "2026-03-01 10:30:00",
         {"2026-03-01 10:30:00", "2026-03-01 10:45:00"}},
        {"once", T("2026-03-01 10:00:00"), 0, 0, "2026-03-01 09:00:00", {"2026-03-01 10:00:00", ""}},
        {"a burst after each main sample", T("2026-03-01 10:00:00"), kSeconds | 3600, 2u << 27 | 600,
         "2026-03-01 10:00:01", {"2026-03-01 10:10:00", "2026-03-01 10:20:00", "2026-03-01 11:00:00",
                                 "2026-03-01 11:10:00"}},
        {"a burst ends where the next main sample falls due", T("2026-03-01 10:00:00"), kSeconds | 3600,
         31u << 27 | 1500, "2026-03-01 10:00:01", {"2026-03-01 10:25:00", "2026-03-01 10:50:00", "2026-03-01 11:00:00"}},
        {"a burst after a one-off", T("2026-03-01 10:00:00"), 0, 1u << 27 | 60, "2026-03-01 10:00:01",
         {"2026-03-01 10:01:00", ""}},
        {"every month keeps the day; a short month takes its last", T("2026-01-31 23:00:00"), kMonths | 1, 0,
         "2026-02-01 00:00:00", {"2026-02-28 23:00:00", "2026-03-31 23:00:00", "2026-04-30 23:00:00"}},
        {"every 3 months across a leap year", T("2027-11-29 06:30:00"), kMonths | 3, 0, "2027-12-01 00:00:00",
         {"2028-02-29 06:30:00", "2028-05-29 06:30:00"}},
        {"months with a burst", T("2026-01-15 00:00:00"), kMonths | 1, 1u << 27 | 86400, "2026-01-15 00:00:01",
         {"2026-01-16 00:00:00", "2026-02-15 00:00:00", "2026-02-16 00:00:00"}},
    };
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ArchiveSchedule schedule(c.time0, c.rptPar, c.rptSampPar);
        std::uint32_t t = T(c.from);
        for (const char* expected : c.due) {
            // NextAt returns the first due time at or after t, as "a time that is due is due"
            // checks.
            const auto due = schedule.NextAt(t);
            // An empty expected string means no further record should fall due.
            if (*expected == 0) {
                // The message dereferences `due` only when the expectation fails, which happens
                // only if it holds a value.
                EXPECT_FALSE(due) << *due;
                break;
            }
            ASSERT_TRUE(due) << expected;
            EXPECT_EQ(*due, T(expected)) << expected;
            // Moving one second past the due time keeps NextAt from returning the same time again.
            t = *due + 1;
        }
    }
}

TEST(PlcCalendarTest, ParsesAndBreaksDownWithoutZone) {
    // Times are plain seconds from 1970-01-01 00:00:00, with no zone or offset applied, up to
    // 0xFFFFFFFF at 2106-02-07 06:28:15.
    EXPECT_EQ(plcsim::ParsePlcTime("1970-01-01 00:00:00"), 0u);
    EXPECT_EQ(plcsim::ParsePlcTime("2000-02-29 12:34:56"), 951827696u);
    EXPECT_EQ(plcsim::ParsePlcTime("2106-02-07 06:28:15"), 0xFFFFFFFFu);
    for (const char* bad : {"2106-02-07 06:28:16", "2026-02-29 00:00:00", "2026-01-01", "2026-01-01 00:00:00x"})
        EXPECT_FALSE(plcsim::ParsePlcTime(bad)) << bad;
    for (const char* bad : {"1969-12-31 23:59:59", "2100-02-29 00:00:00"}) EXPECT_FALSE(plcsim::ParsePlcTime(bad)) << bad;
    // The same instants as the program's calendar is pinned to, both ways.
    const std::pair<std::uint32_t, const char*> instants[] = {
        {0, "1970-01-01 00:00:00"},          {951827696, "2000-02-29 12:34:56"},
        {68212800, "1972-02-29 12:00:00"},   {4107542399, "2100-02-28 23:59:59"},
        {4107542400, "2100-03-01 00:00:00"}, {1735689599, "2024-12-31 23:59:59"},
        {0xFFFFFFFF, "2106-02-07 06:28:15"},
    };
    // Each instant must parse to its number and break down back to exactly the same zero-padded
    // text.
    for (const auto& [t, text] : instants) {
        EXPECT_EQ(plcsim::ParsePlcTime(text), t) << text;
        const auto c = plcsim::BreakDown(t);
        char back[32];
        std::snprintf(back, sizeof back, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                      c.second);
        EXPECT_STREQ(back, text);
    }
}

}  // namespace
