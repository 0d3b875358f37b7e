#include "view/ArchiveLoader.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <future>
#include <optional>
#include <system_error>

#include "readout/CsvDataRow.h"
#include "support/AnsiCodePage.h"
#include "support/BufferedLineReader.h"
#include "support/NullPrompter.h"
#include "support/StdioFileOE.h"
#include "view/RowCollector.h"

namespace quillon::view {

namespace {

// Below this a file is read by one parse: a second thread would cost more than it saves.
constexpr std::uint64_t kSplitBytes = 4u << 20;

std::string DelimiterOf(const std::filesystem::path& path, const std::string& fallback) {
    CStdioFileOE file;
    if (!file.OpenRegular(path)) return fallback;  // the parse reports it
    return DetectCsvDelimiter(file.Handle()).value_or(fallback);
}

// Where the second part of the file begins: just after the first line feed from `at` (0: its
// middle) on; 0 when the file is not split.
std::uint64_t SplitPoint(const std::filesystem::path& path, std::uint64_t size, std::uint64_t at) {
    if (at == 0 && size < kSplitBytes) return 0;
    if (at == 0) at = size / 2;
    if (at >= size) return 0;
    if (at > 0) --at;  // a line that begins at `at` is the second part's first
    CStdioFileOE file;
    if (!file.OpenRegular(path)) return 0;
    std::vector<char> chunk(1 << 16);
    for (int tries = 0; tries < 16 && at < size; ++tries) {
        if (fseeko(file.Handle(), static_cast<off_t>(at), SEEK_SET) != 0) return 0;
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file.Handle());
        if (n == 0) return 0;
        if (const void* lf = std::memchr(chunk.data(), '\n', n)) {
            const std::uint64_t split = at + static_cast<std::uint64_t>(static_cast<const char*>(lf) - chunk.data()) + 1;
            return split < size ? split : 0;
        }
        at += n;
    }
    return 0;
}

// Line feeds before `position`: the lines of the first part, for the problems the second part found.
std::size_t LinesBefore(const std::filesystem::path& path, std::uint64_t position) {
    CStdioFileOE file;
    if (!file.OpenRegular(path)) return 0;
    std::vector<char> chunk(1 << 16);
    std::size_t lines = 0;
    for (std::uint64_t left = position; left > 0;) {
        const std::size_t n = std::fread(chunk.data(), 1, std::min<std::uint64_t>(left, chunk.size()), file.Handle());
        if (n == 0) break;
        for (const char* p = chunk.data(), *end = p + n; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p)
            ++lines;
        left -= n;
    }
    return lines;
}

// The second part of a split file, from `from` to its end, with the first part's format: data
// rows only, as the parse reads them after the header. False at anything else (an empty line, a
// title or header row, a line too long, a read error): the whole file is then read by one parse,
// which tells about it.
bool ReadSecondPart(const std::filesystem::path& path, std::uint64_t from, CRowCollector& rows,
                    std::future<std::optional<RowFormat>> format, const std::function<bool()>& stopped) {
    CStdioFileOE file;
    if (!file.OpenRegular(path)) return false;
    BufferedLineReader reader(file.Handle());
    if (!reader.SeekTo(from)) return false;
    const std::optional<RowFormat> known = format.get();
    if (!known) return false;
    rows.SetFormat(*known);
    const std::string_view delim = known->delimiterBytes;
    std::string_view line;
    for (unsigned lineNo = 1; reader.Next(line); ++lineNo) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) return false;
        const CsvDataRow row = ReadCsvDataRow(line, delim);
        if (row.kind == CsvDataRow::Kind::Data) {
            rows.DataRow(lineNo, row.id, row.time, row.rest);
        } else if (row.kind == CsvDataRow::Kind::Malformed) {
            rows.BadRow(lineNo, line, row.column, row.reason);
        } else {
            return false;
        }
        if ((lineNo & 0x3FFF) == 0 && (stopped() || !rows.Progress(reader.Position() - from))) return false;
    }
    return !reader.Failed() && !reader.TooLong();
}

// The data of the second part after the first's.
void AppendPart(CArchiveData& data, CArchiveData&& part, std::size_t lineOffset) {
    const std::size_t rowOffset = data.Rows();
    data.ids.Append(std::move(part.ids));
    data.times.Append(std::move(part.times));
    if (part.values.size() > data.values.size()) data.values.resize(part.values.size());
    for (std::size_t c = 0; c < part.values.size(); ++c) data.values[c].Append(std::move(part.values[c]));
    data.decimalComma = data.decimalComma || part.decimalComma;
    for (ArchiveProblem& p : part.problems)
        if (data.problems.size() < kKeptProblems)
            data.problems.push_back({p.line + lineOffset, p.column, std::move(p.text), p.row + rowOffset});
    data.problemCount += part.problemCount;
}

// Reads the file into `data` (every value, or only `summaries` of them), in two parts on two
// threads when it is long and of the usual shape, else in one parse.
bool ReadRows(const std::filesystem::path& path, CArchiveData& data, std::vector<ColumnSummary>* summaries,
              CPrompter& prompter, const LoadOptions& options) {
    const std::string delimiter = DelimiterOf(path, options.fallbackDelimiter);
    auto start = [&] {
        data = CArchiveData{};
        data.path = path;
        data.delimiter = delimiter;
    };
    start();
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    const std::uint64_t split = ec ? 0 : SplitPoint(path, size, options.splitAt);
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> readFirst{0}, readSecond{0};
    auto progress = [&] {
        if (!options.progress || size == 0) return true;
        const std::uint64_t read = readFirst + readSecond;
        if (options.progress(static_cast<unsigned>(std::min<std::uint64_t>(100, read * 100 / size)))) return true;
        stop = true;
        return false;
    };

    ArchCsvState state;
    auto collector = [&] {
        auto rows = std::make_unique<CRowCollector>(data, state, summaries == nullptr);
        rows->progress = [&](std::uint64_t bytes) { return (readFirst = bytes, progress()); };
        return rows;
    };
    std::unique_ptr<CRowCollector> rows = collector();
    CsvParseOptions parse;
    parse.sink = rows.get();
    parse.acceptOutOfOrder = true;
    parse.onlyShown = true;
    parse.listBadRows = true;

    bool whole = split == 0;
    if (!whole) {
        CArchiveData second;
        ArchCsvState none;
        CRowCollector secondRows(second, none, summaries == nullptr);
        secondRows.progress = [&](std::uint64_t bytes) { return (readSecond = bytes, !stop); };
        std::promise<std::optional<RowFormat>> format;
        bool formatGiven = false;
        rows->formatKnown = [&](const RowFormat& f) { format.set_value(f), formatGiven = true; };
        std::future<bool> secondRead = std::async(std::launch::async, ReadSecondPart, std::cref(path), split,
                                                  std::ref(secondRows), format.get_future(), [&] { return stop.load(); });
        parse.endAt = split;
        CNullPrompter quiet;
        const bool firstRead = ParseArchiveCsv(path, state, kMaxValues, data.delimiter, quiet, parse);
        if (!formatGiven) format.set_value(std::nullopt);
        const bool secondOk = secondRead.get();
        rows->formatKnown = nullptr;
        if (stop) return false;
        if (firstRead && state.dataStart >= split) {
            // No data row before the split: the first parse read the whole file.
            data.decimalComma = rows->DecimalComma();
        } else if (firstRead && secondOk && !rows->HeaderAfterData()) {
            const std::size_t firstRows = data.Rows();
            if (summaries) {
                for (std::size_t c = 0; c < secondRows.summaries.size() && c < rows->summaries.size(); ++c)
                    rows->summaries[c].Append(secondRows.summaries[c], firstRows);
            }
            const std::size_t lineOffset = second.problems.empty() ? 0 : LinesBefore(path, split);
            AppendPart(data, std::move(second), lineOffset);
            data.decimalComma = rows->DecimalComma() || secondRows.DecimalComma();
        } else {
            whole = true;  // read again by one parse, which tells what is wrong
        }
        parse.endAt = UINT64_MAX;
    }
    if (whole) {
        start();
        rows = collector();
        parse.sink = rows.get();
        if (!ParseArchiveCsv(path, state, kMaxValues, data.delimiter, prompter, parse)) {
            data = CArchiveData{};
            return false;
        }
        data.decimalComma = rows->DecimalComma();
    }
    state.file.Close();
    const std::size_t n = state.numColumns;
    rows->header.resize(std::max(rows->header.size(), n));
    data.columns.assign(rows->header.begin(), rows->header.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        data.columns[i].format = state.columns[i];
        data.columns[i].unit = state.columns[i].unit;
        data.columns[i].archOrd = state.order[i] == 0xFFFF ? 0u : state.order[i] + 1u;
    }
    if (summaries) {
        *summaries = std::move(rows->summaries);
        summaries->resize(n);
    } else {
        data.values.resize(n);
        for (auto& v : data.values) v.resize(data.Rows(), kNoValue);
    }
    return true;
}

}  // namespace

bool LoadArchive(const std::filesystem::path& path, CArchiveData& data, CPrompter& prompter,
                 const LoadOptions& options) {
    if (!ReadRows(path, data, nullptr, prompter, options)) return false;
    const std::size_t n = data.columns.size();
    data.extremes.resize(n);
    for (std::size_t i = 0; i < n; ++i) data.extremes[i].Build(data.values[i]);
    LoadCheckFile(CheckPath(path), data);
    if (options.progress) options.progress(100);
    return true;
}

bool LoadArchiveSummary(const std::filesystem::path& path, CArchiveData& data, std::vector<ColumnSummary>& columns,
                        CPrompter& prompter, const LoadOptions& options) {
    return ReadRows(path, data, &columns, prompter, options);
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
