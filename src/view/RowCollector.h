#pragma once
// What the parse of an archive CSV hands over, kept for the viewer: the header's texts per value
// column, each data row's ID and time, and its values (or only what the summary needs of them),
// and the rows and cells that do not read as problems. A part of a file that another thread
// reads gets the header's format from the collector of the first part.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "readout/ArchiveCsv.h"
#include "view/ArchiveData.h"
#include "view/ColumnSummary.h"
#include "view/ValueCells.h"

namespace quillon::view {

// The largest number of value slots an archive record has.
inline constexpr unsigned kMaxValues = 255;

class CRowCollector : public CsvRowSink {
public:
    // `keepValues`: every value into data.values; otherwise only summed up in `summaries`.
    CRowCollector(CArchiveData& data, const ArchCsvState& state, bool keepValues);

    std::vector<ArchiveColumnInfo> header;
    std::vector<ColumnSummary> summaries;  // [column], without kept values
    // Called with the header's format at the first data row.
    std::function<void(const RowFormat&)> formatKnown;
    // Progress as the parse reports it; false stops the parse.
    std::function<bool(std::uint64_t bytesRead)> progress;

    // For a part of the file that another collector's parse began: its format.
    void SetFormat(const RowFormat& format);
    bool HasFormat() const { return haveFormat_; }
    // A header row came after data rows: the file is not of the usual shape.
    bool HeaderAfterData() const { return headerAfterData_; }
    bool DecimalComma() const { return cells_.decimalComma; }

    void HeaderRow(const std::vector<std::string_view>& cells) override;
    void DataRow(unsigned line, std::uint16_t id, std::uint32_t time, std::string_view valueCells) override;
    void BadRow(unsigned line, std::string_view row, unsigned column, const char* reason) override;
    bool Progress(std::uint64_t bytesRead) override { return !progress || progress(bytesRead); }

private:
    CArchiveData& data_;
    const ArchCsvState& state_;
    bool keepValues_;
    RowFormat format_;
    CValueCells cells_{format_};
    bool haveFormat_ = false, headerAfterData_ = false;
};

}  // namespace quillon::view
