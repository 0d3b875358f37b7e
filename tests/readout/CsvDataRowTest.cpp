// The leading cells of a data row: the rows this program writes are read at fixed places, and
// that quick way gives exactly what the full reading gives (which a delimiter of two characters
// always takes), for rows that read and for rows refused with their column and reason.

#include <gtest/gtest.h>

#include "readout/CsvDataRow.h"
#include "readout/PlcTime.h"

namespace quillon {
namespace {

std::string Replaced(std::string_view text, char from, std::string_view to) {
    std::string out;
    for (char c : text) c == from ? out.append(to) : out.append(1, c);
    return out;
}

TEST(CsvDataRow, WrittenRowsReadAsTheFullReadingReadsThem) {
    const char* rows[] = {"07;01.02.2023;10:00:00;1;2",   "65535;31.12.2105;23:59:59;", "0;29.02.2024;00:00:00",
                          "00007;01.02.2023;10:00:00;x",  "65536;01.02.2023;10:00:00;1", "123456;01.02.2023;10:00:00",
                          "7;32.01.2023;10:00:00;1",       "7;29.02.2023;10:00:00;1",    "7;31.04.2026;10:00:00",
                          "7;01.13.2026;10:00:00",         "7;00.01.2026;10:00:00",      "7;01.01.1969;10:00:00",
                          "7;01.01.2106;10:00:00",         "7;01.01.2026;24:00:00",      "7;01.01.2026;10:60:00",
                          "7;01.01.2026;10:00:60",         "7;01.01.2026;10:00:00 ;1",   "7;01.01.2026;10:00:001;1",
                          "7;01.01.2026;10:00:0a;1",       "7;1.1.2026;10:00:00;1",      "7;01.01.26;10:00:00;1",
                          "7;01.01.2026;10:00;1",          " 7;01.01.2026;10:00:00;1",   "7;01.01.2026 10:00:00;1",
                          "x;01.01.2026;10:00:00",         "7;01-01-2026;10:00:00;1",    "7;01.01.2026;10.00.00;1",
                          "7;01.01.2026;10:00:00"};
    for (const char* row : rows) {
        const CsvDataRow quick = ReadCsvDataRow(row, ";");
        const CsvDataRow full = ReadCsvDataRow(Replaced(row, ';', "|;"), "|;");
        ASSERT_EQ(quick.kind, full.kind) << row;
        EXPECT_EQ(quick.column, full.column) << row;
        EXPECT_EQ(quick.reason ? std::string(quick.reason) : "", full.reason ? std::string(full.reason) : "") << row;
        EXPECT_EQ(quick.id, full.id) << row;
        EXPECT_EQ(quick.time, full.time) << row;
        EXPECT_EQ(Replaced(quick.rest, ';', "|;"), std::string(full.rest)) << row;
        EXPECT_EQ(quick.withoutSeconds, full.withoutSeconds) << row;
    }
    const CsvDataRow r = ReadCsvDataRow("65535;31.12.2105;23:59:59;5", ";");
    EXPECT_EQ(r.id, 65535);
    EXPECT_EQ(r.time, MakePlcTime(2105, 12, 31, 23, 59, 59));
    EXPECT_EQ(r.rest, "5");
}

}  // namespace
}  // namespace quillon
