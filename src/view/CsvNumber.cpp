/*
 * Turns archive CSV cells into doubles, and date-time cells into PLC seconds and back.
 * ScanCsvNumber reads a plain cell in place with one division and hands anything unusual to
 * ParseCsvNumber. ParseCsvNumber trims the cell and falls back to SlowPath's std::from_chars for
 * exponents and long digit strings. Every failure returns kNoValue, and the caller decides whether
 * that is a problem.
 */
#include "view/CsvNumber.h"

#include <charconv>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "readout/PlcTime.h"
#include "view/ArchiveData.h"

namespace quillon::view {

namespace {

// 10^0 to 10^22 are each exactly representable as a double; the table is indexed by the count of
// fraction digits.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The exact text through the library's conversion, with the comma made a point.
double SlowPath(std::string_view cell) {
    std::string text(cell);
    for (char& c : text)
        if (c == ',') c = '.';
    const char* begin = text.data();
    // std::from_chars takes no leading plus, so it is stepped over; the text is never empty here,
    // as it is reached only for cells holding a digit.
    if (*begin == '+') ++begin;
    double value = 0;
    auto r = std::from_chars(begin, text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return kNoValue;
    return value;
}

}  // namespace

double ParseCsvNumber(std::string_view cell, bool& sawComma) {
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t')) cell.remove_prefix(1);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t' || cell.back() == '\r')) cell.remove_suffix(1);
    if (cell.empty()) return kNoValue;
    std::size_t i = 0;
    const bool negative = cell[0] == '-';
    if (cell[0] == '-' || cell[0] == '+') ++i;
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool any = false;
    for (; i < cell.size() && IsDigit(cell[i]); ++i, any = true)
        if (mantissa != 0 || cell[i] != '0') mantissa = mantissa * 10 + static_cast<unsigned>(cell[i] - '0'), ++digits;
    if (i < cell.size() && (cell[i] == '.' || cell[i] == ',')) {
        if (cell[i] == ',') sawComma = true;
        for (++i; i < cell.size() && IsDigit(cell[i]); ++i, any = true) {
            if (mantissa != 0 || cell[i] != '0') mantissa = mantissa * 10 + static_cast<unsigned>(cell[i] - '0'), ++digits;
            ++fraction;
        }
    }
    // A lone sign or separator, such as "-" or ",", has no digit and is no number.
    if (!any) return kNoValue;
    if (i != cell.size()) {
        if (cell[i] != 'e' && cell[i] != 'E') return kNoValue;
        return SlowPath(cell);
    }
    // Up to 15 significant digits and a power of ten up to 22 are exact doubles: one division
    // rounds correctly, as the full conversion would.
    if (digits > 15 || fraction > 22) return SlowPath(cell);
    // Example: "-12,50" gives mantissa 1250 and fraction 2, so 1250 / 100 = 12.5, negated at the
    // end; sawComma was raised at the comma.
    double value = static_cast<double>(mantissa);
    if (fraction) value /= kPow10[fraction];
    return negative ? -value : value;
}

// Unlike ParseCsvNumber, this counts leading zeros too and takes no plus sign or spaces. Any such
// cell fails the quick test below and is read again by ParseCsvNumber from `start`.
double ScanCsvNumber(const char*& p, const char* end, char delimiter, bool& sawComma) {
    const char* const start = p;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t mantissa = 0;
    int fraction = 0;
    const char* digits = p;
    while (p < end && IsDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    std::ptrdiff_t count = p - digits;
    // When the delimiter is a comma, a comma always ends the cell and never reads as a decimal
    // separator.
    if (p < end && (*p == '.' || *p == ',') && *p != delimiter) {
        const bool comma = *p == ',';
        const char* f = ++p;
        while (p < end && IsDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        fraction = static_cast<int>(p - f);
        count += fraction;
        // Raised only when a digit came before or after the comma.
        if (comma && count) sawComma = true;
    }
    // Up to 15 digits make an exact mantissa and a power of ten up to 22 an exact divisor: the
    // one division rounds as the full conversion would.
    if ((p == end || *p == delimiter) && count > 0 && count <= 15 && fraction <= 22) {
        const double value = fraction ? static_cast<double>(mantissa) / kPow10[fraction] : static_cast<double>(mantissa);
        return negative ? -value : value;
    }
    while (p < end && *p != delimiter) ++p;
    return ParseCsvNumber(std::string_view(start, static_cast<std::size_t>(p - start)), sawComma);
}

double ParseCsvDateTime(std::string_view cell) {
    std::size_t i = 0;
    // Between `least` and `most` digits at i; how many there were in `count`.
    auto number = [&](std::size_t least, std::size_t most, unsigned& value, std::size_t& count) {
        const std::size_t from = i;
        value = 0;
        while (i < cell.size() && i - from < most && IsDigit(cell[i])) value = value * 10 + unsigned(cell[i++] - '0');
        count = i - from;
        return count >= least;
    };
    auto take = [&](char c) { return i < cell.size() && cell[i] == c && (++i, true); };
    while (i < cell.size() && cell[i] == ' ') ++i;
    unsigned day, month, year, hour, minute;
    std::size_t n, yearDigits;
    // Day, month, hour and minute take one or two digits, the year two to four, so "1.2.2026 7:05"
    // reads as well as "01.02.2026 07:05".
    if (!number(1, 2, day, n) || !take('.') || !number(1, 2, month, n) || !take('.') || !number(2, 4, year, yearDigits) ||
        !take(' ') || !number(1, 2, hour, n) || !take(':') || !number(1, 2, minute, n))
        return kNoValue;
    if (i < cell.size() && cell[i] != ' ' && cell[i] != '\r') return kNoValue;  // " DST", " {not valid}" may follow
    // A three-digit year is kept as written and fails the range check below.
    if (yearDigits == 2) year += 2000;  // "01.01.26"
    // An impossible date stays no date: never another day than the one written.
    static constexpr unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || hour > 23 || minute > 59 || year < 1970 ||
        year > 2105)
        return kNoValue;
    // February 29 only in leap years: "29.02.24 10:00" is 2024 and reads, while "29.02.2025 10:00"
    // is no date.
    if (month == 2 && day == 29 && !(year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return kNoValue;
    return static_cast<double>(MakePlcTime(year, month, day, hour, minute, 0));
}

double ScanCsvDateTime(const char*& p, const char* end, char delimiter) {
    const char* const start = p;
    while (p < end && *p != delimiter) ++p;
    return ParseCsvDateTime(std::string_view(start, static_cast<std::size_t>(p - start)));
}

std::string FormatCsvDateTime(double plcTime) {
    const PlcDateTime dt = BreakDownPlcTime(static_cast<std::uint32_t>(plcTime));
    // The time's text is cut to its first five characters, the "hh:mm" the CSV writes.
    return FormatPlcDate(dt) + " " + FormatPlcTime(dt).substr(0, 5);
}

}  // namespace quillon::view
