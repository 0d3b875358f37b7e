#pragma once
// PLC timestamps: unsigned seconds since 1970-01-01 00:00:00, no time zone, no daylight saving.

#include <cstdint>
#include <string>

namespace quillon {

struct PlcDateTime {
    unsigned year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    unsigned weekday = 5;  // 1 = Sunday ... 7 = Saturday; 1 January 1970 was a Thursday (5)
};

PlcDateTime BreakDownPlcTime(std::uint32_t t);

// The reverse, for dates read back from CSV files: a year of 135 or less means 2000 + year, and
// the year is clamped to 1970..2106. Values beyond 32 bits saturate at 0xFFFFFFFF.
std::uint32_t MakePlcTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                          unsigned second);

// "DD.MM.YYYY" and "HH:MM:SS" — day first, whatever the locale, so rows read back unchanged.
std::string FormatPlcDate(const PlcDateTime& dt);
std::string FormatPlcTime(const PlcDateTime& dt);
// ISO 8601 without a zone, "YYYY-MM-DDTHH:MM:SS": the same PLC time the CSV row shows.
std::string FormatPlcTimeIso(std::uint32_t t);
// The C runtime's "%c" of the timestamp taken as UTC ("Thu Jan  1 00:00:00 1970").
std::string FormatPlcTimeC(std::uint32_t t);

}  // namespace quillon
