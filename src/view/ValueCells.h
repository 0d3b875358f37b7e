#pragma once
// The value cells of an archive CSV's data row as numbers, cell by cell: a number, a date-time
// (PLC time in seconds) in a date-time column, or no value. No value is an empty cell, the
// writer's "??" for a value it could not present, or a "%lg" text of a number that is none (nan,
// inf); any other text is a problem of the file, listed with its line and column, and the cell
// holds no value.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "readout/ArchiveCsv.h"
#include "view/ArchiveData.h"
#include "view/CsvNumber.h"

namespace quillon::view {

// What a data row's value cells need from the header.
struct RowFormat {
    std::string delimiterBytes;  // as the file's bytes
    bool cp1250 = true;          // the file's encoding, for the texts of problems
    std::vector<char> dateTime;  // per column: its cells are date-time values
    std::size_t columns = 0;     // the value columns the header defines (cells after them are not read)
};

// Whether a cell that is no number is still no problem (see above).
bool IsNoValueCell(std::string_view cell);
// "chybný obsah buňky, očekáváno číslo („abc“)": the text of a problem with the cell's text.
std::string CellProblemText(std::string_view reason, std::string_view cell, bool cp1250);
// The `column`-th cell (from 1) of a row, for the text of a problem.
std::string_view RowCell(std::string_view row, std::string_view delimiter, unsigned column);

class CValueCells {
public:
    explicit CValueCells(const RowFormat& format) : format_(format) {}

    bool decimalComma = false;  // some cell used a decimal comma

    // Calls take(column, value) for each value column of the row, in order (NaN: no value), and
    // problem(column from 1, text) for each cell that does not read.
    template <class Take, class Problem>
    void Read(std::string_view cells, Take&& take, Problem&& problem) {
        const std::string_view delim = format_.delimiterBytes;
        const std::size_t n = format_.columns;
        const bool quoted = std::memchr(cells.data(), '"', cells.size()) != nullptr;
        std::size_t column = 0;
        if (delim.size() == 1 && !quoted) {
            // The usual row: one-character delimiter, no quotes; scanned once, cell by cell.
            const char* p = cells.data();
            const char* const end = p + cells.size();
            for (; column < n; ++column) {
                const char* const start = p;
                const double v = IsDateTime(column) ? ScanCsvDateTime(p, end, delim[0])
                                                    : ScanCsvNumber(p, end, delim[0], decimalComma);
                if (v != v) Check(column, std::string_view(start, static_cast<std::size_t>(p - start)), problem);
                take(column, v);
                if (p == end) break;
                ++p;  // the delimiter
            }
            for (++column; column < n; ++column) take(column, kNoValue);
            return;
        }
        if (quoted) SplitCsvRow(cells, delim, split_);
        std::string_view rest = cells;
        for (bool more = true; more && column < n; ++column) {
            std::string_view cell;
            if (quoted) {
                if (column >= split_.size()) break;
                cell = split_[column];
                more = column + 1 < split_.size();
                // A spreadsheet saves every cell in quotes.
                if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
            } else {
                const std::size_t at = rest.find(delim);
                more = at != std::string_view::npos;
                cell = more ? rest.substr(0, at) : rest;
                if (more) rest.remove_prefix(at + delim.size());
            }
            const double v = IsDateTime(column) ? ParseCsvDateTime(cell) : ParseCsvNumber(cell, decimalComma);
            if (v != v) Check(column, cell, problem);
            take(column, v);
        }
        for (; column < n; ++column) take(column, kNoValue);
    }

private:
    bool IsDateTime(std::size_t column) const { return column < format_.dateTime.size() && format_.dateTime[column]; }

    template <class Problem>
    void Check(std::size_t column, std::string_view cell, Problem& problem) const {
        if (IsNoValueCell(cell)) return;
        problem(static_cast<unsigned>(column + 4),
                CellProblemText(IsDateTime(column) ? "chybný obsah buňky, očekáváno datum a čas"
                                                   : "chybný obsah buňky, očekáváno číslo",
                                cell, format_.cp1250));
    }

    const RowFormat& format_;
    std::vector<std::string_view> split_;
};

}  // namespace quillon::view
