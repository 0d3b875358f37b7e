#pragma once
// Turning raw M-Bus data into text: medium names for the meter overview, and the value text of a
// CSV cell from its data-field code, scale factor and unit.

#include <cstdint>
#include <string>

namespace quillon {

const char* MediumName1(unsigned code);
const char* MediumName2(unsigned code);

// Presents a raw value (4 or 8 bytes, little-endian) of data-field `code`. Integers keep every
// digit; `decimalSeparator` replaces the point. False when the code cannot be presented.
bool PresentValue(unsigned code, const std::uint8_t* raw, double scale, const char* unit,
                  const std::string& decimalSeparator, std::string& text);

// An M-Bus date-time (data-field code 4 with the unit "date-time") with its fields as the CSV
// cell shows them: out-of-range fields are clamped; the 7-bit year counts from 2000 up to 69, from 1900
// for 70..98, and is 1999 beyond.
struct MbusDateTime {
    unsigned year = 2000, month = 1, day = 1, hour = 0, minute = 0;
    bool summerTime = false;
    bool invalid = false;  // the meter marks the time as not valid
};
MbusDateTime DecodeMbusDateTime(std::uint32_t raw);

// A value as data for other programs rather than as a CSV cell.
enum class ValueKind {
    Number,    // text: the CSV cell's number with a decimal point ("12345.678", "-5", "18446744073709551615")
    DateTime,  // text: ISO 8601 without a zone ("2026-01-01T04:30"), the meter's local time
    Empty,     // a code the CSV leaves empty
    Failed,    // could not be presented: an unknown code, a slot out of the record, a float that is
               // not a number, a date-time the meter marks as not valid
};
struct ValueData {
    ValueKind kind = ValueKind::Failed;
    std::string text;
};
ValueData PresentValueData(unsigned code, const std::uint8_t* raw, double scale, const char* unit);

// "%.15g" of a scaled integer, the shortest round-trip text of a float, "%.7g" of a scaled float.
std::string FormatScaled(double value, const std::string& decimalSeparator);
std::string FormatFloat(float value, double scale, const std::string& decimalSeparator);

}  // namespace quillon
