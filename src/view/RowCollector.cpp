/*
 * Takes the CSV parser's rows into CArchiveData. Header rows fill per-column texts, data rows
 * append ID, time and values or column summaries, and bad rows become problems. The row format
 * comes either from SetFormat or, at the first data row, from the parse state and the header
 * gathered so far. cells_ reads through a reference to format_, so it always parses with the
 * current format.
 */
#include "view/RowCollector.h"

#include "support/AnsiCodePage.h"
#include "support/TextCase.h"

namespace quillon::view {

namespace {

enum class HeaderText { None, Description, Unit, Address, Serial, Channel };

// Matches the label in the row's second cell, ignoring case; any other label leaves the row
// unused.
HeaderText HeaderTextOf(std::string_view label) {
    if (EqualNoCase(label, "Popis:")) return HeaderText::Description;
    if (EqualNoCase(label, "Jednotky:")) return HeaderText::Unit;
    if (EqualNoCase(label, "Adresa:")) return HeaderText::Address;
    if (EqualNoCase(label, "Seriove c.:")) return HeaderText::Serial;
    if (EqualNoCase(label, "C. kanalu:")) return HeaderText::Channel;
    return HeaderText::None;
}

}  // namespace

CRowCollector::CRowCollector(CArchiveData& data, const ArchCsvState& state, bool keepValues)
    : data_(data), state_(state), keepValues_(keepValues) {}

void CRowCollector::SetFormat(const RowFormat& format) {
    format_ = format;
    haveFormat_ = true;
    if (keepValues_) {
        data_.values.resize(format_.columns);
    } else {
        summaries.resize(format_.columns);
    }
}

void CRowCollector::HeaderRow(const std::vector<std::string_view>& cells) {
    // Any header row counts here, even an unrecognized one, once a format is set.
    if (haveFormat_) headerAfterData_ = true;
    if (cells.size() < 2) return;
    const HeaderText kind = HeaderTextOf(UnquoteCsvCell(cells[1]));
    if (kind == HeaderText::None) return;
    // Value columns start at the fourth cell, cell 3 filling header[0]; header grows to the
    // longest such row, up to kMaxValues columns.
    for (std::size_t i = 3; i < cells.size() && i - 3 < kMaxValues; ++i) {
        if (header.size() <= i - 3) header.resize(i - 2);
        ArchiveColumnInfo& c = header[i - 3];
        std::string text = UnquoteCsvCell(cells[i]);
        if (state_.cp1250) text = AnsiToUtf8(text);
        switch (kind) {
        case HeaderText::Description: c.description = std::move(text); break;
        case HeaderText::Unit: c.unit = std::move(text); break;
        case HeaderText::Address: c.address = std::move(text); break;
        case HeaderText::Serial: c.serial = std::move(text); break;
        case HeaderText::Channel: c.channel = std::move(text); break;
        case HeaderText::None: break;
        }
    }
}

void CRowCollector::DataRow(unsigned line, std::uint16_t id, std::uint32_t time, std::string_view valueCells) {
    if (!haveFormat_) {
        RowFormat format;
        format.delimiterBytes = state_.delimiterBytes;
        format.cp1250 = state_.cp1250;
        // Rows before the header that defines the columns are read as far as they go.
        format.columns = state_.numColumns ? state_.numColumns : kMaxValues;
        for (std::size_t c = 0; c < format.columns; ++c)
            format.dateTime.push_back(c < header.size() && header[c].IsDateTime());
        SetFormat(format);
        if (formatKnown) formatKnown(format_);
    }
    // The index is taken before this row's time is appended, so it numbers this row from 0.
    const std::size_t row = data_.times.size();
    data_.ids.push_back(id);
    data_.times.push_back(time);
    auto problem = [&](unsigned column, std::string text) { data_.AddProblem(line, column, std::move(text), row); };
    if (keepValues_) {
        cells_.Read(valueCells, [&](std::size_t c, double v) { data_.values[c].push_back(v); }, problem);
    } else {
        cells_.Read(valueCells, [&](std::size_t c, double v) {
            // Date-time columns get no summary.
            if (!format_.dateTime[c]) summaries[c].Add(v, row);
        }, problem);
    }
}

void CRowCollector::BadRow(unsigned line, std::string_view row, unsigned column, const char* reason) {
    // A bad row before any format is known uses the parse state's delimiter and encoding to quote
    // its cell.
    const std::string_view delimiter = haveFormat_ ? std::string_view(format_.delimiterBytes) : state_.delimiterBytes;
    const bool cp1250 = haveFormat_ ? format_.cp1250 : state_.cp1250;
    data_.AddProblem(line, column, CellProblemText(reason, RowCell(row, delimiter, column), cp1250), data_.Rows());
}

}  // namespace quillon::view
