/*
 * Checks one archive's header before a read-out and decides which byte ranges of PLC memory to
 * read. CheckArchive validates the header, derives both rings, and reads this archive's meter
 * block. It can show an overview in which the user picks values or meter changes, then compares
 * the PLC's records with the last row of the CSV file so that only newer records are read. It
 * returns 0 on a failure, a cancel or missing meters and 1 otherwise. The ranges stay empty unless
 * something is to be read, and ctx.valueRing is then rewritten to describe the bytes those ranges
 * bring in.
 */
#include "readout/ArchiveCheck.h"

#include <chrono>
#include <ctime>
#include <thread>

#include <fmt/format.h>

#include "device/KVDev.h"
#include "readout/MbusValue.h"
#include "support/AnsiCodePage.h"
#include "support/Prompter.h"
#include "support/Utf8Path.h"

namespace quillon {

namespace {

constexpr const char* kHeaderBad = "Data v hlavičce M-Bus archivu jsou chybná.";
constexpr const char* kMeterStatus = "čtení informací k meřičům...";
constexpr const char* kNothingNew = "V automatu není k dispozici žádný novější záznam oproti obsahu souboru.";
constexpr ProgressBarState kErrorBar{0, 1, 1, true};

// Compares the last five characters case-insensitively with ".arcm".
bool EndsWithArcm(const std::string& name) {
    if (name.size() < 5) return false;
    std::string tail = name.substr(name.size() - 5);
    for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".arcm";
}

// Reads the meter counts and descriptors of the archive's block; false on a device failure.
// Leaves the meters empty when the block is not found.
bool ReadMeterInfo(ReadoutContext& ctx, unsigned t) {
    CKVDev& dev = ctx.Device();
    CPrompter& p = *ctx.prompter;
    std::uint32_t walked = 0;
    unsigned seen = 0;
    // Blocks begin after the 3-byte settings head (u16 length, u8 archive count), and the walk
    // stops at the settings length.
    const std::uint32_t start = ctx.addrs.cfgReadAddr + 3;
    while (walked < ctx.settingsLength) {
        auto head = dev.ReadMem(start + walked, 3, 1, false, &p);
        if (!head) return false;
        const std::uint16_t length = GetU16(head.get());
        const std::uint8_t type = head[2];
        if (length == 0) break;  // a zero-length block would never end the walk
        // seen++ counts only type-1 blocks, so t is zero-based: t = 1 skips the first type-1 block
        // and takes the second.
        if (type == 1 && seen++ == t) {
            const std::uint32_t block = start + walked;
            // Within the block, the meter count is at +21 and one value count per meter follows at
            // +22. The 14-byte descriptors come after those counts, but family A reads them from a
            // fixed address instead.
            auto count = dev.ReadMem(block + 21, 1, 1, false, &p);
            if (!count) return false;
            const unsigned c = count[0];
            // Zero meters returns success with meterInfo empty, which makes CheckArchive return 0.
            if (c == 0) return true;
            auto counts = dev.ReadMem(block + 22, static_cast<std::int32_t>(c), 1, false, &p);
            if (!counts) return false;
            p.SetProgress({0, 14 * c, 0, false});
            const std::uint32_t at = ctx.addrs.familyA ? kFamilyAMeterInfoAddr : block + 22 + c;
            auto meters = dev.ReadMemProgress(kMeterStatus, at, static_cast<std::int32_t>(14 * c), 1, false, &p);
            if (!meters) return false;
            // Stored only after every read has succeeded, so a failure leaves meterInfo as it was
            // reset.
            ctx.meterInfo.valueCounts.assign(counts.get(), counts.get() + c);
            for (unsigned i = 0; i < c; ++i) ctx.meterInfo.meters.push_back(_archMeterInfo::Decode(meters.get() + 14 * i));
            return true;
        }
        walked += length;
    }
    // Reached when no matching block is found; this is success with no meters.
    return true;
}

}  // namespace

std::string MeterOverviewText(const ReadoutContext& ctx, const _archHeader& header, unsigned archiveNumber) {
    std::string text = "Nahrán soubor nastavení:\r\n";
    const std::string raw = ctx.libRef.FileName();
    const std::string name = Cp1250ToUtf8(raw);  // the upload wrote it in Windows-1250
    if (!name.empty()) {
        // The time fields stay 0 when the file time cannot be converted to local time.
        unsigned d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
        std::time_t t = ctx.libRef.cfgFileTime;
        std::tm tm{};
#ifdef _WIN32
        const bool local = localtime_s(&tm, &t) == 0;
#else
        const bool local = localtime_r(&t, &tm) != nullptr;
#endif
        if (local) {
            d = static_cast<unsigned>(tm.tm_mday);
            mo = static_cast<unsigned>(tm.tm_mon + 1);
            y = static_cast<unsigned>(tm.tm_year + 1900);
            h = static_cast<unsigned>(tm.tm_hour);
            mi = static_cast<unsigned>(tm.tm_min);
            s = static_cast<unsigned>(tm.tm_sec);
        }
        // The length test also marks a name that is only ".arcm".
        const char* mark = (raw.size() <= 5 || !EndsWithArcm(raw)) ? " !" : "";
        text += fmt::format("'{}'{}\r\nčas souboru: {:02}.{:02}.{:02} {:02}:{:02}:{:02}\r\n\r\n", name, mark, d, mo,
                            y, h, mi, s);
    } else {
        text += "Neznámý soubor.\r\n\r\n";
    }
    // Bit 0 of the header flags chooses between the working and the unavailable text.
    text += fmt::format("Brána M-Bus v programu automatu {}\r\n", (header.flags & 1) ? "pracuje." : "je nedostupná!");
    if (ctx.changeMode)
        text += fmt::format("\r\nDostupných záznamů změn měřičů: {}\r\n\r\n", ctx.meterInfo.changeCount);
    if (ctx.valueRing.count > 0)
        text += fmt::format(
            "\r\nPřehled k archivu {}\r\n--------------------\r\nDostupných záznamů hodnot: {} (záznamy s ID {} až {})\r\n",
            archiveNumber, ctx.valueRing.count, ctx.valueRing.oldestId, ctx.valueRing.newestId);
    else
        text += fmt::format("\r\nPřehled k archivu {}\r\n--------------------\r\nDostupných záznamů hodnot: 0\r\n",
                            archiveNumber);
    // Value numbers run on from meter to meter: counts 3 and 2 give 1-3 and 4-5.
    unsigned first = 1;
    for (std::size_t j = 0; j < ctx.meterInfo.meters.size(); ++j) {
        const _archMeterInfo& m = ctx.meterInfo.meters[j];
        const unsigned count = j < ctx.meterInfo.valueCounts.size() ? ctx.meterInfo.valueCounts[j] : 0;
        const char* medium = (m.flags & 0x20) ? MediumName2(m.medium) : MediumName1(m.medium);
        text += fmt::format(
            "\r\nMěřič {}:\r\nAdr  {:3} | ID  {:08} | Bd  {}\r\nStatus  0x{:02X} | Medium  '{}'\r\nArchValues  {}-{} ({}) | "
            "DataErr  {}\r\n",
            j + 1, m.address, m.id, 300u << (m.baudCode & 31), m.status, medium, first, first + count - 1, count,
            m.dataErr);
        first += count;
    }
    return text;
}

int CheckArchive(const _archHeader& header, _arch_rdout_struct& rdout, ReadoutContext& ctx) {
    CPrompter& p = *ctx.prompter;
    // Cleared first, so every early return leaves no ranges.
    rdout.ranges.clear();
    if (!HeaderValid(header)) {
        p.Error(kHeaderBad);
        return 0;
    }
    ctx.csv.Reset();
    ctx.meterInfo.Reset();
    ctx.mayHaveLost = false;
    ctx.valueRing = ValueRing(header);
    const ChangeRingInfo changes = ChangeRing(header);
    ctx.meterInfo.changeCount = changes.count;
    ctx.meterInfo.newestChangeOffset = changes.newestOffset;

    // Which archive of its type this is: the t-th archive block belongs to it.
    const unsigned index = rdout.job->archiveIndex;
    auto it = std::find(ctx.typeArchives.begin(), ctx.typeArchives.end(), index);
    // An archive missing from typeArchives is reported as a program error. Its meter info stays
    // empty, so the check below returns 0.
    if (it == ctx.typeArchives.end()) {
        QUILLON_PROGRAM_ERROR(p);
    } else {
        p.SetStatus(kMeterStatus);
        if (!ReadMeterInfo(ctx, static_cast<unsigned>(it - ctx.typeArchives.begin()))) {
            p.SetProgress(kErrorBar);
            p.Error(ctx.Device().lastErrorText);
            p.SetStatus({});
            return 0;
        }
        p.SetStatus({});
    }
    if (ctx.meterInfo.meters.empty()) return 0;

    int result = 1;
    if (rdout.Interactive()) {
        MeterInfoRequest request;
        request.title = "Dostupné údaje k archivu";
        request.text = MeterOverviewText(ctx, header, index + 1);
        // Mode 1 stands for values and mode 2 for changes; the mode the dialog hands back decides
        // which is read.
        request.mode = ctx.changeMode ? 2 : 1;
        request.archiveOfValues = !ctx.changeMode;
        if (!p.MeterInfo(request)) return 0;
        ctx.meterInfo.readValues = request.mode == 1;
    } else {
        ctx.meterInfo.readValues = !ctx.changeMode;
        // Without a dialog, the wait of flashSettleMs applies only when the data base lies in the
        // flash space's top address byte.
        if ((ctx.addrs.dataBase >> 24) == (kFlashSpace >> 24) && ctx.flashSettleMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(ctx.flashSettleMs));
    }

    // Which ring counts as empty depends on the choice. An empty one returns 1 with no ranges.
    const bool noRecords = ctx.meterInfo.readValues ? ctx.valueRing.count == 0 : ctx.meterInfo.changeCount == 0;
    if (noRecords) {
        if (rdout.Interactive()) p.Message(MsgKind::Warning, "Archiv neobsahuje žádný platný záznam.", "OK");
        return result;
    }

    if (!ctx.meterInfo.readValues) {
        // Changes are read as a single range of changeCount records from the change ring's start,
        // using element type 1.
        rdout.ranges.push_back({header.chgBegin, ctx.meterInfo.changeCount * kChangeRecordSize, 1, {}});
        return result;
    }

    // The CSV file is parsed only for a read of values; a parse failure returns 0.
    if (!ParseArchiveCsv(Utf8Path(rdout.job->csvPath), ctx.csv, header.numValues, ctx.csvDelim, p)) {
        ctx.csv.Reset();
        return 0;
    }
    const std::uint32_t v = ctx.valueRing.count;
    std::uint32_t n = v;
    // With an empty file, all v records are new.
    if (ctx.csv.numRows > 0) {
        p.SetStatus("kontrola časových značek záznamů...");
        const ValueRingInfo ring = ctx.valueRing;
        // Record k (0 = newest) is read from begin + OffsetOf(k), using a copy of the ring taken
        // before anything below changes it.
        NewRecordSearch search = SearchNewRecords(v, ctx.csv.lastTime, [&](std::uint32_t k, std::uint32_t& t) {
            return ReadArchiveTimestamp(ctx, header.begin + ring.OffsetOf(k), t);
        });
        p.SetStatus({});
        if (search.outcome == NewRecordSearch::ReadFailed) {
            p.SetProgress(kErrorBar);
            p.Error(ctx.Device().lastErrorText);
            ctx.csv.Reset();
            return 0;
        }
        if (search.outcome == NewRecordSearch::Failed) {
            p.Error("Selhala kontrola časových značek záznamů v automatu.");
            ctx.csv.Reset();
            return 0;
        }
        // Found makes the records up to k = newestNew the new ones. Any other outcome keeps all v,
        // and marks possible loss when the ring has wrapped.
        if (search.outcome == NewRecordSearch::None) n = 0;
        else if (search.outcome == NewRecordSearch::Found) n = search.newestNew + 1;
        else ctx.mayHaveLost = header.wrapped != 0;
    }
    if (n == 0) {
        // Records the file does not have, yet none newer than its last row: the PLC's clock was set
        // back. They cannot be appended without breaking the file's order; say so every time.
        if (ctx.csv.numRows > 0 && ctx.valueRing.newestId != ctx.csv.lastId)
            p.Message(MsgKind::Warning,
                      fmt::format("Nejnovější záznam v automatu (ID {}) nemá pozdější čas než poslední řádek souboru "
                                  "(ID {}): hodiny automatu byly nejspíš posunuty zpět, záznamy s dřívějším časem "
                                  "nebudou k souboru připojeny.",
                                  ctx.valueRing.newestId, ctx.csv.lastId),
                      "OK");
        if (rdout.Interactive()) p.Message(MsgKind::Info, kNothingNew, "OK");
        ctx.csv.Reset();
        return result;
    }
    // Never reads more records than the ring holds.
    n = std::min(n, v);

    const std::uint32_t S = header.RecordSize();
    const std::uint32_t R = header.chgBegin - header.begin;
    const std::uint32_t skip = v - n;
    const std::uint32_t bytes = n * S;
    // Byte offset of the first new record, counted past the skipped oldest ones. With S 30, R 300,
    // v 10, n 4 and oldestOffset 60: skip 6 gives first (180 + 60) % 300 = 240 and bytes 120.
    // Since 360 > 300, the read splits into 60 bytes at begin + 240 and 60 bytes at begin.
    const std::uint32_t first = static_cast<std::uint32_t>((std::uint64_t{skip} * S + ctx.valueRing.oldestOffset) % R);
    if (first + bytes > R) {
        rdout.ranges.push_back({header.begin + first, R - first, 0, {}});
        rdout.ranges.push_back({header.begin, bytes - (R - first), 0, {}});
    } else {
        rdout.ranges.push_back({header.begin + first, bytes, 0, {}});
    }
    // The ranges place the records one after another, oldest first, so the ring info now describes
    // that buffer: it starts at offset 0 and oldestId moves on by skip, wrapping at 16 bits.
    ctx.valueRing.oldestId = static_cast<std::uint16_t>(ctx.valueRing.oldestId + skip);
    ctx.valueRing.count = n;
    ctx.valueRing.oldestOffset = 0;
    ctx.valueRing.newestOffset = (n - 1) * S;
    return result;
}

}  // namespace quillon
