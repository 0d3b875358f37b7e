/*
 * Writes chosen archive rows as CSV text with the archive's delimiter and decimal separator, and
 * finds the rows of a time span.
 */
#include "view/RowsCsv.h"

#include "readout/ArchiveCsv.h"
#include "view/CsvNumber.h"

namespace quillon::view {

namespace {

std::string Cell(const std::string& text, const std::string& delimiter) {
    // Quoted only when needed: a"b becomes "a""b", and a label holding the delimiter is wrapped in
    // quotes.
    if (text.find(delimiter) == std::string::npos && text.find('"') == std::string::npos &&
        text.find('\n') == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

std::string RowsAsCsv(const CArchiveData& data, const std::vector<std::size_t>& rows) {
    const std::string& d = data.delimiter;
    const char separator = data.decimalComma ? ',' : '.';
    std::string out = "ID" + d + "Datum" + d + "Čas";
    for (std::size_t c = 0; c < data.columns.size(); ++c) out += d + Cell(data.columns[c].Label(c + 1), d);
    out += "\n";
    for (std::size_t r : rows) {
        // Row indexes past the archive's end are skipped.
        if (r >= data.Rows()) continue;
        out += DataRowPrefix(data.ids[r], data.times[r], d);
        for (std::size_t c = 0; c < data.values.size(); ++c) {
            const double v = data.values[c][r];
            out += d;
            // A date-time cell without a value stays empty rather than showing a date.
            if (c < data.columns.size() && data.columns[c].IsDateTime()) out += std::isnan(v) ? "" : FormatCsvDateTime(v);
            else out += FormatViewValue(v, separator);
        }
        out += "\n";
    }
    return out;
}

std::vector<std::size_t> RowsWithin(const CArchiveData& data, std::uint32_t from, std::uint32_t to) {
    std::vector<std::size_t> rows;
    // A plain scan rather than a search, as times may go back within a file; every row of a
    // set-back clock that lies inside the span is kept.
    for (std::size_t r = 0; r < data.Rows(); ++r)
        if (data.times[r] >= from && data.times[r] <= to) rows.push_back(r);
    return rows;
}

}  // namespace quillon::view
