// The archive library at run time: records by schedule, ring bookkeeping and wrap, the pause bit,
// meter change records, and the state file. Both device families.
#include <gtest/gtest.h>

#include <filesystem>

#include "LibraryFixture.h"
#include "PlcWire.h"
#include "sim/MbusGateway.h"

using namespace simtest;

namespace {

// The flag ORed into rptPar above a period whose low bits count seconds, so kSeconds | 600 makes a
// record fall due every 600 s from Time0.
constexpr std::uint32_t kSeconds = 1u << 30;

// Builds one ArchiveSetup from its schedule words, ring size and item order numbers; `items` is
// moved into the setup.
plcsim::ArchiveSetup MakeArchive(std::uint32_t time0, std::uint32_t rptPar, std::uint32_t rptSampPar, std::uint32_t numRecs,
                         std::vector<std::uint8_t> items) {
    plcsim::ArchiveSetup s;
    s.time0 = time0, s.rptPar = rptPar, s.rptSampPar = rptSampPar, s.numRecs = numRecs;
    s.orderNumbers = std::move(items);
    return s;
}

// Each TEST_P below runs once per device family; GetParam().a is true for family 'A', and several
// checks branch on it.
class ArchiveRecordingTest : public LibraryFixture {
protected:
    // Every record from the newest back must carry its scheduled time, a descending ID and the
    // gateway's values at that time.
    void ExpectRecords(unsigned archive, const std::vector<std::uint32_t>& timesNewestFirst,
                       const std::vector<std::uint8_t>& items) {
        const Header h = H(archive);
        // The count is asserted first so the loop never indexes timesNewestFirst past its end.
        ASSERT_EQ(h.Count(), timesNewestFirst.size());
        for (std::uint32_t k = 0; k < h.Count(); ++k) {
            SCOPED_TRACE("archive " + std::to_string(archive) + " record " + std::to_string(k));
            const Record r = Rec(archive, k);
            EXPECT_EQ(r.time, timesNewestFirst[k]);
            // The ID is cast to 16 bits so it wraps: with a newest ID of 4, k = 5 expects 65535.
            EXPECT_EQ(r.id, std::uint16_t(h.NewestId() - k));
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Values and status are recomputed from the record's own time, so a record stamped
                // with the wrong time fails here as well as on the time check.
                EXPECT_EQ(r.values[i], plcsim::MeterItemValue(items[i], r.time)) << "slot " << i;
                EXPECT_EQ(r.status[i], plcsim::MeterItemStatus(items[i], r.time)) << "slot " << i;
            }
        }
    }
};

TEST_P(ArchiveRecordingTest, AFreshPlcHasNeverBeenConfigured) {
    const auto ref = Ref();
    EXPECT_EQ(U32At(ref, 1), 0u) << "signature";
    EXPECT_EQ(ref[15], 0) << "numArchives";
    EXPECT_EQ(ref[16], 0) << "libState";
    // libLevel must be at least 2; ArchiveUploadTest's Upload asserts the same bound before it
    // writes anything.
    EXPECT_GE(ref[17], 2) << "libLevel";
    EXPECT_EQ(RefProblems(), "");
    // The two families expose their memory figures in different places: family 'A' through the
    // word at offset 5, the ordinary one through the memory-size word.
    if (GetParam().a) {
        EXPECT_EQ(U32At(ref, 5), 2048u);
    } else {
        EXPECT_EQ(Addr().memLimit, 0x15250u) << "the memory-size word";
    }
}

// Archive 0 starts at kStart + 300, records every 600 s and holds 5 records; archive 1 starts at
// kStart, records hourly with a burst of 2 samples 600 s apart, and holds 50.
TEST_P(ArchiveRecordingTest, RecordsFollowTheScheduleAndTheRingWraps) {
    const std::vector<std::uint8_t> heat{0, 1, 2, 3, 4}, rest{5, 6, 7, 8, 9};
    plcsim::ArchiveSettings s;
    s.archives = {MakeArchive(kStart + 300, kSeconds | 600, 0, 5, heat),
                  MakeArchive(kStart, kSeconds | 3600, 2u << 27 | 600, 50, rest)};
    // Every successful ConfigureArchives call in these tests returns 2.
    ASSERT_EQ(sim->ConfigureArchives(s), 2);
    sim->AdvanceClock(2 * 3600 + 1000);  // to 10:16:40
    EXPECT_EQ(sim->Clock(), kStart + 8200);
    EXPECT_EQ(RefProblems(), "");
    EXPECT_EQ(Ref()[15], 2);

    for (unsigned i = 0; i < 2; ++i) {
        const Header h = H(i);
        EXPECT_EQ(h.Problems(), "") << i;
        EXPECT_EQ(h.type, 1u);
        EXPECT_EQ(h.flags & 1, 1u) << "the gateway works";
    }
    // 08:05 .. 10:15 every 10 minutes: 14 records, the ring of 5 has wrapped.
    const Header heatHeader = H(0);
    EXPECT_EQ(heatHeader.wrapped, 1u);
    EXPECT_EQ(heatHeader.recCounter, 14u);
    EXPECT_EQ(heatHeader.numMeters, 1u) << "the first archive's configuration has one meter";
    EXPECT_EQ(heatHeader.Q(), 100u);
    std::vector<std::uint32_t> times;
    // Records fell at kStart + 300 + 600k for k = 0..13 (k = 14 would be 8700 > 8200); a ring of 5
    // keeps k = 9..13. The front inserts leave the list oldest first, and the reverse makes it
    // newest first, as ExpectRecords wants.
    for (int k = 13; k >= 9; --k) times.insert(times.begin(), kStart + 300 + 600 * std::uint32_t(k));
    std::reverse(times.begin(), times.end());
    ExpectRecords(0, times, heat);

    // 08:00, 08:10, 08:20, 09:00, 09:10, 09:20, 10:00, 10:10: not wrapped.
    const Header restHeader = H(1);
    EXPECT_EQ(restHeader.wrapped, 0u);
    EXPECT_EQ(restHeader.chgBegin, restHeader.end) << "only the first archive has a change ring";
    // Archive 1's ring starts at the byte where archive 0's ring ends.
    EXPECT_EQ(restHeader.begin, heatHeader.end) << "rings follow each other";
    times.clear();
    // Hours 2..0 and burst offsets 1200, 600, 0, newest first; only 7200 + 1200 = 8400 exceeds
    // 8200, so 8 records remain.
    for (std::uint32_t hour : {2u, 1u, 0u})
        for (std::uint32_t burst : {2u, 1u, 0u})
            if (hour * 3600 + burst * 600 <= 8200) times.push_back(kStart + hour * 3600 + burst * 600);
    ExpectRecords(1, times, rest);
    EXPECT_EQ(Rec(1, times.size() - 1).time, kStart) << "oldest";

    EXPECT_EQ(Meters(0), (std::vector<Meter>{{1, 4, 0, 12345678}}));
    if (!GetParam().a) {  // family 'A' keeps one descriptor list, the first archive's
        EXPECT_EQ(Meters(1), (std::vector<Meter>{{2, 7, 0, 23456789}, {3, 2, 0, 34567890}}));
    }
}

// A 60 s period and a ring of 3: records at kStart + 60k for k = 0..65540 are 65541 records, so
// the 16-bit counter and ID show 65541 - 65536 = 5 records and a newest ID of 4, and the ring
// keeps IDs 4, 3 and 2.
TEST_P(ArchiveRecordingTest, RecordIdsCountModulo65536) {
    plcsim::ArchiveSettings s;
    s.archives = {MakeArchive(kStart, kSeconds | 60, 0, 3, {8})};
    ASSERT_EQ(sim->ConfigureArchives(s), 2);
    sim->AdvanceClock(65540 * 60);  // 65541 records
    const Header h = H(0);
    EXPECT_EQ(h.Problems(), "");
    EXPECT_EQ(h.recCounter, 5u);
    EXPECT_EQ(h.NewestId(), 4u);
    EXPECT_EQ(h.OldestId(), 2u);
    ExpectRecords(0, {kStart + 65540 * 60, kStart + 65539 * 60, kStart + 65538 * 60}, {8});
}

TEST_P(ArchiveRecordingTest, SettingTheClockSkipsWhatFellDueInBetween) {
    plcsim::ArchiveSettings s;
    s.archives = {MakeArchive(kStart, kSeconds | 600, 0, 100, {9})};
    ASSERT_EQ(sim->ConfigureArchives(s), 2);
    // The records due at 600 to 2400 fall inside the jump and are not written; 3000 lies on the
    // 600 s grid and is due, so exactly two records exist.
    sim->SetClock(kStart + 3000);
    EXPECT_EQ(sim->Clock(), kStart + 3000);
    ExpectRecords(0, {kStart + 3000, kStart}, {9});
    // 3100 is off the grid, so this jump writes nothing; the 500 s advance then reaches 3600,
    // which is due.
    sim->SetClock(kStart + 3100);
    sim->AdvanceClock(500);
    ExpectRecords(0, {kStart + 3600, kStart + 3000, kStart}, {9});
}

// By kStart + 1200 there are records at 0, 600 and 1200. The pause is bit 0 of the byte at
// tableAddr + 55, set over the wire like a client would.
TEST_P(ArchiveRecordingTest, PausedRecordsAppearWithTheirTimesWhenThePauseEnds) {
    plcsim::ArchiveSettings s;
    s.archives = {MakeArchive(kStart, kSeconds | 600, 0, 100, {2, 5})};
    ASSERT_EQ(sim->ConfigureArchives(s), 2);
    sim->AdvanceClock(1200);
    PlcWire wire(sim->Port());
    const std::uint32_t control = Addr().tableAddr + 55;
    wire.WriteBit(control, 0, true);
    // Snapshot of six records' worth of ring bytes, covering the three kept and the three that
    // fall due while paused.
    const auto ringBefore = sim->Read(Addr().dataBase + H(0).begin, 6 * H(0).S());
    // The clock reaches kStart + 3100, past the due times 1800, 2400 and 3000.
    sim->AdvanceClock(1900);
    EXPECT_EQ(H(0).recCounter, 3u) << "nothing is written while paused";
    EXPECT_EQ(sim->Read(Addr().dataBase + H(0).begin, 6 * H(0).S()), ringBefore);

    // Clearing the bit writes the three held records at once, each with its scheduled time rather
    // than the current one.
    wire.WriteBit(control, 0, false);
    EXPECT_EQ(H(0).recCounter, 6u);
    EXPECT_EQ(H(0).Problems(), "");
    ExpectRecords(0, {kStart + 3000, kStart + 2400, kStart + 1800, kStart + 1200, kStart + 600, kStart}, {2, 5});
}

TEST_P(ArchiveRecordingTest, MeterChangesBecomeChangeRecords) {
    plcsim::ArchiveSettings s;
    // Items 0, 1 and 5 of archive 0 span two meters.
    s.archives = {MakeArchive(kStart, kSeconds | 3600, 0, 10, {0, 1, 5}), MakeArchive(kStart, kSeconds | 3600, 0, 10, {9})};
    ASSERT_EQ(sim->ConfigureArchives(s), 2);
    Header h = H(0);
    EXPECT_EQ(h.numMeters, 2u);
    ASSERT_EQ(h.ChangeCount(), 3u) << "a new meter ID for each meter with values";
    const std::vector<std::pair<unsigned, std::uint32_t>> fresh{{1, 12345678}, {2, 23456789}, {3, 34567890}};
    for (std::uint32_t k = 0; k < 3; ++k) {
        // Chg(0) is the newest change record, so 2 - k walks from the oldest to the newest, in the
        // order of `fresh`.
        const Change c = Chg(2 - k);
        EXPECT_EQ(c.time, kStart);
        EXPECT_EQ(c.event, 1u);
        EXPECT_EQ(std::make_pair(c.address, c.id), fresh[k]);
    }

    sim->AdvanceClock(100);
    sim->SetMeterId(1, 87654321);
    sim->AdvanceClock(100);
    sim->SetMeterError(0, true, 0x1A);
    sim->SetMeterError(0, true, 0x1A);  // still the same error: no new record
    // Three records from configuration, one for the ID change, and one for the first error; the
    // repeated error adds none.
    EXPECT_EQ(H(0).ChangeCount(), 5u);
    Change c = Chg(1);
    EXPECT_EQ(c.time, kStart + 100);
    EXPECT_EQ(c.address, 2u);
    EXPECT_EQ(c.event, 2u);
    EXPECT_EQ(c.id, 87654321u);
    c = Chg(0);
    EXPECT_EQ(c.time, kStart + 200);
    EXPECT_EQ(c.address, 1u);
    EXPECT_EQ(c.event, 3u);
    EXPECT_EQ(c.id, 1u | 0x1Au << 8) << "data error counter 1, application error 0x1A";
    EXPECT_EQ(RefProblems(), "") << "the settings area grew with the descriptors";
    EXPECT_EQ(Meters(0), (std::vector<Meter>{{1, 4, 1, 12345678}, {2, 7, 0, 87654321}}));

    // The ring holds 20 records; 20 more changes fill it and it goes round.
    sim->SetMeterError(0, false);
    // Twenty ID changes fill the 20-record change ring and push out all five earlier records, so
    // the newest is 1019 and the oldest 1000.
    for (std::uint32_t i = 0; i < 20; ++i) sim->SetMeterId(2, 1000 + i);
    h = H(0);
    // Bit 0x10 of flags is set once the change ring has gone round.
    EXPECT_EQ(h.flags & 0x10, 0x10u);
    EXPECT_EQ(h.ChangeCount(), 20u);
    EXPECT_EQ(h.Problems(), "");
    EXPECT_EQ(Chg(0).id, 1019u);
    EXPECT_EQ(Chg(19).id, 1000u);
}

TEST_P(ArchiveRecordingTest, TheStateFileKeepsTheLibraryRunning) {
    const auto path = std::filesystem::temp_directory_path() / ("plcsim-archive-" + std::string(GetParam().name) +
                                                                std::to_string(::getpid()) + ".state");
    std::filesystem::remove(path);
    Boot(path.string());
    plcsim::ArchiveSettings s;
    s.archives = {MakeArchive(kStart, kSeconds | 600, 0, 100, {3})};
    ASSERT_EQ(sim->ConfigureArchives(s, "meters.arcm", 1234), 2);
    // Records at 0, 600, 1200 and 1800 make 4.
    sim->AdvanceClock(1800);  // 4 records

    // Restarting at kStart + 2900 skips 2400, which fell due while the PLC was off; 3000 falls due
    // 100 s later, so the second-newest record stays at 1800.
    Boot(path.string(), kStart + 2900);  // the PLC was off when 08:40 fell due
    EXPECT_EQ(RefProblems(), "");
    // The file name given to ConfigureArchives sits at offset 18 of the reference area, the same
    // place the upload test writes it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Ref().data() + 18)), "meters.arcm");
    EXPECT_EQ(H(0).recCounter, 4u);
    sim->AdvanceClock(100);
    EXPECT_EQ(H(0).recCounter, 5u);
    EXPECT_EQ(Rec(0, 0).time, kStart + 3000);
    EXPECT_EQ(Rec(0, 1).time, kStart + 1800);
    sim->Stop();
    std::filesystem::remove(path);
}

// FamilyName turns each Family into the instance's name suffix.
INSTANTIATE_TEST_SUITE_P(Families, ArchiveRecordingTest, ::testing::Values(Family{"ordinary", false}, Family{"A", true}),
                         FamilyName);

}  // namespace
