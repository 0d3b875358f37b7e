#include "view/ArchiveLoader.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "support/AnsiCodePage.h"
#include "support/BufferedLineReader.h"
#include "support/StdioFileOE.h"
#include "support/TextCase.h"
#include "view/CsvNumber.h"

namespace quillon::view {

namespace {

// The largest number of value slots an archive record has.
constexpr unsigned kMaxValues = 255;

enum class HeaderText { None, Description, Unit, Address, Serial, Channel };

HeaderText HeaderTextOf(std::string_view label) {
    if (EqualNoCase(label, "Popis:")) return HeaderText::Description;
    if (EqualNoCase(label, "Jednotky:")) return HeaderText::Unit;
    if (EqualNoCase(label, "Adresa:")) return HeaderText::Address;
    if (EqualNoCase(label, "Seriove c.:")) return HeaderText::Serial;
    if (EqualNoCase(label, "C. kanalu:")) return HeaderText::Channel;
    return HeaderText::None;
}

// Keeps every data row's values as the parse reads them. (A second thread for the numbers was
// tried: on these two vCPUs it doubled the CPU time and made the read slower, not faster.)
class RowCollector : public CsvRowSink {
public:
    RowCollector(CArchiveData& data, const ArchCsvState& state, std::uint64_t fileSize, const LoadOptions& options)
        : data_(data), state_(state), fileSize_(fileSize), options_(options) {}

    std::vector<ArchiveColumnInfo> header;

    void HeaderRow(const std::vector<std::string_view>& cells) override {
        if (cells.size() < 2) return;
        const HeaderText kind = HeaderTextOf(UnquoteCsvCell(cells[1]));
        if (kind == HeaderText::None) return;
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

    void DataRow(std::uint16_t id, std::uint32_t time, std::string_view cells) override {
        const std::size_t row = data_.times.size();
        if (row == 0) {
            for (const ArchiveColumnInfo& c : header) dateTime_.push_back(c.IsDateTime());
        }
        data_.ids.push_back(id);
        data_.times.push_back(time);
        const std::string_view delim = state_.delimiterBytes;
        const bool quoted = std::memchr(cells.data(), '"', cells.size()) != nullptr;
        if (delim.size() == 1 && !quoted) {
            // The usual row: one-character delimiter, no quotes; scanned once, cell by cell.
            const char* p = cells.data();
            const char* const end = p + cells.size();
            std::size_t column = 0;
            for (; column < kMaxValues; ++column) {
                if (column == data_.values.size()) {
                    data_.values.emplace_back();
                    data_.values.back().resize(row, kNoValue);
                }
                data_.values[column].push_back(IsDateTime(column) ? ScanCsvDateTime(p, end, delim[0])
                                                                  : ScanCsvNumber(p, end, delim[0], data_.decimalComma));
                if (p == end) break;
                ++p;  // the delimiter
            }
            for (++column; column < data_.values.size(); ++column) data_.values[column].push_back(kNoValue);
            return;
        }
        if (quoted) SplitCsvRow(cells, delim, split_);
        std::size_t column = 0;
        std::string_view rest = cells;
        for (bool more = true; more && column < kMaxValues; ++column) {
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
            if (column == data_.values.size()) {
                data_.values.emplace_back();
                data_.values.back().resize(row, kNoValue);
            }
            data_.values[column].push_back(IsDateTime(column) ? ParseCsvDateTime(cell)
                                                              : ParseCsvNumber(cell, data_.decimalComma));
        }
        for (; column < data_.values.size(); ++column) data_.values[column].push_back(kNoValue);
    }

    bool Progress(std::uint64_t bytesRead) override {
        if (!options_.progress || fileSize_ == 0) return true;
        return options_.progress(static_cast<unsigned>(std::min<std::uint64_t>(100, bytesRead * 100 / fileSize_)));
    }

private:
    bool IsDateTime(std::size_t column) const { return column < dateTime_.size() && dateTime_[column]; }

    CArchiveData& data_;
    const ArchCsvState& state_;
    std::vector<char> dateTime_;  // per column: its cells are date-time values
    std::uint64_t fileSize_;
    const LoadOptions& options_;
    std::vector<std::string_view> split_;
};

std::string DelimiterOf(const std::filesystem::path& path, const std::string& fallback) {
    CStdioFileOE file;
    if (!file.OpenRegular(path)) return fallback;  // the parse reports it
    return DetectCsvDelimiter(file.Handle()).value_or(fallback);
}

}  // namespace

bool LoadArchive(const std::filesystem::path& path, CArchiveData& data, CPrompter& prompter,
                 const LoadOptions& options) {
    data = CArchiveData{};
    data.path = path;
    data.delimiter = DelimiterOf(path, options.fallbackDelimiter);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    ArchCsvState state;
    RowCollector rows(data, state, ec ? 0 : size, options);
    CsvParseOptions parse;
    parse.sink = &rows;
    parse.acceptOutOfOrder = true;
    parse.onlyShown = true;
    if (!ParseArchiveCsv(path, state, kMaxValues, data.delimiter, prompter, parse)) {
        data = CArchiveData{};
        return false;
    }
    state.file.Close();
    const std::size_t n = state.numColumns;
    rows.header.resize(std::max(rows.header.size(), n));
    data.columns.assign(rows.header.begin(), rows.header.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        data.columns[i].format = state.columns[i];
        data.columns[i].unit = state.columns[i].unit;
        data.columns[i].archOrd = state.order[i] == 0xFFFF ? 0u : state.order[i] + 1u;
    }
    data.values.resize(n);
    for (auto& v : data.values) v.resize(data.Rows(), kNoValue);
    data.extremes.resize(n);
    for (std::size_t i = 0; i < n; ++i) data.extremes[i].Build(data.values[i]);
    LoadCheckFile(CheckPath(path), data);
    if (options.progress) options.progress(100);
    return true;
}

bool LoadCheckFile(const std::filesystem::path& checkPath, CArchiveData& data) {
    CStdioFileOE file;
    if (!file.OpenRegular(checkPath)) return false;
    data.status.clear();
    data.status.resize(data.columns.size());
    for (auto& s : data.status) s.resize(data.Rows(), kNoStatus);
    BufferedLineReader reader(file.Handle());
    std::string_view line;
    std::vector<std::string_view> cells;
    std::size_t next = 0;     // the row the check file's next status row belongs to
    bool placed = false;      // the current block was found among the rows
    while (reader.Next(line)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with('[')) {
            unsigned id = 0;
            auto r = std::from_chars(line.data() + 1, line.data() + line.size(), id);
            placed = false;
            if (r.ec != std::errc()) continue;
            for (std::size_t row = next; row < data.Rows(); ++row)
                if (data.ids[row] == id) {
                    next = row;
                    placed = true;
                    break;
                }
            continue;
        }
        if (!placed || next >= data.Rows()) continue;
        SplitCsvRow(line, data.delimiter, cells);
        for (std::size_t i = 0; i < cells.size() && i < data.status.size(); ++i) {
            const std::string_view cell = cells[i];
            const std::size_t bar = cell.find("|0x");
            unsigned first = 0, second = 0;
            if (bar == std::string_view::npos) continue;
            auto a = std::from_chars(cell.data(), cell.data() + bar, first);
            auto b = std::from_chars(cell.data() + bar + 3, cell.data() + cell.size(), second, 16);
            if (a.ec != std::errc() || b.ec != std::errc() || first > 255 || second > 255) continue;
            data.status[i][next] = static_cast<std::uint16_t>(first << 8 | second);
        }
        ++next;
    }
    return true;
}

}  // namespace quillon::view
