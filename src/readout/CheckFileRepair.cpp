#include "readout/CheckFileRepair.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "readout/ArchiveCsv.h"
#include "readout/PlcTime.h"
#include "support/BufferedLineReader.h"
#include "support/FileSwap.h"
#include "support/StdioFileOE.h"
#include "support/SystemErrorText.h"

namespace fs = std::filesystem;

namespace quillon {

namespace {

constexpr std::size_t kChunk = 1 << 20;
// A check file's last block is looked for in this many bytes at its end.
constexpr std::uint64_t kTail = 64 * 1024;

bool IsStatusRow(std::string_view line) { return !line.empty() && line != "\r" && line.front() != '['; }

std::uint64_t FileSize(std::FILE* f) {
    if (!SeekFile(f, 0, SEEK_END)) return 0;
    const std::int64_t size = TellFile(f);
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// Reads [from, from + count) of the file.
bool ReadAt(std::FILE* f, std::uint64_t from, std::size_t count, std::string& out) {
    out.resize(count);
    if (!SeekFile(f, from)) return false;
    out.resize(std::fread(out.data(), 1, count, f));
    return out.size() == count;
}

// Data rows of the CSV: lines from dataStart to its end.
std::optional<std::uint64_t> CountCsvRows(const CheckFileSubject& s) {
    if (!s.csvHasRows) return 0;
    if (!SeekFile(s.csv, s.dataStart)) return std::nullopt;
    std::vector<char> buffer(kChunk);
    std::uint64_t rows = 0;
    char last = '\n';
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), s.csv);
        if (n == 0) break;
        rows += static_cast<std::uint64_t>(std::count(buffer.data(), buffer.data() + n, '\n'));
        last = buffer[n - 1];
    }
    if (std::ferror(s.csv)) return std::nullopt;
    return rows + (last != '\n' ? 1 : 0);
}

// The data row with index `index` (0 = the first) of the CSV.
std::optional<std::string> CsvRow(const CheckFileSubject& s, std::uint64_t index) {
    BufferedLineReader reader(s.csv);
    if (!reader.SeekTo(s.dataStart)) return std::nullopt;
    std::string_view line;
    for (std::uint64_t i = 0; reader.Next(line); ++i)
        if (i == index) return std::string(line);
    return std::nullopt;
}

// The row `back` rows before the CSV's end (1 = its last row); none when the rows run out.
std::optional<std::string> CsvRowFromEnd(const CheckFileSubject& s, std::uint64_t back) {
    const std::uint64_t size = FileSize(s.csv);
    if (size <= s.dataStart) return std::nullopt;
    std::uint64_t end = size;
    std::string chunk;
    // A line feed ending the file ends the last row, it does not begin another.
    if (ReadAt(s.csv, size - 1, 1, chunk) && chunk[0] == '\n') --end;
    std::uint64_t pos = end, seen = 0;
    while (pos > s.dataStart) {
        const std::uint64_t from = pos - std::min<std::uint64_t>(kChunk, pos - s.dataStart);
        if (!ReadAt(s.csv, from, static_cast<std::size_t>(pos - from), chunk)) return std::nullopt;
        for (std::size_t i = chunk.size(); i-- > 0;) {
            if (chunk[i] != '\n') continue;
            if (++seen == back) {
                std::string row;
                const std::uint64_t start = from + i + 1;
                auto rowEnd = std::min<std::uint64_t>(end, start + kChunk);
                if (!ReadAt(s.csv, start, static_cast<std::size_t>(rowEnd - start), row)) return std::nullopt;
                return row.substr(0, row.find('\n'));
            }
        }
        pos = from;
    }
    if (seen + 1 == back) {  // the first data row
        std::string row;
        const std::uint64_t rowEnd = std::min<std::uint64_t>(end, s.dataStart + kChunk);
        if (!ReadAt(s.csv, s.dataStart, static_cast<std::size_t>(rowEnd - s.dataStart), row)) return std::nullopt;
        return row.substr(0, row.find('\n'));
    }
    return std::nullopt;
}

std::string_view WithoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The marker row's ID and time text.
bool ParseMarker(std::string_view line, std::string_view delimiter, unsigned& id, std::string_view& time) {
    line = WithoutCr(line);
    if (!line.starts_with('[')) return false;
    auto r = std::from_chars(line.data() + 1, line.data() + line.size(), id);
    if (r.ec != std::errc()) return false;
    std::string_view rest = line.substr(static_cast<std::size_t>(r.ptr - line.data()));
    if (!rest.starts_with("] ")) return false;
    rest.remove_prefix(2);
    if (!delimiter.empty()) rest = rest.substr(0, rest.find(delimiter));
    time = rest;
    return true;
}

// The usual case, read from the ends of both files only: the check file's last block begins with
// the marker of the row as many rows before the CSV's end as the block has status rows.
bool LastBlockInStep(const CheckFileSubject& s, std::FILE* check, std::uint64_t checkSize) {
    const std::uint64_t from = checkSize > kTail ? checkSize - kTail : 0;
    std::string tail;
    if (!ReadAt(check, from, static_cast<std::size_t>(checkSize - from), tail)) return false;
    std::string_view text = tail;
    if (from > 0) {  // the first line may have begun before the part read
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos) return false;
        text.remove_prefix(lf + 1);
    }
    std::string_view marker;
    std::uint64_t rows = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.starts_with('[')) {
            marker = line;
            rows = 0;
        } else if (IsStatusRow(line)) {
            ++rows;
        }
        start = end + 1;
    }
    unsigned id = 0;
    std::string_view time;
    if (marker.empty() || rows == 0 || !ParseMarker(marker, s.delimiter, id, time)) return false;
    const std::optional<std::string> row = CsvRowFromEnd(s, rows);
    std::uint16_t rowId = 0;
    std::uint32_t rowTime = 0;
    return row && ParseDataRow(WithoutCr(*row), s.delimiter, rowId, rowTime) && rowId == id &&
           FormatPlcTimeC(rowTime) == time;
}

}  // namespace

std::string CheckMarkerRow(std::uint16_t id, std::uint32_t time, std::string_view delimiter, unsigned numColumns) {
    std::string row = fmt::format("[{}] {}", id, FormatPlcTimeC(time));
    for (unsigned i = 1; i < numColumns; ++i) row += delimiter;
    return row;
}

bool RepairCheckFile(const CheckFileSubject& s, const fs::path& checkPath, CheckFileRepair& done, std::string& error) {
    done = {};
    std::error_code ec;
    if (!fs::exists(checkPath, ec)) return true;
    CStdioFileOE check;
    if (!check.OpenRegular(checkPath)) {
        error = check.ErrorText();
        return false;
    }
    const std::uint64_t checkSize = FileSize(check.Handle());
    if (checkSize == 0 || LastBlockInStep(s, check.Handle(), checkSize)) return true;
    std::string lastByte;
    const bool endsWithLineFeed = ReadAt(check.Handle(), checkSize - 1, 1, lastByte) && lastByte[0] == '\n';

    // Counted through: the status rows the CSV's rows need, and where the surplus begins.
    const std::optional<std::uint64_t> csvRows = CountCsvRows(s);
    if (!csvRows) {
        error = ErrnoText(EIO);
        return false;
    }
    BufferedLineReader reader(check.Handle());
    if (!reader.SeekTo(0)) {
        error = ErrnoText(EIO);
        return false;
    }
    std::uint64_t statusRows = 0, cut = 0;
    std::string_view line;
    while (reader.Next(line)) {
        if (!IsStatusRow(line)) continue;
        if (++statusRows == *csvRows) cut = reader.Position();
    }
    if (reader.Failed()) {
        error = ErrnoText(EIO);
        return false;
    }
    check.Close();
    // Surplus rows, or a marker row with no rows after it, are cut off.
    if (statusRows > *csvRows || (statusRows == *csvRows && cut < checkSize)) {
        fs::resize_file(checkPath, cut, ec);
        if (ec) {
            error = SystemErrorText(ec.value());
            return false;
        }
        FlushFileAndFolder(checkPath);
        done = {CheckFileRepair::Trimmed, statusRows - *csvRows};
        return true;
    }
    if (statusRows == *csvRows) return true;
    // Rows without status: a marker for the first of them, then a row of unknown cells for each.
    const std::optional<std::string> first = CsvRow(s, statusRows);
    std::uint16_t id = 0;
    std::uint32_t time = 0;
    if (!first || !ParseDataRow(WithoutCr(*first), s.delimiter, id, time)) {
        error = ErrnoText(EIO);
        return false;
    }
    std::string unknown = "?";
    for (unsigned i = 1; i < s.numColumns; ++i) unknown += std::string(s.delimiter) + "?";
    unknown += s.lineEnd;
    CStdioFileOE append;
    if (!append.Open(checkPath, "ab")) {
        error = append.ErrorText();
        return false;
    }
    std::string text;
    if (!endsWithLineFeed) text += s.lineEnd;
    text += CheckMarkerRow(id, time, s.delimiter, s.numColumns) + std::string(s.lineEnd);
    bool ok = std::fwrite(text.data(), 1, text.size(), append.Handle()) == text.size();
    for (std::uint64_t i = statusRows; ok && i < *csvRows; ++i)
        ok = std::fwrite(unknown.data(), 1, unknown.size(), append.Handle()) == unknown.size();
    ok = std::fflush(append.Handle()) == 0 && ok;
    const int e = errno;
    append.Close();
    if (!ok) {
        error = ErrnoText(e ? e : EIO);
        return false;
    }
    FlushFileAndFolder(checkPath);
    done = {CheckFileRepair::Padded, *csvRows - statusRows};
    return true;
}

}  // namespace quillon
