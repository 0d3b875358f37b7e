#include <gtest/gtest.h>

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

TEST(ChangeRecords, EventTexts) {
    struct Case {
        std::uint8_t event, b6, b7;
        std::uint32_t id;
        const char* text;
        const char* value;
    } cases[] = {
        {1, 0, 0, 1234, "Nove ID merice.", "00001234"},
        {2, 0, 0, 87654321, "!Zmena ID merice.", "87654321"},
        {3, 2, 0x1A, 0, "!Chybny stav merice (DataErr=2,AppErr=0x1A).", ""},
        {9, 0, 0, 0, "!Nedefinovana udalost.", ""},
    };
    for (const auto& c : cases) {
        std::uint8_t r[10] = {};
        r[5] = c.event;
        if (c.event == 3) {
            r[6] = c.b6;
            r[7] = c.b7;
        } else {
            PutU32(r + 6, c.id);
        }
        std::string event, value;
        ChangeRecordTexts(r, event, value);
        EXPECT_EQ(event, c.text);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ValueCells, TwoSlotColumnsAndCodeMapping) {
    ArchCsvState csv;
    csv.numColumns = 3;
    csv.columns = {{7, 8, "", 1.0}, {2, 2, "", 1.0}, {14, 6, "", 1.0}};
    csv.order = {0, 2, 3};
    // Record: time, id, 5 slots of (u32, status, status).
    std::vector<std::uint8_t> rec(6 + 6 * 5);
    auto slot = [&](int i, std::uint32_t v) { PutU32(rec.data() + 6 + 6 * i, v); };
    slot(0, 1);
    slot(1, 2);
    slot(2, 0xFFFFFFFF);
    slot(3, 7);
    slot(4, 1);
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
