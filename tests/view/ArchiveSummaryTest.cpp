// The archive viewer's summary: rows, span, period, gaps and min/max/last, over small CSV files.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cerrno>
#include <map>
#include <random>
#include <set>

#include "support/SystemErrorText.h"
#include "testsupport/CliRun.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"
#include "view/ArchiveLoader.h"
#include "view/ArchiveSummary.h"
#include "view/CsvNumber.h"
#include "view/Decimator.h"
#include "view/ViewCsv.h"

namespace quillon::view {
namespace {

using test::CScriptedPrompter;
using test::TempDir;

// These tests write small CSV archives with Csv into a TempDir and load them through LoadArchive
// with a scripted prompter. From the loaded data they build a CArchiveSummary and compare its row
// count, first and last time, period, gaps and per-column min/max/last with each SummaryCase.
// Further tests check several things: a file that does not parse or cannot be opened gives one
// message and is left unchanged; long files are read whole; spreadsheet saves and check-file
// statuses load. They also check that ParseCsvNumber, ScanCsvNumber and ParseCsvDateTime read
// cells alike, that CDecimator keeps extremes and every run after a clock reversal, and the text
// `view --summary` prints.
struct SummaryCase {
    const char* name;
    std::string delimiter;
    std::vector<std::string> rows;
    std::size_t expectRows;
    // Expected first and last time, as FormatViewTime renders them ("DD.MM.YYYY hh:mm:ss").
    const char* from;
    const char* to;
    // Expected period in seconds, e.g. 900 for rows a quarter-hour apart.
    std::uint32_t period;
    std::vector<std::pair<GapKind, std::string>> gaps;  // kind and text
    std::vector<std::string> minMaxLast;                // per column "min max last"
};

// The fixture holds no state; each SummaryCase listed in the instantiation below runs OfSmallFiles
// once, under the case's name.
class Summary : public testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, OfSmallFiles) {
    const SummaryCase& c = GetParam();
    TempDir dir;
    // Csv gets the delimiter, the count of value columns (2, checked again below) and the data
    // rows; the header it writes gives the names and units checked at the end.
    const auto csv = dir.Write("a.csv", Csv(c.delimiter, 2, c.rows));
    // The bytes are read before loading so the check below can prove the viewer left the file
    // exactly as it was.
    const std::string before = test::ReadFile(csv);
    CScriptedPrompter prompter;
    CArchiveData data;
    // Printing the prompter's messages on failure shows the reader's reason for rejecting the case
    // file.
    ASSERT_TRUE(LoadArchive(csv, data, prompter)) << ::testing::PrintToString(prompter.MessageTexts());
    // A well-formed case file must raise no message at all, not even a warning.
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(test::ReadFile(csv), before);
    // The loader finds the delimiter itself; it must match the one written, including the
    // two-character "|;".
    EXPECT_EQ(data.delimiter, c.delimiter);
    const CArchiveSummary s(data);
    EXPECT_EQ(s.rows, c.expectRows);
    EXPECT_EQ(FormatViewTime(s.firstTime), c.from);
    EXPECT_EQ(FormatViewTime(s.lastTime), c.to);
    EXPECT_EQ(s.period, c.period);
    // ASSERT stops the test before the loop below could index past the end of s.gaps.
    ASSERT_EQ(s.gaps.size(), c.gaps.size());
    for (std::size_t i = 0; i < c.gaps.size(); ++i) {
        EXPECT_EQ(s.gaps[i].kind, c.gaps[i].first) << i;
        // GapText gets the period because a LongStep text names both steps; with period 3600 a
        // 3-hour step reads "krok 3:00:00 místo 1:00:00".
        EXPECT_EQ(GapText(s.gaps[i], s.period), c.gaps[i].second) << i;
    }
    // The summary has one entry per value column.
    ASSERT_EQ(s.columns.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(FormatViewValue(s.columns[i].min) + " " + FormatViewValue(s.columns[i].max) + " " +
                      FormatViewValue(s.columns[i].last),
                  c.minMaxLast[i])
            << i;
    // Names and units come from the header Csv writes, so they are the same in every case.
    EXPECT_EQ(data.columns[0].SeriesName(), "Měřič 1 (adr. 5, v.č. 1000)");
    EXPECT_EQ(data.columns[1].unit, "m3");
}

// Case 1: ids 65534, 65535, 00, 01 wrap around and are no gap, and quarter-hour steps give period
// 900. Case 2: ids 12→15 give "chybí ID 13–14 (2)", while 15→16 over 05:00→08:00 against period
// 3600 is a LongStep; "1e+06" reads as 1000000. Case 3: 00:10→00:05 is TimeBack, id 9→0 is IdBack
// and 1→3 misses id 2. Case 4: pairs ten minutes apart each hour take the hourly period and report
// no gaps.
INSTANTIATE_TEST_SUITE_P(
    Archives, Summary,
    testing::Values(
        SummaryCase{"DecimalCommaSemicolonAndWrappedId",
                    ";",
                    {"65534;01.03.2026;10:00:00;1,5;-2,25", "65535;01.03.2026;10:15:00;0,75;??",
                     "00;01.03.2026;10:30:00;3;", "01;01.03.2026;10:45:00;2,5;-1"},
                    4,
                    "01.03.2026 10:00:00",
                    "01.03.2026 10:45:00",
                    900,
                    {},
                    {"0.75 3 2.5", "-2.25 -1 -1"}},
        SummaryCase{"MissingIdsAndLongStepWithCommaDelimiter",
                    ",",
                    {"10,01.03.2026,00:00:00,1.5,7", "11,01.03.2026,01:00:00,2,8", "12,01.03.2026,02:00:00,1,9",
                     "15,01.03.2026,05:00:00,4,1e+06", "16,01.03.2026,08:00:00,0.01,10"},
                    5,
                    "01.03.2026 00:00:00",
                    "01.03.2026 08:00:00",
                    3600,
                    {{GapKind::MissingIds, "chybí ID 13–14 (2)"}, {GapKind::LongStep, "krok 3:00:00 místo 1:00:00"}},
                    {"0.01 4 0.01", "7 1000000 10"}},
        SummaryCase{"TimeBackAndIdRestart",
                    ";",
                    {"7;02.03.2026;00:00:00;1;1", "8;02.03.2026;00:10:00;2;2", "9;02.03.2026;00:05:00;3;3",
                     "0;02.03.2026;00:20:00;4;4", "1;02.03.2026;00:30:00;5;5", "3;02.03.2026;00:40:00;6;6"},
                    6,
                    "02.03.2026 00:00:00",
                    "02.03.2026 00:40:00",
                    600,
                    {{GapKind::TimeBack, "čas jde zpět"},
                     {GapKind::IdBack, "ID jde zpět"},
                     {GapKind::MissingIds, "chybí ID 2"}},
                    {"1 6 6", "1 6 6"}},
        SummaryCase{"BurstsAreNotGaps",
                    "|;",
                    {"0|;03.03.2026|;00:00:00|;1|;1", "1|;03.03.2026|;00:10:00|;1|;1",
                     "2|;03.03.2026|;01:00:00|;1|;1", "3|;03.03.2026|;01:10:00|;1|;1",
                     "4|;03.03.2026|;02:00:00|;1|;1"},
                    5,
                    "03.03.2026 00:00:00",
                    "03.03.2026 02:00:00",
                    3600,
                    {},
                    {"1 1 1", "1 1 1"}}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

// A header format cell the reader rejects must fail the load with the reader's own message, touch
// nothing on disk and leave no rows.
TEST(ArchiveLoad, AFileThatDoesNotParseGetsTheReadersMessageAndStaysAsItWas) {
    TempDir dir;
    std::string text = Csv(";", 2, {"1;01.03.2026;10:00:00;1;2"});
    // Appends an 'x' after the first value format specification in the header Csv writes, turning
    // that cell into one the reader cannot parse.
    text.replace(text.find("0x4|4|0.01;0x4"), 10, "0x4|4|0.01x");
    const auto csv = dir.Write("bad.csv", text);
    CScriptedPrompter prompter;
    CArchiveData data;
    EXPECT_FALSE(LoadArchive(csv, data, prompter));
    ASSERT_EQ(prompter.messages.size(), 1u);
    // Exactly one message, the reader's text with its row and column, is passed on unchanged.
    EXPECT_EQ(prompter.messages[0].text,
              "Neodpovída formát obsahu souboru (řádek 6, sloupec 4):\n  -> chybný obsah buňky, očekávána "
              "specifikace formátu hodnoty záznamu..");
    EXPECT_EQ(test::ReadFile(csv), text);
    EXPECT_EQ(data.Rows(), 0u);
}

// The read-out reads only the ends of a long file; the viewer needs every row.
TEST(ArchiveLoad, ALongFileIsReadWhole) {
    // Builds 6000 rows, 900 seconds apart and without gaps. Column 1 holds r and column 2 holds r
    // % 7 with ",5". Twenty trailing spaces pad each row so the file grows past 256 KiB.
    std::vector<std::string> rows;
    for (unsigned r = 0; r < 6000; ++r)
        rows.push_back(DataRowPrefix(static_cast<std::uint16_t>(r), 1767225600 + 900 * r, ";") + ";" +
                       std::to_string(r) + ";" + std::to_string(r % 7) + ",5" + std::string(20, ' '));
    TempDir dir;
    const auto csv = dir.Write("long.csv", Csv(";", 2, rows));
    // Guards the premise: if Csv ever wrote shorter rows, the file would no longer be long enough
    // to test a whole read.
    ASSERT_GT(std::filesystem::file_size(csv), 256u * 1024);
    CScriptedPrompter prompter;
    CArchiveData data;
    ASSERT_TRUE(LoadArchive(csv, data, prompter));
    const CArchiveSummary s(data);
    EXPECT_EQ(s.rows, 6000u);
    EXPECT_TRUE(s.gaps.empty());
    // Column 1's largest value is the last row's 5999, which is only seen if the file is read to
    // its end.
    EXPECT_EQ(s.columns[0].max, 5999);
    // Row 3000 holds 3000 % 7 = 4 followed by ",5", read with the decimal comma as 4.5.
    EXPECT_EQ(data.values[1][3000], 4.5);
}

// A file a spreadsheet saved again (cells in quotes, dates without leading zeros, times without
// seconds, decimal comma) shows the same rows and values.
TEST(ArchiveLoad, ASpreadsheetSaveShowsTheSameValues) {
    TempDir dir;
    // Quotes around every cell, "1.3.2026" without leading zeros, "10:00" without seconds and
    // decimal commas must all be read as the writer's own form would be.
    const auto csv = dir.Write("a.csv", Csv(";", 2, {"\"4\";\"1.3.2026\";\"10:00\";\"1,5\";\"2\"",
                                                     "\"5\";\"1.3.2026\";\"10:15\";\"2,5\";\"3\""}));
    CScriptedPrompter prompter;
    CArchiveData data;
    ASSERT_TRUE(LoadArchive(csv, data, prompter)) << ::testing::PrintToString(prompter.MessageTexts());
    ASSERT_EQ(data.Rows(), 2u);
    // The second row, "1.3.2026" "10:15", must give the same PLC time as the full form "01.03.2026
    // 10:15:00".
    EXPECT_EQ(data.times[1], 1772360100u);
    EXPECT_EQ(data.values[0][1], 2.5);
    EXPECT_EQ(data.values[1][1], 3);
}

TEST(ArchiveLoad, CheckFileStatusesLandOnTheirRows) {
    TempDir dir;
    // Rows with ids 4 to 7 a quarter-hour apart; statuses for them come from the file written
    // beside it next.
    const auto csv = dir.Write("a.csv", Csv(";", 2, {"4;01.03.2026;10:00:00;1;2", "5;01.03.2026;10:15:00;1;2",
                                                     "6;01.03.2026;10:30:00;1;2", "7;01.03.2026;10:45:00;1;2"}));
    // Each "[id] time" line starts the rows of that id; each following line gives one row and each
    // "a|0xBB" cell one column.
    dir.Write("a.eck.csv", "[5] Sun Mar  1 10:15:00 2026;\n0|0x00;2|0x1A\n1|0x00;0|0x00\n"
                           "[7] Sun Mar  1 10:45:00 2026;\n0|0xFF;3|0x02\n");
    CScriptedPrompter prompter;
    CArchiveData data;
    ASSERT_TRUE(LoadArchive(csv, data, prompter));
    ASSERT_TRUE(data.HasStatus());
    // As the expected values show, each cell "a|0xBB" becomes the status (a << 8) | 0xBB: "2|0x1A"
    // gives 0x021A. Id 4 has no entry, so its row holds kNoStatus. The second line under [5] lands
    // on id 6, and [7] lands on id 7.
    const std::vector<std::uint16_t> first{kNoStatus, 0x0000, 0x0100, 0x00FF}, second{kNoStatus, 0x021A, 0x0000, 0x0302};
    for (std::size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(data.status[0][r], first[r]) << r;
        EXPECT_EQ(data.status[1][r], second[r]) << r;
    }
}

TEST(CsvNumber, CellsAsTheWritersMakeThem) {
    struct Case {
        const char* cell;
        double value;  // NaN: no number
        bool comma;
    };
    const Case cases[] = {{"12345.678", 12345.678, false}, {"12345,678", 12345.678, true}, {"-3", -3, false},
                          {"0.1", 0.1, false},             {"4294967295", 4294967295.0, false},
                          {"1.23457e+06", 1.23457e+06, false}, {"1767249801733500", 1767249801733500.0, false},
                          {"??", kNoValue, false},         {"", kNoValue, false}, {"-", kNoValue, false},
                          {"01.01.26 10:00 DST", kNoValue, false}, {"1.5.3", kNoValue, false}};
    for (const Case& c : cases) {
        // The flag starts false on each call, so a case that expects false proves ParseCsvNumber
        // does not set it.
        bool comma = false;
        const double v = ParseCsvNumber(c.cell, comma);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(v)) << c.cell;
        } else {
            EXPECT_EQ(v, c.value) << c.cell;
        }
        EXPECT_EQ(comma, c.comma) << c.cell;
    }
}

// The row reader's quick way through a row gives what the full conversion of each cell gives,
// wherever the cell stands in the row and whatever follows it.
TEST(CsvNumber, ScanningARowGivesEachCellsNumber) {
    // The hand-picked cells cover long integers and fractions, signs, a leading or trailing point,
    // commas, junk bytes, exponents and the 32-bit ends.
    std::vector<std::string> cells = {"0", "7", "-7", "1234567", "12345678", "123456789", "1234567.1234567",
                                      "1234567.12345678", "99999999.99999999", "0000001.5", "99999999999999.9", "123456789012345",
                                      "1234567890123456", "0.000001", "-0", "5.", ".5", ",5", "2,25", "-2,25",
                                      "1.5.3", "-", ".", "", "??", "abc", "12ab", "1e5", "1.23457e+06", "12\xFA",
                                      "7\xFF", "3/4", "1 2", "4294967295", "-2147483648"};
    // A fixed seed keeps the 300 random cells the same on every run. Each random cell has up to 8
    // digits, half get a fraction (one in three with a comma) and a quarter are negative.
    std::mt19937 random(11);
    for (int i = 0; i < 300; ++i) {
        std::string c = std::to_string(random() % 100000000);
        if (random() % 2) c += (random() % 3 ? "." : ",") + std::to_string(random() % 10000000);
        if (random() % 4 == 0) c = "-" + c;
        cells.push_back(c);
    }
    for (const char delimiter : {';', ','}) {
        std::string row;
        for (const auto& c : cells) row += c + delimiter;
        // A final "1" after the last delimiter means every cell in cells ends at a delimiter,
        // which the check below relies on.
        row += "1";
        const char* p = row.data();
        const char* const end = row.data() + row.size();
        for (const auto& c : cells) {
            bool scanComma = false, parseComma = false;
            const double scanned = ScanCsvNumber(p, end, delimiter, scanComma);
            // With the delimiter "," a comma ends the cell.
            const std::string cell = delimiter == ',' ? c.substr(0, c.find(',')) : c;
            const double parsed = ParseCsvNumber(cell, parseComma);
            if (std::isnan(parsed)) {
                EXPECT_TRUE(std::isnan(scanned)) << cell;
            } else {
                EXPECT_EQ(scanned, parsed) << cell;
                // Equality alone cannot tell "-0" from "0", so the sign bit is compared as well.
                EXPECT_EQ(std::signbit(scanned), std::signbit(parsed)) << cell;
            }
            EXPECT_EQ(scanComma, parseComma) << cell;
            // The scanner must stop on the delimiter that ends the cell and no further.
            ASSERT_EQ(*p, delimiter) << cell;
            ++p;
            // Skips the rest of a cell cut by a comma delimiter (the "25" of "2,25") and its
            // delimiter, so p lines up with the next cell.
            if (cell.size() != c.size()) {  // the rest of the cell is a cell of its own
                while (*p != delimiter) ++p;
                ++p;
            }
        }
    }
}

// Date-time cells as the writer makes them ("DD.MM.YYYY hh:mm", a mark after it), and a two-digit
// year from older files, read as PLC time and shown again as the CSV shows them.
TEST(CsvNumber, DateTimeCells) {
    struct Case {
        const char* cell;
        const char* shown;  // nullptr: no date-time
    };
    // A two-digit year ("26") reads as 2026, and any mark after the time is ignored. Single-digit
    // day, month and hour are shown zero-padded. 29.02 is valid only in a leap year, and 31.04,
    // 24:00, a date without time and a plain number give no date-time.
    const Case cases[] = {{"14.11.2023 22:13", "14.11.2023 22:13"}, {"01.01.26 10:00 DST", "01.01.2026 10:00"},
                          {"31.12.2099 23:59 {not valid}", "31.12.2099 23:59"}, {"1.2.2024 3:04", "01.02.2024 03:04"},
                          {"32.01.2024 10:00", nullptr}, {"01.13.2024 10:00", nullptr},
                          {"29.02.2024 10:00", "29.02.2024 10:00"}, {"29.02.2026 10:00", nullptr}, {"31.04.2026 10:00", nullptr}, {"01.01.2024 24:00", nullptr},
                          {"01.01.2024", nullptr}, {"12345.678", nullptr}, {"", nullptr}, {"??", nullptr}};
    for (const Case& c : cases) {
        const double t = ParseCsvDateTime(c.cell);
        if (!c.shown) {
            EXPECT_TRUE(std::isnan(t)) << c.cell;
            continue;
        }
        ASSERT_FALSE(std::isnan(t)) << c.cell;
        EXPECT_EQ(FormatCsvDateTime(t), c.shown) << c.cell;
    }
}

// Every pixel column's smallest and largest value survives, whatever the range and width.
TEST(Decimation, KeepsEveryExtreme) {
    // Fixed seeds keep the data repeatable. Times rise by 1 to 900 seconds per row, and every
    // 977th row has no value, so the decimator must skip holes.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-100, 100);
    CChunkedColumn<std::uint32_t> times;
    CChunkedColumn<double> values;
    std::uint32_t t = 1000;
    for (int r = 0; r < 50000; ++r) {
        t += 1 + random() % 900;
        times.push_back(t);
        values.push_back(r % 977 == 0 ? kNoValue : noise(random));
    }
    struct Range {
        std::uint32_t from, to;
        unsigned pixels;
    };
    CExtremesIndex index;
    index.Build(values);
    // The four ranges cover the whole file, a slice, a single pixel column and a narrow chart.
    // Each is decimated once without and once with the CExtremesIndex, so both paths must keep the
    // extremes.
    for (const Range& range : {Range{times[0], times[times.size() - 1], 640}, Range{times[1234], times[4321], 97},
                               Range{times[100], times[40000], 1}, Range{times[0], times[times.size() - 1], 50}})
      for (const CExtremesIndex* blocks : std::vector<const CExtremesIndex*>{nullptr, &index}) {
        const auto points = CDecimator::Decimate(times, values, range.from, range.to, range.pixels, blocks);
        // At most two points per pixel column, plus one on each side of the range.
        EXPECT_LE(points.size(), 2u * range.pixels + 2);
        std::set<std::size_t> kept;
        for (std::size_t i = 0; i < points.size(); ++i) {
            kept.insert(points[i].row);
            if (i) {
                // Points come out in strictly rising row order, with no row repeated.
                EXPECT_LT(points[i - 1].row, points[i].row);
            }
        }
        // Brute force: the extremes of each pixel column.
        const double span = static_cast<double>(range.to - range.from) + 1.0;
        std::map<unsigned, std::pair<std::size_t, std::size_t>> extremes;
        for (std::size_t r = 0; r < times.size(); ++r) {
            if (times[r] < range.from || times[r] > range.to || std::isnan(values[r])) continue;
            const auto b = static_cast<unsigned>(static_cast<double>(times[r] - range.from) * range.pixels / span);
            // The first row in a column seeds both its min and max; later rows replace them only
            // when strictly smaller or larger.
            auto [it, fresh] = extremes.try_emplace(b, r, r);
            if (values[r] < values[it->second.first]) it->second.first = r;
            if (values[r] > values[it->second.second]) it->second.second = r;
        }
        for (const auto& [bucket, e] : extremes) {
            EXPECT_TRUE(kept.count(e.first)) << "min of column " << bucket;
            EXPECT_TRUE(kept.count(e.second)) << "max of column " << bucket;
        }
    }
}

// A clock set back: the rows after the reversal are a run of their own and none is lost; the
// first point of the new run says so, and within each run the rows stay in order.
TEST(Decimation, KeepsTheRowsOfEveryRunWhenTimeGoesBack) {
    CChunkedColumn<std::uint32_t> times;
    CChunkedColumn<double> values;
    // The first loop gives 10 rows (01:00 to 03:15), the second 13 (01:00 to 04:00), so reversal
    // is row 10. The values add 0.5 in the second run so the two runs differ.
    const std::uint32_t kHour = 3600, t0 = 1774746000;  // 29.03.2026 01:00
    // Quarter-hours up to 03:15, then the clock back to 01:00 and on to 04:00.
    for (std::uint32_t t = t0; t <= t0 + 2 * kHour + 900; t += 900) times.push_back(t), values.push_back(t / 900.0);
    const std::size_t reversal = times.size();
    for (std::uint32_t t = t0; t <= t0 + 3 * kHour; t += 900) times.push_back(t), values.push_back(t / 900.0 + 0.5);
    CExtremesIndex index;
    index.Build(values);
    for (const CExtremesIndex* blocks : std::vector<const CExtremesIndex*>{nullptr, &index}) {
        // 1000 pixels over 3 hours make columns of 10.8 seconds, narrower than the 900-second
        // step, so every one of the 23 rows must be kept.
        const auto points = CDecimator::Decimate(times, values, t0, t0 + 3 * kHour, 1000, blocks);
        std::set<std::size_t> kept;
        for (const SeriesPoint& p : points) kept.insert(p.row);
        EXPECT_EQ(kept.size(), times.size()) << "every row, wide enough for each";
        for (std::size_t i = 1; i < points.size(); ++i) {
            // Only the first row after the clock went back opens a new run; row order is checked
            // only within a run.
            EXPECT_EQ(points[i].newRun, points[i].row == reversal) << i;
            if (!points[i].newRun) {
                EXPECT_LT(points[i - 1].row, points[i].row);
            }
        }
        EXPECT_FALSE(points.front().newRun);
    }
}

// An archive that samples in bursts (the demo's second: every hour three records ten minutes
// apart) has the period of its bursts, says so, and its steps between bursts are no gaps; a burst
// that is missing is one.
TEST(ViewSummary, ABurstArchiveHasThePeriodOfItsBursts) {
    std::vector<std::string> rows;
    unsigned id = 0;
    // Three records ten minutes apart each hour for hours 0 to 5. Hour 4 is skipped, but its ids
    // are still used up, so ids 12–14 are missing.
    for (unsigned hour = 0; hour < 6; ++hour) {
        if (hour == 4) {
            id += 3;
            continue;
        }
        for (unsigned k = 0; k < 3; ++k)
            rows.push_back(fmt::format("{:02};03.03.2026;{:02}:{}0:00;1;1", id++, hour, k));
    }
    TempDir dir;
    const auto csv = dir.Write("a.csv", Csv(";", 2, rows));
    CScriptedPrompter prompter;
    CArchiveData data;
    ASSERT_TRUE(LoadArchive(csv, data, prompter));
    const CArchiveSummary s(data);
    EXPECT_EQ(s.period, 3600u);
    EXPECT_EQ(s.burstRecords, 3u);
    EXPECT_EQ(s.burstStep, 600u);
    ASSERT_EQ(s.gaps.size(), 1u);
    // Only the missing burst is a gap; the 40-minute steps between bursts are not.
    EXPECT_EQ(GapText(s.gaps[0], s.period), "chybí ID 12–14 (3)");
    // The summary text shows the period and the burst as record count × step.
    EXPECT_NE(s.Text(data).find("perioda\t1:00:00\ndávka\t3 × 0:10:00\n"), std::string::npos) << s.Text(data);
}

// The viewer never writes: a file that cannot be opened is named with the reason, and nobody is
// asked about opening it "for writing".
TEST(ArchiveLoad, AFileThatCannotBeOpenedIsNamedWithItsReason) {
    TempDir dir;
    CScriptedPrompter prompter;
    CArchiveData data;
    // No file is created, so the load fails before any reading.
    EXPECT_FALSE(LoadArchive(dir / "missing.csv", data, prompter));
    ASSERT_EQ(prompter.MessageTexts().size(), 1u);
    // The message quotes the path and follows it with the system's text for ENOENT, nothing more.
    EXPECT_EQ(prompter.MessageTexts()[0], "'" + (dir / "missing.csv").string() + "': " + ErrnoText(ENOENT));
}

TEST(ViewCli, SummaryForScripts) {
    TempDir dir;
    // Ids 1 and 3 leave id 2 missing, which is the one gap in the expected text.
    const auto csv = dir.Write("a.csv", Csv(";", 2, {"1;01.03.2026;10:00:00;1,5;2", "3;01.03.2026;10:15:00;0,5;4"}));
    const auto r = test::RunCliCaptured({"view", csv.string(), "--summary"});
    EXPECT_EQ(r.rc, 0) << r.err;
    // The text is tab-separated lines of a label and its values. Two rows show the period as "-".
    // Each column line gives number, name, unit, min, max and last.
    EXPECT_EQ(r.out, "soubor\t" + csv.string() +
                         "\nřádky\t2\nod\t01.03.2026 10:00:00\tID 1\ndo\t01.03.2026 10:15:00\tID 3\nperioda\t-\n"
                         "mezery\t1\n\tID 1–3\t01.03.2026 10:00:00 – 01.03.2026 10:15:00\tchybí ID 2\nproblémy\t0\n"
                         "sloupce\t2\n"
                         "\tč.\tpopis\tjednotka\tmin\tmax\tposlední\n"
                         "\t1\tMěřič 1 (adr. 5, v.č. 1000)\tkWh\t0.5\t1.5\t0.5\n"
                         "\t2\tMěřič 2 (adr. 6, v.č. 1001)\tm3\t2\t4\t4\n");
    const auto bad = test::RunCliCaptured({"view", (dir / "none.csv").string(), "--summary"});
    // A file that cannot be opened returns 1, with the reason on stderr.
    EXPECT_EQ(bad.rc, 1);
    EXPECT_NE(bad.err.find("'" + (dir / "none.csv").string() + "': " + ErrnoText(ENOENT)), std::string::npos) << bad.err;
    // `view` without a file returns 2.
    EXPECT_EQ(test::RunCliCaptured({"view"}).rc, 2);
}

}  // namespace
}  // namespace quillon::view
