/*
 * Converts the simulator's archive header, value records and meter change records between their
 * structs and the little-endian byte images kept in PLC memory. Each Decode reads the same fixed
 * offsets that the matching Encode writes, so an encoded header decodes back to the same fields.
 * Header bytes that no field names are written as zero. The plain byte reads use at(), so a buffer
 * that is too short throws std::out_of_range instead of being read past its end.
 */
#include "sim/ArchiveHeader.h"

#include "sim/LittleEndian.h"

namespace plcsim {

// The used offsets leave gaps at 14–25, 39–41, 43–45 and 49–50. Decode ignores those bytes, and
// Encode leaves them zero.
ArchiveHeader ArchiveHeader::Decode(const std::vector<std::uint8_t>& b) {
    ArchiveHeader h;
    h.type = b.at(0);
    h.begin = Get32(b, 1);
    h.end = Get32(b, 5);
    h.nextDue = Get32(b, 9);
    h.finished = b.at(13);
    h.capacity = Get32(b, 26);
    h.numValues = b.at(30);
    h.writing = b.at(31);
    h.recCounter = Get16(b, 32);
    h.wrapped = b.at(34);
    h.writePos = Get32(b, 35);
    h.numMeters = b.at(42);
    h.flags = b.at(46);
    h.chgWriteOff = Get16(b, 47);
    h.chgBegin = Get32(b, 51);
    h.control = b.at(55);
    return h;
}

std::vector<std::uint8_t> ArchiveHeader::Encode() const {
    std::vector<std::uint8_t> b(kSize, 0);
    b[0] = type;
    Put32(b, 1, begin);
    Put32(b, 5, end);
    Put32(b, 9, nextDue);
    b[13] = finished;
    Put32(b, 26, capacity);
    b[30] = numValues;
    b[31] = writing;
    Put16(b, 32, recCounter);
    b[34] = wrapped;
    Put32(b, 35, writePos);
    b[42] = numMeters;
    b[46] = flags;
    Put16(b, 47, chgWriteOff);
    Put32(b, 51, chgBegin);
    b[55] = control;
    return b;
}

// A 6-byte time and id prefix comes first. Then slot i takes six bytes: the value at 6+6i and the
// two status bytes at 10+6i and 11+6i. For example, slot 2 starts at byte 18. This matches
// RecordSize().
ValueRecord ValueRecord::Decode(const std::vector<std::uint8_t>& b, unsigned numValues) {
    ValueRecord r;
    r.time = Get32(b, 0);
    r.id = Get16(b, 4);
    for (unsigned i = 0; i < numValues; ++i)
        r.slots.push_back({Get32(b, 6 + 6 * i), b.at(10 + 6 * i), b.at(11 + 6 * i)});
    return r;
}

std::vector<std::uint8_t> ValueRecord::Encode() const {
    std::vector<std::uint8_t> b;
    Append32(b, time);
    Append16(b, id);
    for (const Slot& s : slots) {
        Append32(b, s.value);
        b.push_back(s.status1);
        b.push_back(s.status2);
    }
    return b;
}

// The event byte decides how bytes 6–9 are read: as two error counters for kError, otherwise as a
// 32-bit id.
ChangeRecord ChangeRecord::Decode(const std::vector<std::uint8_t>& b) {
    ChangeRecord r;
    r.time = Get32(b, 0);
    r.address = b.at(4);
    r.event = b.at(5);
    if (r.event == kError) {
        r.dataErr = b.at(6), r.appErr = b.at(7);
    } else {
        r.id = Get32(b, 6);
    }
    return r;
}

std::vector<std::uint8_t> ChangeRecord::Encode() const {
    std::vector<std::uint8_t> b;
    Append32(b, time);
    b.push_back(address);
    b.push_back(event);
    // Two zero bytes pad the error variant, so every change record stays 10 bytes long, the same
    // as the id variant.
    if (event == kError) {
        b.insert(b.end(), {dataErr, appErr, 0, 0});
    } else {
        Append32(b, id);
    }
    return b;
}

}  // namespace plcsim
