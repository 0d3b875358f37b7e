/*
 * Decodes the little-endian library reference block and archive headers from raw bytes and derives
 * the read and write addresses for each family. ForFamily knows only the reference block's
 * address; Complete fills in the others once that block has been decoded. CheckLibRef classifies
 * the block, with LibMemoryFits bounding its memory fields. HeaderValid checks an archive header,
 * and ValueRing and ChangeRing turn a header into counts and the offsets of the newest and oldest
 * records inside each ring.
 */
#include "readout/ArchLibLayout.h"

#include <cstring>

namespace quillon {

// Low byte first: {0x34, 0x12} gives 0x1234.
std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t GetU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

_archLibRef _archLibRef::Decode(const std::uint8_t* b) {
    _archLibRef r;
    r.command = b[0];
    r.cfgSignature = GetU32(b + 1);
    r.dataAddr = GetU32(b + 5);
    r.cfgSize = GetU16(b + 9);
    r.archSize = GetU32(b + 11);
    r.numArchives = b[15];
    r.libState = b[16];
    r.libLevel = b[17];
    // The 40 name bytes are copied raw and need not end in a zero; FileName stops at the first
    // control character.
    std::memcpy(r.cfgFileName, b + 18, sizeof r.cfgFileName);
    r.cfgFileTime = GetU32(b + 58);
    return r;
}

std::string _archLibRef::FileName() const {
    std::string name;
    for (char c : cfgFileName) {
        if (static_cast<unsigned char>(c) < 32) break;
        name += c;
    }
    return name;
}

ArchLibAddrs ArchLibAddrs::ForFamily(bool familyA, std::uint32_t libRefAddr) {
    ArchLibAddrs a;
    a.familyA = familyA;
    a.refAddr = familyA ? 0x23000000 : libRefAddr + 0x30000000;
    // Only family A gets a memory limit here; for the other family it stays 0 in what this
    // returns.
    if (familyA) a.memLimit = 0x3FF00;
    return a;
}

void ArchLibAddrs::Complete(const _archLibRef& ref) {
    // Family A reads its settings from a fixed address but writes them at dataAddr in the flash
    // space. The other family reads and writes at the same place, with its table cfgSize bytes
    // further on and its data starting at the table.
    if (familyA) {
        cfgReadAddr = 0x30000600;
        cfgWriteAddr = ref.dataAddr + kFlashSpace;
        tableAddr = 0x2300003E;
        dataBase = kFlashSpace;
    } else {
        cfgReadAddr = ref.dataAddr + 0x30000000;
        cfgWriteAddr = cfgReadAddr;
        tableAddr = cfgReadAddr + ref.cfgSize;
        dataBase = tableAddr;
    }
}

LibRefCheck CheckLibRef(const _archLibRef& ref, const ArchLibAddrs& a, const std::uint8_t* head) {
    if (!ref.SignatureValid()) {
        // Without a valid signature, a zero archive count together with state 0 means the library
        // was never set up; any other combination means a different library.
        if (ref.numArchives == 0 && ref.libState == 0) return LibRefCheck::NeverConfigured;
        return LibRefCheck::WrongLibrary;
    }
    if (ref.numArchives == 0) {
        // An upload cut off half-way: no settings in force until the next upload finishes.
        if (ref.UploadInterrupted() && LibMemoryFits(ref, a)) return LibRefCheck::NoSettings;
        switch (ref.libState) {
            case 0: return LibRefCheck::NoSettings;
            case 1:
            case 2: return LibRefCheck::WrongLibrary;
            case 248: return LibRefCheck::MemoryExceeded;
            default: return LibRefCheck::LibraryError;
        }
    }
    const std::uint32_t L = ref.SettingsLength();
    // Valid needs state 2 and at most 128 archives. When the settings head is given, its length
    // and archive count must also equal the block's.
    if (ref.libState != 2 || ref.numArchives > kMaxArchives) return LibRefCheck::WrongLibrary;
    if (head && (GetU16(head) != L || head[2] != ref.numArchives)) return LibRefCheck::WrongLibrary;
    return LibMemoryFits(ref, a) ? LibRefCheck::Valid : LibRefCheck::WrongLibrary;
}

bool LibMemoryFits(const _archLibRef& ref, const ArchLibAddrs& a) {
    const std::uint32_t L = ref.SettingsLength();
    // 64-bit sums: the fields come from the PLC and may be anything.
    const std::uint64_t limit = a.memLimit, data = ref.dataAddr, cfg = ref.cfgSize, arch = ref.archSize;
    // Family A: data exactly at 2048 and cfg a multiple of 256. For example, cfg 4096 and arch
    // 200000 need 206144 ≤ limit, which 0x3FF00 (261888) meets.
    if (a.familyA) return data == 2048 && cfg % 256 == 0 && cfg >= L && limit >= cfg + 2048 && limit >= arch + cfg + 2048;
    // The other family needs more than 1791 settings bytes, and the settings and archive data must
    // end within the limit.
    return data < limit && cfg > 1791 && cfg >= L && limit >= data + cfg && limit >= data + cfg + arch;
}

_archHeader _archHeader::Decode(const std::uint8_t* b) {
    _archHeader h;
    h.type = b[0];
    h.begin = GetU32(b + 1);
    h.end = GetU32(b + 5);
    h.capacity = GetU32(b + 26);
    h.numValues = b[30];
    h.writing = b[31];
    h.recCounter = GetU16(b + 32);
    h.wrapped = b[34];
    h.writePos = GetU32(b + 35);
    h.numMeters = b[42];
    h.flags = b[46];
    h.chgWriteOff = GetU16(b + 47);
    h.chgBegin = GetU32(b + 51);
    h.control = b[55];
    return h;
}

std::uint32_t ValueRingInfo::OffsetOf(std::uint32_t k) const {
    // d is how many records lie before the newest one. With recordSize 30, newestOffset 60 and
    // ringSize 300: k=1 gives 30, while k=3 passes the ring's start and gives 300 - 30 = 270.
    std::uint32_t d = recordSize ? newestOffset / recordSize : 0;
    if (k <= d) return newestOffset - k * recordSize;
    return ringSize - (k - d) * recordSize;
}

std::uint32_t ChangeRingInfo::OffsetOf(std::uint32_t k) const {
    std::uint32_t d = newestOffset / kChangeRecordSize;
    if (k <= d) return newestOffset - k * kChangeRecordSize;
    return ringSize - (k - d) * kChangeRecordSize;
}

ValueRingInfo ValueRing(const _archHeader& h) {
    ValueRingInfo v;
    const std::int64_t S = h.RecordSize();
    // R is the value ring's length from begin up to the change ring; a negative span is clamped to
    // 0.
    const std::int64_t R = static_cast<std::int64_t>(h.chgBegin) - h.begin;
    v.recordSize = static_cast<std::uint32_t>(S);
    v.ringSize = static_cast<std::uint32_t>(R > 0 ? R : 0);
    // A wrapped ring holds capacity records, less the slot being overwritten; an unwrapped one
    // holds recCounter records.
    if (h.wrapped) v.count = h.capacity - (h.OverwritingSlot() && h.capacity > 0 ? 1 : 0);
    else v.count = h.recCounter;
    // IDs are 16-bit and wrap: recCounter 0 gives newestId 65535.
    v.newestId = static_cast<std::uint16_t>(h.recCounter - 1);
    v.oldestId = static_cast<std::uint16_t>(h.recCounter - v.count);
    const std::int64_t rel = static_cast<std::int64_t>(h.writePos) - h.begin;
    // Rounds the write position down to a record boundary, flooring negative values too. With S
    // 30, rel 95 gives 90. The newest record is one slot before it, so w = 0 gives R - 30.
    const std::int64_t w = rel >= 0 ? rel / S * S : -((-rel + S - 1) / S) * S;
    std::int64_t oldest = 0;
    if (h.wrapped) {
        // When wrapped, the oldest record sits at the write slot, or one slot later while that
        // slot is being overwritten. Unwrapped, it stays at offset 0.
        oldest = w + (h.OverwritingSlot() ? S : 0);
        if (oldest < 0) oldest += R;
    }
    std::int64_t newest = w - S;
    if (newest < 0) newest += R;
    v.oldestOffset = static_cast<std::uint32_t>(oldest);
    v.newestOffset = static_cast<std::uint32_t>(newest);
    return v;
}

ChangeRingInfo ChangeRing(const _archHeader& h) {
    ChangeRingInfo c;
    const std::int64_t Q = static_cast<std::int64_t>(h.end) - h.chgBegin;
    c.ringSize = static_cast<std::uint32_t>(Q > 0 ? Q : 0);
    // With bit 0x10 set, the whole ring counts as filled. Otherwise the write offset gives the
    // count: 40 bytes mean 4 records.
    c.count = static_cast<std::uint32_t>(((h.flags & 0x10) ? Q : h.chgWriteOff) / kChangeRecordSize);
    std::int64_t newest = static_cast<std::int64_t>(h.chgWriteOff) - kChangeRecordSize;
    if (newest < 0) newest += Q;
    c.newestOffset = static_cast<std::uint32_t>(newest);
    return c;
}

bool HeaderValid(const _archHeader& h) {
    // Rejecting begin ≥ end first keeps the unsigned subtractions below from wrapping.
    if (h.begin >= h.end) return false;
    const std::uint64_t total = h.end - h.begin;
    const std::uint64_t values = std::uint64_t{h.capacity} * h.RecordSize();
    const std::uint64_t changes = std::uint64_t{h.numMeters} * kChangeBytesPerMeter;
    // The area holds either the value records alone or those plus 100 change bytes per meter, and
    // chgBegin must match whichever it is.
    if (total != values + changes && total != values) return false;
    if (h.chgBegin != h.end - changes && h.chgBegin != h.end) return false;
    if (h.chgBegin < h.begin) return false;
    // The value ring is exactly its records: a ring of another size would put records between slots.
    if (h.chgBegin - h.begin != values) return false;
    // The write position must lie inside the value ring.
    if (h.writePos < h.begin || h.writePos - h.begin >= h.chgBegin - h.begin) return false;
    if (ValueRing(h).count > h.capacity) return false;
    if (ChangeRing(h).count > (h.end - h.chgBegin) / kChangeRecordSize) return false;
    // The change records are found by walking back from the write offset: it must name a record
    // of the ring (or 0 when there is no ring).
    const std::uint32_t Q = h.end - h.chgBegin;
    if (h.chgWriteOff % kChangeRecordSize != 0) return false;
    // An empty change ring allows only offset 0.
    if (Q == 0 ? h.chgWriteOff != 0 : h.chgWriteOff >= Q) return false;
    return true;
}

}  // namespace quillon
