#pragma once
// What one read-out run shares between its steps: the library addresses and blocks it read, the
// parsed CSV of the archive in hand, the ring information for the planned read, and the flags
// the run reports back.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "readout/ArchLibLayout.h"
#include "readout/ArchiveCsv.h"
#include "readout/ReadoutCfg.h"
#include "support/LocaleInfo.h"

namespace quillon {

class CKVDev;
class CPrompter;
class CRecordSink;

// A meter descriptor as the library keeps it (14 bytes).
struct _archMeterInfo {
    std::uint8_t flags = 0, address = 0, medium = 0, status = 0, baudCode = 0;
    std::uint32_t id = 0;
    std::uint8_t dataErr = 0;

    static _archMeterInfo Decode(const std::uint8_t* bytes);
};

// The change ring and the meters of the archive in hand.
struct MeterInfoState {
    std::uint32_t changeCount = 0, newestChangeOffset = 0, oldestChangeOffset = 0;
    bool readValues = true;  // value records (true) or change records
    std::vector<std::uint8_t> valueCounts;
    std::vector<_archMeterInfo> meters;

    void Reset() { *this = MeterInfoState{}; }
};

// One memory range of the read plan, relative to the data base.
struct RangeEntry {
    std::uint32_t address = 0;
    std::uint32_t length = 0;
    std::uint32_t kind = 0;  // 0 value records, 1 change records
    std::vector<std::uint8_t> data;
};

struct ReadoutJob {
    unsigned archiveIndex = 0;  // archive number − 1
    std::string csvPath;
};

struct _arch_rdout_struct {
    const ReadoutCfg* cfg = nullptr;  // cfg->archSel: the run is interactive
    const ReadoutJob* job = nullptr;
    std::vector<RangeEntry> ranges;

    bool Interactive() const { return cfg && cfg->archSel; }
};

struct ReadoutContext {
    CPrompter* prompter = nullptr;
    // The run's connection, followed where it goes: when the link is lost the run opens a new one
    // in its place, and every later step must use that.
    const std::unique_ptr<CKVDev>* connection = nullptr;
    CKVDev& Device() const { return **connection; }

    // CSV settings.
    std::string csvDelim = ";";
    std::string decimalSeparator = ".";

    // The library as the run found it.
    ArchLibAddrs addrs;
    _archLibRef libRef;
    std::uint16_t settingsLength = 0;
    std::uint8_t settingsArchives = 0;
    std::array<std::uint8_t, kMaxArchives> archiveTypes{};
    std::vector<unsigned> typeArchives;  // indexes of the archives of the selected type
    int archiveType = 1;
    bool changeMode = false;

    // The archive in hand.
    ArchCsvState csv;
    ValueRingInfo valueRing;
    MeterInfoState meterInfo;

    // Reported back to the run.
    bool newRecordsSaved = false;
    std::uint32_t appendedRecords = 0;
    // Records the PLC overwrote before they were read (counted from the record IDs), and records
    // left out because their time runs back (the PLC's clock was set back).
    std::uint32_t lostRecords = 0, skippedRecords = 0;
    // Set by the check: the oldest record in the PLC is newer than the file's last row, and the
    // ring has wrapped, so records between the two may have been overwritten.
    bool mayHaveLost = false;
    std::atomic<int>* stopRequest = nullptr;
    // Gets each record once it is stored (none: nobody else wants them).
    CRecordSink* recordSink = nullptr;
    // The pause after the meter information of a flash archive when not interactive.
    unsigned flashSettleMs = 1000;
};

// Reads `length` bytes of archive data at `relAddr` (relative to the data base). In the archive
// flash space the read is widened to whole 256-byte pages. Empty title: no progress window.
// False on a device failure (the connection's lastErrorText says why).
bool ReadArchiveData(ReadoutContext& ctx, std::uint32_t relAddr, std::uint32_t length, const std::string& title,
                     std::vector<std::uint8_t>& out);
// One 32-bit timestamp of archive data.
bool ReadArchiveTimestamp(ReadoutContext& ctx, std::uint32_t relAddr, std::uint32_t& time);

}  // namespace quillon
