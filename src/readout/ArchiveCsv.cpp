/*
 * Reads an archive's CSV file into an ArchCsvState and provides the text helpers that go with it.
 * Before the main read, the file's start decides between UTF-8 and Windows-1250 and a "Format:"
 * header row supplies the delimiter. ParseArchiveCsv calls Reset, opens the file, turns the
 * delimiter into the file's bytes and reads line by line. Rows labelled in their second cell fill
 * the columns, order, descriptions and the serial row's offsets; data rows update the first and
 * last time and id and the order check. On any error it reports through the prompter, calls Reset
 * and returns false.
 */
#include "readout/ArchiveCsv.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "readout/CsvDataRow.h"
#include "readout/PlcTime.h"
#include "support/AnsiCodePage.h"
#include "support/EscapedText.h"
#include "support/TextCase.h"
#include "support/BufferedLineReader.h"
#include "support/Prompter.h"
#include "support/Utf8Path.h"

namespace quillon {

namespace {

// DataFieldLength reads this table by code; IsTwoSlot compares a column's length against the entry
// for its code.
constexpr int kLengths[16] = {0, 1, 2, 3, 4, 4, 6, 8, 4, 1, 2, 3, 4, -1, 6, -1};

// Which header row a row is, chosen by LabelOf from the row's second cell.
enum class Label { None, Description, Units, Serial, Format, ArchOrd };


// The whole cell must match, colon included, ignoring case; the caller unquotes the cell first.
Label LabelOf(std::string_view cell) {
    if (EqualNoCase(cell, "Popis:")) return Label::Description;
    if (EqualNoCase(cell, "Jednotky:")) return Label::Units;
    if (EqualNoCase(cell, "Seriove c.:")) return Label::Serial;
    if (EqualNoCase(cell, "Format:")) return Label::Format;
    if (EqualNoCase(cell, "ArchOrd:")) return Label::ArchOrd;
    return Label::None;
}

// Only leading whitespace is dropped, because from_chars does not skip it; trailing whitespace
// stays.
std::string_view SkipSpace(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    return s;
}

// On a mismatch `s` is left as it was.
bool TakeDelimiter(std::string_view& s, std::string_view delimiter) {
    if (!s.starts_with(delimiter)) return false;
    s.remove_prefix(delimiter.size());
    return true;
}

// "0x%1X|%d|%lg" and nothing more; locale-independent.
bool ParseFormatCell(std::string_view cell, CsvColumn& column) {
    // The "x" must be lower case and exactly one hex digit gives the code, e.g. "0x7|8|0.1" gives
    // code 7, length 8, scale 0.1. No space may come before a '|', and the scale must end the
    // cell. `column` changes only on success.
    if (cell.size() < 3 || cell[0] != '0' || cell[1] != 'x') return false;
    char h = cell[2];
    int code;
    if (h >= '0' && h <= '9') code = h - '0';
    else if (h >= 'A' && h <= 'F') code = h - 'A' + 10;
    else if (h >= 'a' && h <= 'f') code = h - 'a' + 10;
    else return false;
    std::string_view s = cell.substr(3);
    if (!TakeDelimiter(s, "|")) return false;
    s = SkipSpace(s);
    if (s.starts_with('+')) s.remove_prefix(1);
    int length = 0;
    auto r1 = std::from_chars(s.data(), s.data() + s.size(), length);
    if (r1.ec != std::errc()) return false;
    s.remove_prefix(static_cast<std::size_t>(r1.ptr - s.data()));
    if (!TakeDelimiter(s, "|")) return false;
    s = SkipSpace(s);
    if (s.starts_with('+')) s.remove_prefix(1);
    double scale = 0;
    auto r2 = std::from_chars(s.data(), s.data() + s.size(), scale);
    if (r2.ec != std::errc() || r2.ptr != s.data() + s.size()) return false;
    column.code = code;
    column.length = length;
    column.scale = scale;
    return true;
}

// Lets ASCII text skip any code page conversion.
bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Whether the start of the file is UTF-8 (a byte-order mark, or header rows that are valid UTF-8)
// rather than Windows-1250. The file is rewound.
bool StartsAsUtf8(std::FILE* file) {
    // At most 64 KiB are checked; a full buffer is cut back to its last line feed so that a
    // character split at the buffer's end is not judged invalid.
    std::string head(1 << 16, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file));
    // Rewound so that the caller reads from the first byte again.
    std::rewind(file);
    if (head.starts_with(kUtf8Bom)) return true;
    if (head.size() == (1u << 16)) {
        const auto lastLine = head.rfind('\n');
        if (lastLine != std::string::npos) head.resize(lastLine + 1);
    }
    return IsValidUtf8(head);
}

// The row of column titles ("id", "datum", "cas") or a row of empty cells, as a spreadsheet leaves
// after the last row: no record in either.
bool IsTitleOrEmptyRow(const std::vector<std::string_view>& cells) {
    // A cell's text with surrounding whitespace trimmed and its quotes removed.
    const auto text = [](std::string_view cell) {
        std::string t = UnquoteCsvCell(SkipSpace(cell));
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
        return t;
    };
    // SplitCsvRow always yields at least one cell, so cells[0] exists.
    if (EqualNoCase(text(cells[0]), "id")) return true;
    for (std::string_view cell : cells)
        if (!text(cell).empty()) return false;
    return true;
}

// Line and column are 1-based: the line as counted while reading, the column as the cell's
// position in the row.
struct CellError {
    unsigned line, column;
    const char* reason;
};

// Of a long file only the header rows, the first data row and the rows in the last this many bytes
// are read: a read-out needs the header and the last row, and the copy takes the rows between as
// they are.
constexpr std::uint64_t kTailBytes = 64 * 1024;

// Line feeds in the bytes [from, to) of the file; for the line numbers of messages about the rows
// after a part that was not read.
unsigned CountLineFeeds(std::FILE* file, std::uint64_t from, std::uint64_t to) {
    // Counts lines that end in a line feed, starting at `from`, while the position is before `to`;
    // 0 when the seek fails.
    BufferedLineReader reader(file);
    if (!reader.SeekTo(from)) return 0;
    unsigned count = 0;
    std::string_view line;
    while (reader.Position() < to && reader.Next(line) && reader.HadLineFeed()) ++count;
    return count;
}

}  // namespace

// Back to the state before any file: no rows, Windows-1250 assumed, times set to kNoCsvTime.
void ArchCsvState::Reset() {
    file.Close();
    path.clear();
    numColumns = numTwoSlot = numRows = 0;
    columns.clear();
    order.clear();
    descriptions.clear();
    firstTime = lastTime = kNoCsvTime;
    firstId = lastId = 0;
    lastTimeWithoutSeconds = false;
    timeCheck = 1;
    dataStart = serialRowStart = serialRowPos = 0;
    cp1250 = true;
    delimiterBytes.clear();
}

// A header row "<d>Format:<d>..." (the label possibly quoted).
std::optional<std::string> HeaderDelimiter(std::string_view line) {
    // The delimiter is everything before the label, minus an opening quote, and it must follow the
    // label too. For example ";Format:;0x7|8|1" gives ";". So the first cell must be empty, and a
    // label at the very start (start 0) is passed over.
    static constexpr std::string_view kLabel = "format:";
    for (std::size_t k = 1; k + kLabel.size() <= line.size(); ++k) {
        if (!EqualNoCase(line.substr(k, kLabel.size()), kLabel)) continue;
        std::size_t end = k + kLabel.size();
        std::size_t start = k;
        if (line[k - 1] == '"' && end < line.size() && line[end] == '"') --start, ++end;
        if (start == 0) continue;
        const std::string_view d = line.substr(0, start);
        if (line.substr(end).starts_with(d)) return std::string(d);
    }
    return std::nullopt;
}

std::optional<std::string> DetectCsvDelimiter(std::FILE* file) {
    // Checked first because StartsAsUtf8 rewinds the file; the delimiter is returned as UTF-8,
    // converted when the file is Windows-1250.
    const bool utf8 = StartsAsUtf8(file);
    std::string head(1 << 16, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::rewind(file);
    std::string_view rest = head;
    while (!rest.empty()) {
        // A last line with no line feed ends at the buffer's end; the min keeps remove_prefix
        // within the view.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
        if (auto d = HeaderDelimiter(line)) return utf8 ? *d : AnsiToUtf8(*d);
    }
    return std::nullopt;
}

// Codes of 16 and above give -1.
int DataFieldLength(unsigned code) { return code < 16 ? kLengths[code] : -1; }

bool IsTwoSlot(unsigned code, int length) {
    // Only codes 6, 7 and 14, and only when the column's length is the table's length for that
    // code; such columns are counted into numTwoSlot.
    return (code == 6 || code == 7 || code == 14) && length == DataFieldLength(code);
}

// A delimiter between quotes does not split, and quotes stay in the cells for UnquoteCsvCell. For
// example, with ";" the row a;"b;c";d gives a, "b;c" and d. A trailing delimiter gives an empty
// last cell, and an empty row gives one empty cell.
void SplitCsvRow(std::string_view row, std::string_view delimiter, std::vector<std::string_view>& cells) {
    cells.clear();
    if (delimiter.empty()) {
        cells.push_back(row);
        return;
    }
    std::size_t cellStart = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < row.size();) {
        if (row[i] == '"') {
            quoted = !quoted;
            ++i;
        } else if (!quoted && row.compare(i, delimiter.size(), delimiter) == 0) {
            cells.push_back(row.substr(cellStart, i - cellStart));
            i += delimiter.size();
            cellStart = i;
        } else {
            ++i;
        }
    }
    cells.push_back(row.substr(cellStart));
}

// The reverse of UnquoteCsvCell: with ";" the text x;y becomes "x;y" and a"b becomes "a""b".
std::string QuoteCsvCell(std::string_view text, std::string_view delimiter) {
    // A lone quote would switch the splitting into a quoted part: such a cell is quoted too.
    const bool quote = (!delimiter.empty() && text.find(delimiter) != std::string_view::npos) ||
                       text.find('"') != std::string_view::npos;
    if (!quote) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string UnquoteCsvCell(std::string_view cell) {
    // Only a cell that both starts and ends with a quote is unquoted, so a lone quote comes back
    // unchanged; inside, each doubled quote becomes one.
    if (cell.size() < 2 || cell.front() != '"' || cell.back() != '"') return std::string(cell);
    cell = cell.substr(1, cell.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        text += cell[i];
        if (cell[i] == '"' && i + 1 < cell.size() && cell[i + 1] == '"') ++i;
    }
    return text;
}

// True when the delimiter can be written in Windows-1250.
bool NewCsvFileIsCp1250(const std::string& delimiter) {
    std::string bytes;
    return Utf8ToCp1250(delimiter, bytes);
}

// The text as bytes for the file: unchanged for a UTF-8 file or for ASCII, else converted; the
// result of the conversion is not looked at.
std::string CsvFileText(std::string_view utf8, bool cp1250) {
    if (!cp1250 || IsAscii(utf8)) return std::string(utf8);
    std::string bytes;
    Utf8ToCp1250(utf8, bytes);
    return bytes;
}

bool ParseDataRow(std::string_view s, std::string_view delimiter, std::uint16_t& id, std::uint32_t& time) {
    std::string_view rest;
    return ParseDataRow(s, delimiter, id, time, rest);
}

bool ParseDataRow(std::string_view s, std::string_view delimiter, std::uint16_t& id, std::uint32_t& time,
                  std::string_view& rest) {
    // False for every kind of row but a data row, and the outputs are then left as they were.
    const CsvDataRow row = ReadCsvDataRow(s, delimiter);
    if (row.kind != CsvDataRow::Kind::Data) return false;
    id = row.id;
    time = row.time;
    rest = row.rest;
    return true;
}

// The id has at least two digits, e.g. 5 gives "05", followed by the date and the time from the
// PlcTime helpers, each after the delimiter.
std::string DataRowPrefix(std::uint16_t id, std::uint32_t time, const std::string& delimiter) {
    PlcDateTime dt = BreakDownPlcTime(time);
    return fmt::format("{:02}{}{}{}{}", id, delimiter, FormatPlcDate(dt), delimiter, FormatPlcTime(dt));
}

bool ParseArchiveCsv(const std::filesystem::path& path, ArchCsvState& st, unsigned numValues,
                     const std::string& delimiter, CPrompter& prompter) {
    return ParseArchiveCsv(path, st, numValues, delimiter, prompter, CsvParseOptions{});
}

bool ParseArchiveCsv(const std::filesystem::path& path, ArchCsvState& st, unsigned numValues,
                     const std::string& delimiter, CPrompter& prompter, const CsvParseOptions& options) {
    // A sink receives every row and the progress, and with a sink the whole file is read.
    CsvRowSink* const sink = options.sink;
    st.Reset();
    st.path = path;
    // The user is asked to retry until the file opens; with onlyShown the error is shown once and
    // the call gives up.
    while (!st.file.OpenRegular(path)) {
        if (options.onlyShown) {
            prompter.Error(fmt::format("'{}': {}", path.string(), st.file.ErrorText()));
            st.Reset();
            return false;
        }
        if (!prompter.AskRetry(fmt::format("'{}': {}\n\nOpakovat pokus o otevření souboru pro zápis ?", path.string(),
                                           st.file.ErrorText())))
            return false;
    }
    const std::string title = path.filename().string();
    // Rows are split at the delimiter's bytes in the file's encoding: Windows-1250 as the format
    // has it, or UTF-8 as older versions of this program wrote.
    st.cp1250 = !StartsAsUtf8(st.file.Handle());
    // In a Windows-1250 file a non-ASCII delimiter is matched by its converted bytes; when it
    // cannot be converted the UTF-8 bytes are kept.
    st.delimiterBytes = delimiter;
    if (st.cp1250 && !IsAscii(delimiter)) {
        std::string bytes;
        if (Utf8ToCp1250(delimiter, bytes)) st.delimiterBytes = bytes;
    }
    const std::string_view delim = st.delimiterBytes;
    std::optional<std::string> otherDelimiter;
    // The byte range skipToTail passes over, and lineAtSkip is the count of lines read before it.
    std::uint64_t skipFrom = 0, skipTo = 0;  // bytes not read
    unsigned lineAtSkip = 0;
    auto fail = [&](const CellError& e) {
        const unsigned line = skipTo > skipFrom && e.line > lineAtSkip
                                  ? e.line + CountLineFeeds(st.file.Handle(), skipFrom, skipTo)
                                  : e.line;
        prompter.Message(MsgKind::Error,
                         fmt::format("Neodpovída formát obsahu souboru (řádek {}, sloupec {}):\n  -> {}.", line,
                                     e.column, e.reason),
                         "OK", nullptr, nullptr, title);
        st.Reset();
        return false;
    };

    BufferedLineReader reader(st.file.Handle());
    unsigned lineNo = 0;
    std::error_code sizeError;
    const std::uint64_t fileSize = std::filesystem::file_size(path, sizeError);
    bool resumed = false;  // the next data row is the first after the part not read
    // After the first data row: on to the last rows when what lies between is long.
    // False when the file can no longer be read where it must be.
    auto skipToTail = [&](std::uint64_t after) {
        // No jump when the size is unknown or the file is no longer than `after` plus 128 KiB,
        // e.g. after 500 bytes in a 100 000-byte file.
        if (sizeError || fileSize <= after + 2 * kTailBytes) return true;
        // The rows begin after the first line feed at or after this byte.
        const std::uint64_t probe = fileSize - kTailBytes - 1;
        std::string_view partial;
        if (reader.SeekTo(probe) && reader.Next(partial) && reader.HadLineFeed() && reader.Position() < fileSize) {
            skipFrom = after;
            skipTo = reader.Position();
            lineAtSkip = lineNo;
            resumed = true;
            return true;
        }
        return reader.SeekTo(after);  // the last line is that long: read on as if nothing happened
    };
    std::vector<std::string_view> cells;
    std::string_view line;
    bool haveFormat = false, haveOrder = false, outOfOrder = false;
    std::optional<unsigned> firstSignificantCount;
    unsigned lastSignificantCount = 0, previousSignificantLine = 0;
    bool previousWasSignificant = false;

    while (reader.Next(line)) {
        ++lineNo;
        const std::uint64_t after = reader.Position();
        // Worked out before the carriage return is removed, so the offset counts it, and dataStart
        // and serialRowStart depend on that.
        const std::uint64_t before = after - line.size() - (reader.HadLineFeed() ? 1 : 0);
        // Stops at the first line that starts at or after endAt, but only once a data row has been
        // read and the data began before endAt.
        if (before >= options.endAt && st.numRows > 0 && st.dataStart < options.endAt) break;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written on Windows
        // A byte-order mark is dropped from the first line only.
        if (lineNo == 1 && line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
        // An empty line is an error wherever it is in the file.
        if (line.empty()) return fail({lineNo, 1, "nalezen prázdný řádek, neplatný CSV soubor."});
        // A significant row's item count is checked when the next line comes, and reported at that
        // row's line; the last such row is checked after the loop.
        if (previousWasSignificant && lastSignificantCount != *firstSignificantCount)
            return fail({previousSignificantLine, 1, "nesouhlasí počty položek ve významných řádcích hlavičky."});
        previousWasSignificant = false;

        // Every 16384 lines the sink may cancel, which resets the state without a message.
        if (sink && (lineNo & 0x3FFF) == 0 && !sink->Progress(after)) {
            st.Reset();
            return false;
        }
        const CsvDataRow dataRow = ReadCsvDataRow(line, delim);
        // After the header a row that begins like a data row is one: passed over, it would make
        // every record of the PLC look new.
        if (dataRow.kind == CsvDataRow::Kind::Malformed && firstSignificantCount) {
            // Before the first Format or ArchOrd row, a malformed row is treated as a header row
            // below.
            if (!sink || !options.listBadRows) return fail({lineNo, dataRow.column, dataRow.reason});
            sink->BadRow(lineNo, line, dataRow.column, dataRow.reason);
            continue;
        }
        if (dataRow.kind == CsvDataRow::Kind::Data) {
            const std::uint16_t id = dataRow.id;
            const std::uint32_t time = dataRow.time;
            const std::string_view rowValues = dataRow.rest;
            if (sink) sink->DataRow(lineNo, id, time, rowValues);
            // The first data row gives the start of the data and the first time and id.
            if (st.numRows == 0) {
                st.dataStart = before;
                st.firstTime = time;
                st.firstId = id;
            } else if (!resumed &&
                       (time < st.lastTime || (id < st.lastId && st.lastId != 65535 && time == st.lastTime))) {
                // IDs that start again with a later time are a new run of records (settings
                // uploaded again restart the PLC's IDs): the records are in order by their time.
                outOfOrder = true;
            }
            resumed = false;
            ++st.numRows;
            st.lastTime = time;
            st.lastId = id;
            st.lastTimeWithoutSeconds = dataRow.withoutSeconds;
            // A reader that keeps the rows needs every one of them.
            if (st.numRows == 1 && !sink && !skipToTail(after))
                return fail({lineNo + 1, 1, "chyba v průběhu čtení souboru."});
            continue;
        }
        SplitCsvRow(line, delim, cells);
        if (sink) sink->HeaderRow(cells);
        // A row of fewer than two cells has no label.
        Label label = cells.size() >= 2 ? LabelOf(UnquoteCsvCell(cells[1])) : Label::None;
        if (label == Label::None) {
            // Unlabelled rows before the first significant row are passed over; a "Format:" they
            // carry with another delimiter is kept for the message below.
            if (firstSignificantCount && !IsTitleOrEmptyRow(cells))
                return fail({lineNo, 1, "řádek za hlavičkou souboru není datovým řádkem archivu"});
            if (!otherDelimiter) otherDelimiter = HeaderDelimiter(line);
            continue;
        }
        // The arrays are sized on the first labelled row, and 0xFFFF marks an order not yet set.
        if (st.columns.empty()) {
            st.columns.assign(numValues, CsvColumn{});
            st.order.assign(numValues, 0xFFFF);
            st.descriptions.assign(numValues, {});
        }
        if (label == Label::Serial) {
            // Only the serial row's start and end offsets are kept; its cells are not parsed.
            st.serialRowStart = before;
            st.serialRowPos = after;
            continue;
        }
        // Value cells start at the fourth cell and are capped at numValues, e.g. 10 cells and 5
        // values give 5 cells; extra cells are ignored.
        const std::size_t valueCells = cells.size() > 3 ? std::min<std::size_t>(cells.size() - 3, numValues) : 0;
        if (label == Label::Units || label == Label::Description) {
            for (std::size_t i = 0; i < valueCells; ++i)
                (label == Label::Units ? st.columns[i].unit : st.descriptions[i]) =
                    AnsiToUtf8(UnquoteCsvCell(cells[3 + i]));
            continue;
        }
        // A significant row: its value cells run from the first cell after the labels up to the
        // first empty one; nothing may follow an empty cell.
        unsigned count = 0;
        bool sawEmpty = false;
        for (std::size_t i = 0; i < valueCells; ++i) {
            const std::string text = UnquoteCsvCell(cells[3 + i]);
            std::string_view cell = text;
            // The cell's 1-based position in the row: the first value cell is cell 4.
            const auto column = static_cast<unsigned>(4 + i);
            if (cell.empty()) {
                sawEmpty = true;
                continue;
            }
            if (sawEmpty) return fail({lineNo, column, "předchozí buňka řádku je prazdná."});
            if (label == Label::Format) {
                if (!ParseFormatCell(cell, st.columns[i]))
                    return fail({lineNo, column, "chybný obsah buňky, očekávána specifikace formátu hodnoty záznamu."});
                if (IsTwoSlot(static_cast<unsigned>(st.columns[i].code), st.columns[i].length)) ++st.numTwoSlot;
            } else {
                std::string_view s = SkipSpace(cell);
                unsigned long long number = 0;
                auto r = std::from_chars(s.data(), s.data() + s.size(), number);
                if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || s.front() == '-')
                    return fail({lineNo, column, "chybný obsah buňky, očekáváno pořadové číslo."});
                // Order numbers count from 1, e.g. with 5 values "5" is stored as 4 and "6" is
                // refused; the check for zero comes first, so number - 1 cannot wrap.
                if (number == 0 || number - 1 >= numValues)
                    return fail({lineNo, column, "nalezená hodnota pořadí v archivu je mimo platný rozsah."});
                st.order[i] = static_cast<std::uint16_t>(number - 1);
            }
            ++count;
        }
        // Every significant row that is not a Format row is an ArchOrd row.
        if (label == Label::Format) haveFormat = true;
        else haveOrder = true;
        // The first significant row sets the number of columns, and every later one must match it.
        if (!firstSignificantCount) {
            firstSignificantCount = count;
            st.numColumns = count;
        }
        lastSignificantCount = count;
        previousWasSignificant = true;
        previousSignificantLine = lineNo;
    }
    // A read error or an overlong line ends the loop as well, and is reported here.
    if (reader.Failed()) return fail({lineNo + 1, 1, "chyba v průběhu čtení souboru."});
    if (reader.TooLong()) {
        const std::string tooLong = fmt::format("řádek je delší než {} bajtů", kMaxLineBytes);
        return fail({lineNo + 1, 1, tooLong.c_str()});
    }

    auto error = [&](const std::string& text) {
        prompter.Message(MsgKind::Error, text, "OK", nullptr, nullptr, title);
        st.Reset();
        return false;
    };
    // Without an ArchOrd row, value i is stored in column i.
    if (!haveOrder)
        for (unsigned i = 0; i < st.order.size(); ++i) st.order[i] = static_cast<std::uint16_t>(i);
    if (!haveFormat) {
        // When no Format row was found but a row reads as one with another delimiter, the message
        // names both delimiters.
        if (otherDelimiter && *otherDelimiter != delim)
            return error(fmt::format("Soubor používá oddělovač sloupců '{}', nastavení ale určuje '{}'.",
                                     EscapeText(AnsiToUtf8(*otherDelimiter)), EscapeText(delimiter)));
        return error("V souboru chybí definice formátu hodnot ('Format:').");
    }
    // The last significant row, which no following line checked.
    if (lastSignificantCount != *firstSignificantCount)
        return error("Nesouhlasí počty položek ve významných řádcích hlavičky.");
    // A Format row with no value cells.
    if (st.numColumns == 0) return error("Hlavička nedefinuje uložení alespoň jedné hodnoty z archivu.");
    // Unless the caller accepts it, only the answer "Ano" (result 1) continues.
    if (outOfOrder && !options.acceptOutOfOrder) {
        std::string no = "Ne";
        if (prompter.Message(MsgKind::Warning, "Záznamy v souboru nejsou ve správném pořadí, přesto pokračovat ? ",
                             "Ano", &no, nullptr, title)
                .result != 1) {
            st.Reset();
            return false;
        }
    }
    return true;
}

namespace {
// Inserts before the last dot of the file name only, e.g. "a/b.csv" gives "a/b.bak.csv" and
// "d.x/f" gives "d.x/f.bak".
std::filesystem::path InsertBeforeExtension(const std::filesystem::path& csv, const std::string& insert) {
    std::string p = PathUtf8(csv);
    std::string::size_type dot = p.rfind('.');
    std::string::size_type slash = p.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Utf8Path(p + insert);
    return Utf8Path(p.substr(0, dot) + insert + p.substr(dot));
}
}  // namespace

std::filesystem::path BackupPath(const std::filesystem::path& csv) { return InsertBeforeExtension(csv, ".bak"); }
std::filesystem::path NewPath(const std::filesystem::path& csv) {
    std::filesystem::path fresh = csv;
    // Appends to the whole name: "b.csv" gives "b.csv.new".
    return fresh += ".new";
}
std::filesystem::path CheckPath(const std::filesystem::path& csv) { return InsertBeforeExtension(csv, ".eck"); }

}  // namespace quillon
