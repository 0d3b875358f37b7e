/*
 * Checks the archive configuration helpers against figures worked out by hand. AddArchiveBlock
 * builds up the blocks, the length and the memory need of a _VRX_Arch, and its SettingsImage is
 * compared byte by byte. Further tests cover the settings-file info text and unit markers, the
 * coding of archive times into RptPar and RptSampPar, and the memory estimate shown for a record
 * count. The local Fixture builds meters and data descriptors on demand, so the value-selection
 * table and the CSV header share one setup; the CSV header must read back through the archive CSV
 * reader with any delimiter.
 */
#include <gtest/gtest.h>

#include "config/ArchiveAssembly.h"
#include "config/ArchiveCsvCreate.h"
#include "config/ArchiveSettingsFile.h"
#include "config/ArchiveTimes.h"
#include "config/RecordCount.h"
#include "config/ValueSelection.h"
#include "readout/ArchiveCsv.h"
#include "readout/PlcTime.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"

using namespace quillon;

// First block: 3 order numbers and 2 meter counts give 22 + 2 + 3 = 27 bytes; the second gives 22
// + 1 + 2 = 25. With the 4-byte meter-count block, L = 4 + 27 + 25 = 56. The memory need is
// records × (6 + 6 per value) for each archive, 100 × 24 + 50 × 18 = 3300, plus 200.
TEST(ArchiveAssembly, BlockListImageAndMemoryNeed) {
    _VRX_Arch arch;
    AddArchiveBlock(arch, 1, 2, 3, 100, {0, 1, 2}, {2, 1}, 2);
    AddArchiveBlock(arch, 1, 2, 3, 50, {0, 1}, {2}, 1);
    EXPECT_EQ(arch.blockCount, 2u);
    EXPECT_EQ(arch.length, 56u);
    EXPECT_EQ(arch.memoryNeed, 3500u);
    auto image = arch.SettingsImage();
    ASSERT_EQ(image.size(), 256u);
    // L takes bytes 0 and 1, low byte first, and byte 2 holds the archive count, so the head is
    // three bytes.
    EXPECT_EQ(image[0], 56);
    EXPECT_EQ(image[2], 2);
    EXPECT_EQ(image[3], 4);     // the meter-count block first
    // 0x81 is the type byte of the meter-count block and 2 is its meter count; archive blocks
    // carry type 1, seen at byte 9.
    EXPECT_EQ(image[5], 0x81);
    EXPECT_EQ(image[6], 2);
    EXPECT_EQ(image[7], 27);    // 22 + 2 + 3
    EXPECT_EQ(image[9], 1);
}

// The whole settings image of two archives, byte by byte as worked out by hand: the head (L, the
// archive count), the meter-count block, then each archive block with its times, capacity, value
// and meter counts, the values per meter and the order numbers.
TEST(ArchiveAssembly, SettingsImageBytes) {
    _VRX_Arch arch;
    // Time0, RptPar and RptSampPar follow each block's 3-byte head, low byte first: 0x65E6B6A0
    // appears as A0 B6 E6 65.
    AddArchiveBlock(arch, 0x65E6B6A0, 0x40000E10, 0x18000258, 100, {0, 1, 2}, {2, 1}, 2);
    AddArchiveBlock(arch, 0x12345678, 0x80000001, 0, 50, {4, 5}, {2}, 1);
    const std::vector<std::uint8_t> expected = {
        0x38, 0x00, 0x02,                                      // L = 56, two archives
        0x04, 0x00, 0x81, 0x02,                                // meter-count block: 2 meters
        0x1B, 0x00, 0x01,                                      // block of 27 bytes, type 1
        0xA0, 0xB6, 0xE6, 0x65, 0x10, 0x0E, 0x00, 0x40, 0x58, 0x02, 0x00, 0x18,  // Time0, RptPar, RptSampPar
        0x64, 0x00, 0x00, 0x00, 0x00, 0x03, 0x02,              // NumRecs 100, reserved, n = 3, c = 2
        0x02, 0x01, 0x00, 0x01, 0x02,                          // values per meter, order numbers
        0x19, 0x00, 0x01,                                      // block of 25 bytes
        0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
        0x32, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01,
        0x02, 0x04, 0x05,
    };
    const auto image = arch.SettingsImage();
    ASSERT_EQ(image.size(), 256u);  // L + 3 = 59, padded to whole 256-byte units
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 59), expected);
    // 100 records × (6 + 6 × 3 values) = 2400, and 50 × (6 + 6 × 2) = 900, plus 200.
    EXPECT_EQ(arch.memoryNeed, 100u * 24 + 200 + 50 * 18);

    _VRX_Arch exact;  // L + 3 = 256 exactly: one unit, no padding
    // 226 order numbers with one meter count make a block of 22 + 1 + 226 = 249 bytes; with the
    // 4-byte meter-count block, L is 253.
    AddArchiveBlock(exact, 0, 0, 0, 1, std::vector<std::uint8_t>(226, 0), {226}, 1);
    EXPECT_EQ(exact.length, 253u);
    EXPECT_EQ(exact.SettingsImage().size(), 256u);
    // A one-value block adds 24 bytes, so L + 3 = 280 spills into a second 256-byte unit.
    AddArchiveBlock(exact, 0, 0, 0, 1, {0}, {1}, 1);
    EXPECT_EQ(exact.SettingsImage().size(), 512u);
}

TEST(ArchiveAssembly, MemoryNeedDoesNotWrap) {
    // 64 archives of 65535 records of 255 values need about 6.4 GB: far beyond any PLC, and the
    // sum must say so instead of wrapping to a small figure.
    _VRX_Arch arch;
    const std::vector<std::uint8_t> order(255, 0);
    // A record takes 6 + 6 × 255 = 1536 bytes, so 64 × 65535 × 1536 needs a 64-bit sum; only the
    // memory need is checked here.
    for (int i = 0; i < 64; ++i) AddArchiveBlock(arch, 1, 2, 3, 65535, order, {255}, 1);
    EXPECT_EQ(arch.memoryNeed, 64ull * 65535 * (6 + 6 * 255) + 100);
}

TEST(ArchiveSettingsFile, InfoTextAndUnitMarkers) {
    // The top two bits of RptPar pick the period unit (1 << 30 seconds, 2 << 30 months) and the
    // rest is the count; a zero RptSampPar writes no Backup entry.
    EXPECT_EQ(ArchiveInfoText(12, 3, MakePlcTime(2024, 3, 5, 6, 0, 0), (1u << 30) + 3600, 0),
              "NumValues=12;NumMeters=3;PeriodSeconds=3600;BeginTime=2024/03/05-06:00:00");
    // RptSampPar of 3 << 27 plus 600 reads as three repetitions of 600 s; a Time0 of zero prints
    // as the start of the Unix epoch.
    EXPECT_EQ(ArchiveInfoText(1, 1, 0, (2u << 30) + 1, (3u << 27) + 600),
              "NumValues=1;NumMeters=1;PeriodMonths=1;Backup=3*600sec;BeginTime=1970/01/01-00:00:00");
    struct Case {
        const char* text;
        const char* unit;
        double mul;
    } cases[] = {
        {"Energie @Unit(0.001)=kWh;rest", "kWh", 0.001},
        {"no marker", "", 1.0},
        {"@Unit(10)=m3", "m3", 10},
        {"@Unit(2)=;x", "", 2},          // the number counts even when the unit does not
        {"@Unit(2)=a;@Unit(5)=b", "b", 5},  // the last marker wins
        {"@Unit(x)=a", "", 1.0},
    };
    for (const auto& c : cases) {
        std::string unit;
        // Neither output is set before the call, so the expected empty unit and 1.0 show that
        // ReadUnitMarker assigns both even when it finds no marker.
        double mul;
        ReadUnitMarker(c.text, unit, mul);
        EXPECT_EQ(unit, c.unit) << c.text;
        EXPECT_DOUBLE_EQ(mul, c.mul) << c.text;
    }
}

TEST(ArchiveTimes, EncodingAndLimits) {
    struct Case {
        const char* name;
        ArchiveTimesRequest r;
        std::string error;
        std::uint32_t rptPar, rptSampPar;
    };
    // Days is passed as text so that non-numeric and out-of-range input reaches the encoder;
    // hours, minutes and seconds are numbers.
    auto interval = [](const char* days, unsigned h, unsigned m, unsigned s) {
        ArchiveTimesRequest r;
        r.days = days;
        r.intervalHours = h, r.intervalMinutes = m, r.intervalSeconds = s;
        return r;
    };
    ArchiveTimesRequest month;
    month.mode = ArchiveTimesRequest::Mode::Months;
    month.months = "1";
    ArchiveTimesRequest once;
    once.mode = ArchiveTimesRequest::Mode::Once;
    ArchiveTimesRequest weeks;
    weeks.mode = ArchiveTimesRequest::Mode::Weeks;
    weeks.weeks = "2";
    weeks.repeat = true;
    weeks.repetitionCount = "31";
    weeks.repetitionHours = 10;
    ArchiveTimesRequest weeks11 = weeks;
    weeks11.repetitionHours = 11;
    ArchiveTimesRequest weeks32 = weeks;
    weeks32.repetitionCount = "32";
    ArchiveTimesRequest monthBurst = month;
    monthBurst.repeat = true;
    monthBurst.repetitionCount = "1";
    monthBurst.repetitionDays = "27";
    monthBurst.repetitionHours = 23;
    monthBurst.repetitionMinutes = 59;
    monthBurst.repetitionSeconds = 1;  // 2419141 s
    // One minute codes as 1 << 30 plus 60, one month as 2 << 30 plus 1, and once as zero. Two
    // weeks with 31 × 36000 s + 59 = 1116059 stays under 1209600 s; with 11 hours, 31 × 39600 =
    // 1227600 goes over. The month burst, 2419141 + 59 = 2419200 s, is exactly 28 days and is
    // still refused.
    Case cases[] = {
        {"one minute", interval("0", 0, 1, 0), "", 1073741884, 0},
        {"59 s", interval("0", 0, 0, 59), "Interval archivace nemůže být menší nebo roven 59 sekund.", 0, 0},
        {"0 s", interval("0", 0, 0, 0), "Interval archivace je nastaven na 0 sekund.", 0, 0},
        {"3x days", interval("3x", 0, 0, 0), "Zadaný počet 'dnů' u intervalu archivace není hodnota z rozsahu 0 až 2190.", 0, 0},
        {"2191 days", interval("2191", 0, 0, 0), "Zadaný počet 'dnů' u intervalu archivace není hodnota z rozsahu 0 až 2190.", 0, 0},
        {"one month", month, "", 2147483649u, 0},
        {"once", once, "", 0, 0},
        {"two weeks, 31 x 10 h", weeks, "", (1u << 30) + 1209600, (31u << 27) + 36000},
        {"two weeks, 31 x 11 h", weeks11,
         "Interval všech zopakování archivace a zvětšený o 59 sekund je delší než hlavní interval archivace.", 0, 0},
        {"32 repetitions", weeks32, "Pocet zopakování archivace není hodnota z rozsahu 1 až 31.", 0, 0},
        {"month with a long burst", monthBurst,
         "Interval všech zopakování archivace a zvětšený o 59 sekund je delší než hlavní interval archivace.", 0, 0},
    };
    // Taken by non-const reference because EncodeArchiveTimes writes RptPar and RptSampPar back
    // into the request it is given.
    for (auto& c : cases) {
        std::string error;
        bool ok = EncodeArchiveTimes(c.r, error);
        EXPECT_EQ(ok, c.error.empty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        if (ok) {
            EXPECT_EQ(c.r.RptPar, c.rptPar) << c.name;
            EXPECT_EQ(c.r.RptSampPar, c.rptSampPar) << c.name;
        }
    }
    // The start fields become Time0 as seconds since the Unix epoch, counted in UTC.
    ArchiveTimesRequest start = interval("0", 1, 0, 0);
    start.year = 2024, start.month = 3, start.day = 5, start.hour = 6;
    std::string error;
    ASSERT_TRUE(EncodeArchiveTimes(start, error));
    EXPECT_EQ(start.Time0, 1709618400u);
}

TEST(RecordCount, Estimate) {
    // The percentage is the whole part of bytes × 100 / 257792, plus one: 66300 bytes is 25.7,
    // shown as 26%. Above 100% the text ends in !!!.
    EXPECT_EQ(RecordCountEstimate("1000", 0, 10, 3), "Archivy celkem zaplní:\r\n26% DATAMEM, 66300 bajtů");
    // The second argument is added to the record bytes: 200000 + 10000 × 12 = 320000, which is
    // 124.1, shown as 125%.
    EXPECT_EQ(RecordCountEstimate("10000", 200000, 1, 3), "Archivy celkem zaplní:\r\n125% DATAMEM, 320000 bajtů !!!");
    for (const char* bad : {"65536", "", "12a"})
        EXPECT_EQ(RecordCountEstimate(bad, 0, 1, 1), "-- zadej číslo od 1 d 65535 --") << bad;
    // The count is read in hexadecimal too: 16 records with no values take 16 × 6 = 96 bytes.
    EXPECT_EQ(RecordCountEstimate("0x10", 0, 0, 0), "Archivy celkem zaplní:\r\n1% DATAMEM, 96 bajtů");
    // 65535 × 256 × 6 × 100 exceeds 32 bits; its whole part 39047, plus one, gives 39048.
    EXPECT_EQ(MemoryPercent(65535ull * (255 + 1) * 6, kDataMem), 39048u) << "no 32-bit overflow";
    // The capacity the percentage is of, 257792 bytes, at its edge; and the largest usable count.
    EXPECT_EQ(RecordCountEstimate("0", 257791, 1, 1), "Archivy celkem zaplní:\r\n100% DATAMEM, 257791 bajtů");
    // Exactly the capacity gives 100 + 1 = 101%, so the warning marks already appear.
    EXPECT_EQ(RecordCountEstimate("0", 257792, 1, 1), "Archivy celkem zaplní:\r\n101% DATAMEM, 257792 bajtů !!!");
    // 65535 is the highest count accepted, since 65536 is refused above; its 786520 bytes are
    // about three times the capacity.
    EXPECT_EQ(RecordCountEstimate("65535", 0, 1, 1), "Archivy celkem zaplní:\r\n306% DATAMEM, 786520 bajtů !!!");
}

namespace {

// Creates meters on demand up to the requested index. Meter i gets descriptor (5 + i) << 8 and
// label M;<i + 1>, whose semicolon forces CSV quoting when the delimiter is ';'. Every data item
// gets unit kWh and multiplier 0.001.
struct Fixture {
    CMyPList<_mbus_meterDsc> meters;
    CMyPList<_mbus_dataDsc> datas;
    _mbus_dataDsc& Add(unsigned meter, std::int32_t channel, std::uint32_t descriptor, int inUse) {
        while (meters.size() <= meter) {
            meters.push_back(std::make_unique<_mbus_meterDsc>());
            meters.back()->descriptor[0] = static_cast<std::uint32_t>(5 + meters.size() - 1) << 8;
            meters.back()->label = "M;" + std::to_string(meters.size());
        }
        datas.push_back(std::make_unique<_mbus_dataDsc>());
        _mbus_dataDsc& d = *datas.back();
        // Each meter object is owned through a unique_ptr, so this pointer stays valid as meters
        // grows and for as long as the Fixture lives.
        d.meter = meters[meter].get();
        d.channel = channel;
        d.descriptor = descriptor;
        d.inUse = inUse;
        d.unitText = "kWh";
        d.unitMultiplier = 0.001;
        return d;
    }
};

}  // namespace

TEST(ValueSelection, TableText) {
    Fixture f;
    // Channels 0 to 6 take value numbers 0 to 6, the next in-use item becomes value 7, and the
    // unused channel-9 item gets no number and cannot be selected.
    for (int i = 0; i < 7; ++i) f.Add(0, i, 0x0C, 1);
    f.Add(0, 1, 0x05, 1);  // value 7: a continuation of channel 1? no: another channel run
    f.Add(0, 9, 0x04, 0);  // not in use: no number
    auto items = SelectableItems(f.datas);
    EXPECT_EQ(items[7].valueNumber, 7);
    EXPECT_FALSE(items[8].enabled);
    // Items keep pointers into datas, so switching inUse off here changes what MakeValueTable
    // reads; only value 7 stays in use.
    for (auto& it : items)
        if (it.valueNumber >= 0 && it.valueNumber < 7) it.data->inUse = 0;
    ValueTable t = MakeValueTable(items);
    // One value, on one of the one meter; the table's third row pairs meter address 5 with channel
    // 1.
    EXPECT_EQ(t.counts, "1, u 1 z 1 meričů) :");
    EXPECT_EQ(t.text, "(   7    )\r\n(  df_F  )\r\n{  5(1)  }");
    // With nothing in use, the counts drop to zero and each row becomes an empty bracket pair.
    for (auto& it : items) it.data->inUse = 0;
    t = MakeValueTable(items);
    EXPECT_EQ(t.counts, "0, u 0 z 1 meričů) :");
    EXPECT_EQ(t.text, "()\r\n()\r\n{}");
}

TEST(ArchiveCsvCreate, HeaderRowsWithTwoSlotValues) {
    Fixture f;
    f.Add(0, 0, 0x0E, 1);  // 48-bit energy: two slots
    f.Add(0, 0, 0x0E, 1);
    f.Add(0, 1, 0x04, 1);
    f.Add(1, 0, 0x05, 0);  // not in use: no column
    f.Add(1, 0, 0x02, 1);
    // The two 0x0E items on the same meter and channel form one column of length 6. ArchOrd
    // numbers in-use slots from 1, so that column takes 1 and 2 and the next takes 3; the unused
    // item is skipped, leaving 4 for the last. The final row adds one empty cell per column after
    // id, date and time.
    std::string header = ArchiveCsvHeader(f.datas, ";");
    EXPECT_EQ(header,
              ";Popis:;;\"M;1\";\"M;1\";\"M;2\"\n"
              ";Jednotky:;;kWh;kWh;kWh\n"
              ";Adresa:;;5;5;6\n"
              ";Seriove c.:;;;;\n"
              ";C. kanalu:;;0;1;0\n"
              ";Format:;;0xE|6|0.001;0x4|4|0.001;0x2|2|0.001\n"
              ";ArchOrd:;;1;3;4\n"
              "id;datum;cas;;;\n");
}

// Whatever delimiter the settings give, the header Quillon writes reads back: cells that hold the
// delimiter (labels, units, formats) are quoted, and the reader takes them without the quotes.
// Digits and the double quote cannot delimit a data row, so they are left out.
TEST(ArchiveCsvCreate, EveryDelimiterReadsBack) {
    Fixture f;
    f.Add(0, 0, 0x0E, 1);  // a two-slot value
    f.Add(0, 0, 0x0E, 1);
    f.Add(0, 1, 0x04, 1);
    f.Add(1, 0, 0x05, 1);
    f.datas[2]->unitText = "date-time";
    std::vector<std::string> delimiters = {"\t", "||", "; ", "\xC2\xA7", "\xC4\x8D"};  // §, č
    for (char c = 32; c < 127; ++c)
        if (c != '"' && (c < '0' || c > '9')) delimiters.push_back(std::string(1, c));
    // Beside every printable ASCII character that is left, the list tries a tab, multi-character
    // delimiters, a trailing space and two-byte UTF-8 signs.
    for (const std::string& raw : delimiters) {
        const std::string& d = raw;
        const std::string header = ArchiveCsvHeader(f.datas, d);
        // The data row uses the delimiter as CsvFileText gives it for the new file, which can
        // differ in bytes from d when NewCsvFileIsCp1250 holds; the header and the parser take d
        // itself.
        const std::string fd = CsvFileText(d, NewCsvFileIsCp1250(d));  // the delimiter in the file
        // Record id 7 at time 1700000000, then one value per column; lastTime must come back as
        // that same time.
        const std::string row = DataRowPrefix(7, 1700000000, fd) + fd + "1" + fd + "2" + fd + "3\n";
        test::TempDir dir;
        test::CScriptedPrompter prompter;
        ArchCsvState st;
        ASSERT_TRUE(ParseArchiveCsv(dir.Write("a.csv", header + row), st, 4, d, prompter))
            << "delimiter '" << d << "': " << (prompter.messages.empty() ? "" : prompter.messages[0].text);
        // The two-slot value reads back as a single column of code 0xE and length 6; the unit
        // date-time contains '-' and so must survive quoting when that is the delimiter.
        EXPECT_EQ(st.numColumns, 3u) << d;
        EXPECT_EQ(st.columns[0].code, 0xE) << d;
        EXPECT_EQ(st.columns[0].length, 6) << d;
        EXPECT_DOUBLE_EQ(st.columns[2].scale, 0.001) << d;
        EXPECT_EQ(st.order[1], 2) << d;
        EXPECT_EQ(st.order[2], 3) << d;
        EXPECT_EQ(st.columns[1].unit, "date-time") << d;
        EXPECT_NE(st.serialRowPos, 0u) << d;
        EXPECT_EQ(st.numRows, 1u) << d;
        EXPECT_EQ(st.lastTime, 1700000000u) << d;
    }
}
