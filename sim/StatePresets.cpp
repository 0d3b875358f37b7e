/*
 * Bends the demo's archive state into a named preset, either by editing the header at index 0 or
 * its ring slots in memory, or by driving the library's clock, change-ring, descriptor and error
 * calls. Ring positions are header fields in the same units as begin. Slot offsets are measured
 * from begin and added to the layout's data base.
 */
#include "sim/StatePresets.h"

#include <stdexcept>

#include "sim/ArchiveLibrary.h"
#include "sim/LittleEndian.h"
#include "sim/PlcMemory.h"

namespace plcsim {
namespace {

constexpr std::uint32_t kHour = 3600;

// The absolute address of a slot of archive 0's value ring.
std::uint32_t SlotAddr(const ArchiveLibrary& library, const ArchiveHeader& h, std::uint32_t offsetFromBegin) {
    return library.Layout().dataBase + h.begin + offsetFromBegin;
}

// The oldest slot of a wrapped ring: the one at writePos.
std::uint32_t OldestSlot(const ArchiveLibrary& library, const ArchiveHeader& h) {
    return SlotAddr(library, h, h.writePos - h.begin);
}

// A record one period newer than the newest, with junk values, at the oldest slot.
void HalfWrittenRecord(ArchiveLibrary& library, PlcMemory& memory, const ArchiveHeader& h) {
    // The newest record ends at writePos, or at chgBegin (the ring's end) when writePos sits at
    // begin; e.g. begin 100, chgBegin 300, record size 10 and writePos 100 give offset 190.
    const std::uint32_t newestOffset = (h.writePos == h.begin ? h.chgBegin : h.writePos) - h.begin - h.RecordSize();
    const std::uint32_t newestTime = Get32(memory.Read(SlotAddr(library, h, newestOffset), 4), 0);
    // The record keeps the 0xFF fill after a time 900 seconds past the newest and the header's
    // record counter.
    std::vector<std::uint8_t> record(h.RecordSize(), 0xFF);
    Put32(record, 0, newestTime + 900);
    Put16(record, 4, h.recCounter);
    memory.Write(OldestSlot(library, h), record);
}

}  // namespace

const std::vector<std::string>& PresetNames() {
    static const std::vector<std::string> kNames = {"demo",           "overwriting",    "oldest-newer",
                                                    "unwritten-slots", "bad-change-ring", "medium-table-2",
                                                    "odd-events",      "clock-backwards", "library-error",
                                                    "overrun"};
    return kNames;
}

void ApplyStatePreset(const std::string& name, ArchiveLibrary& library, PlcMemory& memory) {
    if (name == "demo") return;
    ArchiveHeader h = library.ReadHeader(0);
    if (name == "overwriting") {
        // This is a precondition on the demo's state, hence logic_error rather than the
        // invalid_argument thrown for an unknown name.
        if (!h.wrapped) throw std::logic_error("the overwriting preset needs a wrapped ring");
        HalfWrittenRecord(library, memory, h);
        // Unlike oldest-newer, this preset also marks the header as mid-write and stores it.
        h.writing = 1;
        h.flags |= 0x08;
        library.WriteHeader(0, h);
    } else if (name == "oldest-newer") {
        if (!h.wrapped) throw std::logic_error("the oldest-newer preset needs a wrapped ring");
        HalfWrittenRecord(library, memory, h);
    } else if (name == "unwritten-slots") {
        if (!h.wrapped) throw std::logic_error("the unwritten-slots preset needs a wrapped ring");
        for (std::uint32_t i = 0; i < 3; ++i) {
            std::uint32_t offset = h.writePos - h.begin + i * h.RecordSize();
            // Wraps offsets past the ring's end to its start; with 20 slots and writePos at slot
            // 19, the three slots are 19, 0 and 1.
            if (offset >= h.chgBegin - h.begin) offset -= h.chgBegin - h.begin;
            memory.Write(SlotAddr(library, h, offset), std::vector<std::uint8_t>(h.RecordSize(), 0xFF));
        }
    } else if (name == "bad-change-ring") {
        h.flags |= ArchiveHeader::kChangeRingFull;
        h.chgWriteOff = 0xFFF0;
        library.WriteHeader(0, h);
    } else if (name == "medium-table-2") {
        library.SetMeterDescriptor(0, 0x20, 12);  // "Heat (inlet)" in the second table
    } else if (name == "odd-events") {
        const std::uint32_t now = library.Now();
        for (std::uint8_t event : {0, 4, 5, 200}) library.InjectChange({now, 1, event, 0x01020304, 0, 0});
    } else if (name == "clock-backwards") {
        const std::uint32_t now = library.Now();
        // The clock is put 6 hours back and then advanced 3 hours, so it ends 3 hours behind its
        // earlier reading.
        library.SetClock(now - 6 * kHour);
        library.AdvanceTo(now - 3 * kHour);
    } else if (name == "library-error") {
        library.ReportError(19);
    } else if (name == "overrun") {
        library.JumpOnResume(250 * 900);  // archive 1 records every 15 minutes into 200 slots
    } else {
        throw std::invalid_argument("unknown preset \"" + name + "\"");
    }
}

}  // namespace plcsim
