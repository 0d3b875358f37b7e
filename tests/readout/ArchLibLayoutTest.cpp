/*
 * Checks the decoding and checking of the archive library's memory records. The 56-byte archive
 * header, the 62-byte reference block and the 14-byte meter record are decoded from bytes set by
 * hand. The value-ring and change-ring bookkeeping, the header validity rules and the
 * reference-block verdicts are then tried on headers built by Ring. Ring lays out a value ring of
 * capacity records from 0x100, with a change ring of 100 bytes per meter straight after it. It
 * gives the write position as a slot index, so each test varies only the fields it is about.
 */
#include <gtest/gtest.h>

#include "readout/ArchLibLayout.h"
#include "readout/ReadoutContext.h"

using namespace quillon;

namespace {

// Builds a header whose sizes add up: begin, chgBegin and end follow from capacity, RecordSize and
// meters. For example, Ring(10, 2, 5, false, 5, 2) gives a 200-byte change ring and a writePos
// five records past begin. Fields not set here keep the values a default _archHeader has.
_archHeader Ring(std::uint32_t capacity, std::uint8_t numValues, std::uint16_t recCounter, bool wrapped,
                 std::uint32_t writeSlot, std::uint8_t meters = 0) {
    _archHeader h;
    h.type = 1;
    h.numValues = numValues;
    h.capacity = capacity;
    h.begin = 0x100;
    h.chgBegin = h.begin + capacity * h.RecordSize();
    h.end = h.chgBegin + meters * 100u;
    h.numMeters = meters;
    h.recCounter = recCounter;
    h.wrapped = wrapped ? 1 : 0;
    h.writePos = h.begin + writeSlot * h.RecordSize();
    return h;
}

}  // namespace

// The library's records as bytes put together by hand: every field at its offset, little-endian,
// and bytes the tool does not use set to 0xEE.
TEST(ArchLibLayout, RecordsDecodeFromTheirBytes) {
    // Offsets as the bytes give them: type at 0, begin at 1, end at 5, capacity at 26, writePos at
    // 35, numMeters at 42, flags at 46, chgWriteOff at 47, chgBegin at 51 and control at 55. A
    // field that read from a 0xEE gap would show it in its value.
    const std::uint8_t header[56] = {
        0x01,                                      // type
        0x10, 0x32, 0x54, 0x06,                    // begin
        0x20, 0x43, 0x65, 0x07,                    // end
        0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
        0x39, 0x30, 0x00, 0x00,                    // capacity
        0x0C,                                      // numValues
        0x01,                                      // writing
        0x34, 0x12,                                // recCounter
        0x01,                                      // wrapped
        0x78, 0x56, 0x34, 0x06,                    // writePos
        0xEE, 0xEE, 0xEE,
        0x03,                                      // numMeters
        0xEE, 0xEE, 0xEE,
        0x19,                                      // flags
        0xB4, 0x00,                                // chgWriteOff
        0xEE, 0xEE,
        0x00, 0x40, 0x65, 0x07,                    // chgBegin
        0x01,                                      // control
    };
    const _archHeader h = _archHeader::Decode(header);
    EXPECT_EQ(h.type, 1);
    EXPECT_EQ(h.begin, 0x06543210u);
    EXPECT_EQ(h.end, 0x07654320u);
    EXPECT_EQ(h.capacity, 12345u);
    EXPECT_EQ(h.numValues, 12);
    EXPECT_EQ(h.writing, 1);
    EXPECT_EQ(h.recCounter, 0x1234);
    EXPECT_EQ(h.wrapped, 1);
    EXPECT_EQ(h.writePos, 0x06345678u);
    EXPECT_EQ(h.numMeters, 3);
    EXPECT_EQ(h.flags, 0x19);
    EXPECT_EQ(h.chgWriteOff, 180);
    EXPECT_EQ(h.chgBegin, 0x07654000u);
    EXPECT_EQ(h.control, 1);
    // RecordSize follows from numValues: here 12 values give 78 bytes. Ring's offsets and every
    // ring test below scale by this size.
    EXPECT_EQ(h.RecordSize(), 78u);

    // The block holds a 32-bit signature whose two 16-bit halves must match, then the layout
    // fields, three state bytes, the file name from byte 18 and the file's time in the last four
    // bytes.
    std::uint8_t ref[62] = {
        0x1F,                    // command
        0x38, 0x00, 0x38, 0x00,  // cfgSignature: 56 in both halves
        0x00, 0x08, 0x00, 0x00,  // dataAddr
        0x00, 0x07,              // cfgSize
        0x00, 0x00, 0x03, 0x00,  // archSize
        0x02, 0x02, 0x02,        // numArchives, libState, libLevel
        'h', 'e', 'a', 't', '.', 'a', 'r', 'c', 'm', 0,
    };
    // Bytes after the name's terminating zero are filled, so FileName must stop at the zero and
    // not run on into the time.
    std::fill(ref + 28, ref + 58, 0xEE);
    ref[58] = 0x80, ref[59] = 0x43, ref[60] = 0x6D, ref[61] = 0x38;  // cfgFileTime
    const _archLibRef r = _archLibRef::Decode(ref);
    EXPECT_EQ(r.command, 31);
    EXPECT_EQ(r.cfgSignature, 0x00380038u);
    EXPECT_TRUE(r.SignatureValid());
    EXPECT_EQ(r.SettingsLength(), 56);
    EXPECT_EQ(r.dataAddr, 2048u);
    EXPECT_EQ(r.cfgSize, 1792);
    EXPECT_EQ(r.archSize, 0x30000u);
    EXPECT_EQ(r.numArchives, 2);
    EXPECT_EQ(r.libState, 2);
    EXPECT_EQ(r.libLevel, 2);
    EXPECT_EQ(r.FileName(), "heat.arcm");
    EXPECT_EQ(r.cfgFileTime, 946684800u);

    // Byte offsets: flags 0, address 1, medium 2, status 3, baudCode 4, id 8 to 11, dataErr 12.
    const std::uint8_t meter[14] = {0x20, 0x05, 0x07, 0x10, 0x03, 0xEE, 0xEE, 0xEE, 0x78, 0x56, 0x34, 0x12, 0x09, 0xEE};
    const _archMeterInfo m = _archMeterInfo::Decode(meter);
    EXPECT_EQ(m.flags, 0x20);
    EXPECT_EQ(m.address, 5);
    EXPECT_EQ(m.medium, 7);
    EXPECT_EQ(m.status, 0x10);
    EXPECT_EQ(m.baudCode, 3);
    EXPECT_EQ(m.id, 0x12345678u);
    EXPECT_EQ(m.dataErr, 9);
}

TEST(ArchLibLayout, ValueRingBookkeeping) {
    // Not wrapped, with the write slot at 5: records are stored in slots 0 to 4, the oldest at
    // begin and the newest one slot before writePos, with IDs 0 to recCounter - 1.
    _archHeader fresh = Ring(10, 2, 5, false, 5);
    ValueRingInfo v = ValueRing(fresh);
    const std::uint32_t S = fresh.RecordSize();
    EXPECT_EQ(v.count, 5u);
    EXPECT_EQ(v.oldestOffset, 0u);
    EXPECT_EQ(v.newestOffset, 4 * S);
    EXPECT_EQ(v.newestId, 4);
    EXPECT_EQ(v.oldestId, 0);

    // Wrapped, with writePos back at begin: all 10 slots hold records. OffsetOf counts back from
    // the newest, so index 0 is slot 9 and index 9 is slot 0.
    _archHeader full = Ring(10, 2, 1000, true, 0);
    v = ValueRing(full);
    EXPECT_EQ(v.count, 10u);
    EXPECT_EQ(v.newestOffset, 9 * S) << "writePos at begin: the newest record is in the last slot";
    EXPECT_EQ(v.OffsetOf(0), 9 * S);
    EXPECT_EQ(v.OffsetOf(9), 0u);

    // Wrapped, with writePos at slot 3: the oldest record is the next one to be overwritten.
    // Counting back from the newest in slot 2, index 2 reaches slot 0 and index 3 wraps to slot 9.
    // The oldest ID is recCounter minus capacity: 1003 - 10 = 993.
    _archHeader wrappedMid = Ring(10, 2, 1003, true, 3);
    v = ValueRing(wrappedMid);
    EXPECT_EQ(v.oldestOffset, 3 * S);
    EXPECT_EQ(v.OffsetOf(2), 0u);
    EXPECT_EQ(v.OffsetOf(3), 9 * S);
    EXPECT_EQ(v.oldestId, static_cast<std::uint16_t>(1003 - 10));

    // While a write into the slot at writePos is under way, that slot no longer counts: 9 records
    // remain and the oldest moves one slot on, to slot 4.
    wrappedMid.writing = 1;
    wrappedMid.flags = 0x08;  // the slot at writePos is being overwritten
    v = ValueRing(wrappedMid);
    EXPECT_EQ(v.count, 9u);
    EXPECT_EQ(v.oldestOffset, 4 * S);
}

TEST(ArchLibLayout, ChangeRingBookkeeping) {
    // Two meters give a 200-byte change ring; not wrapped and with write offset 0, it holds no
    // records.
    _archHeader h = Ring(10, 1, 0, false, 0, 2);
    EXPECT_EQ(ChangeRing(h).count, 0u);
    // A write offset of 30 means three 10-byte change records, the newest at offset 20.
    h.chgWriteOff = 30;
    ChangeRingInfo c = ChangeRing(h);
    EXPECT_EQ(c.count, 3u);
    EXPECT_EQ(c.newestOffset, 20u);
    // Flag 0x10 with the write offset back at 0 marks the ring as full: 200 / 10 = 20 records. The
    // newest is at 190, and index 19, the oldest, is at 0.
    h.flags = 0x10;
    h.chgWriteOff = 0;
    c = ChangeRing(h);
    EXPECT_EQ(c.count, 20u);
    EXPECT_EQ(c.newestOffset, 190u);
    EXPECT_EQ(c.OffsetOf(19), 0u);
}

TEST(ArchLibLayout, HeaderRules) {
    // Takes the header by value, so each case changes its own copy of a Ring result.
    auto changed = [](_archHeader h, void (*change)(_archHeader&)) {
        change(h);
        return h;
    };
    // Each refused case breaks one rule. Some go through Ring's own arguments: more records than
    // capacity while not wrapped, or writePos one slot past the ring (slot 10 of 10). The others
    // change a header that would otherwise pass: end moved 7 bytes, begin moved onto end, or a
    // change write offset of 110 in a one-meter ring of 100 bytes.
    const struct Case {
        const char* name;
        _archHeader header;
        bool valid;
    } cases[] = {
        {"a ring with a change ring", Ring(10, 2, 5, false, 5, 3), true},
        {"a ring without a change ring", Ring(10, 2, 5, false, 5, 0), true},
        {"not wrapped with more records than capacity", Ring(10, 2, 11, false, 1), false},
        {"sizes do not add up", changed(Ring(10, 2, 5, false, 5), [](_archHeader& h) { h.end += 7; }), false},
        {"writePos outside the value ring", Ring(10, 2, 5, false, 10), false},
        {"an empty value ring", changed(Ring(10, 2, 5, false, 5), [](_archHeader& h) { h.begin = h.end; }), false},
        {"more change records than the ring holds",
         changed(Ring(10, 2, 5, false, 5, 1), [](_archHeader& h) { h.chgWriteOff = 110; }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(HeaderValid(c.header), c.valid) << c.name;
}

// A change ring's write offset must name a record inside the ring: the change read-out walks back
// from it, so an offset past the ring or between records would read outside what was fetched.
TEST(ArchLibLayout, ChangeRingWriteOffsetMustNameARecordInTheRing) {
    // With two meters the change ring spans 200 bytes, so a valid offset is a multiple of 10 below
    // 200, whichever way flag 0x10 is set. 0xFFF0 and 200 lie past the ring; 15 and 195 fall
    // between records.
    struct Case {
        std::uint16_t chgWriteOff;
        std::uint8_t flags;
        bool valid;
    } cases[] = {
        {0, 0x10, true},   {190, 0x10, true}, {190, 0, true},  {0, 0, true},
        {0xFFF0, 0x10, false}, {200, 0x10, false}, {15, 0, false}, {15, 0x10, false}, {195, 0x10, false},
    };
    for (const Case& c : cases) {
        _archHeader h = Ring(10, 2, 5, false, 5, 2);  // Q = 200
        h.chgWriteOff = c.chgWriteOff;
        h.flags = c.flags;
        EXPECT_EQ(HeaderValid(h), c.valid) << c.chgWriteOff << " flags " << int(c.flags);
    }
    // With no meters there is no change ring: flag 0x10 alone is accepted, but a write offset of
    // 10 is not.
    _archHeader none = Ring(10, 2, 5, false, 5, 0);  // no change ring at all
    none.flags = 0x10;
    EXPECT_TRUE(HeaderValid(none));
    none.chgWriteOff = 10;
    EXPECT_FALSE(HeaderValid(none));
}

TEST(ArchLibLayout, ReferenceBlockRules) {
    // Zeroed once. set rewrites the same fields on each call, so the decoded blocks differ only in
    // signature, archive count and state.
    std::uint8_t bytes[62] = {};
    auto set = [&](std::uint32_t sig, std::uint8_t archives, std::uint8_t state) {
        PutU32(bytes + 1, sig);
        PutU32(bytes + 5, 0x800);     // dataAddr
        PutU16(bytes + 9, 0x800);     // cfgSize
        PutU32(bytes + 11, 0x10000);  // archSize
        bytes[15] = archives;
        bytes[16] = state;
        return _archLibRef::Decode(bytes);
    };
    // The limit lies well above dataAddr + cfgSize + archSize = 0x11000, so the size check is not
    // what decides these verdicts.
    ArchLibAddrs ordinary = ArchLibAddrs::ForFamily(false, 0x40);
    ordinary.memLimit = 0x75250;
    std::uint8_t head[3] = {20, 0, 2};
    // 20 * 65537 equals 20 | 20 << 16, so both halves of the signature hold 20.
    EXPECT_EQ(set(20 * 65537, 2, 2).SettingsLength(), 20);
    EXPECT_EQ(CheckLibRef(set(20 * 65537, 2, 2), ordinary, head), LibRefCheck::Valid);
    // Halves that differ, or an archive count of 129, mark another library.
    EXPECT_EQ(CheckLibRef(set(20 | 21 << 16, 2, 2), ordinary, head), LibRefCheck::WrongLibrary);
    EXPECT_EQ(CheckLibRef(set(20 * 65537, 129, 2), ordinary, head), LibRefCheck::WrongLibrary);
    // With no archives, the state byte picks the verdict: 0 no settings, 248 memory exceeded, 7 a
    // library error, 1 another library. A zero signature with state 0 is a library never
    // configured; with state 3 it is another library.
    EXPECT_EQ(CheckLibRef(set(20 * 65537, 0, 0), ordinary, head), LibRefCheck::NoSettings);
    EXPECT_EQ(CheckLibRef(set(20 * 65537, 0, 1), ordinary, head), LibRefCheck::WrongLibrary);
    EXPECT_EQ(CheckLibRef(set(20 * 65537, 0, 248), ordinary, head), LibRefCheck::MemoryExceeded);
    EXPECT_EQ(CheckLibRef(set(20 * 65537, 0, 7), ordinary, head), LibRefCheck::LibraryError);
    EXPECT_EQ(CheckLibRef(set(0, 0, 0), ordinary, head), LibRefCheck::NeverConfigured);
    EXPECT_EQ(CheckLibRef(set(0, 0, 3), ordinary, head), LibRefCheck::WrongLibrary);
    // Only the head's third byte changes, from 2 to 3, and a block that passed before is refused.
    std::uint8_t wrongHead[3] = {20, 0, 3};
    EXPECT_EQ(CheckLibRef(set(20 * 65537, 2, 2), ordinary, wrongHead), LibRefCheck::WrongLibrary);
    // One byte short of 0x800 + 0x800 + 0x10000 = 0x11000: the library no longer fits and is
    // refused.
    ordinary.memLimit = 0x800 + 0x800 + 0x10000 - 1;
    EXPECT_EQ(CheckLibRef(set(20 * 65537, 2, 2), ordinary, head), LibRefCheck::WrongLibrary);

    // In this family refAddr is 0x23000000 itself. Complete puts the header table straight after
    // the 62-byte reference block, at 0x23000000 + 0x3E.
    ArchLibAddrs a = ArchLibAddrs::ForFamily(true, 0x40);
    EXPECT_EQ(a.refAddr, 0x23000000u);
    EXPECT_EQ(CheckLibRef(set(20 * 65537, 2, 2), a, head), LibRefCheck::Valid);
    a.Complete(set(20 * 65537, 2, 2));
    EXPECT_EQ(a.cfgWriteAddr, 0x95000800u);
    EXPECT_EQ(a.tableAddr, 0x2300003Eu);
    // In the other family the addresses build on one another: refAddr is 0x30000000 + 0x40, the
    // settings are read at 0x30000000 + dataAddr 0x800, and the table and the data follow at a
    // further cfgSize of 0x800.
    ArchLibAddrs o = ArchLibAddrs::ForFamily(false, 0x40);
    o.Complete(set(20 * 65537, 2, 2));
    EXPECT_EQ(o.refAddr, 0x30000040u);
    EXPECT_EQ(o.cfgReadAddr, 0x30000800u);
    EXPECT_EQ(o.tableAddr, 0x30001000u);
    EXPECT_EQ(o.dataBase, o.tableAddr);
}
