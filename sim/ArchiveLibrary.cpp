/*
 * Simulates the PLC-side archive library on top of PlcMemory. It checks settings uploaded through
 * the reference block, lays out value and change rings, writes value records as the clock reaches
 * their scheduled times, and logs meter id and error changes. Control comes in through AfterWrite
 * (the PC writing command or table bytes), Configure, SetClock/AdvanceTo and the meter setters.
 * These lead into CatchUp, FlushChanges and WriteRunTimeSettings. running_ gates all record
 * writing, and the PC-owned pause bit in header byte 55 holds back both value records and change
 * records. Apply must succeed, or Boot must find consistent stored settings, before any record is
 * written.
 */
#include "sim/ArchiveLibrary.h"

#include <algorithm>

#include "sim/LittleEndian.h"
#include "sim/MbusGateway.h"

namespace plcsim {
namespace {

// Reference block offsets.
constexpr std::size_t kCommand = 0, kSignature = 1, kDataAddr = 5, kCfgSize = 9, kArchSize = 11, kNumArchives = 15,
                      kLibState = 16, kLibLevel = 17, kFileName = 18, kFileTime = 58;
constexpr std::uint8_t kStop = 17, kStart = 31;
// These are the library states written at kLibState, and Apply returns one of them.
constexpr std::uint8_t kRunning = 2, kNoSettings = 0, kNoRoom = 248;
constexpr std::uint8_t kBaud2400 = 3;  // 300 << 3
constexpr std::size_t kDescriptorSize = 14;

// These helpers build little-endian byte images for SetRef, low byte first.
std::vector<std::uint8_t> U8(std::uint8_t v) { return {v}; }
std::vector<std::uint8_t> U16(std::uint16_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }
std::vector<std::uint8_t> U32(std::uint32_t v) {
    std::vector<std::uint8_t> b;
    Append32(b, v);
    return b;
}

// The gateway meter of each meter with values: the meter of the first item of its value range.
std::vector<int> MetersByCounts(const ArchiveSetup& setup) {
    std::vector<int> meters;
    std::size_t slot = 0;
    for (std::uint8_t count : setup.meterValueCounts) {
        // A count that runs past orderNumbers, or an item outside GatewayItems, yields -1, and
        // Descriptor turns that into an all-zero descriptor. For example, counts {2,3} look at the
        // items in slots 0 and 2.
        const std::uint8_t item = slot < setup.orderNumbers.size() ? setup.orderNumbers[slot] : 0xFF;
        meters.push_back(item < GatewayItems().size() ? GatewayItems()[item].meter : -1);
        slot += count;
    }
    return meters;
}

}  // namespace

// Creates one Meter per gateway meter, so indices into meters_ match GatewayMeters(). id and
// knownId start equal, so PollMeters reports no change until an id actually changes.
ArchiveLibrary::ArchiveLibrary(LibraryLayout layout, PlcMemory& memory) : layout_(layout), memory_(memory) {
    for (const GatewayMeter& m : GatewayMeters()) {
        Meter state;
        state.id = state.knownId = m.id;
        meters_.push_back(state);
    }
}

std::uint8_t ArchiveLibrary::LibState() const {
    return memory_.Read(layout_.refAddr + kLibState, 1)[0];
}

void ArchiveLibrary::SetRef(std::size_t offset, const std::vector<std::uint8_t>& bytes) {
    memory_.Write(layout_.refAddr + std::uint32_t(offset), bytes);
}

ArchiveHeader ArchiveLibrary::Header(std::size_t archive) const {
    return ArchiveHeader::Decode(memory_.Read(HeaderAddr(archive), ArchiveHeader::kSize));
}

void ArchiveLibrary::Store(std::size_t archive, const ArchiveHeader& h) {
    // The control byte belongs to the PC: keep whatever it holds now.
    std::vector<std::uint8_t> bytes = h.Encode();
    bytes[55] = memory_.Read(HeaderAddr(archive) + 55, 1)[0];
    memory_.Write(HeaderAddr(archive), bytes);
}

// Called after a restart. It republishes the layout constants, then resumes only if the signature,
// archive count, state and stored list all agree. Otherwise the library stays stopped with no
// archives.
void ArchiveLibrary::Boot(std::uint32_t now) {
    now_ = now;
    SetRef(kDataAddr, U32(layout_.dataAddr));
    SetRef(kCfgSize, U16(layout_.cfgSize));
    SetRef(kArchSize, U32(layout_.archSize));
    SetRef(kLibLevel, U8(2));
    if (layout_.memSizeWord) memory_.Write(layout_.memSizeWord, U32(layout_.memLimit));

    running_ = false;
    archives_.clear();
    const auto ref = memory_.Read(layout_.refAddr, 62);
    const std::uint32_t sig = Get32(ref, kSignature);
    const unsigned count = ref[kNumArchives];
    // A valid signature repeats the list length in both 16-bit halves, as WriteRunTimeSettings
    // writes it. For example, length 0x0123 gives 0x01230123.
    if (sig == 0 || sig >> 16 != (sig & 0xFFFF) || count == 0 || count > layout_.maxArchives ||
        ref[kLibState] != kRunning)
        return;
    const auto head = memory_.Read(layout_.cfgReadAddr, 3);
    const std::uint16_t length = Get16(head, 0);
    if (length != (sig & 0xFFFF) || head[2] != count || length + 3u > layout_.cfgSize) return;
    std::string why;
    const auto settings =
        ArchiveSettings::Parse(memory_.Read(layout_.cfgReadAddr + 3, length), count, !layout_.familyA, why);
    if (!settings) return;
    Adopt(*settings);
    // Ids that changed while the library was down are taken as known, so no kIdChanged record is
    // logged for them.
    for (Meter& m : meters_) m.knownId = m.id;
    for (std::size_t i = 0; i < archives_.size(); ++i) {
        ArchiveHeader h = Header(i);
        // A due time that passed during the downtime is recomputed from now_ rather than from the
        // stale value. This keeps CatchUp from writing one record for each interval missed while
        // down.
        if (!h.finished && h.nextDue < now_) {
            const auto next = archives_[i].schedule.NextAt(now_);
            h.nextDue = next.value_or(0);
            h.finished = next ? 0 : 1;
            Store(i, h);
        }
    }
    running_ = true;
    CatchUp();
}

// Only rebuilds the in-memory archives and marks watched just the meters that some archive refers
// to; PLC memory is not touched here.
void ArchiveLibrary::Adopt(const ArchiveSettings& settings) {
    settings_ = settings;
    archives_.clear();
    for (Meter& m : meters_) m.watched = false;
    for (const ArchiveSetup& setup : settings_.archives) {
        Archive a{setup, ArchiveSchedule(setup.time0, setup.rptPar, setup.rptSampPar), MetersByCounts(setup)};
        for (int m : a.meters)
            if (m >= 0) meters_[std::size_t(m)].watched = true;
        archives_.push_back(std::move(a));
    }
}

// Runs after the PC writes the range [address, address+count). Only a write that covers the
// command byte acts on a command.
void ArchiveLibrary::AfterWrite(std::uint32_t address, std::size_t count) {
    const std::uint64_t from = address, to = from + count;
    if (from <= layout_.refAddr + kCommand && to > layout_.refAddr + kCommand) {
        const std::uint8_t command = memory_.Read(layout_.refAddr + kCommand, 1)[0];
        if (command == kStop) running_ = false;
        if (command == kStart) Apply();
    }
    // The table is 56 bytes per archive for every possible archive, not just the configured ones.
    const std::uint64_t table = layout_.tableAddr, tableEnd = table + 56ull * layout_.maxArchives;
    if (from < tableEnd && to > table) {
        // Family 'A' has one place for meter descriptors: it shows the meters of the archive the PC
        // has just paused to read.
        if (layout_.familyA) {
            for (std::size_t i = 0; i < archives_.size(); ++i) {
                const std::uint64_t control = HeaderAddr(i) + 55;
                if (from <= control && to > control && (memory_.Read(HeaderAddr(i) + 55, 1)[0] & ArchiveHeader::kPause))
                    PublishMeters(i);
            }
        }
        // Any write into the table runs CatchUp. So clearing a pause bit at once writes the
        // records that fell due while paused, and flushes held change records.
        CatchUp();
        const std::uint64_t control = HeaderAddr(0) + 55;
        // jumpOnResume_ is cleared before AdvanceTo runs, so the clock jump happens only on the
        // first resume of archive 0.
        if (jumpOnResume_ && !archives_.empty() && from <= control && to > control &&
            !(memory_.Read(HeaderAddr(0) + 55, 1)[0] & ArchiveHeader::kPause)) {
            const std::uint32_t jump = jumpOnResume_;
            jumpOnResume_ = 0;
            AdvanceTo(now_ + jump);
        }
    }
}

// Writes the concatenated 14-byte descriptors of one archive's meters to meterInfoAddr. An unknown
// archive, or one without meters, writes nothing.
void ArchiveLibrary::PublishMeters(std::size_t archive) {
    std::vector<std::uint8_t> all;
    if (archive < archives_.size())
        for (int m : archives_[archive].meters) {
            const auto d = Descriptor(m);
            all.insert(all.end(), d.begin(), d.end());
        }
    if (!all.empty()) memory_.Write(layout_.meterInfoAddr, all);
}

// Clearing the command byte marks the command as handled even though it failed. The held change
// records are dropped together with the archives.
void ArchiveLibrary::Fail(std::uint8_t libState) {
    running_ = false;
    archives_.clear();
    heldChanges_.clear();
    SetRef(kNumArchives, U8(0));
    SetRef(kLibState, U8(libState));
    SetRef(kCommand, U8(0));
}

// Checks the signature, the room for the list, the list's own header, parsing, archive count, data
// space and run-time image size, in that order. Each failure stops the library through Fail, and
// the failing state is returned.
std::uint8_t ArchiveLibrary::Apply() {
    const auto ref = memory_.Read(layout_.refAddr, 62);
    const std::uint32_t sig = Get32(ref, kSignature);
    const std::uint16_t length = std::uint16_t(sig);
    if (sig == 0 || sig >> 16 != length) return Fail(kNoSettings), kNoSettings;
    if (length + 3u > layout_.cfgSize) return Fail(kNoRoom), kNoRoom;
    const auto head = memory_.Read(layout_.cfgWriteAddr, 3);
    const unsigned count = head[2];
    if (Get16(head, 0) != length || count == 0) return Fail(kNoSettings), kNoSettings;
    // The ordinary family's settings area may still hold the run-time list (31 without a new upload).
    std::string why;
    const auto list = memory_.Read(layout_.cfgWriteAddr + 3, length);
    auto settings = ArchiveSettings::Parse(list, count, false, why);
    if (!settings && !layout_.familyA) settings = ArchiveSettings::Parse(list, count, true, why);
    if (!settings) return Fail(kNoSettings), kNoSettings;
    if (count > layout_.maxArchives) return Fail(kNoRoom), kNoRoom;

    // Archive 0 alone carries the change ring, 100 bytes per meter. For example, 96 records of 4
    // values need 96*(6+24)=2880 bytes. runTimeLength mirrors what WriteRunTimeSettings builds:
    // 22+15c+n bytes per archive plus a 7-byte start (the +3 covers the length and count bytes).
    std::uint64_t need = 100ull * settings->meterCount, runTimeLength = 4;
    for (const ArchiveSetup& a : settings->archives) {
        need += std::uint64_t(a.numRecs) * (6 + 6 * a.orderNumbers.size());
        runTimeLength += 22 + (1 + kDescriptorSize) * a.meterValueCounts.size() + a.orderNumbers.size();
    }
    if (need > layout_.archSize) return Fail(kNoRoom), kNoRoom;
    if (!layout_.familyA && runTimeLength + 3 > layout_.cfgSize) return Fail(kNoRoom), kNoRoom;

    Adopt(*settings);
    heldChanges_.clear();
    // Rings are laid out back to back starting at firstRing. Each archive gets its value ring,
    // then archive 0 also gets the change ring. Table slots past the configured count are zeroed.
    std::uint32_t at = layout_.firstRing;
    for (std::size_t i = 0; i < layout_.maxArchives; ++i) {
        if (i >= archives_.size()) {
            memory_.Write(HeaderAddr(i), std::vector<std::uint8_t>(ArchiveHeader::kSize, 0));
            continue;
        }
        const Archive& a = archives_[i];
        ArchiveHeader h;
        h.type = 1;
        h.numValues = std::uint8_t(a.setup.orderNumbers.size());
        h.capacity = a.setup.numRecs;
        // Archive 0 counts every meter because its change ring takes records for all of them.
        h.numMeters = i == 0 ? settings_.meterCount : std::uint8_t(a.meters.size());
        const std::uint32_t values = h.capacity * h.RecordSize(), changes = i == 0 ? 100u * h.numMeters : 0;
        h.begin = h.writePos = at;
        h.chgBegin = at + values;
        h.end = h.chgBegin + changes;
        h.flags = ArchiveHeader::kGatewayWorks;
        const auto next = a.schedule.NextAt(now_);
        h.nextDue = next.value_or(0);
        h.finished = next ? 0 : 1;
        memory_.Write(HeaderAddr(i), h.Encode());  // control byte 0: not paused
        memory_.Write(layout_.dataBase + at, std::vector<std::uint8_t>(values + changes, 0xFF));
        at = h.end;
    }

    SetRef(kNumArchives, U8(std::uint8_t(count)));
    SetRef(kLibState, U8(kRunning));
    SetRef(kCommand, U8(0));
    // Family A's read area gets a verbatim copy of length, count and list. Other families get the
    // run-time image written below.
    if (layout_.familyA)
        memory_.Write(layout_.cfgReadAddr, memory_.Read(layout_.cfgWriteAddr, length + 3u));
    running_ = true;

    // Error state is reset, and each watched meter logs a kNewId record stamped with the start
    // time.
    for (std::size_t m = 0; m < meters_.size(); ++m) {
        Meter& meter = meters_[m];
        meter.dataErr = 0;
        meter.knownError = false;
        meter.knownId = meter.id;
        if (meter.watched) Change({now_, GatewayMeters()[m].address, ChangeRecord::kNewId, meter.id, 0, 0});
    }
    PollMeters();  // meters already in error
    WriteRunTimeSettings();
    CatchUp();
    return kRunning;
}

// The 14 bytes are: flags, address, medium, error bit 0x02, baud code, zero bytes 5–7, the id at
// 8–11, the data error count at 12 and a zero at 13. A medium of 0xFF in Meter falls back to the
// gateway's medium.
std::vector<std::uint8_t> ArchiveLibrary::Descriptor(int meter) const {
    std::vector<std::uint8_t> d(kDescriptorSize, 0);
    if (meter < 0) return d;
    const Meter& m = meters_[std::size_t(meter)];
    const GatewayMeter& g = GatewayMeters()[std::size_t(meter)];
    d[0] = m.flags;
    d[1] = g.address;
    d[2] = m.medium == 0xFF ? g.medium : m.medium;
    d[3] = m.knownError ? 0x02 : 0x00;
    d[4] = kBaud2400;
    Put32(d, 8, m.knownId);
    d[12] = m.dataErr;
    return d;
}

// Family A publishes only the descriptors of archive 0. Other families get the full run-time list,
// whose signature is length*65537, the same rule Boot checks.
void ArchiveLibrary::WriteRunTimeSettings() {
    if (layout_.familyA) {
        PublishMeters(0);
        return;
    }
    std::vector<std::uint8_t> image{0, 0, std::uint8_t(archives_.size()), 4, 0, 0x81, settings_.meterCount};
    for (const Archive& a : archives_) {
        const std::size_t c = a.meters.size(), n = a.setup.orderNumbers.size();
        Append16(image, std::uint16_t(22 + c + kDescriptorSize * c + n));
        image.push_back(1);
        Append32(image, a.setup.time0);
        Append32(image, a.setup.rptPar);
        Append32(image, a.setup.rptSampPar);
        Append32(image, a.setup.numRecs);
        image.insert(image.end(), {0, std::uint8_t(n), std::uint8_t(c)});
        image.insert(image.end(), a.setup.meterValueCounts.begin(), a.setup.meterValueCounts.end());
        for (int m : a.meters) {
            const auto d = Descriptor(m);
            image.insert(image.end(), d.begin(), d.end());
        }
        image.insert(image.end(), a.setup.orderNumbers.begin(), a.setup.orderNumbers.end());
    }
    const std::uint16_t length = std::uint16_t(image.size() - 3);
    Put16(image, 0, length);
    memory_.Write(layout_.cfgReadAddr, image);
    SetRef(kSignature, U32(length * 65537u));
}

// Unlike AdvanceTo, this may move the clock backwards, and it reschedules every archive from the
// new time.
void ArchiveLibrary::SetClock(std::uint32_t plcTime) {
    now_ = plcTime;
    if (!running_) return;
    for (std::size_t i = 0; i < archives_.size(); ++i) {
        ArchiveHeader h = Header(i);
        const auto next = archives_[i].schedule.NextAt(now_);
        h.nextDue = next.value_or(0);
        h.finished = next ? 0 : 1;
        Store(i, h);
    }
    CatchUp();
}

// Times that are not later than now_ are ignored, and the existing due times are kept.
void ArchiveLibrary::AdvanceTo(std::uint32_t plcTime) {
    if (plcTime <= now_) return;
    now_ = plcTime;
    CatchUp();
}

// Held change records are flushed first. Then every running, unpaused archive gets one record per
// due time up to now_, each stamped with its due time. For example, with a due time of 1000,
// NextAt giving 1900 then 2800, and now_ at 2900, three records are written.
void ArchiveLibrary::CatchUp() {
    if (!running_) return;
    FlushChanges();
    for (std::size_t i = 0; i < archives_.size(); ++i) {
        ArchiveHeader h = Header(i);
        const bool paused = memory_.Read(HeaderAddr(i) + 55, 1)[0] & ArchiveHeader::kPause;
        if (paused || h.finished || h.nextDue > now_) continue;
        while (!h.finished && h.nextDue <= now_) {
            WriteValueRecord(archives_[i], h, h.nextDue);
            // A due time of 0xFFFFFFFF ends the schedule, because adding 1 would wrap to 0.
            const auto next = h.nextDue == 0xFFFFFFFF ? std::nullopt : archives_[i].schedule.NextAt(h.nextDue + 1);
            h.nextDue = next.value_or(0);
            h.finished = next ? 0 : 1;
        }
        Store(i, h);
    }
}

// The record id comes from recCounter, and the values and status come from the meter model at time
// t.
void ArchiveLibrary::WriteValueRecord(const Archive& a, ArchiveHeader& h, std::uint32_t t) {
    ValueRecord r;
    r.time = t;
    r.id = h.recCounter;
    for (std::uint8_t item : a.setup.orderNumbers) {
        // Items outside GatewayItems are never marked in error.
        const bool error = item < GatewayItems().size() && meters_[std::size_t(GatewayItems()[item].meter)].error;
        const auto [s1, s2] = MeterItemStatus(item, t, error);
        r.slots.push_back({MeterItemValue(item, t), s1, s2});
    }
    memory_.Write(layout_.dataBase + h.writePos, r.Encode());
    h.writing = 0;  // a slot left half-written is finished now
    h.flags = std::uint8_t(h.flags & ~0x08);
    ++h.recCounter;
    h.writePos += h.RecordSize();
    // The write position wraps when the next record would reach into the change ring. For example,
    // with begin 0, a record size of 30 and capacity 3, chgBegin is 90, and after the third record
    // the position goes from 90 back to 0.
    if (h.writePos + h.RecordSize() > h.chgBegin) {
        h.writePos = h.begin;
        h.wrapped = 1;
    }
}

void ArchiveLibrary::Change(const ChangeRecord& record) {
    heldChanges_.push_back(record);
    FlushChanges();
}

// All change records go into archive 0's ring. While that archive is paused they stay held. If the
// ring is smaller than one 10-byte record, the held records are dropped.
void ArchiveLibrary::FlushChanges() {
    if (archives_.empty() || heldChanges_.empty()) return;
    if (memory_.Read(HeaderAddr(0) + 55, 1)[0] & ArchiveHeader::kPause) return;
    ArchiveHeader h = Header(0);
    const std::uint32_t ring = h.end - h.chgBegin;
    if (ring >= 10) {
        for (const ChangeRecord& r : heldChanges_) {
            memory_.Write(layout_.dataBase + h.chgBegin + h.chgWriteOff, r.Encode());
            h.chgWriteOff = std::uint16_t(h.chgWriteOff + 10);
            // For example, a 100-byte ring wraps after the tenth record (offset 100) and sets
            // kChangeRingFull.
            if (h.chgWriteOff + 10u > ring) {
                h.chgWriteOff = 0;
                h.flags |= ArchiveHeader::kChangeRingFull;
            }
        }
        Store(0, h);
    }
    heldChanges_.clear();
}

// Compares each watched meter with what was last reported. A new id logs kIdChanged. The start of
// an error increments dataErr and logs kError. Recovery only clears knownError. Any change
// rewrites the run-time settings so the descriptors show it.
void ArchiveLibrary::PollMeters() {
    if (!running_) return;
    bool changed = false;
    for (std::size_t i = 0; i < meters_.size(); ++i) {
        Meter& m = meters_[i];
        if (!m.watched) continue;
        const std::uint8_t address = GatewayMeters()[i].address;
        if (m.id != m.knownId) {
            m.knownId = m.id;
            Change({now_, address, ChangeRecord::kIdChanged, m.id, 0, 0});
            changed = true;
        }
        if (m.error && !m.knownError) {
            m.knownError = true;
            ++m.dataErr;
            Change({now_, address, ChangeRecord::kError, 0, m.dataErr, m.appErr});
            changed = true;
        } else if (!m.error && m.knownError) {
            m.knownError = false;
            changed = true;
        }
    }
    if (changed) WriteRunTimeSettings();
}

void ArchiveLibrary::SetMeterId(int meter, std::uint32_t id) {
    meters_.at(std::size_t(meter)).id = id;
    PollMeters();
}

// Stores a medium of 0xFF as given, so Descriptor falls back to the gateway medium.
void ArchiveLibrary::SetMeterDescriptor(int meter, std::uint8_t flags, std::uint8_t medium) {
    Meter& m = meters_.at(std::size_t(meter));
    m.flags = flags;
    m.medium = medium;
    if (running_) WriteRunTimeSettings();
}

void ArchiveLibrary::SetMeterError(int meter, bool inError, std::uint8_t appError) {
    Meter& m = meters_.at(std::size_t(meter));
    m.error = inError;
    m.appErr = appError;
    PollMeters();
}

// Uploads the settings locally: stop, write the image padded to a multiple of 256 bytes, write the
// signature, the file name cut to 39 bytes plus a zero, and the time, then start and run Apply
// directly. For example, a 300-byte image has length 297 and is padded to 512 bytes.
std::uint8_t ArchiveLibrary::Configure(const ArchiveSettings& settings, const std::string& fileName,
                                       std::uint32_t fileTime) {
    std::vector<std::uint8_t> image = ArchiveSettings::Image(settings);
    const std::uint16_t length = std::uint16_t(image.size() - 3);
    image.resize((image.size() + 255) / 256 * 256, 0);
    SetRef(kCommand, U8(kStop));
    running_ = false;
    SetRef(kNumArchives, U8(0));
    memory_.Write(layout_.cfgWriteAddr, image);
    SetRef(kSignature, U32(length * 65537u));
    std::vector<std::uint8_t> name(40, 0);
    std::copy_n(fileName.begin(), std::min<std::size_t>(fileName.size(), 39), name.begin());
    SetRef(kFileName, name);
    SetRef(kFileTime, U32(fileTime));
    SetRef(kCommand, U8(kStart));
    return Apply();
}

}  // namespace plcsim
