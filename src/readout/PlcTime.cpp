/*
 * Converts PLC timestamps (unsigned seconds since 1970, with no zone) to and from calendar fields,
 * and formats them. BreakDownPlcTime splits the seconds into whole days and time of day, then
 * turns the days into a civil date. MakePlcTime goes the other way, clamping its inputs and
 * saturating the result. The two day-count helpers use 400-year era arithmetic with years counted
 * from March, so February's leap day falls last.
 */
#include "readout/PlcTime.h"

#include <algorithm>

#include <fmt/format.h>

namespace quillon {

namespace {

// Days since 1970-01-01 for a civil date (proleptic Gregorian), and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Moving January and February into the previous year puts the leap day at the end of the
    // counted year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // This gives the day within the March-based year, where (153*mp+2)/5 is each month's first
    // day. Example: 1 March gives doy 0; 1 January gives (153*10+2)/5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01, so the epoch maps to 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, unsigned& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<unsigned>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

PlcDateTime BreakDownPlcTime(std::uint32_t t) {
    PlcDateTime dt;
    std::uint32_t days = t / 86400, rest = t % 86400;
    dt.hour = rest / 3600;
    dt.minute = rest % 3600 / 60;
    dt.second = rest % 60;
    // Day 0 was a Thursday: (0+4)%7+1 = 5.
    dt.weekday = (days + 4) % 7 + 1;
    CivilFromDays(days, dt.year, dt.month, dt.day);
    return dt;
}

std::uint32_t MakePlcTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                          unsigned second) {
    // A year up to 135 is read as an offset from 2000, so 25 gives 2025.
    if (year <= 135) year += 2000;
    year = std::clamp(year, 1970u, 2106u);
    month = std::clamp(month, 1u, 12u);
    // A day of 0 becomes 1. A day past the month's end, or hours past 23, are not clamped and roll
    // forward through the day count.
    std::int64_t t = DaysFromCivil(year, month, std::max(day, 1u)) * 86400 + std::int64_t{hour} * 3600 +
                     std::int64_t{minute} * 60 + second;
    if (t < 0) return 0;
    // Dates late in 2106 pass 32 bits and saturate here.
    if (t > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(t);
}

std::string FormatPlcDate(const PlcDateTime& dt) { return fmt::format("{:02}.{:02}.{:04}", dt.day, dt.month, dt.year); }

std::string FormatPlcTime(const PlcDateTime& dt) {
    return fmt::format("{:02}:{:02}:{:02}", dt.hour, dt.minute, dt.second);
}

std::string FormatPlcTimeIso(std::uint32_t t) {
    const PlcDateTime dt = BreakDownPlcTime(t);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second);
}

std::string FormatPlcTimeC(std::uint32_t t) {
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    PlcDateTime dt = BreakDownPlcTime(t);
    // Weekday and month are 1-based, hence the -1 indexes. The day is space-padded to two places
    // as in C's "%c".
    return fmt::format("{} {} {:2} {:02}:{:02}:{:02} {}", kDays[dt.weekday - 1], kMonths[dt.month - 1], dt.day,
                       dt.hour, dt.minute, dt.second, dt.year);
}

}  // namespace quillon
