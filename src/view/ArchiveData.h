#pragma once
// The rows of an archive CSV as binary values: per row its record ID and time, per value column
// one double per row (NaN where the cell holds no number), and the status bytes of the check file
// when it lies beside the CSV. Texts are made only when something shows them.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "readout/ArchiveCsv.h"
#include "view/ChunkedColumn.h"
#include "view/ExtremesIndex.h"

namespace quillon::view {

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// Status of a cell the check file does not cover.
inline constexpr std::uint16_t kNoStatus = 0xFFFF;

// What the header rows tell about a value column.
struct ArchiveColumnInfo {
    std::string description;  // "Popis:"
    std::string unit;         // "Jednotky:"
    std::string address;      // "Adresa:"
    std::string serial;       // "Seriove c.:"
    std::string channel;      // "C. kanalu:"
    CsvColumn format;
    unsigned archOrd = 0;     // as written, counting from 1 (0: none)

    // The column holds date-time values (PLC time in seconds once loaded), not measurements.
    bool IsDateTime() const { return unit == "date-time"; }
    // "description (adr. A, v.č. S)": the meter's value.
    std::string SeriesName() const;
    // "N [unit]: description (adr. A, v.č. S)" for the column numbered N (from 1): tells apart the
    // columns of one meter, as the chart's legend and the list of columns show them (what tells
    // them apart first, so that a legend short of room cuts only the meter's numbers).
    std::string Label(std::size_t number) const;
};

// A row or cell of the file that does not read (an impossible date, "abc" for a number): its line
// and column (from 1, as the parser's messages count them) and why. Such a row is left out; such
// a cell holds no value.
struct ArchiveProblem {
    std::size_t line = 0;
    unsigned column = 0;
    std::string text;
    // The row it concerns: a cell's own row; for a row left out, the row after it (Rows() at the end).
    std::size_t row = 0;
};

// Problems kept with their text; beyond them only counted.
inline constexpr std::size_t kKeptProblems = 1000;

class CArchiveData {
public:
    std::filesystem::path path;
    std::string delimiter;     // as UTF-8 text
    bool decimalComma = false; // the value cells use "," as decimal separator
    std::vector<ArchiveColumnInfo> columns;
    CChunkedColumn<std::uint16_t> ids;
    CChunkedColumn<std::uint32_t> times;           // PLC time: seconds since 1970, no time zone
    std::vector<CChunkedColumn<double>> values;    // [column][row]
    std::vector<CExtremesIndex> extremes;          // [column], for drawing
    // [column][row]: first status byte in the high byte, second in the low one; empty without check file.
    std::vector<CChunkedColumn<std::uint16_t>> status;
    bool HasStatus() const { return !status.empty(); }
    // The first kKeptProblems problems in the order of the file, and how many there are.
    std::vector<ArchiveProblem> problems;
    std::size_t problemCount = 0;
    void AddProblem(std::size_t line, unsigned column, std::string text, std::size_t row);

    std::size_t Rows() const { return times.size(); }
    // Bytes of the rows' binary values (IDs, times, one double per value cell).
    std::size_t BinaryBytes() const;
    // Bytes the object holds for its rows.
    std::size_t HeldBytes() const;
};

// "DD.MM.YYYY HH:MM:SS" of a PLC time, as the CSV writes it.
std::string FormatViewTime(std::uint32_t time);
// A value as the CSV shows numbers: shortest text that reads back the same, with the decimal separator given.
std::string FormatViewValue(double value, char decimalSeparator = '.');

}  // namespace quillon::view
