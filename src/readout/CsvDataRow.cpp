#include "readout/CsvDataRow.h"

#include <cctype>

#include "readout/PlcTime.h"

namespace quillon {

namespace {

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Walks a row from its start; blanks around numbers are passed over unless they are the delimiter.
class RowCursor {
public:
    RowCursor(std::string_view row, std::string_view delimiter) : s_(row), delimiter_(delimiter) {}

    std::string_view Rest() const { return s_; }
    bool AtDigit() {
        SkipBlanks();
        return !s_.empty() && IsDigit(s_.front());
    }
    // Decimal digits after blanks; how many were read (at most 10).
    int Number(unsigned long long& value) {
        SkipBlanks();
        int n = 0;
        value = 0;
        while (n < static_cast<int>(s_.size()) && n < 10 && IsDigit(s_[n]))
            value = value * 10 + (s_[n++] - '0');
        s_.remove_prefix(static_cast<std::size_t>(n));
        return n;
    }
    // One separator character inside a date or time: any but a digit or a quote (with the
    // delimiter "." a date reads "07.14.11.2023.", so the delimiter's character is one too).
    bool Separator() {
        if (s_.empty() || IsDigit(s_.front()) || s_.front() == '"') return false;
        s_.remove_prefix(1);
        return true;
    }
    // Whether seconds follow the minutes: a separator and a digit. The delimiter stands there when
    // a spreadsheet left the seconds out; only a ":" delimiter is also the time's own separator.
    bool SecondsFollow() const {
        if (s_.size() < 2 || !IsDigit(s_[1])) return false;
        return s_.front() == ':' || !s_.starts_with(delimiter_);
    }
    // A cell may stand in quotes, as a spreadsheet writes it back.
    bool OpenQuote() {
        SkipBlanks();
        if (!s_.starts_with('"')) return false;
        s_.remove_prefix(1);
        return true;
    }
    // The end of a cell: its closing quote when it has one, blanks, then the delimiter, or the end
    // of the row when the cell may end it (`last`).
    bool CloseCell(bool quoted, bool last) {
        SkipBlanks();
        if (quoted) {
            if (!s_.starts_with('"')) return false;
            s_.remove_prefix(1);
            SkipBlanks();
        }
        if (s_.empty()) return last;
        if (!s_.starts_with(delimiter_)) return false;
        s_.remove_prefix(delimiter_.size());
        return true;
    }
    // Whether what follows is a time "h:" (a date cell that holds the time too).
    bool TimeFollows() {
        RowCursor probe = *this;
        unsigned long long hour;
        return probe.Number(hour) > 0 && probe.s_.starts_with(':');
    }

private:
    void SkipBlanks() {
        while (!s_.empty() && (s_.front() == ' ' || s_.front() == '\t') && !s_.starts_with(delimiter_))
            s_.remove_prefix(1);
    }

    std::string_view s_, delimiter_;
};

unsigned DaysInMonth(unsigned year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

CsvDataRow Malformed(unsigned column, const char* reason) {
    CsvDataRow r;
    r.kind = CsvDataRow::Kind::Malformed;
    r.column = column;
    r.reason = reason;
    return r;
}

constexpr const char* kBadId = "chybný obsah buňky, očekáváno číslo záznamu (0 až 65535)";
constexpr const char* kBadDate = "chybný obsah buňky, očekáváno datum ve tvaru den.měsíc.rok";
constexpr const char* kDateAndTime = "buňka obsahuje datum i čas, očekáváno samotné datum";
constexpr const char* kBadTime = "chybný obsah buňky, očekáván čas ve tvaru hodina:minuta:sekunda";

// The row as this program writes it, "ID;DD.MM.YYYY;hh:mm:ss" with a delimiter of one character
// that is none of the date's and time's: read at fixed places, as most rows of a long file are.
// False for anything else (and for a value out of range), which the full reading then tells about.
bool ReadWrittenRow(std::string_view row, char d, CsvDataRow& r) {
    if (IsDigit(d) || d == '.' || d == ':' || d == ' ' || d == '\t' || d == '"') return false;
    std::size_t i = 0;
    unsigned id = 0;
    while (i < row.size() && i < 5 && IsDigit(row[i])) id = id * 10 + unsigned(row[i++] - '0');
    if (i == 0 || id > 65535 || row.size() < i + 20 || row[i] != d) return false;
    const char* p = row.data() + i + 1;
    const std::size_t end = i + 20;  // just after the seconds
    if (p[2] != '.' || p[5] != '.' || p[10] != d || p[13] != ':' || p[16] != ':' || (row.size() > end && row[end] != d))
        return false;
    for (int k : {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!IsDigit(p[k])) return false;
    auto two = [&](int k) { return unsigned(p[k] - '0') * 10 + unsigned(p[k + 1] - '0'); };
    const unsigned day = two(0), month = two(3), year = two(6) * 100 + two(8), hour = two(11), minute = two(14),
                   second = two(17);
    if (year < 1970 || year > 2105 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59)
        return false;
    r.kind = CsvDataRow::Kind::Data;
    r.id = static_cast<std::uint16_t>(id);
    r.time = MakePlcTime(year, month, day, hour, minute, second);
    r.rest = row.size() > end ? row.substr(end + 1) : std::string_view();
    r.withoutSeconds = false;
    return true;
}

}  // namespace

CsvDataRow ReadCsvDataRow(std::string_view row, std::string_view delimiter) {
    if (delimiter.empty()) return {};
    if (CsvDataRow r; delimiter.size() == 1 && ReadWrittenRow(row, delimiter[0], r)) return r;
    RowCursor s(row, delimiter);

    // ID: a row whose first cell is no number is no data row.
    bool quoted = s.OpenQuote();
    if (!s.AtDigit()) return {};
    unsigned long long id = 0;
    const int idDigits = s.Number(id);
    if (idDigits > 5 || id > 65535 || !s.CloseCell(quoted, false)) return Malformed(1, kBadId);

    // Date: day.month.year (a year of two digits is of this century), or year-month-day.
    quoted = s.OpenQuote();
    unsigned long long a = 0, b = 0, c = 0;
    const int aDigits = s.Number(a);
    if (aDigits == 0 || !s.Separator() || s.Number(b) == 0 || !s.Separator()) return Malformed(2, kBadDate);
    const int cDigits = s.Number(c);
    unsigned long long day = a, month = b, year = c;
    if (aDigits == 4 && cDigits >= 1 && cDigits <= 2) {
        year = a;
        day = c;
    } else if (aDigits > 2 || (cDigits != 2 && cDigits != 4)) {
        return Malformed(2, kBadDate);
    } else if (cDigits == 2) {
        year += 2000;
    }
    if (year < 1970 || year > 2105 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(static_cast<unsigned>(year), static_cast<unsigned>(month)))
        return Malformed(2, kBadDate);
    if (!s.CloseCell(quoted, false)) return Malformed(2, s.TimeFollows() ? kDateAndTime : kBadDate);

    // Time: hour:minute, and :second unless a spreadsheet left it out (then it is 0).
    quoted = s.OpenQuote();
    unsigned long long hour = 0, minute = 0, second = 0;
    if (s.Number(hour) == 0 || !s.Separator() || s.Number(minute) == 0) return Malformed(3, kBadTime);
    const bool withSeconds = s.SecondsFollow();
    if (withSeconds && (!s.Separator() || s.Number(second) == 0)) return Malformed(3, kBadTime);
    if (hour > 23 || minute > 59 || second > 59) return Malformed(3, kBadTime);
    // The time may end the row: a spreadsheet drops the empty value cells after it.
    if (!s.CloseCell(quoted, true)) return Malformed(3, kBadTime);

    CsvDataRow r;
    r.kind = CsvDataRow::Kind::Data;
    r.id = static_cast<std::uint16_t>(id);
    r.time = MakePlcTime(static_cast<unsigned>(year), static_cast<unsigned>(month),
                         static_cast<unsigned>(day), static_cast<unsigned>(hour),
                         static_cast<unsigned>(minute), static_cast<unsigned>(second));
    r.rest = s.Rest();
    r.withoutSeconds = !withSeconds;
    return r;
}

}  // namespace quillon
