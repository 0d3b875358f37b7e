#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace plcsim {

// PLC time: unsigned seconds since 1970-01-01 00:00:00, no time zone, no daylight saving.
struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

CivilTime BreakDown(std::uint32_t plcTime);
// Seconds since 1970 of a Gregorian date and time; nothing when it lies outside 0..2^32-1.
std::optional<std::uint32_t> MakePlcTime(const CivilTime& civil);
int DaysInMonth(int year, int month);
// "YYYY-MM-DD HH:MM:SS" -> PLC time; nothing when the text is not such a time.
std::optional<std::uint32_t> ParsePlcTime(const std::string& text);

}  // namespace plcsim
