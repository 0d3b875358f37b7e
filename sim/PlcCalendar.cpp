/*
 * Converts between PLC time, as unsigned seconds since 1970, and Gregorian date and time by
 * walking years and months from 1970 rather than by a closed formula. BreakDown splits off whole
 * days and converts them, MakePlcTime validates the fields and rebuilds the seconds, and
 * ParsePlcTime reads the text form and hands it to MakePlcTime.
 */
#include "sim/PlcCalendar.h"

#include <cstdio>

namespace plcsim {
namespace {

// A year is a leap year exactly when February has 29 days, so the leap rule lives only in
// DaysInMonth.
int DaysInYear(int year) { return DaysInMonth(year, 2) == 29 ? 366 : 365; }

// Days since 1970-01-01, counted year by year and month by month over the table of month lengths
// (at most 137 years: the PLC's clock ends in 2106); a date before 1970 gives -1.
std::int64_t DaysFromCivil(int year, int month, int day) {
    if (year < 1970) return -1;
    std::int64_t days = 0;
    for (int y = 1970; y < year; ++y) days += DaysInYear(y);
    for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
    return days + day - 1;
}

void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
    year = 1970;
    while (days >= DaysInYear(year)) days -= DaysInYear(year++);
    month = 1;
    while (days >= DaysInMonth(year, month)) days -= DaysInMonth(year, month++);
    day = int(days) + 1;
}

}  // namespace

CivilTime BreakDown(std::uint32_t t) {
    CivilTime c;
    // Integer division yields whole days, and the remainder below gives the time of day: t = 86399
    // is 1970-01-01 23:59:59.
    CivilFromDays(t / 86400, c.year, c.month, c.day);
    const std::uint32_t rest = t % 86400;
    c.hour = int(rest / 3600), c.minute = int(rest / 60 % 60), c.second = int(rest % 60);
    return c;
}

std::optional<std::uint32_t> MakePlcTime(const CivilTime& c) {
    // Checks the day against the month's real length, so February 29 passes only in leap years;
    // the year itself is not bounded here.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > DaysInMonth(c.year, c.month) || c.hour < 0 ||
        c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 59)
        return std::nullopt;
    // A year before 1970 yields day -1, and even 23:59:59 added to -86400 stays negative, so such
    // dates are caught below.
    const std::int64_t t = DaysFromCivil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
    // The upper bound is the last second a 32-bit PLC clock can hold.
    if (t < 0 || t > 0xFFFFFFFFll) return std::nullopt;
    return std::uint32_t(t);
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[(month - 1) % 12];
}

std::optional<std::uint32_t> ParsePlcTime(const std::string& text) {
    CivilTime c;
    // The extra %c catches trailing text: with anything after the seconds sscanf returns 7 and the
    // time is refused.
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &c.year, &c.month, &c.day, &c.hour, &c.minute,
                    &c.second, &tail) != 6)
        return std::nullopt;
    // Field ranges are left to MakePlcTime, so "2023-02-30 00:00:00" parses but yields nothing.
    return MakePlcTime(c);
}

}  // namespace plcsim
