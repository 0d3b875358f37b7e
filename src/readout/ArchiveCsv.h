#pragma once
// The archive CSV file: eight header rows describing each value column, then one data row per
// archive record, oldest first. Parsed before records are appended; the file stays open for the
// copy that follows.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/StdioFileOE.h"

namespace quillon {

class CPrompter;

// Bytes of a value by its M-Bus data-field code (low 4 bits of the DIF); −1 for variable length.
int DataFieldLength(unsigned code);
// A value of this code and length occupies two slots of the PLC record.
bool IsTwoSlot(unsigned code, int length);

struct CsvColumn {
    int code = 0;
    int length = -1;
    std::string unit;
    double scale = 1.0;
};

inline constexpr std::uint32_t kNoCsvTime = 0xFFFFDEAD;

struct ArchCsvState {
    CStdioFileOE file;
    std::filesystem::path path;
    std::uint32_t numColumns = 0;
    std::uint32_t numTwoSlot = 0;
    std::vector<CsvColumn> columns;
    std::vector<std::uint16_t> order;
    std::vector<std::string> descriptions;  // the "Popis:" cells (UTF-8), as many as columns
    std::uint32_t numRows = 0;  // data rows read: the middle of a long file is not
    std::uint32_t firstTime = kNoCsvTime, lastTime = kNoCsvTime;
    std::uint16_t firstId = 0, lastId = 0;
    // The last row's time had no seconds (a spreadsheet saved it so): lastTime is the start of its
    // minute, and the row may stand for a record later in that minute.
    bool lastTimeWithoutSeconds = false;
    int timeCheck = 1;
    std::uint64_t dataStart = 0;       // where the first data row begins
    std::uint64_t serialRowStart = 0;  // where the "Seriove c.:" row begins
    std::uint64_t serialRowPos = 0;    // just after it; 0 when there is none
    // The file's text encoding and the delimiter as its bytes: rows appended to the file use them.
    bool cp1250 = true;
    std::string delimiterBytes;

    // Closes the file and restores the initial values.
    void Reset();
};

// Splits a row at each delimiter that is not inside a quoted part; quotes stay in the cells.
void SplitCsvRow(std::string_view row, std::string_view delimiter, std::vector<std::string_view>& cells);

// A cell that holds the delimiter or a quote in double quotes, quotes inside doubled,
// so that it reads back as one cell.
std::string QuoteCsvCell(std::string_view text, std::string_view delimiter);
// A header cell as its text: without enclosing quotes, doubled quotes single.
std::string UnquoteCsvCell(std::string_view cell);

// The files of an archive are written in the ANSI code page, Windows-1250, as a spreadsheet opens
// them; a delimiter that code page lacks would not survive, and a new file then stays UTF-8.
bool NewCsvFileIsCp1250(const std::string& delimiter);
// Our UTF-8 text as the bytes of a file in that encoding (characters Windows-1250 lacks become "?").
std::string CsvFileText(std::string_view utf8, bool cp1250);

// Reads the file at `path` for an archive with `numValues` value slots. Shows its messages
// (titled with the file's name) and returns false on any failure; on success the file stays open
// in `state` for the copy that follows.
bool ParseArchiveCsv(const std::filesystem::path& path, ArchCsvState& state, unsigned numValues,
                     const std::string& delimiter, CPrompter& prompter);

// What a reader that keeps the rows gets from the parse as it goes: the header rows with their
// cells, and each data row with its line (from 1), ID, time and the text after the time's delimiter.
class CsvRowSink {
public:
    virtual ~CsvRowSink() = default;
    virtual void HeaderRow(const std::vector<std::string_view>& cells) { (void)cells; }
    virtual void DataRow(unsigned line, std::uint16_t id, std::uint32_t time, std::string_view valueCells) {
        (void)line, (void)id, (void)time, (void)valueCells;
    }
    // A row after the header that begins like a data row but whose ID, date or time does not
    // read (CsvParseOptions::listBadRows): the column (from 1) and the reason.
    virtual void BadRow(unsigned line, std::string_view row, unsigned column, const char* reason) {
        (void)line, (void)row, (void)column, (void)reason;
    }
    // Bytes read so far, now and then; false stops the parse (it then fails without a message).
    virtual bool Progress(std::uint64_t bytesRead) { (void)bytesRead; return true; }
};

struct CsvParseOptions {
    CsvRowSink* sink = nullptr;
    // Rows out of order are a question to the user; a reader that only shows the file takes them.
    bool acceptOutOfOrder = false;
    // The file is only shown, never written: a file that cannot be opened is told as such (not
    // offered again "for writing").
    bool onlyShown = false;
    // A data row that does not read goes to the sink's BadRow and the parse reads on. A reader
    // that only shows the file lists it; the read-out refuses the file, as it appends to it.
    bool listBadRows = false;
    // The parse ends before the first line that starts at or after this byte, once a data row
    // has been read: a reader that splits the file reads the rest itself.
    std::uint64_t endAt = UINT64_MAX;
};
bool ParseArchiveCsv(const std::filesystem::path& path, ArchCsvState& state, unsigned numValues,
                     const std::string& delimiter, CPrompter& prompter, const CsvParseOptions& options);

// The delimiter of a file's header rows, found from its "Format:" row (in the file's bytes).
std::optional<std::string> HeaderDelimiter(std::string_view line);
// The delimiter of the file's header as UTF-8 text, found from a "Format:" row within its first
// 64 KiB; nothing when there is none. The file is rewound.
std::optional<std::string> DetectCsvDelimiter(std::FILE* file);

// Whether a row is a data row; gives its ID and timestamp.
bool ParseDataRow(std::string_view row, std::string_view delimiter, std::uint16_t& id, std::uint32_t& time);
// The same, giving also the rest of the row after the time's delimiter (its value cells).
bool ParseDataRow(std::string_view row, std::string_view delimiter, std::uint16_t& id, std::uint32_t& time,
                  std::string_view& rest);

// The leading cells of a data row: ID ("%02u"), day-first date and time.
std::string DataRowPrefix(std::uint16_t id, std::uint32_t time, const std::string& delimiter);

// Names derived from the CSV path: data.csv → data.bak.csv, data.csv.new, data.eck.csv.
std::filesystem::path BackupPath(const std::filesystem::path& csv);
std::filesystem::path NewPath(const std::filesystem::path& csv);
std::filesystem::path CheckPath(const std::filesystem::path& csv);

}  // namespace quillon
