#pragma once
// A value cell of an archive CSV as a number: "%lld", "%llu" or "%lg" text with "." or "," as the
// decimal separator. Anything else ("??", an empty cell, a date-time value) is no number.

#include <string>
#include <string_view>

namespace quillon::view {

// The cell's number, or NaN. `sawComma` is raised when the cell used a decimal comma.
double ParseCsvNumber(std::string_view cell, bool& sawComma);

// The number of the cell that starts at `p` and ends at `delimiter` or at `end`; `p` is left
// after the cell (on the delimiter or at the end). The row reader's quick way through plain cells.
double ScanCsvNumber(const char*& p, const char* end, char delimiter, bool& sawComma);

// A date-time value cell ("DD.MM.YYYY hh:mm", a two-digit year counting from 2000, perhaps
// followed by " DST" or " {not valid}") as PLC time in seconds, or NaN. As ScanCsvNumber, the
// cell runs from `p` to `delimiter` or `end`, and `p` is left after it.
double ScanCsvDateTime(const char*& p, const char* end, char delimiter);
double ParseCsvDateTime(std::string_view cell);
// PLC time in seconds as "DD.MM.YYYY hh:mm", as the CSV shows a date-time value.
std::string FormatCsvDateTime(double plcTime);

}  // namespace quillon::view
