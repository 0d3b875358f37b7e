#pragma once
// The leading cells of an archive CSV's data row — ID, date, time — as the program writes them
// ("07;01.02.2023;10:00:00;...") and as a spreadsheet saves them again: cells in quotes, dates
// without leading zeros or year first, times without seconds, spaces around the numbers. What
// cannot be read without guessing (date and time in one cell, a month 13) is told apart from a
// row that is no data row at all, so that the parser refuses it instead of passing over it.

#include <cstdint>
#include <string_view>

namespace quillon {

struct CsvDataRow {
    enum class Kind {
        NotData,    // the first cell is no number (a header row, a title row, empty cells)
        Data,       // id, time and rest hold the row
        Malformed,  // begins with a number but does not read: column and reason tell why
    };
    Kind kind = Kind::NotData;
    unsigned column = 0;           // Malformed: the column (from 1) that does not read
    const char* reason = nullptr;  // Malformed: why, in the words of the parser's messages
    std::uint16_t id = 0;
    std::uint32_t time = 0;
    std::string_view rest;  // Data: the row after the delimiter that follows the time (its value cells)
    bool withoutSeconds = false;  // Data: the time had no seconds (read as :00)
};

CsvDataRow ReadCsvDataRow(std::string_view row, std::string_view delimiter);

}  // namespace quillon
