#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "readout/ArchiveCheck.h"
#include "readout/ArchiveReadout.h"

using namespace quillon;

namespace {

// Records 0 (newest) .. v-1 (oldest) one minute apart; `unwritten` oldest slots never written.
NewRecordSearch Search(std::uint32_t v, std::uint32_t lastTime, std::uint32_t unwritten = 0) {
    const std::uint32_t newest = 1'000'000;
    return SearchNewRecords(v, lastTime, [&](std::uint32_t k, std::uint32_t& t) {
        t = k >= v - unwritten ? 0xFFFFFFFFu : newest - 60 * k;
        return true;
    });
}

}  // namespace

TEST(NewRecordSearch, FindsExactlyTheNewRecordsForEveryBoundary) {
    // Every ring length and every number of new records, with lastTime on a record and between two.
    for (std::uint32_t v = 2; v <= 150; ++v) {
        for (std::uint32_t newCount = 1; newCount < v; ++newCount) {
            for (std::uint32_t offset : {0u, 30u}) {
                NewRecordSearch r = Search(v, 1'000'000 - 60 * newCount + offset);
                ASSERT_EQ(r.outcome, NewRecordSearch::Found) << v << " " << newCount << " " << offset;
                ASSERT_EQ(r.newestNew + 1, newCount) << v << " " << newCount << " " << offset;
            }
        }
    }
}

TEST(NewRecordSearch, FindsTheNewRecordsByBisection) {
    const std::uint32_t newest = 1'000'000;
    for (std::uint32_t newCount : {1u, 2u, 3u, 39u, 40u, 41u, 63u, 98u, 99u}) {
        NewRecordSearch r = Search(100, newest - 60 * newCount);
        ASSERT_EQ(r.outcome, NewRecordSearch::Found) << newCount;
        EXPECT_EQ(r.newestNew + 1, newCount) << newCount;
        EXPECT_LE(r.probes, 2u + 8u) << "about log2(100) probes beyond the newest and the oldest";
    }
    // A lastTime between two records.
    NewRecordSearch between = Search(100, newest - 60 * 40 + 30);
    ASSERT_EQ(between.outcome, NewRecordSearch::Found);
    EXPECT_EQ(between.newestNew, 39u);
}

TEST(NewRecordSearch, NoneAllAndUnwrittenSlots) {
    EXPECT_EQ(Search(100, 1'000'000).outcome, NewRecordSearch::None);
    EXPECT_EQ(Search(100, 2'000'000).outcome, NewRecordSearch::None);
    EXPECT_EQ(Search(100, 0).outcome, NewRecordSearch::All);
    EXPECT_EQ(Search(1, 0).outcome, NewRecordSearch::All);
    // The oldest slot was never written: the next one is probed instead.
    std::vector<std::uint32_t> probed;
    SearchNewRecords(10, 0, [&](std::uint32_t k, std::uint32_t& t) {
        probed.push_back(k);
        t = k == 9 ? 0xFFFFFFFFu : 1000 - k;
        return true;
    });
    EXPECT_EQ(probed, (std::vector<std::uint32_t>{0, 9, 8}));
    EXPECT_EQ(Search(2, 0, 1).outcome, NewRecordSearch::Found);
    // More slots never written are searched past: they are not newer than the file.
    for (std::uint32_t unwritten : {2u, 3u, 9u}) {
        NewRecordSearch r = Search(10, 0, unwritten);
        EXPECT_EQ(r.outcome, NewRecordSearch::Found) << unwritten;
        EXPECT_EQ(r.newestNew, 9 - unwritten) << unwritten;
    }
    EXPECT_EQ(Search(10, 1'000'000 - 60 * 3, 4).newestNew, 2u) << "the boundary among the written records";
    // A failed read ends the search with its own outcome (the connection's error is shown).
    EXPECT_EQ(SearchNewRecords(10, 5, [](std::uint32_t, std::uint32_t&) { return false; }).outcome,
              NewRecordSearch::ReadFailed);
}

// Change records as the library writes them: time, meter address, event, then the meter ID or the
// two error bytes.
TEST(ChangeRecords, EventTexts) {
    struct Case {
        std::array<std::uint8_t, 10> record;
        const char* text;
        const char* value;
    } cases[] = {
        {{0x80, 0x43, 0x6D, 0x38, 0x05, 1, 0xD2, 0x04, 0x00, 0x00}, "Nove ID merice.", "00001234"},
        {{0x80, 0x43, 0x6D, 0x38, 0x05, 2, 0xB1, 0x7F, 0x39, 0x05}, "!Zmena ID merice.", "87654321"},
        {{0x80, 0x43, 0x6D, 0x38, 0x05, 3, 0x02, 0x1A, 0xEE, 0xEE}, "!Chybny stav merice (DataErr=2,AppErr=0x1A).", ""},
        {{0x80, 0x43, 0x6D, 0x38, 0x05, 9, 0xEE, 0xEE, 0xEE, 0xEE}, "!Nedefinovana udalost.", ""},
    };
    for (const auto& c : cases) {
        std::string event, value;
        ChangeRecordTexts(c.record.data(), event, value);
        EXPECT_EQ(event, c.text);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ValueCells, TwoSlotColumnsAndCodeMapping) {
    ArchCsvState csv;
    csv.numColumns = 3;
    csv.columns = {{7, 8, "", 1.0}, {2, 2, "", 1.0}, {14, 6, "", 1.0}};
    csv.order = {0, 2, 3};
    // A record as the library writes it: time, ID, then 5 slots of (u32, status, status).
    const std::vector<std::uint8_t> rec = {
        0x80, 0x43, 0x6D, 0x38, 0x34, 0x12,  // 01.01.2000 00:00:00, ID 0x1234
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00,  // low half of a 64-bit value
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00,  // its high half
        0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,  // -1 as a signed 32-bit value
        0x07, 0x00, 0x00, 0x00, 0x00, 0x00,  // low half of a 48-bit value
        0x01, 0x00, 0xEE, 0xEE, 0x00, 0x00,  // its high 16 bits (the rest is not the value's)
    };
    EXPECT_EQ(ValueCellText(csv, 0, rec.data(), 5, "."), "8589934593");
    EXPECT_EQ(ValueCellText(csv, 1, rec.data(), 5, "."), "-1") << "code 2 is presented as code 4";
    EXPECT_EQ(ValueCellText(csv, 2, rec.data(), 5, "."), "4294967303");
    EXPECT_EQ(ValueCellText(csv, 2, rec.data(), 4, "."), "??") << "the second slot lies beyond the record";
}

// The upload keeps the settings file's name in the PLC in Windows-1250: the overview shows it as
// the user named it.
TEST(MeterOverview, TheSettingsFileNameComesBackFromWindows1250) {
    ReadoutContext ctx;
    const char name[] = "m\xEC\xF8" "en\xED.arcm";  // "měření.arcm" in Windows-1250
    std::copy(std::begin(name), std::end(name), ctx.libRef.cfgFileName);
    _archHeader header;
    const std::string text = MeterOverviewText(ctx, header, 1);
    EXPECT_EQ(text.rfind("Nahrán soubor nastavení:\r\n'měření.arcm'\r\n", 0), 0u) << text;
}

// The overview the user sees before an interactive read-out, for each state of the header and the
// reference block.
TEST(MeterOverview, TextForEachState) {
    setenv("TZ", "UTC", 1);  // the settings file's time is shown as local time
    tzset();
    const std::string meters =
        "\r\nMěřič 1:\r\nAdr    1 | ID  12345678 | Bd  2400\r\nStatus  0x00 | Medium  'Heat'\r\n"
        "ArchValues  1-2 (2) | DataErr  0\r\n"
        "\r\nMěřič 2:\r\nAdr  250 | ID  00000042 | Bd  300\r\nStatus  0x02 | Medium  'Heat (outlet)'\r\n"
        "ArchValues  3-5 (3) | DataErr  7\r\n";
    const std::string named = "Nahrán soubor nastavení:\r\n'Teplo.arcm'\r\nčas souboru: 14.11.2023 22:13:20\r\n\r\n";
    const std::string works = "Brána M-Bus v programu automatu pracuje.\r\n";
    const std::string values = "\r\nPřehled k archivu 3\r\n--------------------\r\nDostupných záznamů hodnot: 12 (záznamy "
                               "s ID 65530 až 5)\r\n";
    struct Case {
        const char* name;
        const char* fileName;
        std::uint8_t flags;
        bool changeMode;
        std::uint32_t count;
        std::string text;
    } cases[] = {
        {"values", "Teplo.arcm", 1, false, 12, named + works + values + meters},
        {"no file name", "", 1, false, 12, "Nahrán soubor nastavení:\r\nNeznámý soubor.\r\n\r\n" + works + values + meters},
        {"not .arcm", "Teplo.xml", 1, false, 12,
         "Nahrán soubor nastavení:\r\n'Teplo.xml' !\r\nčas souboru: 14.11.2023 22:13:20\r\n\r\n" + works + values + meters},
        {"only the extension", ".ARCM", 1, false, 12,
         "Nahrán soubor nastavení:\r\n'.ARCM' !\r\nčas souboru: 14.11.2023 22:13:20\r\n\r\n" + works + values + meters},
        {"gateway down", "Teplo.arcm", 0, false, 12,
         named + "Brána M-Bus v programu automatu je nedostupná!\r\n" + values + meters},
        {"no records", "Teplo.arcm", 1, false, 0,
         named + works + "\r\nPřehled k archivu 3\r\n--------------------\r\nDostupných záznamů hodnot: 0\r\n" + meters},
        {"changes", "Teplo.arcm", 1, true, 12,
         named + works + "\r\nDostupných záznamů změn měřičů: 9\r\n\r\n" + values + meters},
    };
    for (const Case& c : cases) {
        ReadoutContext ctx;
        std::snprintf(ctx.libRef.cfgFileName, sizeof ctx.libRef.cfgFileName, "%s", c.fileName);
        ctx.libRef.cfgFileTime = 1700000000;
        ctx.changeMode = c.changeMode;
        ctx.meterInfo.changeCount = 9;
        ctx.valueRing.count = c.count;
        ctx.valueRing.oldestId = 65530;
        ctx.valueRing.newestId = 5;
        ctx.meterInfo.valueCounts = {2, 3};
        _archMeterInfo heat, other;
        heat.address = 1, heat.id = 12345678, heat.medium = 4, heat.baudCode = 3;
        other.flags = 0x20, other.address = 250, other.id = 42, other.medium = 4, other.status = 2, other.dataErr = 7;
        ctx.meterInfo.meters = {heat, other};
        _archHeader header;
        header.flags = c.flags;
        EXPECT_EQ(MeterOverviewText(ctx, header, 3), c.text) << c.name;
    }
}
